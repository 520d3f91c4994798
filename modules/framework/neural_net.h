// The neural omni-font model: label-list check, fixed-point networks and the scorer.
#pragma once

#include <cstdint>

#include "cm_module.h"

// Maps each class-string position to the network output that names its character.
// 0, or 5 when the list does not fit the declared outputs or the class string.
int CmCheckLabelList(const char* label_list, int32_t declared_outputs, const char* class_string,
                     int32_t* output_map);

// The sigmoid of the fixed-point networks: 0 at or below -cut, the maximum at or
// above +cut, else max / (1 + e^(-sum / scale)) truncated.
int32_t CmSigmoid(int32_t sum, int32_t scale, int32_t maximum);

// The same values from tables, as the networks evaluate it: for the three pairs of scale
// and maximum of the two variants (1024 and 1024; 2048 and 2048; 2048 and 1024); any other
// pair is CmSigmoid itself. The tables are constant data built at compile time.
int32_t CmNetworkSigmoid(int32_t sum, int32_t scale, int32_t maximum);

// Evaluates one network on its feature vector; writes N outputs 0..1024.
void CmEvaluateTableNetwork(const CmTableNetwork& net, const int32_t* features, int32_t* outputs);

// Packs a network's hidden and output weights to 16 bits once, for CmEvaluatePackedNetwork:
// false (packed_from null) when they do not fit the record or a weight lies outside
// -32767..32766, where the sums could not use them exactly.
bool CmPackNetwork(const CmTableNetwork& net, CmPackedNetwork* out);
// The outputs of CmEvaluateTableNetwork, taking the packed weights when they were made from
// this network's weight block (else packing them call by call).
void CmEvaluatePackedNetwork(const CmTableNetwork& net, const CmPackedNetwork& packed, const int32_t* features,
                             int32_t* outputs);

// The score of output k of a network pair: ((o12[k] + o13[k]) x 1000) / 2048.
inline int32_t CmPairScore(const int32_t* o12, const int32_t* o13, int32_t k) {
  return ((o12[k] + o13[k]) * 1000) / 2048;
}

// Every class's score from the pair's outputs through the state's output map.
void CmMapPairScores(const CmModuleState& state, const int32_t* o12, const int32_t* o13, int32_t* scores);

// Standard scoring: score of position p = ((o1[k] + o2[k]) x 1000) / 2048 with k = map[p].
int CmScoreStandard(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                    const int32_t* feature13, CmCharContext* context, int32_t* scores);

// The standard scores, each class taking the better of its own output and the output
// of its second shape (the description's pairs).
int CmScoreSecondShapes(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                        const int32_t* feature13, CmCharContext* context, int32_t* scores);

// 1 when the character image has at least 15 rows and each of its top 5 and bottom 4
// rows holds at most 2 ink pixels (value 0): a small symbol amid blank rows. An absent
// or unreadable image never passes.
int CmHasBlankEdgeRows(const CmImageArray* image);

// The standard scores; when the character image has blank edge rows, the second pair's
// outputs replace the scores of its classes (the small letters).
int CmScoreSmallLetters(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                        const int32_t* feature13, CmCharContext* context, int32_t* scores);

// The standard scores; when class position 0 holds the best score (the first position
// with the highest), the second pair's outputs replace the scores of its classes.
int CmScoreFirstClassPair(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                          const int32_t* feature13, CmCharContext* context, int32_t* scores);
