// Pruning and splitting rules over the segmentation graph.
#include "sg_prune.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "../font/rc.h"
#include "context.h"
#include "ri_clock.h"
#include "sg_expert.h"

namespace {

// Changes the segmentation graph one expert at a time, either by cutting hypotheses in two or by
// rejecting readings that clash with others. Cuts go through SgCutAndTreat: SgCutHypothesis adds
// two sides and a gap beside the original, then SgTreatSide reads each side or makes it a gap. The
// cutting passes gather their hypotheses first and cut afterwards, so sides added on the way are
// not taken up in the same round. The rejecting passes add no edges and work through
// SgRejectCandidate.
std::vector<SgHypothesis*> Hypotheses(const SgLine* line) {
  std::vector<SgHypothesis*> out;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) out.push_back(SgEdgeAt(line, i));
  return out;
}

bool OneOf(char s, const char* set) { return s && std::strchr(set, s) != nullptr; }

// Cuts one character's width off an unsplit hypothesis at least 140 % as wide as the median, first
// from the right, then from the left. With median 20 and columns 100..130, pass 0 takes offset 11
// and leaves 111..130 on the right; pass 1 takes offset 20 and leaves 100..119 on the left. Pass 1
// gathers anew, so it judges the graph as pass 0 left it.
int SplitWide(const RecognitionContext* context, SgExpertRun* run, const char* font, int32_t limit,
              bool widen) {
  const int32_t k = SgExpertOfFont(run, font);
  if (k < 0) return 0;
  const int32_t median = SgMedianWidth(run, k, limit);
  if (median < 0) return 0;
  // Widening adds a rounded 13 %: 20 becomes 23. The 140 % test still uses the plain median.
  const int32_t w = widen ? median + (median * 13 + 50) / 100 : median;
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<SgHypothesis*> wide;
      for (SgHypothesis* h : Hypotheses(line))
        if (!h->empty && int64_t{h->end - h->start + 1} * 100 >= int64_t{median} * 140 && SgIsUnsplit(h, k))
          wide.push_back(h);
      for (SgHypothesis* h : wide) {
        const int32_t width = h->end - h->start;
        const int32_t offset = pass == 0 ? width - w + 1 : w;
        // The offset is measured from the start, so it is bounded by the width.
        if (offset <= 2 || offset >= width - 3) continue;
        if (SgCutAndTreat(context, h, offset, k)) return 3;
      }
    }
  }
  return 0;
}

}  // namespace

// True when exactly one path joins start and end for expert k, so a hypothesis that already has a
// rival chain of cuts is not cut again.
int SgIsUnsplit(const SgHypothesis* h, int32_t k) { return SgCountPaths(h->line, h->start, h->end, k, 2) == 1; }

// For 100..130 and offset 11 the sides are 100..110 and 111..130, and the gap 110..111 links them;
// the cut would otherwise give no path through both. An offset under 2 or a cut at or past the end
// returns 0 with both sides null. The new flags mark a side whose piece list is empty, so a side
// already holding pieces is not filled twice.
int SgCutHypothesis(SgHypothesis* h, int32_t offset, int32_t k, SgHypothesis** left, int32_t* left_new,
                    SgHypothesis** right, int32_t* right_new) {
  *left = *right = nullptr;
  *left_new = *right_new = 0;
  const int32_t s = h->start, t = h->end, c = s + offset;
  if (offset < 2 || c >= t) return 0;
  SgLine* line = h->line;
  SgHypothesis* gap = nullptr;
  if (SgAddHypothesis(line, s, c - 1, h->top, h->bottom, 0, k, left) ||
      SgAddHypothesis(line, c, t, h->top, h->bottom, 0, k, right) ||
      SgAddHypothesis(line, c - 1, c, -1, -1, 1, k, &gap))
    return 3;
  *left_new = *left && (*left)->pieces && SgPieceCount(*left) == 0;
  *right_new = *right && (*right)->pieces && SgPieceCount(*right) == 0;
  // Each new side gets the part of every piece that lies on it, when that part is more than
  // two columns wide: a piece lying wholly on one side goes to it whole, so the ink of a
  // character cut off a blank margin is never lost and its side never turns into a gap.
  for (int32_t i = 0; i < SgPieceCount(h); ++i) {
    const SgPiece* p = SgGetPiece(h, i);
    const ImageArray& img = p->image;
    // The cut in the piece's own columns: a piece with left 105 cut at 111 splits at 6, so 0..5 go
    // left and the rest goes right with left edge 111. A piece wholly on one side clamps to 0 or
    // to its width.
    const int32_t split = std::clamp(c - p->left, 0, img.width);
    for (int side = 0; side < 2; ++side) {
      if (!(side == 0 ? *left_new : *right_new)) continue;
      const int32_t x0 = side == 0 ? 0 : split, x1 = side == 0 ? split : img.width;
      if (x1 - x0 <= 2) continue;
      ImageArray part = ImCreateArray(img.height, x1 - x0, 1);
      if (!ImArrayValid(part)) return 3;
      for (int32_t y = 0; y < img.height; ++y) std::memcpy(part.grey8[y], img.grey8[y] + x0, static_cast<size_t>(x1 - x0));
      if (SgAddPiece(side == 0 ? *left : *right, part, p->top, p->left + x0, 100, p->contrast)) return 3;
    }
  }
  return 0;
}

// sides is optional and is cleared first, so after a refused cut it holds nulls.
int SgCutAndTreat(const RecognitionContext* context, SgHypothesis* h, int32_t offset, int32_t k, SgCutSides* sides) {
  SgCutSides own;
  SgCutSides& c = sides ? *sides : own;
  c = SgCutSides{};
  if (SgCutHypothesis(h, offset, k, &c.left, &c.left_new, &c.right, &c.right_new)) return 3;
  if (c.left && SgTreatSide(context, c.left, k)) return 3;
  if (c.right && SgTreatSide(context, c.right, k)) return 3;
  return 0;
}

// Sides that were there before the cut keep their readings; only those the cut made are closed.
// The reading is fetched after the rejection, so that score 0 lands on what the rejection leaves.
void SgCloseNewSides(const SgCutSides& cut, int32_t k) {
  for (const auto& [side, made] : {std::pair{cut.left, cut.left_new}, std::pair{cut.right, cut.right_new}}) {
    if (!side || !made) continue;
    SgRejectCandidate(side, k);
    if (SgCandidate* r = SgReadingOf(side, k)) r->score = 0;
  }
}

int SgTreatSide(const RecognitionContext* context, SgHypothesis* side, int32_t k) {
  if (!side || !side->pieces) return 0;
  if (SgPieceCount(side) == 0) {
    SgMakeGap(side);
    return 0;
  }
  return SgRunExpert(context, side, k);
}

// Reading edges are in hundredths of a column, the result in whole ones: for 1950, 2040, 2100 and
// 2260 the middle two average 2070, which returns 21. Fewer than three readings give -1, on which
// SplitWide does nothing.
int32_t SgMedianWidth(const SgExpertRun* run, int32_t k, int32_t limit) {
  std::vector<int32_t> widths;
  for (int32_t li = 0; li < SgLineCount(run); ++li)
    for (SgHypothesis* h : Hypotheses(SgGetLine(run, li))) {
      const SgCandidate* r = h->empty ? nullptr : SgReadingOf(h, k);
      if (r && !OneOf(r->symbol, "#-?") && r->score >= limit) widths.push_back(r->right - r->left);
    }
  if (widths.size() < 3) return -1;
  std::sort(widths.begin(), widths.end());
  const size_t n = widths.size();
  const int32_t value = n % 2 ? widths[n / 2] : (widths[n / 2 - 1] + widths[n / 2]) / 2;
  return (value + 50) / 100;
}

int SgTrimMargins(const RecognitionContext* context, SgExpertRun* run) {
  for (int32_t k = 0; k < run->expert_count; ++k)
    for (int32_t li = 0; li < SgLineCount(run); ++li) {
      SgLine* line = SgGetLine(run, li);
      std::vector<std::pair<SgHypothesis*, int32_t>> cuts;
      for (SgHypothesis* h : Hypotheses(line)) {
        const SgCandidate* r = h->empty ? nullptr : SgReadingOf(h, k);
        if (!r || OneOf(r->symbol, "#-?1I") || r->score < 500) continue;
        const int32_t q = (r->right - r->left) * 25 / 100;
        const int32_t l = r->left - h->start * 100, rm = h->end * 100 - r->right;
        // Goes on only when exactly one margin is wider than a quarter of the character. For
        // 100..130 with a reading from 11000 to 12900, q is 475, the left margin 1000 and the
        // right 100, so the cut falls at offset 10.
        if ((q < l) == (q < rm)) continue;
        if (!SgIsUnsplit(h, k)) continue;
        const int32_t offset = q < l ? (l + 50) / 100 : h->end - (rm + 50) / 100 - h->start + 1;
        cuts.emplace_back(h, offset);
      }
      for (const auto& [h, offset] : cuts)
        if (SgCutAndTreat(context, h, offset, k)) return 3;
    }
  return 0;
}

int SgSplitWideUsaFl(const RecognitionContext* context, SgExpertRun* run) {
  return SplitWide(context, run, "USA_FL:NORMAL", 900, false);
}

int SgSplitWideUsaTx(const RecognitionContext* context, SgExpertRun* run) {
  return SplitWide(context, run, "USA_TX:NORMAL", 800, true);
}

// Readings with score 985 or more and coverage above 900 mark their columns, bars excepted; then
// each reading of 984 or less that touches a marked column is rejected, even for a single shared
// column. The two score tests complement each other, so a strong reading is never rejected here.
int SgRejectOverlapped(SgExpertRun* run) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    if (line->first_node < 0) continue;
    const std::vector<SgHypothesis*> all = Hypotheses(line);
    std::vector<char> marked(static_cast<size_t>(run->image_width > 0 ? run->image_width : 1));
    for (int32_t k = 0; k < run->expert_count; ++k) {
      std::fill(marked.begin(), marked.end(), 0);
      for (SgHypothesis* h : all) {
        const SgCandidate* r = h->empty ? nullptr : SgReadingOf(h, k);
        if (!r || OneOf(r->symbol, "*1I") || r->column_coverage <= 900 || r->score <= 984) continue;
        for (int32_t c = h->start; c <= h->end; ++c) marked[static_cast<size_t>(c)] = 1;
      }
      for (SgHypothesis* h : all) {
        const SgCandidate* r = h->empty ? nullptr : SgReadingOf(h, k);
        if (!r || r->symbol == '*' || r->score >= 985) continue;
        bool hit = false;
        for (int32_t c = h->start; c <= h->end && !hit; ++c) hit = marked[static_cast<size_t>(c)] != 0;
        if (hit) SgRejectCandidate(h, k);
      }
    }
  }
  return 0;
}

int SgRejectInnerPieces(SgExpertRun* run) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    for (SgHypothesis* h : Hypotheses(line)) {
      if (h->empty) continue;
      for (int32_t k = 0; k < run->expert_count; ++k) {
        const SgCandidate* r = SgReadingOf(h, k);
        if (!r || r->symbol == '*' || r->column_coverage <= 960 || r->score <= 984) continue;
        for (int32_t c = h->start; c < h->end; ++c) {
          GraphNode* n = SgNodeAt(line, c);
          if (!n) continue;
          for (int32_t j = 0; j < n->outgoing->count; ++j) {
            SgHypothesis* g = SgEdgeHypothesis(reinterpret_cast<GraphEdge*>(DuArrayItems(n->outgoing)[j]));
            // The inner hypothesis goes whatever its own score, as long as it ends no later than
            // h.
            if (!g->empty && g != h && g->end <= h->end) SgRejectCandidate(g, k);
          }
        }
      }
    }
  }
  return 0;
}

// For each expert, finds how much of h the best chain of other hypotheses covers, and rejects h if
// that is at least 60 % and its own reading is weak. With h at 100..130, parts 100..113 and
// 114..130 joined by a gap give 13 + 16 = 29, above the 18 needed.
int SgRejectCoveredWide(SgExpertRun* run) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    for (SgHypothesis* h : Hypotheses(line)) {
      if (h->empty) continue;
      const int32_t span = h->end - h->start;
      for (int32_t k = 0; k < run->expert_count; ++k) {
        // The widest path of well-read hypotheses of source -1 or k, by one backward sweep
        // (edges run towards higher columns), in place of walking every path.
        std::vector<int64_t> best(static_cast<size_t>(span + 1), LLONG_MIN);
        best[static_cast<size_t>(span)] = 0;
        int64_t covered = LLONG_MIN;
        for (int32_t c = h->end - 1; c >= h->start; --c) {
          GraphNode* n = SgNodeAt(line, c);
          if (!n) continue;
          int64_t value = LLONG_MIN;
          for (int32_t j = 0; j < n->outgoing->count; ++j) {
            auto* e = reinterpret_cast<GraphEdge*>(DuArrayItems(n->outgoing)[j]);
            const SgHypothesis* g = SgEdgeHypothesis(e);
            if (g == h) continue;
            const int32_t to = SgNodeColumn(e->to);
            if (to > h->end || best[static_cast<size_t>(to - h->start)] == LLONG_MIN) continue;
            if (g->source != -1 && g->source != k) continue;
            int64_t width = 0;
            if (!g->empty) {
              const SgCandidate* r = SgReadingOf(g, k);
              if (r && r->score <= 500) continue;
              width = g->end - g->start;
            }
            value = std::max(value, width + best[static_cast<size_t>(to - h->start)]);
          }
          best[static_cast<size_t>(c - h->start)] = value;
          if (c == h->start) covered = value;
        }
        if (covered == LLONG_MIN || int64_t{span} * 60 > covered * 100) continue;
        const SgCandidate* r = SgReadingOf(h, k);
        if (!r || r->symbol == '*') continue;
        // A coverage of -1 is left out of the test, so the score alone decides then.
        if (r->score < 500 || (r->column_coverage != -1 && r->column_coverage < 700)) SgRejectCandidate(h, k);
      }
    }
  }
  return 0;
}

// Asks for a box at least as wide as it is high, counting both end columns and rows, with no split
// yet.
int SgNeedsSplit(const SgHypothesis* h, int32_t k) {
  if (h->empty || h->end - h->start + 1 < h->bottom - h->top + 1) return 0;
  return SgIsUnsplit(h, k);
}

// The first piece for which the templates give exactly one split column is cut, and later pieces
// are not tried. Running out of time returns 0, like finding nothing; max_time -1 switches the
// limit off.
int SgSplitHypothesis(const RecognitionContext* context, SgHypothesis* h, int32_t k, int64_t start,
                      int32_t max_time) {
  const SgExpertRun* run = h->line->run;
  const char* code = RcGetModelCode(run->model_ids[k]);
  if (!code) return 0;
  for (int32_t i = 0; i < SgPieceCount(h); ++i) {
    if (max_time != -1 && RiTimeExceeded(start, max_time)) return 0;
    SgPiece* p = SgGetPiece(h, i);
    if (!p->character) continue;
    int32_t count = 0, column = -1;
    if (!RcSplitByTemplates(p->character, code, &count, &column) || count != 1) continue;
    // The piece's offset is added because SgCutHypothesis counts from the start of h.
    return SgCutAndTreat(context, h, p->column_offset + column, k);
  }
  return 0;
}

int SgSplitForExpert(const RecognitionContext* context, SgExpertRun* run, int32_t k, int64_t start) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    std::vector<SgHypothesis*> gathered;
    for (SgHypothesis* h : Hypotheses(SgGetLine(run, li)))
      if (!h->empty && SgNeedsSplit(h, k)) gathered.push_back(h);
    for (SgHypothesis* h : gathered)
      if (SgSplitHypothesis(context, h, k, start, context->max_time)) return 3;
  }
  return 0;
}

// All experts share one start time, so earlier experts use up the time of later ones.
int SgSplitFallback(const RecognitionContext* context, SgExpertRun* run, int64_t start) {
  for (int32_t k = 0; k < run->expert_count; ++k)
    if (int rc = SgSplitForExpert(context, run, k, start)) return rc;
  return 0;
}
