// Records of the segmentation graph: lines, hypotheses, pieces, and their release.
#include "sg_graph.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "../font/rc.h"
#include "sg_paths.h"
#include "sg_syntax.h"

namespace {

DuValue V(const void* p) { return reinterpret_cast<DuValue>(p); }

void FreeReadResult(RcReadResult* r) {
  if (!r) return;
  RcFreeOutputImages(r->outputs, r);
  std::free(r->outputs);
  std::free(r);
}

void FreePiece(SgPiece* p) {
  if (!p) return;
  ImFreeArray(&p->image);
  if (p->results) {
    for (int32_t i = 0; i < p->results->count; ++i)
      FreeReadResult(reinterpret_cast<RcReadResult*>(DuArrayItems(p->results)[i]));
    ArrayFree(p->results);
  }
  if (p->character) RcDestroyCharacter(p->character);
  std::free(p);
}

void FreeModelResult(SgModelResult* r) {
  if (!r) return;
  if (r->candidates) {
    for (int32_t i = 0; i < r->candidates->count; ++i) std::free(SgGetCandidate(r, i));
    ArrayFree(r->candidates);
  }
  std::free(r);
}

// Clears the pointer after freeing, so SgPieceCount gives 0 and a later release of a hypothesis
// that SgMakeGap has already emptied does nothing here.
void FreePieces(SgHypothesis* h) {
  if (!h->pieces) return;
  for (int32_t i = 0; i < h->pieces->count; ++i) FreePiece(SgGetPiece(h, i));
  ArrayFree(h->pieces);
  h->pieces = nullptr;
}

void FreeHypothesis(SgHypothesis* h) {
  if (!h) return;
  FreePieces(h);
  if (h->results) {
    for (int32_t i = 0; i < h->results->count; ++i)
      FreeModelResult(reinterpret_cast<SgModelResult*>(DuArrayItems(h->results)[i]));
    ArrayFree(h->results);
  }
  std::free(h);
}

// The hypotheses hang on the edges as plain user pointers, so they are freed while the edge list
// still exists and the graph goes after them. path_sets carries no length of its own, so
// expert_count must be the count it was made for.
void FreeLine(SgLine* line, int32_t expert_count) {
  if (!line) return;
  if (line->graph) {
    for (int32_t i = 0; i < line->graph->edges->count; ++i)
      FreeHypothesis(SgEdgeHypothesis(reinterpret_cast<GraphEdge*>(DuArrayItems(line->graph->edges)[i])));
    GraphFree(line->graph);
  }
  ArrayFree(line->nodes);
  std::free(line->covered);
  std::free(line->well_read);
  if (line->path_sets) {
    for (int32_t k = 0; k < expert_count; ++k) SgFreePathSet(line->path_sets[k]);
    std::free(line->path_sets);
  }
  std::free(line);
}

}  // namespace

int SgCreateRun(int32_t image_width, const int32_t* model_ids, int32_t expert_count, SgExpertRun** out) {
  *out = nullptr;
  if (image_width < 0 || expert_count < 0) return 3;
  auto* run = static_cast<SgExpertRun*>(std::calloc(1, sizeof(SgExpertRun)));
  if (!run) return 3;
  // Set before any later step can fail, because SgDestroyExpertRun hands each of these images to
  // ImFreeArray.
  run->grey = run->segmentation = run->dark_votes = run->combined_votes = run->verified_ink = run->run_classes =
      kImInvalidArray;
  run->image_width = image_width;
  run->first_line_top = run->last_line_bottom = -1;
  run->left_cut_column = run->right_cut_column = -1;
  run->plate_left = run->plate_right = -1;
  run->polarity = run->rows = 1;
  run->expert_count = expert_count;
  // At least one element, because calloc of zero elements may return null, which the check below
  // would take for exhausted memory.
  run->model_ids = static_cast<int32_t*>(std::calloc(expert_count > 0 ? expert_count : 1, sizeof(int32_t)));
  if (!run->model_ids || DuArrayCreate(&run->lines)) {
    SgDestroyExpertRun(run);
    return 3;
  }
  for (int32_t k = 0; k < expert_count; ++k) run->model_ids[k] = model_ids[k];
  *out = run;
  return 0;
}

int SgAppendLine(SgExpertRun* run, int32_t top, int32_t bottom, SgLine** out) {
  *out = nullptr;
  auto* line = static_cast<SgLine*>(std::calloc(1, sizeof(SgLine)));
  if (!line) return 3;
  line->run = run;
  line->first_node = line->last_node = -1;
  line->top = top;
  line->bottom = bottom;
  const size_t columns = run->image_width > 0 ? static_cast<size_t>(run->image_width) : 1;
  line->covered = static_cast<int32_t*>(std::calloc(columns, sizeof(int32_t)));
  line->well_read = static_cast<int32_t*>(std::calloc(columns, sizeof(int32_t)));
  // Joining the run's list comes last: when an earlier part fails the line is not in the list yet,
  // so FreeLine can release it without leaving a dangling pointer in the run.
  if (!line->covered || !line->well_read || GraphCreate(&line->graph) ||
      DuArrayCreateSized(run->image_width, &line->nodes) || DuArrayAppend(run->lines, V(line))) {
    FreeLine(line, run->expert_count);
    return 3;
  }
  for (int32_t i = 0; i < line->nodes->count; ++i) DuArrayItems(line->nodes)[i] = 0;
  *out = line;
  return 0;
}

GraphNode* SgNodeAt(const SgLine* line, int32_t column) {
  if (column < 0 || column >= line->nodes->count) return nullptr;
  return reinterpret_cast<GraphNode*>(DuArrayItems(line->nodes)[column]);
}

// Finds the column's node or makes it, so a column has at most one node per line. The user pointer
// holds the column number itself, which SgNodeColumn reads back. The column must lie inside the
// image, since its slot is written unchecked.
static int NodeFor(SgLine* line, int32_t column, GraphNode** out) {
  *out = SgNodeAt(line, column);
  if (*out) return 0;
  if (GraphAddNode(line->graph, reinterpret_cast<void*>(static_cast<intptr_t>(column)), out)) return 3;
  DuArrayItems(line->nodes)[column] = V(*out);
  if (line->first_node < 0 || column < line->first_node) line->first_node = column;
  if (line->last_node < 0 || column > line->last_node) line->last_node = column;
  return 0;
}

// Success with *out null means the span was refused, so a caller must test both the return value
// and the pointer, as SgJoinBrokenStrokes does. A found edge keeps its own rows, pieces and
// emptiness; those arguments are then ignored.
int SgAddHypothesis(SgLine* line, int32_t start, int32_t end, int32_t top, int32_t bottom, int32_t empty,
                    int32_t source, SgHypothesis** out) {
  *out = nullptr;
  // Edges run towards higher columns only, so every line stays acyclic; columns outside the
  // image have no node.
  if (start < 0 || end >= line->run->image_width || end <= start) return 0;
  GraphNode* a = nullptr;
  GraphNode* b = nullptr;
  if (NodeFor(line, start, &a) || NodeFor(line, end, &b)) return 3;
  GraphEdge* edge = nullptr;
  GraphFindEdge(a, b, &edge);
  if (edge) {
    SgHypothesis* h = SgEdgeHypothesis(edge);
    // Source -1 opens the edge to every expert's paths in SgCountPaths. An edge added for expert 0
    // and found again for expert 2 becomes -1; found again for expert 0 it stays 0.
    if (!h->empty && h->source != source) h->source = -1;
    *out = h;
    return 0;
  }
  auto* h = static_cast<SgHypothesis*>(std::calloc(1, sizeof(SgHypothesis)));
  if (!h) return 3;
  h->line = line;
  h->empty = empty ? 1 : 0;
  h->start = start;
  h->end = end;
  h->top = top;
  h->bottom = bottom;
  h->best_mark = -1;
  h->source = source;
  if (!h->empty && DuArrayCreate(&h->pieces)) {
    std::free(h);
    return 3;
  }
  // Until the edge exists nothing else holds the hypothesis, so a failure frees it here;
  // afterwards FreeLine reaches it through the edge. Nodes made above stay in the line either way.
  if (GraphAddEdge(a, b, h, &edge)) {
    FreeHypothesis(h);
    return 3;
  }
  *out = h;
  return 0;
}

int SgAddPiece(SgHypothesis* h, ImageArray image, int32_t top, int32_t left, int32_t fill, int32_t contrast) {
  if (!h->pieces || !ImArrayValid(image)) {
    ImFreeArray(&image);
    return 3;
  }
  auto* p = static_cast<SgPiece*>(std::calloc(1, sizeof(SgPiece)));
  if (!p) {
    ImFreeArray(&image);
    return 3;
  }
  p->hypothesis = h;
  p->image = image;
  p->top = top;
  // Both far edges are inclusive: 5 rows from top 10 end at row 14. The offsets place the piece
  // inside its hypothesis, so left 23 in one starting at 20 gives column_offset 3.
  p->bottom = top + image.height - 1;
  p->left = left;
  p->right = left + image.width - 1;
  p->column_offset = left - h->start;
  p->row_offset = top - h->top;
  p->fill = fill;
  p->contrast = contrast;
  p->i_measure = -1;
  // The piece holds the image by now, so FreePiece releases both and the image must not be freed
  // separately.
  if (DuArrayAppend(h->pieces, V(p))) {
    FreePiece(p);
    return 3;
  }
  return 0;
}

// The edge stays in the graph, so paths still run across it, and results already made stay too.
// Pointers to the former pieces are invalid afterwards.
void SgMakeGap(SgHypothesis* h) {
  FreePieces(h);
  h->empty = 1;
}

// Also releases a run that SgCreateRun gave up half way. The run's own memory goes last, because
// the steps before it still read expert_count and the lists.
void SgDestroyExpertRun(SgExpertRun* run) {
  if (!run) return;
  if (run->lines) {
    for (int32_t i = 0; i < run->lines->count; ++i) FreeLine(SgGetLine(run, i), run->expert_count);
    ArrayFree(run->lines);
  }
  if (run->path_sets) {
    for (int32_t k = 0; k < run->expert_count; ++k) SgFreePathSet(run->path_sets[k]);
    std::free(run->path_sets);
  }
  SgFreeSyntaxResults(run);
  ImFreeArray(&run->grey);
  ImFreeArray(&run->segmentation);
  ImFreeArray(&run->dark_votes);
  ImFreeArray(&run->combined_votes);
  ImFreeArray(&run->verified_ink);
  ImFreeArray(&run->run_classes);
  std::free(run->left_cuts);
  std::free(run->right_cuts);
  std::free(run->model_ids);
  std::free(run);
}

int32_t SgEdgeCount(const SgLine* line) { return line->graph->edges->count; }

SgHypothesis* SgEdgeAt(const SgLine* line, int32_t i) {
  return SgEdgeHypothesis(reinterpret_cast<GraphEdge*>(DuArrayItems(line->graph->edges)[i]));
}

SgModelResult* SgResultOf(const SgHypothesis* h, int32_t k) {
  if (!h->results || k < 0 || k >= h->results->count) return nullptr;
  return reinterpret_cast<SgModelResult*>(DuArrayItems(h->results)[k]);
}

SgCandidate* SgReadingOf(const SgHypothesis* h, int32_t k) {
  SgModelResult* r = SgResultOf(h, k);
  return SgCandidateCount(r) > 0 ? SgGetCandidate(r, 0) : nullptr;
}

// Lowers the count directly once the rest are freed, so FreeModelResult does not free them again.
// The kept candidate's score is unchanged; SgJoinBrokenStrokes sets it to 0 itself after a
// rejection.
void SgCutToFirst(SgHypothesis* h, int32_t k, char symbol) {
  SgModelResult* r = SgResultOf(h, k);
  if (SgCandidateCount(r) == 0) return;
  for (int32_t i = 1; i < r->candidates->count; ++i) std::free(SgGetCandidate(r, i));
  r->candidates->count = 1;
  SgGetCandidate(r, 0)->symbol = symbol;
}

void SgRejectCandidate(SgHypothesis* h, int32_t k) { SgCutToFirst(h, k, '*'); }

int32_t SgExpertOfFont(const SgExpertRun* run, const char* font_name) {
  const int32_t id = RcFindModelByFont(font_name);
  if (id < 0) return -1;
  for (int32_t k = 0; k < run->expert_count; ++k)
    if (run->model_ids[k] == id) return k;
  return -1;
}

int32_t SgCountPaths(const SgLine* line, int32_t from_column, int32_t to_column, int32_t k, int32_t limit) {
  if (from_column < 0 || to_column >= line->nodes->count || from_column >= to_column) return 0;
  // Edges only run towards higher columns, so one backward sweep counts every path.
  std::vector<int32_t> count(static_cast<size_t>(to_column - from_column + 1), 0);
  count.back() = 1;
  // An entry holds the number of paths from its column to the target. With edges 0 to 1, 0 to 2
  // and 1 to 2, column 2 has 1, column 1 has 1 and column 0 gets 1 + 1 = 2. Gap edges count as
  // well.
  for (int32_t c = to_column - 1; c >= from_column; --c) {
    GraphNode* n = SgNodeAt(line, c);
    if (!n) continue;
    int32_t sum = 0;
    // Path counts can multiply from column to column, so the sum stops at the limit and is stored
    // capped. A result equal to the limit means that many paths or more.
    for (int32_t i = 0; i < n->outgoing->count && sum < limit; ++i) {
      auto* e = reinterpret_cast<GraphEdge*>(DuArrayItems(n->outgoing)[i]);
      const SgHypothesis* h = SgEdgeHypothesis(e);
      if (h->source != -1 && h->source != k) continue;
      const int32_t to = SgNodeColumn(e->to);
      if (to > to_column) continue;
      sum += count[static_cast<size_t>(to - from_column)];
    }
    count[static_cast<size_t>(c - from_column)] = sum < limit ? sum : limit;
  }
  return count[0];
}

// Appends at the end without sorting, so callers must add the best candidate first for SgReadingOf
// to return it.
int SgAppendCandidate(SgHypothesis* h, int32_t k, const SgCandidate& values, SgCandidate** out) {
  if (out) *out = nullptr;
  const int32_t experts = h->line->run->expert_count;
  if (k < 0 || k >= experts) return 3;
  if (!h->results) {
    if (DuArrayCreateSized(experts, &h->results)) return 3;
    for (int32_t i = 0; i < experts; ++i) DuArrayItems(h->results)[i] = 0;
  }
  SgModelResult* r = SgResultOf(h, k);
  if (!r) {
    r = static_cast<SgModelResult*>(std::calloc(1, sizeof(SgModelResult)));
    if (!r || DuArrayCreate(&r->candidates)) {
      std::free(r);
      return 3;
    }
    r->hypothesis = h;
    r->expert = k;
    // Stored before the candidate is allocated: if that fails, the hypothesis already owns the
    // empty result, which SgCandidateCount reports as 0.
    DuArrayItems(h->results)[k] = V(r);
  }
  auto* c = static_cast<SgCandidate*>(std::malloc(sizeof(SgCandidate)));
  if (!c) return 3;
  *c = values;
  c->model_result = r;
  if (!c->reason_name) c->reason_name = "ok";
  if (DuArrayAppend(r->candidates, V(c))) {
    std::free(c);
    return 3;
  }
  if (out) *out = c;
  return 0;
}
