// The merge at the end of a recognition: every candidate of every pass becomes an
// area, and the areas are ranked so that the plates come first.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "../modload/cs.h"
#include "../syntax/syntax.h"
#include "area_readings.h"
#include "context.h"
#include "read_image.h"
#include "reading_layout.h"
#include "reading_weight.h"

namespace {

int32_t CountryClass(const RecognitionContext* context, int32_t country) {
  if (RiIsPredominantCountry(context, country)) return 2;
  return RiIsGenericCountry(country) ? 0 : 1;
}

// The catch-all modules: their layouts take any text of a plate's length.
bool AnyLayout(int32_t country) { return RiIsComplementaryCountry(country) != 0; }

bool SameFirstReading(const RecognitionArea& a, const RecognitionArea& b) {
  return a.reading_count > 0 && b.reading_count > 0 && a.readings[0].country == b.readings[0].country &&
         a.readings[0].text && b.readings[0].text && std::strcmp(a.readings[0].text, b.readings[0].text) == 0;
}

// The same plate already ranked from another image keeps area m away from position j.
bool Blocked(const RecognitionArea* areas, int32_t j, const RecognitionArea& m) {
  if (m.reading_count == 0 || j == 0) return false;
  for (int32_t k = 0; k < j; ++k)
    if (areas[k].image_index != m.image_index && SameFirstReading(areas[k], m)) return true;
  return false;
}

// Two readings one above the other on one plate (a city, state or dealer line over the
// registration): they share most of the narrower one's columns and the gap between them is
// below the shorter one's height. Lines on one plate sit closer than that; a grille, bumper
// strip or sign above or below the plate, read as a line of tall strokes, lies further off.
bool StackedLines(const ImageComponent& a, const ImageComponent& b) {
  const int64_t overlap = int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left) + 1;
  const int64_t narrower = std::min(int64_t{a.right} - a.left + 1, int64_t{b.right} - b.left + 1);
  if (narrower <= 0 || overlap * 2 < narrower) return false;
  const int64_t gap = std::max(int64_t{a.top} - b.bottom, int64_t{b.top} - a.bottom) - 1;
  const int64_t shorter = std::min(int64_t{a.bottom} - a.top + 1, int64_t{b.bottom} - b.top + 1);
  return gap < shorter;
}

// Letters and digits of the registration text.
int32_t CharacterCount(const PlateReading* r) {
  int32_t n = 0;
  for (const char* p = r->text; p && *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) != 0;
  return n;
}

// A row of bars or studs: read as strokes, or as one symbol over and over.
bool GrilleRow(const char* text) { return RiBarsOnly(text) || RiOneSymbolRow(text); }

}  // namespace

bool RiConfidentForItsHeight(const PlateReading* a, const PlateReading* b) {
  const int64_t ha = int64_t{a->location.bottom} - a->location.top + 1;
  const int64_t hb = int64_t{b->location.bottom} - b->location.top + 1;
  if (ha <= 0 || hb <= 0) return false;
  // Bars of a grille or bumper read as a few tall strokes are no registration.
  const int64_t ceiling = CharacterCount(a) >= kRiShortPlateCharacters ? kRiTallerShareCeiling : kRiTallerShareFloor;
  const int64_t weight = std::clamp(ha, kRiTallerShareFloor * hb, ceiling * hb);
  return int64_t{a->confidence} * weight >= int64_t{b->confidence} * hb;
}

// 1 when reading a is on a line of markedly larger characters stacked with b's line and is
// confident enough for its height; -1 for the reverse; 0 otherwise. The registration is the
// largest text of a plate.
int RiTallerLine(const PlateReading* a, const PlateReading* b) {
  const ImageComponent &la = a->location, &lb = b->location;
  if (!StackedLines(la, lb)) return 0;
  const int64_t ha = int64_t{la.bottom} - la.top + 1, hb = int64_t{lb.bottom} - lb.top + 1;
  // Bars read as '1' and 'I', or as one letter again and again, are as tall as the bars are:
  // their height says nothing.
  if (ha * 10 >= hb * 14 && !GrilleRow(a->text) && RiConfidentForItsHeight(a, b)) return 1;
  if (hb * 10 >= ha * 14 && !GrilleRow(b->text) && RiConfidentForItsHeight(b, a)) return -1;
  return 0;
}

namespace {

// Enough characters beside b's for a registration: as many as b has; or, on a line at least
// as wide of characters three times as tall, as many as a short plate holds. A badge or model
// name of many narrow letters (or strokes read as 'I', '1', 'L') outnumbers the registration
// it stands beside.
bool EnoughCharacters(const PlateReading* a, const PlateReading* b, int64_t ha, int64_t hb) {
  const int32_t na = CharacterCount(a), nb = CharacterCount(b);
  if (na >= nb) return true;
  const int64_t wa = int64_t{a->location.right} - a->location.left + 1;
  const int64_t wb = int64_t{b->location.right} - b->location.left + 1;
  if (na < kRiShortPlateCharacters || wa < wb) return false;
  // A catch-all module takes any number of characters: the count of b's says nothing there.
  return ha >= 3 * hb || (AnyLayout(a->country) && AnyLayout(b->country));
}

}  // namespace

int RiMuchTallerReading(const PlateReading* a, const PlateReading* b) {
  const int64_t ha = int64_t{a->location.bottom} - a->location.top + 1;
  const int64_t hb = int64_t{b->location.bottom} - b->location.top + 1;
  if (ha < 2 * hb || GrilleRow(a->text) || !RiConfidentForItsHeight(a, b)) return 0;
  return EnoughCharacters(a, b, ha, hb) ? 1 : 0;
}

namespace {

int64_t Overlap(const ImageComponent& a, const ImageComponent& b) {
  const int64_t w = int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left) + 1;
  const int64_t h = int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top) + 1;
  return w > 0 && h > 0 ? w * h : 0;
}

// Centre of a character's quadrangle, in whole pixels.
void Centre(const PlateCharacter& ch, int64_t* x, int64_t* y) {
  *x = (int64_t{ch.quad.tl_x} + ch.quad.tr_x + ch.quad.br_x + ch.quad.bl_x) / 400;
  *y = (int64_t{ch.quad.tl_y} + ch.quad.tr_y + ch.quad.br_y + ch.quad.bl_y) / 400;
}

// A point within two character pitches of the nearest character of b's line level with it:
// where a plate's next character stands. A band's stripe or a frame edge stands further off.
// With fewer than two characters level with it, the pitch is unknown and every point is near.
bool NearACharacterOf(const PlateReading* b, int64_t x, int64_t y) {
  int64_t first = 0, last = 0, nearest = -1;
  int32_t level = 0;
  for (int32_t i = 0; i < b->position_count; ++i) {
    const PlateCharacter& ch = b->characters[i];
    if (!ch.position || ch.position->record < 0) continue;
    const int64_t top = std::min(ch.quad.tl_y, ch.quad.tr_y) / 100;
    const int64_t bottom = std::max(ch.quad.bl_y, ch.quad.br_y) / 100;
    if (y < top || y > bottom) continue;
    int64_t cx = 0, cy = 0;
    Centre(ch, &cx, &cy);
    first = level == 0 ? cx : std::min(first, cx);
    last = level == 0 ? cx : std::max(last, cx);
    nearest = nearest < 0 ? std::abs(x - cx) : std::min(nearest, std::abs(x - cx));
    ++level;
  }
  if (level < 2) return true;
  return nearest * (level - 1) <= 2 * (last - first);
}

// A character of a outside b's characters' box that is more than a stroke: frame edges, screws
// and bars beside a registration read as '1', 'I', 'J' or 'L'. A stroke counts too where b's
// region ends at it and it stands where b's line would go on: a region that cut the plate's
// last '1' off never saw whether it is one.
bool AddsACharacter(const PlateReading* a, const PlateReading* b) {
  const ImageComponent& box = b->location;
  const RecognitionCandidate* c = b->candidate;
  const int64_t reach = (int64_t{box.bottom} - box.top + 1) / 4;  // about half a character's width
  for (int32_t i = 0; i < a->position_count; ++i) {
    const PlateCharacter& ch = a->characters[i];
    if (!ch.position || ch.position->record < 0) continue;
    if (!std::isalnum(static_cast<unsigned char>(ch.symbol))) continue;
    int64_t x = 0, y = 0;
    Centre(ch, &x, &y);
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) continue;
    if (!RiStrokeSymbol(ch.symbol)) return true;
    if (c && c->box.right > c->box.left && y >= box.top && y <= box.bottom &&
        ((x > box.right && x >= c->box.right - reach) || (x < box.left && x <= c->box.left + reach)) &&
        NearACharacterOf(b, x, y))
      return true;
  }
  return false;
}

// Moves each area whose top reading takes(a, b) the place of an earlier area's, of the same
// image and country class, to that place, keeping the others' order; looks again from there.
template <typename Takes>
void MoveAheadWhere(RecognitionArea* areas, int32_t n, const RecognitionContext* context, Takes takes) {
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t m = j + 1; m < n; ++m) {
      const RecognitionArea& a = areas[m];
      const RecognitionArea& b = areas[j];
      if (a.reading_count == 0 || b.reading_count == 0 || a.image_index != b.image_index) continue;
      if (CountryClass(context, a.readings[0].country) != CountryClass(context, b.readings[0].country)) continue;
      if (!takes(&a.readings[0], &b.readings[0])) continue;
      const RecognitionArea moved = areas[m];
      std::memmove(&areas[j + 1], &areas[j], sizeof(RecognitionArea) * (m - j));
      areas[j] = moved;
      m = j;
    }
  }
}

}  // namespace

int RiFullerReading(const PlateReading* a, const PlateReading* b) {
  const ImageComponent& lb = b->location;
  const int64_t area = (int64_t{lb.right} - lb.left + 1) * (int64_t{lb.bottom} - lb.top + 1);
  if (area <= 0 || Overlap(RiPlateBox(a), lb) * 100 < area * kRiPartOfPlatePercent) return 0;
  if (CharacterCount(a) <= CharacterCount(b) || int64_t{a->confidence} * 2 < b->confidence) return 0;
  return AddsACharacter(a, b) ? 1 : 0;
}

namespace {

// 0 for a reading of a module whose syntax takes any string that is not laid out like a
// registration, 1 for every other.
int32_t LaidOutTier(const PlateReading& r) {
  return RiIsComplementaryCountry(r.country) && !RiLaidOutLikeAPlate(&r) ? 0 : 1;
}

}  // namespace

int RiAreaIsBetter(const RecognitionContext* context, const RecognitionArea* a, const RecognitionArea* b) {
  const bool ra = a->reading_count > 0, rb = b->reading_count > 0;
  if (ra != rb) return ra ? 1 : 0;
  if (!ra) return a->confidence > b->confidence ? 1 : 0;
  const int32_t ca = CountryClass(context, a->readings[0].country);
  const int32_t cb = CountryClass(context, b->readings[0].country);
  if (ca != cb) return ca > cb ? 1 : 0;
  // A stretch of a longer row of lettering (a van's name, a shop sign) reads as surely as a
  // registration does: it ranks after the readings that stand whole.
  const bool pa = RiPartOfLongerText(&a->readings[0]), pb = RiPartOfLongerText(&b->readings[0]);
  if (pa != pb) return pa ? 0 : 1;
  // A syntax that takes any string also takes the lettering beside a plate, often read more
  // surely than the registration's worst character: such a reading that is not laid out like
  // a registration ranks after the others of its class.
  const int32_t la = LaidOutTier(a->readings[0]), lb = LaidOutTier(b->readings[0]);
  if (la != lb) return la > lb ? 1 : 0;
  // A module that takes any layout reads a sign's or sticker's text as surely as a plate's:
  // between two such readings, how plate-like their regions looked to the segmentation
  // weighs in as much as the reading.
  if (AnyLayout(a->readings[0].country) && AnyLayout(b->readings[0].country) && a->segment_confidence > 0 &&
      b->segment_confidence > 0)
    return int64_t{a->readings[0].confidence} * a->segment_confidence >
                   int64_t{b->readings[0].confidence} * b->segment_confidence
               ? 1
               : 0;
  return a->readings[0].confidence > b->readings[0].confidence ? 1 : 0;
}

void RiRankAreas(RecognitionArea* areas, int32_t n, const RecognitionContext* context, int32_t* with_readings_out,
                 int32_t* recognized_out) {
  int32_t with_readings = 0, recognized = 0;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t m = j + 1; m < n; ++m) {
      if (RiAreaIsBetter(context, &areas[m], &areas[j]) && !Blocked(areas, j, areas[m])) {
        const RecognitionArea t = areas[j];
        areas[j] = areas[m];
        areas[m] = t;
      }
    }
    if (areas[j].reading_count > 0) ++with_readings;
    if (areas[j].confidence > 500) ++recognized;
  }
  // A window cut through a plate reads a part of it (one line, the characters away from its
  // edges), often more surely than a window around the whole plate reads all of it: the area
  // of the fuller reading takes the place of the part. Each move puts a reading of more
  // characters at j, so it ends.
  MoveAheadWhere(areas, n, context, [](const PlateReading* a, const PlateReading* b) {
    return RiFullerReading(a, b) != 0 && !RiPartOfLongerText(a);
  });
  // The registration is a plate's tallest line: an area read on a line of clearly taller
  // characters stacked with the line of an area ranked before it takes that area's place.
  // A pairwise test inside the exchange sort would not do: a third area of middling
  // confidence can stand between the two. Each move puts a taller line at j, so it ends.
  MoveAheadWhere(areas, n, context, [](const PlateReading* a, const PlateReading* b) {
    return (RiTallerLine(a, b) > 0 || RiMuchTallerReading(a, b)) && !RiPartOfLongerText(a);
  });
  // Every plate must have a reading: the areas with readings come first, but a blocked
  // duplicate can be left behind an area without one. Move such areas forward, keeping order.
  int32_t front = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (areas[j].reading_count == 0) continue;
    if (j != front) {
      const RecognitionArea moved = areas[j];
      std::memmove(&areas[front + 1], &areas[front], sizeof(RecognitionArea) * (j - front));
      areas[front] = moved;
    }
    ++front;
  }
  *with_readings_out = with_readings;
  *recognized_out = recognized;
}

int RiMergeResults(RecognitionResult* result, const RecognitionContext* context) {
  result->area_count = 0;
  result->plate_count = 0;
  result->recognized_count = 0;
  result->areas = nullptr;
  int32_t total = 0;
  for (int32_t p = 0; p < result->pass_count; ++p) total += result->passes[p]->candidate_count;
  if (total == 0) return 0;
  auto* areas = static_cast<RecognitionArea*>(std::calloc(total, sizeof(RecognitionArea)));
  if (!areas) return 3;
  int32_t n = 0;
  for (int32_t p = 0; p < result->pass_count; ++p) {
    RecognitionPass* pass = result->passes[p];
    for (int32_t c = 0; c < pass->candidate_count; ++c)
      RiBuildArea(pass, p, c, &pass->candidates[c], &areas[n++], context);
  }

  int32_t with_readings = 0, recognized = 0;
  RiRankAreas(areas, n, context, &with_readings, &recognized);
  result->areas = areas;
  result->area_count = n;
  result->plate_count = with_readings;
  if (context->max_plates >= 0 && result->plate_count > context->max_plates)
    result->plate_count = context->max_plates;
  result->recognized_count = recognized;
  return 0;
}
