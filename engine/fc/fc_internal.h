// Stages of a character-finding run and the helpers they share.
#pragma once

#include <cstdint>
#include <vector>

#include "fc_records.h"

// ---- State housekeeping ----
void FcResetLaterStages(FcState* state);
void FcResetComponents(FcState* state);
void FcFreeLineRows(FcState* state);
void FcFreeColumnRecords(FcColumnRecords* columns);
void FcFreeLevels(FcState* state);
void FcFreeNode(FcNode* node);

// ---- Image preparation ----
int FcArtificialTest(FcConfig* config, FcRequest* request, FcState* state);
int FcEstimateContrast(FcConfig* config, FcRequest* request, FcState* state);
ImageArray FcDemosaic(const ImageArray& source, int pattern);
// Pattern 1..4 seen from a region that starts at these offsets of the full image.
int FcAdjustPattern(int pattern, int32_t row_offset, int32_t column_offset);

// ---- Scale levels and votes ----
int FcBuildLevels(FcConfig* config, FcRequest* request, FcState* state);
int FcCreateAccumulators(FcConfig* config, FcRequest* request, FcState* state);
int FcRunLevels(FcConfig* config, FcRequest* request, FcState* state);
int FcFlatMask(FcConfig* config, FcRequest* request, FcState* state);
// The flat mask of ternary counts over g valid levels into a cleared mask, and the number of
// samples flat in every level; the plain loop it must agree with.
void FcFlatMaskOf(const ImageArray& ternary_counts, int32_t g, const ImageArray& mask, int32_t* always_flat);
void FcFlatMaskPlain(const ImageArray& ternary_counts, int32_t g, const ImageArray& mask, int32_t* always_flat);
// The bright level the scale levels compare their grey with: the grey table's image of the
// region's bright level, or with own_scale_bright the level itself; 255 without a grey table.
int32_t FcLevelBrightLevel(const FcState* state);
// True when the grey table's image of the bright level lies at least 8 grey levels below the
// level itself, so that the levels take faint ink between the two as light (a washed-out region).
bool FcTableHidesInk(const FcState* state);
// With into of the level's size, the image is written there and into is returned.
ImageArray FcTernaryImage(const ImageArray& level, const ImageArray& smoothed, const ImageArray& gradient,
                          int32_t bright_level, int32_t min_gradient, const ImageArray* into = nullptr);
ImageArray FcTernaryImagePlain(const ImageArray& level, const ImageArray& smoothed, const ImageArray& gradient,
                               int32_t bright_level, int32_t min_gradient);
void FcVotesToImage(int32_t valid_count, const ImageArray& counts, const ImageArray& votes);
void FcVotesToImagePlain(int32_t valid_count, const ImageArray& counts, const ImageArray& votes);
// Validity rule of a level's ink runs.
inline int FcLevelIsValid(int32_t long_runs, int32_t short_runs) {
  return long_runs < 2000 && short_runs * 3 < long_runs * 2 && long_runs > 100;
}
// Ink runs (value 0) of every row: long ones (4 or more) and short ones.
void FcCountInkRuns(const ImageArray& image, int32_t* long_runs, int32_t* short_runs);
void FcCountInkRunsPlain(const ImageArray& image, int32_t* long_runs, int32_t* short_runs);

// Vector forms with the plain loops they must agree with.
// The samples of ImMeanFilter3x3 (and ImGradientMagnitude below); into as for FcTernaryImage.
ImageArray FcMeanFilter3x3(const ImageArray& source, const ImageArray* into = nullptr);
void FcMeanFilterPlain(const ImageArray& source, const ImageArray& out);
void FcAccumulateLevel(const FcLevel& level, FcState* state);
ImageArray FcGradientMagnitude(const ImageArray& source, const ImageArray* into = nullptr);
// The records and labels of GetImageComponentBoxes, by runs instead of pixels.
ImComponentList FcComponentBoxes(const ImageArray& image, int value, int32_t* labels);
// The records of GetImageComponentsFloodFill (numbering, boxes, pixel lists), by runs.
ImComponentList FcComponents(const ImageArray& image, int value, int with_pixels);
void FcAccumulateLevelPlain(const FcLevel& level, FcState* state);
// Runs of one value in raster order with the component number of each (numbered by first pixel).
struct FcPixelRun {
  // Left unset: the labelling makes room for a row of runs ahead and writes each run it keeps.
  FcPixelRun() {}
  FcPixelRun(int32_t r, int32_t f, int32_t l, int32_t p) : row(r), first(f), last(l), parent(p) {}
  int32_t row, first, last, parent;
};
struct FcRunLabels {
  std::vector<FcPixelRun> runs;
  std::vector<int32_t> number;
  // Scratch of the weak vertical runs: marked column pieces and their fate.
  struct Piece {
    int32_t x, top, bottom;
  };
  std::vector<Piece> pieces;
  std::vector<uint8_t> flags;
  std::vector<uint8_t> marks;  // 255 everywhere between uses
  // Per component: pixel count and box, as the records of FcComponentRuns give them.
  struct Box {
    int32_t count, left, top, right, bottom;
  };
  std::vector<Box> boxes;
};
// The records of FcComponentBoxes with the runs in place of a label per pixel.
ImComponentList FcComponentRuns(const ImageArray& image, int value, FcRunLabels* labels);
// The same components into labels->boxes, without records to allocate; the count, or -1.
int32_t FcComponentRunBoxes(const ImageArray& image, int value, FcRunLabels* labels);
// The same with only the pixel counts of the boxes, or only their extents (left, top, right,
// bottom), set; the other fields are 0.
int32_t FcComponentRunCounts(const ImageArray& image, int value, FcRunLabels* labels);
int32_t FcComponentRunExtents(const ImageArray& image, int value, FcRunLabels* labels);
// Ink samples between two light ones become light (the canvas takes code 12); rows 1 .. h - 3.
// True when a sample changed.
bool FcIsolatedPixels(const ImageArray& ternary, const ImageArray& canvas);
void FcIsolatedPixelsPlain(const ImageArray& ternary, const ImageArray& canvas);
// Flat regions resolved to ink or light (small ones by their side neighbours), in raster order.
int FcResolveFlat(const ImageArray& ternary);
int FcResolveFlatPlain(const ImageArray& ternary);
// Short vertical ink runs no darker than their surroundings are erased (codes 10 and 11).
// erased (when given) tells whether any ink was erased.
int FcWeakVerticalRuns(const ImageArray& ternary, const ImageArray& canvas, const ImageArray& level,
                       bool* erased = nullptr);
int FcWeakVerticalRunsPlain(const ImageArray& ternary, const ImageArray& canvas, const ImageArray& level);
// The samples of ImResampleArray(source, height, width, kImNearestInt) for grey sources of one
// size, sharing the column and row tables; 1 (no targets) on a bad source or no memory.
int FcResampleNearest(const ImageArray* const* sources, ImageArray* const* targets, int count, int32_t height,
                      int32_t width);
// A row by 256-bit vectors when the processor has them (FcWideVectors), the last columns by
// a block overlapping the one before; each returns the first column it left to the caller's
// loops (all but the edge columns when the row is long enough).
bool FcWideVectors();
// Three-row column sums from column 0 (returns the first column not summed).
int32_t FcColumnSums3Wide(const uint8_t* a, const uint8_t* b, const uint8_t* d, uint16_t* sums, int32_t width);
// Means of three neighbouring column sums, (sum x reciprocal) >> 16, from column 1: 7282 gives
// the sum over nine and 10923 over six, exactly for sums of nine and six samples.
int32_t FcMeanRowWide(const uint16_t* sums, uint8_t* out, int32_t width, uint16_t reciprocal);
// Column terms of the gradient (top + 2 middle + bottom, bottom - top) from column 0.
int32_t FcGradientTermsWide(const uint8_t* top, const uint8_t* middle, const uint8_t* bottom, int16_t* sum, int16_t* diff,
                            int32_t width);
// Gradient magnitudes from the column terms, clamped to 255, from column 1.
int32_t FcGradientRowWide(const int16_t* sum, const int16_t* diff, uint8_t* out, int32_t width);
// Bit x of words set where row[x] equals value, for the whole words of the row and, in a row
// of 64 or more, the last part word (no bit set past the row end); their count.
int32_t FcRowBitsWide(const uint8_t* row, int32_t width, uint8_t value, uint64_t* words);
// One row of FcAccumulateLevel from column 0 (returns the first column not counted).
int32_t FcAccumulateRowWide(const uint8_t* cleaned, const uint8_t* canvas, const uint8_t* raw, uint8_t* dark,
                            uint8_t* removal, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width);
// One row of FcIsolatedPixels from column 1; changed is set when a sample changed.
int32_t FcIsolatedRowWide(uint8_t* row, uint8_t* canvas, int32_t width, bool* changed);
// One row y of the column-parallel weak vertical runs over the first columns (a multiple of
// 32 of columns): the ternary row, the level rows y, y + 1, y - 1 and y - 2 (or y - 1 again),
// the ternary and canvas rows above, and per column the open run (0 or 255), its length (8
// for longer), its darkest grey and the brighter grey above it. Returns the columns done.
struct FcWeakRow {
  const uint8_t *row, *l0, *l1, *u1, *u2;
  uint8_t *t_up, *c_up, *open, *length, *darkest, *above;
  int32_t columns, y;
};
int32_t FcWeakRowWide(const FcWeakRow& row, std::vector<FcRunLabels::Piece>* marked, bool* erased);
// Ternary samples of an inner row from column 2 (bright level and minimum gradient 0 .. 256).
int32_t FcTernaryRowWide(const uint8_t* smoothed, const uint8_t* up, const uint8_t* down, const uint8_t* gradient,
                         const uint8_t* level, uint8_t* out, int32_t width, int32_t bright_level, int32_t min_gradient);
// Ink runs longer than long_run become flat (the canvas takes code 1).
void FcFlattenLongRuns(const ImageArray& ternary, const ImageArray& canvas, int32_t long_run);

// ---- Components and lines ----
int FcResampleToStack(FcConfig* config, FcRequest* request, FcState* state);
// Dark votes at or below this are ink in at least half of the valid levels.
constexpr int32_t kFcHalfLevelsInk = 127;
// The dark-vote level at or below which a stack sample is ink for the text lines, from the
// region's contrast and its share of always-flat samples.
int32_t FcInkVoteThreshold(const FcState* state);
// The text lines with every sample ink that at least half of the valid levels saw as ink.
int FcFindTextLinesOfHalfTheLevels(FcConfig* config, FcRequest* request, FcState* state);
// True when text lines that failed with rc for want of components (10) are worth that second
// look: the ink threshold asked more of the levels than half of them.
bool FcLinesWantHalfTheLevels(int rc, const FcState* state);
void FcForceClearPixels(FcState* state);
int FcRunClasses(FcConfig* config, FcRequest* request, FcState* state);
int FcFindTextLines(FcConfig* config, FcRequest* request, FcState* state);
void FcBlankWideRuns(FcState* state);
// Smallest character height the levels' component filter keeps, from the request's minimum
// and expected height (0 or less: none expected).
int32_t FcLevelMinimumHeight(int32_t min_height, int32_t expected);
// Whether a component of the stack frame is wide enough for a character rather than a bar
// (height under 3.5 widths); horizontal_scale is the stack's width in percent of the region's.
bool FcShapedLikeCharacter(int32_t width, int32_t height, int32_t horizontal_scale);
int FcDominantHeight(int32_t count, const FcComponentInfo* infos, int32_t tolerance, int32_t* height);
// Heights in the stack frame that can pass the region checks after line grouping: gathering
// means lowest_mean .. highest_mean, and no character lower than lowest_component.
struct FcHeightRange {
  int32_t lowest_mean, highest_mean, lowest_component;
};
FcHeightRange FcAcceptableHeights(int32_t stack_height, int32_t rows, int32_t tolerance, int height_test);
// FcDominantHeight over the gatherings whose mean lies in the range; 10 when none has 3 members.
int FcDominantHeightWithin(int32_t count, const FcComponentInfo* infos, int32_t tolerance, FcHeightRange range,
                           int32_t* height);
// The sums of a straight fit of height over centre column: of every component given, or of the
// accepted ones (status 1) only. first and last are the outermost centre columns fitted.
struct FcHeightSums {
  int32_t count = 0, first = 0, last = 0;
  double sx = 0, sy = 0;
  double vx = 0, vy = 0, cxy = 0;  // spreads of column and height, and their co-spread
  // Whether the fit explains at least `percent` of the heights' spread (squared correlation).
  bool FitsAtLeast(int32_t percent) const { return vx > 0 && vy > 0 && cxy * cxy * 100 >= percent * vx * vy; }
};
FcHeightSums FcSumHeights(const FcComponentInfo* infos, int32_t count, bool accepted_only);
// A line seen at an angle grows taller toward the nearer end: components refused for a height
// off the dominant one (status -3) take status 1 when within kFcSlopedTolerancePercent of the
// height the accepted members' line of height over column gives at their column. Only where
// the members' heights change by kFcSlopedLeastChangePercent of the dominant one or more along
// them, within two dominant heights of them, where that height is within
// kFcSlopedMostChangePercent of the dominant one, and for components narrower than four heights.
// The rule says how many members make a trend and how much of their heights' spread a straight
// fit must explain: small print (a dominant height up to kFcSlopedMostHeight region pixels)
// trusts three members, larger print five that follow the fit closely. Returns how many were
// taken back.
constexpr int32_t kFcSlopedMostHeight = 20;
constexpr int32_t kFcSlopedTolerancePercent = 10;
constexpr int32_t kFcSlopedLeastChangePercent = 5;
constexpr int32_t kFcSlopedMostChangePercent = 30;
struct FcTrendRule {
  int32_t least_members;
  int32_t least_fit_percent;  // squared correlation of height and column, in percent
};
constexpr FcTrendRule kFcSmallPrintTrend{3, 0};
constexpr FcTrendRule kFcTurnedTrend{5, 70};
int32_t FcAcceptAlongHeightTrend(int32_t count, FcComponentInfo* infos, int32_t dominant, FcTrendRule rule);
struct FcFitPoint {
  float x, y;
};
int FcFitLine(const FcFitPoint* points, int32_t count, float* slope, float* intercept);
int FcFitIntercept(const FcFitPoint* points, int32_t count, float slope, float* intercept);
int FcLineGeometry(FcConfig* config, FcRequest* request, FcState* state);

// ---- Borders and rectification ----
int FcFindPlateBorders(FcConfig* config, FcRequest* request, FcState* state);
// A plate turned about its upright axis stands nearer the camera at one end: the heights of
// its characters grow along the line (by about the plate's width times the sine of the angle
// over the distance) while the view narrows them by the cosine. The growth in percent from one
// end of the line to the other, by a straight fit of its members' heights over their places;
// 0 for fewer than six members or heights that follow no straight trend.
int32_t FcLineGrowthPercent(const FcLine& line);
// The rectified width in percent of the seen width that gives the characters of a line with
// that growth their upright proportions, for a camera 8 plate widths away: 100 for growth
// under 5 %, at most 120.
int32_t FcTurnedWidthPercent(int32_t growth_percent);
// The columns and margins of the rectified frame. The frame runs over [x0, x1], where both text
// lines lie inside a stack of `rows` rows, and keeps above and below the text the margin up to
// the plate's borders that both ends allow inside the stack. A sloped line (a plate seen at an
// angle, or turned in the image) in a wide region leaves the stack far beyond its text, where
// no margin is left, and the frame's edge would run along the text's own top or bottom, cutting
// the ink that stands past the fitted line. When a margin is under `least` rows the ends move
// in toward the text, no nearer than `room` columns to its first and last ink, until each
// margin has `least` rows or all it can have there.
struct FcFrameLines {
  float top_slope, top_intercept, bottom_slope, bottom_intercept;  // the text's top and bottom
  float top, bottom;  // intercepts of the margins' edges, on the text lines' slopes
};
struct FcFrameColumns {
  int32_t x0, x1, margin_top, margin_bottom;
};
FcFrameColumns FcFrameColumnsFor(const FcFrameLines& lines, int32_t rows, int32_t x0, int32_t x1, int32_t text_left,
                                 int32_t text_right, int32_t room, int32_t least);
// Columns kept beyond the text's ends when a frame's ends move in, in heights of the text band.
constexpr int32_t kFcFrameRoomHeights = 2;
// The margin a frame keeps above and below its text where the stack allows: a tenth of the
// text band, at least two rows (blur and a tilted character's corners reach past the fitted lines).
constexpr int32_t kFcFrameMarginPercent = 10;
constexpr int32_t kFcFrameLeastMargin = 2;
int FcRectify(FcConfig* config, FcRequest* request, FcState* state);
int FcCorrectSlant(FcConfig* config, FcRequest* request, FcState* state);
int FcWarpImages(FcConfig* config, FcRequest* request, FcState* state);
int FcTextCutFlags(FcConfig* config, FcRequest* request, FcState* state);
void FcQuadSize(const double x[4], const double y[4], int32_t* width, int32_t* height);
// 20 when the text block is too wide for its height, else 0.
int FcAspectCheck(int32_t width, int32_t height, int32_t lines);
// The samples of ImWarpArray(transform, source, nullptr) for each source, the positions of the
// canvas computed once for all; 1 (no targets) when one of them cannot be made.
int FcWarpSeveral(const ImTransform* transform, const ImageArray* const* sources, ImageArray* const* targets,
                  int count);
// Shear of a 7-wide window over 121 scores (k = -60..60).
int FcBestShear(const int64_t scores[121]);

// ---- Rectified votes and cuts ----
int FcRectifiedRunClasses(FcConfig* config, FcRequest* request, FcState* state);
int FcRectifiedSpare(FcConfig* config, FcRequest* request, FcState* state);
int FcCombineVotes(FcConfig* config, FcRequest* request, FcState* state);
int FcLightGapImage(FcConfig* config, FcRequest* request, FcState* state);
int FcPolarityCheck(FcConfig* config, FcRequest* request, FcState* state);
int FcFindCuts(FcConfig* config, FcRequest* request, FcState* state);
int FcCloseToEdgeTest(FcConfig* config, FcRequest* request, FcState* state);

// ---- Segmentation ----
int FcSegmentRectified(FcConfig* config, FcRequest* request, FcState* state);
int FcVerifyInk(FcConfig* config, FcRequest* request, FcState* state);
int FcGleCleaning(FcConfig* config, FcRequest* request, FcState* state);
int FcDetectBrightBar(FcConfig* config, FcRequest* request, FcState* state);
int FcVerifiedInkImage(FcConfig* config, FcRequest* request, FcState* state);
// Columns between the cuts.
void FcCutSpan(const FcState* state, int32_t* xs, int32_t* xe);

// ---- Boundaries and lattice ----
int FcColumnValues(FcConfig* config, FcRequest* request, FcState* state);
// 42 when fewer than `min_characters` character spans are found: one line of a plate needs
// two, a line of a two-row plate may hold a single character (the district "M" above "AB 123").
int FcFindBoundaries(const int32_t* profile, int32_t length, int32_t** starts, int32_t** start_strengths,
                     int32_t* start_count, int32_t** ends, int32_t** end_strengths, int32_t* end_count,
                     int32_t min_characters = 2);
// Touching characters of small print (lines at most kFcTouchingMostHeight region pixels
// tall): in each run of ink columns (values 0..2) between first and last at least
// kFcTouchingRunPercent of the band wide, the column of fewest ink rows, at least
// kFcTouchingSidePercent of the band from the run's ends, with at most kFcTouchingInkPercent
// of the band and kFcTouchingDipPercent of the most ink on either side, takes
// kFcTouchingValue in out.
constexpr int32_t kFcTouchingMostHeight = 16;
constexpr int32_t kFcTouchingRunPercent = 120;
constexpr int32_t kFcTouchingSidePercent = 25;
constexpr int32_t kFcTouchingInkPercent = 50;
constexpr int32_t kFcTouchingDipPercent = 75;
constexpr int32_t kFcTouchingValue = 25;
void FcMarkTouchingCharacters(const int32_t* value, const int32_t* ink_rows, int32_t first, int32_t last,
                              int32_t band, int32_t* out);
int FcDarknessProfileStage(FcConfig* config, FcRequest* request, FcState* state);
int FcBoundaryRetryOutside(FcConfig* config, FcRequest* request, FcState* state);
int FcBoundaryRetryWeak(FcConfig* config, FcRequest* request, FcState* state);
int FcBuildLattice(FcConfig* config, FcRequest* request, FcState* state);
int FcFinishLattice(FcLattice* lattice);
// The lattice stage with its two boundary retries (progress 3000 to 3021).
int FcLatticeWithRetries(FcConfig* config, FcRequest* request, FcState* state);
