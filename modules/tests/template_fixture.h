// Helpers for the tests of template networks: a character drawn as the engine hands it to
// a network, the engine's search region, and a network's best score over a character.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "cm_abi.h"
#include "glyph_render.h"

namespace cm_test {

// A character `height` rows high, padded, degraded with a fixed seed and cut to its ink.
// The character's own type is kept: it decides how a code above 127 reaches the renderer.
template <class Character>
glyphs::Grey DrawnCharacter(Character c, const char* font, double width_factor, int height) {
  glyphs::Renderer renderer;
  glyphs::GlyphStyle style;
  style.width_factor = width_factor;
  const glyphs::Coverage glyph =
      glyphs::Pad(renderer.Render(glyphs::FontByName(font), c, height, style), 3, 3, 3, 3);
  std::mt19937 random(1);
  return glyphs::CutPiece(glyphs::Degrade(glyph, glyphs::Degradation{}, random), 128);
}

// The search region the engine sets: the ranges (2 rows, 3 columns) plus the templates' margins.
inline void MarginRegion(CmMatchDescriptor* d, const glyphs::Grey& image) {
  int left = 0, right = 0;
  for (int k = 0; k < d->template_count; ++k) {
    left = std::max(left, 3 + d->infos[k].left_margin);
    right = std::max(right, 3 + d->infos[k].right_margin);
  }
  d->pixels = image.pixels.data();
  d->rows = image.height;
  d->columns = image.width;
  d->top = -2;
  d->bottom = image.height - 1 + 2;
  d->left = -left;
  d->right = image.width - 1 + right;
}

// A region of fixed margins: 2 rows and 5 columns beyond the image.
inline void FixedRegion(CmMatchDescriptor* d, const glyphs::Grey& image) {
  d->pixels = image.pixels.data();
  d->rows = image.height;
  d->columns = image.width;
  d->top = -2;
  d->bottom = image.height + 1;
  d->left = -5;
  d->right = image.width + 4;
}

// How large the maps of a run are: the region, or at least every template where the
// network grows its maps to a template larger than the region.
enum class MapSize { kRegion, kAtLeastTemplates };

// The best score of any template of the network at any place of the region over the image.
inline float BestScore(const CmMatchNetwork& network, const glyphs::Grey& image,
                       void (*region)(CmMatchDescriptor*, const glyphs::Grey&), MapSize size) {
  CmMatchDescriptor d{};
  network.entry(CM_MATCH_DESCRIBE, &d);
  region(&d, image);
  network.entry(CM_MATCH_RUN, &d);
  int rows = d.bottom - d.top + 1, columns = d.right - d.left + 1;
  if (size == MapSize::kAtLeastTemplates)
    for (int k = 0; k < d.template_count; ++k) {
      rows = std::max(rows, d.heights[k]);
      columns = std::max(columns, d.widths[k]);
    }
  float best = 0;
  for (int k = 0; k < d.template_count; ++k)
    for (int r = 0; r <= rows - d.heights[k]; ++r)
      for (int c = 0; c <= columns - d.widths[k]; ++c) best = std::max(best, d.maps[k][r][c]);
  network.entry(CM_MATCH_FREE_MAPS, &d);
  network.entry(CM_MATCH_FREE_TEMPLATES, &d);
  return best;
}

// Every character, drawn by `draw`, against every network of the font (the n-th network
// being the n-th character's own): its own scores at least 0.9, and at least `at_least`
// characters score best with their own.
template <class Draw, class Score>
void ExpectOwnNetworksBest(const CmFontModel& f, const std::string& characters, Draw draw, Score best_score,
                           int at_least) {
  const int count = static_cast<int>(characters.size());
  int best_own = 0;
  std::string report;
  for (int n = 0; n < count; ++n) {
    const glyphs::Grey image = draw(characters[n]);
    float own = 0, other = 0;
    for (int o = 0; o < count; ++o) {
      const float score = best_score(f.networks[o], image);
      if (o == n)
        own = score;
      else
        other = std::max(other, score);
    }
    EXPECT_GE(own, 0.9f) << characters[n];
    best_own += own > other;
    report += characters.substr(n, 1) + " " + std::to_string(own) + "/" + std::to_string(other) + "  ";
  }
  EXPECT_GE(best_own, at_least) << report;
}

}  // namespace cm_test
