// korvane_cm_L as the engine sees it: records and bulk sizes, the automaton of its
// layouts, readchar, trained networks and the check with its two character models.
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

TEST(LModule, RecordsAndBulkSizes) {
  Module m("L");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.3.4 (built on Jan 15 2009 17:50:14)");
  EXPECT_STREQ(description, "Luxembourgian module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Luxembourg");
  ASSERT_EQ(c.font_count, 1);
  EXPECT_STREQ(c.fonts[0].id, "1");
  EXPECT_STREQ(c.fonts[0].description, "font1");
  ASSERT_EQ(c.style_count, 9);
  EXPECT_STREQ(c.styles[0].font_id, "1");
  EXPECT_STREQ(s.readchar->font_names[0], "L:1");
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{8, 69392, 28, 37}));
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 7);
}

TEST(LAutomaton, TheCataloguedLayouts) {
  Module m("L");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* input;
    const char* reading;
  } cases[] = {{"1234", "1234"},          {"12345", "12345"},        {"CD1", "CD[*]1"},       {"CDA1", "CD[*]A1"},
               {"A1234", "A[_]1234"},     {"CD123", "CD[*]123"},     {"AB123", "AB[_]123"},   {"AB1234", "AB[_]1234"},
               {"CD12A3", "CD[*]12[-]A3"}};
  for (const Case& c : cases) {
    const std::vector<std::string> found = cm_test::Walk(a, c.input);
    EXPECT_NE(std::find(found.begin(), found.end(), c.reading), found.end()) << c.input;
  }
  for (const char* wrong : {"123", "123456", "AI1234", "1A234"}) EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

TEST(LReadchar, OneOutputAndTheLastStepNumberedThree) {
  Module m("L");
  const CmModelSet& s = m.Models();
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  request.results[0].classes[0] = {'0', 700};
  request.results[0].classes[1] = {'D', 600};
  request.results[0].class_count = 2;
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  EXPECT_EQ(state.alternative_count, 1);
  EXPECT_EQ(state.step, 3);
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  EXPECT_EQ(request.operation_count, 0);
}

TEST(LNeural, CleanGlyphsAreRead) {
  Module m("L");
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(*m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 989898, 3);
  EXPECT_TRUE(g.scores_in_range);
  EXPECT_GE(g.correct * 100, g.count * 97) << g.wrong;
}

// Boxed characters `width` wide with `gap` between, '_' inserted without a box `across` wide.
std::vector<Item> Row(const std::string& text, int width, int one_width, int gap, int across) {
  std::vector<Item> items;
  int x = 10000;
  bool spaced = false, first = true;
  for (char c : text) {
    if (c == '_') {
      items.push_back({'_', false, 0, 0, 0, 0, 0});
      spaced = true;
      continue;
    }
    if (!first) x += spaced ? across : gap;
    const int w = c == '1' ? one_width : width;
    items.push_back({c, true, x, x + w, 1000, 5000, 800});
    x += w;
    spaced = false;
    first = false;
  }
  return items;
}

TEST(LSyntax, EitherModelKeepsAReading) {
  Module m("L");
  const CmSyntaxModel& a = *m.Models().syntax;
  // Six characters 1000 wide, one a '1': the wide model passes (W 1060, the '1' 28 off),
  // the narrow one fails (W 1094, the '1' 43 off); the reading stays.
  Reading six(Row("AB1234", 1000, 1000, 280, 0));
  EXPECT_EQ(a.check(&six.candidate), 1);
  EXPECT_EQ(six.candidate.plate_box[0], 10000);
  EXPECT_EQ(six.candidate.plate_box[2], 1000);
  EXPECT_EQ(six.candidate.plate_box[3], 5000);
}

TEST(LSyntax, TwoLettersTheBlankAndFourDigitsAreJudgedByTheWideModelOnly) {
  Module m("L");
  const CmSyntaxModel& a = *m.Models().syntax;
  // A narrow '1' (300 of 1000): 33 under the wide model's W, 16 under the narrow one's.
  Reading blank(Row("AB_1234", 1000, 300, 250, 600));
  EXPECT_EQ(a.check(&blank.candidate), 0);
  Reading plain(Row("AB1234", 1000, 300, 250, 0));
  EXPECT_EQ(a.check(&plain.candidate), 1);
  // One character: its width alone, which is always its own W.
  Reading one(Row("A", 1000, 300, 0, 0));
  EXPECT_EQ(a.check(&one.candidate), 1);
}

}  // namespace
