// The segment library: candidate plate regions of a pass image, found on a pyramid of
// reduced copies (characters about 13 pixels high in the level that fits them), from
// stroke maps, box detectors over integral images, blobs, and tracks across the levels.
#pragma once

#include <cstdint>

#include "../image/im_geometry.h"
#include "../image/image_array.h"
#include "segment_version.h"

struct ImTransform;

constexpr int32_t kSegmentLevelCount = 10;

// Codes of SegmentFindCandidates and the creators.
enum SegmentCode : int32_t {
  kSegmentOk = 0,
  kSegmentNoMemory = 3,
  kSegmentBadArgument = 9,  // null list or parameters, or an invalid image array
};

// A fixed-ratio reduction of the image library: source to a new array (or into the given target).
using SegmentReduceRoutine = ImageArray (*)(const ImageArray& source, const ImageArray* target);

struct SegmentScaleList {
  int32_t count;                               // 1..10
  int32_t levels[kSegmentLevelCount];          // as given
  int32_t order[kSegmentLevelCount];           // processing order: a level before any made from it
  SegmentReduceRoutine routine[kSegmentLevelCount];  // per processing position; null for level 0
  int32_t depth[kSegmentLevelCount];           // per processing position; 0: made from the pass image
};

enum SegmentAreaKind : int32_t { kSegmentAreaRectangle = 0, kSegmentAreaMask = 1 };

struct SegmentSearchArea {
  int32_t kind;         // SegmentAreaKind
  ImEdgePoint first;    // (top, left) in working-image terms, edge-anchored
  ImEdgePoint second;   // (bottom, right); from-the-end flags stand for the image edge
  int32_t top, bottom, left, right;  // clipped rectangle: -1 in a stored area, filled in a search's copy
  uint8_t* mask;        // owned, mask_rows x mask_columns bytes, 1 inside, 0 outside (kind mask)
  int32_t mask_columns;
  int32_t mask_rows;
  int32_t min_row, max_row, min_column, max_column;  // inside cells' bounding box, -1 each when none
};

// Owned by the recognition context.
struct SegmentParameters {
  SegmentSearchArea* search_area;  // owned; null: the whole image
  SegmentScaleList* scale_list;    // owned
  int32_t plate_colour;            // 1 dark characters on light ground, 2 light on dark, 3 both
  int32_t rows_mode;               // 1 one-row detector, 2 two-row detector, 3 both
  int32_t min_score_offset;        // added to both acceptance scores
  int32_t colour_inversion;        // non-zero swaps the two stroke maps
  int32_t delete_overlaps;         // 1 drops tracks mostly covered by a stronger one
  int32_t band_offset;             // shifts the one-row detector's outer bands
  int32_t margin_factor_w;         // percent of the box width added at each side
  int32_t margin_factor_h;         // percent of the box height added at top and bottom
};

struct SegmentCandidate {
  int32_t score;             // 0..1000
  int32_t char_height;       // SegmentHeightForLevel of the track's best level
  int32_t reserved1;         // 0
  int32_t width, height;     // of the region
  int32_t left, top, right, bottom;  // region in pass-image pixels, inclusive
  int32_t reserved2;         // 0
  int32_t polarity;          // 1 first stroke map searched, 2 the other
  int32_t rows;              // 1 one-row detector, 2 two-row detector
};

// The output list, best first. The array is allocated with malloc; SegmentFreeCandidates frees it.
struct SegmentCandidateList {
  int32_t count;
  SegmentCandidate* candidates;  // null when count is 0
};

// Scale levels: factor by which level i reduces the pass image (single precision, as the
// character heights depend on it); 0 for a level outside 0..9.
float SegmentLevelFactor(int32_t level);
// First level 0..8 whose factor midpoint lies below 13 / max(h - 2, 8); 9 when none.
int32_t SegmentLevelForHeight(int32_t height);
// 13 / factor + 0.5, truncated: 13, 17, 19, 26, 32, 39, 52, 65, 104, 208; 0 outside 0..9.
int32_t SegmentHeightForLevel(int32_t level);

// The defaults (levels 0, 1, 2, 3, 4, 5, 6, 8, 9; plate colour 1; rows 1; offset 0; no
// inversion; overlaps deleted; band offset 0; margins 50 % and 150 %). 0, or 3 with *out null.
int SegmentCreateParameters(SegmentParameters** out);
// Frees the search area, the scale list and the record; null is ignored.
void SegmentDestroyParameters(SegmentParameters* parameters);

// Levels as given (each 0..9, count 1..10); null for a bad list or when memory runs out.
SegmentScaleList* SegmentCreateScaleList(const int32_t* levels, int32_t count);
void SegmentDestroyScaleList(SegmentScaleList* list);
// Replaces the parameters' scale list by a new one of these levels; 0, 3 (no memory, old list
// kept) or 9 (bad list, old list kept).
int SegmentSetScaleList(SegmentParameters* parameters, const int32_t* levels, int32_t count);
// Destroys the parameters' search area and keeps `area` (may be null) in its place.
void SegmentSetSearchArea(SegmentParameters* parameters, SegmentSearchArea* area);

// Rectangular area of interest in source-image terms; -1 for bottom or right means the image
// edge. Orientation and capture type map it onto the working image; with a reference transform
// it becomes a mask area over the transform's target. Null when memory runs out or the
// transform's warp fails.
SegmentSearchArea* SegmentCreateSearchArea(int32_t top, int32_t left, int32_t bottom, int32_t right,
                                           int32_t orientation, int32_t capture_type, const ImTransform* reference);
// Mask area from rows x columns caller bytes (non-zero inside, exclusive-or invert). Null for a
// null mask, a non-positive size, or when memory runs out.
SegmentSearchArea* SegmentCreateSearchAreaFromMask(const uint8_t* mask, int32_t rows, int32_t columns,
                                                   int32_t invert, int32_t orientation, int32_t capture_type,
                                                   const ImTransform* reference);
// Frees the mask and the record; null is ignored.
void SegmentDestroySearchArea(SegmentSearchArea* area);

// 1 when intersection x 100 >= area x 50 for the area of either box (inclusive bounds, areas
// in 128 bits); an empty box overlaps nothing.
int SegmentBoxesOverlap(const ImBox& a, const ImBox& b);

// Candidate regions of a pass image (grey 8- or 16-bit; other kinds find nothing), best first.
// *list is overwritten (not freed): an empty list when nothing is found. 0; 3 when the output
// array cannot be allocated (list empty); 9 for a null list or parameters or an invalid array.
int SegmentFindCandidates(const ImageArray& image, SegmentCandidateList* list, const SegmentParameters* parameters);
// Frees the array and empties the list; null is ignored.
void SegmentFreeCandidates(SegmentCandidateList* list);
