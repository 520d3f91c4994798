// Ranking the readings of one area: short readings lose a little, predominant
// countries beat the others, readings duel over their characters and separators,
// readings at the image edge and generic readings beside real ones are dropped.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../env/du.h"
#include "../modload/cs.h"
#include "../syntax/syntax.h"
#include "area_readings.h"
#include "context.h"
#include "reading_weight.h"
#include "ri_end_characters.h"

namespace {

bool CountryIs(int32_t country, const char* code) {
  int32_t index = -1;
  return CsCountryIndex(code, &index) == 0 && index >= 0 && index == country;
}

bool Generic(const PlateReading& r) { return RiIsGenericCountry(r.country) != 0; }

// One duel kind over all pairs: a reading still standing when its turn comes duels every
// later reading still standing.
template <typename Compare>
int Duels(RecognitionArea* area, Compare compare) {
  for (int32_t q = 0; q < area->reading_count; ++q) {
    PlateReading& a = area->readings[q];
    if (a.confidence == 0) continue;
    for (int32_t r = q + 1; r < area->reading_count; ++r) {
      PlateReading& b = area->readings[r];
      if (b.confidence == 0) continue;
      int32_t score = 0;
      if (compare(q, r, &score) != 0) return 3;
      if (score > 0) {
        if (!(Generic(a) && !Generic(b))) b.confidence = 0;
      } else if (score < 0) {
        if (!(Generic(b) && !Generic(a))) a.confidence = 0;
      }
    }
  }
  return 0;
}

int Duels(RecognitionArea* area, int (*compare)(const PlateReading*, const PlateReading*, int32_t*)) {
  PlateReading* readings = area->readings;
  return Duels(area, [&](int32_t q, int32_t r, int32_t* score) { return compare(&readings[q], &readings[r], score); });
}

bool Bar(char symbol) { return symbol == '1' || symbol == 'I'; }

// A letter or digit other than a thin stroke ('1', 'I', 'J', 'L'): frame edges, rims and screws
// read as those.
bool FullCharacter(char symbol) {
  return std::isalnum(static_cast<unsigned char>(symbol)) && !RiStrokeSymbol(symbol);
}

// The longer text is the shorter one with only symbols the test takes before or after it.
template <typename Test>
bool OnlyAtTheEnds(const char* longer, const char* shorter, Test test) {
  if (!longer || !shorter) return false;
  const size_t nl = std::strlen(longer), ns = std::strlen(shorter);
  if (ns == 0 || nl <= ns) return false;
  for (size_t at = 0; at + ns <= nl; ++at) {
    if (std::strncmp(longer + at, shorter, ns) != 0) continue;
    bool all = true;
    for (size_t i = 0; i < nl && all; ++i)
      if (i < at || i >= at + ns) all = test(longer[i]);
    if (all) return true;
  }
  return false;
}

bool OnlyBarsAtTheEnds(const char* longer, const char* shorter) { return OnlyAtTheEnds(longer, shorter, Bar); }

// The character-set duels weigh spans that hang on each reading's characters alone. A frame
// edge or rim read well as '1' or 'I' beyond a line's end wins that duel as a character the
// other reading missed; where the end-character duel finds every such bar off the line, its
// verdict stands instead.
int CharacterSetDuels(RecognitionArea* area) {
  std::vector<RiCharacterSpanSet> spans;
  try {
    spans.resize(static_cast<size_t>(area->reading_count));
  } catch (...) {
    return 3;
  }
  for (int32_t i = 0; i < area->reading_count; ++i)
    if (RiCharacterSpansOf(&area->readings[i], &spans[static_cast<size_t>(i)])) return 3;
  PlateReading* readings = area->readings;
  return Duels(area, [&](int32_t q, int32_t r, int32_t* score) {
    if (RiCompareCharacterSpanSets(spans[static_cast<size_t>(q)], spans[static_cast<size_t>(r)], score)) return 3;
    const PlateReading &a = readings[q], &b = readings[r];
    if (*score == 0 || !OnlyBarsAtTheEnds((*score > 0 ? a : b).text, (*score > 0 ? b : a).text)) return 0;
    int32_t ends = 0;
    if (RiCompareEndCharacters(&a, &b, &ends)) return 3;
    if (ends != 0 && (ends > 0) != (*score > 0)) *score = ends;
    return 0;
  });
}

}  // namespace

int32_t RiCharacterCount(const PlateReading* r) {
  int32_t n = 0;
  for (int32_t i = 0; i < r->position_count; ++i)
    if (r->characters[i].position && r->characters[i].position->record >= 0) ++n;
  return n;
}

bool RiReadingRanksBefore(const PlateReading& a, const PlateReading& b) {
  if (a.confidence != b.confidence) return a.confidence > b.confidence;
  // A reading's score is its weakest character's: at a tie, the reading that adds characters
  // at the ends of the other's text read more of the line as surely. Strokes added are as
  // often a frame edge, rim or screw; a character put inside the text changes the reading.
  return a.confidence > 0 && RiCharacterCount(&a) > RiCharacterCount(&b) &&
         OnlyAtTheEnds(a.text, b.text, FullCharacter);
}

int RiRankReadings(RecognitionArea* area, const RecognitionContext* context) {
  if (!area || area->reading_count <= 0 || !area->readings) return 0;
  int32_t edge_flag = 1;
  const bool edge_test = DuEnvGetInt("ENV_RI_OPTION_CLOSE_TO_EDGE_TEST", &edge_flag) != kDuOk || edge_flag == 1;
  const int32_t n = area->reading_count;
  PlateReading* readings = area->readings;

  for (int32_t i = 0; i < n; ++i)
    readings[i].confidence = RiLengthWeighed(readings[i].confidence, RiCharacterCount(&readings[i]));

  if (context && context->predominant_country) {
    for (int32_t q = 0; q < n; ++q) {
      for (int32_t r = q + 1; r < n; ++r) {
        if (readings[q].confidence == 0 || readings[r].confidence == 0) continue;
        const bool pq = RiIsPredominantCountry(context, readings[q].country) != 0;
        const bool pr = RiIsPredominantCountry(context, readings[r].country) != 0;
        if (pq && !pr) readings[r].confidence = 0;
        if (pr && !pq) readings[q].confidence = 0;
      }
    }
  }

  if (CharacterSetDuels(area) != 0) return 3;
  if (Duels(area, RiCompareSeparators) != 0) return 3;
  if (Duels(area, RiCompareEndCharacters) != 0) return 3;

  if (edge_test) {
    for (int32_t i = 0; i < n; ++i) {
      PlateReading& r = readings[i];
      if (!r.candidate || !r.candidate->pass || !r.candidate->pass->source8) continue;
      const int32_t w = (r.mean_char_width + 100) / 200;
      const int32_t width = r.candidate->pass->source8->width;
      if (r.location.left < w || r.location.right > width - w - 1) {
        const bool kept = CountryIs(r.country, "NL") ||
                          (CountryIs(r.country, "B") && r.text && std::strlen(r.text) == 6);
        if (!kept) r.confidence = 0;
      }
    }
  }

  bool real = false;
  for (int32_t i = 0; i < n; ++i)
    if (readings[i].confidence != 0 && !Generic(readings[i])) real = true;
  if (real)
    for (int32_t i = 0; i < n; ++i)
      if (Generic(readings[i])) readings[i].confidence = 0;

  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j)
      if (RiReadingRanksBefore(readings[j], readings[i])) {
        const PlateReading t = readings[i];
        readings[i] = readings[j];
        readings[j] = t;
      }
  return 0;
}

void RiHalveFloridaTie(RecognitionArea* area) {
  if (!area || area->reading_count < 2) return;
  PlateReading* r = area->readings;
  if (!CountryIs(r[0].country, "USA_FL") || !CountryIs(r[1].country, "USA_FL")) return;
  if (int64_t{r[0].confidence} * 99 < int64_t{r[1].confidence} * 100)
    for (int32_t i = 0; i < area->reading_count; ++i) r[i].confidence /= 2;
}

void RiDropWeakReadings(int32_t limit, RecognitionArea* area) {
  if (!area || !area->readings) return;
  // By confidence, not by position: a ranking stopped early leaves the list unsorted.
  int32_t kept = 0;
  for (int32_t i = 0; i < area->reading_count; ++i) {
    if (area->readings[i].confidence > limit)
      area->readings[kept++] = area->readings[i];
    else
      RiFreeReading(&area->readings[i]);
  }
  area->reading_count = kept;
  if (kept == 0) {
    std::free(area->readings);
    area->readings = nullptr;
  }
}
