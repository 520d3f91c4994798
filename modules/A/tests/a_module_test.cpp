// korvane_cm_A as the engine sees it: records and bulk sizes, the automaton of its
// layouts, the scoring of '0' and 'O', readchar, trained networks and the mark-position
// layout checks.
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

TEST(AModule, RecordsAndBulkSizes) {
  Module m("A");
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), "5.1.9 (built on Feb  3 2009 09:47:00)");
  EXPECT_STREQ(description, "Austrian country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Austria");
  EXPECT_STREQ(c.fonts[0].description, "A-font1");
  ASSERT_EQ(c.style_count, 6);
  // A style holds three picture slots and here each must be filled, while the styles of module B
  // set only the first.
  for (const CmPlateImage* p : c.styles[0].images) EXPECT_NE(p, nullptr);
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{8, 62680, 122, 47}));
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 25);
}

TEST(AAutomaton, MarksAfterThePrefix) {
  Module m("A");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* input;
    const char* reading;
  } cases[] = {{"W12345A", "W[b]12345[_]A"}, {"GU1234", "GU[-]1234"}, {"BB1234", "BB[f]1234"},
               {"GUA12", "GU[k]A[_]12"},     {"KLA1", "KLA[-]1"}};
  for (const Case& c : cases) {
    // Walk returns a list of readings, with the inserted marks in square brackets; the expected
    // one need only be among them.
    const std::vector<std::string> found = cm_test::Walk(a, c.input);
    EXPECT_NE(std::find(found.begin(), found.end(), c.reading), found.end()) << c.input;
  }
  // GUA12 above gets a reading, while GUQ12, which differs only in its third letter, must get
  // none, like the inputs that start with a digit.
  for (const char* wrong : {"1W234", "123W", "GUQ12"}) EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

TEST(ANeural, ZeroAndOScoreAlike) {
  Module m("A");
  const CmNeuralModel& n = *m.Models().neural;
  training::Request r;
  r.fonts = {"OSP-DIN", "DejaVuSansCondensed-Bold"};
  r.characters = "0O8";
  // Output indexes count the ten digits first, so 'O', the fifteenth letter, sits at 10 + 14 = 24.
  r.labels = {0, 24, 8};
  r.per_character_and_font = 2;
  r.seed = 4242;
  r.variation = training::CleanVariation();
  PreprocInitialize();
  for (training::Sample s : training::MakeSamples(r, 2)) {
    std::vector<int32_t> scores(36);
    n.score(48, s.f12, 64, s.f13, nullptr, scores.data());
    // Equality is exact and asked of each sample, the '8' too, so both classes must share one
    // score whatever glyph is shown.
    EXPECT_EQ(scores[0], scores[24]) << s.character;
  }
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(n, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 111111, 3);
  int misses = 0;
  // The ++at moves past the '>' just handled, or find would return it again without end. An entry
  // O>0 is let pass, while 0>O counts as a miss.
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  // This is 3 per cent in whole numbers: of 200 glyphs, 6 misses pass and 7 fail.
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// "G 12345 A" at W = 1000: characters 1000 wide ('1' 500), 100 apart in a group, the
// emblem mark and the blank inserted without boxes.
std::vector<Item> Emblem(int mark = 1500, int blank = 600, int close = 100) {
  std::vector<Item> items;
  int x = 10000;
  auto add = [&](char c, int gap) {
    x += gap;
    const int w = c == '1' ? 500 : 1000;
    items.push_back({c, true, x, x + w, 1000, 3000, 800});
    x += w;
  };
  add('G', 0);  // not 'W', whose unit is 140
  // The mark has no box and leaves x alone, so the gap given to '1' runs from the right edge of
  // the 'G'. With the defaults 'G' ends at 11000 and '1' stands at 12500 to 13000.
  items.push_back({'b', false, 0, 0, 0, 0, 0});
  add('1', mark);
  for (char c : std::string("2345")) add(c, close);
  items.push_back({'_', false, 0, 0, 0, 0, 0});
  add('A', blank);
  return items;
}

TEST(ASyntax, TheEmblemLayoutAndItsTolerances) {
  Module m("A");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    int mark, blank, close, kept;
  } cases[] = {
      {1500, 600, 100, 1},  {1000, 600, 100, 1},  {2300, 600, 100, 1},  {2400, 600, 100, 0},
      {900, 600, 100, 0},   {1500, 300, 100, 1},  {1500, 1100, 100, 0}, {1500, 600, 550, 1},
      {1500, 600, 600, 0},  {1500, 600, -200, 1}, {1500, 600, -210, 0},
  };
  // The cases close in on the limits at W = 1000: a mark gap passes at 1000 and 2300 but fails at
  // 900 and 2400, a close gap passes at -200 and 550 but fails at -210 and 600. A negative gap
  // means overlapping boxes.
  for (const Case& c : cases) {
    Reading r(Emblem(c.mark, c.blank, c.close));
    EXPECT_EQ(a.check(&r.candidate), c.kept) << c.mark << " " << c.blank << " " << c.close;
  }
}

TEST(ASyntax, DashAndFMarkLayouts) {
  Module m("A");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (char mark : std::string("-f")) {
    std::vector<Item> items = {{'G', true, 10000, 11000, 1000, 3000, 800}, {'U', true, 11100, 12100, 1000, 3000, 800},
                               {mark, false, 0, 0, 0, 0, 0},             {'2', true, 13600, 14600, 1000, 3000, 800},
                               {'3', true, 14700, 15700, 1000, 3000, 800}, {'4', true, 15800, 16800, 1000, 3000, 800}};
    Reading r(items);
    ASSERT_EQ(a.check(&r.candidate), 1) << mark;
    EXPECT_EQ(r.candidate.plate_box[0], 10000);
    EXPECT_EQ(r.candidate.plate_box[1], 16800);
    // Index 3 is the '2', since the mark takes index 2. Its left edge goes from 13600 to 14500,
    // 2400 from the 'U', and its right edge to 15500, past the start of the '3' at 14700.
    items[3].left += 900, items[3].right += 900;  // 240 % across the mark, and the next gap off
    Reading far(items);
    EXPECT_EQ(a.check(&far.candidate), 0) << mark;
  }
}

}  // namespace
