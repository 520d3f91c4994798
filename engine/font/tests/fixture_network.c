/*
 * Acts as a template-match network computed from ASCII pictures, with one entry point that
 * dispatches on the operation. Describe allocates decoded templates and fills the descriptor; a
 * run then binarises the descriptor's window, scores every placement of each template and leaves
 * the score maps in the descriptor. The caller hands back the maps and the templates through two
 * separate free operations. The window scratch lives in the network and is shared by its runs, so
 * two runs of one network must not overlap.
 */
#include "fixture_network.h"

#include <stdlib.h>

int fixture_network_runs;
int fixture_network_frees;

/* Counts the pixels that can agree at all, so a perfect placement scores 1 whatever the number of
   '?' pixels. A 9 x 10 picture with four '?' gives 86. */
static int32_t Normaliser(const char* picture, int32_t n) {
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) count += picture[i] != '?';
  return count;
}

static void Describe(FixtureNetwork* net, CmMatchDescriptor* d) {
  const int32_t k = net->count;
  uint8_t** decoded = (uint8_t**)malloc(sizeof(uint8_t*) * (size_t)k);
  for (int32_t t = 0; t < k; ++t) {
    const int32_t n = net->widths[t] * net->heights[t];
    decoded[t] = (uint8_t*)malloc((size_t)n);
    for (int32_t i = 0; i < n; ++i) {
      const char c = net->pictures[t][i];
      /* 127 is neither ink (0) nor background (255), which is how a don't-care pixel stays
         recognisable after decoding. */
      decoded[t][i] = c == '*' ? 0 : c == '.' ? 255 : 127;
    }
  }
  d->maps = NULL;
  d->first_level = 15;
  d->second_level = 240;
  d->template_count = k;
  d->widths = net->widths;
  d->heights = net->heights;
  d->templates = (const uint8_t* const*)decoded;
  d->names = net->names;
  d->reserved = 0;
  d->infos = net->infos;
}

/* Forced inline so that the body is compiled again inside RunPopcnt under its target attribute; as
   an ordinary call it would keep the baseline instructions. */
__attribute__((always_inline)) static inline void RunBody(FixtureNetwork* net, CmMatchDescriptor* d) {
  __atomic_fetch_add(&fixture_network_runs, 1, __ATOMIC_RELAXED);
  int32_t max_w = 0, max_h = 0;
  for (int32_t t = 0; t < net->count; ++t) {
    if (net->widths[t] > max_w) max_w = net->widths[t];
    if (net->heights[t] > max_h) max_h = net->heights[t];
  }
  int32_t columns = d->right - d->left + 1, rows = d->bottom - d->top + 1;
  /* The window grows to the largest template, which guarantees each template at least one
     placement. FreeMaps relies on this when it reads the first row of a map. */
  if (columns < max_w) columns = max_w;
  if (rows < max_h) rows = max_h;
  const size_t size = (size_t)rows * (size_t)columns;
  /* The scratch only grows, and its old contents need no copying because each run fills the whole
     window it uses. */
  if (net->window_size < size) {
    free(net->window);
    net->window = (uint8_t*)malloc(size);
    net->window_size = size;
  }
  /* The window, binarised: 1 ink (byte 0), 0 background (any other byte, also outside). */
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const int32_t y = d->top + i, x = d->left + j;
      const int inside = y >= 0 && y < d->rows && x >= 0 && x < d->columns;
      net->window[(size_t)i * columns + j] = inside && d->pixels[(size_t)y * d->columns + x] == 0;
    }
  float*** maps = (float***)malloc(sizeof(float**) * (size_t)net->count);
  /* Windows up to 64 columns count agreements with bit masks, a template row at a time. */
  uint64_t* rows_bits = columns <= 64 ? (uint64_t*)calloc((size_t)rows, sizeof(uint64_t)) : NULL;
  if (rows_bits)
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j = 0; j < columns; ++j) rows_bits[i] |= (uint64_t)net->window[(size_t)i * columns + j] << j;
  for (int32_t t = 0; t < net->count; ++t) {
    const int32_t w = net->widths[t], h = net->heights[t];
    /* A window 12 columns wide holds an 8-column template at 12 - 8 + 1 = 5 positions. */
    const int32_t map_rows = rows - h + 1, map_columns = columns - w + 1;
    const char* picture = net->pictures[t];
    const double normaliser = Normaliser(picture, w * h);
    float** table = (float**)malloc(sizeof(float*) * (size_t)map_rows);
    /* All rows of a map share this one block, so it is released once, through table[0]. */
    float* cells = (float*)malloc(sizeof(float) * (size_t)map_rows * (size_t)map_columns);
    uint64_t ink[64], background[64];
    /* The mask arrays have 64 entries, one per template row. The width needs no test, since no
       template is wider than the window. */
    const int masks = rows_bits && h <= 64;
    if (masks)
      for (int32_t y = 0; y < h; ++y) {
        ink[y] = background[y] = 0;
        for (int32_t x = 0; x < w; ++x) {
          ink[y] |= (uint64_t)(picture[y * w + x] == '*') << x;
          background[y] |= (uint64_t)(picture[y * w + x] == '.') << x;
        }
      }
    for (int32_t r = 0; r < map_rows; ++r) {
      table[r] = cells + (size_t)r * map_columns;
      for (int32_t c = 0; c < map_columns; ++c) {
        int32_t agree = 0;
        if (masks) {
          for (int32_t y = 0; y < h; ++y) {
            /* The shift brings window column c to bit 0. The inversion also sets bits beyond the
               template, but the background mask drops them. For the row ".**." the masks are 6 and
               9; window bits 7 give 2 ink and 1 background agreements, 3 of 4. */
            const uint64_t bits = rows_bits[r + y] >> c;
            agree += __builtin_popcountll(bits & ink[y]) + __builtin_popcountll(~bits & background[y]);
          }
        } else {
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
              const char p = picture[y * w + x];
              const uint8_t on = net->window[(size_t)(r + y) * columns + c + x];
              agree += (p == '*' && on) || (p == '.' && !on);
            }
        }
        table[r][c] = (float)(agree / normaliser);
      }
    }
    maps[t] = table;
  }
  free(rows_bits);
  d->maps = maps;
}

/* With the population-count instruction where the processor has it. */
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) static void RunPopcnt(FixtureNetwork* net, CmMatchDescriptor* d) {
  RunBody(net, d);
}
#endif

static void Run(FixtureNetwork* net, CmMatchDescriptor* d) {
#if defined(__x86_64__) || defined(__i386__)
  /* Checked at run time because the instruction would fault on a processor that lacks it. */
  if (__builtin_cpu_supports("popcnt")) {
    RunPopcnt(net, d);
    return;
  }
#endif
  RunBody(net, d);
}

static void FreeMaps(FixtureNetwork* net, CmMatchDescriptor* d) {
  __atomic_fetch_add(&fixture_network_frees, 1, __ATOMIC_RELAXED);
  for (int32_t t = 0; t < net->count; ++t) {
    free(d->maps[t][0]);
    free(d->maps[t]);
  }
  free(d->maps);
}

void FixtureNetworkEntry(FixtureNetwork* network, uint32_t operation, CmMatchDescriptor* descriptor) {
  switch (operation) {
    case CM_MATCH_DESCRIBE:
      Describe(network, descriptor);
      break;
    case CM_MATCH_RUN:
      Run(network, descriptor);
      break;
    case CM_MATCH_FREE_MAPS:
      FreeMaps(network, descriptor);
      break;
    case CM_MATCH_FREE_TEMPLATES:
      for (int32_t t = 0; t < network->count; ++t) free((void*)descriptor->templates[t]);
      free((void*)descriptor->templates);
      /* The scratch goes with the templates, the last thing the engine asks of a network. */
      free(network->window);
      /* Cleared so that a later run allocates anew instead of using the freed block. */
      network->window = NULL;
      network->window_size = 0;
      break;
    default:
      break;
  }
}
