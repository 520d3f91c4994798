/*
 * Creates, resets and frees the records of a run, and converts points between the region, stack
 * and rectified frames. Settings flow from the environment store into one set of defaults, which
 * is copied into each new configuration. A state owns its images, tables, transform and lattice;
 * creation marks the images invalid and then uses the same reset that later clears a state for
 * another run, so the release code must cope with empty records. The mappers need the scales, and
 * for the rectified frame the transform, that a reset clears.
 */
#include "fc_records.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../env/du.h"
#include "fc_internal.h"

namespace {

// Values are matched to FcConfig by position, so reordering or inserting a field there shifts
// every later default. The leading null is the check word, which each copy must replace with its
// own address.
FcConfig g_defaults = {nullptr, 10, 0,  5,  -1, 224, 112, 10, 66, 80, 35, 1,   0, 30, 255, 50, 1, 1,
                       0,       0,  0,  1,  -1, 0,   0,   0,  0,  0,  -1, 5,   240, 5, 10, 0};

struct ConfigKey {
  const char* name;
  int32_t FcConfig::*field;
};

// Pairs each key with a member pointer so that one loop can set any field. The check word is left
// out, so no key can overwrite it.
const ConfigKey kKeys[] = {
    {"fc.config_stack_size", &FcConfig::stack_size},
    {"fc.config_stack_increment", &FcConfig::stack_increment},
    {"fc.config_min_gradient", &FcConfig::min_gradient},
    {"fc.config_add_mean_steps", &FcConfig::add_mean_steps},
    {"fc.config_stack_image_sh", &FcConfig::stack_image_sh},
    {"fc.config_stack_image_rh", &FcConfig::stack_image_rh},
    {"fc.config_initial_height_dif", &FcConfig::initial_height_dif},
    {"fc.config_min_hsw_ratio", &FcConfig::min_hsw_ratio},
    {"fc.config_max_hsw_ratio", &FcConfig::max_hsw_ratio},
    {"fc.config_ideal_sw", &FcConfig::ideal_sw},
    {"fc.config_allow_segment_adjustment", &FcConfig::allow_segment_adjustment},
    {"fc.config_detect_ai_segments", &FcConfig::detect_ai_segments},
    {"fc.config_detect_ai_min_pixel_value", &FcConfig::detect_ai_min_pixel_value},
    {"fc.config_detect_ai_max_pixel_value", &FcConfig::detect_ai_max_pixel_value},
    {"fc.config_detect_ai_min_nof_artificial_lines", &FcConfig::detect_ai_min_nof_artificial_lines},
    {"fc.config_need_plate_top_bottom", &FcConfig::need_plate_top_bottom},
    {"fc.config_determine_image_quality", &FcConfig::determine_image_quality},
    {"fc.config_determine_noise_level", &FcConfig::determine_noise_level},
    {"fc.config_disable_contrast_estimation", &FcConfig::disable_contrast_estimation},
    {"fc.config_disable_polarity_check", &FcConfig::disable_polarity_check},
    {"fc.config_disable_segment_height_test", &FcConfig::disable_segment_height_test},
    {"fc.config_max_time", &FcConfig::max_time},
    {"fc.config_disable_close_to_edge_test", &FcConfig::disable_close_to_edge_test},
    {"fc.config_enable_split_fallback", &FcConfig::enable_split_fallback},
    {"fc.config_remove_small_components", &FcConfig::remove_small_components},
    {"fc.config_split_large_components", &FcConfig::split_large_components},
    {"fc.config_desired_line_height", &FcConfig::desired_line_height},
    {"fc.config_cfa_mask_used", &FcConfig::cfa_mask_used},
    {"fc.config_must_be_black_gray_value", &FcConfig::must_be_black_gray_value},
    {"fc.config_must_be_white_gray_value", &FcConfig::must_be_white_gray_value},
    {"fc.config_min_percentage_black_pixels", &FcConfig::min_percentage_black_pixels},
    {"fc.config_min_percentage_white_pixels", &FcConfig::min_percentage_white_pixels},
    {"fc.config_enable_gle_cleaning", &FcConfig::enable_gle_cleaning},
};
// Catches an entry lost from or added to the table. It does not notice a new FcConfig field that
// has no key.
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 33);

// Leaves the array marked invalid, so a second call on the same field frees nothing and the reset
// functions can be repeated.
void FreeImage(ImageArray* a) {
  if (ImArrayValid(*a)) ImFreeArray(a);
  *a = kImInvalidArray;
}

}  // namespace

// Configurations that already exist keep their copied values, so this has to run before
// FcCreateConfig for the keys to take effect.
void FcReadConfiguration() {
  for (const ConfigKey& key : kKeys) {
    int32_t value = 0;
    // A failed lookup leaves the current default standing. On a second call, that is the value
    // from the previous read, not the built-in one.
    if (DuEnvGetInt(key.name, &value) == 0) g_defaults.*(key.field) = value;
  }
}

const FcConfig& FcDefaults() { return g_defaults; }

int FcCreateConfig(FcConfig** out) {
  if (!out) return 2;
  *out = nullptr;
  auto* config = static_cast<FcConfig*>(std::malloc(sizeof(FcConfig)));
  if (!config) return 1;
  *config = g_defaults;
  // Must follow the copy, which brings in the null check word of the defaults.
  config->check = config;
  *out = config;
  return 0;
}

// The memory from malloc is not cleared; the full initialiser sets every field, with the new
// record's own address as check word.
int FcCreateRequest(FcRequest** out) {
  if (!out) return 2;
  *out = nullptr;
  auto* request = static_cast<FcRequest*>(std::malloc(sizeof(FcRequest)));
  if (!request) return 1;
  *request = FcRequest{request, 12, 30, -1, 1, 100, -1, -1, -1, -1};
  *out = request;
  return 0;
}

// Keeps the grey regions, the count and vote images and the scale levels, which FcDestroyState
// frees separately. It is also run on a newly created state, so every pointer must be null or
// owned, every count must fit its table and every image must be valid or marked invalid.
void FcResetLaterStages(FcState* s) {
  // Everything from the stack images on: a repeated run refills these.
  FreeImage(&s->flat_mask);
  FreeImage(&s->run_classes);
  FreeImage(&s->run_lengths);
  FreeImage(&s->normalised_stack);
  FreeImage(&s->input_stack);
  s->stack_min_height = s->stack_max_height = 0;
  // FcEstimateTextHeight reads -1 as no height measured, and the zero scales below make the
  // mappers return 5 instead of dividing by zero.
  s->dominant_height = -1;
  s->horizontal_scale = s->vertical_scale = 0;
  // Line rows still point at the stack-frame lines freed here. That is harmless only because
  // FcFreeLineRows further down never follows those pointers.
  FcResetComponents(s);
  std::free(s->profile.coverage);
  std::free(s->profile.value);
  s->profile = FcDarknessProfile{0, 0, nullptr, nullptr, 0};
  if (s->border_rows) {
    std::free(s->border_rows->mean);
    std::free(s->border_rows->count);
    std::free(s->border_rows->left_extension);
    std::free(s->border_rows->right_extension);
    std::free(s->border_rows->visited);
    std::free(s->border_rows->intercept);
    std::free(s->border_rows);
    s->border_rows = nullptr;
  }
  s->leftmost_centre = s->rightmost_centre = -1;
  s->top_found = s->bottom_found = s->top_close = s->bottom_close = 0;
  // Zero would describe a level line through the origin, so FLT_MAX is used for borders that have
  // no line yet.
  s->top_slope = s->top_intercept = s->bottom_slope = s->bottom_intercept = FLT_MAX;
  s->top_border = s->bottom_border = FLT_MAX;
  // A transform handed out by FcTakeTransform is already null here, so it outlives the reset.
  if (s->transform) ImDestroyTransform(s->transform);
  s->transform = nullptr;
  s->slant = 0;
  FcFreeLineRows(s);
  std::free(s->row_labels);
  s->row_labels = nullptr;
  s->text_left = s->text_right = s->first_line_top = s->last_line_bottom = -1;
  s->mean_line_height = 0;
  s->border_top_left = s->border_bottom_left = s->border_top_right = s->border_bottom_right = -1;
  s->left_cut = s->right_cut = -1;
  FcFreeColumnRecords(&s->columns);
  // The same list stands in FcCreateState. A new rectified image has to be added to both, or it is
  // either freed before being marked invalid or never released.
  ImageArray* rectified[] = {&s->rect_dark_votes, &s->rect_removal_votes, &s->combined_votes, &s->ternary,
                             &s->rect_grey,       &s->rect_input,         &s->horizontal_classes,
                             &s->light_gap,       &s->segmentation,       &s->light_gap_spare,
                             &s->ink_level,       &s->background_level,   &s->difference,
                             &s->column_values,   &s->verified_ink};
  for (ImageArray* a : rectified) FreeImage(a);
  std::free(s->row_dark);
  std::free(s->row_mixed);
  s->row_dark = s->row_mixed = nullptr;
  s->left_contrast = s->middle_contrast = s->right_contrast = 0;
  s->band_above = s->band_below = s->bright_bar = s->touches_top = s->touches_bottom = 0;
  s->line_height_hundredths = 0;
  s->contrast_excess = 0;
  s->left_cut_found = s->right_cut_found = 0;
  std::free(s->left_cuts);
  std::free(s->right_cuts);
  s->left_cuts = s->right_cuts = nullptr;
  s->left_cut_count = s->right_cut_count = 0;
  FcFreeLattice(s->lattice);
  s->lattice = nullptr;
}

// Drops the ink image, the component table and everything built on it, including the text lines,
// while the stack images and scales stay.
void FcResetComponents(FcState* s) {
  FreeImage(&s->ink_image);
  if (s->components) FreeImageComponents(s->component_count, s->components);
  s->components = nullptr;
  s->component_count = 0;
  std::free(s->infos);
  s->infos = nullptr;
  s->info_count = 0;
  // Each line owns copies of its member records, so these go before the line table that holds
  // their pointers.
  for (int32_t i = 0; i < s->line_count; ++i) std::free(s->lines[i].members);
  std::free(s->lines);
  s->lines = nullptr;
  s->line_count = 0;
  s->top_line = s->bottom_line = -1;
  s->leftmost_left = s->rightmost_right = -1;
  s->stack_mean_line_height = 0;
}

void FcFreeLineRows(FcState* s) {
  for (int32_t i = 0; i < s->line_row_count; ++i) {
    FcLineRow& r = s->line_rows[i];
    std::free(r.starts);
    std::free(r.ends);
    std::free(r.start_strengths);
    std::free(r.end_strengths);
  }
  std::free(s->line_rows);
  s->line_rows = nullptr;
  s->line_row_count = 0;
}

// The record is embedded in the state, so only its arrays are freed, and the zero width goes with
// the null pointers.
void FcFreeColumnRecords(FcColumnRecords* c) {
  int32_t** arrays[] = {&c->code,        &c->marker,      &c->dark_first,  &c->dark_last, &c->class2_first,
                        &c->class2_last, &c->class3_first, &c->class3_last, &c->light_run, &c->coded_count};
  for (int32_t** a : arrays) {
    std::free(*a);
    *a = nullptr;
  }
  c->width = 0;
}

void FcFreeLevels(FcState* s) {
  // The test on the table covers a level count that was set while no table exists.
  for (int32_t i = 0; i < s->level_count && s->levels; ++i) {
    FreeImage(&s->levels[i].cleaned);
    FreeImage(&s->levels[i].canvas);
    FreeImage(&s->levels[i].raw_ternary);
  }
  std::free(s->levels);
  s->levels = nullptr;
  s->level_count = 0;
}

int FcCreateState(FcState** out) {
  if (!out) return 2;
  *out = nullptr;
  // Zeroed memory gives null pointers and zero counts, which the reset at the end relies on. The
  // caller's region and image width pointers also start null.
  auto* s = static_cast<FcState*>(std::calloc(1, sizeof(FcState)));
  if (!s) return 1;
  s->check = s;
  s->region_row_offset = s->region_column_offset = 0;
  s->left_margin = s->right_margin = s->top_margin = s->bottom_margin = -1;
  s->dark_level = s->bright_level = -1;
  s->grey_region = s->normalised_region = kImInvalidArray;
  s->region_height = s->region_width = 0;
  s->contrast = -1;
  s->min_char_height = s->max_char_height = -1;
  s->next_level = 0;
  // The first five are freed by FcDestroyState, the other six by the two reset functions. All need
  // the invalid mark before the reset below asks whether they are valid.
  ImageArray* images[] = {&s->dark_count, &s->removal_count, &s->dark_votes, &s->removal_votes, &s->ternary_counts,
                          &s->flat_mask,  &s->run_classes,   &s->run_lengths, &s->normalised_stack,
                          &s->input_stack, &s->ink_image};
  for (ImageArray* a : images) *a = kImInvalidArray;
  ImageArray* rectified[] = {&s->rect_dark_votes, &s->rect_removal_votes, &s->combined_votes, &s->ternary,
                             &s->rect_grey,       &s->rect_input,         &s->horizontal_classes,
                             &s->light_gap,       &s->segmentation,       &s->light_gap_spare,
                             &s->ink_level,       &s->background_level,   &s->difference,
                             &s->column_values,   &s->verified_ink};
  for (ImageArray* a : rectified) *a = kImInvalidArray;
  s->first_call = 1;
  s->progress = -1000;
  s->last_result = 0;
  // Supplies the remaining start values, such as -1 and FLT_MAX, so a new state and a reset one
  // agree on them.
  FcResetLaterStages(s);
  *out = s;
  return 0;
}

int FcDestroyConfig(FcConfig* config) {
  if (!config) return 0;
  // The word holds the record's own address, so a configuration copied by plain assignment is
  // refused here: its word still names the original.
  if (config->check != config) return 7;
  config->check = nullptr;
  std::free(config);
  return 0;
}

int FcDestroyRequest(FcRequest* request) {
  if (!request) return 0;
  if (request->check != request) return 6;
  request->check = nullptr;
  std::free(request);
  return 0;
}

// The region and the image width pointer belong to the caller and are not freed.
int FcDestroyState(FcState* s) {
  if (!s) return 0;
  if (s->check != s) return 8;
  s->check = nullptr;
  FcResetLaterStages(s);
  FcFreeLevels(s);
  FreeImage(&s->grey_region);
  FreeImage(&s->normalised_region);
  ImageArray* images[] = {&s->dark_count, &s->removal_count, &s->dark_votes, &s->removal_votes,
                          &s->ternary_counts};
  for (ImageArray* a : images) FreeImage(a);
  std::free(s);
  return 0;
}

// The caller must destroy the result. Afterwards the mappers to and from the rectified frame
// return 5, and FcEstimateTextHeight gives -1 once text lines are set, so map points first.
ImTransform* FcTakeTransform(FcState* state) {
  if (!state || state->check != state) return nullptr;
  ImTransform* t = state->transform;
  state->transform = nullptr;
  return t;
}

void FcFreeLattice(FcLattice* lattice) {
  if (!lattice) return;
  lattice->check = nullptr;
  // Nodes are freed once, through this list. The cells refer to nodes as well, so below only their
  // pointer arrays are released.
  for (int32_t i = 0; i < lattice->node_count; ++i) FcFreeNode(lattice->nodes[i]);
  std::free(lattice->nodes);
  for (int32_t r = 0; r < lattice->row_count; ++r) {
    FcLatticeRow& row = lattice->rows[r];
    // Accepts a lattice whose rows were not all given cells.
    if (!row.cells) continue;
    // Two cells more than columns: with 200 columns the indices run from 0 to 201, the outer two
    // standing before the first and after the last column.
    for (int32_t c = 0; c < lattice->column_count + 2; ++c) {
      std::free(row.cells[c].starts);
      std::free(row.cells[c].ends);
    }
    std::free(row.cells);
  }
  std::free(lattice->rows);
  std::free(lattice);
}

void FcFreeNode(FcNode* node) {
  if (!node) return;
  for (int32_t b = 0; b < node->blob_count; ++b) {
    FreeImage(&node->blobs[b].image);
    // These are separate copies with their own pixels, and the array is null until they are made,
    // while blobs must exist whenever the count is above zero.
    if (node->blob_images) FreeImage(&node->blob_images[b]);
  }
  std::free(node->blobs);
  std::free(node->blob_images);
  std::free(node->blob_tops);
  std::free(node->blob_lefts);
  std::free(node->blob_fills);
  std::free(node->blob_contrasts);
  std::free(node);
}

// ---- Coordinate mappers ----

int FcStackToRegion(const FcState* state, double x, double y, FcPoint* out) {
  if (!state || state->check != state) return 8;
  if (state->horizontal_scale <= 0 || state->vertical_scale <= 0) return 5;
  if (out) {
    // The scale is a percentage from region to stack, so the way back divides: at 150, x = 100
    // gives 66.67, and the cast cuts it to 66. A null out still gets the checks.
    out->x = static_cast<int32_t>(x * 100.0 / state->horizontal_scale);
    out->y = static_cast<int32_t>(y * 100.0 / state->vertical_scale);
  }
  return 0;
}

int FcRectifiedToRegion(const FcState* state, int32_t* x, int32_t* y) {
  if (!state || state->check != state) return 8;
  if (state->horizontal_scale <= 0 || state->vertical_scale <= 0 || !state->transform) return 5;
  if (!x || !y) return 0;
  // Kept as doubles through both steps, so the fraction from the inverse transform is not lost
  // before scaling.
  double px = *x, py = *y;
  ImTransformPointsInverse(state->transform, &px, &py, 1);
  FcPoint p{};
  // The result can be ignored because its failure cases were already tested above.
  FcStackToRegion(state, px, py, &p);
  *x = p.x;
  *y = p.y;
  return 0;
}

int FcStackToRectified(const FcState* state, FcPoint* point) {
  if (!state || state->check != state) return 8;
  if (!state->transform) return 5;
  if (!point) return 0;
  double px = point->x, py = point->y;
  ImTransformPoints(state->transform, &px, &py, 1);
  // Rounds to the nearest pixel, halves upwards: 12.5 gives 13 and -2.5 gives -2. A bare cast
  // would pull both towards zero.
  point->x = static_cast<int32_t>(std::floor(px + 0.5));
  point->y = static_cast<int32_t>(std::floor(py + 0.5));
  return 0;
}

// The height is set to -1 first, so each early return of 0 means unknown, not measured.
int FcEstimateTextHeight(const FcState* state, int32_t* height) {
  if (height) *height = -1;
  if (!state || state->check != state) return 8;
  if (!height || state->dominant_height == -1) return 0;
  // Without text lines, a band of the dominant height is centred in the stack frame and mapped
  // back. With 112 rows, height 40 and scale 200, rows 36 and 75 become 18 and 37, giving 19.
  if (state->first_line_top == -1) {
    int32_t hs = state->dark_votes.height, ws = state->dark_votes.width;
    if (hs <= 0) return 0;
    int32_t h = state->dominant_height;
    int32_t y0 = hs / 2 - h / 2, y1 = y0 + h - 1;
    FcPoint a{}, b{};
    if (FcStackToRegion(state, ws / 2, y0, &a) || FcStackToRegion(state, ws / 2, y1, &b)) return 0;
    *height = b.y - a.y;
    return 0;
  }
  // Both ends are taken at the middle column of the text and mapped separately, since the
  // transform may move them differently. With several lines the span runs from the top of the
  // first to the bottom of the last.
  int32_t column = (state->text_left + state->text_right) / 2;
  int32_t xt = column, yt = state->first_line_top, xb = column, yb = state->last_line_bottom;
  if (FcRectifiedToRegion(state, &xt, &yt) || FcRectifiedToRegion(state, &xb, &yb)) return 0;
  *height = yb - yt;
  return 0;
}
