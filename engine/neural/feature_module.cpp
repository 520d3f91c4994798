// Feature sets of a character image: zone means (12), edge-direction zone sums (13) and the
// run, ink and margin profiles (2, 4).
#include <algorithm>
#include <cstdio>
#include <cstring>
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
constexpr int kZoneStart[7] = {0, 6, 11, 16, 21, 26, 32};

void Feature12(const ImageArray& image, int32_t* values) {
  int k = 0;
  for (int band = 0; band < 8; ++band) {
    int32_t sums[6] = {0, 0, 0, 0, 0, 0};
    for (int y = band * 5; y < band * 5 + 5; ++y) {
      const uint8_t* row = image.grey8[y];
      for (int z = 0; z < 6; ++z)
        for (int x = kZoneStart[z]; x < kZoneStart[z + 1]; ++x) sums[z] += row[x];
    }
    for (int z = 0; z < 6; ++z) {
      // Outer zones hold 30 pixels, inner ones 25; 4/n scales a zone of 255 to 1020.
      if (z == 0 || z == 5)
        values[k++] = (4 * sums[z] + 15) / 30;
      else
        values[k++] = (4 * sums[z] + 12) / 25;
    }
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
// `along` advancing one per step. Map 1 lines rise across as they go, map 2 lines fall.
template <class Visit>
void Traverse(int which, int32_t major, int32_t minor, Visit visit) {
  if (which == 1) {
    for (int32_t start = -minor; start <= minor - 1; ++start) {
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
struct EdgeMaps {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> entries[4];  // vertical, horizontal, falling, rising; row-major
};

bool BuildEdgeMaps(const ImageArray& image, EdgeMaps* maps) {
  maps->width = image.width - 1;
  maps->height = image.height - 1;
  const size_t cells = static_cast<size_t>(maps->width) * maps->height;
  for (auto& m : maps->entries) m.assign(cells, 0);
  size_t i = 0;
  for (int32_t y = 0; y < maps->height; ++y) {
    const uint8_t* up = image.grey8[y];
    const uint8_t* down = image.grey8[y + 1];
    for (int32_t x = 0; x < maps->width; ++x, ++i) {
      const bool tl = up[x] > 128, tr = up[x + 1] > 128, bl = down[x] > 128, br = down[x + 1] > 128;
      if (tl == bl && tr == br && tl != tr) maps->entries[0][i] = 1;
      if (tl == tr && bl == br && tl != bl) maps->entries[1][i] = 1;
      if (tl + tr + bl + br == 1) maps->entries[(tl || br) ? 2 : 3][i] = 2;
    }
  }
  return true;
}

constexpr int kColumnZoneStart[5] = {0, 8, 16, 24, 31};
constexpr int kRowBandStart[5] = {0, 10, 20, 30, 39};

// Under the module mutex: makes sure the shared maps fit the edge maps' size.
bool EnsureRegionMaps(int32_t width, int32_t height) {
  if (ImArrayValid(g_region1) && g_region1.width == width && g_region1.height == height) return true;
  ImFreeArray(&g_region1);
  ImFreeArray(&g_region2);
  g_region1 = PreprocBuildRegionMap(1, width, height);
  g_region2 = PreprocBuildRegionMap(2, width, height);
  if (ImArrayValid(g_region1) && ImArrayValid(g_region2)) return true;
  ImFreeArray(&g_region1);
  ImFreeArray(&g_region2);
  return false;
}

bool Feature13(const ImageArray& image, int32_t* values) {
  EdgeMaps maps;
  BuildEdgeMaps(image, &maps);
  int32_t sums[4][16] = {};
  // Column zones and row bands need nothing shared.
  for (int m = 0; m < 4; ++m) {
    const uint8_t* e = maps.entries[m].data();
    for (int32_t y = 0; y < kRowBandStart[4]; ++y) {
      const uint8_t* row = e + static_cast<size_t>(y) * maps.width;
      int band = y / 10;
      for (int z = 0; z < 4; ++z) {
        int32_t s = 0;
        for (int x = kColumnZoneStart[z]; x < kColumnZoneStart[z + 1]; ++x) s += row[x];
        sums[m][z] += s;
        sums[m][4 + band] += s;
      }
    }
  }
  {
    OsMutexGuard guard(&g_mutex);
    if (!EnsureRegionMaps(maps.width, maps.height)) return false;
    for (int32_t y = 0; y < maps.height; ++y) {
      const uint8_t* r1 = g_region1.grey8[y];
      const uint8_t* r2 = g_region2.grey8[y];
      const size_t base = static_cast<size_t>(y) * maps.width;
      for (int32_t x = 0; x < maps.width; ++x) {
        for (int m = 0; m < 4; ++m) {
          const uint8_t v = maps.entries[m][base + x];
          sums[m][8 + r1[x]] += v;
          sums[m][12 + r2[x]] += v;
        }
      }
    }
  }
  for (int m = 0; m < 4; ++m)
    for (int k = 0; k < 16; ++k) values[m * 16 + k] = sums[m][k] * 32;
  return true;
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
  else if (which == 1)
    // Lines start in column 0 at rows from height - 1 down to -height.
    for (int32_t start = height - 1; start >= -height; --start) {
      int32_t column = 0, row = start;
      int64_t e = 2 * int64_t{height} - width;
      counter.Visit(row, column);
      do {
        if (e > 0) {
          ++row;
          e += 2 * int64_t{height} - 2 * int64_t{width};
        } else {
          e += 2 * int64_t{height};
        }
        ++column;
        counter.Visit(row, column);
      } while (row < height);
    }
  else
    Traverse(2, width, height, [&](int32_t column, int32_t row) { counter.Visit(row, column); });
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
  OsMutexClose(&g_mutex);
  g_initialized = false;
}
