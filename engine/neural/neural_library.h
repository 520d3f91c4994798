// The feature module's and the neural module's library calls, and the neural model table.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "../modload/cm_abi.h"

const char* PreprocGetVersion(const char** major, const char** minor, const char** build, const char** name);
// Creates the feature mutex; a second call does nothing. Cannot fail.
void PreprocInitialize();
void PreprocFinalize();

const char* NeuralGetVersion(const char** major, const char** minor, const char** build, const char** name);
// 0, or 4 when the version is refused (any 2.0.x is accepted).
int NeuralInitialize(const char* version, const char* usable_countries);
void NeuralFinalize();

// One row per country module's neural model; the texts and the scorer stay the module's.
struct NeuralModelRow {
  const char* code;
  const char* description;
  int32_t class_count;
  const char* class_string;
  CmScoreCharacter scorer;
};

// The two feature vectors of one character and its per-model score cache.
struct CharacterFeatures {
  int32_t feature12_count;
  int32_t* feature12;
  int32_t feature13_count;
  int32_t* feature13;
  int32_t cache_count;  // rows of the model table when the record was made
  int32_t** cache;      // per model row: class-count scores, or null until evaluated
};

constexpr int32_t kNeuralInputRows = 40;
constexpr int32_t kNeuralInputColumns = 32;

void NeuralLoadCountryModels(const char* list);
// The new row's id, or -1 when memory runs out or the arguments are unusable.
int32_t NeuralAddModel(CmScoreCharacter scorer, const char* class_string, const char* code,
                       const char* description);
int32_t NeuralFindModel(const char* code);
// Null, after a message, for an id outside the table.
const NeuralModelRow* NeuralGetModel(int32_t id);
int32_t NeuralGetModelCount();

// The 40 x 32 network input of a character image; the invalid array on failure.
ImageArray NeuralPrepareInput(const ImageArray& image);
// The same input written into 40 caller rows of 32 bytes, for a grey 8-bit image of at least
// 2 x 2; false, and nothing written, for any other image.
bool NeuralPrepareInputInto(const ImageArray& image, uint8_t* const* rows);
// 0, or 5 when memory runs out or the image cannot be used (nothing kept).
int NeuralComputeFeatures(const ImageArray& image, CharacterFeatures** out);
// The same from an already prepared 40 x 32 input.
int NeuralFeaturesFromInput(const ImageArray& input, CharacterFeatures** out);
void NeuralFreeFeatures(CharacterFeatures* features);

// The best classes of a model for a character, best first, at most `capacity` of them.
// 0, or 1 for a model id outside the table or a cache that cannot be filled (count 0).
int NeuralEvaluate(CharacterFeatures* features, int32_t model_id, CmCharContext* context, int32_t wanted,
                   int32_t capacity, int32_t* out_count, CmNeuralCandidate* out_candidates);
