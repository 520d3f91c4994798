// Faint blobs of a line made into gaps.
#include "sg_prune_faint.h"

#include <algorithm>
#include <vector>

namespace {

// Readings at or above this make a hypothesis one of the line's characters.
constexpr int32_t kWellRead = 800;
// A blob below this share of the characters' contrast is no character of the line.
constexpr int32_t kFaintPercent = 30;

bool Special(char s) { return s == '#' || s == '-' || s == '?' || s == '*'; }

bool WellRead(const SgHypothesis* h, int32_t experts) {
  for (int32_t k = 0; k < experts; ++k) {
    const SgCandidate* r = SgReadingOf(h, k);
    if (r && !Special(r->symbol) && r->score >= kWellRead) return true;
  }
  return false;
}

}  // namespace

int32_t SgHypothesisContrast(const SgHypothesis* h) {
  int32_t best = -1;
  for (int32_t i = 0; i < SgPieceCount(h); ++i) best = std::max(best, SgGetPiece(h, i)->contrast);
  return best;
}

bool SgFaintBeside(int32_t contrast, int32_t reference) {
  return contrast >= 0 && reference > 0 && int64_t{contrast} * 100 < int64_t{reference} * kFaintPercent;
}

int SgPassFaintBlobs(SgExpertRun* run) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    std::vector<int32_t> contrasts;
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      const SgHypothesis* h = SgEdgeAt(line, i);
      if (!h->empty && WellRead(h, run->expert_count)) contrasts.push_back(SgHypothesisContrast(h));
    }
    // Too few characters to say what the line's ink looks like.
    if (contrasts.size() < 3) continue;
    std::sort(contrasts.begin(), contrasts.end());
    const int32_t reference = contrasts[contrasts.size() / 2];
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      // A faint blob some expert reads well is left to the readings.
      if (!h->empty && !WellRead(h, run->expert_count) && SgFaintBeside(SgHypothesisContrast(h), reference))
        SgMakeGap(h);
    }
  }
  return 0;
}
