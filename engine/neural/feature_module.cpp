// Feature sets of a character image: zone means (12), edge-direction zone sums (13) and the
// run, ink and margin profiles (2, 4).
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "../api/version_info.h"
#include "../os/os.h"
#include "neural_library.h"
#include "preproc.h"

namespace {

constexpr KvVersion kPreprocVersion = {"1", "0", "6", "no information available",
                                       "1.0.6 (built on Apr  9 2009 11:39:21)"};

// Shared between calls: the region maps of feature 13, built for one edge-map size.
OsMutex g_mutex = nullptr;
ImageArray g_region1 = kImInvalidArray;
ImageArray g_region2 = kImInvalidArray;
bool g_initialized = false;

bool IsGrey8(const ImageArray* image) {
  return image && ImArrayValid(*image) && image->kind == 1 && image->grey8 && image->width > 0 &&
         image->height > 0;
}

// ---- Feature 12 ----

// Column sums of rows y0 .. y0 + 4 over columns 0..31 (each at most 1275).
void BandColumns(const ImageArray& image, int y0, uint16_t* column) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i sum[4] = {zero, zero, zero, zero};
  for (int y = y0; y < y0 + 5; ++y) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image.grey8[y]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image.grey8[y] + 16));
    sum[0] = _mm_add_epi16(sum[0], _mm_unpacklo_epi8(a, zero));
    sum[1] = _mm_add_epi16(sum[1], _mm_unpackhi_epi8(a, zero));
    sum[2] = _mm_add_epi16(sum[2], _mm_unpacklo_epi8(b, zero));
    sum[3] = _mm_add_epi16(sum[3], _mm_unpackhi_epi8(b, zero));
  }
  for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(column + 8 * i), sum[i]);
#else
  for (int x = 0; x < 32; ++x) column[x] = 0;
  for (int y = y0; y < y0 + 5; ++y)
    for (int x = 0; x < 32; ++x) column[x] = static_cast<uint16_t>(column[x] + image.grey8[y][x]);
#endif
}

template <int kFrom, int kTo>
int32_t ZoneSum(const uint16_t* column) {
  int32_t sum = 0;
#pragma GCC unroll 6
  for (int x = kFrom; x < kTo; ++x) sum += column[x];
  return sum;
}

void Feature12(const ImageArray& image, int32_t* values) {
  for (int band = 0; band < 8; ++band) {
    uint16_t column[32];
    BandColumns(image, band * 5, column);
    // Outer zones hold 30 pixels, inner ones 25; 4/n scales a zone of 255 to 1020.
    int32_t* v = values + 6 * band;
    v[0] = (4 * ZoneSum<0, 6>(column) + 15) / 30;
    v[1] = (4 * ZoneSum<6, 11>(column) + 12) / 25;
    v[2] = (4 * ZoneSum<11, 16>(column) + 12) / 25;
    v[3] = (4 * ZoneSum<16, 21>(column) + 12) / 25;
    v[4] = (4 * ZoneSum<21, 26>(column) + 12) / 25;
    v[5] = (4 * ZoneSum<26, 32>(column) + 15) / 30;
  }
}

// ---- Region maps ----
// Hands out region numbers 0..3 along a traversal so that regions get equal shares.
class RegionCounter {
 public:
  RegionCounter(ImageArray* map, int64_t cells) : map_(map), cells_(cells), quota_(cells / 4) {}
  void Visit(int32_t row, int32_t column) {
    if (row < 0 || column < 0 || row >= map_->height || column >= map_->width) return;
    if (given_ > quota_) {
      ++region_;
      quota_ = (region_ + 1) * cells_ / 4 - region_ * cells_ / 4;
      given_ = 0;
    }
    map_->grey8[row][column] = static_cast<uint8_t>(region_);
    ++given_;
  }

 private:
  ImageArray* map_;
  int64_t cells_;
  int64_t quota_;
  int64_t given_ = 0;
  int64_t region_ = 0;
};

// Bresenham lines of slope minor/major; `visit(along, across)` gets the line's coordinates,
// `along` advancing one per step. Map 1 lines rise across as they go (their starts taken in
// ascending or descending order), map 2 lines fall.
template <class Visit>
void Traverse(int which, int32_t major, int32_t minor, Visit visit, bool descending = false) {
  if (which == 1) {
    for (int32_t i = 0; i < 2 * minor; ++i) {
      const int32_t start = descending ? minor - 1 - i : -minor + i;
      int32_t along = 0, across = start;
      int64_t e = 2 * int64_t{minor} - major;
      visit(along, across);
      do {
        if (e > 0) {
          ++across;
          e += 2 * int64_t{minor} - 2 * int64_t{major};
        } else {
          e += 2 * int64_t{minor};
        }
        ++along;
        visit(along, across);
      } while (across < minor);
    }
  } else {
    for (int32_t start = 0; start <= 2 * minor - 1; ++start) {
      const int32_t bound = start < minor ? 0 : start - minor;
      int32_t along = 0, across = start;
      int64_t e = 2 * int64_t{minor} - major;
      visit(along, across);
      while (across >= bound) {
        if (e > 0) {
          --across;
          e += 2 * int64_t{minor} - 2 * int64_t{major};
        } else {
          e += 2 * int64_t{minor};
        }
        ++along;
        visit(along, across);
      }
    }
  }
}

// ---- Feature 13 ----
// Edge-map entries: vertical and horizontal edges count 1, the diagonals 2.
constexpr int32_t kEntryWeight[4] = {1, 1, 2, 2};
constexpr int kColumnZoneStart[5] = {0, 8, 16, 24, 31};
constexpr int32_t kRowBands = 39;  // rows 0-9, 10-19, 20-29, 30-38

// Per row of cells of the shared region maps, while the cells fit one 64-bit word: a bit mask
// of the cells of each region, so a region's sum is a population count.
constexpr int32_t kMaskCells = 64;
std::vector<uint64_t> g_region_masks[2];  // height x 4 per map
// For rows of at most 32 cells: per row, the masks of regions 0..2 of map 1 and then of map 2,
// each repeated in four 32-bit lanes.
std::vector<uint32_t> g_region_lanes;
constexpr int kLaneMasks = 6;

void BuildRegionMasks() {
  for (int m = 0; m < 2; ++m) {
    const ImageArray& map = m == 0 ? g_region1 : g_region2;
    g_region_masks[m].assign(static_cast<size_t>(map.height) * 4, 0);
    if (map.width > kMaskCells) continue;
    for (int32_t y = 0; y < map.height; ++y)
      for (int32_t x = 0; x < map.width; ++x) g_region_masks[m][y * 4 + map.grey8[y][x]] |= uint64_t{1} << x;
  }
  g_region_lanes.clear();
  if (g_region1.width > 32) return;
  g_region_lanes.resize(static_cast<size_t>(g_region1.height) * kLaneMasks * 4);
  for (int32_t y = 0; y < g_region1.height; ++y)
    for (int k = 0; k < kLaneMasks; ++k)
      for (int lane = 0; lane < 4; ++lane)
        g_region_lanes[(static_cast<size_t>(y) * kLaneMasks + k) * 4 + lane] =
            static_cast<uint32_t>(g_region_masks[k / 3][y * 4 + k % 3]);
}

// Under the module mutex: makes sure the shared maps fit the edge maps' size.
bool EnsureRegionMaps(int32_t width, int32_t height) {
  if (ImArrayValid(g_region1) && g_region1.width == width && g_region1.height == height) return true;
  ImFreeArray(&g_region1);
  ImFreeArray(&g_region2);
  g_region1 = PreprocBuildRegionMap(1, width, height);
  g_region2 = PreprocBuildRegionMap(2, width, height);
  if (ImArrayValid(g_region1) && ImArrayValid(g_region2)) {
    try {
      BuildRegionMasks();
      return true;
    } catch (const std::bad_alloc&) {
    }
  }
  ImFreeArray(&g_region1);
  ImFreeArray(&g_region2);
  return false;
}

void Scale(const int32_t (&sums)[4][16], int32_t* values) {
  for (int m = 0; m < 4; ++m)
    for (int k = 0; k < 16; ++k) values[m * 16 + k] = sums[m][k] * 32;
}

// Bit x set when pixel x of the row (at most 64) is white (above 128).
uint64_t WhiteBits(const uint8_t* row, int32_t width) {
  uint64_t bits = 0;
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= width; x += 16) {
    // Unsigned v > 128 is signed (v ^ 0x80) > 0.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(v, flip), zero)));
    bits |= uint64_t{mask} << x;
  }
#endif
  for (; x < width; ++x) bits |= uint64_t{row[x] > 128} << x;
  return bits;
}

// Images up to 64 columns: each row of cells is computed as bit masks, 64 cells at a time;
// sums are counted in cells and weighted at the end.
__attribute__((always_inline)) inline bool Feature13NarrowBody(const ImageArray& image, int32_t* values) {
  const int32_t cells_w = image.width - 1, cells_h = image.height - 1;
  const uint64_t row_mask = cells_w >= 64 ? ~uint64_t{0} : (uint64_t{1} << cells_w) - 1;
  uint64_t zone[4];
  for (int z = 0; z < 4; ++z)
    zone[z] = ((uint64_t{1} << kColumnZoneStart[z + 1]) - 1) & ~((uint64_t{1} << kColumnZoneStart[z]) - 1);
  const uint64_t zones = (uint64_t{1} << kColumnZoneStart[4]) - 1;
  // Four masks and their cell counts per row of cells; on the stack for the usual 39 rows.
  uint64_t local[64 * 4];
  int32_t local_counts[64 * 4];
  std::vector<uint64_t> heap;
  std::vector<int32_t> heap_counts;
  uint64_t* entries = local;
  int32_t* counts = local_counts;
  if (cells_h > 64) {
    heap.resize(static_cast<size_t>(cells_h) * 4);
    heap_counts.resize(static_cast<size_t>(cells_h) * 4);
    entries = heap.data();
    counts = heap_counts.data();
  }
  int32_t sums[4][16] = {};
  uint64_t below = WhiteBits(image.grey8[0], image.width);
  for (int32_t y = 0; y < cells_h; ++y) {
    const uint64_t top = below;
    below = WhiteBits(image.grey8[y + 1], image.width);
    // Corners of the cell whose top-left pixel is bit x.
    const uint64_t tl = top, tr = top >> 1, bl = below, br = below >> 1;
    uint64_t* e = &entries[static_cast<size_t>(y) * 4];
    int32_t* c = &counts[static_cast<size_t>(y) * 4];
    e[0] = ~(tl ^ bl) & ~(tr ^ br) & (tl ^ tr) & row_mask;
    e[1] = ~(tl ^ tr) & ~(bl ^ br) & (tl ^ bl) & row_mask;
    e[2] = ((tl & ~tr & ~bl & ~br) | (br & ~tl & ~tr & ~bl)) & row_mask;
    e[3] = ((tr & ~tl & ~bl & ~br) | (bl & ~tl & ~tr & ~br)) & row_mask;
    for (int m = 0; m < 4; ++m) {
      c[m] = __builtin_popcountll(e[m]);
      if (y >= kRowBands || !c[m]) continue;
      for (int z = 0; z < 4; ++z) sums[m][z] += __builtin_popcountll(e[m] & zone[z]);
      sums[m][4 + y / 10] += row_mask == zones ? c[m] : __builtin_popcountll(e[m] & zones);
    }
  }
  {
    OsMutexGuard guard(&g_mutex);
    if (!EnsureRegionMaps(cells_w, cells_h)) return false;
    for (int32_t y = 0; y < cells_h; ++y) {
      const uint64_t* r1 = &g_region_masks[0][static_cast<size_t>(y) * 4];
      const uint64_t* r2 = &g_region_masks[1][static_cast<size_t>(y) * 4];
      const uint64_t* e = &entries[static_cast<size_t>(y) * 4];
      const int32_t* c = &counts[static_cast<size_t>(y) * 4];
      for (int m = 0; m < 4; ++m) {
        if (!c[m]) continue;
        // Every cell lies in one region: the last region takes what the others leave.
        int32_t left1 = c[m], left2 = c[m];
        for (int d = 0; d < 3; ++d) {
          const int32_t n1 = __builtin_popcountll(e[m] & r1[d]), n2 = __builtin_popcountll(e[m] & r2[d]);
          sums[m][8 + d] += n1;
          sums[m][12 + d] += n2;
          left1 -= n1;
          left2 -= n2;
        }
        sums[m][11] += left1;
        sums[m][15] += left2;
      }
    }
  }
  for (int m = 0; m < 4; ++m)
    for (int k = 0; k < 16; ++k) values[m * 16 + k] = sums[m][k] * kEntryWeight[m] * 32;
  return true;
}

#if defined(__SSE2__)
// The recognizer's 40 x 32 input (39 x 31 cells): the four maps of a row of cells lie side by
// side in one vector, a 32-bit lane each, so that one byte-wise population count serves all
// four. The bytes of a lane are the four column zones (columns 0-7, 8-15, 16-23, 24-30), and
// the zones cover every cell.
constexpr int32_t kStandardRows = 40, kStandardColumns = 32;

// Population counts of the bytes of v.
__m128i BytePopcount(__m128i v) {
  const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0f);
  v = _mm_sub_epi8(v, _mm_and_si128(_mm_srli_epi16(v, 1), m1));
  v = _mm_add_epi8(_mm_and_si128(v, m2), _mm_and_si128(_mm_srli_epi16(v, 2), m2));
  return _mm_and_si128(_mm_add_epi8(v, _mm_srli_epi16(v, 4)), m4);
}

// The sum of the four bytes of each 32-bit lane.
__m128i LaneByteSums(__m128i v) {
  const __m128i low = _mm_set1_epi16(0x00ff);
  const __m128i pairs = _mm_add_epi16(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 8), low));
  return _mm_madd_epi16(pairs, _mm_set1_epi16(1));
}

bool Feature13Standard(const ImageArray& image, int32_t* values) {
  constexpr int32_t rows = kStandardRows - 1;
  constexpr uint32_t row_mask = (uint32_t{1} << (kStandardColumns - 1)) - 1;
  __m128i entries[rows];
  // Byte counts gather over one row band (at most 10 x 8 to a byte), then are widened: per
  // band the cell counts of each map (lanes), the zones in 16-bit lanes (maps 0-1, 2-3).
  alignas(16) int32_t bands[4][4];
  __m128i zones[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
  uint32_t below = static_cast<uint32_t>(WhiteBits(image.grey8[0], kStandardColumns));
  for (int band = 0; band < 4; ++band) {
    __m128i counts = _mm_setzero_si128();
    for (int32_t y = 10 * band; y < std::min(10 * band + 10, rows); ++y) {
      const uint32_t top = below;
      below = static_cast<uint32_t>(WhiteBits(image.grey8[y + 1], kStandardColumns));
      const uint32_t tl = top, tr = top >> 1, bl = below, br = below >> 1;
      const uint32_t e0 = ~(tl ^ bl) & ~(tr ^ br) & (tl ^ tr) & row_mask;
      const uint32_t e1 = ~(tl ^ tr) & ~(bl ^ br) & (tl ^ bl) & row_mask;
      const uint32_t e2 = ((tl & ~tr & ~bl & ~br) | (br & ~tl & ~tr & ~bl)) & row_mask;
      const uint32_t e3 = ((tr & ~tl & ~bl & ~br) | (bl & ~tl & ~tr & ~br)) & row_mask;
      entries[y] = _mm_set_epi32(static_cast<int32_t>(e3), static_cast<int32_t>(e2), static_cast<int32_t>(e1),
                                 static_cast<int32_t>(e0));
      counts = _mm_add_epi8(counts, BytePopcount(entries[y]));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(bands[band]), LaneByteSums(counts));
    zones[0] = _mm_add_epi16(zones[0], _mm_unpacklo_epi8(counts, _mm_setzero_si128()));
    zones[1] = _mm_add_epi16(zones[1], _mm_unpackhi_epi8(counts, _mm_setzero_si128()));
  }
  alignas(16) int32_t regions[kLaneMasks][4];
  {
    OsMutexGuard guard(&g_mutex);
    if (!EnsureRegionMaps(kStandardColumns - 1, rows)) return false;
    __m128i sums[kLaneMasks];
    for (int k = 0; k < kLaneMasks; ++k) sums[k] = _mm_setzero_si128();
    const __m128i* lanes = reinterpret_cast<const __m128i*>(g_region_lanes.data());
    for (int band = 0; band < 4; ++band) {
      __m128i counts[kLaneMasks];
      for (int k = 0; k < kLaneMasks; ++k) counts[k] = _mm_setzero_si128();
      for (int32_t y = 10 * band; y < std::min(10 * band + 10, rows); ++y)
#pragma GCC unroll 6
        for (int k = 0; k < kLaneMasks; ++k) {
          const __m128i in_region = _mm_and_si128(entries[y], _mm_loadu_si128(lanes + y * kLaneMasks + k));
          counts[k] = _mm_add_epi8(counts[k], BytePopcount(in_region));
        }
      for (int k = 0; k < kLaneMasks; ++k) sums[k] = _mm_add_epi32(sums[k], LaneByteSums(counts[k]));
    }
    for (int k = 0; k < kLaneMasks; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(regions[k]), sums[k]);
  }
  alignas(16) uint16_t zone_counts[2][8];
  _mm_store_si128(reinterpret_cast<__m128i*>(zone_counts[0]), zones[0]);
  _mm_store_si128(reinterpret_cast<__m128i*>(zone_counts[1]), zones[1]);
  for (int m = 0; m < 4; ++m) {
    int32_t sums[16];
    int32_t total = 0;
    for (int z = 0; z < 4; ++z) {
      sums[z] = zone_counts[m / 2][(m % 2) * 4 + z];
      sums[4 + z] = bands[z][m];
      total += sums[z];
    }
    // Every cell lies in one region: the last region of each map takes what the others leave.
    for (int g = 0; g < 2; ++g) {
      int32_t* region = &sums[8 + 4 * g];
      region[3] = total;
      for (int d = 0; d < 3; ++d) {
        region[d] = regions[3 * g + d][m];
        region[3] -= region[d];
      }
    }
    for (int k = 0; k < 16; ++k) values[m * 16 + k] = sums[k] * kEntryWeight[m] * 32;
  }
  return true;
}
#endif

// Built twice, so processors with a population-count instruction use it. (The choice is made
// here rather than by an ifunc, which would run before a sanitizer's runtime is ready.)
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) bool Feature13NarrowPopcnt(const ImageArray& image, int32_t* values) {
  return Feature13NarrowBody(image, values);
}
#endif

bool Feature13Narrow(const ImageArray& image, int32_t* values) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool popcnt = __builtin_cpu_supports("popcnt");
  if (popcnt) return Feature13NarrowPopcnt(image, values);
#endif
  return Feature13NarrowBody(image, values);
}

// Wider images: the four edge maps cell by cell.
bool Feature13Wide(const ImageArray& image, int32_t* values) {
  const int32_t cells_w = image.width - 1, cells_h = image.height - 1;
  std::vector<uint8_t> entries(static_cast<size_t>(cells_w) * cells_h);  // bit m: entry of map m
  for (int32_t y = 0; y < cells_h; ++y) {
    const uint8_t* up = image.grey8[y];
    const uint8_t* down = image.grey8[y + 1];
    for (int32_t x = 0; x < cells_w; ++x) {
      const bool tl = up[x] > 128, tr = up[x + 1] > 128, bl = down[x] > 128, br = down[x + 1] > 128;
      uint8_t bits = 0;
      if (tl == bl && tr == br && tl != tr) bits |= 1;
      if (tl == tr && bl == br && tl != bl) bits |= 2;
      if (tl + tr + bl + br == 1) bits |= (tl || br) ? 4 : 8;
      entries[static_cast<size_t>(y) * cells_w + x] = bits;
    }
  }
  int32_t sums[4][16] = {};
  for (int32_t y = 0; y < kRowBands; ++y)
    for (int z = 0; z < 4; ++z)
      for (int x = kColumnZoneStart[z]; x < kColumnZoneStart[z + 1]; ++x)
        for (int m = 0; m < 4; ++m)
          if (entries[static_cast<size_t>(y) * cells_w + x] & (1 << m)) {
            sums[m][z] += kEntryWeight[m];
            sums[m][4 + y / 10] += kEntryWeight[m];
          }
  {
    OsMutexGuard guard(&g_mutex);
    if (!EnsureRegionMaps(cells_w, cells_h)) return false;
    for (int32_t y = 0; y < cells_h; ++y)
      for (int32_t x = 0; x < cells_w; ++x) {
        const uint8_t bits = entries[static_cast<size_t>(y) * cells_w + x];
        for (int m = 0; m < 4; ++m)
          if (bits & (1 << m)) {
            sums[m][8 + g_region1.grey8[y][x]] += kEntryWeight[m];
            sums[m][12 + g_region2.grey8[y][x]] += kEntryWeight[m];
          }
      }
  }
  Scale(sums, values);
  return true;
}

bool Feature13(const ImageArray& image, int32_t* values) {
  try {
#if defined(__SSE2__)
    if (image.width == kStandardColumns && image.height == kStandardRows) return Feature13Standard(image, values);
#endif
    return image.width <= kMaskCells ? Feature13Narrow(image, values) : Feature13Wide(image, values);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ---- Features 2 and 4 ----
// Per row: dark runs x 256 and ink; ink is then normalised so that the mean row is 1024.
void RunsAndInk(const ImageArray& image, std::vector<int32_t>* runs, std::vector<int32_t>* ink) {
  const int32_t rows = image.height;
  runs->assign(rows, 0);
  ink->assign(rows, 0);
  std::vector<int64_t> raw(rows, 0);
  int64_t total = 0;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = image.grey8[y];
    int32_t count = 0;
    bool inside = false;
    int64_t sum = 0;
    for (int32_t x = 0; x < image.width; ++x) {
      if (!inside && row[x] == 0) {
        inside = true;
        ++count;
      } else if (inside && row[x] == 255) {
        inside = false;
      }
      sum += 255 - row[x];
    }
    (*runs)[y] = count * 256;
    raw[y] = sum;
    total += sum;
  }
  // An image without ink has a flat zero profile.
  for (int32_t y = 0; y < rows; ++y)
    (*ink)[y] = total > 0 ? static_cast<int32_t>((total / 2 + int64_t{rows} * raw[y] * 1024) / total) : 0;
}

void Margins(const ImageArray& image, std::vector<int32_t>* left, std::vector<int32_t>* right) {
  const int32_t w = image.width;
  left->assign(image.height, 0);
  right->assign(image.height, 0);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.grey8[y];
    int32_t b = 0, a = w - 1;
    for (int32_t x = 0; x < w; ++x)
      if (row[x] != 255) {
        b = x;
        break;
      }
    for (int32_t x = w - 1; x >= 0; --x)
      if (row[x] != 255) {
        a = x;
        break;
      }
    (*left)[y] = (w / 2 + b * 1024) / w;
    (*right)[y] = ((w - a - 1) * 1024 + w / 2) / w;
  }
}

void Feature2(const ImageArray& image, const ImageArray& transpose, int32_t* values) {
  std::vector<int32_t> row_runs, row_ink, column_runs, column_ink;
  RunsAndInk(image, &row_runs, &row_ink);
  RunsAndInk(transpose, &column_runs, &column_ink);
  PreprocResampleProfile(column_runs.data(), transpose.height, values, 9);
  PreprocResampleProfile(row_runs.data(), image.height, values + 9, 6);
  PreprocResampleProfile(column_ink.data(), transpose.height, values + 15, 9);
  PreprocResampleProfile(row_ink.data(), image.height, values + 24, 6);
}

void Feature4(const ImageArray& image, const ImageArray& transpose, int32_t* values) {
  std::vector<int32_t> left, right, top, bottom;
  Margins(image, &left, &right);
  Margins(transpose, &top, &bottom);
  PreprocResampleProfile(left.data(), image.height, values, 9);
  PreprocResampleProfile(right.data(), image.height, values + 9, 9);
  PreprocResampleProfile(bottom.data(), transpose.height, values + 18, 8);
  PreprocResampleProfile(top.data(), transpose.height, values + 26, 8);
}

}  // namespace

void PreprocResampleProfile(const int32_t* in, int32_t n, int32_t* out, int32_t m) {
  if (n <= 0 || m <= 0) return;
  if (n > m && n % m == 0) {
    const int32_t k = n / m;
    for (int32_t t = 0; t < m; ++t) {
      int64_t sum = 0;
      for (int32_t i = 0; i < k; ++i) sum += in[t * k + i];
      out[t] = static_cast<int32_t>((sum + k / 2) / k);
    }
    return;
  }
  if (n <= m && m % n == 0) {
    const int32_t k = m / n;
    for (int32_t t = 0; t < m; ++t) out[t] = in[t / k];
    return;
  }
  // Area weighting in units of 1/16384 of a source value; windows laid end to end.
  constexpr int64_t kOne = 16384;
  const int64_t width = int64_t{n} * kOne / m;
  for (int32_t t = 0; t < m; ++t) {
    const int64_t from = t * width, to = from + width;
    int64_t weighted = 0, total = 0;
    for (int64_t i = from / kOne; i < n && i * kOne < to; ++i) {
      const int64_t lo = std::max(from, i * kOne), hi = std::min(to, (i + 1) * kOne);
      if (hi <= lo) continue;
      weighted += int64_t{in[i]} * (hi - lo);
      total += hi - lo;
    }
    out[t] = total > 0 ? static_cast<int32_t>((weighted + total / 2) / total) : 0;
  }
}

ImageArray PreprocBuildRegionMap(int which, int32_t width, int32_t height) {
  ImageArray map = ImCreateArray(height, width, 1);
  if (!ImArrayValid(map)) return map;
  RegionCounter counter(&map, int64_t{width} * height);
  if (height >= width)
    Traverse(which, height, width, [&](int32_t row, int32_t column) { counter.Visit(row, column); });
  else
    // Rows and columns exchange roles; map 1's lines start in column 0 at rows from
    // height - 1 down to -height.
    Traverse(which, width, height, [&](int32_t column, int32_t row) { counter.Visit(row, column); }, which == 1);
  return map;
}

void PreprocClearRequest(PreprocRequest* request) {
  if (!request) return;
  request->image = nullptr;
  request->second_image = nullptr;
}

int PreprocMain(PreprocRequest* request) {
  if (!request) return kPreprocBadImage;
  const int32_t id = request->feature_id;
  if (id != 2 && id != 4 && id != 12 && id != 13) {
    std::printf("Illegal feature ID (%ld) in PreprocMain()\n", static_cast<long>(id));
    return kPreprocUnknownId;
  }
  const ImageArray* image = request->image;
  if (!IsGrey8(image)) return kPreprocBadImage;
  switch (id) {
    case 12:
      if (image->height < 40 || image->width < 32) return kPreprocBadImage;
      Feature12(*image, request->values);
      request->value_count = kFeature12Count;
      return kPreprocOk;
    case 13:
      if (image->height < 40 || image->width < 32) return kPreprocBadImage;
      if (!Feature13(*image, request->values)) return kPreprocBadImage;
      request->value_count = kFeature13Count;
      return kPreprocOk;
    default: {
      const ImageArray* transpose = request->second_image;
      if (!IsGrey8(transpose) || transpose->width != image->height || transpose->height != image->width)
        return kPreprocBadImage;
      if (id == 2) {
        Feature2(*image, *transpose, request->values);
        request->value_count = 30;
      } else {
        Feature4(*image, *transpose, request->values);
        request->value_count = 34;
      }
      return kPreprocOk;
    }
  }
}

const char* PreprocGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kPreprocVersion, major, minor, build, name);
}

void PreprocInitialize() {
  if (g_initialized) return;
  OsMutexCreate(&g_mutex);
  g_region1 = kImInvalidArray;
  g_region2 = kImInvalidArray;
  g_initialized = true;
}

void PreprocFinalize() {
  if (!g_initialized) return;
  if (ImArrayValid(g_region1)) {
    ImFreeArray(&g_region1);
    ImFreeArray(&g_region2);
  }
  for (auto& masks : g_region_masks) {
    masks.clear();
    masks.shrink_to_fit();
  }
  g_region_lanes.clear();
  g_region_lanes.shrink_to_fit();
  OsMutexClose(&g_mutex);
  g_initialized = false;
}
