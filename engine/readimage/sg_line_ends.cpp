// Gap edges around the strokes beside the text at the two ends of a line.
#include "sg_line_ends.h"

#include <vector>

#include "sg_graph.h"

bool SgPastBothLineEdges(const SgHypothesis* h) {
  if (!h || !h->line || h->empty || h->top < 0 || h->bottom < 0) return false;
  const SgLine* line = h->line;
  const int32_t margin = (line->bottom - line->top + 1) / 10;
  return h->top < line->top - margin && h->bottom > line->bottom + margin;
}

bool SgFarPastBothLineEdges(const SgHypothesis* h) {
  if (!h || !h->line || h->empty || h->top < 0 || h->bottom < 0) return false;
  const SgLine* line = h->line;
  const int32_t height = line->bottom - line->top + 1;
  return int64_t{line->top - h->top} * 3 > height && int64_t{h->bottom - line->bottom} * 3 > height;
}

namespace {

// A border bar or screw: past both line edges and narrower than half the line's height.
bool EndStroke(const SgHypothesis* h) {
  const SgLine* line = h->line;
  return SgPastBothLineEdges(h) && 2 * (h->end - h->start + 1) < line->bottom - line->top + 1;
}

struct Gap {
  int32_t from, to;
};

}  // namespace

int SgSkipEndStrokes(SgLine* line) {
  if (!line || line->first_node < 0 || line->last_node <= line->first_node) return 0;
  const int32_t n = SgEdgeCount(line);
  std::vector<Gap> gaps;
  try {
    for (int32_t i = 0; i < n; ++i) {
      const SgHypothesis* h = SgEdgeAt(line, i);
      if (h->empty || !EndStroke(h)) continue;
      const bool first = h->start == line->first_node, last = h->end == line->last_node;
      if (!first && !last) continue;
      // The nearest start of another hypothesis after the stroke, the nearest end before it.
      int32_t next = -1, previous = -1;
      for (int32_t j = 0; j < n; ++j) {
        const SgHypothesis* g = SgEdgeAt(line, j);
        if (g == h || g->empty) continue;
        if (g->start >= h->end && (next < 0 || g->start < next)) next = g->start;
        if (g->end <= h->start && (previous < 0 || g->end > previous)) previous = g->end;
      }
      // A gap with the stroke's own two ends would be the stroke's edge itself.
      if (first && next > h->end) gaps.push_back({line->first_node, next});
      if (last && previous >= 0 && previous < h->start) gaps.push_back({previous, line->last_node});
    }
  } catch (...) {
    return 3;
  }
  for (const Gap& g : gaps) {
    SgHypothesis* added = nullptr;
    if (SgAddHypothesis(line, g.from, g.to, -1, -1, 1, -1, &added)) return 3;
  }
  return 0;
}

int SgGapEndStrays(SgLine* line) {
  if (!line || line->first_node < 0 || line->last_node <= line->first_node) return 0;
  const int32_t n = SgEdgeCount(line);
  std::vector<SgHypothesis*> strays;
  try {
    for (int32_t i = 0; i < n; ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      if (!SgFarPastBothLineEdges(h)) continue;
      // Beyond it at either end only strays: ink standing on the line beyond it makes it a
      // part of the text.
      bool clear_left = true, clear_right = true;
      for (int32_t j = 0; j < n && (clear_left || clear_right); ++j) {
        const SgHypothesis* g = SgEdgeAt(line, j);
        if (g == h || g->empty || SgFarPastBothLineEdges(g)) continue;
        if (g->end <= h->start) clear_left = false;
        if (g->start >= h->end) clear_right = false;
      }
      if (clear_left || clear_right) strays.push_back(h);
    }
  } catch (...) {
    return 3;
  }
  // Made gaps only now: a stray judged later must still see the others as strays.
  for (SgHypothesis* h : strays) SgMakeGap(h);
  return 0;
}
