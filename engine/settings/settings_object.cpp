// Create, copy and destroy of settings handles.
#include <cstdlib>
#include <cstring>

#include "../api/frame.h"
#include "../api/startup.h"
#include "../env/du.h"
#include "../readimage/context.h"
#include "settings.h"

namespace {

// Also used on a half-built record: calloc left the missing parts null, which free accepts, and
// the context is still null when creation fails.
void FreeRecord(KorvaneSettingsRecord* s) {
  s->self = nullptr;
  std::free(s->name);
  std::free(s->mask);
  std::free(s->countries);
  RiDestroyContext(s->context);
  std::free(s);
}

}  // namespace

KorvaneReturnCode KorvaneCreateSettingsWorker(const char* name, KorvaneSettings* out, int silent) {
  static const char* const kName = "KorvaneCreateSettings";
  KORVANE_ENTER(silent, kName, 3);
  if (!out) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 3);
  // The zeroed memory already stands for several defaults: no name, no mask, no cached context,
  // and a 0 x 0 frame, which means no reference frame.
  auto* s = static_cast<KorvaneSettingsRecord*>(std::calloc(1, sizeof(KorvaneSettingsRecord)));
  if (!s) return KorvaneLeave(silent, KORVANE_RETURN_OUT_OF_MEMORY, kName, 3);
  s->self = s;
  s->context_valid = 0;
  s->area_dirty = 1;
  s->top = 0;
  s->left = 0;
  // With top and left 0, these two values make KorvaneHasRectangle false: it looks for a bottom or
  // right of at least 0. A 0 here would count as a rectangle.
  s->bottom = -1;
  s->right = -1;
  s->char_min = 10;
  // Plates of 60 to 400 pixels in today's photographs carry characters of up to about 120
  // pixels (tall US and old Brazilian type); 60 missed the near ones.
  s->char_max = 120;
  s->image_height = -1;
  s->image_width = -1;
  s->max_plates = 1;
  s->max_time = -1;
  s->min_confidence = 800;
  s->complexity = 5;
  s->steps = KORVANE_STEPS_ALL;
  s->camera_position = KORVANE_POSITION_ANY;
  s->visible_side = KORVANE_VISIBLE_ANY;
  s->capture_type = KORVANE_CAPTURE_NON_INTERLACED;
  s->color_inversion = 0;
  s->orientation = KORVANE_ORIENTATION_NORMAL;
  s->reject_confidence = KORVANE_NO_REJECT_CONFIDENCE;
  // The record needs its own copies of both texts, because FreeRecord frees them.
  s->countries = DuConcat(KorvaneGetAvailableCountries(), nullptr);
  if (name) s->name = DuConcat(name, nullptr);
  // A null name is allowed; only a failed copy of a given name is an error. The caller's handle is
  // not written on this path.
  if (!s->countries || (name && !s->name)) {
    FreeRecord(s);
    return KorvaneLeave(silent, KORVANE_RETURN_OUT_OF_MEMORY, kName, 3);
  }
  *out = s;
  return KorvaneLeave(silent, KORVANE_RETURN_OK, kName, 3);
}

KorvaneReturnCode KorvaneDestroySettingsWorker(KorvaneSettings s, int silent) {
  static const char* const kName = "KorvaneDestroySettings";
  KORVANE_ENTER(silent, kName, 3);
  // Destroying a null handle succeeds, as free does with a null pointer.
  if (!s) return KorvaneLeave(silent, KORVANE_RETURN_OK, kName, 3);
  if (!KorvaneHandleValid(s)) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_SETTINGS, kName, 3);
  // The pointers handed out by the getters for name, mask and countries end here together with the
  // record.
  FreeRecord(s);
  return KorvaneLeave(silent, KORVANE_RETURN_OK, kName, 3);
}

// Reads the source through the getters and writes through the setter workers
// with silent = 0; a value the destination refuses is skipped.
KorvaneReturnCode KorvaneCopySettingsWorker(KorvaneSettings d, KorvaneSettings src, int silent) {
  static const char* const kName = "KorvaneCopySettings";
  KorvaneEnter(silent, kName, 3);
  // The not-initialised exit of the copy is always reported.
  if (!KorvaneIsInitialized()) return KorvaneLeave(0, KORVANE_RETURN_LIB_NOT_INITIALIZED, kName, 3);
  // Both handles are checked before the first setter runs, so an illegal one leaves the
  // destination unchanged.
  if (!KorvaneHandleValid(d) || !KorvaneHandleValid(src))
    return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_SETTINGS, kName, 3);
  // These variables are reused from one setting to the next, so each setter call must directly
  // follow its getter. The settings name is not among the values carried over; the destination
  // keeps its own.
  int32_t a = 0, b = 0, c = 0, e = 0;
  KorvaneGetAreaOfInterest(src, &a, &b, &c, &e);
  KorvaneSetAreaOfInterestWorker(d, a, b, c, e, 0);
  KorvaneGetCameraPosition(src, &a);
  KorvaneSetCameraPositionWorker(d, a, 0);
  KorvaneGetCharacterSize(src, &a, &b);
  KorvaneSetCharacterSizeWorker(d, a, b, 0);
  const uint8_t* mask = nullptr;
  // The mask pointer still belongs to the source, which will free it, so the destination's setter
  // has to make its own copy.
  KorvaneGetComplexAreaOfInterest(src, &mask, &a, &b, &c);
  if (mask) KorvaneSetComplexAreaOfInterestWorker(d, mask, a, b, c, 0);
  const char* countries = nullptr;
  KorvaneGetCountries(src, &countries);
  KorvaneSetCountriesWorker(d, countries, 0);
  KorvaneGetImageCaptureType(src, &a);
  KorvaneSetImageCaptureTypeWorker(d, a, 0);
  KorvaneGetImageColorInversion(src, &a);
  KorvaneSetImageColorInversionWorker(d, a, 0);
  KorvaneGetImageOrientation(src, &a);
  KorvaneSetImageOrientationWorker(d, a, 0);
  KorvaneGetImageSize(src, &a, &b);
  KorvaneSetImageSizeWorker(d, a, b, 0);
  KorvaneGetMaxNumberOfPlates(src, &a);
  KorvaneSetMaxNumberOfPlatesWorker(d, a, 0);
  KorvaneGetRecognitionSteps(src, &a);
  KorvaneSetRecognitionStepsWorker(d, a, 0);
  // The zeros matter when the source has no frame: the getter then writes only the size, and the
  // setter receives ten zeros instead of undefined corners.
  int32_t f[10] = {};
  KorvaneGetReferenceFrame(src, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]);
  KorvaneSetReferenceFrameWorker(d, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], 0);
  // This getter does not check its handle; the check at the top of the function covers it.
  KorvaneGetRejectConfidence(src, &a);
  KorvaneSetRejectConfidenceWorker(d, a, 0);
  // The record has a single complexity field, and it travels with the stopping criteria, so there
  // is no separate call for the system complexity.
  KorvaneGetStoppingCriteria(src, &a, &b, &c);
  KorvaneSetStoppingCriteriaWorker(d, a, b, c, 0);
  KorvaneGetVisibleVehicleSide(src, &a);
  KorvaneSetVisibleVehicleSideWorker(d, a, 0);
  return KorvaneLeave(silent, KORVANE_RETURN_OK, kName, 3);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneCreateSettings(const char* name, KorvaneSettings* settings) {
  return KorvaneCreateSettingsWorker(name, settings, 0);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneCopySettings(KorvaneSettings destination, KorvaneSettings source) {
  return KorvaneCopySettingsWorker(destination, source, 0);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneDestroySettings(KorvaneSettings settings) {
  return KorvaneDestroySettingsWorker(settings, 0);
}
