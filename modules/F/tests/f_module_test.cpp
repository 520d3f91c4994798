// korvane_cm_F as the engine sees it: records and bulk sizes, the automaton of its layouts,
// readchar, the two network pairs and the three-group spacing check with its wide pass.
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

TEST(FModule, RecordsAndBulkSizes) {
  Module m("F");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.2.13 (built on Jan 26 2010 18:51:08)");
  EXPECT_STREQ(description, "French country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "France");
  EXPECT_STREQ(c.module_code, "F");
  ASSERT_EQ(c.series_count, 3);
  EXPECT_STREQ(c.series[2].id, "PROVISIONAL");
  ASSERT_EQ(c.font_count, 2);
  EXPECT_STREQ(c.fonts[1].id, "F_SIV");
  ASSERT_EQ(c.style_count, 12);
  EXPECT_STREQ(c.styles[0].id, "Passenger_standard_since_2009");
  EXPECT_STREQ(c.styles[11].id, "Provisional_since_1958");
  // The white departmental plate has a second picture; the yellow square plate none.
  ASSERT_NE(c.styles[1].images[1], nullptr);
  EXPECT_EQ(c.styles[5].images[0], nullptr);
  for (int i = 0; i < c.style_count; ++i) EXPECT_NE(std::string(c.styles[i].description).find(" mm, "), std::string::npos);
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{12, 96368, 57, 36}));
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 12);
  EXPECT_EQ(s.font, nullptr);
  ASSERT_EQ(s.readchar->font_count, 2);
  EXPECT_STREQ(s.readchar->font_names[1], "F:F_SIV");
}

const std::vector<std::string> kLayouts = {
    "dld",       "ddld",       "dldd",       "dlld",        "dddld",     "ddldd",     "ddlld",     "dlddd",
    "dlldd",     "dllld",      "dddldd",     "dddlld",      "ddlddd",    "ddlldd",    "ddlldl",    "ddllld",
    "dldddd",    "dllddd",     "dllldd",     "ddddldd",     "dddlddd",   "dddlldd",   "dddlldl",   "dddllld",
    "ddldddd",   "ddllddd",    "ddllldd",    "ddllldl",     "dlldddd",   "dlllddd",   "lldddll",   "ddddlddd",
    "ddddlldd",  "ddddlldl",   "dddldddd",   "dddllddd",    "dddllldd",  "dddllldl",  "ddlldddd",  "ddlllddd",
    "dllldddd",  "ddddldddd",  "ddddllddd",  "ddddllldd",   "dddlldddd", "dddlllddd", "ddllldddd", "ddddlldddd",
    "ddddlllddd", "dddllldddd", "ddddllldddd"};

TEST(FAutomaton, EveryLayoutIsAcceptedAndAWrongClassIsNot) {
  Module m("F");
  ASSERT_EQ(kLayouts.size(), 51u);
  cm_test::ExpectLayoutsReadAndWrongClassRefused(*m.Models().syntax, kLayouts, "ABZ", "2468", '7', 'K');
  // The letters the registrations leave out are read by no layout.
  EXPECT_TRUE(cm_test::Walk(*m.Models().syntax, "AB123CO").empty());
}

TEST(FReadchar, OneOrZeroBringTheirSecondClass) {
  Module m("F");
  const CmModelSet& s = m.Models();
  struct Case {
    char best;
    char second;
    int second_score;
    int outputs;
    char second_symbol;
  } cases[] = {{'O', 'C', 357, 2, 'Q'}, {'O', 'C', 356, 2, '0'}, {'0', 'D', 100, 2, '0'}, {'Q', 'O', 201, 2, 'Q'},
               {'1', 'I', 300, 2, 'I'}, {'I', '1', 300, 2, '1'}, {'A', '4', 800, 1, 0}};
  for (const Case& c : cases) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operations[0].count, 2);
    request.results[0].classes[0] = {c.best, 900};
    request.results[0].classes[1] = {c.second, c.second_score};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    ASSERT_EQ(state.alternative_count, c.outputs) << c.best;
    if (c.outputs == 2) {
      EXPECT_EQ(state.alternatives[1].output_symbol, c.second_symbol) << c.best << c.second_score;
      EXPECT_EQ(state.alternatives[1].output_score, c.second_score);
    }
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operation_count, 0);
  }
  // Only one class: no second alternative.
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  s.readchar->step(&state, &context, &request);
  request.results[0].classes[0] = {'O', 900};
  request.results[0].class_count = 1;
  s.readchar->step(&state, &context, &request);
  EXPECT_EQ(state.alternative_count, 1);
}

TEST(FNeural, CleanGlyphsAreReadAndTheSecondPairPartsZeroAndQ) {
  Module m("F");
  const CmNeuralModel& n = *m.Models().neural;
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(n, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 515151, 3);
  EXPECT_TRUE(g.scores_in_range);
  EXPECT_GT(g.count, 0);
  // '0' and 'Q' share the first pair's output; the second pair must part them, so a miss
  // between the two counts like any other.
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// One line of boxes: characters `w` wide (10 mm), `close` apart inside a group, the group
// boundaries given; a '1' half as wide.
std::vector<Item> Groups(const std::string& text, const std::vector<size_t>& sizes, int boundary1, int boundary2,
                         int close = 150, int w = 1000) {
  std::vector<Item> items;
  int x = 10000;
  size_t in_group = 0, group = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0) {
      if (in_group == sizes[group]) {
        x += group == 0 ? boundary1 : boundary2;
        ++group;
        in_group = 0;
      } else {
        x += close;
      }
    }
    const int width = text[i] == '1' ? w / 2 : w;
    items.push_back({text[i], true, x, x + width, 1000, 3500, 800});
    x += width;
    ++in_group;
  }
  return items;
}

TEST(FSyntax, ThreeGroupsWithTheirBoundariesAndSymmetry) {
  Module m("F");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* text;
    std::vector<size_t> sizes;
    int boundary1, boundary2, close, kept;
  } cases[] = {
      {"AB234CD", {2, 3, 2}, 1500, 1500, 150, 1},  // the registration since 2009
      {"234AB75", {3, 2, 2}, 1500, 1500, 150, 1},  // departmental numbers
      {"2345AB75", {4, 2, 2}, 1500, 1500, 150, 1},
      {"23ABC75", {2, 3, 2}, 1500, 1500, 150, 1},
      {"23AB456", {2, 2, 3}, 1500, 1500, 150, 1},
      {"234AB75", {3, 2, 2}, 50, 1500, 150, 0},    // a boundary under 10 % of W
      {"234AB75", {3, 2, 2}, 3100, 3100, 150, 0},  // and over 300 %
      {"234AB75", {3, 2, 2}, 1000, 2500, 150, 0},  // 15 mm apart: beyond 140 % of W in both passes
      {"234AB75", {3, 2, 2}, 1500, 1500, 900, 0},  // close gaps of 90 % of W
      {"234AB75", {3, 2, 2}, 1500, 1500, -150, 0}, // overlapping by 15 %, under -10 %
      {"2A3", {1, 1, 1}, 1500, 1500, 150, 0},      // a layout of the automaton that no pattern measures
  };
  for (const Case& c : cases) {
    Reading r(Groups(c.text, c.sizes, c.boundary1, c.boundary2, c.close));
    EXPECT_EQ(a.check(&r.candidate), c.kept) << c.text << " " << c.boundary1 << " " << c.boundary2 << " " << c.close;
    if (c.kept) {
      EXPECT_EQ(r.candidate.plate_box[0], 10000);
      EXPECT_EQ(r.candidate.plate_box[2], 1000);
      EXPECT_EQ(r.candidate.plate_box[3], 3500);
    }
  }
}

TEST(FSyntax, TheWidePassTakesAWideA) {
  Module m("F");
  const CmSyntaxModel& a = *m.Models().syntax;
  // An 'A' 15 mm wide, the others 10 mm: the first pass measures W = 10.71 mm, and the 'A' is
  // 4.29 mm wider, one more than 40 % of W; the wide pass counts it as one and a half
  // characters (W = 10 mm) and passes.
  std::vector<Item> items = Groups("23AB456", {2, 2, 3}, 1500, 1500);
  for (size_t i = 3; i < items.size(); ++i) items[i].left += 500, items[i].right += 500;
  items[2].right += 500;  // 'A' 15 mm
  Reading wide(items);
  EXPECT_EQ(a.check(&wide.candidate), 1);
  // The 'A' 21 mm wide: 4.8 mm over its one and a half characters in the wide pass, beyond 40 %.
  std::vector<Item> too = Groups("23AB456", {2, 2, 3}, 1500, 1500);
  for (size_t i = 3; i < too.size(); ++i) too[i].left += 1100, too[i].right += 1100;
  too[2].right += 1100;
  Reading r(too);
  EXPECT_EQ(a.check(&r.candidate), 0);
}

TEST(FSyntax, OnlyOneLineAreasAreMeasuredAndMissingBoxesReject) {
  Module m("F");
  const CmSyntaxModel& a = *m.Models().syntax;
  const std::vector<Item> bad = Groups("234AB75", {3, 2, 2}, 50, 50);
  // A two-line area (1) and an area of unknown lines (0) pass unmeasured, with their plate box.
  for (int lines : {1, 0}) {
    Reading r(bad, lines);
    ASSERT_EQ(a.check(&r.candidate), 1) << lines;
    EXPECT_EQ(r.candidate.plate_box[1], bad.back().right);
  }
  // A character without a box of its own, where a gap is measured, rejects the layout.
  std::vector<Item> unboxed = Groups("234AB75", {3, 2, 2}, 1500, 1500);
  unboxed[3].boxed = false;
  Reading r(unboxed);
  EXPECT_EQ(a.check(&r.candidate), 0);
  // Boxes of zero width: W is 0 and nothing is measured.
  std::vector<Item> flat = Groups("234AB75", {3, 2, 2}, 1500, 1500);
  for (Item& i : flat) i.right = i.left;
  Reading f(flat);
  EXPECT_EQ(a.check(&f.candidate), 0);
}

// Whether a plate reads as one of a style's syntax texts ("DDD LL DD, DDDD LL DD"): 'L' a
// letter, 'D' a digit, a blank, '-' or '/' the gap between groups or lines.
bool FitsSyntaxText(const std::string& syntax, const std::string& plate) {
  for (size_t start = 0; start <= syntax.size();) {
    size_t end = syntax.find(", ", start);
    if (end == std::string::npos) end = syntax.size();
    const std::string text = syntax.substr(start, end - start);
    bool fits = text.size() == plate.size();
    for (size_t i = 0; fits && i < text.size(); ++i) {
      const char t = text[i], p = plate[i];
      fits = t == 'L' ? (p >= 'A' && p <= 'Z') : t == 'D' ? (p >= '0' && p <= '9') : p == t;
    }
    if (fits) return true;
    start = end + 2;
  }
  return false;
}

// The letters and digits of a plate, and its groups (split at blanks, dashes and line breaks).
std::string Characters(const std::string& plate) {
  std::string out;
  for (char c : plate)
    if (c != ' ' && c != '-' && c != '/') out += c;
  return out;
}

std::vector<size_t> GroupSizes(const std::string& plate) {
  std::vector<size_t> sizes(1, 0);
  for (char c : plate)
    if (c == ' ' || c == '-' || c == '/')
      sizes.push_back(0);
    else
      ++sizes.back();
  return sizes;
}

TEST(FStyles, APlateOfEveryStyleIsReadAndKeptAndAWrongClassIsNot) {
  Module m("F");
  const CmModelSet& s = m.Models();
  const CmSyntaxModel& a = *s.syntax;
  struct Case {
    const char* plate;
    const char* wrong;  // one character of the other class
  } cases[] = {
      {"AB-123-CD", "7B-123-CD"}, {"123 AB 75", "K23 AB 75"},  {"4567 BC 69", "K567 BC 69"},
      {"AB-123/CD", "7B-123/CD"}, {"123 AB/75", "K23 AB/75"},  {"456 BC/13", "K56 BC/13"},
      {"AB-123/CD", "7B-123/CD"}, {"123/AB 75", "K23/AB 75"},  {"456/BC 13", "K56/BC 13"},
      {"789 CD 33", "K89 CD 33"}, {"12 CD 345", "K2 CD 345"},  {"1234 WW 75", "K234 WW 75"},
  };
  ASSERT_EQ(s.country->style_count, 12);
  for (int i = 0; i < 12; ++i) {
    const Case& c = cases[i];
    const CmPlateStyle& style = s.country->styles[i];
    EXPECT_TRUE(FitsSyntaxText(style.syntax, c.plate)) << style.id << ": " << style.syntax;
    const std::string text = Characters(c.plate);
    const std::vector<std::string> read = cm_test::Walk(a, text);
    EXPECT_NE(std::find(read.begin(), read.end(), text), read.end()) << style.id;
    EXPECT_TRUE(cm_test::Walk(a, Characters(c.wrong)).empty()) << c.wrong;
    // One-line plates are measured by their three groups; two-line plates are kept as read.
    const bool two_rows = style.rows == 2;
    const std::vector<size_t> sizes = GroupSizes(c.plate);
    std::vector<size_t> groups = sizes;
    if (groups.size() == 2) {  // "123/AB 75" and "AB-123/CD" lay out as three groups on one line
      groups = {sizes[0], sizes[1] - 2, 2};
      if (std::string(c.plate).find('-') != std::string::npos) groups = {2, 3, 2};
    }
    Reading r(Groups(text, groups, 1500, 1500), two_rows ? 1 : 2);
    EXPECT_EQ(a.check(&r.candidate), 1) << style.id;
    if (!two_rows) {
      Reading w(Groups(Characters(c.wrong), groups, 1500, 1500));
      EXPECT_EQ(a.check(&w.candidate), 0) << c.wrong;
    }
  }
}

}  // namespace
