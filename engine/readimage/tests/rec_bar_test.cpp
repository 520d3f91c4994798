// A plate border or frame edge beside the text is read as 'I' or '1': the reading with that
// stroke must not beat the same reading without it, while a real 'I' keeps its place.
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "readimage/sg_nonchar.h"
#include "readimage/sg_syntax.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"
#include "readimage/tests/area_pass_fixture.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

constexpr int32_t kTop = 10, kBottom = 39, kHeight = 50, kWidth = 200;

// How the last stroke is drawn on the rectified grey image.
enum class Stroke {
  kBar,        // from the top of the image to its bottom: the plate border
  kCharacter,  // within the line's rows, like the other characters
  kPastLine,   // its hypothesis holds ink from well above the line to well below it: a frame corner
  kBelowLine,  // its hypothesis reaches below the line only: a descender or a mark under the text
};

// The rows of the last hypothesis and of its ink.
void StrokeRows(Stroke stroke, int32_t* top, int32_t* bottom) {
  *top = stroke == Stroke::kPastLine ? 2 : kTop;
  *bottom = stroke == Stroke::kPastLine || stroke == Stroke::kBelowLine ? 47 : kBottom;
}

void Fill(ImageArray& a, int32_t top, int32_t bottom, int32_t left, int32_t right, uint8_t value) {
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) a.grey8[y][x] = value;
}

// One line of five block characters (columns 10 + 25 i .. 27 + 25 i) and a narrow stroke at
// columns 140..145, drawn on the run's grey image; each hypothesis holds its ink as one piece.
// Two syntax hits: the five characters, and the five with the stroke read as `last`.
struct Scene {
  SgExpertRun* run = nullptr;
  SgHypothesis* hypotheses[6] = {};
  SgModelResult results[6]{};
  SgCandidate options[6]{};
  SgCandidate* behind[6];
  std::vector<std::vector<SyntaxResultEntry>> entries;
  std::vector<SgSyntaxRun> runs;
  std::vector<SgSyntaxHit> hits;

  Scene(Stroke stroke, char last, int32_t last_score) {
    EXPECT_EQ(SgCreateRun(kWidth, nullptr, 0, &run), 0);
    SgLine* line = nullptr;
    EXPECT_EQ(SgAppendLine(run, kTop, kBottom, &line), 0);
    run->grey = ImCreateArray(kHeight, kWidth, 1);
    Fill(run->grey, 0, kHeight - 1, 0, kWidth - 1, 230);
    const std::string text = std::string("AB123") + last;
    for (int i = 0; i < 6; ++i) {
      const int32_t start = i < 5 ? 10 + 25 * i : 140, end = i < 5 ? 27 + 25 * i : 145;
      int32_t top = kTop, bottom = kBottom;
      if (i == 5) StrokeRows(stroke, &top, &bottom);
      if (i < 5 || stroke != Stroke::kBar)
        Fill(run->grey, top, bottom, start, end, 30);
      else
        Fill(run->grey, 0, kHeight - 1, start, end, 30);
      EXPECT_EQ(SgAddHypothesis(line, start, end, top, bottom, 0, -1, &hypotheses[i]), 0);
      ImageArray ink = ImCreateArray(bottom - top + 1, end - start + 1, 1);
      Fill(ink, 0, ink.height - 1, 0, ink.width - 1, 0);
      EXPECT_EQ(SgAddPiece(hypotheses[i], ink, top, start, 90, 50), 0);
      results[i].hypothesis = hypotheses[i];
      options[i].model_result = &results[i];
      options[i].symbol = text[static_cast<size_t>(i)];
      options[i].score = i < 5 ? 900 : last_score;
      options[i].left = 100 * start;
      options[i].right = 100 * end;
      options[i].top = 100 * kTop;
      options[i].bottom = 100 * kBottom;
      options[i].piece_index = 0;
      behind[i] = &options[i];
    }
    run->line_height = 100 * (kBottom - kTop + 1);
    const std::string texts[2] = {text.substr(0, 5), text};
    entries.resize(2);
    runs.resize(2);
    hits.resize(2);
    DuArrayCreate(&run->syntax_results);
    int32_t country = -1;
    CsCountryIndex("D", &country);
    for (size_t h = 0; h < 2; ++h) {
      SyntaxResultEntry e{};
      std::strncpy(e.text, texts[h].c_str(), kSyntaxMaxText);
      e.score1 = 900;
      e.score2 = 90000;
      e.country = country;
      e.left = 1000;
      e.right = h ? 14500 : 11200;
      e.top = 100 * kTop;
      e.bottom = 100 * kBottom;
      e.ordered_count = static_cast<int32_t>(texts[h].size());
      for (int32_t i = 0; i < e.ordered_count; ++i)
        e.ordered[i] = {i, i, static_cast<unsigned char>(texts[h][static_cast<size_t>(i)]), 0, {}};
      entries[h].push_back(e);
      runs[h].record_count = e.ordered_count;
      runs[h].candidates = behind;
      runs[h].result.count = 1;
      runs[h].result.entries = entries[h].data();
      hits[h].country = 0;
      hits[h].run = &runs[h];
      DuArrayAppend(run->syntax_results, reinterpret_cast<DuValue>(&hits[h]));
    }
  }
  ~Scene() {
    ArrayFree(run->syntax_results);  // the hits are the test's own
    run->syntax_results = nullptr;
    SgDestroyExpertRun(run);
  }
};

// A pass whose area is built from the test's own graph.
struct Pass : korvane_test::AreaPass {
  void Build(Scene& s) { AreaPass::Build(s.run); }
};

TEST(RecBar, BorderBarBesideTheTextGivesNoExtraCharacter) {
  struct Case {
    Stroke stroke;
    char last;
    int32_t last_score;
    const char* first;
    int32_t count;
  } cases[] = {
      // The border, however well read, loses to the reading without it.
      {Stroke::kBar, 'I', 900, "AB123", 1},
      {Stroke::kBar, '1', 900, "AB123", 1},
      {Stroke::kBar, 'I', 500, "AB123", 1},
      // A stroke that ends within the line is a character: the reading without it misses one.
      {Stroke::kCharacter, 'I', 900, "AB123I", 1},
      {Stroke::kCharacter, '1', 900, "AB1231", 1},
      // A poorly read character is no evidence either way; six characters are not penalised.
      {Stroke::kCharacter, 'I', 500, "AB123I", 2},
      // Ink from well above the line to well below it at the end of the text, whatever it is
      // read as, is a frame corner or a screw, not a character.
      {Stroke::kPastLine, 'L', 900, "AB123", 1},
      {Stroke::kPastLine, 'I', 900, "AB123", 1},
      // Ink past one edge only is a character with a descender or a mark beside it.
      {Stroke::kBelowLine, 'J', 900, "AB123J", 1},
      // A bar has no descender: one reaching well below the line is the rim or a frame edge,
      // however well it reads.
      {Stroke::kBelowLine, '1', 900, "AB123", 1},
      {Stroke::kBelowLine, 'I', 900, "AB123", 1},
  };
  for (const Case& c : cases) {
    Scene s(c.stroke, c.last, c.last_score);
    Pass p;
    p.Build(s);
    const char* kinds[] = {"bar ", "character ", "past the line ", "below the line "};
    const std::string label = kinds[static_cast<int>(c.stroke)] + std::string(1, c.last) + " " +
                              std::to_string(c.last_score);
    ASSERT_EQ(p.area.reading_count, c.count) << label;
    EXPECT_STREQ(p.area.readings[0].text, c.first) << label;
  }
}

// The stroke test itself, on the same scene: only an 'I' or '1' that runs past both ends of the
// line is a bar; other symbols, a missing piece and a piece too low to measure are not.
TEST(RecBar, StrokeTestNeedsBothEndsOutsideTheLine) {
  struct Case {
    Stroke stroke;
    char symbol;
    int32_t piece_index;
    bool bar;
  } cases[] = {
      {Stroke::kBar, 'I', 0, true},        {Stroke::kBar, '1', 0, true},
      {Stroke::kBar, 'L', 0, false},       {Stroke::kBar, 'I', 1, false},
      {Stroke::kCharacter, 'I', 0, false}, {Stroke::kCharacter, '1', 0, false},
  };
  for (const Case& c : cases) {
    Scene s(c.stroke, c.symbol, 900);
    SgCandidate option = s.options[5];
    option.piece_index = c.piece_index;
    EXPECT_EQ(SgBarLikeStroke(&option, s.hypotheses[5]), c.bar)
        << (c.stroke == Stroke::kBar ? "bar " : "character ") << c.symbol << " " << c.piece_index;
    // The graph is only read: the piece keeps its unset measure.
    EXPECT_EQ(SgGetPiece(s.hypotheses[5], 0)->i_measure, -1);
  }
  // A stroke whose piece is five rows high cannot be measured.
  Scene low(Stroke::kBar, 'I', 900);
  SgPiece* piece = SgGetPiece(low.hypotheses[5], 0);
  ImFreeArray(&piece->image);
  piece->image = ImCreateArray(5, 6, 1);
  piece->bottom = piece->top + 4;
  EXPECT_FALSE(SgBarLikeStroke(&low.options[5], low.hypotheses[5]));
}

}  // namespace
