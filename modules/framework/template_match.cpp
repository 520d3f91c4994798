// The matching run counts, for every template and placement, the template pixels
// that agree with the binarised window. Rows are held as 64-bit ink masks, so a
// placement costs two population counts per template row and word; the counts are
// exact integers, so the maps equal those of any other evaluation order.
#include "template_match.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    const char* p = net.pictures[k];
    for (size_t i = 0; i < size && p[i]; ++i) table[k][i] = p[i] == '*' ? 0 : p[i] == '.' ? 255 : 127;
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

    const TemplateMasks t = MasksOf(net.pictures[k], net.widths[k], net.heights[k]);
    const double normaliser = net.normalisers[k];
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
