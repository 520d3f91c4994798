// Reads clean rendered glyphs with a module's scorer, the features measured by the
// engine's own feature code.
#pragma once

#include <string>
#include <vector>

#include "cm_abi.h"
#include "neural/neural_library.h"
#include "sample_set.h"

namespace cm_test {

struct GlyphReading {
  int count = 0, correct = 0;
  std::string wrong;  // "true>read" for every miss
  bool scores_in_range = true;
};

// `symbols`: class characters rendered as another code point ("w" as the wheelchair).
inline GlyphReading ReadCleanGlyphs(const CmNeuralModel& n, const std::vector<std::string>& fonts, uint64_t seed,
                                    int per_character_and_font,
                                    const std::vector<std::pair<char, uint32_t>>& symbols = {}) {
  PreprocInitialize();
  training::Request r;
  r.fonts = fonts;
  r.characters = n.class_string;
  for (size_t i = 0; i < r.characters.size(); ++i) r.labels.push_back(static_cast<int>(i));
  r.per_character_and_font = per_character_and_font;
  r.seed = seed;
  r.variation = training::CleanVariation();
  if (!symbols.empty()) {
    for (char c : r.characters) r.code_points.push_back(static_cast<unsigned char>(c));
    for (const auto& [c, code] : symbols)
      if (const size_t at = r.characters.find(c); at != std::string::npos) r.code_points[at] = code;
  }
  GlyphReading g;
  const size_t classes = r.characters.size();
  for (training::Sample s : training::MakeSamples(r, 4)) {
    std::vector<int32_t> scores(classes);
    n.score(48, s.f12, 64, s.f13, nullptr, scores.data());
    size_t best = 0;
    for (size_t p = 0; p < classes; ++p) {
      if (scores[p] > scores[best]) best = p;
      g.scores_in_range = g.scores_in_range && scores[p] >= 0 && scores[p] <= 1000;
    }
    ++g.count;
    if (n.class_string[best] == s.character)
      ++g.correct;
    else
      g.wrong += std::string(1, s.character) + ">" + n.class_string[best] + " ";
  }
  return g;
}

}  // namespace cm_test
