// korvane_cm_USA_MD as the engine sees it: records and bulk sizes, the automaton of its
// layouts, readchar, trained networks and the Maryland variant of the geometry checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(UsaMdModule, RecordsAndBulkSizes) {
  Module m("USA_MD");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.0.14 (built on Feb  5 2009 14:45:36)");
  EXPECT_STREQ(description, "USA Maryland country module");
  const CmModelSet& s = m.Models();
  ASSERT_EQ(s.country->style_count, 18);
  EXPECT_EQ(s.country->styles[8].images[0]->colour, 0);  // the disabled plate's picture is grey
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{16, 97000, 69, 38}));
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHJKLMNPRSTVWXYZsmw");
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 1);
}

TEST(UsaMdAutomaton, EveryCataloguedLayout) {
  Module m("USA_MD");
  const CmSyntaxModel& a = *m.Models().syntax;
  const std::vector<std::string> layouts = {
      "ddddds",    "ddddddl",   "dddddld",   "dddlddd",   "dddm*dd",   "dddmddd",   "dddmddl",
      "dddmldd",   "ddlmddd",   "dlddddd",   "dllmldd",   "ldddddd",   "lllmddd",   "ddd[%]*dd",
      "ddd[%]ddd", "ddd[%]ddl", "ddd[%]ldd", "ddd[b]lll", "ddl[%]ddd", "dll[%]ldd", "lll[%]ddd"};
  const std::string letters = "ABZ", digits = "2468";
  int n = 0;
  for (const std::string& layout : layouts) {
    std::string input, expected;
    for (size_t i = 0; i < layout.size(); ++i) {
      if (layout[i] == '[') {
        expected += layout.substr(i, 3);
        i += 2;
        continue;
      }
      char c = layout[i];
      if (c == 'l') c = letters[n++ % letters.size()];
      else if (c == 'd') c = digits[n++ % digits.size()];
      input += c;
      expected += c;
    }
    const std::vector<std::string> found = cm_test::Walk(a, input);
    EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << layout << ": " << input;
  }
  for (const char* wrong : {"123I456", "12A4567B", "12345", "AB12345"})
    EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

TEST(UsaMdNeural, CleanGlyphsAreRead) {
  Module m("USA_MD");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 969696, 3,
      {{'m', 0x25C6}, {'w', 0x267F}, {'s', 0x2261}});
  EXPECT_TRUE(g.scores_in_range);
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// "123A456" as the row lays it out at 100 box units per millimetre.
std::vector<Item> Plate() {
  const int top = 1000, bottom = 8000;
  return {{'1', true, 10000, 11350, top, bottom, 800}, {'2', true, 13175, 16175, top, bottom, 800},
          {'3', true, 17175, 20175, top, bottom, 800}, {'A', true, 21175, 24175, top, bottom, 800},
          {'4', true, 25175, 28175, top, bottom, 800}, {'5', true, 29175, 32175, top, bottom, 800},
          {'6', true, 33175, 36175, top, bottom, 800}};
}

TEST(UsaMdSyntax, GradedPenaltiesAndCapsInsteadOfRejections) {
  Module m("USA_MD");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading exact(Plate());
  ASSERT_EQ(a.check(&exact.candidate), 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(exact.At(i).confidence, 800) << i;
  // '4' 7 mm to the right: each of its pairs is 2 tolerances (3 mm) off, 200 each.
  std::vector<Item> moved = Plate();
  moved[4].left += 700;
  moved[4].right += 700;
  Reading r(moved);
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.At(4).confidence, 400);
  EXPECT_EQ(r.At(3).confidence, 600);
  EXPECT_EQ(r.At(5).confidence, 600);
  EXPECT_EQ(r.At(0).confidence, 800);
  // '3' more than half again as wide: capped at 500, the row stands.
  std::vector<Item> wide = Plate();
  wide[2].left -= 800;
  wide[2].right += 800;
  Reading w(wide);
  ASSERT_EQ(a.check(&w.candidate), 1);
  EXPECT_EQ(w.At(2).confidence, 500);
  EXPECT_EQ(w.At(2).symbol, '3');
}

TEST(UsaMdSyntax, TheWheelchairIsNeitherMeasuredNorPaired) {
  Module m("USA_MD");
  const CmSyntaxModel& a = *m.Models().syntax;
  // "123w456": the wheelchair 35 mm wide in the model, its box 80 mm wide and off centre;
  // the digits around it where the model puts them.
  std::vector<Item> items = Plate();
  items[3] = {'w', true, 21000, 29000, 1000, 8000, 800};
  for (int i = 4; i < 7; ++i) items[i].left -= 500, items[i].right -= 500;
  Reading r(items);
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "123w456");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.At(i).confidence, 800) << i;
  // The same box read as a letter is measured: far too wide, it is capped.
  items[3].symbol = 'A';
  Reading letter(items);
  ASSERT_EQ(a.check(&letter.candidate), 1);
  EXPECT_EQ(letter.At(3).confidence, 0);  // more than twice as wide: marked '#'
  EXPECT_EQ(letter.At(3).symbol, '#');
}

TEST(UsaMdSyntax, TheDealerNumberAcrossItsBlankIsMeasured) {
  Module m("USA_MD");
  const CmSyntaxModel& a = *m.Models().syntax;
  // "456 ABC": three digits, the inserted blank, three letters, each at the default model
  // (5 + 30 + 5 mm); the blank stands in a character's place.
  auto dealer = [](const std::string& text) {
    std::vector<Item> items;
    int x = 10000;
    for (char c : text) {
      if (c == 'b') {
        items.push_back({'b', false, 0, 0, 0, 0, 0});
        x += 4000;
        continue;
      }
      items.push_back({c, true, x, x + 3000, 1000, 8000, 800});
      x += 4000;
    }
    return items;
  };
  struct Case {
    const char* text;
    int kept;
  };
  for (const Case& k : {Case{"456bABC", 1}, Case{"456bAB7", 0}, Case{"45AbABC", 0}}) {
    Reading r(dealer(k.text));
    ASSERT_EQ(a.check(&r.candidate), k.kept) << k.text;
    if (!k.kept) continue;
    EXPECT_EQ(r.Symbols(), k.text);
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(r.At(i).confidence, 800) << k.text << " " << i;
  }
  // The letters a blank too far off: the pair across it is misplaced and costs its penalty.
  std::vector<Item> far = dealer("456bABC");
  for (int i = 4; i < 7; ++i) far[i].left += 700, far[i].right += 700;
  Reading f(far);
  ASSERT_EQ(a.check(&f.candidate), 1);
  EXPECT_LT(f.At(4).confidence, 800);
}

TEST(UsaMdSyntax, ATwoLineAreaIsReadAsOneLine) {
  Module m("USA_MD");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading r(Plate(), 1);
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.list_count, 7);  // no row break inserted
  EXPECT_EQ(r.Symbols(), "123A456");
}

}  // namespace
