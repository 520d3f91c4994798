// The intermediate results of a recognition as one XML text, the most confident path of
// a candidate, and the per-position symbols of a reading without building the text.
#pragma once

#include <cstdint>

struct RecognitionResult;
struct RecognitionCandidate;
struct SgPath;

// Hypotheses of the path whose per-expert results hold a first option scored above 500,
// counted over every expert of the candidate's graph.
int32_t RiConfidentCount(const SgPath* path, int32_t expert_count);

// The path of the candidate with the highest confident count (above 0) over every expert's
// combined path set, and that expert; false (outputs null and -1) when there is none.
bool RiMostConfidentPath(const RecognitionCandidate* candidate, const SgPath** path, int32_t* expert);

// 0 with a newly allocated text (free()), or 3 when memory runs out or the model table of the
// result's countries cannot be built (the out text is then null).
int RiWriteResultsXml(const RecognitionResult* result, char** text);

// 0, or 1 for an area or reading index outside the result (count 0).
int RiGetIntermediateNofPositions(const RecognitionResult* result, int32_t area, int32_t reading, int32_t* count);
// 0, or 1 when the position does not exist.
int RiGetIntermediatePositionResults(const RecognitionResult* result, int32_t area, int32_t reading,
                                     int32_t position, char* symbol, int32_t* used, int32_t* confidence);

// Which index of an intermediate query is out of range: 0 none, 1 the area, 2 the reading.
int RiIntermediateIndexFault(const RecognitionResult* result, int32_t area, int32_t reading);
