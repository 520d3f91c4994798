// korvane_cm_DZ as the engine sees it: records and bulk sizes, the digit-group automaton,
// readchar, trained networks and the digit-group layout check.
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

// Checks that the descriptor's hand-typed counts and pointers arrive unchanged through the loaded
// module.
TEST(DzModule, RecordsAndBulkSizes) {
  Module m("DZ");
  const char* description = nullptr;
  // The first three output pointers are null because a caller may ask for the description alone;
  // the full version text is the return value.
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "1.1.1 (built on Dec 16 2005 11:32:50)");
  EXPECT_STREQ(description, "Algerian country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Algeria");
  EXPECT_STREQ(c.fonts[0].description, "DZ-font1");
  // Stops the test on a mismatch, because styles[1] is read further down and would lie outside a
  // shorter array.
  ASSERT_EQ(c.style_count, 2);
  // P1 has a colour and a grey picture, P2 only a second one, grey.
  ASSERT_NE(c.styles[0].images[0], nullptr);
  // Asserted rather than expected, since the colour checks that follow dereference both pointers.
  ASSERT_NE(c.styles[0].images[1], nullptr);
  EXPECT_NE(c.styles[0].images[0]->colour, 0);
  EXPECT_EQ(c.styles[0].images[1]->colour, 0);
  EXPECT_EQ(c.styles[1].images[0], nullptr);
  ASSERT_NE(c.styles[1].images[1], nullptr);
  EXPECT_EQ(c.styles[1].images[1]->rows, 38);
  // The 3 is the picture count, and 39 and 18 are the state and class counts that the module also
  // pins at compile time.
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{3, 13192, 39, 18}));
  EXPECT_STREQ(s.neural->class_string, "0123456789A");
  EXPECT_STREQ(s.readchar->description, "Algerian model");
}

// Walk takes bare characters and returns the readings the automaton accepts, with each inserted
// dash shown as [-]. The cases mark the length limits: four digits split as 1, 2 and 34, ten as
// 12345, 123 and 16, while three and eleven digits give nothing.
TEST(DzAutomaton, ThreeGroupsWithInsertedDashes) {
  Module m("DZ");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* input;
    std::vector<std::string> found;
  } cases[] = {{"1234512316", {"12345[-]123[-]16"}}, {"1234", {"1[-]2[-]34"}}, {"123", {}}, {"12345678901", {}}};
  for (const Case& c : cases) {
    std::vector<std::string> found = cm_test::Walk(a, c.input);
    if (c.found.empty()) {
      EXPECT_TRUE(found.empty()) << c.input;
      continue;
    }
    // Looks for the expected reading among those found, because one input may be split in more
    // than one way and the order is not part of the test.
    EXPECT_NE(std::find(found.begin(), found.end(), c.found[0]), found.end()) << c.input;
  }
  EXPECT_TRUE(cm_test::Walk(a, "12A4512316").empty());  // a letter where a digit stands
}

// The step function is driven as a dialogue. The first call, on a zeroed state, asks for one
// operation; the test then plays the recogniser by filling in the result, and the second call
// turns it into an alternative. Both calls must get the same state and request.
TEST(DzReadchar, TheBestClassAsItIs) {
  Module m("DZ");
  const CmModelSet& s = m.Models();
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  EXPECT_EQ(request.operations[0].count, 1);
  request.results[0].classes[0] = {'0', 650};
  request.results[0].class_count = 1;
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  ASSERT_EQ(state.alternative_count, 1);
  // The score of 650 comes out as it went in, and '0' gains no second alternative, in line with
  // kNone in the module's readchar settings.
  EXPECT_EQ(state.alternatives[0].output_score, 650);
}

TEST(DzNeural, CleanGlyphsAreRead) {
  Module m("DZ");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi", "OpenSans-CondBold"}, 949494, 3);
  // Eleven classes, four fonts and three glyphs of each make 132. The 97 per cent limit below then
  // needs 129 correct, so three misses pass and four fail.
  ASSERT_EQ(g.count, 11 * 4 * 3);
  EXPECT_GE(g.correct * 100, g.count * 97) << g.wrong;
}

// "12345-123-16" with digits 40 mm wide, 5 mm apart in a group and 20 mm across a dash.
std::vector<Item> Plate(const std::string& text, int second_boundary = 2000) {
  std::vector<Item> items;
  int x = 10000, dashes = 0;
  bool after_dash = false;
  for (char c : text) {
    if (c == '-') {
      // A dash has no box of its own and does not move x; it only makes the next digit start after
      // the wider gap.
      items.push_back({'-', false, 0, 0, 0, 0, 0});
      after_dash = true;
      ++dashes;
      continue;
    }
    // The first character stays at 10000. In "1-23-45" the 1 ends at 14000, the 2 starts at 16000
    // after the dash, and the 3 at 20500 after a gap of 500. Only the gap after the second dash
    // takes second_boundary.
    if (!items.empty()) x += after_dash ? (dashes == 2 ? second_boundary : 2000) : 500;
    items.push_back({c, true, x, x + 4000, 1000, 8000, 800});
    x += 4000;
    after_dash = false;
  }
  return items;
}

// The layout check is stricter than the automaton: 1-2-34 is a reading the automaton accepts, yet
// it is dropped here, as are a first group of six digits and a middle group of four.
TEST(DzSyntax, GroupedPlatesAreKeptAndOthersDropped) {
  Module m("DZ");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* text;
    int second_boundary, kept;
  } cases[] = {
      {"12345-123-16", 2000, 1}, {"1-23-45", 2000, 1},   {"2345-67-89", 2000, 1},
      {"12345-123-16", 6500, 0},  // boundaries 45 mm apart, more than a mean width
      {"123456-12-12", 2000, 0}, {"12-1234-12", 2000, 0}, {"1-2-34", 2000, 0},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because the check writes plate_box into the candidate.
    Reading r(Plate(c.text, c.second_boundary));
    EXPECT_EQ(a.check(&r.candidate), c.kept) << c.text << " " << c.second_boundary;
    if (c.kept) {
      EXPECT_EQ(r.candidate.plate_box[0], 10000);
      EXPECT_EQ(r.candidate.plate_box[2], 1000);
      EXPECT_EQ(r.candidate.plate_box[3], 8000);
    }
  }
}

}  // namespace
