// The segmentation graph built from character finding's hypothesis lattice.
#include <algorithm>
#include <cstdlib>

#include "../fc/fc_records.h"
#include "sg_graph.h"
#include "sg_line_ends.h"

namespace {

// An invalid source is no failure: the target stays kImInvalidArray and 0 is returned. Only a
// valid source whose copy cannot be made gives 3.
int CopyImage(const ImageArray& source, ImageArray* target) {
  *target = kImInvalidArray;
  if (!ImArrayValid(source)) return 0;
  *target = ImCopyArray(source);
  return ImArrayValid(*target) ? 0 : 3;
}

// The count is written only after the array is filled, so a failed allocation leaves 0 and null,
// never a count without entries. No cuts at all is a success with the same empty output.
int CopyCuts(int32_t count, const FcCutEntry* source, int32_t* out_count, SgCutCandidate** out) {
  *out_count = 0;
  *out = nullptr;
  if (count <= 0 || !source) return 0;
  *out = static_cast<SgCutCandidate*>(std::calloc(static_cast<size_t>(count), sizeof(SgCutCandidate)));
  if (!*out) return 3;
  for (int32_t i = 0; i < count; ++i) (*out)[i] = {source[i].marker, source[i].column, source[i].marker_again};
  *out_count = count;
  return 0;
}

// The outer end of the plate's found borders, -1 when neither border is known there.
int32_t FrameEnd(const FcState* state, int32_t top_column, int32_t bottom_column, bool left) {
  // A column counts only when its border was found; otherwise -1 makes the other border decide
  // alone.
  const int32_t top = state->top_found ? top_column : -1;
  const int32_t bottom = state->bottom_found ? bottom_column : -1;
  if (top < 0) return bottom;
  if (bottom < 0) return top;
  // The outer of the two corners wins: for columns 12 and 15 the left end is 12 and the right end
  // 15.
  return left ? std::min(top, bottom) : std::max(top, bottom);
}

}  // namespace

// Turns one lattice row into a line of the run: nodes become hypotheses, then gaps join them, then
// the line's ends are treated. A failure returns 3 with the out line null and leaves what was
// already appended in the run, so the caller has to destroy the run.
int SgBuildLine(SgExpertRun* run, const FcLattice* lattice, int32_t row_index, int32_t top, int32_t bottom,
                SgLine** out) {
  *out = nullptr;
  SgLine* line = nullptr;
  if (SgAppendLine(run, top, bottom, &line)) return 3;
  const FcLatticeRow* row = &lattice->rows[row_index];
  const int32_t width = lattice->column_count;
  for (int32_t a = 0; a < width; ++a) {
    const FcCell* cell = FcLatticeCell(row, a);
    for (int32_t i = 0; i < cell->start_count; ++i) {
      const FcNode* node = cell->starts[i];
      const int32_t b = node->end;
      SgHypothesis* h = nullptr;
      if (SgAddHypothesis(line, a, b, node->top, node->bottom, 0, -1, &h)) return 3;
      if (!h) continue;  // a column range the graph cannot hold
      // A hypothesis that already has pieces keeps them, so blobs are not added twice.
      if (!h->empty && SgPieceCount(h) == 0) {
        for (int32_t j = 0; j < node->blob_count; ++j) {
          const FcBlob& blob = node->blobs[j];
          ImageArray copy = ImCopyArray(blob.image);
          if (!ImArrayValid(copy)) return 3;
          // Blob rows count from the node's top and blob columns from its start: a blob at row 3
          // of a node with top 20 lands on row 23.
          if (SgAddPiece(h, copy, blob.top + node->top, blob.left + a, blob.fill, blob.contrast)) return 3;
        }
        // A node without blobs has no ink to read and serves as a gap.
        if (SgPieceCount(h) == 0) SgMakeGap(h);
      }
      // Node columns can reach past the image, so the marking is clipped to 0..image_width - 1.
      for (int32_t c = a < 0 ? 0 : a; c <= b && c < run->image_width; ++c) line->covered[c] = 1;
    }
  }
  // Gaps from every end column to the next start column.
  for (int32_t c = 0; c < width; ++c) {
    if (FcLatticeCell(row, c)->end_count == 0) continue;
    // The search begins at c + 1, so a gap spans at least one step: an end at column 10 with the
    // next start at 14 gives a gap 10..14.
    int32_t n = c + 1;
    while (n < width && FcLatticeCell(row, n)->start_count == 0) ++n;
    // Leaving the loop is enough: the next start never moves left as c grows, so later end columns
    // would fail the same test.
    if (n >= width || n >= run->image_width) break;
    // A hypothesis starting on this very column already carries the path on, so no gap is needed.
    if (FcLatticeCell(row, c)->start_count > 0) continue;
    SgHypothesis* gap = nullptr;
    if (SgAddHypothesis(line, c, n, -1, -1, 1, -1, &gap)) return 3;
  }
  line->top = top;
  line->bottom = bottom;
  // Both steps run once the line's hypotheses and gaps are all in place.
  if (SgGapEndStrays(line) || SgSkipEndStrokes(line)) return 3;
  *out = line;
  return 0;
}

// On success the caller gets the run; on any failure the out pointer stays null. A missing state
// or lattice also gives 3, so that code does not always mean memory ran out.
int SgBuildGraph(const FcState* state, int32_t country_count, const int32_t* model_ids, int32_t expert_count,
                 int32_t polarity, int32_t rows, SgExpertRun** out) {
  *out = nullptr;
  if (!state || !state->lattice) return 3;
  const FcLattice* lattice = state->lattice;
  // The rectified image sets the width when there is one; the lattice's column count only stands
  // in for it.
  const int32_t width = ImArrayValid(state->rect_grey) ? state->rect_grey.width : lattice->column_count;
  SgExpertRun* run = nullptr;
  if (SgCreateRun(width, model_ids, expert_count, &run)) return 3;
  int rc = CopyImage(state->rect_grey, &run->grey);
  // Once one copy has failed, rc stays set and the remaining copies are skipped.
  rc = rc ? rc : CopyImage(state->segmentation, &run->segmentation);
  rc = rc ? rc : CopyImage(state->rect_dark_votes, &run->dark_votes);
  rc = rc ? rc : CopyImage(state->combined_votes, &run->combined_votes);
  rc = rc ? rc : CopyImage(state->verified_ink, &run->verified_ink);
  rc = rc ? rc : CopyImage(state->horizontal_classes, &run->run_classes);
  rc = rc ? rc : CopyCuts(state->left_cut_count, state->left_cuts, &run->left_cut_count, &run->left_cuts);
  rc = rc ? rc : CopyCuts(state->right_cut_count, state->right_cuts, &run->right_cut_count, &run->right_cuts);
  if (rc) {
    SgDestroyExpertRun(run);
    return 3;
  }
  run->first_line_top = state->first_line_top;
  run->last_line_bottom = state->last_line_bottom;
  run->left_cut_found = state->left_cut_found;
  run->left_cut_column = state->left_cut;
  run->right_cut_found = state->right_cut_found;
  run->right_cut_column = state->right_cut;
  run->country_count = country_count;
  run->polarity = polarity;
  run->rows = rows;
  run->band_above = state->band_above;
  run->text_touches_top = state->touches_top;
  run->band_below = state->band_below;
  run->text_touches_bottom = state->touches_bottom;
  run->bright_bar = state->bright_bar;
  run->line_height = state->line_height_hundredths;
  run->plate_top_found = state->top_found;
  run->plate_bottom_found = state->bottom_found;
  run->plate_left = FrameEnd(state, state->border_top_left, state->border_bottom_left, true);
  run->plate_right = FrameEnd(state, state->border_top_right, state->border_bottom_right, false);
  for (int32_t i = 0; i < lattice->row_count; ++i) {
    // A lattice row without a matching line row gets 0 for both top and bottom.
    const int32_t top = i < state->line_row_count ? state->line_rows[i].top : 0;
    const int32_t bottom = i < state->line_row_count ? state->line_rows[i].bottom : 0;
    SgLine* line = nullptr;
    if (SgBuildLine(run, lattice, i, top, bottom, &line)) {
      SgDestroyExpertRun(run);
      return 3;
    }
  }
  *out = run;
  return 0;
}
