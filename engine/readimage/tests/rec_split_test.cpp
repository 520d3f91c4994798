// One reading reads a wide character whole and weakly ('M'); another splits its ink into a
// weak left part and a good right part ('D' and '1'). The good part is no evidence that the
// first reading missed a character, so confidence decides; a split whose parts both read well,
// or a good character where the other reading has no ink read at all, still wins the duel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modload/cs.h"
#include "readimage/area_readings.h"
#include "readimage/sg_graph.h"
#include "readimage/sg_syntax.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"
#include "readimage/tests/area_pass_fixture.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

constexpr int32_t kTop = 10, kBottom = 39, kWidth = 200;

struct Span {
  int32_t start, end;
};

// Columns of the hypotheses: two characters, a wide one, its two parts, two more characters.
const Span kSpans[] = {{10, 27}, {35, 52}, {60, 85}, {60, 75}, {76, 85}, {95, 112}, {120, 137}};

struct Placed {
  int32_t span;  // index into kSpans
  char symbol;
  int32_t score;
};

struct ReadingSpec {
  std::vector<Placed> characters;
  int32_t confidence;
};

// A line holding every hypothesis of kSpans and one syntax hit per reading.
struct Scene {
  SgExpertRun* run = nullptr;
  std::vector<SgHypothesis*> hypotheses;
  std::vector<std::vector<SgModelResult>> results;
  std::vector<std::vector<SgCandidate>> options;
  std::vector<std::vector<SgCandidate*>> behind;
  std::vector<std::vector<SyntaxResultEntry>> entries;
  std::vector<SgSyntaxRun> runs;
  std::vector<SgSyntaxHit> hits;

  explicit Scene(const std::vector<ReadingSpec>& readings) {
    EXPECT_EQ(SgCreateRun(kWidth, nullptr, 0, &run), 0);
    SgLine* line = nullptr;
    EXPECT_EQ(SgAppendLine(run, kTop, kBottom, &line), 0);
    for (const Span& s : kSpans) {
      SgHypothesis* h = nullptr;
      EXPECT_EQ(SgAddHypothesis(line, s.start, s.end, kTop, kBottom, 0, -1, &h), 0);
      hypotheses.push_back(h);
    }
    run->line_height = 100 * (kBottom - kTop + 1);
    const size_t n = readings.size();
    results.resize(n);
    options.resize(n);
    behind.resize(n);
    entries.resize(n);
    runs.resize(n);
    hits.resize(n);
    DuArrayCreate(&run->syntax_results);
    int32_t country = -1;
    CsCountryIndex("D", &country);
    for (size_t r = 0; r < n; ++r) {
      const std::vector<Placed>& cs = readings[r].characters;
      results[r].resize(cs.size());
      options[r].resize(cs.size());
      std::string text;
      for (size_t i = 0; i < cs.size(); ++i) {
        const Span& s = kSpans[cs[i].span];
        results[r][i].hypothesis = hypotheses[static_cast<size_t>(cs[i].span)];
        SgCandidate& o = options[r][i];
        o.model_result = &results[r][i];
        o.symbol = cs[i].symbol;
        o.score = cs[i].score;
        o.left = 100 * s.start;
        o.right = 100 * s.end;
        o.top = 100 * kTop;
        o.bottom = 100 * kBottom;
        o.piece_index = -1;
        text += cs[i].symbol;
      }
      for (SgCandidate& o : options[r]) behind[r].push_back(&o);
      SyntaxResultEntry e{};
      std::strncpy(e.text, text.c_str(), kSyntaxMaxText);
      e.score1 = readings[r].confidence;
      e.score2 = 100 * readings[r].confidence;
      e.country = country;
      e.left = 100 * kSpans[cs.front().span].start;
      e.right = 100 * kSpans[cs.back().span].end;
      e.top = 100 * kTop;
      e.bottom = 100 * kBottom;
      e.ordered_count = static_cast<int32_t>(cs.size());
      for (int32_t i = 0; i < e.ordered_count; ++i)
        e.ordered[i] = {i, i, static_cast<unsigned char>(text[static_cast<size_t>(i)]), 0, {}};
      entries[r].push_back(e);
      runs[r].record_count = e.ordered_count;
      runs[r].candidates = behind[r].data();
      runs[r].result.count = 1;
      runs[r].result.entries = entries[r].data();
      hits[r].country = 0;
      hits[r].run = &runs[r];
    }
    for (SgSyntaxHit& h : hits) DuArrayAppend(run->syntax_results, reinterpret_cast<DuValue>(&h));
  }
  ~Scene() {
    ArrayFree(run->syntax_results);  // the hits are the test's own
    run->syntax_results = nullptr;
    SgDestroyExpertRun(run);
  }
};

struct Pass : korvane_test::AreaPass {
  void Build(Scene& s) { AreaPass::Build(s.run); }
};

std::vector<Placed> Around(std::vector<Placed> middle) {
  std::vector<Placed> out = {{0, 'A', 900}, {1, 'B', 900}};
  out.insert(out.end(), middle.begin(), middle.end());
  out.push_back({5, 'C', 900});
  out.push_back({6, 'D', 900});
  return out;
}

// Readings of one area, which of them is listed first after the duels and how many stand.
struct DuelCase {
  const char* what;
  std::vector<ReadingSpec> readings;
  const char* first;
  int32_t count;
};

template <size_t N>
void ExpectDuels(const DuelCase (&cases)[N]) {
  for (const DuelCase& c : cases) {
    Scene s(c.readings);
    Pass p;
    p.Build(s);
    ASSERT_EQ(p.area.reading_count, c.count) << c.what;
    EXPECT_STREQ(p.area.readings[0].text, c.first) << c.what;
  }
}

TEST(RecSplit, TheGoodPartOfASplitCharacterIsNoEvidence) {
  const DuelCase cases[] = {
      // 'M' read whole at 450 against a poor 'D' and a good '1' on its ink: both stand, and the
      // more confident whole reading is first.
      {"weak whole against a weak and a good part",
       {{Around({{2, 'M', 450}}), 450}, {Around({{3, 'D', 300}, {4, '1', 700}}), 300}},
       "ABMCD",
       2},
      // The same in the other order of the hits.
      {"the split reading listed first",
       {{Around({{3, 'D', 300}, {4, '1', 700}}), 300}, {Around({{2, 'M', 450}}), 450}},
       "ABMCD",
       2},
      // Both parts read well: the ink holds two characters the whole reading missed.
      {"two good parts",
       {{Around({{2, 'M', 450}}), 450}, {Around({{3, 'D', 700}, {4, '1', 700}}), 400}},
       "ABD1CD",
       1},
      // A good character where the other reading read no ink at all is a missed character.
      {"nothing read over the good character",
       {{Around({{3, 'D', 450}}), 450}, {Around({{3, 'D', 300}, {4, '1', 700}}), 300}},
       "ABD1CD",
       1},
      // A well-read wide character and its two good parts cover each other: confidence
      // decides, as it did before.
      {"good whole against two good parts",
       {{Around({{2, 'M', 700}}), 700}, {Around({{3, 'D', 700}, {4, '1', 700}}), 650}},
       "ABMCD",
       2},
  };
  ExpectDuels(cases);
}

TEST(RecSplit, APoorPartSplitOffAGoodCharacterLoses) {
  // The good characters agree ('7' read well whole, and its right part read well as '7'); the
  // reading that also reads the left part poorly, as a 'J' of its own, loses the duel.
  const DuelCase cases[] = {
      {"poor part beside the good part",
       {{Around({{2, '7', 700}}), 400}, {Around({{3, 'J', 520}, {4, '7', 660}}), 400}},
       "AB7CD",
       1},
      {"the split reading listed first",
       {{Around({{3, 'J', 520}, {4, '7', 660}}), 400}, {Around({{2, '7', 700}}), 400}},
       "AB7CD",
       1},
      // A part read well is a character: both readings stand and confidence decides.
      {"both parts read well",
       {{Around({{2, '7', 700}}), 600}, {Around({{3, 'J', 700}, {4, '7', 700}}), 650}},
       "ABJ7CD",
       2},
      // A poor reading of the same stretch of ink is no part split off: the reading that
      // reads that ink well has the larger set of good characters and wins, as it did before.
      {"same ink, read poorly",
       {{Around({{2, '7', 700}}), 400}, {Around({{2, 'T', 500}}), 420}},
       "AB7CD",
       1},
  };
  ExpectDuels(cases);
}

}  // namespace
