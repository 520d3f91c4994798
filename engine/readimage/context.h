// The recognition context: everything a recognition needs besides the images,
// built from a settings handle and cached in it.
#pragma once

#include <cstdint>

#include "model_table.h"

struct SegmentParameters;
struct ImTransform;

struct RecognitionContext {
  SegmentParameters* segment;  // owned
  ImTransform* reference;      // owned; null without a reference frame
  int32_t max_time;            // ms, -1 unlimited
  int32_t min_confidence;
  int32_t max_plates;          // -1 all
  RiModelTable* model_table;   // owned
  int32_t steps;
  int32_t char_min, char_max;
  int32_t color_inversion;
  int32_t capture_type;
  int32_t orientation;
  int32_t camera_position;
  int32_t visible_side;
  int32_t reject_confidence;
  int32_t detect_smear;
  int32_t boost_max_diff_in;
  int32_t boost_max_diff_out;
  int32_t boost_max_diff_sum;
  int32_t boost_min_confidence;
  int32_t template_min_score;
  int32_t strict_template_compare;
  int32_t color_enhance[3];
  int32_t detect_blobs;
  char* predominant_country;  // owned copy of the environment's text, or null
};

// Returns the code of the last environment read (callers test the context pointer).
int RiCreateContext(RecognitionContext** out);
void RiDestroyContext(RecognitionContext* context);
void RiSetCharacterSize(RecognitionContext* context, int32_t minimum, int32_t maximum);
void RiSetDefaultCharacterSize(RecognitionContext* context);
// Corners (row, column) top-left, top-right, bottom-right, bottom-left; 0 or 3 when out of memory.
int RiSetReferenceFrame(RecognitionContext* context, const int32_t corners[8], int32_t frame_height,
                        int32_t frame_width, int32_t image_height, int32_t image_width);
