// Faint blobs of a line made into gaps.
#include "sg_prune_faint.h"

#include <algorithm>
#include <vector>

namespace {

// Readings at or above this make a hypothesis one of the line's characters for the first test.
constexpr int32_t kWellRead = 800;
// A blob below this share of the characters' contrast is no character of the line.
constexpr int32_t kFaintPercent = 30;
// The test after the readers: characters read at this measure the line, marks this faint go.
constexpr int32_t kReadCharacter = 600;
constexpr int32_t kMarkPercent = 25;

bool Readable(char s) { return (s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9'); }

bool WellRead(const SgHypothesis* h, int32_t experts) { return SgBestReadScore(h, experts) >= kWellRead; }

bool ReadAsCharacter(const SgHypothesis* h, int32_t experts) {
  for (int32_t k = 0; k < experts; ++k) {
    const SgCandidate* r = SgReadingOf(h, k);
    if (r && !SgBarSymbol(r->symbol) && Readable(r->symbol) && r->score >= kReadCharacter) return true;
  }
  return false;
}

bool ReadAsLetterOrDigit(const SgHypothesis* h, int32_t experts) {
  for (int32_t k = 0; k < experts; ++k) {
    const SgCandidate* r = SgReadingOf(h, k);
    if (r && Readable(r->symbol)) return true;
  }
  return false;
}

// The median contrast (by `measure`) of the line's hypotheses that `character` takes (only
// those with ink of known contrast when `known_only`); -1 with fewer than three, too few to say
// what the line's ink looks like.
template <typename Character>
int32_t ReferenceContrast(SgLine* line, bool known_only, Character character,
                          int32_t (*measure)(const SgHypothesis*) = SgHypothesisContrast) {
  std::vector<int32_t> contrasts;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    const SgHypothesis* h = SgEdgeAt(line, i);
    if (h->empty || !character(h)) continue;
    const int32_t contrast = measure(h);
    if (!known_only || contrast > 0) contrasts.push_back(contrast);
  }
  if (contrasts.size() < 3) return -1;
  std::sort(contrasts.begin(), contrasts.end());
  return contrasts[contrasts.size() / 2];
}

}  // namespace

int32_t SgBestReadScore(const SgHypothesis* h, int32_t experts) {
  int32_t best = -1;
  for (int32_t k = 0; k < experts; ++k) {
    const SgCandidate* r = SgReadingOf(h, k);
    if (r && !SgMarkSymbol(r->symbol)) best = std::max(best, r->score);
  }
  return best;
}

int32_t SgHypothesisContrast(const SgHypothesis* h) {
  int32_t best = -1;
  for (int32_t i = 0; i < SgPieceCount(h); ++i) best = std::max(best, SgGetPiece(h, i)->contrast);
  return best;
}

int32_t SgTypicalContrast(const SgHypothesis* h) {
  std::vector<int32_t> contrasts;
  for (int32_t i = 0; i < SgPieceCount(h); ++i) contrasts.push_back(SgGetPiece(h, i)->contrast);
  if (contrasts.empty()) return -1;
  std::sort(contrasts.begin(), contrasts.end());
  return contrasts[contrasts.size() / 2];
}

bool SgFaintBeside(int32_t contrast, int32_t reference) {
  return contrast >= 0 && reference > 0 && int64_t{contrast} * 100 < int64_t{reference} * kFaintPercent;
}

int SgPassFaintBlobs(SgExpertRun* run) {
  if (!run) return 0;
  try {
    for (int32_t li = 0; li < SgLineCount(run); ++li) {
      SgLine* line = SgGetLine(run, li);
      const int32_t reference =
          ReferenceContrast(line, false, [run](const SgHypothesis* h) { return WellRead(h, run->expert_count); });
      if (reference < 0) continue;
      for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
        SgHypothesis* h = SgEdgeAt(line, i);
        // A faint blob some expert reads well is left to the readings.
        if (!h->empty && !WellRead(h, run->expert_count) && SgFaintBeside(SgHypothesisContrast(h), reference))
          SgMakeGap(h);
      }
    }
  } catch (...) {
    return 3;
  }
  return 0;
}

int SgGapFaintHypotheses(SgExpertRun* run) {
  if (!run) return 0;
  try {
    for (int32_t li = 0; li < SgLineCount(run); ++li) {
      SgLine* line = SgGetLine(run, li);
      // Most pieces of a faint blob are faint, though one cut of it may take in darker ink
      // beside it; the printed characters are dark in every cut.
      const int32_t reference = ReferenceContrast(
          line, true, [run](const SgHypothesis* h) { return ReadAsCharacter(h, run->expert_count); },
          SgTypicalContrast);
      if (reference < 0) continue;
      for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
        SgHypothesis* h = SgEdgeAt(line, i);
        if (h->empty || !ReadAsLetterOrDigit(h, run->expert_count)) continue;
        const int32_t contrast = SgTypicalContrast(h);
        if (contrast >= 0 && int64_t{contrast} * 100 < int64_t{reference} * kMarkPercent) SgMakeGap(h);
      }
    }
  } catch (...) {
    return 3;
  }
  return 0;
}
