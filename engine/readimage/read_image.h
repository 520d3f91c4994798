// One recognition: passes over the input images, gains and fields, and the merge.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "result_records.h"

struct ImTransform;

// 0 done (also when stopped early); 3 out of memory or a working image not made.
int RiReadImage(int32_t image_count, const ImageArray* const* arrays8, const ImageArray* const* arrays16,
                RecognitionResult* result, RecognitionContext* context);
// 0 or 3; the output stays invalid when the source serves as it is.
int RiMakeWorkingImage(const ImageArray& source, const ImTransform* transform, int32_t capture, int32_t orientation,
                       int32_t field_mode, int32_t gain, ImageArray* out);
// Multiplies every sample by gain / 1000, clipped to 0 .. the largest sample of the kind's depth.
void RiApplyGain(const ImageArray& array, int32_t gain);
// A washed-out frame (glare, an infrared flash on a reflective plate) keeps its characters a
// few grey levels under white, below what the region search takes for a stroke. When no
// region of any pass read anything, each input whose working image is grey 8-bit and holds
// at least a kRiBrightShare-th of its samples at kRiBrightLevel or above is read once more
// with the bright part of its range spread out (RiSpreadBright).
constexpr int32_t kRiBrightLevel = 232;
constexpr int32_t kRiBrightShare = 16;
// Whether a grey 8-bit image holds at least a kRiBrightShare-th of its samples at
// kRiBrightLevel or above (every other row and column counted); false for other kinds.
bool RiLooksWashedOut(const ImageArray& array);
// Grey 8-bit samples become 255 - 8 x (255 - v), at least 0: the top eighth of the range
// spread over all of it (a quarter leaves the faintest plates under the stroke floor, a
// sixteenth breaks the characters up into their noise); other kinds are left as they are.
void RiSpreadBright(const ImageArray& array);
// The gains of the passes: 1000, then each non-zero colour-enhance value; returns the count.
int32_t RiGainList(const RecognitionContext* context, int32_t gains[4]);

// Context determination of one pass (the pass at pass_index in the result); 0, or 3 when
// memory ran out (the pass keeps what it had).
// Regions read whatever their score, and the share of the pass's best segment score (percent)
// below which later regions are not read; ENV_RI_MIN_RELATIVE_SEGMENT_SCORE replaces the share,
// 0 reads every region.
constexpr int32_t kRiAlwaysReadSegments = 3;
constexpr int32_t kRiMinRelativeSegmentScore = 40;
// 1 when the segment candidate of this rank (0 first, widened regions not counted) is not read.
int RiSegmentScoreTooLow(int32_t rank, int32_t score, int32_t best_score, int32_t relative);
// Text on the car (a sign, sticker, dealer line) can read as surely as a plate and come first:
// when the pass has its plates, the next region scoring at least this share (percent) of the
// region that completed them is read too before the pass stops.
constexpr int32_t kRiCloseSegmentScore = 60;
// 1 when the pass, its plates found on a region of segment score stop_score, stops before a
// later region of this segment score; close is the share above, 0 or less stops at once.
int RiStopsBeforeRegion(int32_t score, int32_t stop_score, int32_t close);
// 1 when a plate centre stored from a read candidate of centre_rows rows (row, column in
// input-image pixels) skips candidate c: its box holds the centre, unless c is a two-row
// region and the centre came from a one-row one.
int RiCentreSkipsCandidate(int32_t row, int32_t column, int32_t centre_rows, const RecognitionCandidate& c);
int RiDetermineContext(int64_t start, RecognitionContext* context, int32_t pass_index, RecognitionResult* result,
                        int32_t* plate_count);
// Inserts at index (below 0 or beyond the end appends); 0, or 3 with nothing changed.
int RiInsertCandidate(RecognitionPass* pass, int32_t index, const RecognitionContext* context, int32_t top,
                      int32_t bottom, int32_t left, int32_t right, int32_t area_confidence, int32_t char_height,
                      int32_t polarity, int32_t rows, int32_t widened);
int RiIsWidenable(const RecognitionCandidate* candidate, const ImageArray& image, int32_t* top, int32_t* bottom,
                  int32_t* left, int32_t* right);
// Character height of a widened candidate: unknown, so character finding tries every height
// between the context's minimum and maximum.
constexpr int32_t kRiAnyCharHeight = 0;
// The widened region of a candidate near the image edge, clipped to the image: 1 when it
// still gains at least half the rows the widening asks for (a plate's frame lies above and
// below its text, so the rows matter), 0 for a widened candidate or too little gain.
int RiWidenWithinImage(const RecognitionCandidate* candidate, const ImageArray& image, int32_t* top,
                       int32_t* bottom, int32_t* left, int32_t* right);
// The same clipped region for text cut at a side of the candidate: 1 when it gains at least
// the columns the widening asks for on one side.
int RiWidenSidewaysWithinImage(const RecognitionCandidate* candidate, const ImageArray& image, int32_t* top,
                               int32_t* bottom, int32_t* left, int32_t* right);
// Four (row, column) points from pass-image to input-image pixels, rounded.
void RiMapCandidateQuad(const RecognitionPass* pass, int32_t coordinates[8]);

// Merging all passes into ranked areas; 0, or 3 when the area array cannot be allocated.
int RiMergeResults(RecognitionResult* result, const RecognitionContext* context);
// Ranks the areas in place (plates first); the counts of areas with readings and of areas
// above confidence 500.
void RiRankAreas(RecognitionArea* areas, int32_t count, const RecognitionContext* context, int32_t* with_readings,
                 int32_t* recognized);
// Characters of a short registration.
constexpr int32_t kRiShortPlateCharacters = 5;
// Reading a, of taller characters than b's, against b's confidence: a needs b's confidence
// shared by the height ratio, the ratio counted at least kRiTallerShareFloor and at most
// kRiTallerShareCeiling (kRiTallerShareFloor for fewer than kRiShortPlateCharacters
// characters). Stickers, dealer labels and a plate's city band are read from small, crisp
// print and score higher than the worn registration beside them; the taller the registration
// is beside them, the less their score says.
constexpr int64_t kRiTallerShareFloor = 2;
constexpr int64_t kRiTallerShareCeiling = 3;
bool RiConfidentForItsHeight(const PlateReading* a, const PlateReading* b);
// 1 when reading a lies on a line of clearly taller characters stacked over or under b's (and
// is confident enough for its height), -1 for the reverse, else 0. A row of bars (a grille
// read as '1' and 'I') is never the taller line.
int RiTallerLine(const PlateReading* a, const PlateReading* b);
// 1 when reading a, anywhere in the picture, has characters at least twice as tall as b's, at
// least as many of them (or kRiShortPlateCharacters, three times as tall, on a line at least
// as wide; twice as tall will do when both readings are of catch-all modules, which take any
// count of characters), and is confident enough for its height: badges, labels and lettering
// are small beside a registration. A row of bars never is.
int RiMuchTallerReading(const PlateReading* a, const PlateReading* b);
// Share (percent) of a reading's characters' box inside another reading's plate box that
// makes it a part of that plate.
constexpr int64_t kRiPartOfPlatePercent = 80;
// 1 when reading b is a part of the plate a reads: b's characters' box lies mostly within a's
// plate box, a has more characters, one of them outside b's box and more than a stroke (or a
// stroke on b's line where b's region ends, which cut it off, within two character pitches of
// b's characters on that line), and reads with at least half b's confidence; else 0.
int RiFullerReading(const PlateReading* a, const PlateReading* b);
int RiAreaIsBetter(const RecognitionContext* context, const RecognitionArea* a, const RecognitionArea* b);
