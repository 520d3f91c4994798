// Matching a scaled character against a font model's templates: each network runs at most
// once per character, and every template of it reads its response map.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "font_model.h"

namespace {

constexpr int32_t kMaxCollected = 5000;

// The placements of one template that its range allows and its network's map holds.
struct Scan {
  int32_t r0, r1, c0, c1;  // inclusive, in scaled-image coordinates
  float* const* rows;      // the map's row pointers
  int32_t top, left;       // the network window's top-left corner
};

bool FontListHolds(const char* list, const char* name) {
  if (!list || !*list) return true;
  if (!name) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list;;) {
    const char* end = std::strchr(p, ':');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n == length && std::strncmp(p, name, n) == 0) return true;
    if (!end) return false;
    p = end + 1;
  }
}

// Runs the template's network for this character unless it ran already; false without maps.
bool MapsReady(FontMatchData* data, const FontModelRow& row, int32_t network) {
  int32_t& ready = data->ready[network];
  if (ready == 0) {
    const FontNetworkRow& net = row.networks[network];
    CmMatchDescriptor& d = data->descriptors[network];
    {
      // The network keeps its window in static memory: one run at a time.
      OsMutexGuard guard(&net.lock);
      net.entry(CM_MATCH_RUN, &d);
    }
    // A run that made no maps (the module ran out of memory) is not retried nor freed.
    ready = d.maps ? 1 : -1;
  }
  return ready == 1;
}

// The scan of template t over the placements of range set rs; false when there is none.
bool PrepareScan(FontMatchData* data, const FontModelRow& row, int32_t t, int32_t rs, Scan* scan) {
  const FontTemplate& tpl = row.templates[t];
  if (rs < 0 || rs >= static_cast<int32_t>(tpl.ranges.size())) return false;
  const FontRange& range = tpl.ranges[rs];
  if (range.set < 0) return false;
  if (!MapsReady(data, row, tpl.network)) return false;
  const CmMatchDescriptor& d = data->descriptors[tpl.network];
  float* const* rows = d.maps[tpl.index];
  if (!rows) return false;
  const FontNetworkRow& net = row.networks[tpl.network];
  // The map's extent as the run made it: the window, enlarged to the network's largest template.
  const int32_t window_rows = std::max(d.bottom - d.top + 1, net.max_height);
  const int32_t window_columns = std::max(d.right - d.left + 1, net.max_width);
  const int32_t map_rows = window_rows - tpl.height + 1, map_columns = window_columns - tpl.width + 1;
  const int32_t height = data->image.height, width = data->image.width;
  // A range wider than the window (another range set than the first) is cut to what the map holds.
  scan->r0 = std::max(-range.above, d.top);
  scan->r1 = std::min(height - tpl.height + range.below, d.top + map_rows - 1);
  scan->c0 = std::max(-range.left, d.left);
  scan->c1 = std::min(width - tpl.width + range.right, d.left + map_columns - 1);
  scan->rows = rows;
  scan->top = d.top;
  scan->left = d.left;
  return scan->r0 <= scan->r1 && scan->c0 <= scan->c1;
}

CmMatchCandidate Candidate(const FontTemplate& tpl, int32_t t, int32_t r, int32_t c, float score) {
  CmMatchCandidate m{};
  m.left = c + tpl.info->left_margin;
  m.top = r;
  m.right = c + tpl.width - 1 - tpl.info->right_margin;
  m.bottom = r + tpl.height - 1;
  m.score = score;
  m.template_number = t;
  m.symbol = static_cast<char>(tpl.info->character);
  return m;
}

template <class Visit>
void ForEachPlacement(const Scan& scan, Visit visit) {
  for (int32_t r = scan.r0; r <= scan.r1; ++r) {
    const float* cells = scan.rows[r - scan.top];
    if (!cells) continue;
    for (int32_t c = scan.c0; c <= scan.c1; ++c) visit(r, c, cells[c - scan.left]);
  }
}

// The factor of the set's templates nearest to v, the smaller on equal distance.
int32_t NearestFactor(const FontModelRow& row, const FontCharacterSet& set, int32_t v) {
  int32_t best = v;
  int64_t best_distance = -1;
  for (int32_t t : set.templates) {
    const int32_t f = row.templates[t].info->width_factor;
    const int64_t distance = std::llabs(int64_t{f} - v);
    if (best_distance < 0 || distance < best_distance || (distance == best_distance && f < best)) {
      best = f;
      best_distance = distance;
    }
  }
  return best;
}

int32_t Clamp(int32_t wanted, int32_t capacity) { return std::max(0, std::min(wanted, capacity)); }

// The data's font model with the named character set and range set; false when any is unknown.
bool Resolve(const FontMatchData* data, const char* range_set, const char* character_set, const FontModelRow** row,
             int32_t* set_index, int32_t* rs) {
  if (!data) return false;
  *row = FontGetModel(data->model);
  *set_index = FontFindCharacterSet(data->model, character_set);
  *rs = FontFindRangeSet(data->model, range_set);
  return *row && *set_index >= 0 && *rs >= 0;
}

}  // namespace

int FontCreateMatchData(const ImageArray& scaled, float scale, int32_t model, FontMatchData** out) {
  *out = nullptr;
  const FontModelRow* row = FontGetModel(model);
  if (!row || !ImArrayValid(scaled) || scaled.kind != 1 || !scaled.grey8) return 0;
  auto* data = new (std::nothrow) FontMatchData;
  if (!data) return 0;
  try {
    data->model = model;
    data->scale = scale;
    data->image = ImCopyArray(scaled);
    if (!ImArrayValid(data->image)) throw std::bad_alloc();
    const int32_t width = scaled.width, height = scaled.height;
    data->pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(&data->pixels[static_cast<size_t>(y) * width], scaled.grey8[y], width);
    data->ready.assign(row->networks.size(), 0);
    data->descriptors.reserve(row->networks.size());
    for (const FontNetworkRow& net : row->networks) {
      CmMatchDescriptor d = net.descriptor;
      // The window comes from the first range set's maxima over the network's templates.
      const FontRange range = net.ranges.empty() || net.ranges[0].set < 0 ? FontRange{} : net.ranges[0];
      d.pixels = data->pixels.data();
      d.rows = height;
      d.columns = width;
      d.top = -range.above;
      d.bottom = height - 1 + range.below;
      d.left = -range.left;
      d.right = width - 1 + range.right;
      d.maps = nullptr;
      data->descriptors.push_back(d);
    }
  } catch (const std::bad_alloc&) {
    FontFreeMatchData(data);
    return 0;
  }
  *out = data;
  return 1;
}

void FontFreeMatchData(FontMatchData* data) {
  if (!data) return;
  const FontModelRow* row = FontGetModel(data->model);
  if (row)
    for (size_t n = 0; n < data->ready.size() && n < row->networks.size(); ++n)
      if (data->ready[n] == 1) row->networks[n].entry(CM_MATCH_FREE_MAPS, &data->descriptors[n]);
  ImFreeArray(&data->image);
  delete data;
}

int FontMatchTemplates(FontMatchData* data, const char* range_set, const char* character_set, const char* font_list,
                       int32_t min_factor, int32_t max_factor, int32_t wanted, int32_t capacity, int32_t* out_count,
                       CmMatchCandidate* out) {
  *out_count = 0;
  const FontModelRow* row = nullptr;
  int32_t set_index = -1, rs = -1;
  if (!Resolve(data, range_set, character_set, &row, &set_index, &rs)) return 0;
  const FontCharacterSet& set = row->sets[set_index];
  if (min_factor >= 0 && min_factor == max_factor) min_factor = max_factor = NearestFactor(*row, set, min_factor);

  CmMatchCandidate best[256];
  for (auto& b : best) b.score = -1.0f;
  for (int32_t t : set.templates) {
    const FontTemplate& tpl = row->templates[t];
    if (!FontListHolds(font_list, tpl.info->font_name)) continue;
    if (min_factor >= 0 && tpl.info->width_factor < min_factor) continue;
    if (max_factor >= 0 && tpl.info->width_factor > max_factor) continue;
    Scan scan;
    if (!PrepareScan(data, *row, t, rs, &scan)) continue;
    CmMatchCandidate& b = best[static_cast<uint8_t>(tpl.info->character)];
    ForEachPlacement(scan, [&](int32_t r, int32_t c, float v) {
      if (v > b.score) b = Candidate(tpl, t, r, c, v);
    });
  }
  // The first codes (in code order) that matched at all, then ordered by score.
  const int32_t n_max = Clamp(wanted, capacity);
  int32_t n = 0;
  for (int code = 0; code < 256 && n < n_max; ++code)
    if (best[code].score > 0.0f) out[n++] = best[code];
  for (int32_t k = 0; k < n; ++k)
    for (int32_t l = k + 1; l < n; ++l)
      if (out[k].score < out[l].score) std::swap(out[k], out[l]);
  *out_count = n;
  return 1;
}

int FontCollectMatches(FontMatchData* data, const char* range_set, const char* character_set, float threshold,
                       int32_t min_distance, int32_t wanted, int32_t capacity, int32_t* out_count,
                       CmMatchCandidate* out) {
  *out_count = 0;
  const FontModelRow* row = nullptr;
  int32_t set_index = -1, rs = -1;
  if (!Resolve(data, range_set, character_set, &row, &set_index, &rs)) return 0;
  if (data->image.height > row->normal_height + 8) return 0;
  std::vector<CmMatchCandidate> found;
  try {
    found.reserve(100);
    for (int32_t t : row->sets[set_index].templates) {
      const FontTemplate& tpl = row->templates[t];
      // Narrow strokes fit inside every wide character; they would claim false splits.
      const char symbol = static_cast<char>(tpl.info->character);
      if (symbol == '1' || symbol == 'I') continue;
      Scan scan;
      if (!PrepareScan(data, *row, t, rs, &scan)) continue;
      ForEachPlacement(scan, [&](int32_t r, int32_t c, float v) {
        if (v > threshold && found.size() < static_cast<size_t>(kMaxCollected)) found.push_back(Candidate(tpl, t, r, c, v));
      });
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Best first; among equal scores the first recorded.
  std::stable_sort(found.begin(), found.end(),
                   [](const CmMatchCandidate& a, const CmMatchCandidate& b) { return a.score > b.score; });
  const int32_t n_max = Clamp(wanted, capacity);
  int32_t n = 0;
  for (const CmMatchCandidate& m : found) {
    if (n >= n_max) break;
    bool close = false;
    for (int32_t a = 0; a < n && !close; ++a)
      close = out[a].symbol == m.symbol && std::llabs(int64_t{out[a].left} - m.left) < min_distance;
    if (!close) out[n++] = m;
  }
  *out_count = n;
  return 1;
}

int FontFindSplitColumns(FontMatchData* data, int32_t* out_count, int32_t* out_column) {
  *out_count = 0;
  CmMatchCandidate accepted[kFontSplitWanted];
  int32_t count = 0;
  if (!FontCollectMatches(data, "DEFAULT_RANGES", "ALL_TEMPLATES", 0.8f, 8, kFontSplitWanted, kFontSplitWanted,
                          &count, accepted))
    return 0;
  const int32_t w = data->image.width;
  constexpr int32_t kFree = 0, kSplit = -1;
  std::vector<int32_t> claim(w, kFree);
  int32_t first = w, last = -1;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t from = std::max(0, accepted[i].left), to = std::min(w - 1, accepted[i].right);
    if (from > to) continue;
    int32_t taken = 0;
    for (int32_t x = from; x <= to; ++x) taken += claim[x] != kFree;
    if (taken > 2) continue;
    for (int32_t x = from; x <= to; ++x) claim[x] = i + 1;
    first = std::min(first, from);
    last = std::max(last, to);
  }
  if (last < 0) return 1;
  auto claimed = [&](int32_t x) { return claim[x] > 0; };
  auto mark = [&](int32_t x) {
    *out_column = x;
    ++*out_count;
    claim[x] = kSplit;
  };
  if (first > 5) mark(first - 1);
  if (last < w - 5) mark(last + 1);
  for (int32_t j = first; j < last; ++j)
    if (claimed(j) && claimed(j + 1) && claim[j] != claim[j + 1]) mark(j);
  for (int32_t k = first + 1; k <= last; ++k) {
    if (!claimed(k - 1) || claim[k] != kFree) continue;
    int32_t l = k;
    while (l + 1 < w && claim[l + 1] == kFree) ++l;
    if (l - k + 1 > 5) {
      mark(k);
      mark(l);
    } else {
      mark((k + l + 1) / 2);
    }
  }
  return 1;
}
