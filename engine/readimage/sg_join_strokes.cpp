// Two narrow strokes of one character joined into one hypothesis.
#include "sg_join_strokes.h"

#include <algorithm>
#include <vector>

#include "context.h"
#include "ri_clock.h"
#include "sg_expert.h"
#include "sg_expert_cores.h"
#include "sg_prune_faint.h"

namespace {

constexpr int32_t kNarrowPercent = 40;
constexpr int32_t kGapPercent = 40;
constexpr int32_t kJoinedPercent = 100;
constexpr int32_t kPoorlyRead = 800;
// The grey box cut half way from its ink to its background keeps a join fainter than the
// strokes, which character finding's thresholds lost.
constexpr int32_t kMidPercent = 50;
constexpr int32_t kMinContrast = 24;
// A stroke of a character runs most of the line's height; specks and short marks do not.
constexpr int32_t kStrokeHeightPercent = 70;
// The joined reading must stand on its own, not only beat two poor halves.
constexpr int32_t kMinJoinedScore = 500;

struct Pair {
  SgHypothesis* left;
  SgHypothesis* right;
};

int32_t Width(const SgHypothesis* h) { return h->end - h->start + 1; }

// The non-empty hypotheses starting at `column` or after one gap edge from it.
void RightNeighbours(const SgLine* line, int32_t column, std::vector<SgHypothesis*>* out) {
  const GraphNode* n = SgNodeAt(line, column);
  if (!n) return;
  for (int32_t j = 0; j < n->outgoing->count; ++j) {
    const auto* e = reinterpret_cast<const GraphEdge*>(DuArrayItems(n->outgoing)[j]);
    SgHypothesis* g = SgEdgeHypothesis(e);
    if (!g->empty) {
      out->push_back(g);
      continue;
    }
    const GraphNode* m = SgNodeAt(line, g->end);
    if (!m) continue;
    for (int32_t i = 0; i < m->outgoing->count; ++i) {
      SgHypothesis* b = SgEdgeHypothesis(reinterpret_cast<const GraphEdge*>(DuArrayItems(m->outgoing)[i]));
      if (!b->empty) out->push_back(b);
    }
  }
}

bool Spanned(const SgLine* line, int32_t start, int32_t end) {
  const GraphNode* n = SgNodeAt(line, start);
  if (!n) return false;
  for (int32_t j = 0; j < n->outgoing->count; ++j) {
    const auto* e = reinterpret_cast<const GraphEdge*>(DuArrayItems(n->outgoing)[j]);
    if (SgNodeColumn(e->to) == end) return true;
  }
  return false;
}

// The ink rows of a hypothesis's first piece: its character finding's own cut.
int32_t InkHeight(const SgHypothesis* h) {
  const SgPiece* p = SgGetPiece(h, 0);
  int32_t first = -1, last = -1;
  for (int32_t y = 0; y < p->image.height; ++y)
    for (int32_t x = 0; x < p->image.width; ++x)
      if (p->image.grey8[y][x] == 0) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

bool FullHeight(const SgHypothesis* h, int32_t height) {
  return int64_t{InkHeight(h)} * 100 >= int64_t{height} * kStrokeHeightPercent;
}

int32_t ScoreOf(const SgHypothesis* h, int32_t k) {
  const SgCandidate* r = SgReadingOf(h, k);
  return r && !SgMarkSymbol(r->symbol) ? r->score : -1;
}

int32_t MinFill(const SgHypothesis* a, const SgHypothesis* b) {
  int32_t fill = 100;
  for (const SgHypothesis* h : {a, b})
    for (int32_t i = 0; i < SgPieceCount(h); ++i) fill = std::min(fill, SgGetPiece(h, i)->fill);
  return fill;
}

}  // namespace

bool SgStrokesMayJoin(int32_t left, int32_t right, int32_t gap, int32_t height, int32_t left_score,
                      int32_t right_score) {
  if (height <= 0 || left <= 0 || right <= 0 || gap < 0) return false;
  const int64_t h = height;
  if (int64_t{left} * 100 > h * kNarrowPercent || int64_t{right} * 100 > h * kNarrowPercent) return false;
  if (int64_t{gap} * 100 > h * kGapPercent) return false;
  // Both sides' columns and the columns between them.
  if ((int64_t{left} + right + gap - 1) * 100 > h * kJoinedPercent) return false;
  return left_score < kPoorlyRead || right_score < kPoorlyRead;
}

bool SgJoinedReadingStands(char symbol, int32_t score, int32_t left_score, int32_t right_score) {
  // Two strokes read as one bar, or no better than the strokes apart, are no character.
  if (SgMarkSymbol(symbol) || SgBarSymbol(symbol) || score < kMinJoinedScore) return false;
  return score > left_score && score > right_score;
}

ImageArray SgJoinedPiece(const SgPiece& a, const SgPiece& b, int32_t* top, int32_t* left) {
  *top = *left = -1;
  if (!ImArrayValid(a.image) || !ImArrayValid(b.image) || a.image.kind != 1 || b.image.kind != 1) return kImInvalidArray;
  const int32_t t = std::min(a.top, b.top), bottom = std::max(a.top + a.image.height, b.top + b.image.height) - 1;
  const int32_t l = a.left, r = std::max(a.left + a.image.width, b.left + b.image.width) - 1;
  if (b.left <= l || r < l || bottom < t) return kImInvalidArray;
  ImageArray out = ImCreateArray(bottom - t + 1, r - l + 1, 1);
  if (!ImArrayValid(out)) return out;
  ImFillArray(out, 0xffffff);
  for (const SgPiece* p : {&a, &b})
    for (int32_t y = 0; y < p->image.height; ++y)
      for (int32_t x = 0; x < p->image.width; ++x)
        if (p->image.grey8[y][x] == 0) out.grey8[p->top + y - t][p->left + x - l] = 0;
  *top = t;
  *left = l;
  return out;
}

int SgJoinBrokenStrokes(const RecognitionContext* context, SgExpertRun* run, int64_t start) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    const int32_t height = line->bottom - line->top + 1;
    std::vector<Pair> pairs;
    std::vector<SgHypothesis*> right;
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      SgHypothesis* a = SgEdgeAt(line, i);
      if (a->empty || a->top < 0 || SgPieceCount(a) == 0) continue;
      right.clear();
      RightNeighbours(line, a->end, &right);
      for (SgHypothesis* b : right) {
        if (b->top < 0 || SgPieceCount(b) == 0) continue;
        if (!SgStrokesMayJoin(Width(a), Width(b), b->start - a->end, height, SgBestReadScore(a, run->expert_count),
                              SgBestReadScore(b, run->expert_count)))
          continue;
        if (Spanned(line, a->start, b->end) || !FullHeight(a, height) || !FullHeight(b, height)) continue;
        // Sides one expert's cuts made belong to that expert's paths only.
        if (a->source != -1 && b->source != -1 && a->source != b->source) continue;
        pairs.push_back({a, b});
      }
    }
    for (const Pair& p : pairs) {
      if (context->max_time != -1 && RiTimeExceeded(start, context->max_time)) return 0;
      const SgHypothesis* a = p.left;
      const SgHypothesis* b = p.right;
      if (Spanned(line, a->start, b->end)) continue;  // two pairs may share their span
      SgHypothesis* joined = nullptr;
      const int32_t source = a->source != -1 ? a->source : b->source;
      if (SgAddHypothesis(line, a->start, b->end, std::min(a->top, b->top), std::max(a->bottom, b->bottom), 0, source,
                          &joined))
        return 3;
      if (!joined || joined->empty || SgPieceCount(joined) != 0) continue;
      const int32_t fill = MinFill(a, b);
      const int32_t levels = std::min(SgPieceCount(a), SgPieceCount(b));
      for (int32_t i = 0; i < levels; ++i) {
        const SgPiece* pa = SgGetPiece(a, i);
        const SgPiece* pb = SgGetPiece(b, i);
        int32_t top = 0, left = 0;
        ImageArray piece = SgJoinedPiece(*pa, *pb, &top, &left);
        if (!ImArrayValid(piece)) continue;
        if (SgAddPiece(joined, piece, top, left, fill, std::max(pa->contrast, pb->contrast))) return 3;
      }
      int32_t left = -1, contrast = 0;
      ImageArray mid = SgDarkCorePiece(run->grey, joined->start, joined->end, joined->top, joined->bottom, kMidPercent,
                                       kMinContrast, &left, &contrast);
      if (ImArrayValid(mid) && SgAddPiece(joined, mid, joined->top, left, fill, contrast)) return 3;
      // Without a piece it has no reading, and no path enters it.
      if (SgPieceCount(joined) == 0) continue;
      for (int32_t k = 0; k < run->expert_count; ++k) {
        if (SgRunExpert(context, joined, k)) return 3;
        const SgCandidate* r = SgReadingOf(joined, k);
        if (!r) continue;
        if (!SgJoinedReadingStands(r->symbol, r->score, ScoreOf(a, k), ScoreOf(b, k))) {
          SgRejectCandidate(joined, k);
          SgReadingOf(joined, k)->score = 0;
        }
      }
    }
  }
  return 0;
}
