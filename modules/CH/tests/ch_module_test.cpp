// korvane_cm_CH as the engine sees it: records and bulk sizes, the catalogued layouts of its
// automaton, readchar, trained networks and the Swiss variant of the geometry checks.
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

TEST(ChModule, RecordsAndBulkSizes) {
  Module m("CH");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.1.14 (built on Feb  5 2009 12:16:59)");
  EXPECT_STREQ(description, "Swiss country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Switzerland");
  ASSERT_EQ(c.style_count, 17);
  EXPECT_STREQ(c.styles[0].id, "Passenger_standard_1");
  EXPECT_STREQ(c.styles[16].id, "Temporary_4");
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{14, 86144, 74, 36}));
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 26);
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZst");
  EXPECT_STREQ(s.readchar->description, "Swiss readchar model");
}

TEST(ChAutomaton, EveryCataloguedLayoutIsAccepted) {
  Module m("CH");
  const CmSyntaxModel& a = *m.Models().syntax;
  const std::vector<std::string> layouts = {
      "lld", "lldd", "llds", "slld", "llddd", "lldds", "slldd", "sllds", "ll[.]d", "lldddd", "llddds", "sllddd",
      "slldds", "ll[.]dd", "ll[.]ds", "lld[.]l", "llddddd", "lldddds", "sll[.]d", "slldddd", "sllddds",
      "ll[.]ddd", "ll[.]dds", "ll[.]dtl", "lldd[.]l", "llddddds", "sll[.]dd", "sll[.]ds", "sllddddd",
      "slldddds", "ll[.]dddd", "ll[.]ddds", "ll[.]ddtl", "ll[.]dtls", "llddd[.]l", "sll[.]ddd", "sll[.]dds",
      "sll[.]dtl", "sllddddds", "ll[.]d[.]l", "ll[.]ddddd", "ll[.]dddds", "ll[.]dddtl", "ll[.]ddtls",
      "lldddd[.]l", "sll[.]dddd", "sll[.]ddds", "sll[.]ddtl", "sll[.]dtls", "ll[.]dd[.]l", "ll[.]ddddds",
      "ll[.]ddddtl", "ll[.]dddtls", "llddd[_]ddd", "llddddd[.]l", "sll[.]ddddd", "sll[.]dddds", "sll[.]dddtl",
      "sll[.]ddtls", "ll[.]ddd[.]l", "ll[.]ddddtls", "llddd[_]ddds", "sll[.]ddddds", "sll[.]ddddtl",
      "sll[.]dddtls", "sllddd[_]ddd", "ll[.]dddd[.]l", "sll[.]ddddtls", "sllddd[_]ddds", "ll[.]ddd[_]ddd",
      "ll[.]ddddd[.]l", "ll[.]ddd[_]ddds", "sll[.]ddd[_]ddd", "sll[.]ddd[_]ddds"};
  ASSERT_EQ(layouts.size(), 74u);
  const std::string letters = "ZHGEBL", digits = "4821";
  // The two letters that begin a registration are a canton's code.
  const std::vector<std::string> cantons = {"ZH", "GE", "BL", "TI", "VS", "AI", "NW"};
  int n = 0, k = 0;
  for (const std::string& layout : layouts) {
    std::string input, expected;
    const std::string& canton = cantons[k++ % cantons.size()];
    int leading = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
      if (layout[i] == '[') {
        expected += layout.substr(i, 3);
        i += 2;
        continue;
      }
      char c = layout[i];
      if (c == 'l' && leading < 2) c = canton[leading++];
      else if (c == 'l') c = letters[n++ % letters.size()];
      else if (c == 'd') c = digits[n++ % digits.size()];
      input += c;
      expected += c;
    }
    const std::vector<std::string> found = cm_test::Walk(a, input);
    EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << layout << ": " << input;
  }
  // A square plate's six digits stand on their own line, with no blank inside the number.
  const std::vector<std::string> square = cm_test::Walk(a, "ZH482148");
  EXPECT_NE(std::find(square.begin(), square.end(), "ZH482148"), square.end());
  // No letters K, Q, X, Y in the canton codes, no third letter, no seventh digit.
  for (const char* wrong : {"KE1234", "ZHX1234", "ZHB1234", "ZH1234567", "Z1234"})
    EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
  // Pairs of the alphabet's letters that name no canton begin no registration, with or
  // without the shield before them: "NO" is a misread "NW", "LN" a stray mark before "N".
  for (const char* wrong : {"NO82018", "LN82018", "ZZ1234", "HZ1234", "sEB1234", "AB123"})
    EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
  for (const char* right : {"NW82018", "OW1234", "sVD1234", "UR12", "JU123456"})
    EXPECT_FALSE(cm_test::Walk(a, right).empty()) << right;
}

TEST(ChNeural, CleanGlyphsAreRead) {
  Module m("CH");
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(*m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 929292,
                               3, {{'s', 0x271A}, {'t', 0x25B2}});
  EXPECT_TRUE(g.scores_in_range);
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// "ZH.1234" as the first front row lays it out at 100 box units per millimetre, the
// dot inserted without a box.
std::vector<Item> FrontPlate(char second = 'H', int second_width = 2700) {
  const int top = 1000, bottom = 6300;
  const int second_left = 13300 + (2700 - second_width) / 2;
  return {{'Z', true, 10000, 12700, top, bottom, 800},
          {second, true, second_left, second_left + second_width, top, bottom, 800},
          {'.', false, 0, 0, 0, 0, 0},
          {'1', true, 20300, 22600, top, bottom, 800},
          {'2', true, 23500, 26200, top, bottom, 800},
          {'3', true, 26800, 29500, top, bottom, 800},
          {'4', true, 30100, 32800, top, bottom, 800}};
}

int Check(const CmSyntaxModel& a, Reading* r) {
  r->area.left_edge = 95;
  r->area.right_edge = 425;
  return a.check(&r->candidate);
}

TEST(ChSyntax, AFrontPlateIsKeptAndAMisplacedDigitCostsItsPairs) {
  Module m("CH");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading exact(FrontPlate());
  ASSERT_EQ(Check(a, &exact), 1);
  EXPECT_EQ(exact.Symbols(), "ZH.1234");
  for (int i : {0, 1, 3, 4, 5, 6}) EXPECT_EQ(exact.At(i).confidence, 800) << i;
  // '3' 14 mm to the right: both of its pairs beyond 13 mm, each costing 1000 / 7 items.
  std::vector<Item> items = FrontPlate();
  items[5].left += 1400;
  items[5].right += 1400;
  Reading moved(items);
  ASSERT_EQ(Check(a, &moved), 1);
  EXPECT_EQ(moved.At(5).confidence, 800 - 2 * 142);
  EXPECT_EQ(moved.At(4).confidence, 800 - 142);
  EXPECT_EQ(moved.At(6).confidence, 800 - 142);
  EXPECT_EQ(moved.At(0).confidence, 800);
}

TEST(ChSyntax, AWideIIsTakenLikeAOne) {
  Module m("CH");
  const CmSyntaxModel& a = *m.Models().syntax;
  // 'I' is 13 mm wide in the model: at three times that it is neither marked nor rejected.
  Reading r(FrontPlate('I', 3900));
  ASSERT_EQ(Check(a, &r), 1);
  EXPECT_EQ(r.Symbols(), "ZI.1234");
  EXPECT_EQ(r.At(1).confidence, 800);
}

// A temporary plate "ZH.<digits>t" laid out by its row's geometry at 100 box units per
// millimetre: letters and digits 36 mm wide with 4.5 mm either side, the dot 38 mm.
std::vector<Item> TemporaryPlate(const std::string& digits, bool sign = false) {
  const int top = 1000, bottom = 8000;
  std::vector<Item> items;
  int x = 10000;
  const auto add = [&](char c, int before, int width, int after, bool boxed) {
    x += before;
    items.push_back({c, boxed, boxed ? x : 0, boxed ? x + width : 0, boxed ? top : 0, boxed ? bottom : 0, 800});
    x += width + after;
  };
  if (sign) add('s', 0, 4200, 0, true);
  add('Z', 450, 3600, 450, true);
  add('H', 450, 3600, 450, true);
  add('.', 0, 3800, 0, false);
  for (char d : digits) add(d, 450, 3600, 450, true);
  add('t', 450, 3600, 450, true);
  return items;
}

TEST(ChSyntax, TemporaryPlatesOfThreeToFiveDigitsAreKept) {
  Module m("CH");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (const char* digits : {"234", "2345", "23456"}) {
    Reading r(TemporaryPlate(digits));
    r.area.left_edge = 95;
    r.area.right_edge = r.boxes.back().right / 100 + 5;
    ASSERT_EQ(a.check(&r.candidate), 1) << digits;
    EXPECT_EQ(r.Symbols(), std::string("ZH.") + digits + "t");
  }
  // With the canton's shield before it, and four digits: an alternative the row once lost.
  Reading shield(TemporaryPlate("2345", true));
  shield.area.left_edge = 95;
  shield.area.right_edge = shield.boxes.back().right / 100 + 5;
  EXPECT_EQ(a.check(&shield.candidate), 1);
  // A letter among the digits fits no row.
  Reading wrong(TemporaryPlate("23A5"));
  wrong.area.left_edge = 95;
  wrong.area.right_edge = wrong.boxes.back().right / 100 + 5;
  EXPECT_EQ(a.check(&wrong.candidate), 0);
}

}  // namespace
