// korvane_cm_PL as the engine sees it: records with both typefaces, bulk sizes, the
// automaton of its 60 layouts, readchar, trained networks and the character-model check.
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

TEST(PlModule, RecordsAndBulkSizes) {
  Module m("PL");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "2.3.100 (built on Aug 17 2007 18:16:46)");
  EXPECT_STREQ(description, "Polish country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Poland");
  ASSERT_EQ(c.series_count, 11);
  ASSERT_EQ(c.font_count, 2);
  EXPECT_STREQ(c.fonts[1].id, "MOTOR");
  ASSERT_EQ(c.style_count, 21);
  // Every font a style names is listed by the readchar model.
  ASSERT_EQ(s.readchar->font_count, 2);
  for (int i = 0; i < c.style_count; ++i) {
    const std::string name = std::string("PL:") + c.styles[i].font_id;
    bool listed = false;
    for (int k = 0; k < s.readchar->font_count; ++k) listed = listed || name == s.readchar->font_names[k];
    EXPECT_TRUE(listed) << c.styles[i].id << " " << name;
  }
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{20, 172460, 330, 39}));
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 13);
  EXPECT_STREQ(s.readchar->description, "Polish model");
}

TEST(PlAutomaton, SomeOfItsLayouts) {
  Module m("PL");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* input;
    const char* reading;
  } cases[] = {{"WA12345", "WA[_]12345"}, {"WA12345", "WA[/]12345"}, {"KRA1234", "KRA[_]1234"},
               {"W1ABCDE", "W1[_]ABCDE"}, {"WA12Am", "WA[/]12Am"},    {"W123456", "W[_]123456"}};
  for (const Case& c : cases) {
    const std::vector<std::string> found = cm_test::Walk(a, c.input);
    EXPECT_NE(std::find(found.begin(), found.end(), c.reading), found.end()) << c.input;
  }
  for (const char* wrong : {"WQ12345", "1A12345", "WA1234567", "WA"}) EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

// The vehicle part of a district plate holds no B, D, I, O or Z (they pass for 8, 0, 1, 0
// and 2), so a '0' read as 'O' there has no reading; the district itself, and the letters
// of an individual plate, may hold them.
TEST(PlAutomaton, TheVehiclePartHoldsNoLetterThatPassesForADigit) {
  Module m("PL");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (const char* vehicle : {"BXR93A6", "AOH07A4", "WA1234C", "KRA1A23", "WZ12345"})
    EXPECT_FALSE(cm_test::Walk(a, vehicle).empty()) << vehicle;
  for (const char* letter : {"B", "D", "I", "O", "Z"}) {
    for (const std::string plate : {std::string("BXR93") + letter + "6", std::string("WA1234") + letter,
                                    std::string("KRA1") + letter + "23", std::string("AOH07") + letter + "4"})
      EXPECT_TRUE(cm_test::Walk(a, plate).empty()) << plate;
  }
  EXPECT_FALSE(cm_test::Walk(a, "W1BDOIZ").empty());  // an individual plate
}

TEST(PlReadchar, ZeroAndOBringTheirSecondClass) {
  Module m("PL");
  const CmModelSet& s = m.Models();
  for (auto [best, outputs] : {std::pair{'0', 2}, std::pair{'O', 2}, std::pair{'1', 1}}) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    request.results[0].classes[0] = {best, 700};
    request.results[0].classes[1] = {'D', 400};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(state.alternative_count, outputs) << best;
  }
}

TEST(PlNeural, CleanGlyphsAreRead) {
  Module m("PL");
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(*m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 979797, 3);
  EXPECT_TRUE(g.scores_in_range);
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// "WA 12345" at W = 1000: letters and digits 1000 wide, 300 apart, the '1' 400 wide with
// 450 beside it; the inserted blank 1600 across (its own model and both spaces).
std::vector<Item> Plate(int blank = 1600) {
  return {{'W', true, 10000, 11000, 1000, 3000, 800}, {'A', true, 11300, 12300, 1000, 3000, 800},
          {'_', false, 0, 0, 0, 0, 0},
          {'1', true, 12300 + blank + 150, 12300 + blank + 550, 1000, 3000, 800},
          {'2', true, 12300 + blank + 1000, 12300 + blank + 2000, 1000, 3000, 800},
          {'3', true, 12300 + blank + 2300, 12300 + blank + 3300, 1000, 3000, 800},
          {'4', true, 12300 + blank + 3600, 12300 + blank + 4600, 1000, 3000, 800},
          {'5', true, 12300 + blank + 4900, 12300 + blank + 5900, 1000, 3000, 800}};
}

TEST(PlSyntax, APlateOfTheModelsIsKeptAndAWideBlankDropped) {
  Module m("PL");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading r(Plate());
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 10000);
  EXPECT_EQ(r.candidate.plate_box[1], 12300 + 1600 + 5900);
  EXPECT_EQ(r.Symbols(), "WA_12345");
  Reading wide(Plate(1600 + 1200));  // 12 mm more across the blank: beyond the 100 allowed
  EXPECT_EQ(a.check(&wide.candidate), 0);
}

}  // namespace
