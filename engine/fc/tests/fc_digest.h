// A 64-bit digest of everything a character-finding run leaves behind: the code, the stage
// reached, the scalars of the state, every image, the components, lines, transform and lattice.
#pragma once

#include <cstdint>
#include <cstring>

#include "fc_internal.h"

namespace fctest {

// Folds the results of a run into one 64-bit number, so that two runs can be compared with a
// single equality. Digest holds the running hash; each call mixes bytes into it and nothing resets
// it, so the result depends on the values and on their order. DigestRun feeds the state through it
// in a fixed sequence, with DigestLine for the text lines, so adding, dropping or moving a field
// there alters the digests. Values go in as raw bytes: floating-point numbers must agree to the
// last bit, and the machine's byte order counts.
class Digest {
 public:
  // One FNV-1a step per byte: exclusive-or first, then a multiplication that wraps modulo 2^64. A
  // length of 0 leaves the hash as it was.
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  // Each integer goes in as eight bytes whatever its own type, so a field keeps its digest when
  // only its type is widened.
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  void Real(double v) { Bytes(&v, sizeof v); }
  // Size and kind go in first, so equal bytes in another shape give different input, and an empty
  // image adds just those three numbers. Rows are read through their pointers for exactly width
  // samples, which keeps padding behind a row out.
  void Image(const ImageArray& a) {
    Int(a.width), Int(a.height), Int(a.kind);
    if (a.width <= 0 || a.height <= 0) return;
    uint8_t** planes8[] = {a.grey8, a.red8, a.green8, a.blue8};
    uint16_t** planes16[] = {a.grey16, a.red16, a.green16, a.blue16};
    for (uint8_t** rows : planes8)
      if (rows)
        for (int y = 0; y < a.height; ++y) Bytes(rows[y], static_cast<size_t>(a.width));
    for (uint16_t** rows : planes16)
      if (rows)
        for (int y = 0; y < a.height; ++y) Bytes(rows[y], static_cast<size_t>(a.width) * 2);
  }
  // A null array adds -1 and an empty one 0, so the two stay distinct.
  void Ints(const int32_t* p, int64_t n) {
    Int(p ? n : -1);
    if (p && n > 0) Bytes(p, static_cast<size_t>(n) * 4);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

// The fields are gathered into an array of floats, so no padding of the struct gets into the hash.
inline void DigestLine(Digest& d, const FcLine& line) {
  const float f[] = {line.fit_top_slope, line.fit_top_intercept, line.fit_bottom_slope, line.fit_bottom_intercept,
                     line.top_slope,     line.top_intercept,     line.bottom_slope,     line.bottom_intercept};
  d.Bytes(f, sizeof f);
  d.Int(line.left), d.Int(line.right), d.Int(line.active), d.Int(line.member_count);
}

// The state itself must not be null, while the arrays and objects checked below may be.
inline uint64_t DigestRun(int code, const FcState* s) {
  Digest d;
  d.Int(code), d.Int(s->progress), d.Int(s->last_result);
  const int32_t scalars[] = {s->left_margin, s->right_margin, s->top_margin, s->bottom_margin, s->dark_level,
                             s->bright_level, s->grey_table_valid, s->region_height, s->region_width, s->contrast,
                             s->min_char_height, s->max_char_height, s->next_level, s->level_count,
                             s->valid_level_count, s->always_flat_count, s->stack_min_height, s->stack_max_height,
                             s->dominant_height, s->horizontal_scale, s->vertical_scale, s->component_count,
                             s->info_count, s->line_count, s->top_line, s->bottom_line, s->leftmost_centre,
                             s->rightmost_centre, s->top_found, s->bottom_found, s->top_close, s->bottom_close,
                             s->stack_mean_line_height, s->leftmost_left, s->rightmost_right, s->slant,
                             s->line_row_count, s->text_left, s->text_right, s->first_line_top,
                             s->last_line_bottom, s->mean_line_height, s->border_top_left, s->border_bottom_left,
                             s->border_top_right, s->border_bottom_right, s->left_cut, s->right_cut,
                             s->left_contrast, s->middle_contrast, s->right_contrast, s->band_above, s->band_below,
                             s->bright_bar, s->touches_top, s->touches_bottom, s->line_height_hundredths,
                             s->contrast_excess, s->left_cut_found, s->right_cut_found, s->left_cut_count,
                             s->right_cut_count};
  d.Bytes(scalars, sizeof scalars);
  // The table counts only when its flag is set. The flag is among the scalars above, so gaining or
  // losing the table still shows.
  if (s->grey_table_valid) d.Bytes(s->grey_table, sizeof s->grey_table);
  const float borders[] = {s->top_slope, s->top_intercept, s->bottom_slope, s->bottom_intercept, s->top_border,
                           s->bottom_border};
  d.Bytes(borders, sizeof borders);
  const ImageArray* images[] = {&s->grey_region, &s->normalised_region, &s->dark_count, &s->removal_count,
                                &s->dark_votes, &s->removal_votes, &s->ternary_counts, &s->flat_mask,
                                &s->run_classes, &s->run_lengths, &s->normalised_stack, &s->input_stack,
                                &s->ink_image, &s->rect_dark_votes, &s->rect_removal_votes, &s->combined_votes,
                                &s->ternary, &s->rect_grey, &s->rect_input, &s->horizontal_classes, &s->light_gap,
                                &s->segmentation, &s->light_gap_spare, &s->ink_level, &s->background_level,
                                &s->difference, &s->column_values, &s->verified_ink};
  for (const ImageArray* a : images) d.Image(*a);
  // With a null array the loop does not run, but level_count has already gone in with the scalars.
  for (int i = 0; s->levels && i < s->level_count; ++i) {
    const FcLevel& l = s->levels[i];
    d.Int(l.vertical_scale), d.Int(l.horizontal_scale), d.Int(l.done), d.Int(l.short_runs), d.Int(l.long_runs);
    d.Int(l.valid);
    d.Image(l.cleaned), d.Image(l.canvas), d.Image(l.raw_ternary);
  }
  for (int i = 0; s->components && i < s->component_count; ++i) {
    const ImageComponent& c = s->components[i];
    // Picked field by field because the struct also holds the pixels pointer, and an address can
    // differ between equal runs.
    const int32_t box[] = {c.count, c.width, c.height, c.left, c.top, c.right, c.bottom};
    d.Bytes(box, sizeof box);
    // Pixels are stored as x, y pairs, so 5 pixels give 10 integers. The product is taken in 64
    // bits so that a large count cannot overflow.
    d.Ints(c.pixels, c.pixels ? int64_t{c.count} * 2 : 0);
  }
  for (int i = 0; s->infos && i < s->info_count; ++i) {
    const FcComponentInfo& c = s->infos[i];
    const int32_t v[] = {c.index, c.status, c.centre_x, c.centre_y, c.height, c.width, c.contrast,
                         c.contrast_deviation, c.line};
    d.Bytes(v, sizeof v);
  }
  for (int i = 0; s->lines && i < s->line_count; ++i) DigestLine(d, s->lines[i]);
  for (int i = 0; s->line_rows && i < s->line_row_count; ++i) {
    const FcLineRow& r = s->line_rows[i];
    d.Int(r.left), d.Int(r.right), d.Int(r.top), d.Int(r.bottom);
    d.Ints(r.starts, r.start_count), d.Ints(r.start_strengths, r.start_count);
    d.Ints(r.ends, r.end_count), d.Ints(r.end_strengths, r.end_count);
  }
  if (s->transform) {
    const ImTransform* t = s->transform;
    const int32_t v[] = {t->source_width, t->source_height, t->inner_width, t->inner_height, t->top,
                         t->bottom, t->left, t->right, t->interpolation, t->canvas_width, t->canvas_height};
    d.Bytes(v, sizeof v);
    d.Bytes(t->x, sizeof t->x), d.Bytes(t->y, sizeof t->y);
    const double m[] = {t->aX, t->bX, t->dY, t->eY, t->g, t->h};
    d.Bytes(m, sizeof m);
  } else {
    // A marker for a missing transform, so that its absence also enters the hash; -9 below does
    // the same for the lattice.
    d.Int(-7);
  }
  const FcColumnRecords& c = s->columns;
  int32_t* column_arrays[] = {c.code, c.marker, c.dark_first, c.dark_last, c.class2_first,
                              c.class2_last, c.class3_first, c.class3_last, c.light_run, c.coded_count};
  // Each array has one entry per column; a null one adds -1 through Ints.
  for (int32_t* a : column_arrays) d.Ints(a, c.width);
  for (int i = 0; s->left_cuts && i < s->left_cut_count; ++i) d.Bytes(&s->left_cuts[i], sizeof(FcCutEntry));
  for (int i = 0; s->right_cuts && i < s->right_cut_count; ++i) d.Bytes(&s->right_cuts[i], sizeof(FcCutEntry));
  if (const FcLattice* l = s->lattice) {
    d.Int(l->column_count), d.Int(l->row_count), d.Int(l->node_count);
    for (int i = 0; i < l->node_count; ++i) {
      const FcNode* n = l->nodes[i];
      // The row pointer is followed to its line number, since the address itself would not repeat
      // from run to run.
      const int32_t v[] = {n->row->line, n->start, n->end, n->width, n->height, n->top, n->bottom,
                           n->inner_top, n->inner_bottom, n->full_height, n->blob_count};
      d.Bytes(v, sizeof v);
      for (int b = 0; b < n->blob_count; ++b) {
        const FcBlob& blob = n->blobs[b];
        d.Int(blob.top), d.Int(blob.left), d.Int(blob.fill), d.Int(blob.contrast);
        d.Image(blob.image);
        if (n->blob_images) d.Image(n->blob_images[b]);
      }
    }
    for (int r = 0; r < l->row_count; ++r)
      for (int col = -1; col <= l->column_count; ++col) {
        // The columns run from -1 to column_count, one cell beyond each end, so 3 columns give 5
        // cells in a row. FcLatticeCell has to accept both outer positions.
        const FcCell* cell = FcLatticeCell(&l->rows[r], col);
        d.Int(cell->start_count), d.Int(cell->end_count), d.Int(cell->previous_start), d.Int(cell->next_start);
        d.Int(cell->previous_end), d.Int(cell->next_end);
      }
  } else {
    d.Int(-9);
  }
  return d.value();
}

}  // namespace fctest
