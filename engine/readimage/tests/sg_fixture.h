// Hand-built segmentation graphs for the tests of the graph steps.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font/rc.h"
#include "readimage/context.h"
#include "readimage/sg_graph.h"

namespace sg_test {

// Readchar models registered once per test program: expert k of a run reads with model id k.
// 0 plain, 1 the dangerous-goods font, 2 the six-symbol font, 3 the generic font.
inline int NoStep(CmReadcharState*, CmCharContext*, CmReadcharRequest*) { return 0; }
// The flag keeps a second TestRun from adding the models again. The tables are static, so the
// pointers handed to RcAddModel stay valid after the return. Their order matters, because a run's
// expert k is given model id k.
inline void RegisterModels() {
  static bool done = false;
  if (done) return;
  done = true;
  static const char* const plain[] = {"T0:NORMAL"};
  static const char* const dg[] = {"X_DG:NORMAL"};
  static const char* const fl[] = {"USA_FL:NORMAL"};
  static const char* const xx[] = {"X_XX:NORMAL"};
  static const CmReadcharModel models[] = {{"T0", "plain", plain, 1, nullptr, NoStep},
                                           {"DG", "dangerous goods", dg, 1, nullptr, NoStep},
                                           {"FL", "six symbols", fl, 1, nullptr, NoStep},
                                           {"XX", "generic", xx, 1, nullptr, NoStep}};
  for (const auto& m : models) RcAddModel(&m);
}

struct TestRun {
  SgExpertRun* run = nullptr;
  explicit TestRun(int32_t width, int32_t experts = 1) {
    RegisterModels();
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < experts; ++k) ids.push_back(k);
    EXPECT_EQ(SgCreateRun(width, ids.data(), experts, &run), 0);
  }
  ~TestRun() { SgDestroyExpertRun(run); }
  SgLine* Line(int32_t top = 0, int32_t bottom = 29) {
    SgLine* line = nullptr;
    EXPECT_EQ(SgAppendLine(run, top, bottom, &line), 0);
    return line;
  }
};

// The default value 0 is ink; tests pass 255 for background. A test that keeps the image itself
// releases it with ImFreeArray.
inline ImageArray Ink(int32_t height, int32_t width, uint8_t value = 0) {
  ImageArray a = ImCreateArray(height, width, 1);
  for (int32_t y = 0; y < height; ++y) std::memset(a.grey8[y], value, static_cast<size_t>(width));
  return a;
}

// A hypothesis with one piece covering its columns.
inline SgHypothesis* Hyp(SgLine* line, int32_t start, int32_t end, int32_t source = -1) {
  SgHypothesis* h = nullptr;
  EXPECT_EQ(SgAddHypothesis(line, start, end, line->top, line->bottom, 0, source, &h), 0);
  // Adding the same columns twice returns the first hypothesis, which already has its piece, so a
  // repeated call leaves the pieces as they are. Columns are inclusive: 10..49 gives an image 40
  // wide.
  if (h && SgPieceCount(h) == 0) {
    EXPECT_EQ(SgAddPiece(h, Ink(line->bottom - line->top + 1, end - start + 1), line->top, start, 90, 50), 0);
  }
  return h;
}

// An empty hypothesis without rows or pieces. It joins the end column of one character to the
// start column of the next, without which no path leads across.
inline SgHypothesis* Gap(SgLine* line, int32_t start, int32_t end, int32_t source = -1) {
  SgHypothesis* h = nullptr;
  EXPECT_EQ(SgAddHypothesis(line, start, end, -1, -1, 1, source, &h), 0);
  return h;
}

// A reading of expert k: symbol and score, box in hundredths (the hypothesis's columns by default).
inline SgCandidate* Read(SgHypothesis* h, int32_t k, char symbol, int32_t score, int32_t coverage = -1,
                         int32_t left = -1, int32_t right = -1) {
  // A negative left or right means the default, so 0 can be passed as a real position. Columns
  // 10..30 become 1000..3000.
  SgCandidate c{};
  c.symbol = symbol;
  c.score = score;
  c.left = left >= 0 ? left : h->start * 100;
  c.right = right >= 0 ? right : h->end * 100;
  c.top = h->top * 100;
  c.bottom = h->bottom * 100;
  c.column_coverage = coverage;
  // The same differences a reading without a template image gets.
  c.inside_difference = c.outside_difference = 100;
  SgCandidate* out = nullptr;
  EXPECT_EQ(SgAppendCandidate(h, k, c, &out), 0);
  return out;
}

// Gives 0 when the expert has no reading, so a test can compare the result without checking for
// null first.
inline char Symbol(const SgHypothesis* h, int32_t k) {
  const SgCandidate* c = SgReadingOf(h, k);
  return c ? c->symbol : 0;
}

struct Context {
  RecognitionContext c{};
  Context() {
    c.max_time = -1;
    // With these limits a reading of score 900 with differences 2 inside and 1 outside is boosted
    // to 997, while one with 10 and 10 keeps its score.
    c.boost_max_diff_in = 3;
    c.boost_max_diff_out = 3;
    c.boost_max_diff_sum = 5;
    c.boost_min_confidence = 850;
    c.template_min_score = 75;
    c.strict_template_compare = 1;
    c.reject_confidence = -1;
  }
};

}  // namespace sg_test
