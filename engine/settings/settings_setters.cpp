// The setters of the settings handle: range checks, then the value, then the
// context flags (every exported setter but the rectangle one invalidates the
// cached context; the rectangle only marks the search area dirty).
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../api/frame.h"
#include "../api/startup.h"
#include "../env/du.h"
#include "../readimage/model_table.h"
#include "settings.h"

namespace {

// Masks beyond this many cells are refused as out of memory before any allocation.
constexpr int64_t kMaxMaskCells = int64_t{1} << 30;

// KORVANE_CAMERA_POSITION_TABLE expands to one case label per table row through KV_CASE, so a
// position added to the table is accepted here with no edit. The name argument is dropped, and two
// rows with the same value would not compile, since case labels must differ.
bool IsCameraPosition(int32_t value) {
  switch (value) {
#define KV_CASE(name, v) case v:
    KORVANE_CAMERA_POSITION_TABLE(KV_CASE)
#undef KV_CASE
    return true;
    default:
      return false;
  }
}

// Both ends are inclusive, so pixel indexes are tested against size - 1.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

// The frame of a setter: entry at level 3, initialised test, settings test.
#define KV_SETTER(silent, name, s)                                 \
  KORVANE_ENTER(silent, name, 3);                                  \
  if (!KorvaneHandleValid(s))                                      \
    return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_SETTINGS, name, 3)
// Expands to one return statement, so it can be the unbraced body of an if. It needs `silent` and
// `kName` in scope, which is why each worker declares kName first.
#define KV_LEAVE(code) return KorvaneLeave(silent, (code), kName, 3)

// Sets the rectangular search area. A negative bottom or right means that side is open and runs to
// the image edge. The rectangle and the mask exclude each other, so a successful call here drops a
// mask set earlier.
KorvaneReturnCode KorvaneSetAreaOfInterestWorker(KorvaneSettings s, int32_t top, int32_t left, int32_t bottom,
                                                 int32_t right, int silent) {
  static const char* const kName = "KorvaneSetAreaOfInterest";
  KV_SETTER(silent, kName, s);
  const int32_t ih = s->image_height, iw = s->image_width;
  // Edges may equal the image size but not pass it. With a 480 x 640 image, bottom 480 passes and
  // 481 is refused; with an open bottom, top 480 passes and 481 is refused. A closed bottom needs
  // no separate test of top, because top <= bottom <= height already bounds it. A stored size of
  // -1 means no fixed size, and the limits for that dimension are skipped.
  if (top < 0 || left < 0 || (bottom >= 0 && bottom < top) || (right >= 0 && right < left) ||
      (ih != -1 && (bottom > ih || (bottom < 0 && top > ih))) ||
      (iw != -1 && (right > iw || (right < 0 && left > iw))))
    KV_LEAVE(KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST);
  // Every negative value is folded to -1, so that the comparison below sees -5 and -1 as the same
  // open side.
  if (bottom < 0) bottom = -1;
  if (right < 0) right = -1;
  // Setting the same rectangle again costs nothing while the context is current. The mask test
  // matters: SetMask resets the rectangle to 0, 0, -1, -1, so asking for exactly that rectangle
  // would otherwise match and leave the mask in force.
  if (s->context_valid && !s->area_dirty && !s->mask && top == s->top && left == s->left && bottom == s->bottom &&
      right == s->right)
    KV_LEAVE(KORVANE_RETURN_OK);
  s->top = top;
  s->left = left;
  s->bottom = bottom;
  s->right = right;
  // Dropping a mask is more than a moved rectangle, so here the whole context is invalidated as
  // well. The pointer and the mask fields are cleared together, since other code takes a non-null
  // mask to mean that the dimensions are usable.
  if (s->mask) {
    std::free(s->mask);
    s->mask = nullptr;
    s->mask_rows = s->mask_columns = s->mask_invert = 0;
    s->context_valid = 0;
  }
  // Without a mask this is the only flag touched, and context_valid keeps its value.
  s->area_dirty = 1;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetCameraPositionWorker(KorvaneSettings s, int32_t position, int silent) {
  static const char* const kName = "KorvaneSetCameraPosition";
  KV_SETTER(silent, kName, s);
  // The check comes before the store, as in the other setters, so a refused value leaves both the
  // old setting and the cached context in place.
  if (!IsCameraPosition(position)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_POSITION);
  s->camera_position = position;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetVisibleVehicleSideWorker(KorvaneSettings s, int32_t side, int silent) {
  static const char* const kName = "KorvaneSetVisibleVehicleSide";
  KV_SETTER(silent, kName, s);
  // The settings writer names two of these sides and writes the remaining one as
  // KORVANE_VISIBLE_ANY.
  if (!InRange(side, 1, 3)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_VISIBLE_SIDE);
  s->visible_side = side;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetCharacterSizeWorker(KorvaneSettings s, int32_t minimum, int32_t maximum, int silent) {
  static const char* const kName = "KorvaneSetCharacterSize";
  KV_SETTER(silent, kName, s);
  // Equal bounds are allowed: 20 and 20 pass, 20 and 19 do not. The maximum needs no test of its
  // own against 1, because it may not be below the minimum.
  if (minimum < 1 || maximum < minimum) KV_LEAVE(KORVANE_RETURN_ILLEGAL_CHARACTER_SIZE);
  s->char_min = minimum;
  s->char_max = maximum;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

namespace {
// With `digits` the mask holds characters: '0' and a zero byte are outside, any other inside.
KorvaneReturnCode SetMask(KorvaneSettings s, const uint8_t* mask, int32_t rows, int32_t columns, int32_t invert,
                          bool digits, int silent) {
  static const char* const kName = "KorvaneSetComplexAreaOfInterest";
  KV_SETTER(silent, kName, s);
  // Stays null when the caller passes no mask, and storing that null further down is what removes
  // the current one.
  uint8_t* copy = nullptr;
  if (mask) {
    if (rows < 1 || columns < 1) KV_LEAVE(KORVANE_RETURN_ILLEGAL_MASK_SIZE);
    // Widened before multiplying: 65536 x 65536 is 2^32 and would overflow 32 bits. The limit is
    // inclusive, so 32768 x 32768, exactly 2^30 cells, is still tried.
    const int64_t cells = int64_t{rows} * columns;
    if (cells > kMaxMaskCells || !(copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(cells)))))
      KV_LEAVE(KORVANE_RETURN_OUT_OF_MEMORY);
    // Digit input is reduced to 0 or 1, while byte input is copied as it is and may hold other
    // non-zero values. The loop runs over all rows * columns cells and does not stop at a zero
    // byte, so the caller must supply that many characters even in the digit form.
    for (int64_t i = 0; i < cells; ++i) copy[i] = digits ? (mask[i] != '0' && mask[i] != 0) : mask[i];
  } else {
    // A null mask with a positive dimension is taken as a mistake rather than a request to clear.
    // Null with dimensions of zero or less clears the mask, and the dimensions and invert flag are
    // stored as 0.
    if (rows > 0 || columns > 0) KV_LEAVE(KORVANE_RETURN_ILLEGAL_MASK);
    rows = columns = invert = 0;
  }
  // The old mask is released only after the new copy exists, so a refused size or a failed
  // allocation leaves the former mask usable.
  std::free(s->mask);
  s->mask = copy;
  s->mask_rows = rows;
  s->mask_columns = columns;
  s->mask_invert = invert ? 1 : 0;
  // The rectangle goes back to the whole image, because only one of the two area forms may be
  // active. This also happens when the mask is being cleared.
  s->top = 0;
  s->left = 0;
  s->bottom = -1;
  s->right = -1;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}
}  // namespace

KorvaneReturnCode KorvaneSetComplexAreaOfInterestWorker(KorvaneSettings s, const uint8_t* mask, int32_t rows,
                                                        int32_t columns, int32_t invert, int silent) {
  return SetMask(s, mask, rows, columns, invert, false, silent);
}

// Validates the list by building a model table from it and throwing the table away; only the
// string is kept in the settings.
KorvaneReturnCode KorvaneSetCountriesWorker(KorvaneSettings s, const char* countries, int silent) {
  static const char* const kName = "KorvaneSetCountries";
  KV_SETTER(silent, kName, s);
  RiModelTable* table = nullptr;
  // The trial build uses KORVANE_VISIBLE_ANY instead of the stored side, so the verdict on a
  // country list does not depend on whether the vehicle side was set before or after.
  int rc = RiCreateModelTable(countries, KORVANE_VISIBLE_ANY, KorvaneIsLoadedCountry, &table);
  // Destroyed before rc is examined, so none of the returns below has to release it.
  RiDestroyModelTable(table);
  // The two results with a code of their own are picked out first; any other failure is reported
  // as an illegal country.
  if (rc == kRiTableCountryNotLoaded) KV_LEAVE(KORVANE_RETURN_COUNTRY_NOT_IN_LIBRARY);
  if (rc == kRiTableNoMemory) KV_LEAVE(KORVANE_RETURN_OUT_OF_MEMORY);
  if (rc != kRiTableOk) KV_LEAVE(KORVANE_RETURN_ILLEGAL_COUNTRY);
  // The settings own a private copy, released with std::free. It is made before the old string is
  // freed, so running out of memory keeps the previous countries.
  char* copy = DuConcat(countries, nullptr);
  if (!copy) KV_LEAVE(KORVANE_RETURN_OUT_OF_MEMORY);
  std::free(s->countries);
  s->countries = copy;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetImageCaptureTypeWorker(KorvaneSettings s, int32_t capture_type, int silent) {
  static const char* const kName = "KorvaneSetImageCaptureType";
  KV_SETTER(silent, kName, s);
  if (!InRange(capture_type, 1, 3)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_CAPTURE_TYPE);
  s->capture_type = capture_type;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetImageColorInversionWorker(KorvaneSettings s, int32_t inversion, int silent) {
  static const char* const kName = "KorvaneSetImageColorInversion";
  KV_SETTER(silent, kName, s);
  // Any non-zero value is stored as 1.
  s->color_inversion = inversion ? 1 : 0;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetImageOrientationWorker(KorvaneSettings s, int32_t orientation, int silent) {
  static const char* const kName = "KorvaneSetImageOrientation";
  KV_SETTER(silent, kName, s);
  if (!InRange(orientation, 1, 8)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_IMAGE_ORIENTATION);
  s->orientation = orientation;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

// Sets height and width independently; either may be -1 for no fixed size. The rectangle and
// reference frame setters check against the size stored when they are called, so the size has to
// be set before them.
KorvaneReturnCode KorvaneSetImageSizeWorker(KorvaneSettings s, int32_t height, int32_t width, int silent) {
  static const char* const kName = "KorvaneSetImageSize";
  KV_SETTER(silent, kName, s);
  // Zero and values below -1 are refused. 480 with -1 is valid and fixes only the height.
  if ((height != -1 && height < 1) || (width != -1 && width < 1)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
  s->image_height = height;
  s->image_width = width;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetMaxNumberOfPlatesWorker(KorvaneSettings s, int32_t number, int silent) {
  static const char* const kName = "KorvaneSetMaxNumberOfPlates";
  KV_SETTER(silent, kName, s);
  // -1 asks for all plates; 0 is refused, so it cannot be used to mean no limit.
  if (number <= 0 && number != -1) KV_LEAVE(KORVANE_RETURN_ILLEGAL_NUMBER_OF_PLATES);
  s->max_plates = number;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetRecognitionStepsWorker(KorvaneSettings s, int32_t steps, int silent) {
  static const char* const kName = "KorvaneSetRecognitionSteps";
  KV_SETTER(silent, kName, s);
  if (steps != KORVANE_STEPS_ALL && steps != KORVANE_STEPS_SEGMENTATION_ONLY)
    KV_LEAVE(KORVANE_RETURN_ILLEGAL_RECOGNITION_STEP);
  s->steps = steps;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

// Sets four image points and the size of the frame they belong to. Height and width both 0 switch
// the frame off; in that case the points are neither checked nor stored.
KorvaneReturnCode KorvaneSetReferenceFrameWorker(KorvaneSettings s, int32_t tl_y, int32_t tl_x, int32_t tr_y,
                                                 int32_t tr_x, int32_t br_y, int32_t br_x, int32_t bl_y,
                                                 int32_t bl_x, int32_t height, int32_t width, int silent) {
  static const char* const kName = "KorvaneSetReferenceFrame";
  KV_SETTER(silent, kName, s);
  if (height == 0) {
    if (width != 0) KV_LEAVE(KORVANE_RETURN_ILLEGAL_FRAME_SIZE);
  } else {
    if (height < 1 || width < 1) KV_LEAVE(KORVANE_RETURN_ILLEGAL_FRAME_SIZE);
    const int32_t ih = s->image_height, iw = s->image_width;
    // The points can only be checked against known bounds, so both image dimensions must be fixed
    // beforehand; -1 in either is refused.
    if (ih == -1 || iw == -1) KV_LEAVE(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
    // Points are pixel positions, unlike the rectangle's edges: with height 480, row 479 is the
    // last one accepted and 480 is refused.
    for (int32_t row : {tl_y, tr_y, br_y, bl_y})
      if (!InRange(row, 0, ih - 1)) KV_LEAVE(KORVANE_RETURN_POINT_NOT_IN_IMAGE);
    for (int32_t column : {tl_x, tr_x, br_x, bl_x})
      if (!InRange(column, 0, iw - 1)) KV_LEAVE(KORVANE_RETURN_POINT_NOT_IN_IMAGE);
    // Stored only after all eight coordinates have passed, so a bad last point cannot leave a
    // mixture of old and new corners.
    s->tl_y = tl_y;
    s->tl_x = tl_x;
    s->tr_y = tr_y;
    s->tr_x = tr_x;
    s->br_y = br_y;
    s->br_x = br_x;
    s->bl_y = bl_y;
    s->bl_x = bl_x;
  }
  s->frame_height = height;
  s->frame_width = width;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetStoppingCriteriaWorker(KorvaneSettings s, int32_t max_time, int32_t min_confidence,
                                                   int32_t complexity, int silent) {
  static const char* const kName = "KorvaneSetStoppingCriteria";
  KV_SETTER(silent, kName, s);
  // All three values are checked before any is stored, so the call takes effect as a whole or not
  // at all. A time of -1 means no limit, and 0 is refused. The top values, confidence 1000 and
  // complexity 10, are the ones the settings writer names as no limit.
  if (max_time <= 0 && max_time != -1) KV_LEAVE(KORVANE_RETURN_ILLEGAL_TIME);
  if (!InRange(min_confidence, 0, 1000)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_CONFIDENCE_LEVEL);
  if (!InRange(complexity, 0, 10)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_SYSTEM_COMPLEXITY);
  s->max_time = max_time;
  s->min_confidence = min_confidence;
  s->complexity = complexity;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

KorvaneReturnCode KorvaneSetSystemComplexityWorker(KorvaneSettings s, int32_t complexity, int silent) {
  static const char* const kName = "KorvaneSetSystemComplexity";
  KV_SETTER(silent, kName, s);
  if (!InRange(complexity, 0, 10)) KV_LEAVE(KORVANE_RETURN_ILLEGAL_SYSTEM_COMPLEXITY);
  // This is the same field that KorvaneSetStoppingCriteriaWorker writes, so whichever of the two
  // is called last decides.
  s->complexity = complexity;
  s->context_valid = 0;
  KV_LEAVE(KORVANE_RETURN_OK);
}

// Leaves both context flags alone: the value reaches the context at the next full build.
KorvaneReturnCode KorvaneSetRejectConfidenceWorker(KorvaneSettings s, int32_t confidence, int silent) {
  static const char* const kName = "KorvaneSetRejectConfidence";
  KV_SETTER(silent, kName, s);
  // Every negative value becomes the one constant for no rejection, so -7 does not survive as a
  // distinct setting.
  s->reject_confidence = confidence < 0 ? KORVANE_NO_REJECT_CONFIDENCE : confidence;
  KV_LEAVE(KORVANE_RETURN_OK);
}

// ---- the exported stubs ----

extern "C" {

// The exported functions pass 0 for silent; the workers take it as a parameter so that library
// code can call them with another value.
KORVANE_API KorvaneReturnCode KorvaneSetAreaOfInterest(KorvaneSettings s, int32_t top, int32_t left,
                                                       int32_t bottom, int32_t right) {
  return KorvaneSetAreaOfInterestWorker(s, top, left, bottom, right, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetCameraPosition(KorvaneSettings s, int32_t position) {
  return KorvaneSetCameraPositionWorker(s, position, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetVisibleVehicleSide(KorvaneSettings s, int32_t side) {
  return KorvaneSetVisibleVehicleSideWorker(s, side, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetCharacterSize(KorvaneSettings s, int32_t minimum, int32_t maximum) {
  return KorvaneSetCharacterSizeWorker(s, minimum, maximum, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetComplexAreaOfInterest(KorvaneSettings s, const uint8_t* mask, int32_t rows,
                                                              int32_t columns, int32_t invert) {
  return KorvaneSetComplexAreaOfInterestWorker(s, mask, rows, columns, invert, 0);
}
// Enters SetMask directly with digits set, so "0110" with 2 rows and 2 columns gives the cells 0,
// 1 and 1, 0. The cast only lets both forms share one byte loop.
KORVANE_API KorvaneReturnCode KorvaneSetComplexAreaOfInterestDigits(KorvaneSettings s, const char* digits,
                                                                    int32_t rows, int32_t columns, int32_t invert) {
  return SetMask(s, reinterpret_cast<const uint8_t*>(digits), rows, columns, invert, true, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetCountries(KorvaneSettings s, const char* countries) {
  return KorvaneSetCountriesWorker(s, countries, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetImageCaptureType(KorvaneSettings s, int32_t capture_type) {
  return KorvaneSetImageCaptureTypeWorker(s, capture_type, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetImageColorInversion(KorvaneSettings s, int32_t inversion) {
  return KorvaneSetImageColorInversionWorker(s, inversion, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetImageOrientation(KorvaneSettings s, int32_t orientation) {
  return KorvaneSetImageOrientationWorker(s, orientation, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetImageSize(KorvaneSettings s, int32_t height, int32_t width) {
  return KorvaneSetImageSizeWorker(s, height, width, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetMaxNumberOfPlates(KorvaneSettings s, int32_t number) {
  return KorvaneSetMaxNumberOfPlatesWorker(s, number, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetRecognitionSteps(KorvaneSettings s, int32_t steps) {
  return KorvaneSetRecognitionStepsWorker(s, steps, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetReferenceFrame(KorvaneSettings s, int32_t tl_y, int32_t tl_x, int32_t tr_y,
                                                       int32_t tr_x, int32_t br_y, int32_t br_x, int32_t bl_y,
                                                       int32_t bl_x, int32_t height, int32_t width) {
  return KorvaneSetReferenceFrameWorker(s, tl_y, tl_x, tr_y, tr_x, br_y, br_x, bl_y, bl_x, height, width, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetRejectConfidence(KorvaneSettings s, int32_t confidence) {
  return KorvaneSetRejectConfidenceWorker(s, confidence, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetStoppingCriteria(KorvaneSettings s, int32_t max_time, int32_t min_confidence,
                                                         int32_t complexity) {
  return KorvaneSetStoppingCriteriaWorker(s, max_time, min_confidence, complexity, 0);
}
KORVANE_API KorvaneReturnCode KorvaneSetSystemComplexity(KorvaneSettings s, int32_t complexity) {
  return KorvaneSetSystemComplexityWorker(s, complexity, 0);
}

}  // extern "C"
