// korvane_cm_MEX as the engine sees it: records, bulk sizes, the automaton, template
// networks, the readchar steps, the trained networks and the check that keeps every
// reading with its plate box.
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

TEST(MexModule, VersionAndRecords) {
  Module m("MEX");
  // The four output pointers may be null; the full version text is then still returned.
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "5.0.4 (built on Jul  8 2008 10:38:30)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "5");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "4");
  EXPECT_STREQ(description, "Mexico country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Mexican Module");
  EXPECT_STREQ(c.module_code, "MEX");
  ASSERT_EQ(c.series_count, 5);
  EXPECT_STREQ(c.series[1].description, "border zone series");
  ASSERT_EQ(c.font_count, 2);
  EXPECT_STREQ(c.fonts[1].description, "Small Mexican font");
  ASSERT_EQ(c.style_count, 32);
  int pictures = 0;
  for (int i = 0; i < 32; ++i) {
    // Ids are checked by position, so moving a row in kStyles fails here.
    EXPECT_EQ(std::string(c.styles[i].id), "P" + std::to_string(i + 1));
    // images[0] is null for P14 to P32, so the counter ends at the 13 pictures of the table.
    if (const CmPlateImage* p = c.styles[i].images[0]) {
      ++pictures;
      // The expected width depends on the height: a picture with 31 rows must have 61 columns, one
      // with another height 38.
      EXPECT_EQ(p->rows == 31 ? 61 : 38, p->columns) << c.styles[i].id;
    }
  }
  EXPECT_EQ(pictures, 13);
  EXPECT_STREQ(s.readchar->description, "Mexico readchar model");
  EXPECT_STREQ(s.readchar->font_names[1], "MEX:FONT2");
}

TEST(MexModule, BulkSizesAreTheCataloguesSizes) {
  Module m("MEX");
  // The first, third and fourth numbers repeat the picture, state and class counts asserted in the
  // module, this time measured through the loaded model set.
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{13, 94720, 65, 36}));
  EXPECT_EQ(m.Models().font->template_count, 396);
}

// The 28 different layouts of the 32 styles. The styles name 33 layouts, since P5 has two, and
// five of them repeat an earlier one, for example LL-DD of P19. A new layout in the automaton has
// to be added here as well, because the next test demands an exact match.
const std::vector<std::string> kLayouts = {
    "d-lll",     "dd-dd",     "dd-ll",     "ll-dd",      "dd-ddd",    "ddd-ddd",   "ddd-lll",
    "lll-ddd",   "d-ll-dd",   "l-dd-dd",   "d-ll-ddd",   "d-lll-dd",  "dd-dd-ll",  "dd-ddd-l",
    "dd-ll-dd",  "ddd-ll-d",  "l-dd-ddd",  "l-ddd-ll",   "ll-dd-dd",  "d-ll-dddd", "d-lll-ddd",
    "dd-dd-lll", "ddd-dd-dd", "ddd-ddd-l", "ddd-lll-d",  "l-ddd-ddd", "ll-dd-ddd", "lll-dd-dd"};


TEST(MexAutomaton, AcceptsExactlyItsLayoutsAndEveryStylesSyntax) {
  Module m("MEX");
  const CmSyntaxModel& a = *m.Models().syntax;
  // Exactness in both directions is tested with 'R' for letters and '4' for digits. The loop below
  // then uses 'K' and '7' and starts from the style records, so the catalogue and the automaton
  // cannot drift apart unnoticed.
  cm_test::ExpectAcceptsExactlyLayouts(a, 'R', '4', 9, kLayouts);
  const CmCountryInfo& c = *m.Models().country;
  for (int i = 0; i < c.style_count; ++i) {
    const std::string syntax = c.styles[i].syntax;
    // For "LL-DD, D-LLL" the first piece ends at 5 and the next starts at 7. Its end is the size,
    // 12, so at becomes 14 and the loop stops.
    for (size_t at = 0; at <= syntax.size();) {
      // find returns npos when no separator is left, and min turns that into the end of the text.
      const size_t end = std::min(syntax.find(", ", at), syntax.size());
      std::string layout = syntax.substr(at, end - at), input;
      std::transform(layout.begin(), layout.end(), layout.begin(), [](char ch) { return ch == 'L' ? 'l' : ch == 'D' ? 'd' : ch; });
      // The hyphens are left out of the input because the automaton inserts them: "LL-DD" is fed
      // as KK77 and must come back with the layout ll-dd.
      for (char ch : layout)
        if (ch != '-') input += ch == 'l' ? 'K' : '7';
      bool found = false;
      // Walk returns a list, so one reading with the wanted layout is enough.
      for (const std::string& reading : cm_test::Walk(a, input)) found = found || cm_test::LayoutPattern(reading) == layout;
      EXPECT_TRUE(found) << c.styles[i].id << " " << layout;
      at = end + 2;
    }
  }
  // Neither input fits a layout: the first has six groups of one symbol, the second starts with
  // four letters where three are the most.
  EXPECT_TRUE(cm_test::Walk(a, "A1B2C3").empty());
  EXPECT_TRUE(cm_test::Walk(a, "ABCD123").empty());
}

// The templates of a network alternate between the typefaces while the width factor rises in
// pairs: k = 0 and 1 are factor 80, k = 10 and 11 are 130.
TEST(MexFontModel, TwoTypefacesAtSixFactorsIn40Columns) {
  Module m("MEX");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.description, "MEX model containing: MEX_FONT1, MEX_FONT2");
  ASSERT_EQ(f.network_count, 33);
  const std::string characters = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
  for (int n = 0; n < 33; ++n) {
    EXPECT_EQ(f.networks[n].name, "MatchMEX" + characters.substr(n, 1));
    ASSERT_EQ(f.sets[n].template_count, 12);
    CmMatchDescriptor d{};
    // Describing fills the descriptor, and the free call at the end of the loop body releases it.
    // The checks in between are EXPECT, which does not leave the function, so a failure still
    // reaches the release.
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    for (int k = 0; k < 12; ++k) {
      EXPECT_STREQ(d.infos[k].font_name, k % 2 ? "MEX_FONT2" : "MEX_FONT1");
      EXPECT_EQ(d.infos[k].width_factor, 80 + 10 * (k / 2));
      EXPECT_GE(d.widths[k], 40);
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
}

TEST(MexReadchar, OneMatchOneOutputAndNoneForAFlippedH) {
  struct Case {
    char symbol;
    int candidates;
    const char* set;
    int outputs;
  } cases[] = {{'R', 1, "Set_R", 1}, {'R', 0, "Set_R", 0}, {'7', 1, "Set_7", 1}, {'h', 1, nullptr, 0}};
  for (const Case& c : cases) {
    // A new module and zeroed structures for each case, so that no step or font index carries over
    // from the one before.
    Module m("MEX");
    const CmReadcharModel& r = *m.Models().readchar;
    *r.font_index_slots[0] = 3;
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    r.step(&state, &context, &request);
    EXPECT_EQ(request.operations[0].count, 1);
    // The test plays the engine: it writes the answer into the request and calls step again.
    request.results[0].classes[0] = {c.symbol, 777};
    request.results[0].class_count = 1;
    r.step(&state, &context, &request);
    // A null set marks the flipped 'h', which ends before the match, so there is no third step to
    // run.
    if (!c.set) {
      EXPECT_EQ(request.operation_count, 0);
      EXPECT_EQ(state.alternative_count, 0);
      continue;
    }
    ASSERT_EQ(request.operation_count, 1);
    EXPECT_STREQ(request.operations[0].character_set, c.set);
    EXPECT_STREQ(request.operations[0].font_list, "MEX_FONT1:MEX_FONT2");
    request.results[0].candidate_count = c.candidates;
    request.results[0].candidates[0] = {0, 0, 30, 29, 0.9f, 12, c.symbol};
    r.step(&state, &context, &request);
    // The output operation comes even when the match found nothing; what differs is the number of
    // alternatives.
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    ASSERT_EQ(state.alternative_count, c.outputs);
    if (c.outputs) {
      EXPECT_EQ(state.alternatives[0].output_symbol, c.symbol);
      EXPECT_EQ(state.alternatives[0].output_score, 777);
      // The 3 is the value written to the font index slot above, which shows that the slot is read
      // when the candidate is copied.
      EXPECT_EQ(state.alternatives[0].font_index, 3);
    }
  }
}

TEST(MexNeural, CleanGlyphsAreRead) {
  Module m("MEX");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"LiberationSansNarrow-Bold", "OSP-DIN", "RobotoCondensed-Bold"}, 212121, 3);
  EXPECT_TRUE(g.scores_in_range);
  // Multiplying both sides keeps the 98 per cent limit in whole numbers, with no rounding from a
  // division.
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

TEST(MexSyntax, EveryReadingIsKeptWithItsPlateBox) {
  Module m("MEX");
  // The gap of 4700 before the '2' would upset a spacing check, and this module must keep the
  // reading all the same. The hyphen has no box, and its zeros must not pull the left edge to 0.
  const std::vector<Item> items = {{'A', true, 100, 200, 10, 90, 800}, {'-', false, 0, 0, 0, 0, 0},
                                   {'1', true, 260, 300, 20, 100, 700}, {'2', true, 5000, 5100, 30, 80, 600}};
  Reading r(items);
  EXPECT_EQ(m.Models().syntax->check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 100);
  EXPECT_EQ(r.candidate.plate_box[1], 5100);
  // Left and right are the outermost edges, but top and bottom are middle values: 20 out of 10,
  // 20, 30 and 90 out of 90, 100, 80.
  EXPECT_EQ(r.candidate.plate_box[2], 20);
  EXPECT_EQ(r.candidate.plate_box[3], 90);
  EXPECT_EQ(r.Symbols(), "A-12");
}

}  // namespace
