// The result tree of one recognition: its passes and their candidate regions, and
// the ranked areas with their plate readings and characters. Everything below a
// RecognitionResult is owned by it; readings point back into candidates without
// owning them, so areas and passes are released together.
#pragma once

#include <cstdint>

#include "../image/im_geometry.h"
#include "../image/image_array.h"

struct RecognitionContext;
struct RecognitionPass;
struct SegmentCandidateList;
struct SgExpertRun;
struct SgModelResult;
struct SgPath;
struct SyntaxResultEntry;
struct SyntaxOrderedSymbol;
struct ImTransform;

struct RecognitionCandidate {
  RecognitionPass* pass;
  int32_t index;     // place in the pass's candidate array, kept current on insertion
  int32_t polarity;  // 1 or 2
  int32_t rows;      // 1 one-row, 2 two-row
  ImageArray crop;   // 8-bit cut-out, invalid until the candidate is processed
  int32_t top, bottom, left, right;  // pass-image pixels, inclusive
  ImageComponent box;                // input-image pixels; count 0, pixels null
  ImQuadrangle quad;                 // input-image pixels
  int32_t area_confidence;
  int32_t segment_confidence;  // the area confidence it was inserted with, kept when it is read
  int32_t char_height;
  int32_t widened;
  SgExpertRun* graph;         // owned
  ImTransform* frame;         // character-frame transform, owned
  int32_t frame_scales[2];    // percent; -1 at creation
  bool below_score_cut;       // not read: its segment score fell under the pass's share
};

struct RecognitionPass {
  RecognitionContext* context;
  int32_t image_index;
  int32_t field_mode;  // 0 whole frame, 1 or 2 one field
  const ImageArray* source8;   // the input image's 8-bit array
  ImageArray working;          // owned, or invalid when the input is used as it is
  const ImageArray* image;     // working when valid, else the chosen input array
  int32_t candidate_count;
  RecognitionCandidate* candidates;  // owned
  SegmentCandidateList* segments;    // owned: the segment library's candidates of the pass
};

struct PlateCharacter {
  char symbol;
  int32_t score;       // 0 for a position without a character
  ImQuadrangle quad;   // hundredths of an input-image pixel; unset without a character
  const SyntaxOrderedSymbol* position;  // text index, input record index (negative: no character)
  SgModelResult* character;             // not owned; null without a character
};

struct PlateReading {
  ImQuadrangle fine_quad;  // hundredths of an input-image pixel, not clipped
  ImQuadrangle quad;       // pixels, clipped to the input image
  ImageComponent location; // bounding record of quad, clipped
  // The plate's box: location grown to the plate's frame where character finding found it
  // (the characters lie low on a plate with a city band, small on a square one); clipped.
  // Width 0 when not made: location serves.
  ImageComponent plate_location;
  char* text;              // registration text, owned
  char* symbols;           // one symbol per position, owned
  int32_t confidence;
  int32_t country;         // registry index
  int32_t position_count;
  PlateCharacter* characters;  // owned, position_count of them
  int32_t char_height;         // hundredths of a crop pixel
  int32_t mean_char_width;     // hundredths of a pixel
  RecognitionCandidate* candidate;    // not owned
  SgPath* path;                       // not owned
  const SyntaxResultEntry* entry;     // not owned
  int32_t hit_index;
  int32_t table_country;  // position in the context's model table
};

struct RecognitionArea {
  int32_t image_index;
  int32_t pass_index;
  int32_t candidate_index;
  ImageComponent box;  // input-image pixels; count 0, pixels null
  ImQuadrangle quad;
  int32_t confidence;
  int32_t segment_confidence;  // its candidate's, 0 unknown
  int32_t reading_count;    // 0..100
  PlateReading* readings;   // owned, best first
};

struct RiPassList {
  int32_t count;
  RecognitionPass** passes;  // not owned (the result's pass array owns them)
};

struct RecognitionResult {
  char* countries;  // owned copy of the model table's country list
  int32_t image_count;
  RiPassList* image_passes;  // owned, image_count lists
  int32_t pass_count;
  RecognitionPass** passes;  // owned, in the order they ran
  int32_t area_count;
  int32_t plate_count;
  int32_t recognized_count;
  RecognitionArea* areas;    // owned, ranked
  int32_t color_inversion;
};

// The reading's plate box where the recognition made one, else its characters' box.
inline const ImageComponent& RiPlateBox(const PlateReading* reading) {
  return reading->plate_location.width > 0 ? reading->plate_location : reading->location;
}

// Readings at most a reading list holds.
constexpr int32_t kRiMaxReadings = 100;

// Frees the result's areas and their readings and sets the area counts to 0; the passes stay.
void RiFreeResultAreas(RecognitionResult* result);
// Frees everything the result owns and sets every count to 0; the record itself stays.
void RiClearResult(RecognitionResult* result);
// One pass with its candidates, working image and segment list, then the record.
void RiFreePass(RecognitionPass* pass);
// What a candidate owns: crop, segmentation graph, character-frame transform (not the record).
void RiFreeCandidate(RecognitionCandidate* candidate);
// Every reading of the area (texts, characters), then the reading array.
void RiFreeAreaReadings(RecognitionArea* area);
// One reading's texts and characters.
void RiFreeReading(PlateReading* reading);

int RiIsPredominantCountry(const RecognitionContext* context, int32_t country);
int RiIsGenericCountry(int32_t country);

// 0; the outputs keep their start values when no character has the text position.
int RiGetCharacterCandidates(const RecognitionResult* result, const PlateReading* reading, int32_t position,
                             char* best_symbol, int32_t* best_confidence, char* second_symbol,
                             int32_t* second_confidence);
int RiGetCharacterQuadrangle(const RecognitionResult* result, const PlateReading* reading, int32_t position,
                             int32_t quad[8]);
