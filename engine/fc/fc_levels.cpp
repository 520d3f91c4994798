// Scale levels: the region binarised at several scales into ternary images, cleaned by
// size rules, brought back to the stack frame and counted into vote images.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../image/im_components.h"
#include "../image/im_resample.h"
#include "fc_internal.h"
#include "fc_levels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

constexpr uint8_t kInk = 0, kFlat = 127, kLight = 255;
// Largest level (samples) whose work images a thread keeps between runs.
constexpr size_t kKeptLevelSamples = size_t{1} << 18;
// Grey levels between the table's image of the bright level and the level itself from which
// faint ink may lie between them; fewer barely change the levels and are not worth a second run.
constexpr int32_t kHiddenInkLevels = 8;

struct LevelSizes {
  int32_t min_height, max_height;
  int two_rows;
};

struct LevelParams {
  int32_t mean_passes;
  int32_t min_gradient;
  int32_t bright_level;
  int32_t stack_height, stack_width;
};

struct LevelImages {
  ImageArray level, smoothed, gradient, ternary, canvas, cleaned;
  ImageArray stack_cleaned, stack_canvas, stack_raw;
  int32_t min_height, max_height;
};

// Runs are mostly a few pixels long: up to 16 take two overlapping stores of eight or four
// bytes (a plain loop would become a call to memset).
inline void Fill(uint8_t* p, uint8_t v, size_t n) {
  if (n > 16) {
    std::memset(p, v, n);
    return;
  }
  if (n >= 8) {
    const uint64_t word = 0x0101010101010101ull * v;
    std::memcpy(p, &word, 8);
    std::memcpy(p + n - 8, &word, 8);
  } else if (n >= 4) {
    const uint32_t word = 0x01010101u * v;
    std::memcpy(p, &word, 4);
    std::memcpy(p + n - 4, &word, 4);
  } else if (n > 0) {
    p[0] = v;
    p[n / 2] = v;
    p[n - 1] = v;
  }
}

void Free(ImageArray* a) {
  if (ImArrayValid(*a)) ImFreeArray(a);
  *a = kImInvalidArray;
}

void FreeLevelImages(LevelImages* im, bool keep_stack) {
  Free(&im->level);
  Free(&im->smoothed);
  Free(&im->gradient);
  Free(&im->ternary);
  Free(&im->canvas);
  Free(&im->cleaned);
  if (!keep_stack) {
    Free(&im->stack_cleaned);
    Free(&im->stack_canvas);
    Free(&im->stack_raw);
  }
}

int32_t StackHeight(const FcConfig* config, const FcRequest* request) {
  return request->rows == 1 ? config->stack_image_rh : config->stack_image_sh;
}

const ImageArray& SizeSource(const FcState* s) {
  return ImArrayValid(s->normalised_region) ? s->normalised_region : *s->region;
}

int32_t StackWidth(const FcState* s, int32_t hs) {
  const ImageArray& n = SizeSource(s);
  int64_t w = int64_t{n.width} * hs / n.height;
  return static_cast<int32_t>(std::max<int64_t>(w, 1));
}

// Dark runs next to flat stretches (two-row plates): erased with the canvas reason.
void DarkRunsBetweenFlatAndLight(const ImageArray& t, const ImageArray& canvas) {
  enum { kStart, kInFlat, kDarkAfterFlat, kInLight, kDarkAfterLight, kFlatAfterDark };
  for (int32_t y = 0; y < t.height; ++y) {
    uint8_t* row = t.grey8[y];
    uint8_t* cv = canvas.grey8[y];
    int state = kStart;
    int32_t flat = 0, flat_before = 0, dark_start = 0, dark_end = 0;
    for (int32_t x = 0; x < t.width; ++x) {
      uint8_t v = row[x];
      switch (state) {
        case kStart:
          if (v == kFlat) state = kInFlat, flat = 1;
          else if (v == kLight) state = kInLight;
          break;
        case kInFlat:
          if (v == kFlat) ++flat;
          else if (v == kLight) state = kInLight;
          else state = kDarkAfterFlat, dark_start = x, flat_before = flat;
          break;
        case kDarkAfterFlat:
          if (v == kFlat) {
            state = kInFlat, flat = 1;
          } else if (v == kLight) {
            if (flat_before >= 7)
              for (int32_t i = dark_start; i < x; ++i) row[i] = kLight, cv[i] = 2;
            state = kInLight;
          }
          break;
        case kInLight:
          if (v == kFlat) state = kInFlat, flat = 1;
          else if (v == kInk) state = kDarkAfterLight, dark_start = x;
          break;
        case kDarkAfterLight:
          if (v == kFlat) state = kFlatAfterDark, flat = 1, dark_end = x - 1;
          else if (v == kLight) state = kInLight;
          break;
        case kFlatAfterDark:
          if (v == kLight) {
            state = kInLight;
          } else if (v == kInk) {
            state = kStart;
          } else {
            ++flat;
            if (flat >= 7) {
              for (int32_t i = dark_start; i <= dark_end; ++i) row[i] = kLight, cv[i] = 1;
              state = kInFlat;
            }
          }
          break;
      }
    }
  }
}

// Flat regions at least 28 pixels in one direction grow by one pixel all round.
int GrowFlat(const ImageArray& t, FcRunLabels* labels) {
  int32_t w = t.width, h = t.height;
  const int32_t count = FcComponentRunExtents(t, kFlat, labels);
  if (count < 0) return 1;
  if (count == 0) return 0;
  std::vector<uint8_t>& large = labels->flags;
  large.assign(static_cast<size_t>(count), 0);
  bool any = false;
  for (int32_t k = 0; k < count; ++k) {
    const FcRunLabels::Box& c = labels->boxes[static_cast<size_t>(k)];
    large[k] = (c.bottom - c.top >= 28 || c.right - c.left >= 28);
    any = any || large[k];
  }
  if (!any) return 0;
  // The 3 x 3 neighbourhood of every run of a large region, clipped to the image (the lists and
  // row table in locals: byte stores may alias anything).
  const FcPixelRun* const runs = labels->runs.data();
  const int32_t* const number = labels->number.data();
  const uint8_t* const is_large = large.data();
  uint8_t* const* const rows = t.grey8;
  const size_t n = labels->runs.size();
  for (size_t i = 0; i < n; ++i) {
    if (!is_large[number[i]]) continue;
    const FcPixelRun r = runs[i];
    const int32_t x0 = std::max(r.first - 1, 0), x1 = std::min(r.last + 1, w - 1);
    const size_t length = static_cast<size_t>(x1 - x0 + 1);
    Fill(rows[r.row] + x0, kFlat, length);
    if (r.row > 0) Fill(rows[r.row - 1] + x0, kFlat, length);
    if (r.row + 1 < h) Fill(rows[r.row + 1] + x0, kFlat, length);
  }
  return 0;
}

// Per sample value what the flat resolution counts of it: 1 << 16 for light, 1 for ink.
constexpr auto kSideCounts = [] {
  std::array<uint32_t, 256> table{};
  table[kLight] = uint32_t{1} << 16;
  table[kInk] = 1;
  return table;
}();

int ResolveFlat(const ImageArray& t, FcRunLabels* labels) {
  int32_t w = t.width, h = t.height;
  const int32_t count = FcComponentRunCounts(t, kFlat, labels);
  if (count < 0) return 1;
  if (count == 0) return 0;
  // The lists and row table in locals: byte stores may alias anything.
  const FcPixelRun* const runs = labels->runs.data();
  const int32_t* const number = labels->number.data();
  const size_t n = labels->runs.size();
  uint8_t* const* const rows = t.grey8;
  // Regions of up to 100 pixels count their light (t) and ink (u) side neighbours first.
  // Per-region scratch kept by the thread, so that a level allocates nothing here; a flat row
  // stands for the rows outside the image (flat counts for neither side and is never ink).
  static thread_local std::vector<uint8_t> small, mode, flat_row;
  if (flat_row.size() < static_cast<size_t>(w)) flat_row.assign(static_cast<size_t>(w), kFlat);
  const uint8_t* const outside = flat_row.data();
  static thread_local std::vector<int64_t> light, ink;
  small.resize(static_cast<size_t>(count));
  bool any_small = false;
  const FcRunLabels::Box* const boxes = labels->boxes.data();
  for (int32_t k = 0; k < count; ++k) any_small |= (small[k] = boxes[k].count <= 100) != 0;
  light.assign(static_cast<size_t>(count), 0);
  ink.assign(static_cast<size_t>(count), 0);
  const uint8_t* const is_small = small.data();
  if (any_small)
    for (size_t i = 0; i < n; ++i) {
      int32_t l = number[i];
      if (!is_small[l]) continue;
      const FcPixelRun r = runs[i];
      const uint8_t* row = rows[r.row];
      // Side neighbours inside the run are flat and count for neither, so only the samples
      // beside its ends count, and the rows above and below along its length.
      int32_t lights = 0, inks = 0;
      auto add = [&](uint8_t v) {
        lights += v == kLight;
        inks += v == kInk;
      };
      if (r.first > 0) add(row[r.first - 1]);
      if (r.last + 1 < w) add(row[r.last + 1]);
      // Along the run one table add per sample: light counts 1 << 16, ink 1 (a small region's
      // run has at most 100 samples, so the halves never carry).
      uint32_t along = 0;
      const uint8_t* up = r.row > 0 ? rows[r.row - 1] : outside;
      const uint8_t* down = r.row + 1 < h ? rows[r.row + 1] : outside;
      for (int32_t x = r.first; x <= r.last; ++x) along += kSideCounts[up[x]] + kSideCounts[down[x]];
      lights += static_cast<int32_t>(along >> 16);
      inks += static_cast<int32_t>(along & 0xFFFF);
      light[l] += lights;
      ink[l] += inks;
    }
  // 1: pixel by pixel; 2: the whole region becomes ink.
  mode.assign(static_cast<size_t>(count), 1);
  for (int32_t k = 0; k < count; ++k)
    if (small[k] && !(ink[k] * 20 < 80 * light[k])) mode[k] = 2;
  // Raster order, in place: a pixel sees the new values of those before it.
  const uint8_t* const modes = mode.data();
  for (size_t i = 0; i < n; ++i) {
    const FcPixelRun r = runs[i];
    uint8_t* row = rows[r.row];
    if (modes[number[i]] == 2) {
      Fill(row + r.first, kInk, static_cast<size_t>(r.last - r.first + 1));
      continue;
    }
    const uint8_t* up = r.row > 0 ? rows[r.row - 1] : outside;
    const uint8_t* down = r.row + 1 < h ? rows[r.row + 1] : outside;
    // Inside the run the right neighbour is still flat, so a pixel turns ink only with ink on
    // its left and above and below: ink spreads from the left end while both rows hold ink,
    // everything after it is light, and only the last pixel also counts its right neighbour.
    auto vertical = [&](int32_t x) { return (up[x] == kInk) + (down[x] == kInk); };
    bool left = r.first > 0 && row[r.first - 1] == kInk;
    int32_t x = r.first;
    if (left)
      for (; x < r.last && vertical(x) == 2; ++x) row[x] = kInk;
    if (x < r.last) {
      Fill(row + x, kLight, static_cast<size_t>(r.last - x));
      left = false;
    }
    int inks = left + vertical(r.last) + (r.last + 1 < w && row[r.last + 1] == kInk);
    row[r.last] = inks >= 3 ? kInk : kLight;
  }
  return 0;
}

// The rows a component must reach into to stay: it stays when its top lies above `top` and its
// bottom below `bottom`.
struct MiddleBand {
  int32_t top, bottom;
};

MiddleBand BandOf(int32_t h, int two_rows) { return two_rows ? MiddleBand{h - h / 4, h / 4} : MiddleBand{2 * h / 3, h / 3}; }

// Why a component goes, or 255 when it stays.
inline uint8_t ReasonToGo(const FcRunLabels::Box& c, const FcInkLimits& limits, MiddleBand band) {
  const int32_t ch = c.bottom - c.top + 1, cw = c.right - c.left + 1;
  if (ch <= limits.min_height) return 3;
  if (cw <= 3) return 4;
  if (ch < 2 * limits.max_height + 1 || cw > 13) {
    if (c.top < band.top && c.bottom > band.bottom) return 255;
    if (c.top < band.top) return limits.two_rows ? 9 : 7;
    return limits.two_rows ? 8 : 6;
  }
  return 5;
}

// Every run of a component with a reason (not 255) becomes light, the canvas taking the reason.
void EraseRuns(const ImageArray& t, const ImageArray& canvas, const FcRunLabels& labels,
               const std::vector<uint8_t>& reason) {
  // Byte stores may alias anything: the lists and row tables are read into locals once.
  const FcPixelRun* const runs = labels.runs.data();
  const int32_t* const number = labels.number.data();
  const uint8_t* const codes = reason.data();
  uint8_t* const* const rows = t.grey8;
  uint8_t* const* const canvas_rows = canvas.grey8;
  const size_t count = labels.runs.size();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t code = codes[number[i]];
    if (code == 255) continue;
    const FcPixelRun r = runs[i];
    const size_t n = static_cast<size_t>(r.last - r.first + 1);
    Fill(rows[r.row] + r.first, kLight, n);
    Fill(canvas_rows[r.row] + r.first, code, n);
  }
}

int WeakVerticalRuns(const ImageArray& t, const ImageArray& canvas, const ImageArray& level,
                     FcRunLabels* labels, bool* erased) {
  int32_t w = t.width, h = t.height;
  *erased = false;
  using Piece = FcRunLabels::Piece;
  std::vector<Piece>& marked = labels->pieces;
  marked.clear();
  // Vertical ink runs within rows 1 .. h - 2, every column on its own; taken row by row with
  // the open run of each column, touching only the columns where a run starts or ends.
  auto close = [&](int32_t x, int32_t j, int32_t k) {
    if (k == j) {
      if (k + 1 >= h || t.grey8[k + 1][x] != kInk) t.grey8[k][x] = kLight, canvas.grey8[k][x] = 10, *erased = true;
    } else if (k - j + 1 <= 7) {
      int darkest = 255;
      for (int32_t r = j; r <= k; ++r) darkest = std::min<int>(darkest, level.grey8[r][x]);
      int above = level.grey8[j - 1][x];
      if (j >= 2) above = std::max<int>(above, level.grey8[j - 2][x]);
      int below = k + 1 < h ? level.grey8[k + 1][x] : 0;
      if (k + 2 < h) below = std::max<int>(below, level.grey8[k + 2][x]);
      if (darkest >= above || (k + 1 < h && darkest >= below)) marked.push_back(Piece{x, j, k});
    }
  };
  std::vector<uint8_t> open(static_cast<size_t>(w) + 16, 0);  // 0 or 255 (ink at the row before)
  std::vector<int32_t> start(static_cast<size_t>(w), 0);
  auto change = [&](int32_t x, int32_t y) {
    if (open[x]) {
      close(x, start[x], y - 1);
      open[x] = 0;
    } else {
      start[x] = y;
      open[x] = 255;
    }
  };
  int32_t wv = 0;  // columns below it go sixteen at a time
#if defined(__SSE2__)
  wv = w & ~15;
  // Per column of the open run: its length (8 for longer), its darkest grey and the brighter
  // of the two greys above it; a run is judged where it ends, so only erased single pixels and
  // marked runs take scalar work.
  std::vector<uint8_t>& state = labels->flags;
  state.assign(static_cast<size_t>(wv) * 3, 0);
  uint8_t *length = state.data(), *darkest = length + wv, *above = darkest + wv;
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  auto at_least = [](__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_max_epu8(a, b), a); };  // a >= b
  auto blend = [](__m128i m, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); };
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), two = _mm_set1_epi8(2);
  const __m128i seven = _mm_set1_epi8(7), eight = _mm_set1_epi8(8), code = _mm_set1_epi8(10);
  const bool wide = FcWideVectors();
  for (int32_t y = 1; y <= h - 2; ++y) {
    const uint8_t* row = t.grey8[y];
    const uint8_t *l0 = level.grey8[y], *l1 = level.grey8[y + 1], *u1 = level.grey8[y - 1];
    const uint8_t* u2 = y >= 2 ? level.grey8[y - 2] : u1;
    uint8_t *t_up = t.grey8[y - 1], *c_up = canvas.grey8[y - 1];
    int32_t x = 0;
    if (wide)
      x = FcWeakRowWide(FcWeakRow{row, l0, l1, u1, u2, t_up, c_up, open.data(), length, darkest, above, wv, y},
                        &marked, erased);
    for (; x < wv; x += 16) {
      const __m128i ink = _mm_cmpeq_epi8(load(row + x), zero), was = load(open.data() + x);
      // No run open or starting: the state of these columns means nothing and stays so.
      if (!_mm_movemask_epi8(_mm_or_si128(ink, was))) continue;
      const __m128i len = load(length + x), dark = load(darkest + x), lv = load(l0 + x);
      const __m128i ended = _mm_andnot_si128(ink, was);
      if (_mm_movemask_epi8(ended)) {
        // A run over rows j .. y - 1 (y - 1 <= h - 3, so both rows below exist).
        const __m128i single = _mm_and_si128(ended, _mm_cmpeq_epi8(len, one));
        if (_mm_movemask_epi8(single)) {
          *erased = true;
          store(t_up + x, _mm_or_si128(load(t_up + x), single));
          store(c_up + x, blend(single, code, load(c_up + x)));
        }
        const __m128i short_run = _mm_and_si128(at_least(len, two), at_least(seven, len));
        const __m128i below = _mm_max_epu8(lv, load(l1 + x));
        const __m128i weak = _mm_and_si128(_mm_and_si128(ended, short_run),
                                           _mm_or_si128(at_least(dark, load(above + x)), at_least(dark, below)));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(weak));
        while (bits) {
          const int32_t c = x + __builtin_ctz(bits);
          bits &= bits - 1;
          marked.push_back(Piece{c, y - length[c], y - 1});
        }
      }
      const __m128i started = _mm_andnot_si128(was, ink), going = _mm_and_si128(was, ink);
      store(length + x, blend(started, one, blend(going, _mm_min_epu8(_mm_adds_epu8(len, one), eight), zero)));
      store(darkest + x, blend(started, lv, _mm_min_epu8(dark, lv)));
      store(above + x, blend(started, _mm_max_epu8(load(u1 + x), load(u2 + x)), load(above + x)));
      store(open.data() + x, ink);
    }
    for (int32_t x = wv; x < w; ++x)
      if ((row[x] == kInk) != (open[x] != 0)) change(x, y);
  }
  // Runs still open end at row h - 2: the last row alone lies below them.
  for (int32_t x = 0; x < wv; ++x) {
    if (!open[x]) continue;
    const int32_t k = h - 2, j = k - length[x] + 1;
    if (length[x] == 1) {
      if (t.grey8[k + 1][x] != kInk) t.grey8[k][x] = kLight, canvas.grey8[k][x] = 10, *erased = true;
    } else if (length[x] <= 7 && (darkest[x] >= above[x] || darkest[x] >= level.grey8[k + 1][x])) {
      marked.push_back(Piece{x, j, k});
    }
  }
#else
  for (int32_t y = 1; y <= h - 2; ++y) {
    const uint8_t* row = t.grey8[y];
    for (int32_t x = 0; x < w; ++x)
      if ((row[x] == kInk) != (open[x] != 0)) change(x, y);
  }
#endif
  for (int32_t x = wv; x < w; ++x)
    if (open[x]) close(x, start[x], h - 2);
  if (marked.empty()) return 0;
  // Marked runs of one column are never adjacent (each is a whole ink run), so a marked
  // component one column wide is a single run with no marked run beside it: such a run of 5
  // or more rows stays, every other marked run goes. The marks are a bit per row and column,
  // a column's rows in whole words (a run spans one or two), all clear between calls.
  const size_t n = marked.size();
  static thread_local std::vector<uint64_t> mark_words;
  const size_t per_column = (static_cast<size_t>(h) + 63) / 64;
  if (mark_words.size() < per_column * static_cast<size_t>(w)) mark_words.resize(per_column * static_cast<size_t>(w), 0);
  uint64_t* const marks = mark_words.data();
  const Piece* const pieces = marked.data();
  // Calls f(word index, bits) for the words of a piece's rows.
  auto for_words = [per_column](const Piece& p, auto&& f) {
    const size_t column = static_cast<size_t>(p.x) * per_column;
    for (int32_t r = p.top; r <= p.bottom;) {
      const int32_t word = r >> 6, last = std::min(p.bottom, (word << 6) + 63);
      const int32_t count = last - r + 1;
      const uint64_t ones = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
      f(column + static_cast<size_t>(word), ones << (r & 63));
      r = last + 1;
    }
  };
  for (size_t i = 0; i < n; ++i) for_words(pieces[i], [marks](size_t k, uint64_t bits) { marks[k] |= bits; });
  std::vector<uint8_t>& erase_list = labels->flags;
  erase_list.assign(n, 1);
  uint8_t* const erase = erase_list.data();
  for (size_t i = 0; i < n; ++i) {
    const Piece p = pieces[i];
    if (p.bottom - p.top < 4) continue;
    const bool left = p.x > 0, right = p.x + 1 < w;
    uint64_t beside = 0;
    for_words(p, [&](size_t k, uint64_t bits) {
      if (left) beside |= marks[k - per_column] & bits;
      if (right) beside |= marks[k + per_column] & bits;
    });
    if (!beside) erase[i] = 0;
  }
  uint8_t* const* const rows = t.grey8;
  uint8_t* const* const canvas_rows = canvas.grey8;
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    const Piece p = pieces[i];
    for_words(p, [marks](size_t k, uint64_t) { marks[k] = 0; });
    if (!erase[i]) continue;
    any = true;
    for (int32_t r = p.top; r <= p.bottom; ++r) rows[r][p.x] = kLight, canvas_rows[r][p.x] = 11;
  }
  if (any) *erased = true;
  return 0;
}

// A grey image over memory kept for all levels of a run; its array owns nothing.
class ScratchImage {
 public:
  // Room for n samples, the old ones not kept.
  bool Reserve(size_t n) {
    if (n <= size_) return true;
    pixels_.reset(new (std::nothrow) uint8_t[n]);
    size_ = pixels_ ? n : 0;
    return pixels_ != nullptr;
  }
  // The invalid array when there is no memory.
  ImageArray View(int32_t h, int32_t w) {
    if (!Reserve(static_cast<size_t>(h) * static_cast<size_t>(w))) return kImInvalidArray;
    rows_.resize(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) rows_[y] = pixels_.get() + static_cast<size_t>(y) * w;
    ImageArray a = kImInvalidArray;
    a.width = w;
    a.height = h;
    a.kind = 1;
    a.grey8 = rows_.data();
    return a;
  }

 private:
  std::unique_ptr<uint8_t[]> pixels_;
  size_t size_ = 0;
  std::vector<uint8_t*> rows_;
};

// Labelling buffers and work images kept over the levels of a run.
struct LevelBuffers {
  FcRunLabels labels;
  ScratchImage canvas, smoothed[2], gradient[2], ternary;
  void Reserve(size_t n) {
    for (ScratchImage* s : {&canvas, &smoothed[0], &smoothed[1], &gradient[0], &gradient[1], &ternary}) s->Reserve(n);
  }
};

int RunLevel(const LevelSizes& sizes, const LevelParams& params, LevelImages* im, int32_t v, LevelBuffers* buffers) {
  FcRunLabels* labels = &buffers->labels;
  const ImageArray& level = im->level;
  int32_t w = level.width, h = level.height;
  im->min_height = sizes.min_height * v / 100;
  im->max_height = sizes.max_height * v / 100;
  im->canvas = buffers->canvas.View(h, w);
  if (!ImArrayValid(im->canvas)) return 1;
  ImFillArray(im->canvas, 0xFFFFFF);
  ImageArray raw = kImInvalidArray;
  if (h < 5 || w < 5) {
    // Too small for the filters and the second-neighbour Laplacian: no ink at this level.
    im->ternary = ImCreateArray(h, w, 1);
    raw = ImCreateArray(h, w, 1);
    if (!ImArrayValid(im->ternary) || !ImArrayValid(raw)) {
      Free(&raw);
      return 1;
    }
    ImFillArray(im->ternary, 0xFFFFFF);
    ImFillArray(raw, 0x7F7F7F);
  } else {
    const ImageArray smooth[2] = {buffers->smoothed[0].View(h, w), buffers->smoothed[1].View(h, w)};
    im->smoothed = FcMeanFilter3x3(level, &smooth[0]);
    if (!ImArrayValid(im->smoothed)) return 1;
    for (int32_t p = 0; p < params.mean_passes; ++p) {
      ImageArray next = FcMeanFilter3x3(im->smoothed, &smooth[(p + 1) % 2]);
      if (!ImArrayValid(next)) return 1;
      Free(&im->smoothed);
      im->smoothed = next;
    }
    const ImageArray raw_gradient = buffers->gradient[0].View(h, w);
    ImageArray gradient = FcGradientMagnitude(im->smoothed, &raw_gradient);
    if (!ImArrayValid(gradient)) return 1;
    const ImageArray smooth_gradient = buffers->gradient[1].View(h, w);
    im->gradient = FcMeanFilter3x3(gradient, &smooth_gradient);
    ImFreeArray(&gradient);
    if (!ImArrayValid(im->gradient)) return 1;
    const ImageArray ternary = buffers->ternary.View(h, w);
    im->ternary = FcTernaryImage(level, im->smoothed, im->gradient, params.bright_level, params.min_gradient,
                                 &ternary);
    if (!ImArrayValid(im->ternary)) return 1;
    // The uncleaned ternary image goes to the stack frame before the cleaning changes it.
    const ImageArray* before[] = {&im->ternary};
    ImageArray* stack_raw[] = {&im->stack_raw};
    if (FcResampleNearest(before, stack_raw, 1, params.stack_height, params.stack_width)) return 1;
    const ImageArray& t = im->ternary;
    if (sizes.two_rows) DarkRunsBetweenFlatAndLight(t, im->canvas);
    if (GrowFlat(t, labels)) {
      Free(&raw);
      return 1;
    }
    FcFlattenLongRuns(t, im->canvas, (40 * w + 50) / 100);
    // The frame becomes light, its ink leaving code 2 on the canvas (the first and last rows
    // whole, in loops the compiler takes sixteen at a time).
    for (int32_t y : {0, h - 1}) {
      uint8_t* row = t.grey8[y];
      uint8_t* cv = im->canvas.grey8[y];
      for (int32_t x = 0; x < w; ++x) cv[x] = row[x] == kInk ? uint8_t{2} : cv[x];
      std::memset(row, kLight, static_cast<size_t>(w));
    }
    for (int32_t y = 1; y + 1 < h; ++y)
      for (int32_t x : {0, w - 1}) {
        if (t.grey8[y][x] == kInk) im->canvas.grey8[y][x] = 2;
        t.grey8[y][x] = kLight;
      }
    int failed = ResolveFlat(t, labels);
    const FcInkLimits limits{im->min_height, im->max_height, sizes.two_rows};
    failed = failed || FcComponentFilter(t, im->canvas, limits, labels);
    bool erased = false;
    failed = failed || WeakVerticalRuns(t, im->canvas, level, labels, &erased);
    if (!failed) erased = FcIsolatedPixels(t, im->canvas) || erased;
    // With no ink erased since the first filter every component left is one it kept.
    if (erased) failed = failed || FcComponentFilter(t, im->canvas, limits, labels);
    if (failed) {
      Free(&raw);
      return 1;
    }
  }
  if (ImArrayValid(raw)) {
    const ImageArray* before[] = {&raw};
    ImageArray* stack_raw[] = {&im->stack_raw};
    int failed = FcResampleNearest(before, stack_raw, 1, params.stack_height, params.stack_width);
    Free(&raw);
    if (failed) return 1;
  }
  const ImageArray* sources[] = {&im->ternary, &im->canvas};
  ImageArray* targets[] = {&im->stack_cleaned, &im->stack_canvas};
  return FcResampleNearest(sources, targets, 2, params.stack_height, params.stack_width);
}

}  // namespace

int FcComponentFilter(const ImageArray& t, const ImageArray& canvas, FcInkLimits limits, FcRunLabels* labels) {
  const int32_t count = FcComponentRunExtents(t, kInk, labels);
  if (count < 0) return 1;
  if (count == 0) return 0;
  std::vector<uint8_t>& reason = labels->flags;
  reason.resize(static_cast<size_t>(count));
  const MiddleBand band = BandOf(t.height, limits.two_rows);
  const FcRunLabels::Box* const boxes = labels->boxes.data();
  uint8_t* const code = reason.data();
  for (int32_t k = 0; k < count; ++k) code[k] = ReasonToGo(boxes[k], limits, band);
  EraseRuns(t, canvas, *labels, reason);
  return 0;
}

// The pixel-by-pixel forms of the flat resolution and the weak vertical runs.
int FcResolveFlatPlain(const ImageArray& t) {
  std::vector<int32_t> label_buffer(static_cast<size_t>(t.width) * t.height);
  int32_t* labels = label_buffer.data();
  int32_t w = t.width, h = t.height;
  ImComponentList flats = FcComponentBoxes(t, kFlat, labels);
  if (flats.count < 0) return 1;
  if (flats.count == 0) return 0;
  // Regions of up to 100 pixels count their light (t) and ink (u) side neighbours first.
  std::vector<uint8_t> small(flats.count);
  bool any_small = false;
  for (int32_t k = 0; k < flats.count; ++k) any_small |= (small[k] = flats.components[k].count <= 100) != 0;
  FreeImageComponents(flats.count, flats.components);
  std::vector<int64_t> light(flats.count, 0), ink(flats.count, 0);
  if (any_small)
    for (int32_t y = 0; y < h; ++y) {
      const int32_t* lr = labels + static_cast<size_t>(y) * w;
      const uint8_t* row = t.grey8[y];
      const uint8_t* up = y > 0 ? t.grey8[y - 1] : nullptr;
      const uint8_t* down = y + 1 < h ? t.grey8[y + 1] : nullptr;
      for (int32_t x = 0; x < w; ++x) {
        int32_t l = lr[x];
        if (l < 0 || !small[l]) continue;
        auto add = [&](uint8_t v) {
          light[l] += v == kLight;
          ink[l] += v == kInk;
        };
        if (x > 0) add(row[x - 1]);
        if (x + 1 < w) add(row[x + 1]);
        if (up) add(up[x]);
        if (down) add(down[x]);
      }
    }
  // 1: pixel by pixel; 2: the whole region becomes ink.
  std::vector<uint8_t> mode(flats.count, 1);
  for (int32_t k = 0; k < static_cast<int32_t>(mode.size()); ++k)
    if (small[k] && !(ink[k] * 20 < 80 * light[k])) mode[k] = 2;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t* lr = labels + static_cast<size_t>(y) * w;
    uint8_t* row = t.grey8[y];
    const uint8_t* up = y > 0 ? t.grey8[y - 1] : nullptr;
    const uint8_t* down = y + 1 < h ? t.grey8[y + 1] : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      int32_t l = lr[x];
      if (l < 0) continue;
      if (mode[l] == 2) {
        row[x] = kInk;
        continue;
      }
      int inks = (x > 0 && row[x - 1] == kInk) + (x + 1 < w && row[x + 1] == kInk) + (up && up[x] == kInk) +
                 (down && down[x] == kInk);
      row[x] = inks >= 3 ? kInk : kLight;
    }
  }
  return 0;
}

int FcWeakVerticalRunsPlain(const ImageArray& t, const ImageArray& canvas, const ImageArray& level) {
  std::vector<int32_t> label_buffer(static_cast<size_t>(t.width) * t.height);
  int32_t* labels = label_buffer.data();
  int32_t w = t.width, h = t.height;
  ImageArray marks = ImCreateArray(h, w, 1);
  if (!ImArrayValid(marks)) return 1;
  ImFillArray(marks, 0xFFFFFF);
  bool any = false;
  for (int32_t x = 0; x < w; ++x) {
    int32_t y = 1;
    while (y <= h - 2) {
      if (t.grey8[y][x] != kInk) {
        ++y;
        continue;
      }
      int32_t j = y, k = y;
      while (k + 1 <= h - 2 && t.grey8[k + 1][x] == kInk) ++k;
      if (k == j) {
        if (y + 1 >= h || t.grey8[y + 1][x] != kInk) t.grey8[y][x] = kLight, canvas.grey8[y][x] = 10;
      } else if (k - j + 1 <= 7) {
        int darkest = 255;
        for (int32_t r = j; r <= k; ++r) darkest = std::min<int>(darkest, level.grey8[r][x]);
        int above = level.grey8[j - 1][x];
        if (j >= 2) above = std::max<int>(above, level.grey8[j - 2][x]);
        int below = k + 1 < h ? level.grey8[k + 1][x] : 0;
        if (k + 2 < h) below = std::max<int>(below, level.grey8[k + 2][x]);
        if (darkest >= above || (k + 1 < h && darkest >= below)) {
          for (int32_t r = j; r <= k; ++r) marks.grey8[r][x] = 0;
          any = true;
        }
      }
      y = k + 1;
    }
  }
  if (any) {
    ImComponentList marked = FcComponentBoxes(marks, 0, labels);
    if (marked.count < 0) {
      ImFreeArray(&marks);
      return 1;
    }
    std::vector<uint8_t> keep(std::max(marked.count, 1), 0);
    for (int32_t k = 0; k < marked.count; ++k) {
      const ImageComponent& c = marked.components[k];
      keep[k] = c.bottom - c.top >= 4 && c.right == c.left;
    }
    FreeImageComponents(marked.count, marked.components);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int32_t l = labels[static_cast<size_t>(y) * w + x];
        if (l >= 0 && !keep[l]) t.grey8[y][x] = kLight, canvas.grey8[y][x] = 11;
      }
  }
  ImFreeArray(&marks);
  return 0;
}

int FcResolveFlat(const ImageArray& t) {
  FcRunLabels labels;
  return ResolveFlat(t, &labels);
}

int FcWeakVerticalRuns(const ImageArray& t, const ImageArray& canvas, const ImageArray& level, bool* erased) {
  FcRunLabels labels;
  bool any = false;
  int r = WeakVerticalRuns(t, canvas, level, &labels, &any);
  if (erased) *erased = any;
  return r;
}

ImageArray FcTernaryImagePlain(const ImageArray& level, const ImageArray& smoothed, const ImageArray& gradient,
                               int32_t bright_level, int32_t min_gradient) {
  int32_t w = level.width, h = level.height;
  ImageArray t = ImCreateArray(h, w, 1);
  if (!ImArrayValid(t)) return t;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = smoothed.grey8[y];
    const uint8_t* g = gradient.grey8[y];
    const uint8_t* l = level.grey8[y];
    uint8_t* out = t.grey8[y];
    bool inner_row = y >= 2 && y + 2 < h;
    for (int32_t x = 0; x < w; ++x) {
      int lap = 0;
      if (inner_row && x >= 2 && x + 2 < w)
        lap = s[x - 2] + s[x + 2] + smoothed.grey8[y - 2][x] + smoothed.grey8[y + 2][x] - 4 * s[x];
      if (g[x] < min_gradient) out[x] = kFlat;
      else if (lap < 0 || l[x] >= bright_level) out[x] = kLight;
      else out[x] = kInk;
    }
  }
  return t;
}

void FcVotesToImagePlain(int32_t valid_count, const ImageArray& counts, const ImageArray& votes) {
  uint8_t table[256];
  table[0] = 255;
  for (int k = 1; k < 256; ++k)
    table[k] = valid_count > 0 ? static_cast<uint8_t>(std::max(0, valid_count - k) * 255 / valid_count) : 255;
  for (int32_t y = 0; y < counts.height; ++y) {
    const uint8_t* in = counts.grey8[y];
    uint8_t* out = votes.grey8[y];
    for (int32_t x = 0; x < counts.width; ++x) out[x] = table[in[x]];
  }
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Sixteen counts a step through the table in blocks of sixteen entries: block k shuffles the
// counts less 16 k, and the saturating add of 112 takes those outside the block past 127, where
// the shuffle gives 0. Every count at or past the blocks must have a table entry of 0.
__attribute__((target("ssse3"))) void VotesShuffled(const uint8_t* table, int32_t blocks, const ImageArray& counts,
                                                    const ImageArray& votes) {
  __m128i part[16];
  for (int32_t k = 0; k < blocks; ++k) part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k));
  const __m128i guard = _mm_set1_epi8(112);
  for (int32_t y = 0; y < counts.height; ++y) {
    const uint8_t* in = counts.grey8[y];
    uint8_t* out = votes.grey8[y];
    int32_t x = 0;
    for (; x + 16 <= counts.width; x += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      __m128i r = _mm_shuffle_epi8(part[0], _mm_adds_epu8(v, guard));
      for (int32_t k = 1; k < blocks; ++k) {
        const __m128i index = _mm_adds_epu8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(16 * k))), guard);
        r = _mm_or_si128(r, _mm_shuffle_epi8(part[k], index));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), r);
    }
    for (; x < counts.width; ++x) out[x] = table[in[x]];
  }
}
#endif

}  // namespace

void FcVotesToImage(int32_t valid_count, const ImageArray& counts, const ImageArray& votes) {
  uint8_t table[256];
  table[0] = 255;
  for (int k = 1; k < 256; ++k)
    table[k] = valid_count > 0 ? static_cast<uint8_t>(std::max(0, valid_count - k) * 255 / valid_count) : 255;
#if defined(__x86_64__) || defined(__i386__)
  // Counts from the valid count on take 0: the blocks up to it serve (all without valid levels).
  if (HasByteShuffle()) {
    const int32_t blocks = valid_count > 0 ? std::min(16, (valid_count + 15) / 16) : 16;
    return VotesShuffled(table, blocks, counts, votes);
  }
#endif
  for (int32_t y = 0; y < counts.height; ++y) {
    const uint8_t* in = counts.grey8[y];
    uint8_t* out = votes.grey8[y];
    int32_t x = 0;
#if defined(__SSE2__)
    // Most of the frame holds one count over long stretches: sixteen equal counts, one lookup.
    for (; x + 16 <= counts.width; x += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(in[x])))) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_set1_epi8(static_cast<char>(table[in[x]])));
      } else {
        for (int32_t k = 0; k < 16; ++k) out[x + k] = table[in[x + k]];
      }
    }
#endif
    for (; x < counts.width; ++x) out[x] = table[in[x]];
  }
}

void FcCountInkRunsPlain(const ImageArray& image, int32_t* long_runs, int32_t* short_runs) {
  int32_t l = 0, s = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.grey8[y];
    int32_t run = 0;
    for (int32_t x = 0; x <= image.width; ++x) {
      if (x < image.width && row[x] == kInk) {
        ++run;
        continue;
      }
      if (run >= 4) ++l;
      else if (run > 0) ++s;
      run = 0;
    }
  }
  *long_runs = l;
  *short_runs = s;
}

int32_t FcLevelMinimumHeight(int32_t min_height, int32_t expected) {
  if (min_height > 10) return min_height - 2;
  // The component filter erases components no higher than the level's minimum. Characters
  // expected near a small minimum come out of the binarisation a little shorter than they are,
  // so the minimum is lowered by one for them; far above it, the lower minimum would only keep
  // specks.
  const bool near_minimum = expected > 0 && expected - 10 <= min_height;
  return near_minimum ? min_height - 1 : min_height;
}

int FcBuildLevels(FcConfig* config, FcRequest* request, FcState* state) {
  if (config->stack_size < 0) return 4;
  if (!state->region || !ImArrayValid(*state->region) || state->region->height <= 0) return 5;
  int32_t lo = request->min_char_height, hi = request->max_char_height, e = request->expected_char_height;
  if (hi < lo || lo <= 0 || hi <= 0 || request->rows <= 0) return 3;
  if (e > 0) {
    if (e < lo) hi = std::min(hi, lo + 5);
    else if (e > hi) lo = std::max(lo, hi - 5);
    else lo = std::max(lo, e - 10), hi = std::min(hi, e + 10);
  }
  if (hi - lo < 6) {
    if (lo > 3) hi += 3, lo -= 3;
    else hi += 6;
  }
  lo = std::max(lo, 7);
  hi = std::max(hi, lo + 6);
  int64_t base = config->ideal_sw;
  int64_t first = base * (config->min_hsw_ratio * 3 / 2) / hi;
  int64_t span = base * (config->max_hsw_ratio * 3 / 2) / lo - first;
  int32_t height = state->region->height;
  int64_t n = int64_t{height} * span / 100;
  n = std::min<int64_t>(n, config->stack_size);
  // The per-pixel level counts are bytes.
  n = std::min<int64_t>(n, 255);
  if (n <= 0) return 4;
  FcFreeLevels(state);
  auto* levels = static_cast<FcLevel*>(std::calloc(static_cast<size_t>(n), sizeof(FcLevel)));
  if (!levels) return 1;
  for (int64_t i = 0; i < n; ++i) {
    int32_t v = static_cast<int32_t>(n == 1 ? first : first + (i * span) / (n - 1));
    levels[i] = FcLevel{v, (i % 2 == 0) ? v : v * 77 / 100, 0, -1, -1, 0, kImInvalidArray, kImInvalidArray,
                        kImInvalidArray};
  }
  state->levels = levels;
  state->level_count = static_cast<int32_t>(n);
  state->next_level = 0;
  state->valid_level_count = 0;
  state->min_char_height = lo;
  state->max_char_height = hi;
  state->region_height = height;
  state->region_width = state->region->width;
  return 0;
}

int FcCreateAccumulators(FcConfig* config, FcRequest* request, FcState* state) {
  if (request->rows <= 0) return 3;
  if (!state->region || !ImArrayValid(*state->region)) return 5;
  int32_t hs = StackHeight(config, request);
  if (hs <= 0) return 4;
  int32_t ws = StackWidth(state, hs);
  ImageArray* grey[] = {&state->dark_count, &state->removal_count, &state->dark_votes, &state->removal_votes};
  for (ImageArray* a : grey) Free(a);
  Free(&state->ternary_counts);
  for (ImageArray* a : grey) {
    *a = ImCreateClearedArray(hs, ws, 1);
    if (!ImArrayValid(*a)) {
      for (ImageArray* b : grey) Free(b);
      return 1;
    }
  }
  state->ternary_counts = ImCreateClearedArray(hs, ws, 2);
  if (!ImArrayValid(state->ternary_counts)) {
    for (ImageArray* b : grey) Free(b);
    return 1;
  }
  return 0;
}

int32_t FcLevelBrightLevel(const FcState* state) {
  const int32_t bright = state->bright_level;
  if (!state->grey_table_valid || bright < 0 || bright > 255) return 255;
  return state->own_scale_bright ? bright : state->grey_table[bright];
}

bool FcTableHidesInk(const FcState* state) {
  const int32_t bright = state->bright_level;
  return state->grey_table_valid && bright >= 0 && bright <= 255 &&
         bright - state->grey_table[bright] >= kHiddenInkLevels;
}

int FcRunLevels(FcConfig* config, FcRequest* request, FcState* state) {
  if (!config || config->check != config) return 7;
  if (!request || request->check != request) return 6;
  if (!state || state->check != state) return 8;
  if (request->rows <= 0) return 3;
  if (!state->region || !ImArrayValid(*state->region)) return 5;
  if (config->stack_size < 0 || config->stack_image_rh <= 0 || config->stack_image_sh <= 0) return 4;
  if (!ImArrayValid(state->dark_count) || !state->levels) return 1;
  int32_t m = config->add_mean_steps;
  if (m == -1) {
    int c = state->contrast;
    m = c == -1 ? 0 : c < 20 ? 2 : c <= 35 ? 1 : 0;
  }
  const ImageArray& source = ImArrayValid(state->grey_region) ? state->grey_region : *state->region;
  int32_t H = source.height, W = source.width;
  LevelSizes sizes{FcLevelMinimumHeight(request->min_char_height, request->expected_char_height),
                   request->max_char_height, request->rows == 2};
  LevelParams params{m, config->min_gradient, FcLevelBrightLevel(state), state->dark_count.height,
                     state->dark_count.width};
  int32_t last = state->level_count;
  if (config->stack_increment > 0) last = std::min(last, state->next_level + config->stack_increment);
  bool stopped = false;
  size_t largest = 0;
  for (int32_t k = state->next_level; k < last; ++k) {
    const FcLevel& lv = state->levels[k];
    int64_t lh = std::max<int64_t>((int64_t{lv.vertical_scale} * H + 50) / 100, 1);
    int64_t lw = std::max<int64_t>((int64_t{lv.horizontal_scale} * W + 50) / 100, 1);
    largest = std::max(largest, static_cast<size_t>(std::min<int64_t>(lh * lw, kImMaxSamples)));
  }
  // The buffers serve every level; the thread keeps those of usual sizes for its next runs,
  // which saves mapping fresh pages for each candidate. Nothing of a run stays in them.
  static thread_local LevelBuffers kept;
  LevelBuffers own;
  LevelBuffers& buffers = largest <= kKeptLevelSamples ? kept : own;
  buffers.Reserve(largest);
  int32_t i = state->next_level;
  for (; i < last && !stopped; ++i) {
    FcLevel& lv = state->levels[i];
    LevelImages im{kImInvalidArray, kImInvalidArray, kImInvalidArray, kImInvalidArray, kImInvalidArray,
                   kImInvalidArray, kImInvalidArray, kImInvalidArray, kImInvalidArray, 0, 0};
    int32_t lh = static_cast<int32_t>((int64_t{lv.vertical_scale} * H + 50) / 100);
    int32_t lw = static_cast<int32_t>((int64_t{lv.horizontal_scale} * W + 50) / 100);
    lh = std::max(lh, 1);
    lw = std::max(lw, 1);
    if (lv.vertical_scale == 100 && lv.horizontal_scale == 100) im.level = ImCopyArray(source);
    else im.level = ImResampleArray(source, lh, lw, kImBilinearInt);
    if (!ImArrayValid(im.level) || RunLevel(sizes, params, &im, lv.vertical_scale, &buffers)) {
      FreeLevelImages(&im, false);
      return 1;
    }
    FcCountInkRuns(im.stack_cleaned, &lv.long_runs, &lv.short_runs);
    lv.done = 1;
    lv.valid = FcLevelIsValid(lv.long_runs, lv.short_runs);
    Free(&lv.cleaned);
    Free(&lv.canvas);
    Free(&lv.raw_ternary);
    lv.cleaned = im.stack_cleaned;
    lv.canvas = im.stack_canvas;
    lv.raw_ternary = im.stack_raw;
    FreeLevelImages(&im, true);
    if (lv.valid) {
      ++state->valid_level_count;
      FcAccumulateLevel(lv, state);
    }
    if (lv.long_runs >= 2000) stopped = true;
  }
  state->next_level = i;
  if (state->valid_level_count > 0 && !stopped) {
    FcVotesToImage(state->valid_level_count, state->dark_count, state->dark_votes);
    FcVotesToImage(state->valid_level_count, state->removal_count, state->removal_votes);
  } else {
    ImFillArray(state->dark_votes, 0xFFFFFF);
    ImFillArray(state->removal_votes, 0xFFFFFF);
    ImClearArray(state->ternary_counts);
  }
  return stopped ? 38 : 0;
}

void FcFlatMaskPlain(const ImageArray& tc, int32_t g, const ImageArray& mask, int32_t* always_flat) {
  const int32_t w = tc.width, h = tc.height;
  std::vector<uint8_t> dominant(static_cast<size_t>(w) * h);
  int32_t always = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int r = tc.red8[y][x], gr = tc.green8[y][x], b = tc.blue8[y][x];
      dominant[static_cast<size_t>(y) * w + x] = gr >= r && gr >= b;
      always += gr == g;
    }
  for (int32_t x = 0; x < w; ++x) {
    int32_t run = 0, best = 0;
    for (int32_t y = 0; y < h; ++y) {
      run = dominant[static_cast<size_t>(y) * w + x] ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best * 2 >= h)
      for (int32_t y = 0; y < h; ++y) mask.grey8[y][x] = 255;
  }
  for (int32_t y = 0; y < h; ++y) {
    bool all = true;
    for (int32_t x = 0; x < w && all; ++x) all = dominant[static_cast<size_t>(y) * w + x];
    if (all)
      for (int32_t x = 0; x < w; ++x) mask.grey8[y][x] = 255;
  }
  *always_flat = always;
}

void FcFlatMaskOf(const ImageArray& tc, int32_t g, const ImageArray& mask, int32_t* always_flat) {
  const int32_t w = tc.width, h = tc.height;
#if defined(__SSE2__)
  // Column runs are counted in bytes, so at most 255 rows.
  if (h > 255) return FcFlatMaskPlain(tc, g, mask, always_flat);
  // Row by row, with each column's current and longest run of flat-dominant samples.
  const size_t padded = static_cast<size_t>(w) + 16;
  std::vector<uint8_t> run(padded, 0), best(padded, 0);
  int32_t always = 0;
  const __m128i one = _mm_set1_epi8(1), level = _mm_set1_epi8(static_cast<char>(g & 0xFF));
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t *red = tc.red8[y], *green = tc.green8[y], *blue = tc.blue8[y];
    bool all = true;
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
      const __m128i gr = load(green + x);
      const __m128i dominant = _mm_cmpeq_epi8(_mm_max_epu8(_mm_max_epu8(load(red + x), load(blue + x)), gr), gr);
      const __m128i r = _mm_and_si128(dominant, _mm_add_epi8(load(run.data() + x), one));
      store(run.data() + x, r);
      store(best.data() + x, _mm_max_epu8(load(best.data() + x), r));
      all = all && _mm_movemask_epi8(dominant) == 0xFFFF;
      if (g >= 0 && g <= 255) always += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(gr, level))));
    }
    for (; x < w; ++x) {
      const int r = red[x], gr = green[x], b = blue[x];
      const bool dominant = gr >= r && gr >= b;
      run[x] = dominant ? static_cast<uint8_t>(run[x] + 1) : 0;
      best[x] = std::max(best[x], run[x]);
      all = all && dominant;
      always += gr == g;
    }
    if (all) std::memset(mask.grey8[y], 255, static_cast<size_t>(w));
  }
  for (int32_t x = 0; x < w; ++x)
    if (best[x] * 2 >= h)
      for (int32_t y = 0; y < h; ++y) mask.grey8[y][x] = 255;
  *always_flat = always;
#else
  FcFlatMaskPlain(tc, g, mask, always_flat);
#endif
}

int FcFlatMask(FcConfig*, FcRequest*, FcState* state) {
  const ImageArray& tc = state->ternary_counts;
  if (!ImArrayValid(tc)) return 1;
  int32_t w = tc.width, h = tc.height, g = state->valid_level_count;
  Free(&state->flat_mask);
  ImageArray mask = ImCreateClearedArray(h, w, 1);
  if (!ImArrayValid(mask)) return 1;
  int32_t always = 0;
  FcFlatMaskOf(tc, g, mask, &always);
  state->flat_mask = mask;
  state->always_flat_count = always;
  return 0;
}
