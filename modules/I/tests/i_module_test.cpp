// korvane_cm_I as the engine sees it: records and bulk sizes, the automaton of its
// layouts, readchar, trained networks and the pattern spacing check.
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

TEST(IModule, RecordsAndBulkSizes) {
  Module m("I");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.2.5 (built on Feb  4 2009 09:14:48)");
  EXPECT_STREQ(description, "Italian country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Italy");
  ASSERT_EQ(c.style_count, 8);
  // The first style has a second picture, the second style a third one only.
  ASSERT_NE(c.styles[0].images[1], nullptr);
  EXPECT_EQ(c.styles[0].images[1]->colour, 0);
  EXPECT_EQ(c.styles[1].images[1], nullptr);
  ASSERT_NE(c.styles[1].images[2], nullptr);
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{10, 64740, 71, 40}));
  EXPECT_STREQ(s.readchar->description, "Italian model");
}

TEST(IAutomaton, TheCataloguedLayouts) {
  Module m("I");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* input;
    const char* reading;
  } cases[] = {{"AB123CD", "AB[*]123CD"}, {"AB1234567", nullptr}, {"R123456", "R[m]123456"},
               {"MC123456", "MC[p]123456"}, {"AB12345", "AB12345"},   {"A1C", nullptr}};
  for (const Case& c : cases) {
    const std::vector<std::string> found = cm_test::Walk(a, c.input);
    if (!c.reading) {
      EXPECT_TRUE(found.empty()) << c.input;
    } else {
      EXPECT_NE(std::find(found.begin(), found.end(), c.reading), found.end()) << c.input;
    }
  }
  // The spaced form: the blank before the final pair.
  const std::vector<std::string> spaced = cm_test::Walk(a, "AB123CD");
  EXPECT_NE(std::find(spaced.begin(), spaced.end(), "AB[*]123[_]CD"), spaced.end());
}

TEST(IReadchar, ConfusablePairsBringTheirSecondClass) {
  Module m("I");
  const CmModelSet& s = m.Models();
  struct Case {
    char best;
    int score;
    char second;
    int second_score, outputs;
  } cases[] = {{'Z', 620, '2', 330, 2}, {'Z', 640, '2', 330, 1}, {'0', 900, 'D', 100, 2}, {'A', 900, '4', 800, 1}};
  for (const Case& c : cases) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operations[0].count, 2);
    request.results[0].classes[0] = {c.best, c.score};
    request.results[0].classes[1] = {c.second, c.second_score};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(state.alternative_count, c.outputs) << c.best << c.score;
  }
}

TEST(INeural, CleanGlyphsAreRead) {
  Module m("I");
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(*m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 959595, 3);
  EXPECT_TRUE(g.scores_in_range);
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// "AB*234CD": characters 10 mm wide (W = 1000), 1 mm apart, the boundary across the
// inserted '*' `boundary` wide.
std::vector<Item> Compact(int boundary = 1000, int close = 100, const std::string& text = "AB*234CD") {
  std::vector<Item> items;
  int x = 10000;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '*') {
      items.push_back({'*', false, 0, 0, 0, 0, 0});
      continue;
    }
    if (i > 0) x += text[i - 1] == '*' ? boundary : close;
    const int w = text[i] == '1' ? 500 : 1000;
    items.push_back({text[i], true, x, x + w, 1000, 3000, 800});
    x += w;
  }
  return items;
}

TEST(ISyntax, CompactPlatesWithTheirSecondTry) {
  Module m("I");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    int boundary, close, kept;
  } cases[] = {
      {1000, 100, 1},   // 100 % of W across the mark, 10 % inside the groups
      {1400, 100, 1},   // the upper bound, 140 %
      {1500, 100, 0},   // beyond it, and beyond the second try's 96.8 %
      {500, 100, 1},    // under 60 %, but within the second try's 42.2 % .. 96.8 %
      {400, 100, 0},
      {1000, 600, 0},   // a close gap of 60 % of W, more than 50 %
      {1000, -150, 1},  // overlapping by 15 %, not yet -20 %
  };
  for (const Case& c : cases) {
    Reading r(Compact(c.boundary, c.close));
    EXPECT_EQ(a.check(&r.candidate), c.kept) << c.boundary << " " << c.close;
  }
  // The narrow '1' allows a wider gap beside it (25 % of W).
  Reading one(Compact(1000, 100, "AB*1CD"));
  EXPECT_EQ(a.check(&one.candidate), 0);  // no such layout
  std::vector<Item> wide_gap = Compact(1000, 100, "AB*213CD");
  for (size_t i = 5; i < wide_gap.size(); ++i) wide_gap[i].left += 500, wide_gap[i].right += 500;  // after the '1'
  Reading beside(wide_gap);
  EXPECT_EQ(a.check(&beside.candidate), 1);
}

TEST(ISyntax, WidthsTwoLineAreasAndThePlateBox) {
  Module m("I");
  const CmSyntaxModel& a = *m.Models().syntax;
  std::vector<Item> wide = Compact();
  wide[3].right += 400;  // a digit 4 mm wider: 32 % of the stretched W over its width
  Reading r(wide);
  EXPECT_EQ(a.check(&r.candidate), 0);
  // A two-line plate area is kept as it is, with its plate box.
  Reading two(wide, 1);
  ASSERT_EQ(a.check(&two.candidate), 1);
  EXPECT_EQ(two.candidate.plate_box[0], 10000);
  EXPECT_EQ(two.candidate.plate_box[1], wide.back().right);
  EXPECT_EQ(two.candidate.plate_box[2], 1000);
  EXPECT_EQ(two.candidate.plate_box[3], 3000);
}

}  // namespace
