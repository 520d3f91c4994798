// Blank columns beside a piece that is one tall bar.
#include "sg_bar_piece.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../env/du.h"
#include "../font/rc.h"
#include "sg_expert.h"

namespace {

bool LineHasCharacters(const SgLine* line, int32_t k) {
  int32_t n = 0;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    const SgHypothesis* h = SgEdgeAt(line, i);
    const SgCandidate* r = h->empty ? nullptr : SgReadingOf(h, k);
    if (r && !SgBarSymbol(r->symbol) && !SgMarkSymbol(r->symbol) && r->score >= 600) ++n;
  }
  return n >= 3;
}

// Every piece narrow enough for the reader to take it for a dash.
bool AllNarrow(const SgHypothesis* h, int32_t small_width) {
  if (SgPieceCount(h) == 0) return false;
  for (int32_t i = 0; i < SgPieceCount(h); ++i)
    if (SgGetPiece(h, i)->image.width > small_width) return false;
  return true;
}

void ForgetReading(SgPiece* p, int32_t k) {
  if (p->character) {
    RcDestroyCharacter(p->character);
    p->character = nullptr;
  }
  if (!p->results || k >= p->results->count) return;
  auto* r = reinterpret_cast<RcReadResult*>(DuArrayItems(p->results)[k]);
  if (r) {
    RcFreeOutputImages(r->outputs, r);
    std::free(r->outputs);
    std::free(r);
  }
  DuArrayItems(p->results)[k] = 0;
}

// Readings this good give the width of the line's characters: blur and dirt leave few of a
// real plate's characters read at 600.
constexpr int32_t kFairRead = 300;

bool Readable(char s) { return (s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9'); }

// The median box width (hundredths) of expert k's readings of the line at kFairRead or more,
// bars and marks aside; -1 with fewer than three.
int32_t MedianCharacterWidth(const SgLine* line, int32_t k) {
  std::vector<int32_t> widths;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    const SgHypothesis* h = SgEdgeAt(line, i);
    const SgCandidate* r = h->empty ? nullptr : SgReadingOf(h, k);
    if (r && Readable(r->symbol) && !SgBarSymbol(r->symbol) && r->score >= kFairRead)
      widths.push_back(r->right - r->left);
  }
  if (widths.size() < 3) return -1;
  std::sort(widths.begin(), widths.end());
  return widths[widths.size() / 2];
}

}  // namespace

int SgPreferNarrowBars(SgExpertRun* run) {
  if (!run) return 0;
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    const SgLine* line = SgGetLine(run, li);
    for (int32_t k = 0; k < run->expert_count; ++k) {
      int32_t median = -1;
      try {
        median = MedianCharacterWidth(line, k);
      } catch (...) {
        continue;  // without the line's measure nothing is judged
      }
      if (median <= 0) continue;
      for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
        SgHypothesis* h = SgEdgeAt(line, i);
        SgModelResult* result = h->empty ? nullptr : SgResultOf(h, k);
        const int32_t n = SgCandidateCount(result);
        if (n < 2) continue;
        SgCandidate* first = SgGetCandidate(result, 0);
        if (!Readable(first->symbol) || SgBarSymbol(first->symbol)) continue;
        if (int64_t{first->right - first->left} * 2 >= median) continue;
        int32_t bar = 1;
        while (bar < n && !SgBarSymbol(SgGetCandidate(result, bar)->symbol)) ++bar;
        if (bar == n) continue;
        // The reader's score says how well the ink reads as a character, its symbol cannot
        // stand: the bar takes the score of the narrow reading and the narrow one the bar's.
        SgCandidate* found = SgGetCandidate(result, bar);
        const int32_t score = first->score;
        first->score = std::max(std::min(found->score, score - 1), 0);
        found->score = score;
        DuValue* items = DuArrayItems(result->candidates);
        std::rotate(items, items + bar, items + bar + 1);
        std::stable_sort(items + 1, items + n, [](DuValue a, DuValue b) {
          return reinterpret_cast<const SgCandidate*>(a)->score > reinterpret_cast<const SgCandidate*>(b)->score;
        });
      }
    }
  }
  return 0;
}

int SgWidenBarPiece(SgPiece* p, int32_t line_top, int32_t line_bottom, int32_t small_width) {
  const ImageArray& img = p->image;
  if (!ImArrayValid(img) || img.kind != 1 || img.width < 1 || img.width > small_width) return 0;
  const int32_t line_rows = line_bottom - line_top + 1;
  if (line_rows < 1) return 0;
  int32_t first = -1, last = -1;
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x)
      if (img.grey8[y][x] != 255) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  if (first < 0) return 0;
  // Ink rows within the line only: a stroke reaching past it is a border, not a bar.
  const int32_t top = p->top + first, bottom = p->top + last;
  if (top < line_top - line_rows / 10 || bottom > line_bottom + line_rows / 10) return 0;
  if (int64_t{bottom - top + 1} * 10 < int64_t{line_rows} * 9) return 0;
  const int32_t pad = (small_width + 1 - img.width + 1) / 2;
  ImageArray wider = ImCreateArray(img.height, img.width + 2 * pad, 1);
  if (!ImArrayValid(wider)) return 3;
  for (int32_t y = 0; y < img.height; ++y) {
    std::memset(wider.grey8[y], 255, static_cast<size_t>(wider.width));
    std::memcpy(wider.grey8[y] + pad, img.grey8[y], static_cast<size_t>(img.width));
  }
  ImFreeArray(&p->image);
  p->image = wider;
  p->left -= pad;
  p->right += pad;
  p->column_offset -= pad;
  return 0;
}

int SgRereadBars(const RecognitionContext* context, SgExpertRun* run) {
  const int32_t small_width = DuEnvIntOr("ENV_READCHAR_SMALL_SYMBOL_WIDTH", 4);
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    std::vector<int32_t> experts;
    for (int32_t k = 0; k < run->expert_count; ++k)
      if (LineHasCharacters(line, k)) experts.push_back(k);
    if (experts.empty()) continue;
    // Every dash of those experts first: widening a piece changes it for all of them.
    std::vector<std::pair<SgHypothesis*, std::vector<int32_t>>> dashes;
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      if (h->empty || !AllNarrow(h, small_width)) continue;
      std::vector<int32_t> readers;
      for (int32_t k : experts) {
        const SgCandidate* r = SgReadingOf(h, k);
        if (r && r->symbol == '-') readers.push_back(k);
      }
      if (!readers.empty()) dashes.emplace_back(h, readers);
    }
    for (auto& [h, readers] : dashes) {
      bool widened = false;
      for (int32_t i = 0; i < SgPieceCount(h); ++i) {
        SgPiece* p = SgGetPiece(h, i);
        const int32_t before = p->image.width;
        if (SgWidenBarPiece(p, line->top, line->bottom, small_width)) return 3;
        widened |= p->image.width != before;
      }
      if (!widened) continue;
      // The piece readings of every expert belong to the narrow image; the options already
      // made stay, and the experts that read a dash read the widened pieces.
      for (int32_t i = 0; i < SgPieceCount(h); ++i)
        for (int32_t k = 0; k < run->expert_count; ++k) ForgetReading(SgGetPiece(h, i), k);
      for (int32_t k : readers)
        if (SgRunExpert(context, h, k)) return 3;
    }
  }
  return 0;
}
