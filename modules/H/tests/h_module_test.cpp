// korvane_cm_H as the engine sees it: the older three-argument initialisation, records
// and bulk sizes, the automaton, readchar, trained networks and the Hungarian variant
// of the geometry checks.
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

const CmModelSet& Models(Module& m) {
  const char* version = nullptr;
  const CmModelSet* models = nullptr;
  const auto initialize = m.Entry<CmInitializeOldFunction>("Initialize");
  if (initialize("5.0.0", &version, &models) != 0 || !models) throw std::runtime_error("H does not initialise");
  return *models;
}

TEST(HModule, TheOlderInitialisationHandsOutTheBlock) {
  Module m("H");
  const char* version = nullptr;
  const CmModelSet* models = nullptr;
  ASSERT_EQ(m.Entry<CmInitializeOldFunction>("Initialize")("5.0.0", &version, &models), 0);
  EXPECT_STREQ(version, "5.0.0");
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(m.finalize(), 0);
  const CmModelSet* again = nullptr;
  ASSERT_EQ(m.Entry<CmInitializeOldFunction>("Initialize")("5.0.0", &version, &again), 0);
  EXPECT_EQ(again, models);
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.0.6 (built on Feb  5 2009 12:11:59)");
  EXPECT_STREQ(description, "Hungarian country module");
}

TEST(HModule, RecordsAndBulkSizes) {
  Module m("H");
  const CmModelSet& s = Models(m);
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Hungary");
  EXPECT_STREQ(c.fonts[0].description, "H-font1");
  ASSERT_EQ(c.style_count, 10);
  EXPECT_STREQ(c.styles[0].id, "Passenger_standard_1");
  EXPECT_STREQ(c.styles[9].id, "Passenger_standard_2");
  // The first style has a first and a third picture, the third one grey.
  ASSERT_NE(c.styles[0].images[0], nullptr);
  EXPECT_EQ(c.styles[0].images[1], nullptr);
  ASSERT_NE(c.styles[0].images[2], nullptr);
  EXPECT_EQ(c.styles[0].images[2]->colour, 0);
  EXPECT_EQ(cm_test::DecodeBase64(c.styles[0].images[2]->base64).size(), 22u * 104);
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{11, 90220, 16, 39}));
  EXPECT_STREQ(s.neural->description, "Copy of Belgium for the time being");
  EXPECT_STREQ(s.readchar->description, "Hungarian model");
  EXPECT_STREQ(s.readchar->font_names[0], "H:NORMAL");
}

TEST(HAutomaton, EveryLayoutWithItsInsertedMarks) {
  Module m("H");
  const CmSyntaxModel& a = *Models(m).syntax;
  struct Case {
    const char* input;
    std::vector<std::string> found;
  } cases[] = {
      {"ABC123", {"ABC123", "ABC[-]123"}}, {"ABCs123", {"ABCs123"}}, {"AsB1234", {"AsB[_]1234"}},
      {"AB1234", {"A[-]B[_]1234"}},         {"AB123", {}},            {"ABCs12", {}},
      {"A1C123", {}},                       {"ABC1234", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found = cm_test::Walk(a, c.input);
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = c.found;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.input;
  }
}

TEST(HReadchar, ZeroAndOBringTheirSecondClass) {
  Module m("H");
  const CmModelSet& s = Models(m);
  for (auto [best, outputs] : {std::pair{'0', 2}, std::pair{'O', 2}, std::pair{'1', 1}, std::pair{'D', 1}}) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operations[0].count, 2);
    request.results[0].classes[0] = {best, 700};
    request.results[0].classes[1] = {'D', 400};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    ASSERT_EQ(state.alternative_count, outputs) << best;
    if (outputs == 2) {
      EXPECT_EQ(state.alternatives[1].output_symbol, 'D');
    }
  }
}

TEST(HNeural, CleanGlyphsAreRead) {
  Module m("H");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *Models(m).neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 919191, 3, {{'s', 0x2605}});
  EXPECT_TRUE(g.scores_in_range);
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// Every letter the automaton reads is a class the network reports: a letter trained under
// an output but missing from the classes would be read as its nearest neighbour ('Q' as 'R').
TEST(HNeural, EveryLetterOfTheLayoutsIsAClass) {
  Module m("H");
  const CmModelSet& models = Models(m);
  const std::string classes = models.neural->class_string;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string plate = std::string(3, c) + "123";
    if (cm_test::Walk(*models.syntax, plate).empty()) continue;
    EXPECT_NE(classes.find(c), std::string::npos) << c;
  }
  EXPECT_FALSE(cm_test::Walk(*models.syntax, "QQQ123").empty());
}

// "ABC-123" as model1 lays it out at 100 box units per millimetre.
std::vector<Item> Plate() {
  const int top = 1000;
  return {{'A', true, 10000, 15600, top, top + 8000, 800}, {'B', true, 17000, 22600, top, top + 8000, 800},
          {'C', true, 24000, 29600, top, top + 8000, 800}, {'-', false, 0, 0, 0, 0, 0},
          {'1', true, 35800, 38000, top, top + 7600, 800}, {'2', true, 40700, 45100, top, top + 7600, 800},
          {'3', true, 46700, 51100, top, top + 7600, 800}};
}

TEST(HSyntax, APlateOfItsModelIsKeptAndAnyMisplacedPairRejectsIt) {
  Module m("H");
  const CmSyntaxModel& a = *Models(m).syntax;
  Reading r(Plate());
  r.area.left_edge = 60;
  r.area.right_edge = 580;
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "ABC-123");
  EXPECT_EQ(r.At(5).confidence, 800);
  // '2' moved 9 mm and then 10 mm to the right: within 950 the row stands; beyond it,
  // no penalty is taken, the rows fail.
  for (auto [shift, kept] : {std::pair{900, 1}, std::pair{1000, 0}}) {
    std::vector<Item> items = Plate();
    items[5].left += shift;
    items[5].right += shift;
    Reading moved(items);
    moved.area.left_edge = 60;
    moved.area.right_edge = 580;
    EXPECT_EQ(a.check(&moved.candidate), kept) << shift;
    if (kept) {
      EXPECT_EQ(moved.At(5).confidence, 800);
    }
  }
}

// Light or blur thins every stroke alike: boxes 12 % narrower about their centres put every
// pair 9.5 mm or more off at the widths' scale, in both rows; the centres' own span keeps
// the plate. A '2' out of place fails at either scale.
TEST(HSyntax, ThinnedCharactersAreSpacedByTheirCentres) {
  Module m("H");
  const CmSyntaxModel& a = *Models(m).syntax;
  for (auto [shift, kept] : {std::pair{0, 1}, std::pair{1000, 0}}) {
    std::vector<Item> items = Plate();
    for (Item& i : items) {
      if (!i.boxed) continue;
      const int centre = (i.left + i.right) / 2, half = (i.right - i.left) * 44 / 100;
      i.left = centre - half;
      i.right = centre + half;
    }
    items[5].left += shift;
    items[5].right += shift;
    Reading r(items);
    r.area.left_edge = 60;
    r.area.right_edge = 580;
    EXPECT_EQ(a.check(&r.candidate), kept) << shift;
  }
}

}  // namespace
