// The result getters: plates, alternatives, characters and areas of the last
// recognition of a data handle. They copy values out and never change the result.
#include <cstring>
#include <initializer_list>

#include "../modload/cs.h"
#include "../readimage/result_records.h"
#include "data_object.h"
#include "frame.h"

namespace {

// The log level shared by all getters here: their entry and success lines show only when LOG_LEVEL
// is 4 or more.
constexpr int kLevel = 4;

// Resolves a plate index to its record, testing the handle before anything is read through it.
// Plates are the leading entries of the areas array: with plate_count 2, indexes 0 and 1 pass and
// 2 is refused. A missing result and a count of zero give the same code, so callers cannot tell
// "not yet recognized" from "nothing found".
KorvaneReturnCode PlateArea(KorvaneData d, int32_t plate, const RecognitionArea** out) {
  if (!KorvaneHandleValid(d)) return KORVANE_RETURN_ILLEGAL_DATA;
  if (!d->result || d->result->plate_count <= 0) return KORVANE_RETURN_ZERO_PLATES_IN_DATA;
  if (plate < 0 || plate >= d->result->plate_count) return KORVANE_RETURN_ILLEGAL_PLATE_INDEX;
  *out = &d->result->areas[plate];
  return KORVANE_RETURN_OK;
}

// Adds the alternative to the plate lookup and passes PlateArea's error on unchanged. The plate
// getters ask for alternative 0, so an area without readings fails here with the alternative index
// error even though the plate index was right. The pointer handed back refers into the result and
// is not a copy.
KorvaneReturnCode Reading(KorvaneData d, int32_t plate, int32_t alternative, const PlateReading** out) {
  const RecognitionArea* area = nullptr;
  KorvaneReturnCode rc = PlateArea(d, plate, &area);
  if (rc != KORVANE_RETURN_OK) return rc;
  if (alternative < 0 || alternative >= area->reading_count) return KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX;
  *out = &area->readings[alternative];
  return KORVANE_RETURN_OK;
}

// The same lookup as PlateArea, but bounded by area_count and with its own error codes. Both index
// one array, so area 0 and plate 0 are the same record.
KorvaneReturnCode Area(KorvaneData d, int32_t index, const RecognitionArea** out) {
  if (!KorvaneHandleValid(d)) return KORVANE_RETURN_ILLEGAL_DATA;
  if (!d->result || d->result->area_count <= 0) return KORVANE_RETURN_ZERO_AREAS_IN_DATA;
  if (index < 0 || index >= d->result->area_count) return KORVANE_RETURN_ILLEGAL_AREA_INDEX;
  *out = &d->result->areas[index];
  return KORVANE_RETURN_OK;
}

// Lets a getter test all its output pointers before writing to the first, so a null one leaves the
// others untouched.
bool AnyNull(std::initializer_list<const void*> pointers) {
  for (const void* p : pointers)
    if (!p) return true;
  return false;
}

// Fixes the output order for every quadrangle taken from an ImQuadrangle: y before x, corners from
// top left over top right and bottom right to bottom left. A top left corner at x 10, y 20 gives a
// = 20 and b = 10.
void Quad(const ImQuadrangle& q, int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e, int32_t* f, int32_t* g,
          int32_t* h) {
  *a = q.tl_y; *b = q.tl_x; *c = q.tr_y; *d = q.tr_x; *e = q.br_y; *f = q.br_x; *g = q.bl_y; *h = q.bl_x;
}

// Copies the whole text with its terminator or nothing at all; it never truncates. A text of 7
// bytes needs a size of at least 8. A null text counts as empty and still needs one byte for the
// terminator.
KorvaneReturnCode CopyText(const char* text, char* buffer, int32_t size) {
  if (!buffer) return KORVANE_RETURN_ILLEGAL_CHAR_BUFFER;
  if (!text) text = "";
  const size_t n = std::strlen(text);
  // The sign is tested first because a negative size cast to size_t would become huge and pass the
  // comparison.
  if (size < 0 || static_cast<size_t>(size) < n + 1) return KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL;
  std::memcpy(buffer, text, n + 1);
  return KORVANE_RETURN_OK;
}

// Hands out the registry's own pointer instead of filling a caller's buffer, so the caller must
// not free it. On failure the output keeps its old value.
KorvaneReturnCode CountryName(const PlateReading* r, const char** out) {
  // A reading without a registry country has no name to give.
  const char* name = nullptr;
  if (r->country < 0 || CsCountryName(r->country, &name) != 0 || !name) return KORVANE_RETURN_ILLEGAL_COUNTRY;
  *out = name;
  return KORVANE_RETURN_OK;
}

// Serves both the plate and the alternative getter once the reading is known. The caller has
// already tested the four output pointers.
KorvaneReturnCode CharacterConfidence(KorvaneData d, const PlateReading* r, int32_t position, char* best,
                                      int32_t* best_confidence, char* second, int32_t* second_confidence) {
  // Positions count bytes of the reading's text from 0, so a text of 7 bytes allows 0 to 6, and a
  // null or empty text refuses every position.
  const int32_t length = r->text ? static_cast<int32_t>(std::strlen(r->text)) : 0;
  if (position < 0 || position >= length) return KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX;
  // Only the value 3 is turned into an error; other results are reported to the caller as success.
  if (RiGetCharacterCandidates(d->result, r, position, best, best_confidence, second, second_confidence) == 3)
    return KORVANE_RETURN_OUT_OF_MEMORY;
  return KORVANE_RETURN_OK;
}

}  // namespace

// Declares kName, which GETTER_END and the macros built on it use, so it must come first in a
// getter and only once.
#define GETTER_BEGIN(name)                     \
  static const char* const kName = name;       \
  KORVANE_ENTER(0, kName, kLevel)
// Contains the return itself. Every exit after GETTER_BEGIN goes through it, so that KorvaneLeave
// can log the outcome and call the error handler; a bare return would skip both.
#define GETTER_END(code) return KorvaneLeave(0, (code), kName, kLevel)
// Evaluates the expression once and leaves the getter on failure. The do-while makes it a single
// statement that takes its semicolon like a function call.
#define GETTER_CHECK(expr)                                  \
  do {                                                      \
    KorvaneReturnCode check_rc_ = (expr);                   \
    if (check_rc_ != KORVANE_RETURN_OK) GETTER_END(check_rc_); \
  } while (0)
// Placed after the handle and index checks, so a call with both a bad index and a null output
// reports the index error.
#define GETTER_OUTS(...) \
  if (AnyNull({__VA_ARGS__})) GETTER_END(KORVANE_RETURN_ILLEGAL_NULL_POINTER)

extern "C" {

// A handle without a result is not an error here: the count is 0 with an OK code, while the
// getters that take a plate index answer the same state with the zero plates error. A caller can
// therefore loop from 0 to the count without a special case.
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfPlates(KorvaneData d, int32_t* count) {
  GETTER_BEGIN("KorvaneGetNumberOfPlates");
  if (!KorvaneHandleValid(d)) GETTER_END(KORVANE_RETURN_ILLEGAL_DATA);
  GETTER_OUTS(count);
  *count = d->result && d->result->plate_count > 0 ? d->result->plate_count : 0;
  GETTER_END(KORVANE_RETURN_OK);
}

// The output letters skip d because that name is taken by the handle; the eight values follow the
// order set in Quad.
KORVANE_API KorvaneReturnCode KorvaneGetPlateQuadrangle(KorvaneData d, int32_t plate, int32_t* a, int32_t* b,
                                                        int32_t* c, int32_t* e, int32_t* f, int32_t* g, int32_t* h,
                                                        int32_t* i) {
  GETTER_BEGIN("KorvaneGetPlateQuadrangle");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  GETTER_OUTS(a, b, c, e, f, g, h, i);
  // r->quad is the outline stored with the reading; KorvaneGetAreaQuadrangle reports the one
  // stored with the area, so the two need not agree.
  Quad(r->quad, a, b, c, e, f, g, h, i);
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetPlateLocation(KorvaneData d, int32_t plate, int32_t* top, int32_t* left,
                                                      int32_t* bottom, int32_t* right) {
  GETTER_BEGIN("KorvaneGetPlateLocation");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  GETTER_OUTS(top, left, bottom, right);
  // The box comes from the reading through RiPlateBox, while KorvaneGetAreaLocation takes the
  // area's own box.
  const ImageComponent& box = RiPlateBox(r);
  *top = box.top;
  *left = box.left;
  *bottom = box.bottom;
  *right = box.right;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetPlateCharHeight(KorvaneData d, int32_t plate, int32_t* height) {
  GETTER_BEGIN("KorvaneGetPlateCharHeight");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  GETTER_OUTS(height);
  *height = r->char_height;
  GETTER_END(KORVANE_RETURN_OK);
}

// Generates one exported getter per name. #function turns the name into the text used for the log
// and the error handler, so the two cannot drift apart.
#define CONFIDENCE_GETTER(function)                                                               \
  KORVANE_API KorvaneReturnCode function(KorvaneData d, int32_t plate, int32_t* confidence) {      \
    GETTER_BEGIN(#function);                                                                      \
    const PlateReading* r = nullptr;                                                              \
    GETTER_CHECK(Reading(d, plate, 0, &r));                                                       \
    GETTER_OUTS(confidence);                                                                      \
    *confidence = r->confidence;                                                                  \
    GETTER_END(KORVANE_RETURN_OK);                                                                \
  }
// The three getters share one body and report the same confidence field of reading 0, so for one
// plate their values are equal.
CONFIDENCE_GETTER(KorvaneGetPlateConfidence)
CONFIDENCE_GETTER(KorvaneGetPlateCountryConfidence)
CONFIDENCE_GETTER(KorvaneGetPlateRegistrationNumberConfidence)

KORVANE_API KorvaneReturnCode KorvaneGetPlateRegistrationNumber(KorvaneData d, int32_t plate, char* buffer,
                                                                int32_t size) {
  GETTER_BEGIN("KorvaneGetPlateRegistrationNumber");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  // The buffer is tested inside CopyText, so a null one gives the illegal character buffer code
  // and not the null pointer code of the other getters.
  GETTER_END(CopyText(r->text, buffer, size));
}

KORVANE_API KorvaneReturnCode KorvaneGetPlateSymbols(KorvaneData d, int32_t plate, char* buffer, int32_t size) {
  GETTER_BEGIN("KorvaneGetPlateSymbols");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  // Takes the symbols text, a separate field from the registration number; its length may differ,
  // so a buffer sized for one need not fit the other.
  GETTER_END(CopyText(r->symbols, buffer, size));
}

KORVANE_API KorvaneReturnCode KorvaneGetPlateCountry(KorvaneData d, int32_t plate, const char** country) {
  GETTER_BEGIN("KorvaneGetPlateCountry");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  GETTER_OUTS(country);
  // The null test above has to come first, since CountryName writes through the pointer without
  // looking at it.
  GETTER_END(CountryName(r, country));
}

KORVANE_API KorvaneReturnCode KorvaneGetCharacterConfidence(KorvaneData d, int32_t plate, int32_t position,
                                                            char* best, int32_t* best_confidence, char* second,
                                                            int32_t* second_confidence) {
  GETTER_BEGIN("KorvaneGetCharacterConfidence");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  GETTER_OUTS(best, best_confidence, second, second_confidence);
  // Character positions refer to the registration number text of the same reading, not to the
  // symbols text.
  GETTER_END(CharacterConfidence(d, r, position, best, best_confidence, second, second_confidence));
}

KORVANE_API KorvaneReturnCode KorvaneGetCharacterQuadrangle(KorvaneData d, int32_t plate, int32_t position,
                                                            int32_t* a, int32_t* b, int32_t* c, int32_t* e,
                                                            int32_t* f, int32_t* g, int32_t* h, int32_t* i) {
  GETTER_BEGIN("KorvaneGetCharacterQuadrangle");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, 0, &r));
  GETTER_OUTS(a, b, c, e, f, g, h, i);
  const int32_t length = r->text ? static_cast<int32_t>(std::strlen(r->text)) : 0;
  if (position < 0 || position >= length) GETTER_END(KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX);
  // The array starts with the caller's own values, so an element the call below leaves alone goes
  // back unchanged. Callers should therefore set the eight variables beforehand.
  int32_t q[8] = {*a, *b, *c, *e, *f, *g, *h, *i};
  // On this error the function leaves before the copy back, so the caller's values stay as they
  // were.
  if (RiGetCharacterQuadrangle(d->result, r, position, q) == 3) GETTER_END(KORVANE_RETURN_OUT_OF_MEMORY);
  *a = q[0]; *b = q[1]; *c = q[2]; *e = q[3]; *f = q[4]; *g = q[5]; *h = q[6]; *i = q[7];
  GETTER_END(KORVANE_RETURN_OK);
}

// Knows just two values: 1000 when there is no result or it has no areas, and 0 as soon as one
// area exists. A handle that has not been through a recognition therefore also gives 1000.
KORVANE_API KorvaneReturnCode KorvaneGetEmptyImageConfidence(KorvaneData d, int32_t* confidence) {
  GETTER_BEGIN("KorvaneGetEmptyImageConfidence");
  if (!KorvaneHandleValid(d)) GETTER_END(KORVANE_RETURN_ILLEGAL_DATA);
  GETTER_OUTS(confidence);
  *confidence = d->result && d->result->area_count > 0 ? 0 : 1000;
  GETTER_END(KORVANE_RETURN_OK);
}

// The count includes reading 0, the one the plate getters report. With a count of 3, valid
// alternatives are 0, 1 and 2, and 1 and 2 are the further readings.
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfAlternativePlates(KorvaneData d, int32_t plate, int32_t* count) {
  GETTER_BEGIN("KorvaneGetNumberOfAlternativePlates");
  const RecognitionArea* area = nullptr;
  GETTER_CHECK(PlateArea(d, plate, &area));
  GETTER_OUTS(count);
  *count = area->reading_count;
  GETTER_END(KORVANE_RETURN_OK);
}

// With alternative 0 this gives the same values as KorvaneGetPlateQuadrangle; the other
// alternative getters match their plate counterparts in the same way.
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateQuadrangle(KorvaneData d, int32_t plate, int32_t alternative,
                                                                   int32_t* a, int32_t* b, int32_t* c, int32_t* e,
                                                                   int32_t* f, int32_t* g, int32_t* h,
                                                                   int32_t* i) {
  GETTER_BEGIN("KorvaneGetAlternativePlateQuadrangle");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  GETTER_OUTS(a, b, c, e, f, g, h, i);
  Quad(r->quad, a, b, c, e, f, g, h, i);
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateLocation(KorvaneData d, int32_t plate, int32_t alternative,
                                                                 int32_t* top, int32_t* left, int32_t* bottom,
                                                                 int32_t* right) {
  GETTER_BEGIN("KorvaneGetAlternativePlateLocation");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  GETTER_OUTS(top, left, bottom, right);
  // Each reading has its own box, so the location can change from one alternative to the next of
  // the same plate.
  const ImageComponent& box = RiPlateBox(r);
  *top = box.top;
  *left = box.left;
  *bottom = box.bottom;
  *right = box.right;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateCharacterHeight(KorvaneData d, int32_t plate,
                                                                        int32_t alternative, int32_t* height) {
  GETTER_BEGIN("KorvaneGetAlternativePlateCharacterHeight");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  GETTER_OUTS(height);
  *height = r->char_height;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateConfidence(KorvaneData d, int32_t plate,
                                                                   int32_t alternative, int32_t* confidence) {
  GETTER_BEGIN("KorvaneGetAlternativePlateConfidence");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  GETTER_OUTS(confidence);
  *confidence = r->confidence;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateRegistrationNumber(KorvaneData d, int32_t plate,
                                                                           int32_t alternative, char* buffer,
                                                                           int32_t size) {
  GETTER_BEGIN("KorvaneGetAlternativePlateRegistrationNumber");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  // Text length belongs to the single reading, so a buffer that was large enough for one
  // alternative may be too small for the next.
  GETTER_END(CopyText(r->text, buffer, size));
}

KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateSymbols(KorvaneData d, int32_t plate, int32_t alternative,
                                                                char* buffer, int32_t size) {
  GETTER_BEGIN("KorvaneGetAlternativePlateSymbols");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  GETTER_END(CopyText(r->symbols, buffer, size));
}

KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateCountry(KorvaneData d, int32_t plate, int32_t alternative,
                                                                const char** country) {
  GETTER_BEGIN("KorvaneGetAlternativePlateCountry");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  GETTER_OUTS(country);
  // The country is looked up per reading; one alternative can fail with the illegal country code
  // while another of the same plate succeeds.
  GETTER_END(CountryName(r, country));
}

KORVANE_API KorvaneReturnCode KorvaneGetAlternativeCharacterConfidence(KorvaneData d, int32_t plate,
                                                                       int32_t alternative, int32_t position,
                                                                       char* best, int32_t* best_confidence,
                                                                       char* second, int32_t* second_confidence) {
  GETTER_BEGIN("KorvaneGetAlternativeCharacterConfidence");
  const PlateReading* r = nullptr;
  GETTER_CHECK(Reading(d, plate, alternative, &r));
  GETTER_OUTS(best, best_confidence, second, second_confidence);
  // The position is checked against this alternative's own text, so a position valid for reading 0
  // may be refused here.
  GETTER_END(CharacterConfidence(d, r, position, best, best_confidence, second, second_confidence));
}

// The upper bound for the index that the area getters take. As with the plate count, a missing
// result or a negative count gives 0 and an OK code.
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfAreas(KorvaneData d, int32_t* count) {
  GETTER_BEGIN("KorvaneGetNumberOfAreas");
  if (!KorvaneHandleValid(d)) GETTER_END(KORVANE_RETURN_ILLEGAL_DATA);
  GETTER_OUTS(count);
  *count = d->result && d->result->area_count > 0 ? d->result->area_count : 0;
  GETTER_END(KORVANE_RETURN_OK);
}

// Reads a counter of its own, apart from area_count and plate_count; it is not the bound that Area
// or PlateArea tests an index against.
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfRecognizedAreas(KorvaneData d, int32_t* count) {
  GETTER_BEGIN("KorvaneGetNumberOfRecognizedAreas");
  if (!KorvaneHandleValid(d)) GETTER_END(KORVANE_RETURN_ILLEGAL_DATA);
  GETTER_OUTS(count);
  *count = d->result && d->result->recognized_count > 0 ? d->result->recognized_count : 0;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAreaConfidence(KorvaneData d, int32_t index, int32_t* confidence) {
  GETTER_BEGIN("KorvaneGetAreaConfidence");
  const RecognitionArea* area = nullptr;
  GETTER_CHECK(Area(d, index, &area));
  GETTER_OUTS(confidence);
  *confidence = area->confidence;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAreaLocation(KorvaneData d, int32_t index, int32_t* top, int32_t* left,
                                                     int32_t* bottom, int32_t* right) {
  GETTER_BEGIN("KorvaneGetAreaLocation");
  const RecognitionArea* area = nullptr;
  GETTER_CHECK(Area(d, index, &area));
  GETTER_OUTS(top, left, bottom, right);
  *top = area->box.top;
  *left = area->box.left;
  *bottom = area->box.bottom;
  *right = area->box.right;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAreaQuadrangle(KorvaneData d, int32_t index, int32_t* a, int32_t* b,
                                                       int32_t* c, int32_t* e, int32_t* f, int32_t* g, int32_t* h,
                                                       int32_t* i) {
  GETTER_BEGIN("KorvaneGetAreaQuadrangle");
  const RecognitionArea* area = nullptr;
  GETTER_CHECK(Area(d, index, &area));
  GETTER_OUTS(a, b, c, e, f, g, h, i);
  // An area needs no reading for this, so it also works where the plate getter would refuse
  // alternative 0.
  Quad(area->quad, a, b, c, e, f, g, h, i);
  GETTER_END(KORVANE_RETURN_OK);
}

// Area and PlateArea index the same array, so the position itself is the answer; the record is
// fetched only to have the handle and the index checked.
KORVANE_API KorvaneReturnCode KorvaneGetAreaPlateIndex(KorvaneData d, int32_t index, int32_t* out) {
  GETTER_BEGIN("KorvaneGetAreaPlateIndex");
  const RecognitionArea* area = nullptr;
  GETTER_CHECK(Area(d, index, &area));
  GETTER_OUTS(out);
  *out = index;
  GETTER_END(KORVANE_RETURN_OK);
}

KORVANE_API KorvaneReturnCode KorvaneGetAreaImageIndex(KorvaneData d, int32_t index, int32_t* out) {
  GETTER_BEGIN("KorvaneGetAreaImageIndex");
  const RecognitionArea* area = nullptr;
  GETTER_CHECK(Area(d, index, &area));
  GETTER_OUTS(out);
  *out = area->image_index;
  GETTER_END(KORVANE_RETURN_OK);
}

}  // extern "C"
