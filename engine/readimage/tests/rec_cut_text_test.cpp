// A reading whose line runs on with well-read characters past both of its ends is a stretch
// of longer lettering (a van's name, a sign): it is found as such, from an area's reading and
// from a syntax entry, and ranks after a whole reading read less surely.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "env/du.h"
#include "korvane.h"
#include "modload/cs.h"
#include "readimage/area_readings.h"
#include "readimage/context.h"
#include "readimage/read_image.h"
#include "readimage/sg_graph.h"
#include "readimage/sg_syntax.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"
#include "readimage/tests/area_pass_fixture.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

constexpr int32_t kColumns = 200;

// One line of five characters, character i over columns 40 + 20 i .. 55 + 20 i (16 wide),
// read as one syntax option; which columns beside them are well read or covered is the
// test's to mark.
struct Line {
  SgExpertRun run{};
  SgLine line{};
  SgHypothesis hypotheses[5]{};
  SgModelResult results[5]{};
  SgCandidate options[5]{};
  SgCandidate* behind[5];
  std::vector<int32_t> well_read = std::vector<int32_t>(kColumns, 0), covered = std::vector<int32_t>(kColumns, 0);
  SyntaxResultEntry entry{};
  SgSyntaxRun syntax{};
  SgSyntaxHit hit{};

  Line(const char* text, int32_t score) {
    run.image_width = kColumns;
    run.line_height = 2600;
    line.run = &run;
    line.top = 5;
    line.bottom = 30;
    line.well_read = well_read.data();
    line.covered = covered.data();
    for (int i = 0; i < 5; ++i) {
      SgHypothesis& h = hypotheses[i];
      h.line = &line;
      h.start = 40 + 20 * i;
      h.end = 55 + 20 * i;
      h.top = 5;
      h.bottom = 30;
      results[i].hypothesis = &h;
      options[i].model_result = &results[i];
      options[i].symbol = text[i];
      options[i].score = 900;
      options[i].left = 100 * h.start;
      options[i].right = 100 * h.end;
      options[i].top = 500;
      options[i].bottom = 3000;
      behind[i] = &options[i];
      Mark(well_read, h.start, h.end);
      Mark(covered, h.start, h.end);
    }
    std::strncpy(entry.text, text, kSyntaxMaxText);
    entry.score1 = score;
    entry.score2 = score * 100;
    CsCountryIndex("D", &entry.country);
    entry.left = 4000;
    entry.right = 13500;
    entry.top = 500;
    entry.bottom = 3000;
    entry.ordered_count = 5;
    for (int32_t i = 0; i < 5; ++i) entry.ordered[i] = {i, i, static_cast<unsigned char>(text[i]), 0, {}};
    syntax.record_count = 5;
    syntax.candidates = behind;
    syntax.result.count = 1;
    syntax.result.entries = &entry;
    hit.run = &syntax;
    DuArrayCreate(&run.syntax_results);
    DuArrayAppend(run.syntax_results, reinterpret_cast<DuValue>(&hit));
  }
  ~Line() { ArrayFree(run.syntax_results); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  static void Mark(std::vector<int32_t>& marks, int32_t from, int32_t to) {
    for (int32_t c = from; c <= to; ++c) marks[static_cast<size_t>(c)] = 1;
  }
};

struct Pass : korvane_test::AreaPass {
  void Build(Line& l) { AreaPass::Build(&l.run); }
};

struct Beside {
  const char* name;
  int32_t left_from, left_to;    // well-read columns left of the text, -1 for none
  int32_t right_from, right_to;  // well-read columns right of it
  bool cut;
};

TEST(RecCutText, WellReadCharactersPastBothEndsMakeAStretchOfLongerText) {
  // The text spans columns 40..135; a character is 16 wide, a stroke at most 9 of it.
  const Beside cases[] = {
      {"nothing beside the text", -1, -1, -1, -1, false},
      {"a character on either side", 18, 33, 142, 157, true},
      {"characters touching the text's ends", 24, 39, 136, 151, true},
      {"a band letter on the left only", 18, 33, -1, -1, false},
      {"a character on the right only", -1, -1, 142, 157, false},
      {"frame edges read as bars", 30, 34, 141, 145, false},
      {"characters beyond two character widths", 0, 7, 168, 199, false},
  };
  for (const Beside& b : cases) {
    SCOPED_TRACE(b.name);
    Line l("AB123", 900);
    if (b.left_from >= 0) Line::Mark(l.well_read, b.left_from, b.left_to);
    if (b.right_from >= 0) Line::Mark(l.well_read, b.right_from, b.right_to);
    Pass p;
    p.Build(l);
    ASSERT_EQ(p.area.reading_count, 1);
    EXPECT_EQ(RiPartOfLongerText(&p.area.readings[0]), b.cut);
    EXPECT_EQ(RiEntryPartOfLongerText(&p.candidate(), &l.entry), b.cut);
  }
}

TEST(RecCutText, InkRunningIntoTheImageEdgeCountsOnlyThere) {
  // A character on the left; on the right ink 8 columns wide (half a character) that no
  // reader read well, as a character cut by the image's edge leaves.
  for (const bool at_edge : {false, true}) {
    SCOPED_TRACE(at_edge ? "region at the image's edge" : "region inside the image");
    Line l("AB123", 900);
    Line::Mark(l.well_read, 18, 33);
    Line::Mark(l.covered, 138, 145);
    Pass p;
    if (at_edge) p.candidate().right = p.source.width - 1;
    p.Build(l);
    ASSERT_EQ(p.area.reading_count, 1);
    EXPECT_EQ(RiPartOfLongerText(&p.area.readings[0]), at_edge);
  }
  // A plate's border at the edge, a quarter of a character wide, is no cut character.
  Line l("AB123", 900);
  Line::Mark(l.well_read, 18, 33);
  Line::Mark(l.covered, 138, 141);
  Pass p;
  p.candidate().right = p.source.width - 1;
  p.Build(l);
  ASSERT_EQ(p.area.reading_count, 1);
  EXPECT_FALSE(RiPartOfLongerText(&p.area.readings[0]));
}

TEST(RecCutText, AnEntryOfNoHitOfTheCandidateIsNotJudged) {
  Line l("AB123", 900), other("AB123", 900);
  Line::Mark(l.well_read, 18, 33);
  Line::Mark(l.well_read, 142, 157);
  Pass p;
  p.Build(l);
  EXPECT_TRUE(RiEntryPartOfLongerText(&p.candidate(), &l.entry));
  EXPECT_FALSE(RiEntryPartOfLongerText(&p.candidate(), &other.entry));
  EXPECT_FALSE(RiEntryPartOfLongerText(&p.candidate(), nullptr));
}

TEST(RecCutText, AStretchOfLongerTextRanksAfterAWholeReading) {
  Line sign("AB123", 950), plate("CD456", 700);
  Line::Mark(sign.well_read, 18, 33);
  Line::Mark(sign.well_read, 142, 157);
  Pass a, b;
  a.Build(sign);
  b.Build(plate);
  ASSERT_EQ(a.area.reading_count, 1);
  ASSERT_EQ(b.area.reading_count, 1);
  ASSERT_GT(a.area.readings[0].confidence, b.area.readings[0].confidence);
  EXPECT_EQ(RiAreaIsBetter(a.context, &b.area, &a.area), 1);
  EXPECT_EQ(RiAreaIsBetter(a.context, &a.area, &b.area), 0);
  // Without the lettering beside it the surer reading wins again.
  Line whole("AB123", 950);
  Pass c;
  c.Build(whole);
  ASSERT_EQ(c.area.reading_count, 1);
  EXPECT_EQ(RiAreaIsBetter(a.context, &c.area, &b.area), 1);
}

}  // namespace

namespace {

// A one-line reading of `text` with characters 20 pixels apart from column x0, rows 100..130;
// its box as the characters' box.
struct HandReading {
  std::vector<SyntaxOrderedSymbol> records;
  std::vector<PlateCharacter> characters;
  std::string text;
  PlateReading r{};
  HandReading(const char* t, int32_t x0, int32_t confidence) : text(t) {
    const int32_t n = static_cast<int32_t>(text.size());
    records.resize(text.size());
    characters.resize(text.size());
    for (int32_t i = 0; i < n; ++i) {
      records[static_cast<size_t>(i)].record = i;
      PlateCharacter& c = characters[static_cast<size_t>(i)];
      c.symbol = text[static_cast<size_t>(i)];
      c.position = &records[static_cast<size_t>(i)];
      const int32_t left = (x0 + 20 * i) * 100, right = left + 1400;
      c.quad = ImQuadrangle{10000, left, 10000, right, 13000, right, 13000, left};
    }
    r.text = text.data();
    r.position_count = n;
    r.characters = characters.data();
    r.confidence = confidence;
    r.location = {0, 20 * n - 6, 31, x0, 100, x0 + 20 * n - 7, 130, nullptr};
  }
};

}  // namespace

TEST(RecCutText, ARegionThatCutsOffTheLastStrokeYieldsToTheWholeReading) {
  // The whole plate "612181" + "1" read in a wide region; a narrower region read "612181" more
  // surely. The last '1' lies beside the part's characters: a frame edge when the part's region
  // reaches well past it, the plate's own last character when that region ends at it.
  struct Case {
    const char* what;
    int32_t region_right;  // of the part's region; its characters end at column 207
    bool whole_first;
  } cases[] = {
      {"no region known", -1, false},
      {"the region holds the stroke and more", 260, false},
      {"the region ends at the stroke", 222, true},
      {"the region ends before the stroke", 212, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    HandReading whole("6121811", 100, 700), part("612181", 100, 850);
    RecognitionCandidate region{};
    if (k.region_right >= 0) {
      region.box = {0, k.region_right - 80 + 1, 60, 80, 85, k.region_right, 144, nullptr};
      part.r.candidate = &region;
    }
    EXPECT_EQ(RiFullerReading(&whole.r, &part.r), k.whole_first ? 1 : 0);
    EXPECT_EQ(RiFullerReading(&part.r, &whole.r), 0);
  }
  // The pitch, not a character's own width, says where the line goes on: beside a part whose
  // last characters are narrow '1's the plate's own last '1' one pitch on still counts.
  {
    HandReading whole("6121811", 100, 700), part("612181", 100, 850);
    for (PlateCharacter& c : part.characters)
      if (c.symbol == '1') c.quad.tl_x = c.quad.bl_x = c.quad.tl_x + 500, c.quad.tr_x = c.quad.br_x = c.quad.tr_x - 500;
    RecognitionCandidate region{};
    region.box = {0, 80, 60, 143, 85, 222, 144, nullptr};
    part.r.candidate = &region;
    EXPECT_EQ(RiFullerReading(&whole.r, &part.r), 1);
  }
  // Nor does a stroke where the region ends but more than two character pitches past the
  // part's last character: a band's stripe or a frame edge, no character of the line.
  {
    HandReading whole("6121811", 100, 700), part("612181", 100, 850);
    ImQuadrangle& q = whole.characters[6].quad;
    q.tl_x += 3000, q.tr_x += 3000, q.br_x += 3000, q.bl_x += 3000;
    RecognitionCandidate region{};
    region.box = {0, 80, 60, 183, 85, 262, 144, nullptr};
    part.r.candidate = &region;
    EXPECT_EQ(RiFullerReading(&whole.r, &part.r), 0);
  }
  // A stroke above or below the part's characters (a bolt) stays no character.
  HandReading whole("61218I", 100, 700), part("61218", 100, 850);
  whole.characters[5].quad = ImQuadrangle{6000, 19000, 6000, 19400, 8000, 19400, 8000, 19000};
  RecognitionCandidate region{};
  region.box = {0, 100, 60, 100, 85, 199, 144, nullptr};
  part.r.candidate = &region;
  EXPECT_EQ(RiFullerReading(&whole.r, &part.r), 0);
}
