// Stand-in for the candidate reader while it is not part of the build: reads nothing.
#pragma once

#include <cstdint>

struct RecognitionContext;
struct RecognitionCandidate;
struct SgExpertRun;

int NaMultiExpert(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                  int32_t* widen);
void SgDestroyExpertRun(SgExpertRun* run);

struct PlateCharacter;
// The best score of the character's own symbol and the best other option among its reader's options.
void RiCharacterOptions(const PlateCharacter* character, int32_t* best_confidence, char* second_symbol,
                        int32_t* second_confidence);
