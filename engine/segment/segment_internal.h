// Stages of the segment search, open to the library's own tests and benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "segment.h"

namespace segment {

// Stroke response of a difference of two-sample sums: 0 below 8, else 4 d capped at 255.
// Computed, not looked up: sums of 16-bit samples reach far beyond any small table.
inline uint8_t StrokeValue(int64_t d) { return d < 8 ? 0 : d >= 64 ? 255 : static_cast<uint8_t>(4 * d); }

// A blob's score measured against the strength of its own strokes: a washed-out or dim plate
// shows strokes a few grey levels deep, and bold characters at a coarse level respond only
// in part; either way the responses stay below the saturation that the fixed acceptance
// score assumes, and fewer pixels pass the response floor than the fixed stroke count asks.
// A blob the fixed rule rejects for one of its two tests is tested again with both raised by
// 255 / mean response of the stroke pixels in its box (the mean no lower than the floor, so
// at most about twice), when its band spans at most the given rows (a field of noise fires
// as one tall blob) and the bands above and below it lie in the image; it is then accepted
// at the acceptance score. A failed score is raised only when the grey levels of the box
// (grey 8-bit levels) span less than the faint range. Saturated strokes are not raised.
constexpr int64_t kFaintStrokeFloor = 128;
constexpr int32_t kFaintStrokeMaxRows = 48;
constexpr int32_t kFaintStrokeRange = 96;
int64_t FaintStrokeScore(int64_t score, int64_t strength, int64_t strokes);
// Brightest minus darkest grey (8-bit level image) of the samples that make the strokes of
// the box rows top..bottom, columns left..right (within the image): each stroke position
// with the three samples before it and the four after it. 0 when the box holds no stroke.
int32_t StrokeGreyRange(const ImageArray& level, const uint8_t* stroke_map, int64_t top, int64_t bottom, int64_t left,
                        int64_t right);
// The same one stroke at a time (the reference of the vector path).
int32_t StrokeGreyRangePlain(const ImageArray& level, const uint8_t* stroke_map, int64_t top, int64_t bottom,
                             int64_t left, int64_t right);

// Dark-stroke and light-stroke maps of a grey 8- or 16-bit array, height x width bytes each,
// the array read as one run of samples from its first row to its last. Either output may be
// null. Other kinds, and arrays under 10 rows or 30 columns, give all-zero maps. false when
// a working copy cannot be allocated (maps untouched).
bool StrokeMaps(const ImageArray& image, uint8_t* dark, uint8_t* light);
// The same with the plain per-sample loop only (the reference of the vector path).
bool StrokeMapsPlain(const ImageArray& image, uint8_t* dark, uint8_t* light);

enum Detector : int32_t { kOneRow = 1, kTwoRow = 2 };

// A blob of one detector map, with its box in level-image pixels.
struct Blob {
  ImBox box;
  int64_t score;
  int32_t polarity;
  int32_t rejected;
  int32_t centre_row, centre_group;
  int32_t pixels;
  int32_t rows;    // rows the blob spans
  int32_t groups;  // groups the blob spans
  bool moved;      // the box lies around the best pixel, not the mean (see ScoreBlobs)
  ImBox peak;      // the box around the best pixel (clipped like the box), moved or not
};

// Box sums over groups of five columns of a stroke map, read as zero outside the map.
class GroupIntegral {
 public:
  // Reach: how many rows and groups a box may lie beyond the map on each side.
  bool Build(const uint8_t* map, int32_t height, int32_t width, int32_t row_reach, int32_t group_reach);
  int32_t height() const { return height_; }
  int32_t groups() const { return groups_; }
  // Totals over the map rows above r: entry g holds the sum over groups left of g.
  const uint32_t* Row(int32_t r) const { return &table_[static_cast<size_t>(r + row_reach_) * stride_ + group_reach_]; }
  // Sum over rows r0..r1 and groups g0..g1 (inclusive), within the reach.
  int64_t Sum(int32_t r0, int32_t r1, int32_t g0, int32_t g1) const {
    const uint32_t* top = &table_[static_cast<size_t>(r0 + row_reach_) * stride_ + group_reach_];
    const uint32_t* bottom = &table_[static_cast<size_t>(r1 + 1 + row_reach_) * stride_ + group_reach_];
    // Wrapping unsigned arithmetic: a box sum is far below 2^32 even when the running total is not.
    return static_cast<uint32_t>(bottom[g1 + 1] - top[g1 + 1] - bottom[g0] + top[g0]);
  }

 private:
  // Not cleared when made: Build writes every entry.
  std::unique_ptr<uint32_t[]> table_;
  size_t size_ = 0;
  int32_t height_ = 0, groups_ = 0, row_reach_ = 0, group_reach_ = 0;
  size_t stride_ = 0;
};

// The one-row band shift of a band offset, bounded so that the boxes stay within a reach
// that any map of `height` rows reads as zero anyway.
int32_t BandShift(int32_t band_offset, int32_t height);

// The 128 values of a detector-map row that lie between two 255 values become 255.
void FillStretches(uint8_t* row, int32_t groups);

// Detector map (height x groups bytes: 0, 128 or 255, stretches of 128 between 255 filled).
void DetectorMap(const GroupIntegral& integral, Detector detector, int32_t band_shift, uint8_t* out);
// The same, one position at a time (the reference of the vector path).
void DetectorMapPlain(const GroupIntegral& integral, Detector detector, int32_t band_shift, uint8_t* out);
// Blobs of a detector map, scored and checked against the stroke map they came from. With
// the level image the map was made from, a blob the fixed rule rejects is tested again
// against the strength of its strokes (FaintStrokeScore); without, the fixed rule alone
// decides.
std::vector<Blob> ScoreBlobs(const GroupIntegral& integral, const uint8_t* stroke_map, int32_t map_width,
                             uint8_t* detector_map, Detector detector, int32_t band_shift, int32_t min_score_offset,
                             int32_t polarity, const ImageArray* level_image = nullptr);
// The same with the plain per-pixel fill and stroke count (the reference of the fast path).
std::vector<Blob> ScoreBlobsPlain(const GroupIntegral& integral, const uint8_t* stroke_map, int32_t map_width,
                                  uint8_t* detector_map, Detector detector, int32_t band_shift, int32_t min_score_offset,
                                  int32_t polarity, const ImageArray* level_image = nullptr);

// Whether a blob joining a track becomes its best: an accepted blob goes before any rejected
// one, whatever their scores, so that a level failing the stroke check (the plate's strokes
// merged at a coarse level) cannot take the whole track down with it; otherwise the higher
// score wins and equal scores keep the earlier level.
inline bool TakesBestPlace(int64_t score, bool rejected, int64_t best_score, bool best_rejected) {
  if (rejected != best_rejected) return !rejected;
  return score > best_score;
}

// The two polarities' blob lists of a level (each best first) as one list: the polarity-1 head
// goes first when it scores higher than the polarity-2 head.
template <class T, class Score>
std::vector<T> MergeByPolarity(const std::vector<T>& one, const std::vector<T>& two, Score score) {
  std::vector<T> out;
  out.reserve(one.size() + two.size());
  size_t i = 0, j = 0;
  while (i < one.size() || j < two.size()) {
    if (j == two.size() || (i < one.size() && score(one[i]) > score(two[j]))) out.push_back(one[i++]);
    else out.push_back(two[j++]);
  }
  return out;
}

// How much two blobs of consecutive levels share (pixels of their boxes in common), which
// links them into one track. A blob moved to its best pixel lies there, while its
// neighbours' boxes stay at their means, which the same clutter pulls off the text: their
// boxes can miss each other although both levels peak on the text. A moved blob with no box
// in common is then measured against the boxes around the neighbours' peaks.
int64_t LevelOverlap(const Blob& a, const Blob& b);

// Horizontal contrast of one row of a grey array over columns left..right (within the row):
// the sum of |g[x + step] - g[x]| for x = left, left + step, .. while x + step <= right.
int64_t RowContrast(const ImageArray& image, int32_t row, int32_t left, int32_t right, int32_t step);
// The same one sample at a time (the reference of the vector path).
int64_t RowContrastPlain(const ImageArray& image, int32_t row, int32_t left, int32_t right, int32_t step);

// One-row and two-row candidate lists as one: the one-row head goes first unless the
// two-row head scores at least twice as much.
std::vector<SegmentCandidate> MergeByRows(const std::vector<SegmentCandidate>& one,
                                          const std::vector<SegmentCandidate>& two);

}  // namespace segment
