// The getters of the settings handle (level 4); out pointers are the caller's to get right.
#include "../api/frame.h"
#include "settings.h"

// Expands to several statements, one of them the declaration of kName, so it belongs at the top of
// a function body and not under an unbraced if. With an illegal handle the getter returns here,
// before any out pointer is written. The last statement has no semicolon; the one after the macro
// call completes it.
#define KV_GETTER(name, s)                 \
  static const char* const kName = name;   \
  KORVANE_ENTER(0, kName, 4);              \
  if (!KorvaneHandleValid(s)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_SETTINGS, kName, 4)
// Needs the kName declared by KV_GETTER in the same function.
#define KV_DONE() return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4)

// Unlike the exported getters this one does not check the handle, so the caller must have done so,
// as KorvaneCopySettingsWorker does before calling it.
void KorvaneGetRejectConfidence(KorvaneSettings s, int32_t* confidence) { *confidence = s->reject_confidence; }

extern "C" {

KORVANE_API KorvaneReturnCode KorvaneGetSettingsName(KorvaneSettings s, const char** name) {
  // The caller gets the record's own pointer, not a copy: it must not free it, and it dies with
  // the handle. It is null for a handle created without a name.
  KV_GETTER("KorvaneGetSettingsName", s);
  *name = s->name;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetAreaOfInterest(KorvaneSettings s, int32_t* top, int32_t* left,
                                                       int32_t* bottom, int32_t* right) {
  // The stored values go out as they are, so a fresh handle gives 0, 0, -1, -1 rather than the
  // edges of some image.
  KV_GETTER("KorvaneGetAreaOfInterest", s);
  *top = s->top;
  *left = s->left;
  *bottom = s->bottom;
  *right = s->right;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetCameraPosition(KorvaneSettings s, int32_t* position) {
  KV_GETTER("KorvaneGetCameraPosition", s);
  *position = s->camera_position;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetCharacterSize(KorvaneSettings s, int32_t* minimum, int32_t* maximum) {
  KV_GETTER("KorvaneGetCharacterSize", s);
  *minimum = s->char_min;
  *maximum = s->char_max;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetComplexAreaOfInterest(KorvaneSettings s, const uint8_t** mask, int32_t* rows,
                                                              int32_t* columns, int32_t* invert) {
  // The mask stays the record's property. Without one the pointer is null and the three numbers
  // are 0, whatever the record's fields hold, so callers can test the pointer alone.
  KV_GETTER("KorvaneGetComplexAreaOfInterest", s);
  *mask = s->mask;
  *rows = s->mask ? s->mask_rows : 0;
  *columns = s->mask ? s->mask_columns : 0;
  *invert = s->mask ? s->mask_invert : 0;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetCountries(KorvaneSettings s, const char** countries) {
  // Also the record's own text, to be read but not freed.
  KV_GETTER("KorvaneGetCountries", s);
  *countries = s->countries;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetImageCaptureType(KorvaneSettings s, int32_t* capture_type) {
  KV_GETTER("KorvaneGetImageCaptureType", s);
  *capture_type = s->capture_type;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetImageColorInversion(KorvaneSettings s, int32_t* inversion) {
  KV_GETTER("KorvaneGetImageColorInversion", s);
  *inversion = s->color_inversion;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetImageOrientation(KorvaneSettings s, int32_t* orientation) {
  KV_GETTER("KorvaneGetImageOrientation", s);
  *orientation = s->orientation;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetImageSize(KorvaneSettings s, int32_t* height, int32_t* width) {
  // Height comes before width, here as in the setter; both are int32_t, so the compiler would not
  // notice a swap.
  KV_GETTER("KorvaneGetImageSize", s);
  *height = s->image_height;
  *width = s->image_width;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetMaxNumberOfPlates(KorvaneSettings s, int32_t* number) {
  KV_GETTER("KorvaneGetMaxNumberOfPlates", s);
  *number = s->max_plates;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetRecognitionSteps(KorvaneSettings s, int32_t* steps) {
  KV_GETTER("KorvaneGetRecognitionSteps", s);
  *steps = s->steps;
  KV_DONE();
}

// Without a reference frame only the size (0, 0) is written; the corner outputs stay as they are.
KORVANE_API KorvaneReturnCode KorvaneGetReferenceFrame(KorvaneSettings s, int32_t* tl_y, int32_t* tl_x,
                                                       int32_t* tr_y, int32_t* tr_x, int32_t* br_y, int32_t* br_x,
                                                       int32_t* bl_y, int32_t* bl_x, int32_t* height,
                                                       int32_t* width) {
  // The parameters run tl, tr, br, bl, while the record declares bl before br. Match the corners
  // by name, not by position.
  KV_GETTER("KorvaneGetReferenceFrame", s);
  // A frame counts only when both its height and its width are above 0. This exit still passes
  // through KorvaneLeave with an OK code, since having no frame is a normal state.
  if (!KorvaneHasReferenceFrame(s)) {
    *height = 0;
    *width = 0;
    KV_DONE();
  }
  *tl_y = s->tl_y;
  *tl_x = s->tl_x;
  *tr_y = s->tr_y;
  *tr_x = s->tr_x;
  *br_y = s->br_y;
  *br_x = s->br_x;
  *bl_y = s->bl_y;
  *bl_x = s->bl_x;
  *height = s->frame_height;
  *width = s->frame_width;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetStoppingCriteria(KorvaneSettings s, int32_t* max_time,
                                                         int32_t* min_confidence, int32_t* complexity) {
  // A fresh handle gives -1, 800 and 5 here.
  KV_GETTER("KorvaneGetStoppingCriteria", s);
  *max_time = s->max_time;
  *min_confidence = s->min_confidence;
  *complexity = s->complexity;
  KV_DONE();
}

KORVANE_API KorvaneReturnCode KorvaneGetVisibleVehicleSide(KorvaneSettings s, int32_t* side) {
  KV_GETTER("KorvaneGetVisibleVehicleSide", s);
  *side = s->visible_side;
  KV_DONE();
}

}  // extern "C"
