// The matching run counts, for every template and placement, the template pixels
// that agree with the binarised window. Rows are held as 64-bit ink masks, so a
// placement costs two population counts per template row and word; the counts are
// exact integers, so the maps equal those of any other evaluation order.
#include "template_match.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int Words(int64_t bits) { return static_cast<int>((bits + 63) / 64); }

// Bit j of word j / 64 set when the row holds ink at column j.
struct TemplateMasks {
  int32_t width = 0, height = 0, words = 0;
  std::vector<uint64_t> ink, background;  // height x words
};

TemplateMasks MasksOf(const char* picture, int32_t width, int32_t height) {
  TemplateMasks m;
  m.width = width;
  m.height = height;
  m.words = Words(width);
  m.ink.assign(static_cast<size_t>(height) * m.words, 0);
  m.background.assign(m.ink.size(), 0);
  const size_t length = std::strlen(picture);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      const char c = at < length ? picture[at] : '?';
      const uint64_t bit = uint64_t{1} << (x & 63);
      if (c == '*') m.ink[static_cast<size_t>(y) * m.words + (x >> 6)] |= bit;
      if (c == '.') m.background[static_cast<size_t>(y) * m.words + (x >> 6)] |= bit;
    }
  return m;
}

// Bits c .. c + 64 * count - 1 of a row (the row carries two spare zero words).
inline uint64_t BitsAt(const uint64_t* row, int64_t c, int i) {
  const int64_t q = (c >> 6) + i;
  const int shift = static_cast<int>(c & 63);
  return shift ? (row[q] >> shift) | (row[q + 1] << (64 - shift)) : row[q];
}

// The templates column by column: bit y of a column mask set when row y is ink (or
// background). Built once per network and kept while the module is loaded, with a copy of
// the pictures it was built from: a network found at the address of an earlier one is
// only taken for it when its templates are the same.
struct ColumnMasks {
  std::vector<uint64_t> ink, background;  // the columns of template 0, then of template 1, ...
  std::vector<size_t> first;              // index of each template's first column
  std::vector<int32_t> widths, heights;
  std::vector<std::string> pictures;
};

bool BuiltFrom(const ColumnMasks& m, const CmNetworkData& net) {
  if (m.pictures.size() != static_cast<size_t>(net.template_count)) return false;
  for (int32_t k = 0; k < net.template_count; ++k) {
    const std::string& p = m.pictures[static_cast<size_t>(k)];
    if (m.widths[k] != net.widths[k] || m.heights[k] != net.heights[k] ||
        std::strcmp(p.c_str(), net.pictures[k]) != 0)
      return false;
  }
  return true;
}

const ColumnMasks* CachedColumnMasks(const CmNetworkData& net) {
  static std::mutex lock;
  static std::map<const CmNetworkData*, std::unique_ptr<ColumnMasks>> cache;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<ColumnMasks>& slot = cache[&net];
  if (slot && BuiltFrom(*slot, net)) return slot.get();
  slot.reset();
  auto m = std::make_unique<ColumnMasks>();
  for (int32_t k = 0; k < net.template_count; ++k) {
    const int32_t width = net.widths[k], height = net.heights[k];
    if (height > 64 || width < 1) return nullptr;
    m->first.push_back(m->ink.size());
    m->widths.push_back(width);
    m->heights.push_back(height);
    m->pictures.emplace_back(net.pictures[k]);
    m->ink.resize(m->ink.size() + width, 0);
    m->background.resize(m->background.size() + width, 0);
    uint64_t* ink = &m->ink[m->first.back()];
    uint64_t* background = &m->background[m->first.back()];
    const std::string& p = m->pictures.back();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const size_t at = static_cast<size_t>(y) * width + x;
        const char c = at < p.size() ? p[at] : '?';
        if (c == '*') ink[x] |= uint64_t{1} << y;
        if (c == '.') background[x] |= uint64_t{1} << y;
      }
  }
  slot = std::move(m);
  return slot.get();
}

// Row by row of the map, the columns summed for every placement of the row at once.
template <typename Count>
inline void ScoreColumns(const uint64_t* window, int64_t map_rows, int64_t map_columns, const uint64_t* ink,
                         const uint64_t* background, int32_t width, double normaliser, float** out, Count count) {
  std::vector<uint64_t> score(static_cast<size_t>(map_columns));
  for (int64_t r = 0; r < map_rows; ++r) {
    std::fill(score.begin(), score.end(), 0);
    for (int32_t x = 0; x < width; ++x) {
      const uint64_t i = ink[x], b = background[x];
      const uint64_t* w = window + x;
      uint64_t* s = score.data();
      for (int64_t c = 0; c < map_columns; ++c) {
        const uint64_t v = w[c] >> r;
        s[c] += count(i & v) + count(b & ~v);
      }
    }
    for (int64_t c = 0; c < map_columns; ++c)
      out[r][c] = normaliser > 0 ? static_cast<float>(static_cast<double>(score[c]) / normaliser) : 0.0f;
  }
}

#define CM_SCORE_COLUMNS_BODY                                                                               \
  ScoreColumns(window, map_rows, map_columns, ink, background, width, normaliser, out,                     \
               [](uint64_t v) { return static_cast<uint64_t>(__builtin_popcountll(v)); })
#define CM_SCORE_COLUMNS_ARGS                                                                               \
  const uint64_t *window, int64_t map_rows, int64_t map_columns, const uint64_t *ink,                       \
      const uint64_t *background, int32_t width, double normaliser, float **out

void ScoreByColumnsPlain(CM_SCORE_COLUMNS_ARGS) { CM_SCORE_COLUMNS_BODY; }
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The same loop where the processor counts bits itself, and with vector counts.
__attribute__((target("popcnt"))) void ScoreByColumnsPopcnt(CM_SCORE_COLUMNS_ARGS) { CM_SCORE_COLUMNS_BODY; }
// Eight placements of a map row at once, their column sums kept in one register. (GCC 12's
// AVX-512 headers pass undefined vectors to unmasked forms: a false uninitialised warning.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512vpopcntdq,popcnt"))) void ScoreByColumnsVector(CM_SCORE_COLUMNS_ARGS) {
  alignas(64) uint64_t sums[8];
  for (int64_t r = 0; r < map_rows; ++r) {
    const __m128i shift = _mm_cvtsi64_si128(r);
    for (int64_t c = 0; c < map_columns; c += 8) {
      const int64_t n = map_columns - c < 8 ? map_columns - c : 8;
      const __mmask8 lanes = static_cast<__mmask8>((1u << n) - 1);
      __m512i sum = _mm512_setzero_si512();
      for (int32_t x = 0; x < width; ++x) {
        const __m512i v = _mm512_srl_epi64(_mm512_mask_loadu_epi64(_mm512_setzero_si512(), lanes, window + c + x), shift);
        const __m512i i = _mm512_set1_epi64(static_cast<long long>(ink[x]));
        const __m512i b = _mm512_set1_epi64(static_cast<long long>(background[x]));
        sum = _mm512_add_epi64(sum, _mm512_popcnt_epi64(_mm512_and_si512(i, v)));
        sum = _mm512_add_epi64(sum, _mm512_popcnt_epi64(_mm512_andnot_si512(v, b)));
      }
      _mm512_store_si512(sums, sum);
      for (int64_t k = 0; k < n; ++k)
        out[r][c + k] = normaliser > 0 ? static_cast<float>(static_cast<double>(sums[k]) / normaliser) : 0.0f;
    }
  }
}
#pragma GCC diagnostic pop
#endif

using ScoreByColumnsFunction = void (*)(CM_SCORE_COLUMNS_ARGS);
#undef CM_SCORE_COLUMNS_ARGS
#undef CM_SCORE_COLUMNS_BODY

std::atomic<int32_t> g_counting{CM_MATCH_COUNTING_AUTO};

bool Available(int32_t counting) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  __builtin_cpu_init();
  if (counting == CM_MATCH_COUNTING_VECTOR) return __builtin_cpu_supports("avx512vpopcntdq");
  if (counting == CM_MATCH_COUNTING_POPCNT) return __builtin_cpu_supports("popcnt");
#endif
  return counting == CM_MATCH_COUNTING_PLAIN;
}

// Agreements of one template at every placement, the window held as column masks (bit i of
// column j: window row i is ink); the counts, and so the maps, are the same in every variant.
ScoreByColumnsFunction ScoreByColumns() {
  int32_t counting = g_counting.load(std::memory_order_relaxed);
  if (counting == CM_MATCH_COUNTING_AUTO)
    counting = Available(CM_MATCH_COUNTING_VECTOR)   ? CM_MATCH_COUNTING_VECTOR
               : Available(CM_MATCH_COUNTING_POPCNT) ? CM_MATCH_COUNTING_POPCNT
                                                     : CM_MATCH_COUNTING_PLAIN;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (counting == CM_MATCH_COUNTING_VECTOR) return &ScoreByColumnsVector;
  if (counting == CM_MATCH_COUNTING_POPCNT) return &ScoreByColumnsPopcnt;
#endif
  return &ScoreByColumnsPlain;
}

}  // namespace

namespace {

// A template's text up to its end or `size` pixels: '*' ink 0, '.' background 255, anything
// else, and any pixel past the text's end, 127. Every module start-up decodes all its templates, sixteen pixels a step here.
void DecodePicture(const char* p, size_t size, uint8_t* out) {
  const size_t n = strnlen(p, size);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i star = _mm_set1_epi8('*'), dot = _mm_set1_epi8('.'), unknown = _mm_set1_epi8(127);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i is_star = _mm_cmpeq_epi8(v, star), is_dot = _mm_cmpeq_epi8(v, dot);
    const __m128i value = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(is_star, is_dot), unknown), is_dot);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), value);
  }
#endif
  for (; i < n; ++i) out[i] = p[i] == '*' ? 0 : p[i] == '.' ? 255 : 127;
  // A text shorter than the picture says nothing of the rest: unknown, never left unset.
  if (n < size) std::memset(out + n, 127, size - n);
}

}  // namespace

uint8_t** CmMatchDecodeTemplates(const CmNetworkData& net) {
  const int32_t k_count = net.template_count;
  auto** table = static_cast<uint8_t**>(std::calloc(k_count > 0 ? k_count : 1, sizeof(uint8_t*)));
  if (!table) return nullptr;
  for (int32_t k = 0; k < k_count; ++k) {
    const size_t size = static_cast<size_t>(net.widths[k]) * net.heights[k];
    table[k] = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!table[k]) {
      CmMatchFreeTemplates(k, table);
      return nullptr;
    }
    DecodePicture(net.pictures[k], size, table[k]);
  }
  return table;
}

float*** CmMatchRunNetwork(const CmNetworkData& net, const CmMatchDescriptor& d) {
  const int32_t k_count = net.template_count;
  int32_t max_w = 0, max_h = 0;
  for (int32_t k = 0; k < k_count; ++k) {
    if (net.widths[k] > max_w) max_w = net.widths[k];
    if (net.heights[k] > max_h) max_h = net.heights[k];
  }
  // Window extent, grown to the network's minimum to the right and downwards.
  int64_t columns = static_cast<int64_t>(d.right) - d.left + 1;
  if (columns < max_w) columns = max_w;
  int64_t rows = static_cast<int64_t>(d.bottom) - d.top + 1;
  if (rows < max_h) rows = max_h;
  if (columns > kCmMaxWindowSide || rows > kCmMaxWindowSide) return nullptr;

  // Binarised window: a byte of 0 is ink, everything else (and outside the image) background.
  const int row_words = Words(columns) + 2;
  std::vector<uint64_t> window(static_cast<size_t>(rows) * row_words, 0);
  for (int64_t i = 0; i < rows; ++i) {
    const int64_t y = d.top + i;
    if (y < 0 || y >= d.rows || !d.pixels) continue;
    const uint8_t* line = d.pixels + y * static_cast<int64_t>(d.columns);
    uint64_t* bits = &window[static_cast<size_t>(i) * row_words];
    for (int64_t j = 0; j < columns; ++j) {
      const int64_t x = d.left + j;
      if (x >= 0 && x < d.columns && line[x] == 0) bits[j >> 6] |= uint64_t{1} << (j & 63);
    }
  }

  auto*** maps = static_cast<float***>(std::calloc(k_count > 0 ? k_count : 1, sizeof(float**)));
  if (!maps) return nullptr;
  // Windows of up to 64 rows are scored column by column (one word a column).
  const ColumnMasks* columns_of = rows <= 64 ? CachedColumnMasks(net) : nullptr;
  std::vector<uint64_t> window_columns;
  if (columns_of) {
    window_columns.assign(static_cast<size_t>(columns), 0);
    for (int64_t i = 0; i < rows; ++i) {
      const uint64_t* bits = &window[static_cast<size_t>(i) * row_words];
      for (int64_t j = 0; j < columns; ++j)
        if ((bits[j >> 6] >> (j & 63)) & 1) window_columns[static_cast<size_t>(j)] |= uint64_t{1} << i;
    }
  }
  for (int32_t k = 0; k < k_count; ++k) {
    const int64_t map_rows = rows - net.heights[k] + 1;
    const int64_t map_columns = columns - net.widths[k] + 1;
    auto** row_table = static_cast<float**>(std::malloc(sizeof(float*) * map_rows));
    auto* cells = static_cast<float*>(std::malloc(sizeof(float) * map_rows * map_columns));
    if (!row_table || !cells) {
      std::free(row_table);
      std::free(cells);
      CmMatchFreeMaps(k, maps);
      return nullptr;
    }
    for (int64_t r = 0; r < map_rows; ++r) row_table[r] = cells + r * map_columns;
    maps[k] = row_table;

    const double normaliser = net.normalisers[k];
    if (columns_of) {
      const size_t first = columns_of->first[static_cast<size_t>(k)];
      ScoreByColumns()(window_columns.data(), map_rows, map_columns, &columns_of->ink[first],
                     &columns_of->background[first], net.widths[k], normaliser, row_table);
      continue;
    }
    const TemplateMasks t = MasksOf(net.pictures[k], net.widths[k], net.heights[k]);
    for (int64_t r = 0; r < map_rows; ++r)
      for (int64_t c = 0; c < map_columns; ++c) {
        int64_t score = 0;
        for (int32_t y = 0; y < t.height; ++y) {
          const uint64_t* bits = &window[static_cast<size_t>(r + y) * row_words];
          const uint64_t* ink = &t.ink[static_cast<size_t>(y) * t.words];
          const uint64_t* background = &t.background[static_cast<size_t>(y) * t.words];
          for (int i = 0; i < t.words; ++i) {
            const uint64_t w = BitsAt(bits, c, i);
            score += std::popcount(ink[i] & w) + std::popcount(background[i] & ~w);
          }
        }
        row_table[r][c] = normaliser > 0 ? static_cast<float>(static_cast<double>(score) / normaliser) : 0.0f;
      }
  }
  return maps;
}

int CmMatchSetCounting(int32_t counting) {
  if (counting != CM_MATCH_COUNTING_AUTO && !Available(counting)) return 0;
  g_counting.store(counting, std::memory_order_relaxed);
  return 1;
}

void CmMatchFreeMaps(int32_t template_count, float*** maps) {
  if (!maps) return;
  for (int32_t k = 0; k < template_count; ++k) {
    if (!maps[k]) continue;
    std::free(maps[k][0]);
    std::free(maps[k]);
  }
  std::free(maps);
}

void CmMatchFreeTemplates(int32_t template_count, uint8_t** templates) {
  if (!templates) return;
  for (int32_t k = 0; k < template_count; ++k) std::free(templates[k]);
  std::free(templates);
}

void CmMatchEntry(const CmNetworkData& net, uint32_t operation, CmMatchDescriptor* d) {
  switch (operation) {
    case CM_MATCH_DESCRIBE: {
      uint8_t** decoded = CmMatchDecodeTemplates(net);
      d->maps = nullptr;
      d->first_level = net.first_level;
      d->second_level = net.second_level;
      // Without memory for the pictures the network describes itself as empty.
      d->template_count = decoded ? net.template_count : 0;
      d->widths = net.widths;
      d->heights = net.heights;
      d->templates = decoded;
      d->names = net.names;
      d->reserved = 0;
      d->infos = net.infos;
      return;
    }
    case CM_MATCH_RUN:
      d->maps = CmMatchRunNetwork(net, *d);
      return;
    case CM_MATCH_FREE_MAPS:
      CmMatchFreeMaps(net.template_count, d->maps);
      return;
    case CM_MATCH_FREE_TEMPLATES:
      CmMatchFreeTemplates(net.template_count, const_cast<uint8_t**>(d->templates));
      return;
    default:
      return;
  }
}
