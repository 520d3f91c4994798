// The data handle behind KorvaneData: the caller's images in, the last result out.
#pragma once

#include <cstdint>

#include "korvane.h"

struct RecognitionResult;
struct ImageArray;

struct KorvaneDataRecord {
  KorvaneDataRecord* self;
  KorvaneImage* images[KORVANE_MAX_IMAGES];  // not owned
  int32_t image_count;
  RecognitionResult* result;  // owned, reused by every recognition
  char* intermediate;         // owned
  // Serial numbers of the images when they were attached: a destroyed image is told
  // from a live one without reading its memory.
  uint64_t serials[KORVANE_MAX_IMAGES];
};

// KORVANE_RETURN_OK when the image's 8-bit array matches the settings' image size (-1 any).
KorvaneReturnCode KorvaneCheckImageSize(KorvaneSettings settings, const KorvaneImage* image);
KorvaneReturnCode KorvaneCheckDataImages(KorvaneSettings settings, const KorvaneDataRecord* data);
// Writes the settings and every image next to the log when the environment asks for it.
void KorvaneLogRecognitionInput(KorvaneSettings settings, const ImageArray* const* arrays8,
                                const ImageArray* const* arrays16, int32_t image_count);
