// The settings handle behind KorvaneSettings, and the workers of its exports
// (each export is a stub that calls its worker with silent = 0).
#pragma once

#include <cstdint>

#include "korvane.h"

struct RecognitionContext;
struct ReadContext;

struct KorvaneSettingsRecord {
  KorvaneSettingsRecord* self;
  int32_t context_valid;  // the cached context matches the settings
  int32_t area_dirty;     // only the rectangle changed since the context was built
  char* name;             // owned, may be null
  int32_t top, left, bottom, right;  // bottom and right -1: up to the image edge
  uint8_t* mask;                     // owned, rows x columns, or null
  int32_t mask_rows, mask_columns, mask_invert;
  // Reference frame corners, rows (y) and columns (x).
  int32_t tl_y, tl_x, tr_y, tr_x, bl_y, bl_x, br_y, br_x;
  int32_t frame_height, frame_width;  // 0 and 0: no reference frame
  int32_t char_min, char_max;
  int32_t image_height, image_width;  // -1: any
  int32_t max_plates;
  int32_t max_time;
  int32_t min_confidence;
  int32_t complexity;
  char* countries;  // owned style text
  RecognitionContext* context;
  int32_t steps;
  int32_t camera_position;
  int32_t visible_side;
  int32_t capture_type;
  int32_t color_inversion;
  int32_t orientation;
  int32_t reject_confidence;
};

inline bool KorvaneHasRectangle(const KorvaneSettingsRecord* s) {
  return s->top != 0 || s->left != 0 || s->bottom >= 0 || s->right >= 0;
}
inline bool KorvaneHasReferenceFrame(const KorvaneSettingsRecord* s) {
  return s->frame_height > 0 && s->frame_width > 0;
}

// Value names for the writers; unknown values give the group's "ILLEGAL_..." text.
const char* KorvaneCameraPositionName(int32_t value);
const char* KorvaneCaptureTypeName(int32_t value);
const char* KorvaneOrientationName(int32_t value);
const char* KorvaneVisibleSideName(int32_t value);

KorvaneReturnCode KorvaneCreateSettingsWorker(const char* name, KorvaneSettings* settings, int silent);
KorvaneReturnCode KorvaneCopySettingsWorker(KorvaneSettings destination, KorvaneSettings source, int silent);
KorvaneReturnCode KorvaneDestroySettingsWorker(KorvaneSettings settings, int silent);

KorvaneReturnCode KorvaneSetAreaOfInterestWorker(KorvaneSettings s, int32_t top, int32_t left, int32_t bottom,
                                                 int32_t right, int silent);
KorvaneReturnCode KorvaneSetCameraPositionWorker(KorvaneSettings s, int32_t position, int silent);
KorvaneReturnCode KorvaneSetVisibleVehicleSideWorker(KorvaneSettings s, int32_t side, int silent);
KorvaneReturnCode KorvaneSetCharacterSizeWorker(KorvaneSettings s, int32_t minimum, int32_t maximum, int silent);
KorvaneReturnCode KorvaneSetComplexAreaOfInterestWorker(KorvaneSettings s, const uint8_t* mask, int32_t rows,
                                                        int32_t columns, int32_t invert, int silent);
KorvaneReturnCode KorvaneSetCountriesWorker(KorvaneSettings s, const char* countries, int silent);
KorvaneReturnCode KorvaneSetImageCaptureTypeWorker(KorvaneSettings s, int32_t capture_type, int silent);
KorvaneReturnCode KorvaneSetImageColorInversionWorker(KorvaneSettings s, int32_t inversion, int silent);
KorvaneReturnCode KorvaneSetImageOrientationWorker(KorvaneSettings s, int32_t orientation, int silent);
KorvaneReturnCode KorvaneSetImageSizeWorker(KorvaneSettings s, int32_t height, int32_t width, int silent);
KorvaneReturnCode KorvaneSetMaxNumberOfPlatesWorker(KorvaneSettings s, int32_t number, int silent);
KorvaneReturnCode KorvaneSetRecognitionStepsWorker(KorvaneSettings s, int32_t steps, int silent);
KorvaneReturnCode KorvaneSetReferenceFrameWorker(KorvaneSettings s, int32_t tl_y, int32_t tl_x, int32_t tr_y,
                                                 int32_t tr_x, int32_t br_y, int32_t br_x, int32_t bl_y,
                                                 int32_t bl_x, int32_t height, int32_t width, int silent);
KorvaneReturnCode KorvaneSetStoppingCriteriaWorker(KorvaneSettings s, int32_t max_time, int32_t min_confidence,
                                                   int32_t complexity, int silent);
KorvaneReturnCode KorvaneSetSystemComplexityWorker(KorvaneSettings s, int32_t complexity, int silent);
KorvaneReturnCode KorvaneSetRejectConfidenceWorker(KorvaneSettings s, int32_t confidence, int silent);
void KorvaneGetRejectConfidence(KorvaneSettings s, int32_t* confidence);

// The settings-file text in a new buffer (caller frees with free()).
KorvaneReturnCode KorvaneWriteSettings(KorvaneSettings s, char** text, int silent);
// Reads one settings element after another; always closes the read context.
KorvaneReturnCode KorvaneLoadSettingsWithReadContext(ReadContext* context, KorvaneSettings* settings, int silent);
KorvaneReturnCode KorvaneSaveSettingsWorker(const char* file_name, KorvaneSettings settings, int silent);
KorvaneReturnCode KorvaneLoadSettingsWorker(const char* file_name, KorvaneSettings* settings, int silent);
KorvaneReturnCode KorvaneLoadBufferSettingsWorker(const char* text, KorvaneSettings* settings, int silent);
