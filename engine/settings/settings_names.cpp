// Names of the enumerated setting values, all made from the tables in korvane.h.
#include "settings_names.h"

#include "settings.h"

// The comma inside the entry lets a whole table be followed directly by its terminator: an entry
// (X, 3) becomes {"X", 3}, with the name as text.
#define KV_NAME_ENTRY(name, value) {#name, value},
// A const array is local to its source file by default; the extern declarations in
// settings_names.h are what make these lists visible to the reader.
const RwName kKorvaneCameraPositionNames[] = {KORVANE_CAMERA_POSITION_TABLE(KV_NAME_ENTRY){nullptr, 0}};
const RwName kKorvaneCaptureTypeNames[] = {KORVANE_CAPTURE_TYPE_TABLE(KV_NAME_ENTRY){nullptr, 0}};
const RwName kKorvaneOrientationNames[] = {KORVANE_ORIENTATION_TABLE(KV_NAME_ENTRY){nullptr, 0}};
const RwName kKorvaneVisibleSideNames[] = {KORVANE_VISIBLE_SIDE_TABLE(KV_NAME_ENTRY){nullptr, 0}};
// No function below uses this list; the settings reader passes it for RecognitionSteps.
const RwName kKorvaneStepsNames[] = {KORVANE_STEPS_TABLE(KV_NAME_ENTRY){nullptr, 0}};
#undef KV_NAME_ENTRY
// From here on only the special value has a name; other values of these settings are plain
// numbers.
const RwName kKorvaneImageSizeNames[] = {{"KORVANE_ALL_IMAGE_SIZES", KORVANE_ALL_IMAGE_SIZES}, {nullptr, 0}};
const RwName kKorvaneMaxPlatesNames[] = {{"KORVANE_READ_ALL_PLATES", KORVANE_READ_ALL_PLATES}, {nullptr, 0}};
const RwName kKorvaneRejectNames[] = {{"KORVANE_NO_REJECT_CONFIDENCE", KORVANE_NO_REJECT_CONFIDENCE}, {nullptr, 0}};
const RwName kKorvaneTimeNames[] = {{"KORVANE_NO_TIME_LIMIT", KORVANE_NO_TIME_LIMIT}, {nullptr, 0}};
const RwName kKorvaneConfidenceNames[] = {{"KORVANE_NO_CONFIDENCE_LIMIT", KORVANE_NO_CONFIDENCE_LIMIT}, {nullptr, 0}};
const RwName kKorvaneComplexityNames[] = {{"KORVANE_NO_COMPLEXITY_LIMIT", KORVANE_NO_COMPLEXITY_LIMIT}, {nullptr, 0}};

namespace {
// The search ends at the null name, not at value 0, so 0 can be a real value.
const char* Lookup(const RwName* names, int32_t value, const char* illegal) {
  for (const RwName* n = names; n->name; ++n)
    if (n->value == value) return n->name;
  return illegal;
}
}  // namespace

const char* KorvaneCameraPositionName(int32_t value) {
  return Lookup(kKorvaneCameraPositionNames, value, "ILLEGAL_CAMERA_POSITION");
}
const char* KorvaneCaptureTypeName(int32_t value) {
  return Lookup(kKorvaneCaptureTypeNames, value, "ILLEGAL_IMAGE_CAPTURE_TYPE");
}
const char* KorvaneOrientationName(int32_t value) {
  return Lookup(kKorvaneOrientationNames, value, "ILLEGAL_ORIENTATION");
}
const char* KorvaneVisibleSideName(int32_t value) {
  return Lookup(kKorvaneVisibleSideNames, value, "ILLEGAL_VISIBLE_VEHICLE_SIDE");
}
