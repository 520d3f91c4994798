// Character finding: the records of one run (configuration, request, working state and
// result lattice), their life cycle, the entry and the coordinate mappers between the
// region, the stack frame and the rectified frame.
#pragma once

#include <cstdint>

#include "../image/im_transform.h"
#include "../image/image_array.h"

// ---- Configuration (the 33 module settings, copied into every run) ----
struct FcConfig {
  FcConfig* check;  // own address while alive
  int32_t stack_size;
  int32_t stack_increment;  // written by the entry: 2 for the first level step, 1 after
  int32_t min_gradient;
  int32_t add_mean_steps;
  int32_t stack_image_sh;  // stack height for two text rows
  int32_t stack_image_rh;  // stack height for one text row
  int32_t initial_height_dif;
  int32_t min_hsw_ratio;
  int32_t max_hsw_ratio;
  int32_t ideal_sw;
  int32_t allow_segment_adjustment;
  int32_t detect_ai_segments;
  int32_t detect_ai_min_pixel_value;
  int32_t detect_ai_max_pixel_value;
  int32_t detect_ai_min_nof_artificial_lines;
  int32_t need_plate_top_bottom;
  int32_t determine_image_quality;
  int32_t determine_noise_level;
  int32_t disable_contrast_estimation;
  int32_t disable_polarity_check;
  int32_t disable_segment_height_test;
  int32_t max_time;  // ms, -1 none
  int32_t disable_close_to_edge_test;
  int32_t enable_split_fallback;
  int32_t remove_small_components;
  int32_t split_large_components;
  int32_t desired_line_height;
  int32_t cfa_mask_used;  // 1..4, -1 none; adjusted to the region's position by the run
  int32_t must_be_black_gray_value;
  int32_t must_be_white_gray_value;
  int32_t min_percentage_black_pixels;
  int32_t min_percentage_white_pixels;
  int32_t enable_gle_cleaning;
};

// ---- Request (filled by the caller per region) ----
struct FcRequest {
  FcRequest* check;
  int32_t min_char_height;       // 12
  int32_t max_char_height;       // 30
  int32_t expected_char_height;  // -1; 0 or less unknown
  int32_t rows;                  // 1 or 2
  int32_t width_percentage;      // 100
  int32_t left_margin, right_margin;  // -1: a quarter of the width
  int32_t top_margin, bottom_margin;  // -1: a third of the height
};

// ---- Parts of the state ----
struct FcLevel {
  int32_t vertical_scale;    // percent of the region height
  int32_t horizontal_scale;  // percent of the region width
  int32_t done;
  int32_t short_runs;  // -1 before
  int32_t long_runs;   // -1 before
  int32_t valid;
  ImageArray cleaned;  // at the stack size
  ImageArray canvas;
  ImageArray raw_ternary;
};

struct FcComponentInfo {
  int32_t index;
  int32_t status;  // -1 at creation, 0 candidate, 1 accepted, negative rejection codes
  int32_t centre_x, centre_y;
  int32_t height, width;
  int32_t reserved1[2];
  int32_t contrast;            // -1 not measurable
  int32_t contrast_deviation;  // percent; -10000 without contrast
  int32_t line;                // -1 none
  int32_t reserved2[3];
  ImageComponent* component;  // into the state's component table
};

struct FcLine {
  float fit_top_slope, fit_top_intercept, fit_bottom_slope, fit_bottom_intercept;
  float top_slope, top_intercept, bottom_slope, bottom_intercept;  // the values used
  int32_t left, right;
  int32_t active;
  int32_t member_count;
  FcComponentInfo* members;  // copies
};

// Per stack row y: mean vote sum, sample count, left and right extension; then the border ends.
struct FcBorderRows {
  int32_t rows;
  int32_t* mean;
  int32_t* count;
  int32_t* left_extension;
  int32_t* right_extension;
  int32_t* visited;          // 1 once the walk sampled the row
  float* intercept;          // the line intercept that reached the row
  int32_t top_left_x, bottom_left_x, top_right_x, bottom_right_x;  // -1 unknown
};

struct FcLineRow {
  int32_t left, right;  // -1 before the warp stage
  int32_t top, bottom;  // rows of the line band (rectified)
  FcLine* line;         // the stack-frame line
  int32_t* starts;
  int32_t* ends;
  int32_t* start_strengths;  // 0..1000
  int32_t* end_strengths;
  int32_t start_count, end_count;
};

// Ten arrays of one entry per rectified column.
struct FcColumnRecords {
  int32_t width;
  int32_t* code;
  int32_t* marker;
  int32_t* dark_first;
  int32_t* dark_last;
  int32_t* class2_first;
  int32_t* class2_last;
  int32_t* class3_first;
  int32_t* class3_last;
  int32_t* light_run;
  int32_t* coded_count;  // coded columns from 0 up to this one
};

struct FcCutEntry {
  int32_t marker;
  int32_t column;
  int32_t marker_again;
};

struct FcDarknessProfile {
  int32_t line_count;
  int32_t width;
  int32_t* coverage;  // line_count x width, percent of band rows with ink
  int32_t* value;     // line_count x width, column values
  int32_t mean_low_coverage;  // of the first line
};

// ---- Result lattice ----
struct FcNode;
struct FcLattice;

struct FcBlob {
  int32_t top, left;  // relative to the node's window
  int32_t fill;       // percent
  int32_t contrast;
  ImageArray image;   // 0 ink, 255 else
};

struct FcCell {
  int32_t start_count;
  FcNode** starts;
  // Nearest columns with starting (ending) nodes: -1 when none before, the column count when none after.
  int32_t previous_start, next_start;
  int32_t end_count;
  FcNode** ends;
  int32_t previous_end, next_end;
};

// One text line: W + 2 cells, cell c + 1 for column c (cell 0 before column 0, cell W + 1 after W - 1).
struct FcLatticeRow {
  FcLattice* lattice;
  int32_t line;
  FcCell* cells;
};

struct FcNode {
  FcLatticeRow* row;
  int32_t start, end;  // columns of the rectified frame
  int32_t width;       // end - start + 1
  int32_t height;      // bottom - top + 1
  int32_t top, bottom;  // window rows
  int32_t inner_top, inner_bottom;
  int32_t full_height;
  int32_t blob_count;
  FcBlob* blobs;
  int32_t* blob_tops;
  int32_t* blob_lefts;
  int32_t* blob_fills;
  int32_t* blob_contrasts;
  ImageArray* blob_images;  // copies made when the lattice is finished
};

struct FcLattice {
  FcLattice* check;
  int32_t column_count;  // rectified width
  int32_t row_count;     // text lines
  FcLatticeRow* rows;
  int32_t node_count;
  FcNode** nodes;  // creation order
};

// Cell of column c (-1 .. W) in a lattice row.
inline FcCell* FcLatticeCell(const FcLatticeRow* row, int32_t column) { return &row->cells[column + 1]; }

// ---- Working state and result ----
struct FcState {
  FcState* check;
  // identity (set by the caller)
  int32_t* full_image_width;
  ImageArray* region;
  int32_t region_row_offset, region_column_offset;
  // margins
  int32_t left_margin, right_margin, top_margin, bottom_margin;
  // levels of grey
  int32_t dark_level, bright_level;
  uint8_t grey_table[256];
  uint8_t grey_table_valid;
  // region images
  ImageArray grey_region, normalised_region;
  // sizes
  int32_t region_height, region_width;
  int32_t contrast;  // -1 not estimated
  // scale levels
  int32_t min_char_height, max_char_height;  // adjusted
  int32_t next_level, level_count, valid_level_count;
  // Non-zero: the levels take the bright level on the grey region's own scale (the levels are
  // cut from the grey region), as the second look at a washed-out region does.
  int32_t own_scale_bright;
  FcLevel* levels;
  // votes (stack frame)
  ImageArray dark_count, removal_count, dark_votes, removal_votes, ternary_counts, flat_mask;
  int32_t always_flat_count;
  // stack images
  ImageArray run_classes, run_lengths, normalised_stack, input_stack;
  // heights and scales
  int32_t stack_min_height, stack_max_height, dominant_height;
  int32_t horizontal_scale, vertical_scale;  // percent, region to stack frame
  // components
  ImageArray ink_image;
  int32_t component_count;
  ImageComponent* components;
  int32_t info_count;
  FcComponentInfo* infos;
  FcDarknessProfile profile;
  // lines of the stack frame
  int32_t line_count;
  FcLine* lines;
  int32_t top_line, bottom_line;
  // plate borders
  FcBorderRows* border_rows;
  int32_t leftmost_centre, rightmost_centre;
  int32_t top_found, bottom_found, top_close, bottom_close;
  float top_slope, top_intercept, bottom_slope, bottom_intercept, top_border, bottom_border;
  int32_t stack_mean_line_height;
  // control
  int32_t first_call;  // starts 1
  int32_t progress;    // stage about to run; -1000 before the first
  int32_t last_result;
  // text extent (stack frame)
  int32_t leftmost_left, rightmost_right;
  // rectification
  ImTransform* transform;  // stack frame to rectified frame; see FcTakeTransform
  int32_t slant;
  int32_t line_row_count;
  FcLineRow* line_rows;  // top to bottom
  int32_t* row_labels;   // per rectified row: 1 band, 2 between, 3 above, 4 below
  int32_t text_left, text_right, first_line_top, last_line_bottom, mean_line_height;
  int32_t border_top_left, border_bottom_left, border_top_right, border_bottom_right;
  // cuts
  int32_t left_cut, right_cut;
  FcColumnRecords columns;
  // rectified images
  ImageArray rect_dark_votes;     // cleaned after the vote combination
  ImageArray rect_removal_votes;  // cleaned after the vote combination
  ImageArray combined_votes;
  ImageArray ternary;  // 0 mixed, 127 dark, 255 light
  ImageArray rect_grey;
  ImageArray rect_input;
  ImageArray horizontal_classes;
  ImageArray light_gap;
  ImageArray segmentation;
  ImageArray light_gap_spare;
  // per rectified row
  int32_t* row_dark;
  int32_t* row_mixed;
  // contrast maps
  ImageArray ink_level, background_level, difference;
  int32_t left_contrast, middle_contrast, right_contrast;
  // column values
  ImageArray column_values, verified_ink;
  // flags
  int32_t band_above, band_below, bright_bar, touches_top, touches_bottom;
  int32_t line_height_hundredths;  // hundredths of a region pixel
  int32_t contrast_excess;
  int32_t left_cut_found, right_cut_found;
  // cut candidate lists
  int32_t left_cut_count;
  FcCutEntry* left_cuts;
  int32_t right_cut_count;
  FcCutEntry* right_cuts;
  // result
  FcLattice* lattice;
};

struct FcPoint {
  int32_t x, y;
};

// ---- Module ----
// Reads the fc.config_* keys of the environment store into the module defaults.
void FcReadConfiguration();
// The module defaults (read-only after start-up).
const FcConfig& FcDefaults();

// ---- Records: 0, 1 no memory, 2 no out argument ----
int FcCreateConfig(FcConfig** out);
int FcCreateRequest(FcRequest** out);
int FcCreateState(FcState** out);
// Null is accepted (0); a wrong check word gives 7, 6 and 8.
int FcDestroyConfig(FcConfig* config);
int FcDestroyRequest(FcRequest* request);
int FcDestroyState(FcState* state);
// Hands the rectifying transform over to the caller, clearing the state's pointer.
ImTransform* FcTakeTransform(FcState* state);

// ---- Entry ----
// A two-row request whose levels found no text line is run once more, its expected character
// height raised to this share (per cent); the request comes back as it went in.
constexpr int32_t kFcTwoRowRetryPercent = 150;
int FcFindCharacters(FcConfig* config, FcRequest* request, FcState* state);
// Text height in region pixels; -1 when unknown. Returns 0 (8 for an invalid state).
int FcEstimateTextHeight(const FcState* state, int32_t* height);
// The width percentage that gives the characters of a plate seen turned about its upright axis
// their upright proportions, from the growth of the character heights along the line with the
// most characters (100 for a plate seen square on, or before the lines are found).
int32_t FcTurnedWidthPercent(const FcState* state);

// ---- Coordinate mappers: 0; 8 invalid state; 5 no scale or no transform ----
int FcStackToRegion(const FcState* state, double x, double y, FcPoint* out);
int FcRectifiedToRegion(const FcState* state, int32_t* x, int32_t* y);
int FcStackToRectified(const FcState* state, FcPoint* point);

// Lattice lifetime (the state frees its own).
void FcFreeLattice(FcLattice* lattice);
