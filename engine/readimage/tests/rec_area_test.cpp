// The readings of one candidate made from its syntax options: best first, each option
// once, confidences and the reject limit, quadrangles in input-image pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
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

int32_t Country(const char* code) {
  int32_t index = -1;
  CsCountryIndex(code, &index);
  return index;
}

// A segmentation graph with one line of five characters and syntax hits over them:
// character i spans columns 10 + 20 i .. 25 + 20 i of a crop, rows 5 .. 30.
struct Graph {
  SgExpertRun run{};
  SgLine line{};
  SgHypothesis hypotheses[5]{};
  SgModelResult results[5]{};
  SgCandidate options[5]{};
  SgCandidate* behind[5];
  SgCandidate weak[5]{};  // the same characters, the first read poorly
  SgCandidate* weak_behind[5];
  std::vector<std::vector<SyntaxResultEntry>> entries;
  std::vector<SgSyntaxRun> runs;
  std::vector<SgSyntaxHit> hits;

  // Per hit, its options as (text, score).
  explicit Graph(const std::vector<std::vector<std::pair<std::string, int32_t>>>& options_per_hit,
                 int32_t weak_hit = -1) {
    line.run = &run;
    line.top = 5;
    line.bottom = 30;
    for (int i = 0; i < 5; ++i) {
      hypotheses[i].line = &line;
      hypotheses[i].start = 10 + 20 * i;
      hypotheses[i].end = 25 + 20 * i;
      results[i].hypothesis = &hypotheses[i];
      options[i].model_result = &results[i];
      options[i].score = 900;
      options[i].left = 100 * (10 + 20 * i);
      options[i].right = 100 * (25 + 20 * i);
      options[i].top = 500;
      options[i].bottom = 3000;
      behind[i] = &options[i];
      weak[i] = options[i];
      weak_behind[i] = &weak[i];
    }
    weak[0].score = 500;
    run.line_height = 2600;
    entries.resize(options_per_hit.size());
    runs.resize(options_per_hit.size());
    hits.resize(options_per_hit.size());
    DuArrayCreate(&run.syntax_results);
    for (size_t h = 0; h < options_per_hit.size(); ++h) {
      for (const auto& [text, score] : options_per_hit[h]) {
        SyntaxResultEntry e{};
        std::strncpy(e.text, text.c_str(), kSyntaxMaxText);
        e.score1 = score;
        e.score2 = score * 100;
        e.country = Country("D");
        e.left = 1000;
        e.right = 10500;
        e.top = 500;
        e.bottom = 3000;
        e.ordered_count = static_cast<int32_t>(text.size());
        for (int32_t i = 0; i < e.ordered_count; ++i) e.ordered[i] = {i, i, static_cast<unsigned char>(text[i]), 0, {}};
        entries[h].push_back(e);
      }
      runs[h].record_count = 5;
      runs[h].candidates = static_cast<int32_t>(h) == weak_hit ? weak_behind : behind;
      runs[h].result.count = static_cast<int32_t>(entries[h].size());
      runs[h].result.entries = entries[h].data();
      hits[h].country = 0;
      hits[h].run = &runs[h];
      DuArrayAppend(run.syntax_results, reinterpret_cast<DuValue>(&hits[h]));
    }
  }
  ~Graph() { ArrayFree(run.syntax_results); }
};

// A pass whose area is built from the test's own graph.
struct Pass : korvane_test::AreaPass {
  void Build(Graph& g) { AreaPass::Build(&g.run); }
};

TEST(RecArea, ThePlateBoxHoldsEveryCharacterOfATwoLinePlate) {
  // The entry's box runs along the characters' mean top and bottom: on a two-line plate it
  // lies between the lines. The plate box holds every character, and grows to the frame found.
  for (const bool frame : {false, true}) {
    Graph g({{{"AB123", 800}}});
    g.run.plate_left = g.run.plate_right = -1;
    g.run.grey.height = 40;
    g.run.plate_top_found = g.run.plate_bottom_found = frame;
    for (int i = 0; i < 5; ++i) {
      g.options[i].top = i < 2 ? 500 : 1600;
      g.options[i].bottom = i < 2 ? 1400 : 3000;
    }
    g.entries[0][0].top = 1160;
    g.entries[0][0].bottom = 2360;
    Pass p;
    p.Build(g);
    ASSERT_EQ(p.area.reading_count, 1);
    const PlateReading& r = p.area.readings[0];
    EXPECT_EQ(r.location.top, 112);
    EXPECT_EQ(r.location.bottom, 124);
    EXPECT_EQ(r.plate_location.top, frame ? 100 : 105);
    EXPECT_EQ(r.plate_location.bottom, frame ? 139 : 130);
    EXPECT_EQ(r.plate_location.left, 210);
    EXPECT_EQ(r.plate_location.right, 305);
    EXPECT_EQ(r.plate_location.height, r.plate_location.bottom - r.plate_location.top + 1);
  }
}

TEST(RecArea, OptionsBecomeReadingsBestFirstAndOnce) {
  Graph g({{{"A8123", 700}, {"AB123", 800}}, {{"AB123", 750}, {"AB128", 720}}});
  Pass p;
  p.Build(g);
  ASSERT_EQ(p.area.reading_count, 3);
  const char* texts[3] = {"AB123", "AB128", "A8123"};
  const int32_t confidences[3] = {760, 684, 665};  // five characters: 95 %
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(p.area.readings[i].text, texts[i]) << i;
    EXPECT_EQ(p.area.readings[i].confidence, confidences[i]) << i;
  }
  const PlateReading& r = p.area.readings[0];
  EXPECT_EQ(r.hit_index, 0);
  EXPECT_EQ(r.entry, &g.entries[0][1]);
  EXPECT_EQ(p.area.readings[1].hit_index, 1);
  EXPECT_STREQ(r.symbols, "AB123");
  EXPECT_EQ(r.country, Country("D"));
  EXPECT_EQ(r.char_height, 2600);
  EXPECT_EQ(r.candidate, &p.candidate());
  EXPECT_EQ(p.area.confidence, 300);
  EXPECT_EQ(p.area.box.left, 200);
  // The option's box (hundredths of a crop pixel) lands at the candidate's place.
  EXPECT_EQ(r.fine_quad.tl_y, 10500);
  EXPECT_EQ(r.fine_quad.tl_x, 21000);
  EXPECT_EQ(r.fine_quad.br_y, 13000);
  EXPECT_EQ(r.fine_quad.br_x, 30500);
  EXPECT_EQ(r.quad.tl_x, 210);
  EXPECT_EQ(r.quad.br_y, 130);
  EXPECT_EQ(r.location.left, 210);
  EXPECT_EQ(r.location.right, 305);
  EXPECT_EQ(r.location.top, 105);
  EXPECT_EQ(r.location.bottom, 130);
  ASSERT_EQ(r.position_count, 5);
  EXPECT_EQ(r.characters[2].score, 900);
  EXPECT_EQ(r.characters[2].character, &g.results[2]);
  EXPECT_EQ(r.characters[2].quad.tl_x, 100 * (200 + 50));
  EXPECT_EQ(r.mean_char_width, 1500);
}

TEST(RecArea, RejectLimitAndSmear) {
  Graph g({{{"AB123", 800}, {"A8123", 700}}});
  Pass p;
  struct Case {
    int32_t reject, bright_bar, smear;
    int32_t count, first;
  } cases[] = {
      {-1, 0, 1, 2, 760}, {700, 0, 1, 1, 760}, {780, 0, 1, 0, 0}, {-1, 1, 1, 2, 380}, {-1, 1, 0, 2, 760},
  };
  for (const Case& c : cases) {
    p.context->reject_confidence = c.reject;
    p.context->detect_smear = c.smear;
    g.run.bright_bar = c.bright_bar;
    p.Build(g);
    ASSERT_EQ(p.area.reading_count, c.count) << c.reject << " " << c.bright_bar;
    if (c.count) EXPECT_EQ(p.area.readings[0].confidence, c.first) << c.reject << " " << c.bright_bar;
    if (!c.count) EXPECT_EQ(p.area.readings, nullptr);
  }
}

// A reading whose characters are a poorly read subset of another's loses the duel,
// whatever its own confidence.
TEST(RecArea, ReadingWithFewerWellReadCharactersLosesTheDuel) {
  Graph g({{{"AB123", 800}}, {{"XB123", 850}}}, 1);
  Pass p;
  p.Build(g);
  ASSERT_EQ(p.area.reading_count, 1);
  EXPECT_STREQ(p.area.readings[0].text, "AB123");
  int32_t score = 0;
  Graph same({{{"AB123", 800}, {"A8123", 700}}});
  p.Build(same);
  ASSERT_EQ(p.area.reading_count, 2);
  ASSERT_EQ(RiCompareCharacterSets(&p.area.readings[0], &p.area.readings[1], &score), 0);
  EXPECT_EQ(score, 0);
}

// Equal first scores go by the second, full ties to the earlier hit, and an option whose
// country and text an earlier reading took is passed over wherever it stands.
TEST(RecArea, ReadingOrderBreaksTiesAndSkipsTakenTexts) {
  struct Option {
    int32_t hit;
    const char* text;
    int32_t score1, score2;
  };
  struct Case {
    std::vector<Option> options;
    std::vector<std::pair<const char*, int32_t>> readings;  // text and hit, in order
  } cases[] = {
      {{{0, "AB123", 800, 5}, {1, "AB123", 800, 5}}, {{"AB123", 0}}},
      {{{0, "AB123", 800, 1}, {1, "AB128", 800, 5}}, {{"AB128", 1}, {"AB123", 0}}},
      {{{0, "AB123", 800, 5}, {0, "AB128", 750, 5}, {1, "AB123", 790, 9}}, {{"AB123", 0}, {"AB128", 0}}},
      {{{0, "AB128", 700, 5}, {1, "AB123", 800, 1}, {1, "AB128", 790, 1}, {0, "AB123", 800, 2}},
       {{"AB123", 0}, {"AB128", 1}}},
      // The same after a first reading: the later readings follow the same order.
      {{{0, "AB129", 900, 1}, {0, "AB123", 800, 1}, {1, "AB128", 800, 5}},
       {{"AB129", 0}, {"AB128", 1}, {"AB123", 0}}},
      {{{0, "AB129", 900, 1}, {1, "AB123", 800, 5}, {0, "AB128", 800, 5}},
       {{"AB129", 0}, {"AB128", 0}, {"AB123", 1}}},
      {{{0, "AB129", 900, 1}, {1, "AB123", 800, 5}, {0, "AB123", 800, 5}, {1, "AB128", 700, 5}},
       {{"AB129", 0}, {"AB123", 0}, {"AB128", 1}}},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    std::vector<std::vector<std::pair<std::string, int32_t>>> per_hit(2);
    for (const Option& o : c.options) per_hit[static_cast<size_t>(o.hit)].push_back({o.text, o.score1});
    Graph g(per_hit);
    std::vector<size_t> next(2, 0);
    for (const Option& o : c.options) g.entries[static_cast<size_t>(o.hit)][next[o.hit]++].score2 = o.score2;
    Pass p;
    p.Build(g);
    ASSERT_EQ(p.area.reading_count, static_cast<int32_t>(c.readings.size())) << n;
    for (size_t i = 0; i < c.readings.size(); ++i) {
      EXPECT_STREQ(p.area.readings[i].text, c.readings[i].first) << n << " " << i;
      EXPECT_EQ(p.area.readings[i].hit_index, c.readings[i].second) << n << " " << i;
    }
  }
}

TEST(RecArea, CandidateWithoutOptionsHasNoReadings) {
  Graph g({});
  Pass p;
  p.Build(g);
  EXPECT_EQ(p.area.reading_count, 0);
  EXPECT_EQ(p.area.readings, nullptr);
  SyntaxResultEntry stale{};
  const SyntaxResultEntry* best = &stale;
  int32_t hit = 7;
  RiSelectBestReading(nullptr, 0, nullptr, &best, &hit);
  EXPECT_EQ(best, nullptr);
  EXPECT_EQ(hit, -1);
}

// Two-line plates: a reading that leaves out a well-read character of one line raises its
// weakest score and must still lose to the reading that keeps it. Columns count along each
// line, so a character of the upper line standing over one of the lower is no match for it.
TEST(RecArea, TwoLineReadingWithoutAWellReadCharacterLosesTheDuel) {
  Graph g({{{"AB123", 800}}, {{"B123", 1000}}});
  SgLine upper = g.line;
  upper.top = 0;
  upper.bottom = 4;
  g.hypotheses[0].line = &upper;
  g.hypotheses[0].start = g.hypotheses[1].start;  // right over the 'B'
  g.hypotheses[0].end = g.hypotheses[1].end;
  for (int32_t i = 0; i < 4; ++i) g.entries[1][0].ordered[i].record = i + 1;
  Pass p;
  p.Build(g);
  ASSERT_EQ(p.area.reading_count, 1);
  EXPECT_STREQ(p.area.readings[0].text, "AB123");
}

TEST(RecArea, CharacterSpansMatchOnTheirOwnLineOnly) {
  SgLine upper{}, lower{};
  const RiSpan u1{10, 25, &upper}, l1{10, 25, &lower}, l2{30, 45, &lower}, l3{50, 65, &lower};
  struct Case {
    const char* what;
    std::vector<RiSpan> solid_a, weak_a, solid_b, weak_b;
    int32_t score;
  } cases[] = {
      {"a keeps a good upper character over b's first", {u1, l1, l2, l3}, {}, {l1, l2, l3}, {}, 1000},
      {"b keeps it", {l1, l2, l3}, {}, {u1, l1, l2, l3}, {}, -1000},
      {"both read it", {u1, l1, l2, l3}, {}, {u1, l1, l2, l3}, {}, 0},
      {"read poorly it is no evidence", {l1, l2, l3}, {u1}, {l1, l2, l3}, {}, 0},
      {"one line each, same columns", {u1}, {}, {l1}, {}, 0},
      {"one line, one character more", {l1, l2, l3}, {}, {l1, l2}, {}, 1000},
  };
  for (const Case& k : cases) {
    RiCharacterSpanSet a, b;
    a.comparable = b.comparable = true;
    a.solid = k.solid_a;
    a.weak = k.weak_a;
    b.solid = k.solid_b;
    b.weak = k.weak_b;
    int32_t score = 7;
    ASSERT_EQ(RiCompareCharacterSpanSets(a, b, &score), 0) << k.what;
    EXPECT_EQ(score, k.score) << k.what;
  }
}

// On a two-line plate a character standing apart at a line's end (a band letter, a screw or
// frame text beside the text) is no evidence that a reading without it missed a character:
// the reading that only adds it loses. Beside the line's other characters it counts.
TEST(RecArea, TwoLineCharacterApartFromItsLineIsNoEvidence) {
  struct Case {
    const char* what;
    int32_t start;  // first column of the lower line's first character
    const char* first;
  } cases[] = {
      {"apart from its line", 0, "A123"},
      {"beside its line", 30, "AB123"},
  };
  for (const Case& k : cases) {
    Graph g({{{"AB123", 700}}, {{"A123", 1000}}});
    SgLine upper = g.line;
    upper.top = 0;
    upper.bottom = 4;
    g.hypotheses[0].line = &upper;
    g.hypotheses[0].start = 50;
    g.hypotheses[0].end = 65;
    g.hypotheses[1].start = k.start;
    g.hypotheses[1].end = k.start + 15;
    for (int i = 2; i < 5; ++i) {
      g.hypotheses[i].start = 10 + 20 * i;
      g.hypotheses[i].end = 25 + 20 * i;
    }
    const int32_t records[4] = {0, 2, 3, 4};
    for (int32_t i = 0; i < 4; ++i) g.entries[1][0].ordered[i].record = records[i];
    Pass p;
    p.Build(g);
    ASSERT_GE(p.area.reading_count, 1) << k.what;
    EXPECT_STREQ(p.area.readings[0].text, k.first) << k.what;
  }
}

}  // namespace
