// Faint marks between the characters of a line become gaps.
#include "sg_nonchar_faint.h"

#include <algorithm>
#include <vector>

namespace {

// Printed characters of one plate share their ink; a mark this much fainter was not printed.
constexpr int32_t kFaintPercent = 25;
constexpr int32_t kWellRead = 600;

bool Bar(char s) { return s == '1' || s == 'I'; }
bool Readable(char s) { return (s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9'); }

}  // namespace

int32_t SgHypothesisContrast(const SgHypothesis* h) {
  int32_t best = -1;
  for (int32_t i = 0; i < SgPieceCount(h); ++i) best = std::max(best, SgGetPiece(h, i)->contrast);
  return best;
}

int SgGapFaintHypotheses(SgExpertRun* run) {
  if (!run) return 0;
  try {
    for (int32_t li = 0; li < SgLineCount(run); ++li) {
      SgLine* line = SgGetLine(run, li);
      std::vector<int32_t> contrasts;
      std::vector<SgHypothesis*> characters;
      for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
        SgHypothesis* h = SgEdgeAt(line, i);
        if (h->empty) continue;
        const int32_t contrast = SgHypothesisContrast(h);
        bool well = false, character = false;
        for (int32_t k = 0; k < run->expert_count; ++k) {
          const SgCandidate* r = SgReadingOf(h, k);
          if (!r || !Readable(r->symbol)) continue;
          character = true;
          // Bars are no measure: a frame edge is read as one and may be of any contrast.
          if (!Bar(r->symbol) && r->score >= kWellRead) well = true;
        }
        if (well && contrast > 0) contrasts.push_back(contrast);
        if (character && contrast >= 0) characters.push_back(h);
      }
      if (contrasts.size() < 3) continue;
      std::sort(contrasts.begin(), contrasts.end());
      const int64_t median = contrasts[contrasts.size() / 2];
      for (SgHypothesis* h : characters)
        if (int64_t{SgHypothesisContrast(h)} * 100 < median * kFaintPercent) SgMakeGap(h);
    }
  } catch (...) {
    return 3;
  }
  return 0;
}
