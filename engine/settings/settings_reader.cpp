// Reading a settings file into a new settings handle. Each element is applied
// at once through its setter (silently), so later elements override earlier
// ones and every value is checked against what has been read so far.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../api/frame.h"
#include "../api/log.h"
#include "../rwlib/rw_context.h"
#include "settings.h"
#include "settings_names.h"

namespace {

// The highest version accepted: 107 passes, 108 is refused. There is no lower bound.
constexpr int32_t kNewestVersion = 107;
constexpr int kSkip = kRwSkipAll;

using Reader = KorvaneReturnCode (*)(ReadContext* c, KorvaneSettingsRecord* s);

constexpr KorvaneReturnCode kCorrupted = KORVANE_RETURN_FILE_CORRUPTED;

// A setter's verdict as the reader's: any refusal makes the file corrupted, and the
// message names the element and the line as the token reader's do.
KorvaneReturnCode Applied(ReadContext* c, const char* element, KorvaneReturnCode rc) {
  if (rc == KORVANE_RETURN_OK) return rc;
  // The setter's own code survives only as text inside the message; the caller sees a corrupted
  // file.
  const char* text = "";
  KorvaneGetErrorText(rc, &text);
  RwReportError(c, kRwIllegalElement, "value of <%s> refused (%s)", element, text);
  return kCorrupted;
}

// One inner tag of an element. A null name list means that the value has no named forms.
struct Part {
  const char* name;
  const RwName* names;
};

// <element> <part>v</part> ... </element>
template <size_t N>
bool ReadParts(ReadContext* c, const char* element, const Part (&parts)[N], int32_t (&values)[N]) {
  // The parts must all be present and in the order of the array. N is deduced from both arrays, so
  // a list of parts and a value array of different lengths do not compile. After a false return
  // some values may be unset and must not be used.
  if (RwExpectOpeningTag(c, element, 0, kSkip) != kRwOk) return false;
  for (size_t i = 0; i < N; ++i)
    if (RwReadIntElement(c, parts[i].name, parts[i].names, &values[i], 0, kSkip) != kRwOk) return false;
  return RwExpectClosingTag(c, element, 0, kSkip) == kRwOk;
}

bool ReadOne(ReadContext* c, const char* element, const RwName* names, int32_t* value) {
  return RwReadIntElement(c, element, names, value, 0, kSkip) == kRwOk;
}

// <element>"text"</element>; the caller frees the text.
bool ReadQuoted(ReadContext* c, const char* element, char** text) {
  *text = nullptr;
  if (RwExpectOpeningTag(c, element, 0, kSkip) != kRwOk) return false;
  if (RwReadString(c, text, 0, kSkip) != kRwOk) return false;
  if (RwExpectClosingTag(c, element, 0, kSkip) == kRwOk) return true;
  // The text was already allocated when the closing tag failed, so it is released here. Callers
  // therefore free it only after a true return.
  std::free(*text);
  *text = nullptr;
  return false;
}

KorvaneReturnCode ReadName(ReadContext* c, KorvaneSettingsRecord* s) {
  char* name = nullptr;
  if (!ReadQuoted(c, "settings_name", &name)) return kCorrupted;
  // The old name is freed only once the new one has been read, and the record then takes over the
  // buffer. A repeated element simply replaces the name.
  std::free(s->name);
  s->name = name;
  return KORVANE_RETURN_OK;
}

KorvaneReturnCode ReadArea(ReadContext* c, KorvaneSettingsRecord* s) {
  // The order of the parts is both the order required in the file and the order of the setter's
  // arguments, since the values are passed on by index.
  static const Part kParts[] = {{"top", nullptr}, {"left", nullptr}, {"bottom", nullptr}, {"right", nullptr}};
  int32_t v[4];
  if (!ReadParts(c, "AreaOfInterest", kParts, v)) return kCorrupted;
  return Applied(c, "AreaOfInterest", KorvaneSetAreaOfInterestWorker(s, v[0], v[1], v[2], v[3], 1));
}

KorvaneReturnCode ReadCharacterSize(ReadContext* c, KorvaneSettingsRecord* s) {
  static const Part kParts[] = {{"min", nullptr}, {"max", nullptr}};
  int32_t v[2];
  if (!ReadParts(c, "CharacterSize", kParts, v)) return kCorrupted;
  return Applied(c, "CharacterSize", KorvaneSetCharacterSizeWorker(s, v[0], v[1], 1));
}

KorvaneReturnCode ReadMask(ReadContext* c, KorvaneSettingsRecord* s) {
  int32_t rows, columns, invert;
  if (RwExpectOpeningTag(c, "ComplexAreaOfInterest", 0, kSkip) != kRwOk || !ReadOne(c, "rows", nullptr, &rows) ||
      !ReadOne(c, "cols", nullptr, &columns) || !ReadOne(c, "invert", nullptr, &invert))
    return kCorrupted;
  // Keeps the cell count positive, which the size conversion and the loop below rely on.
  if (rows < 1 || columns < 1) {
    RwReportError(c, kRwIllegalElement, "a mask needs at least one row and one column (found %d x %d)", rows, columns);
    return kCorrupted;
  }
  // Every cell takes at least one character, so a count beyond the rest of the text is a lie.
  const int64_t cells = int64_t{rows} * columns;
  // The product is formed in 64 bits because 50000 x 50000 = 2500000000 does not fit in an
  // int32_t. The comparison comes before the allocation, so a short text cannot ask for a huge
  // buffer: 1000 x 1000 cells with 5000 characters left are refused. The rest of the text still
  // includes the mask tag, so this is an upper bound and not an exact count.
  if (cells > static_cast<int64_t>(c->length - c->pos.cursor)) {
    RwReportError(c, kRwIllegalElement, "a mask of %d x %d cells cannot follow in the rest of the text", rows, columns);
    return kCorrupted;
  }
  // Read before the allocation, so that a failure here has nothing to free.
  if (RwExpectOpeningTag(c, "mask", 0, kSkip) != kRwOk) return kCorrupted;
  auto* mask = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(cells)));
  // No message is recorded for this case; the loader logs one only when the context has an error
  // pending.
  if (!mask) return KORVANE_RETURN_OUT_OF_MEMORY;
  for (int64_t i = 0; i < cells; ++i) {
    int32_t cell;
    if (RwReadInteger(c, &cell, 0, kSkip) != kRwOk) {
      std::free(mask);
      return kCorrupted;
    }
    // Only the low byte is kept: 255 stays 255, and 256 becomes 0.
    mask[i] = static_cast<uint8_t>(cell & 0xFF);
  }
  // Stays the result unless both closing tags are found; only then does the setter see the mask.
  KorvaneReturnCode rc = kCorrupted;
  if (RwExpectClosingTag(c, "mask", 0, kSkip) == kRwOk &&
      RwExpectClosingTag(c, "ComplexAreaOfInterest", 0, kSkip) == kRwOk)
    rc = Applied(c, "ComplexAreaOfInterest", KorvaneSetComplexAreaOfInterestWorker(s, mask, rows, columns, invert, 1));
  // The buffer is released whatever the setter answered, so the setter must not hold on to it.
  std::free(mask);
  return rc;
}

KorvaneReturnCode ReadCountries(ReadContext* c, KorvaneSettingsRecord* s) {
  char* text = nullptr;
  if (!ReadQuoted(c, "Countries", &text)) return kCorrupted;
  // The country check's own verdict goes to the caller unchanged.
  KorvaneReturnCode rc = KorvaneSetCountriesWorker(s, text, 1);
  std::free(text);
  // Called for its message alone; the corrupted-file code it returns is dropped.
  if (rc != KORVANE_RETURN_OK) Applied(c, "Countries", rc);
  return rc;
}

KorvaneReturnCode ReadImageSize(ReadContext* c, KorvaneSettingsRecord* s) {
  static const Part kParts[] = {{"height", kKorvaneImageSizeNames}, {"width", kKorvaneImageSizeNames}};
  int32_t v[2];
  if (!ReadParts(c, "ImageSize", kParts, v)) return kCorrupted;
  return Applied(c, "ImageSize", KorvaneSetImageSizeWorker(s, v[0], v[1], 1));
}

KorvaneReturnCode ReadFrame(ReadContext* c, KorvaneSettingsRecord* s) {
  // The corners go round the frame as tl, tr, br, bl, each with y before x, and the size comes
  // last. An entry moved here would shift the indices v[0] to v[9] passed to the setter.
  static const Part kParts[] = {{"tl_y", nullptr}, {"tl_x", nullptr}, {"tr_y", nullptr},   {"tr_x", nullptr},
                                {"br_y", nullptr}, {"br_x", nullptr}, {"bl_y", nullptr},   {"bl_x", nullptr},
                                {"height", nullptr}, {"width", nullptr}};
  int32_t v[10];
  if (!ReadParts(c, "ReferenceFrame", kParts, v)) return kCorrupted;
  return Applied(c, "ReferenceFrame", KorvaneSetReferenceFrameWorker(s, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], 1));
}

KorvaneReturnCode ReadStopping(ReadContext* c, KorvaneSettingsRecord* s) {
  static const Part kParts[] = {
      {"max_time", kKorvaneTimeNames}, {"min_conf", kKorvaneConfidenceNames}, {"complexity", kKorvaneComplexityNames}};
  int32_t v[3];
  if (!ReadParts(c, "StoppingCriteria", kParts, v)) return kCorrupted;
  KorvaneReturnCode rc = KorvaneSetStoppingCriteriaWorker(s, v[0], v[1], v[2], 1);
  // Prints the three refused numbers, which the message made by Applied does not contain.
  if (rc != KORVANE_RETURN_OK) std::fprintf(stderr, "Stopping criteria error %d %d %d\n", v[0], v[1], v[2]);
  return Applied(c, "StoppingCriteria", rc);
}

using OneValueSetter = KorvaneReturnCode (*)(KorvaneSettings s, int32_t value, int silent);

// An element is read by its own reader, or, holding one value, by the table's name list and setter.
struct Element {
  const char* name;
  // When this is set, names and set are not used; when it is null, set must be present, because
  // ReadElement calls it without a check.
  Reader read;
  const RwName* names;
  OneValueSetter set;
};

// A new element needs a row here, and one with several values also a reader of its own. The order
// of rows does not matter as long as the names differ. Names are compared exactly, including upper
// and lower case.
constexpr Element kElements[] = {
    {"settings_name", ReadName, nullptr, nullptr},
    {"AreaOfInterest", ReadArea, nullptr, nullptr},
    {"CameraPosition", nullptr, kKorvaneCameraPositionNames, KorvaneSetCameraPositionWorker},
    {"CharacterSize", ReadCharacterSize, nullptr, nullptr},
    {"ComplexAreaOfInterest", ReadMask, nullptr, nullptr},
    {"Countries", ReadCountries, nullptr, nullptr},
    {"ImageCaptureType", nullptr, kKorvaneCaptureTypeNames, KorvaneSetImageCaptureTypeWorker},
    {"ImageColorInversion", nullptr, nullptr, KorvaneSetImageColorInversionWorker},
    {"ImageOrientation", nullptr, kKorvaneOrientationNames, KorvaneSetImageOrientationWorker},
    {"ImageSize", ReadImageSize, nullptr, nullptr},
    {"MaxNumberOfPlates", nullptr, kKorvaneMaxPlatesNames, KorvaneSetMaxNumberOfPlatesWorker},
    {"RecognitionSteps", nullptr, kKorvaneStepsNames, KorvaneSetRecognitionStepsWorker},
    {"ReferenceFrame", ReadFrame, nullptr, nullptr},
    {"RejectConfidence", nullptr, kKorvaneRejectNames, KorvaneSetRejectConfidenceWorker},
    {"StoppingCriteria", ReadStopping, nullptr, nullptr},
    {"SystemComplexity", nullptr, nullptr, KorvaneSetSystemComplexityWorker},
    {"VisibleVehicleSide", nullptr, kKorvaneVisibleSideNames, KorvaneSetVisibleVehicleSideWorker},
};

KorvaneReturnCode ReadElement(const Element& e, ReadContext* c, KorvaneSettingsRecord* s) {
  // The opening tag has only been peeked at so far, so the element's reader, or ReadOne, still has
  // to consume it.
  if (e.read) return e.read(c, s);
  int32_t v;
  if (!ReadOne(c, e.name, e.names, &v)) return kCorrupted;
  return Applied(c, e.name, e.set(s, v, 1));
}

KorvaneReturnCode ReadAll(ReadContext* c, KorvaneSettingsRecord* s) {
  int32_t version = 0;
  // The version comes with the opening tag and is checked before any setting is applied.
  if (RwExpectElementVersion(c, "KorvaneSettings", &version, 0, kSkip) != kRwOk) return kCorrupted;
  if (version > kNewestVersion) {
    RwReportError(c, kRwIllegalElement, "settings version %d is newer than %d", version, kNewestVersion);
    return kCorrupted;
  }
  for (;;) {
    // The argument 1 makes this a peek that consumes nothing. If the closing tag is next, the
    // following line reads it for real; otherwise the text must go on with another element or has
    // ended.
    int rc = RwExpectClosingTag(c, "KorvaneSettings", 1, kSkip);
    if (rc == kRwOk) return RwExpectClosingTag(c, "KorvaneSettings", 0, kSkip) == kRwOk ? KORVANE_RETURN_OK : kCorrupted;
    if (rc == kRwEndOfData) {
      // Repeated without the peek so that the message names the place.
      RwExpectClosingTag(c, "KorvaneSettings", 0, kSkip);
      return kCorrupted;
    }
    // Filled by the peek below and owned by this loop. It is needed for the unknown-element
    // message, so it is freed only after that.
    char* name = nullptr;
    if (RwReadOpeningTag(c, &name, 1, kSkip) != kRwOk) {
      RwReadOpeningTag(c, nullptr, 0, kSkip);  // again without the peek, for the message
      return kCorrupted;
    }
    const Element* element = nullptr;
    for (const Element& e : kElements)
      if (std::strcmp(e.name, name) == 0) element = &e;
    if (!element) {
      RwSkip(c, kSkip);  // so that the message names the element's own line
      RwReportError(c, kRwIllegalElement, "unknown settings element <%s>", name);
    }
    std::free(name);
    // Tested a second time so that the name is freed on both paths; element points into the table
    // and does not depend on it.
    if (!element) return kCorrupted;
    KorvaneReturnCode result = ReadElement(*element, c, s);
    // The first failure ends the reading. Values applied before it stay in the record, which the
    // caller then destroys.
    if (result != KORVANE_RETURN_OK) return result;
  }
}

}  // namespace

KorvaneReturnCode KorvaneLoadSettingsWithReadContext(ReadContext* c, KorvaneSettings* out, int silent) {
  static const char* const kName = "KorvaneLoadSettingsWithReadContext";
  KORVANE_ENTER(silent, kName, 3);
  *out = nullptr;
  KorvaneSettings s = nullptr;
  // The handle starts with the defaults, so a setting absent from the text keeps its default, for
  // example a largest character size of 120. The name is null until a settings_name element
  // supplies one. Any failure to create is reported as lack of memory.
  if (KorvaneCreateSettingsWorker(nullptr, &s, 1) != KORVANE_RETURN_OK) {
    RwClose(c);
    return KorvaneLeave(silent, KORVANE_RETURN_OUT_OF_MEMORY, kName, 3);
  }
  KorvaneReturnCode rc = ReadAll(c, s);
  if (rc != KORVANE_RETURN_OK) {
    // The message is stored in the read context, so it must be logged before RwClose.
    if (c->error_pending) KorvaneLogMessage(0, "  %s\n", c->message);
    // A partly read handle is never handed out: the caller's pointer keeps the null set above.
    KorvaneDestroySettingsWorker(s, 0);
  } else {
    *out = s;
  }
  RwClose(c);
  return KorvaneLeave(silent, rc, kName, 3);
}

KorvaneReturnCode KorvaneLoadSettingsWorker(const char* file_name, KorvaneSettings* out, int silent) {
  static const char* const kName = "KorvaneLoadSettings";
  KORVANE_ENTER(silent, kName, 3);
  if (!out) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 3);
  if (!file_name || !*file_name) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_FILENAME, kName, 3);
  ReadContext* c = nullptr;
  if (RwOpenFile(nullptr, file_name, nullptr, nullptr, &c) != kRwOk)
    return KorvaneLeave(silent, KORVANE_RETURN_CANNOT_OPEN_FILE, kName, 3);
  // The inner loader closes the context on success and on failure, so it must not be closed again
  // here. It runs with silent = 1, and its code is passed on through this function's own
  // KorvaneLeave.
  return KorvaneLeave(silent, KorvaneLoadSettingsWithReadContext(c, out, 1), kName, 3);
}

KorvaneReturnCode KorvaneLoadBufferSettingsWorker(const char* text, KorvaneSettings* out, int silent) {
  static const char* const kName = "KorvaneLoadBufferSettings";
  KORVANE_ENTER(silent, kName, 3);
  if (!out || !text) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 3);
  // An empty text gets a different code from a null pointer and never reaches the parser.
  if (!*text) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_CHAR_BUFFER, kName, 3);
  ReadContext* c = nullptr;
  // Once the context is open, the path is the same as for a file, so both sources obey the same
  // rules.
  if (RwOpenBuffer(text, &c) != kRwOk) return KorvaneLeave(silent, KORVANE_RETURN_OUT_OF_MEMORY, kName, 3);
  return KorvaneLeave(silent, KorvaneLoadSettingsWithReadContext(c, out, 1), kName, 3);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneLoadSettings(const char* file_name, KorvaneSettings* settings) {
  return KorvaneLoadSettingsWorker(file_name, settings, 0);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneLoadBufferSettings(const char* text, KorvaneSettings* settings) {
  return KorvaneLoadBufferSettingsWorker(text, settings, 0);
}
