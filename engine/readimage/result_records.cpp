// Releasing the result tree, the country predicates of the ranking, and the
// character getters of a reading.
#include "result_records.h"

#include <cstdlib>
#include <cstring>

#include "../modload/cs.h"
#include "../syntax/syntax.h"
#include "../segment/segment.h"
#include "context.h"
#include "area_readings.h"
#include "sg_graph.h"
#include "../image/im_transform.h"

// The crop, graph and frame belong to the candidate, but the record itself lies inside the pass's
// array and is freed with it. graph and frame are set to null so that a second call does not
// destroy them twice.
void RiFreeCandidate(RecognitionCandidate* c) {
  if (!c) return;
  ImFreeArray(&c->crop);
  if (c->graph) SgDestroyExpertRun(c->graph);
  c->graph = nullptr;
  if (c->frame) ImDestroyTransform(c->frame);
  c->frame = nullptr;
}

// Candidates are emptied before their array is freed, or their graphs and transforms would leak.
// The segment list takes two steps, its contents first and then its record. The caller's pointer
// is dangling afterwards.
void RiFreePass(RecognitionPass* p) {
  if (!p) return;
  for (int32_t i = 0; i < p->candidate_count; ++i) RiFreeCandidate(&p->candidates[i]);
  std::free(p->candidates);
  if (p->segments) {
    SegmentFreeCandidates(p->segments);
    std::free(p->segments);
  }
  ImFreeArray(&p->working);
  std::free(p);
}

// candidate, path and entry are borrowed from the passes and stay untouched. With position_count
// at 0, CharacterAt finds nothing in a released reading instead of walking freed characters.
void RiFreeReading(PlateReading* r) {
  std::free(r->characters);
  std::free(r->text);
  std::free(r->symbols);
  r->characters = nullptr;
  r->text = nullptr;
  r->symbols = nullptr;
  r->position_count = 0;
}

void RiFreeAreaReadings(RecognitionArea* a) {
  if (!a) return;
  for (int32_t i = 0; i < a->reading_count; ++i) RiFreeReading(&a->readings[i]);
  std::free(a->readings);
  a->readings = nullptr;
  a->reading_count = 0;
}

void RiFreeResultAreas(RecognitionResult* r) {
  for (int32_t i = 0; i < r->area_count; ++i) RiFreeAreaReadings(&r->areas[i]);
  std::free(r->areas);
  r->areas = nullptr;
  r->area_count = r->plate_count = r->recognized_count = 0;
}

void RiClearResult(RecognitionResult* r) {
  if (!r) return;
  std::free(r->countries);
  r->countries = nullptr;
  // Areas first: their readings point into the candidates of the passes.
  RiFreeResultAreas(r);
  for (int32_t i = 0; i < r->pass_count; ++i) RiFreePass(r->passes[i]);
  std::free(r->passes);
  r->passes = nullptr;
  // The passes in these lists were freed above through r->passes, so only the list arrays go here;
  // freeing their elements too would free each pass twice. image_count has to keep its value until
  // this loop is done.
  if (r->image_passes) {
    for (int32_t i = 0; i < r->image_count; ++i) std::free(r->image_passes[i].passes);
    std::free(r->image_passes);
  }
  r->image_passes = nullptr;
  r->image_count = 0;
  r->pass_count = 0;
  r->area_count = 0;
  r->plate_count = 0;
  r->recognized_count = 0;
}

namespace {

int32_t IndexOf(const char* code) {
  int32_t index = -1;
  if (CsCountryIndex(code, &index) != 0) return -1;
  return index;
}

}  // namespace

// Compares the country with the registry index of the configured code, then with that code plus
// one digit: "AB" would match AB itself and AB0 to AB9. A missing, empty or unregistered code
// makes no country predominant.
int RiIsPredominantCountry(const RecognitionContext* context, int32_t country) {
  if (!context || !context->predominant_country || !*context->predominant_country) return 0;
  const char* code = context->predominant_country;
  const int32_t own = IndexOf(code);
  // An unknown code gives -1, which would otherwise equal a country of -1.
  if (own < 0) return 0;
  if (country == own) return 1;
  // Numbered variants: the code followed by one digit.
  const size_t n = std::strlen(code);
  // The variant holds n characters, a digit and the closing zero, so 62 characters still fit and
  // 63 are refused before the copy.
  if (n + 2 > 64) return 0;
  char variant[64];
  std::memcpy(variant, code, n);
  variant[n + 1] = 0;
  for (char d = '0'; d <= '9'; ++d) {
    variant[n] = d;
    const int32_t index = IndexOf(variant);
    if (index >= 0 && index == country) return 1;
  }
  return 0;
}

int RiIsGenericCountry(int32_t country) {
  return country == IndexOf("X_EU") || country == IndexOf("X_USA");
}


namespace {

// Searches by the text index that the position carries, not by place in the characters array; the
// first match wins, and entries without a position are skipped.
const PlateCharacter* CharacterAt(const PlateReading* reading, int32_t position) {
  if (!reading) return nullptr;
  for (int32_t i = 0; i < reading->position_count; ++i) {
    const PlateCharacter& c = reading->characters[i];
    if (c.position && c.position->text_index == position) return &c;
  }
  return nullptr;
}

}  // namespace

// Corners run clockwise from the top left, row before column. The return value is 0 in every case,
// so quad tells the outcome: eight times -1 for a position without a character, unchanged when no
// entry has the text position.
int RiGetCharacterQuadrangle(const RecognitionResult*, const PlateReading* reading, int32_t position,
                             int32_t quad[8]) {
  const PlateCharacter* c = CharacterAt(reading, position);
  if (!c) return 0;
  if (c->position->record < 0 || !c->character) {
    for (int i = 0; i < 8; ++i) quad[i] = -1;
    return 0;
  }
  const ImQuadrangle& q = c->quad;
  const int32_t v[8] = {q.tl_y, q.tl_x, q.tr_y, q.tr_x, q.br_y, q.br_x, q.bl_y, q.bl_x};
  std::memcpy(quad, v, sizeof v);
  return 0;
}

int RiGetCharacterCandidates(const RecognitionResult*, const PlateReading* reading, int32_t position,
                             char* best_symbol, int32_t* best_confidence, char* second_symbol,
                             int32_t* second_confidence) {
  *best_symbol = '?';
  *second_symbol = '?';
  *best_confidence = 0;
  *second_confidence = 0;
  const PlateCharacter* c = CharacterAt(reading, position);
  if (!c) return 0;
  // Without an input record or a character there are no alternatives to look up: the position's
  // own symbol is given with a fixed 900, and the second choice stays '?' with 0.
  if (c->position->record < 0 || !c->character) {
    *best_symbol = c->symbol;
    *best_confidence = 900;
    return 0;
  }
  *best_symbol = c->symbol;
  RiCharacterOptions(c, best_confidence, second_symbol, second_confidence);
  return 0;
}
