// The multi-expert run: one candidate region read from end to end (characters found, the
// segmentation graph built, every expert reading every hypothesis, the graph steps and the
// syntax stage), leaving the graph and its syntax hits in the candidate.
#pragma once

#include <cstdint>

struct RecognitionContext;
struct RecognitionCandidate;
struct FcRequest;

// 0 or an error code (3 no memory, also when character finding ran out of memory). Sets
// *widen to 0 first, to 1 when the caller should retry with a widened candidate, to
// kNaWidenSideways when the text only reached the region's left or right edge, or to
// kNaWidenToInk with the sides that cut a character. The time
// limit ends the run quietly with 0 and what the candidate holds by then.
int NaMultiExpert(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                  int32_t* widen);
constexpr int32_t kNaWidenSideways = 2;
// With kNaInkAtLeft and kNaInkAtRight or-ed in and the columns to add above bit 8: the
// region's sides cut a character, and the caller should retry with the region widened by
// about a character toward those sides only (more would take in the car around the plate).
constexpr int32_t kNaWidenToInk = 4;
constexpr int32_t NaWidenToInk(int sides, int32_t columns) { return kNaWidenToInk | (sides & 3) | (columns << 8); }
constexpr int NaWidenToInkSides(int32_t widen) { return widen & 3; }
constexpr int32_t NaWidenToInkColumns(int32_t widen) { return widen >> 8; }
// A region is widened at most this often (the widened field counts the widenings).
constexpr int32_t kNaMostWidenings = 2;
// The same; *text_found (when given) tells whether a widening was asked for with the text
// found and only the plate's frame missed (not for text at the region's edge).
int NaMultiExpert(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                  int32_t* widen, bool* text_found);

// The run once more on a one-row candidate that asked to be widened with its text found,
// for when its widened region found no characters: character finding without the need for the plate's top and
// bottom borders, and no widening asked. A small plate's widened region is read at a
// coarser scale and can lose the text that its own region showed; the frame it missed is
// then no reason to lose the reading. Only a reading whose weakest character scores
// kNaSureReading or more is kept; otherwise the candidate is left without a graph, as it
// was. 0 or an error code, as NaMultiExpert.
constexpr int32_t kNaSureReading = 750;
int NaMultiExpertWithoutBorders(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate);

// A two-row candidate whose character finding found one text line only is read once more
// as one row, expecting characters of these shares (per cent) of its character height in
// turn until one finds characters; a square plate's single line stands about as tall as
// its two lines would. Only a reading scoring kNaSureReading or more stands.
constexpr int32_t kNaOneRowHeightPercents[] = {200, 150};

// The character-finding request of a candidate: heights, rows and the width percentage.
void NaFillRequest(const RecognitionContext* context, const RecognitionCandidate* candidate, FcRequest* request);

struct FcState;

// The stage code of character finding's plate-border search (its progress while it runs).
constexpr int32_t kFcPlateBorderStage = 1030;

// True when character finding stopped at the plate-border search because a border it needs
// was not found (codes 24, 32, 33 of that stage): with a one-row region whose text is more
// than a third of its height, the region is retried widened as for text close to an edge.
bool NaMissedPlateBorders(int rc, const FcState* state);

struct FcConfig;

// Character finding's codes and stages for a run stopped at a scale level holding 2000 or more
// long ink runs (a region full of texture), and for one that found too many components (on
// the text lines, or in all) at the text-line search.
constexpr int32_t kFcTextureCode = 38;
constexpr int32_t kFcLevelsStage = 2;
constexpr int32_t kFcTooManyComponentsCode = 19;
constexpr int32_t kFcTextLinesStage = 1015;
bool NaStoppedAsTexture(int rc, const FcState* state);

// The extra 3 x 3 mean passes per level of the retry of a region stopped as texture: enough
// to even out a noisy plate's ground, too few to close the strokes of characters about 35
// pixels high, the smallest size a scale level makes of them.
constexpr int32_t kNaTextureRetryMeanPasses = 3;

// Character finding run on a fresh state with the levels smoothed by
// kNaTextureRetryMeanPasses; its code. For a two-row region stopped as texture.
int NaRetrySmoothed(FcConfig* config, FcRequest* request, FcState* state);

// Character finding run again on the same state without the need for the plate's top and
// bottom borders (the levels are kept, the later stages run anew); its code. For regions
// that hold the plate and still miss its frame: two-row regions (never widened; a two-row
// plate keeps a wide margin between text and frame), and one-row regions with room around
// the text or widened already (the frame lies beyond the border search's reach).
int NaRetryWithoutPlateBorders(FcConfig* config, FcRequest* request, FcState* state);
