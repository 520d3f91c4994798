// A reading that leaves out a weakly read character at an end of the line loses to the
// reading that keeps it, when that character stands on the line as the others do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "env/du.h"
#include "modload/cs.h"
#include "readimage/area_readings.h"
#include "readimage/ri_end_characters.h"
#include "readimage/sg_graph.h"
#include "readimage/sg_syntax.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"
#include "readimage/tests/area_pass_fixture.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

// Boxes in hundredths of a pixel: characters 26 px wide, 6 px apart, a 20 px group gap after
// the third, 42 px high from row 5.
RiEndBox Box(int32_t left, int32_t width = 2600, int32_t top = 500, int32_t height = 4200, char symbol = 'A',
             int32_t score = 700, bool bar = false, int32_t contrast = 100) {
  return {left, left + width, top, top + height, symbol, score, bar, contrast};
}

std::vector<RiEndBox> Line() {
  return {Box(3200), Box(6400), Box(9600), Box(14200), Box(17400), Box(20600)};
}

TEST(RiEndCharacters, ExtraBoxesThatStandOnTheLine) {
  const std::vector<RiEndBox> line = Line();
  struct Case {
    const char* what;
    RiEndBox extra;
    int32_t side;
    int32_t fits;
  } cases[] = {
      {"a character before the first, one pitch off", Box(0), -1, 1},
      {"a character after the last, one pitch off", Box(23800), 1, 1},
      {"a character after the last at a group gap", Box(23200 + 1400), 1, 1},
      {"beyond twice the pitch's gap: the dark past the plate's end", Box(23200 + 1800), 1, 0},
      {"overlapping its neighbour by more than a tenth of a width", Box(23200 - 400), 1, 0},
      {"narrower than seven tenths of a character", Box(23800, 1700), 1, 0},
      {"wider than one and a half characters", Box(23800, 4000), 1, 0},
      {"taller than the line by more than a tenth", Box(23800, 2600, 0, 4700), 1, 0},
      {"shorter than the line by more than a tenth", Box(23800, 2600, 500, 3700), 1, 0},
      {"raised by more than a tenth of the height", Box(23800, 2600, 0, 4200), 1, 0},
      {"raised by a few per cent", Box(23800, 2600, 300, 4200), 1, 1},
      {"a bar", Box(23800, 2600, 500, 4200, '1', 700, true), 1, 0},
      {"not a character", Box(23800, 2600, 500, 4200, '?'), 1, 0},
      {"read as a guess", Box(23800, 2600, 500, 4200, 'A', 60), 1, 0},
      {"faint beside the plate's ink", Box(23800, 2600, 500, 4200, 'A', 700, false, 40), 1, 0},
      {"of unknown contrast", Box(23800, 2600, 500, 4200, 'A', 700, false, -1), 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RiExtraBoxesFit(line.data(), 6, &c.extra, 1, c.side), c.fits) << c.what;
}

TEST(RiEndCharacters, EveryExtraBoxMustFitAndTheLineMustBeMeasurable) {
  const std::vector<RiEndBox> line = Line();
  // Two extras walking outwards: the second's neighbour is the first.
  const RiEndBox good_pair[2] = {Box(23800), Box(27000)};
  EXPECT_EQ(RiExtraBoxesFit(line.data(), 6, good_pair, 2, 1), 1);
  const RiEndBox far_second[2] = {Box(23800), Box(30000)};
  EXPECT_EQ(RiExtraBoxesFit(line.data(), 6, far_second, 2, 1), 0);
  const RiEndBox left_pair[2] = {Box(0), Box(-3200)};
  EXPECT_EQ(RiExtraBoxesFit(line.data(), 6, left_pair, 2, -1), 1);
  // Two characters and a bar give no measure of the line.
  const RiEndBox few[3] = {Box(3200), Box(6400), Box(9600, 800, 500, 4200, '1', 700, true)};
  const RiEndBox extra = Box(0);
  EXPECT_EQ(RiExtraBoxesFit(few, 3, &extra, 1, -1), 0);
  EXPECT_EQ(RiExtraBoxesFit(line.data(), 6, &extra, 1, 0), 0);
  EXPECT_EQ(RiExtraBoxesFit(line.data(), 6, &extra, 0, -1), 0);
  // Gaps beside bars say nothing of the pitch: with only bar gaps there is no measure.
  const RiEndBox barred[4] = {Box(3200), Box(6400 + 1000, 800, 500, 4200, 'I', 700, true), Box(9600),
                              Box(12000 + 1000, 800, 500, 4200, '1', 700, true)};
  EXPECT_EQ(RiExtraBoxesFit(barred, 4, &extra, 1, -1), 0);
}

// Every other character a bar: no two character cells stand side by side, yet the centres
// keep the pitch (32 px), and the gap is what it leaves between two 26 px cells.
TEST(RiEndCharacters, ALineOfCharactersAndBarsIsMeasuredByItsPitch) {
  const auto bar = [](int32_t cell) { return Box(cell + 1000, 600, 500, 4200, '1', 700, true); };
  const RiEndBox line[6] = {Box(3200), bar(6400), Box(9600), bar(12800), Box(16000), bar(19200)};
  struct Case {
    const char* what;
    RiEndBox extra;
    int32_t side, fits;
  } cases[] = {
      {"a character in the next cell", Box(22400), 1, 1},
      {"a character before the first cell", Box(0), -1, 1},
      {"at a group gap", Box(22400 + 800), 1, 1},
      {"the dark beyond the plate's end", Box(22400 + 2000), 1, 0},
      {"off the line", Box(22400, 2600, 0, 4200), 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RiExtraBoxesFit(line, 6, &c.extra, 1, c.side), c.fits) << c.what;
}

// A box whose reader's place keeps to the line while its ink runs from row ink_top to
// ink_bottom (hundredths).
RiEndBox Inked(int32_t left, int32_t ink_top, int32_t ink_bottom, char symbol = 'A', bool bar = false) {
  RiEndBox b = Box(left, 2600, 500, 4200, symbol, 700, bar);
  b.ink_top = ink_top;
  b.ink_bottom = ink_bottom;
  return b;
}

TEST(RiEndCharacters, ExtraBoxesPlainlyOffTheLine) {
  const std::vector<RiEndBox> line = Line();
  struct Case {
    const char* what;
    RiEndBox extra;
    int32_t stray;
  } cases[] = {
      {"standing on the line", Box(23800), 0},
      {"ink a third taller: a bolt or the plate's rim", Inked(23800, 0, 5800), 1},
      {"ink a fifth taller: within what blur and tilt give", Inked(23800, 100, 5100), 0},
      {"ink reaching far above the line, as tall as it", Inked(23800, -700, 3500), 1},
      {"ink ending far below the line", Inked(23800, 1800, 6000), 1},
      {"half the line's height", Inked(23800, 2600, 4700), 1},
      {"a frame edge read as a bar", Inked(23800, -1000, 6000, '1', true), 1},
      {"a plain bar of the line", Inked(23800, 500, 4700, '1', true), 0},
      {"ink rows unknown: the box's rows", Box(23800, 2600, 1800, 4200), 1},
      {"ink rows unknown, box on the line", Box(23800, 2600, 500, 4200), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RiExtraBoxesStray(line.data(), 6, &c.extra, 1), c.stray) << c.what;
  // Every extra must be off the line.
  const RiEndBox both[2] = {Inked(23800, 0, 5800), Inked(27000, 0, 5800)};
  EXPECT_EQ(RiExtraBoxesStray(line.data(), 6, both, 2), 1);
  const RiEndBox one[2] = {Box(23800), Inked(27000, 0, 5800)};
  EXPECT_EQ(RiExtraBoxesStray(line.data(), 6, one, 2), 0);
  // Two characters give the line; one, or characters and bars only, do not.
  const RiEndBox tall = Inked(0, 0, 5800);
  EXPECT_EQ(RiExtraBoxesStray(line.data(), 2, &tall, 1), 1);
  EXPECT_EQ(RiExtraBoxesStray(line.data(), 1, &tall, 1), 0);
  const RiEndBox bars[3] = {Box(3200, 800, 500, 4200, '1', 700, true), Box(6400), Box(9600, 800, 500, 4200, 'I', 700, true)};
  EXPECT_EQ(RiExtraBoxesStray(bars, 3, &tall, 1), 0);
  EXPECT_EQ(RiExtraBoxesStray(line.data(), 6, &tall, 0), 0);
}

// One character where another reading reads two in its place, on a line of 26 px characters.
TEST(RiEndCharacters, OneCharacterAgainstTwoInItsPlace) {
  const std::vector<RiEndBox> line = Line();
  const RiEndBox bar = Box(23800, 600, 500, 4200, '1', 700, true);
  struct Case {
    const char* what;
    RiEndBox one;
    RiEndBox pair[2];
    int expected;
  } cases[] = {
      {"a character read as two narrow pieces", Box(23800), {Box(23800, 1300), Box(25200, 1200)}, 1},
      {"a frame edge read as a bar beside a narrow piece", Box(23800), {bar, Box(24500, 1700)}, 1},
      {"pieces nearly as wide as characters", Box(23800), {Box(23800, 1900), Box(25800, 1900)}, 0},
      {"the one itself off the line", Box(23800, 2600, 0, 4700), {Box(23800, 1300), Box(25200, 1200)}, 0},
      {"only bars in its place", Box(23800), {bar, Box(25000, 600, 500, 4200, 'I', 700, true)}, 0},
      {"two characters read as one wide", Box(23800, 5800), {Box(23800), Box(27000)}, -1},
      {"wide, but a piece raised off the line", Box(23800, 5800), {Box(23800), Box(27000, 2600, 0, 4200)}, 0},
      {"wide, but a piece narrow", Box(23800, 5800), {Box(23800), Box(27000, 1200)}, 0},
      {"wide, but a piece a bar", Box(23800, 5800), {Box(23800), Box(27000, 2600, 500, 4200, '1', 700, true)}, 0},
      {"wide, but a piece a guess", Box(23800, 5800), {Box(23800), Box(27000, 2600, 500, 4200, 'A', 60)}, 0},
      {"as wide as one and a half characters", Box(23800, 3900), {Box(23800), Box(27000)}, 0},
      // The line's gap is 6 px: a 'W' read as "VV" has halves that touch.
      {"wide, halves touching", Box(23800, 5800), {Box(23800, 2900), Box(26700, 2900)}, 0},
      {"wide, halves under half the line's gap apart", Box(23800, 5800), {Box(23800), Box(26600, 2900)}, 0},
      {"wide, halves half the line's gap apart", Box(23800, 5800), {Box(23800), Box(26700, 2800)}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RiPairAgainstOne(line.data(), 6, c.one, c.pair), c.expected) << c.what;
  // Two characters and a bar give no measure of the line.
  const RiEndBox few[3] = {Box(3200), Box(6400), bar};
  const RiEndBox pieces[2] = {Box(23800, 1300), Box(25200, 1200)};
  EXPECT_EQ(RiPairAgainstOne(few, 3, Box(23800), pieces), 0);
  EXPECT_EQ(RiPairAgainstOne(line.data(), 6, Box(23800), nullptr), 0);
}

int32_t Country(const char* code) {
  int32_t index = -1;
  CsCountryIndex(code, &index);
  return index;
}

// One line of seven characters, character i at columns 10 + 32 i .. 36 + 32 i, rows 5..47;
// every hit reads the characters from `first` to `last`. With `split` below 7 the characters
// from `split` on stand on a second line below, at the same columns of its own frame. Records
// 7 and 8 are the first character's halves read as 'C' and '3', 7 and 12 columns wide: no
// hit reads them unless a test points its records at them.
struct Line7 {
  SgExpertRun run{};
  SgLine line{};
  SgLine second{};
  SgHypothesis hypotheses[9]{};
  SgModelResult results[9]{};
  SgCandidate options[9]{};
  SgCandidate* behind[9];
  std::vector<SyntaxResultEntry> entries;
  std::vector<SgSyntaxRun> runs;
  std::vector<SgSyntaxHit> hits;
  DuArray* lines = nullptr;

  struct Hit {
    std::string text;
    int32_t score, first;
  };
  explicit Line7(const std::vector<Hit>& list, int split = 7) {
    line.run = &run;
    line.top = 5;
    line.bottom = 47;
    second.run = &run;
    second.top = 5;
    second.bottom = 47;
    for (int i = 0; i < 7; ++i) {
      hypotheses[i].line = i < split ? &line : &second;
      hypotheses[i].start = 10 + 32 * i;
      hypotheses[i].end = 36 + 32 * i;
      hypotheses[i].top = 5;
      hypotheses[i].bottom = 47;
      results[i].hypothesis = &hypotheses[i];
      options[i].model_result = &results[i];
      options[i].symbol = "ODC9387"[i];
      options[i].score = 690;
      options[i].left = 100 * hypotheses[i].start;
      options[i].right = 100 * hypotheses[i].end;
      options[i].top = 500;
      options[i].bottom = 4700;
      behind[i] = &options[i];
    }
    for (int i = 7; i < 9; ++i) {
      hypotheses[i] = hypotheses[0];
      results[i].hypothesis = &hypotheses[i];
      options[i] = options[0];
      options[i].model_result = &results[i];
      behind[i] = &options[i];
    }
    hypotheses[7].end = 22;
    hypotheses[8].start = 24;
    options[7].symbol = 'C';
    options[8].symbol = '3';
    for (int i = 7; i < 9; ++i) {
      options[i].left = 100 * hypotheses[i].start;
      options[i].right = 100 * hypotheses[i].end;
    }
    options[0].score = 370;
    run.line_height = 4300;
    DuArrayCreate(&lines);
    DuArrayAppend(lines, reinterpret_cast<DuValue>(&line));
    if (split < 7) DuArrayAppend(lines, reinterpret_cast<DuValue>(&second));
    run.lines = lines;
    entries.resize(list.size());
    runs.resize(list.size());
    hits.resize(list.size());
    DuArrayCreate(&run.syntax_results);
    for (size_t h = 0; h < list.size(); ++h) {
      SyntaxResultEntry& e = entries[h];
      std::strncpy(e.text, list[h].text.c_str(), kSyntaxMaxText);
      e.score1 = list[h].score;
      e.score2 = list[h].score * 100;
      e.country = Country("D");
      e.left = options[list[h].first].left;
      e.right = options[list[h].first + list[h].text.size() - 1].right;
      e.top = 500;
      e.bottom = 4700;
      e.ordered_count = static_cast<int32_t>(list[h].text.size());
      for (int32_t i = 0; i < e.ordered_count; ++i)
        e.ordered[i] = {i, list[h].first + i, static_cast<unsigned char>(list[h].text[i]), 0, {}};
      runs[h].record_count = 9;
      runs[h].candidates = behind;
      runs[h].result.count = 1;
      runs[h].result.entries = &entries[h];
      hits[h].country = 0;
      hits[h].run = &runs[h];
      DuArrayAppend(run.syntax_results, reinterpret_cast<DuValue>(&hits[h]));
    }
  }
  ~Line7() {
    ArrayFree(run.syntax_results);
    ArrayFree(lines);
  }
};

struct Pass : korvane_test::AreaPass {
  void Build(Line7& g) { AreaPass::Build(&g.run); }
};

TEST(RiEndCharacters, ReadingThatDropsAWeakEndCharacterLoses) {
  Line7 g({{"DC9387", 690, 1}, {"ODC9387", 370, 0}});
  Pass p;
  p.Build(g);
  ASSERT_EQ(p.area.reading_count, 1);
  EXPECT_STREQ(p.area.readings[0].text, "ODC9387");
  EXPECT_EQ(p.area.readings[0].confidence, 370);
}

TEST(RiEndCharacters, EndCharacterOffTheLineIsNoEvidence) {
  struct Case {
    const char* what;
    void (*spoil)(Line7&);
  } cases[] = {
      {"raised above the line", [](Line7& g) { g.options[0].top = 0, g.options[0].bottom = 4200; }},
      {"a narrow bar", [](Line7& g) { g.options[0].symbol = 'I', g.options[0].left = 3000; }},
      {"far off the next character", [](Line7& g) { g.options[0].left = -900, g.options[0].right = 1700; }},
  };
  for (const Case& c : cases) {
    Line7 g({{"DC9387", 690, 1}, {"ODC9387", 370, 0}});
    c.spoil(g);
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1) << c.what;
    EXPECT_STREQ(p.area.readings[0].text, "DC9387") << c.what;
  }
}

// Left out at one end or at both, and whichever of the two comes first.
TEST(RiEndCharacters, LongestReadingOfTheLineWins) {
  Line7 g({{"ODC938", 600, 0}, {"DC938", 650, 1}, {"ODC9387", 370, 0}});
  g.options[6].score = 380;  // both end characters weak: the character-set duel cannot tell
  Pass p;
  p.Build(g);
  ASSERT_EQ(p.area.reading_count, 1);
  EXPECT_STREQ(p.area.readings[0].text, "ODC9387");
}

// On a plate of two lines the left-out character is measured against its own line.
TEST(RiEndCharacters, TwoLinePlatesDuelOverTheEndsOfTheirLines) {
  struct Case {
    const char* what;
    int split;
    std::vector<Line7::Hit> hits;
    const char* first;
  } cases[] = {
      {"dropped at the start of the upper line", 4, {{"DC9387", 690, 1}, {"ODC9387", 370, 0}}, "ODC9387"},
      {"dropped at the end of the lower line", 3, {{"ODC938", 690, 0}, {"ODC9387", 370, 0}}, "ODC9387"},
      // Alone on the upper line: no character of its line to measure it by.
      {"alone on its line", 1, {{"DC9387", 690, 1}, {"ODC9387", 370, 0}}, "DC9387"},
      // The upper line keeps two shared characters: too few to measure the line.
      {"on a line of too few characters", 3, {{"DC9387", 690, 1}, {"ODC9387", 370, 0}}, "DC9387"},
  };
  for (const Case& c : cases) {
    Line7 g(c.hits, c.split);
    g.options[6].score = 370;
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1) << c.what;
    EXPECT_STREQ(p.area.readings[0].text, c.first) << c.what;
  }
}


// A reading that adds an end character whose ink is plainly off the line (a bolt, the plate's
// rim) loses to the reading without it, though its confidence is the higher; a character that
// stands on the line by its reader's box keeps its place.
TEST(RiEndCharacters, ReadingThatAddsAStrayEndCharacterLoses) {
  struct Case {
    const char* what;
    int32_t ink_top, ink_bottom;  // rows of the last character's ink; the line runs 5..47
    int32_t box_top, box_bottom;  // its reader's box, hundredths
    const char* first;
  } cases[] = {
      {"ink from the frame above to below the line", 0, 60, 500, 4700, "ODC938"},
      {"ink and box standing low, under the line", 20, 62, 2000, 6200, "ODC938"},
      {"ink a little taller than the line", 3, 50, 500, 4700, "ODC9387"},
      {"ink low but the reader's box on the line", 20, 62, 500, 4700, "ODC9387"},
  };
  for (const Case& c : cases) {
    Line7 g({{"ODC9387", 550, 0}, {"ODC938", 500, 0}});
    g.options[0].score = 690;
    g.options[6].score = 550;
    g.hypotheses[6].top = c.ink_top;
    g.hypotheses[6].bottom = c.ink_bottom;
    g.options[6].top = c.box_top;
    g.options[6].bottom = c.box_bottom;
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1) << c.what;
    EXPECT_STREQ(p.area.readings[0].text, c.first) << c.what;
  }
}

// Readings of a two-line plate in reading order: the end of the upper line lies inside the
// text, and the duel is still over the ends of each line.
TEST(RiEndCharacters, EndsOfEachLineInsideTheReadingOrder) {
  // Records of the shorter reading: O D C | 3 8 7, the upper line's last character left out.
  {
    Line7 g({{"ODC387", 690, 0}, {"ODC9387", 370, 0}}, 4);
    g.options[0].score = 690;
    g.options[3].score = 370;
    for (int i = 3; i < 6; ++i) g.entries[0].ordered[i].record = i + 1;
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1);
    EXPECT_STREQ(p.area.readings[0].text, "ODC9387");
  }
  // O D C | 3 8 left out of O D C 9 | 3 8 7 where both left-out characters are plainly off
  // their lines; two shared characters are enough to show the lower line.
  {
    Line7 g({{"ODC9387", 690, 0}, {"ODC38", 600, 0}}, 4);
    g.options[0].score = 690;
    for (int i : {3, 6}) {
      g.hypotheses[i].top = 0;
      g.hypotheses[i].bottom = 62;
    }
    g.entries[1].ordered[3].record = 4;
    g.entries[1].ordered[4].record = 5;
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1);
    EXPECT_STREQ(p.area.readings[0].text, "ODC38");
  }
}

// A weak first character read once whole and once as two narrow pieces: the reading of the
// whole character wins, though the pieces read better. And the other way round: two
// characters that another reading takes for one wide character keep their places.
TEST(RiEndCharacters, CharacterReadAsTwoPiecesLosesToTheWhole) {
  {
    // The pieces read a little better than the whole, and all three are weak.
    Line7 g({{"C3DC9387", 380, 0}, {"ODC9387", 370, 0}});
    g.options[7].score = 380;
    g.options[8].score = 400;
    g.entries[0].ordered[0].record = 7;
    g.entries[0].ordered[1].record = 8;
    for (int i = 2; i < 8; ++i) g.entries[0].ordered[i].record = i - 1;
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1);
    EXPECT_STREQ(p.area.readings[0].text, "ODC9387");
  }
  {
    // Records 7 and 8 stand for the characters 'O' and 'D' as a whole: one wide 'M' over the two.
    Line7 g({{"MC9387", 600, 1}, {"ODC9387", 370, 0}});
    g.hypotheses[7].start = 10, g.hypotheses[7].end = 68;
    g.options[7].symbol = 'M';
    g.options[7].left = 1000, g.options[7].right = 6800;
    g.options[7].score = 600;
    g.entries[0].ordered[0].record = 7;
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1);
    EXPECT_STREQ(p.area.readings[0].text, "ODC9387");
  }
}

}  // namespace
