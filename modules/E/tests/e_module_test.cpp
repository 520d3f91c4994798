// korvane_cm_E as the engine sees it: records and bulk sizes, the automaton of its
// layouts, readchar, trained networks and the interval layout rows.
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

TEST(EModule, RecordsAndBulkSizes) {
  Module m("E");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.0.10 (built on Feb  4 2009 15:28:38)");
  EXPECT_STREQ(description, "Spanish country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Spain");
  ASSERT_EQ(c.style_count, 7);
  for (int i : {0, 1}) {
    ASSERT_NE(c.styles[i].images[0], nullptr);
    EXPECT_EQ(c.styles[i].images[1], nullptr);
    ASSERT_NE(c.styles[i].images[2], nullptr);
  }
  EXPECT_EQ(c.styles[1].images[2]->colour, 0);
  EXPECT_EQ(c.styles[4].images[0], nullptr);
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{8, 67388, 72, 38}));
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 5);
  EXPECT_STREQ(s.readchar->description, "Spanish model");
}

TEST(EAutomaton, EveryCataloguedLayout) {
  Module m("E");
  const CmSyntaxModel& a = *m.Models().syntax;
  const std::vector<std::string> layouts = {
      "dddd[/]lll",   "dddd[_]lll",    "l[.]dddd[.]l",   "l[_]dddd[_]l",   "l[_]l[/]dddd",  "l[.]dddd[.]ll",
      "l[_]dddd[_]ll", "l[_]ddddd[_]l", "l[_]ll[/]dddd", "ll[.]dddd[.]l",  "ll[_]dddd[_]l", "ll[_]l[/]dddd",
      "l[_]dddd[_]lll", "ll[.]dddd[.]ll", "ll[_]ddddd[_]l", "ll[_]ll[/]dddd"};
  const std::string letters = "BMZ", digits = "2468";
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
  for (const char* wrong : {"1234BCQ", "123BCD", "BCD1234X"}) EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

TEST(ENeural, CleanGlyphsAreRead) {
  Module m("E");
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(*m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 999999, 3);
  EXPECT_TRUE(g.scores_in_range);
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// A reading laid out by the table at `scale` box units per model unit: digits and
// letters 4400 wide with 550 either side, '_' 3300, '/' starting a second line under
// the first.
std::vector<Item> LayOut(const std::string& text, int scale = 1) {
  std::vector<Item> items;
  int64_t x = 10000;
  int top = 1000;
  char previous = 0;
  for (char c : text) {
    if (c == '/') {
      items.push_back({'/', false, 0, 0, 0, 0, 0});
      x = 10000;
      top += 20000 * scale;
      previous = 0;
      continue;
    }
    const int width = c == '_' ? 3300 : 4400, before = c == '_' ? 0 : 550;
    const int after_previous = previous == '_' ? 0 : 550;
    const int64_t left = previous ? x + static_cast<int64_t>(after_previous + before) * scale : x;
    items.push_back({c, c != '_', static_cast<int>(left), static_cast<int>(left + width * scale), top,
                     top + 8000 * scale, 800});
    x = left + static_cast<int64_t>(width) * scale;
    previous = c;
  }
  return items;
}

int Check(const CmSyntaxModel& a, const std::vector<Item>& items, int two_lines) {
  Reading r(items, two_lines);
  return a.check(&r.candidate);
}

TEST(ESyntax, RowZeroForOneLineAreasTheOthersForTwoLines) {
  Module m("E");
  const CmSyntaxModel& a = *m.Models().syntax;
  EXPECT_EQ(Check(a, LayOut("2345_BCD"), 2), 1);
  EXPECT_EQ(Check(a, LayOut("2345_BCD"), 1), 0);  // a one-line layout on a two-line area
  EXPECT_EQ(Check(a, LayOut("2345/BCD"), 2), 0);  // square row on a one-line area
  EXPECT_EQ(Check(a, LayOut("2345/BCD"), 1), 1);
  EXPECT_EQ(Check(a, LayOut("2345_BC7"), 2), 0);  // a digit where a letter stands: no row
}

TEST(ESyntax, EachPairWithinItsCharactersInterval) {
  Module m("E");
  const CmSyntaxModel& a = *m.Models().syntax;
  // The second digit moved: its two pairs off by the move, each allowed -1200 .. 1200.
  for (auto [shift, kept] : {std::pair{1200, 1}, std::pair{-1200, 1}, std::pair{1210, 0}, std::pair{-1210, 0}}) {
    std::vector<Item> items = LayOut("2345_BCD");
    items[1].left += shift;
    items[1].right += shift;
    EXPECT_EQ(Check(a, items, 2), kept) << shift;
  }
  // Across the blank the interval widens by 3300 each way.
  std::vector<Item> spaced = LayOut("2345_BCD");
  for (size_t i = 5; i < spaced.size(); ++i) spaced[i].left += 4400, spaced[i].right += 4400;
  EXPECT_EQ(Check(a, spaced, 2), 1);
  for (size_t i = 5; i < spaced.size(); ++i) spaced[i].left += 200, spaced[i].right += 200;
  EXPECT_EQ(Check(a, spaced, 2), 0);
}

TEST(ESyntax, TheRowBreakNeverFailsEvenOnAWidePlate) {
  Module m("E");
  const CmSyntaxModel& a = *m.Models().syntax;
  // At 30 box units per model unit W is 3000: W x (D + 999999) is beyond 32 bits.
  std::vector<Item> items = LayOut("2345/BCD", 30);
  for (size_t i = 5; i < items.size(); ++i) items[i].left -= 5000, items[i].right -= 5000;
  EXPECT_EQ(Check(a, items, 1), 1);
}

}  // namespace
