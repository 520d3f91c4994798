// Candidate regions of a pass image: the search box, the levels, tracks across them,
// overlap deletion, margins and the area-of-interest test.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "../image/im_draw.h"
#include "../image/im_reduce.h"
#include "segment_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using segment::Blob;
using segment::Detector;

namespace {

// Widest reach of the detector boxes beyond a position: 43 rows (two-row detector, and the
// one-row bands without shift) and 15 groups.
constexpr int32_t kRowReach = 44;
constexpr int32_t kGroupReach = 16;
// Groups of a blob's box at its level, one-row and two-row detector.
constexpr int32_t kOneRowBoxGroups = 15;
constexpr int32_t kTwoRowBoxGroups = 11;

// Widened boxes may span the whole 32-bit range (margins come from the environment): their
// areas, times 100, need more than 64 bits.
using Wide = __int128;

Wide Area(const ImBox& b) {
  if (b.right < b.left || b.bottom < b.top) return 0;
  return Wide{int64_t{b.right} - b.left + 1} * (int64_t{b.bottom} - b.top + 1);
}

// Most pairs of boxes tested lie side by side or far apart.
inline Wide Intersection(const ImBox& a, const ImBox& b) {
  const int64_t w = int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left) + 1;
  if (w <= 0) return 0;
  const int64_t h = int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top) + 1;
  return h > 0 ? Wide{w} * h : 0;
}

// Whether a and b, of the given areas, share half of either.
bool HalfOverlap(const ImBox& a, Wide area_a, const ImBox& b, Wide area_b) {
  // An empty box overlaps nothing (else 0 x 100 >= 0 x 50 would make it overlap everything).
  if (area_a == 0 || area_b == 0) return false;
  const Wide common = Intersection(a, b) * 100;
  return common >= area_a * 50 || common >= area_b * 50;
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

ImBox MakeBox(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  ImBox b{0, 0, 0, Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
  b.width = Clamp32(int64_t{b.right} - b.left + 1);
  b.height = Clamp32(int64_t{b.bottom} - b.top + 1);
  return b;
}

// A box widened by percentages of its own size at each side (64-bit: factors come from the
// environment and may be large).
ImBox Widen(const ImBox& b, int32_t factor_w, int32_t factor_h) {
  const int64_t dw = int64_t{factor_w} * b.width / 100, dh = int64_t{factor_h} * b.height / 100;
  return MakeBox(int64_t{b.left} - dw, int64_t{b.top} - dh, int64_t{b.right} + dw, int64_t{b.bottom} + dh);
}

// Frees an array it holds when it goes out of scope.
struct OwnedArray {
  ImageArray a = kImInvalidArray;
  OwnedArray() = default;
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  ~OwnedArray() { ImFreeArray(&a); }
};

// A level's blob with its box in searched-image pixels.
struct LevelBlob {
  Blob blob;
  int32_t track = -1;
};

// One blob of a track, in the order of the levels.
struct Step {
  int32_t level;
  int64_t score;
  ImBox box;
  bool rejected;
  bool moved = false;
  int32_t groups = 0;  // groups the blob spans at its level
};

struct Track {
  int32_t best_level;  // scale level number of the best blob
  int64_t best_score;
  ImBox best_box;
  int32_t polarity;
  bool rejected;  // the best blob is rejected (by its score, its strokes or an overlap)
  std::vector<Step> steps;
};

struct LevelResult {
  int32_t level;
  std::vector<LevelBlob> blobs[2];  // per detector: one-row, two-row
};

// Track t taken at one of its steps: a region of its own at that level.
Track TrackAtStep(const Track& t, const Step& s) {
  Track other = t;
  other.best_level = s.level;
  other.best_score = s.score;
  other.best_box = s.box;
  other.rejected = false;
  other.steps.clear();
  return other;
}

void Join(Track* t, const LevelBlob& b, int32_t level) {
  t->steps.push_back({level, b.blob.score, b.blob.box, b.blob.rejected != 0, b.blob.moved, b.blob.groups});
  if (segment::TakesBestPlace(b.blob.score, b.blob.rejected != 0, t->best_score, t->rejected)) {
    t->best_score = b.blob.score;
    t->best_box = b.blob.box;
    t->best_level = level;
    t->rejected = b.blob.rejected;
  }
}

int32_t NewTrack(std::vector<Track>* tracks, const LevelBlob& b, int32_t level) {
  tracks->push_back({level, b.blob.score, b.blob.box, b.blob.polarity, b.blob.rejected != 0,
                     {{level, b.blob.score, b.blob.box, b.blob.rejected != 0, b.blob.moved, b.blob.groups}}});
  return static_cast<int32_t>(tracks->size() - 1);
}

// Links the blobs of consecutive levels into tracks.
std::vector<Track> BuildTracks(std::vector<LevelResult>& levels, int detector) {
  std::vector<Track> tracks;
  if (levels.empty()) return tracks;
  for (LevelBlob& b : levels[0].blobs[detector]) b.track = NewTrack(&tracks, b, levels[0].level);
  for (size_t li = 1; li < levels.size(); ++li) {
    std::vector<LevelBlob>& previous = levels[li - 1].blobs[detector];
    std::vector<LevelBlob>& current = levels[li].blobs[detector];
    std::vector<char> linked(current.size(), 0);
    for (LevelBlob& b : previous) {
      if (b.track < 0) b.track = NewTrack(&tracks, b, levels[li - 1].level);
      // Only an overlapping blob continues a track: a blob elsewhere is another region.
      Wide best_area = 0;
      int32_t best = -1;
      for (size_t c = 0; c < current.size(); ++c) {
        if (linked[c] || current[c].blob.polarity != b.blob.polarity) continue;
        const Wide area = segment::LevelOverlap(b.blob, current[c].blob);
        if (area > best_area) best_area = area, best = static_cast<int32_t>(c);
      }
      if (best < 0) continue;
      linked[best] = 1;
      current[best].track = b.track;
      Join(&tracks[b.track], current[best], levels[li].level);
    }
  }
  // Blobs of the last level that continue nothing still are regions of their own.
  for (LevelBlob& b : levels.back().blobs[detector])
    if (b.track < 0) b.track = NewTrack(&tracks, b, levels.back().level);
  return tracks;
}

// A blob whose box was moved to its best pixel stands for text only where the levels
// around it agree: alone, linked to no blob of the next or the previous level, it is a
// patch of a plate's coarse texture or clutter at a scale that fits nothing, and its
// track is rejected.
void RejectLoneMovedBlobs(std::vector<Track>* tracks) {
  for (Track& t : *tracks)
    if (t.steps.size() == 1 && t.steps[0].moved) t.rejected = true;
}

// Characters at least half as tall again as the others' make another line of text: the
// small city or dealer line over a registration must not suppress it, nor the reverse.
bool DifferentHeights(int64_t ha, int64_t hb) { return 2 * std::max(ha, hb) >= 3 * std::min(ha, hb); }

bool DifferentTextSize(const Track& a, const Track& b) {
  return DifferentHeights(SegmentHeightForLevel(a.best_level), SegmentHeightForLevel(b.best_level));
}

// A track can join lines of different sizes that touch at the fine levels (a city line over
// the registration fires as one band there). Its scores over the levels then peak twice: the
// fine peak for the small line, the coarse one for the big. A second peak at another text
// size, accepted and scoring at least half the best, becomes a track of its own, so the
// registration is not lost to the best level of its neighbour.
void SplitPeaks(std::vector<Track>* tracks) {
  const size_t n = tracks->size();
  for (size_t i = 0; i < n; ++i) {
    const std::vector<Step> steps = (*tracks)[i].steps;
    const Track best = (*tracks)[i];
    int64_t kept_level = -1;
    int64_t kept_score = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
      const Step& s = steps[k];
      const bool peak = (k == 0 || steps[k - 1].score < s.score) && (k + 1 == steps.size() || steps[k + 1].score <= s.score);
      if (!peak || s.rejected || s.level == best.best_level || 2 * s.score < best.best_score) continue;
      Track other = best;
      other.best_level = s.level;
      if (!DifferentTextSize(other, best)) continue;
      if (kept_level >= 0 && s.score <= kept_score) continue;
      kept_level = s.level;
      kept_score = s.score;
    }
    if (kept_level < 0) continue;
    for (const Step& s : steps) {
      if (s.level != kept_level) continue;
      tracks->push_back(TrackAtStep(best, s));
      break;
    }
  }
}

// The detector fires wherever its centre box holds enough strokes, so a line of text spans
// the box's groups and more at the level that fits it. A best blob spanning fewer groups than
// its box found text far narrower than the region it gives (a short registration in large
// type, whose coarse level scores highest): the region would hold much of the car beside the
// plate. The best accepted finer level of the track, scoring at least half the best, is then
// kept as a region of its own beside it.
void KeepFinerRegions(std::vector<Track>* tracks, int32_t box_groups) {
  const size_t n = tracks->size();
  for (size_t i = 0; i < n; ++i) {
    const Track& t = (*tracks)[i];
    if (t.rejected) continue;
    size_t k = 0;
    while (k < t.steps.size() && t.steps[k].level != t.best_level) ++k;
    if (k == t.steps.size() || t.steps[k].groups >= box_groups) continue;
    int32_t finer = -1;
    for (size_t j = 0; j < k; ++j) {
      const Step& s = t.steps[j];
      if (s.rejected || 2 * s.score < t.best_score) continue;
      if (finer < 0 || s.score > t.steps[finer].score) finer = static_cast<int32_t>(j);
    }
    if (finer < 0) continue;
    const Step s = t.steps[finer];
    bool known = false;
    for (const Track& o : *tracks)
      known = known || (o.best_level == s.level && o.best_box.left == s.box.left && o.best_box.top == s.box.top &&
                        o.best_box.right == s.box.right && o.best_box.bottom == s.box.bottom);
    if (known) continue;
    tracks->push_back(TrackAtStep(t, s));
  }
}

void DeleteOverlaps(std::vector<Track>* tracks, int32_t factor_w, int32_t factor_h) {
  // Every pair is tested: the widened boxes, their areas and the text heights are worked out
  // once per track.
  const size_t n = tracks->size();
  std::vector<ImBox> wide(n);
  std::vector<Wide> area(n);
  std::vector<int64_t> height(n);
  for (size_t i = 0; i < n; ++i) {
    wide[i] = Widen((*tracks)[i].best_box, factor_w, factor_h);
    area[i] = Area(wide[i]);
    height[i] = SegmentHeightForLevel((*tracks)[i].best_level);
  }
  // A track is dropped when any stronger one overlaps it, so only the stronger ones are
  // tried, best first, and the first overlap decides.
  std::vector<int32_t> by_score(n);
  for (size_t i = 0; i < n; ++i) by_score[i] = static_cast<int32_t>(i);
  std::sort(by_score.begin(), by_score.end(),
            [&](int32_t a, int32_t b) { return (*tracks)[a].best_score > (*tracks)[b].best_score; });
  std::vector<char> drop(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Track& t = (*tracks)[i];
    for (const int32_t j : by_score) {
      const Track& o = (*tracks)[j];
      if (o.best_score <= t.best_score) break;
      if (o.polarity != t.polarity || DifferentHeights(height[i], height[j])) continue;
      if (HalfOverlap(wide[i], area[i], wide[j], area[j])) {
        drop[i] = 1;
        break;
      }
    }
  }
  for (size_t i = 0; i < tracks->size(); ++i)
    if (drop[i]) (*tracks)[i].rejected = true;
}

// The search's view of the area of interest.
struct SearchBox {
  bool empty;
  int32_t top, bottom, left, right;  // whole-image pixels, inclusive
};

SearchBox FindSearchBox(const ImageArray& image, SegmentSearchArea* area) {
  const int32_t H = image.height, W = image.width;
  SearchBox box{false, 0, H - 1, 0, W - 1};
  if (!area) return box;
  if (area->kind == kSegmentAreaMask) {
    if (area->min_row < 0 || area->mask_rows <= 0 || area->mask_columns <= 0) return {true, 0, -1, 0, -1};
    const int64_t rows = area->mask_rows, columns = area->mask_columns;
    box.top = static_cast<int32_t>(int64_t{H} * area->min_row / rows);
    box.left = static_cast<int32_t>(int64_t{W} * area->min_column / columns);
    box.bottom = static_cast<int32_t>((int64_t{H} * (int64_t{area->max_row} + 1) - 1) / rows);
    box.right = static_cast<int32_t>((int64_t{W} * (int64_t{area->max_column} + 1) - 1) / columns);
    box.bottom = std::min(box.bottom, H - 1);
    box.right = std::min(box.right, W - 1);
    return box;
  }
  int32_t r1, c1, r2, c2;
  ImOrientPoint(area->first.row, area->first.column, area->first.row_flag, area->first.column_flag, H, W, &r1, &c1);
  ImOrientPoint(area->second.row, area->second.column, area->second.row_flag, area->second.column_flag, H, W, &r2,
                &c2);
  box.top = std::max(std::min(r1, r2), 0);
  box.bottom = std::min(std::max(r1, r2), H - 1);
  box.left = std::max(std::min(c1, c2), 0);
  box.right = std::min(std::max(c1, c2), W - 1);
  box.empty = box.top > box.bottom || box.left > box.right;
  return box;
}

bool InsideArea(const SegmentSearchArea& area, const SearchBox& box, int32_t row, int32_t column, int32_t H,
                int32_t W) {
  if (area.kind == kSegmentAreaMask) {
    const int64_t r = int64_t{row} * area.mask_rows / H, c = int64_t{column} * area.mask_columns / W;
    if (r < 0 || c < 0 || r >= area.mask_rows || c >= area.mask_columns) return false;
    return area.mask[r * area.mask_columns + c] == 1;
  }
  return row >= box.top && row <= box.bottom && column >= box.left && column <= box.right;
}

// The halved and quartered searched image, made once: the fifth is a halving's two fifths, the
// eighth and sixteenth a quartering's half and quarter, so later levels start from them.
class SharedReductions {
 public:
  // The reduction of `searched` by `routine`: a shared one, or one made into *own.
  const ImageArray* Level(const ImageArray& searched, SegmentReduceRoutine routine, ImageArray* own) {
    if (routine == ImReduceByTwo) return Made(searched, ImReduceByTwo, &half_, &half_made_);
    if (routine == ImReduceByFour) return Made(searched, ImReduceByFour, &quarter_, &quarter_made_);
    const ImageArray* from = nullptr;
    SegmentReduceRoutine rest = nullptr;
    if (routine == ImReduceByFive) from = Made(searched, ImReduceByTwo, &half_, &half_made_), rest = ImReduceTwoFifths;
    else if (routine == ImReduceByEight) from = Made(searched, ImReduceByFour, &quarter_, &quarter_made_), rest = ImReduceByTwo;
    else if (routine == ImReduceBySixteen) from = Made(searched, ImReduceByFour, &quarter_, &quarter_made_), rest = ImReduceByFour;
    *own = from ? rest(*from, nullptr) : routine(searched, nullptr);
    return ImArrayValid(*own) ? own : nullptr;
  }

 private:
  static const ImageArray* Made(const ImageArray& searched, SegmentReduceRoutine routine, OwnedArray* kept, bool* made) {
    if (!*made) kept->a = routine(searched, nullptr), *made = true;
    return ImArrayValid(kept->a) ? &kept->a : nullptr;
  }
  OwnedArray half_, quarter_;
  bool half_made_ = false, quarter_made_ = false;
};

// Searches one level of the searched image: maps, detectors, blobs rescaled to the searched image.
void ScanLevel(const ImageArray& searched, int32_t level, SegmentReduceRoutine routine, const SegmentParameters& p,
               bool detectors[2], SharedReductions* shared, LevelResult* out) {
  out->level = level;
  OwnedArray reduced;
  const ImageArray* level_image = &searched;
  if (level != 0) {
    if (!routine) return;
    level_image = shared->Level(searched, routine, &reduced.a);
    if (!level_image) return;
  }
  const ImageArray& image = *level_image;
  try {
    const int32_t H = image.height, W = image.width;
    const int mode = p.plate_colour == 2 || p.plate_colour == 3 ? p.plate_colour : 1;
    const bool inverted = p.colour_inversion != 0;
    // Polarity 1 is the map searched for plate colour 1: dark strokes, light ones under inversion.
    const bool want[2] = {mode != 2, mode != 1};
    // Not cleared: the stroke maps write every sample.
    std::unique_ptr<uint8_t[]> maps[2];
    for (int k = 0; k < 2; ++k)
      if (want[k]) maps[k].reset(new uint8_t[static_cast<size_t>(H) * W]);
    uint8_t* dark = inverted ? (want[1] ? maps[1].get() : nullptr) : (want[0] ? maps[0].get() : nullptr);
    uint8_t* light = inverted ? (want[0] ? maps[0].get() : nullptr) : (want[1] ? maps[1].get() : nullptr);
    if (!segment::StrokeMaps(image, dark, light)) throw std::bad_alloc();
    const int32_t v = segment::BandShift(p.band_offset, H);
    const int32_t reach = std::max<int32_t>(kRowReach, std::abs(v) + 26);
    segment::GroupIntegral integral;
    // Not cleared: the detector map writes every position.
    std::unique_ptr<uint8_t[]> detector_map;
    size_t detector_size = 0;
    const double factor = SegmentLevelFactor(level);
    std::vector<LevelBlob> found[2][2];  // detector, polarity
    for (int k = 0; k < 2; ++k) {
      if (!want[k]) continue;
      integral.Build(maps[k].get(), H, W, reach, kGroupReach);
      if (static_cast<size_t>(H) * integral.groups() > detector_size) {
        detector_size = static_cast<size_t>(H) * integral.groups();
        detector_map.reset(new uint8_t[detector_size]);
      }
      for (int d = 0; d < 2; ++d) {
        if (!detectors[d]) continue;
        const Detector detector = d == 0 ? segment::kOneRow : segment::kTwoRow;
        segment::DetectorMap(integral, detector, v, detector_map.get());
        std::vector<Blob> blobs = segment::ScoreBlobs(integral, maps[k].get(), W, detector_map.get(), detector, v,
                                                      p.min_score_offset, k + 1, &image);
        for (Blob& b : blobs) {
          auto scale = [&](int32_t e) { return static_cast<int64_t>(std::floor(e / factor + 0.5)); };
          auto rescale = [&](const ImBox& e) {
            return MakeBox(std::max<int64_t>(scale(e.left), 0), std::max<int64_t>(scale(e.top), 0),
                           std::min<int64_t>(scale(e.right), searched.width - 1),
                           std::min<int64_t>(scale(e.bottom), searched.height - 1));
          };
          b.box = rescale(b.box);
          b.peak = rescale(b.peak);
          found[d][k].push_back({b, -1});
        }
      }
    }
    for (int d = 0; d < 2; ++d) {
      for (auto& list : found[d])
        std::stable_sort(list.begin(), list.end(),
                         [](const LevelBlob& a, const LevelBlob& b) { return a.blob.score > b.blob.score; });
      out->blobs[d] = segment::MergeByPolarity(found[d][0], found[d][1],
                                               [](const LevelBlob& b) { return b.blob.score; });
    }
  } catch (const std::bad_alloc&) {
    out->blobs[0].clear();
    out->blobs[1].clear();
  }
}

// Tall narrow characters respond best at a level finer than their height: their strokes
// have that level's width, and the level's box holds only the middle of them. The region
// then cuts their tops or bottoms off. Rows beyond the box whose contrast stays at half the
// box rows' mean belong to the same strokes: when they make text half as tall again as the
// level's characters, the region grows to hold them, with a quarter of the box height to
// spare, looking at most twice the box height beyond each side.
ImBox GrowToStrokes(const ImageArray& a, const ImBox& box, const ImBox& region, int32_t level) {
  if ((a.kind != 1 && a.kind != 5 && a.kind != 3) || box.height <= 0) return region;
  const int32_t step = std::max<int32_t>(1, static_cast<int32_t>(std::lround(1.0 / SegmentLevelFactor(level))));
  const int32_t left = std::max(box.left, 0), right = std::min(box.right, a.width - 1);
  if (right - left < 2 * step) return region;
  int64_t total = 0;
  for (int32_t y = box.top; y <= box.bottom; ++y) total += segment::RowContrast(a, y, left, right, step);
  const int64_t mean = total / box.height;
  if (mean <= 0) return region;
  const int32_t reach = 2 * box.height, pad = box.height / 4;
  int32_t top = box.top, bottom = box.bottom;
  while (top > 0 && top > box.top - reach && 2 * segment::RowContrast(a, top - 1, left, right, step) >= mean) --top;
  while (bottom + 1 < a.height && bottom < box.bottom + reach && 2 * segment::RowContrast(a, bottom + 1, left, right, step) >= mean)
    ++bottom;
  // Only strokes half as tall again as the level's characters: text of the level's own
  // height keeps the region the margins give.
  if (2 * (int64_t{bottom} - top + 1) < 3 * int64_t{SegmentHeightForLevel(level)}) return region;
  ImBox out = region;
  if (top < box.top) out.top = std::min(out.top, std::max(top - pad, 0));
  if (bottom > box.bottom) out.bottom = std::max(out.bottom, std::min(bottom + pad, a.height - 1));
  return MakeBox(out.left, out.top, out.right, out.bottom);
}

std::vector<SegmentCandidate> Candidates(std::vector<Track>& tracks, int rows, const SegmentParameters& p,
                                         const ImageArray& searched, int32_t row_offset, int32_t column_offset,
                                         const SegmentSearchArea* area, const SearchBox& box, const ImageArray& whole) {
  std::vector<int32_t> order;
  for (size_t i = 0; i < tracks.size(); ++i)
    if (!tracks[i].rejected) order.push_back(static_cast<int32_t>(i));
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return tracks[a].best_score > tracks[b].best_score; });
  std::vector<SegmentCandidate> out;
  for (int32_t i : order) {
    const Track& t = tracks[i];
    ImBox r = Widen(t.best_box, p.margin_factor_w, p.margin_factor_h);
    r = MakeBox(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, searched.width - 1),
                std::min(r.bottom, searched.height - 1));
    if (r.width <= 0 || r.height <= 0) continue;  // margins below -50 % leave nothing
    if (rows == 1) r = GrowToStrokes(searched, t.best_box, r, t.best_level);
    const int32_t top = r.top + row_offset, bottom = r.bottom + row_offset;
    const int32_t left = r.left + column_offset, right = r.right + column_offset;
    if (area && !InsideArea(*area, box, (top + bottom) / 2, (left + right) / 2, whole.height, whole.width)) continue;
    SegmentCandidate c{};
    c.score = static_cast<int32_t>(std::min<int64_t>(t.best_score, 1000));
    c.char_height = SegmentHeightForLevel(t.best_level);
    c.width = r.width;
    c.height = r.height;
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.polarity = t.polarity;
    c.rows = rows;
    out.push_back(c);
  }
  return out;
}

}  // namespace

namespace segment {

int64_t RowContrastPlain(const ImageArray& a, int32_t row, int32_t left, int32_t right, int32_t step) {
  int64_t sum = 0;
  if (a.kind == 1) {
    const uint8_t* g = a.grey8[row];
    for (int32_t x = left; x + step <= right; x += step) sum += std::abs(int32_t{g[x + step]} - g[x]);
  } else {
    const uint16_t* g = a.grey16[row];
    for (int32_t x = left; x + step <= right; x += step) sum += std::abs(int32_t{g[x + step]} - g[x]);
  }
  return sum;
}

#if defined(__SSE2__)
namespace {

// Lane k of masks[s][b] is set where offset 16 b + k of a row is a multiple of step s.
struct StepMasks {
  alignas(16) uint8_t masks[17][16][16];
  StepMasks() {
    for (int s = 1; s <= 16; ++s)
      for (int b = 0; b < 16; ++b)
        for (int k = 0; k < 16; ++k) masks[s][b][k] = (16 * b + k) % s == 0 ? 0xFF : 0;
  }
};

}  // namespace
#endif

int64_t RowContrast(const ImageArray& a, int32_t row, int32_t left, int32_t right, int32_t step) {
#if defined(__SSE2__)
  if (a.kind != 1 || step < 1 || step > 16) return RowContrastPlain(a, row, left, right, step);
  // Sixteen differences at a time, those at the steps' offsets kept; the masks repeat
  // after step / gcd(step, 16) blocks.
  static const StepMasks kSteps;
  const uint8_t* g = a.grey8[row];
  const int32_t period = step / std::gcd(step, 16);
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;
  int32_t x = left, block = 0;
  for (; x + 15 + step <= right; x += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
    const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x + step));
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(here, there), _mm_subs_epu8(there, here));
    const __m128i kept = _mm_and_si128(diff, _mm_load_si128(reinterpret_cast<const __m128i*>(kSteps.masks[step][block])));
    total = _mm_add_epi64(total, _mm_sad_epu8(kept, zero));
    if (++block == period) block = 0;
  }
  int64_t sum = _mm_cvtsi128_si64(total) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total));
  // On from the first step's offset the blocks left undone.
  for (x = left + (x - left + step - 1) / step * step; x + step <= right; x += step)
    sum += std::abs(int32_t{g[x + step]} - g[x]);
  return sum;
#else
  return RowContrastPlain(a, row, left, right, step);
#endif
}

int64_t LevelOverlap(const Blob& a, const Blob& b) {
  const int64_t area = static_cast<int64_t>(Intersection(a.box, b.box));
  if (area > 0 || (!a.moved && !b.moved)) return area;
  return static_cast<int64_t>(Intersection(a.peak, b.peak));
}

std::vector<SegmentCandidate> MergeByRows(const std::vector<SegmentCandidate>& one,
                                          const std::vector<SegmentCandidate>& two) {
  std::vector<SegmentCandidate> out;
  out.reserve(one.size() + two.size());
  size_t i = 0, j = 0;
  while (i < one.size() || j < two.size()) {
    if (j == two.size() || (i < one.size() && int64_t{two[j].score} < 2 * int64_t{one[i].score}))
      out.push_back(one[i++]);
    else
      out.push_back(two[j++]);
  }
  return out;
}

}  // namespace segment

int SegmentBoxesOverlap(const ImBox& a, const ImBox& b) { return HalfOverlap(a, Area(a), b, Area(b)) ? 1 : 0; }

int SegmentFindCandidates(const ImageArray& image, SegmentCandidateList* list, const SegmentParameters* p) {
  if (!list) return kSegmentBadArgument;
  *list = {0, nullptr};
  if (!p || !ImArrayValid(image) || image.width <= 0 || image.height <= 0) return kSegmentBadArgument;
  std::vector<SegmentCandidate> result;
  try {
    const SearchBox box = FindSearchBox(image, p->search_area);
    if (box.empty || box.bottom - box.top + 1 < 11 || box.right - box.left + 1 < 51) return kSegmentOk;
    // The search's copy of the area carries the clipped rectangle.
    SegmentSearchArea copy{};
    const SegmentSearchArea* area = nullptr;
    if (p->search_area) {
      copy = *p->search_area;
      if (copy.kind != kSegmentAreaMask) copy.top = box.top, copy.bottom = box.bottom, copy.left = box.left, copy.right = box.right;
      area = &copy;
    }
    const int64_t total = int64_t{image.height} * image.width;
    const int64_t inside = (int64_t{box.bottom} - box.top + 1) * (int64_t{box.right} - box.left + 1);
    const bool whole = (total - inside) * 5 / total < 1;
    OwnedArray crop;
    int32_t row_offset = 0, column_offset = 0;
    if (!whole) {
      crop.a = ImCropArray(image, box.top, box.left, box.bottom - box.top + 1, box.right - box.left + 1);
      if (!ImArrayValid(crop.a)) return kSegmentNoMemory;
      row_offset = box.top;
      column_offset = box.left;
    }
    const ImageArray& searched = whole ? image : crop.a;
    const int rows_mode = p->rows_mode == 2 || p->rows_mode == 3 ? p->rows_mode : 1;
    bool detectors[2] = {rows_mode != 2, rows_mode != 1};
    std::vector<LevelResult> levels;
    if (p->scale_list) {
      const SegmentScaleList& s = *p->scale_list;
      SharedReductions shared;
      for (int32_t i = 0; i < std::clamp(s.count, 0, kSegmentLevelCount); ++i) {
        if (s.order[i] < 0 || s.order[i] >= kSegmentLevelCount) continue;
        levels.emplace_back();
        ScanLevel(searched, s.order[i], s.routine[i], *p, detectors, &shared, &levels.back());
      }
    }
    std::vector<SegmentCandidate> lists[2];
    for (int d = 0; d < 2; ++d) {
      if (!detectors[d]) continue;
      std::vector<Track> tracks = BuildTracks(levels, d);
      RejectLoneMovedBlobs(&tracks);
      SplitPeaks(&tracks);
      KeepFinerRegions(&tracks, d == 0 ? kOneRowBoxGroups : kTwoRowBoxGroups);
      if (p->delete_overlaps == 1) DeleteOverlaps(&tracks, p->margin_factor_w, p->margin_factor_h);
      lists[d] = Candidates(tracks, d + 1, *p, searched, row_offset, column_offset, area, box, image);
    }
    result = segment::MergeByRows(lists[0], lists[1]);
  } catch (const std::bad_alloc&) {
    return kSegmentNoMemory;
  }
  if (result.empty()) return kSegmentOk;
  auto* out = static_cast<SegmentCandidate*>(std::malloc(result.size() * sizeof(SegmentCandidate)));
  if (!out) return kSegmentNoMemory;
  std::copy(result.begin(), result.end(), out);
  list->count = static_cast<int32_t>(result.size());
  list->candidates = out;
  return kSegmentOk;
}

void SegmentFreeCandidates(SegmentCandidateList* list) {
  if (!list) return;
  std::free(list->candidates);
  *list = {0, nullptr};
}
