// The readings of one candidate region: its syntax options, best first, made into
// plate readings, tested, dueled, ranked and thinned.
#pragma once

#include <cstdint>
#include <vector>

#include "result_records.h"

struct SgExpertRun;
struct SgLine;
struct SyntaxResultEntry;

// Fills the area of a candidate; on memory failure the area has no readings.
void RiBuildArea(RecognitionPass* pass, int32_t pass_index, int32_t candidate_index, RecognitionCandidate* candidate,
                 RecognitionArea* area, const RecognitionContext* context);
// The best entry not yet taken (same country and text), or null; the hit index with it.
void RiSelectBestReading(const SyntaxResultEntry* const* taken, int32_t taken_count, const SgExpertRun* run,
                         const SyntaxResultEntry** best, int32_t* hit_index);
// The run's best reading (nothing taken yet), or null; null for no run.
const SyntaxResultEntry* RiBestReading(const SgExpertRun* run);

// The box of a reading's plate in the candidate's character frame (hundredths of a pixel):
// the box of its characters (top, left, bottom, right, in and out) grown to the plate frame
// found around them (the run's first and last rows, its frame ends), at most half the box's
// height to either side, never shrunk. An empty box stays as it is.
void RiPlateFrameBox(const SgExpertRun* run, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right);
// The box of a reading's characters in the character frame (hundredths of a pixel): the
// union of its characters' boxes and the entry's box. The entry's box runs along the mean top
// and bottom of the characters, between the lines of a two-line plate.
void RiCharactersBox(const PlateReading* reading, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right);

// The order of an area's readings: by confidence; at equal confidence a reading first that
// is the other's text with letters or digits added at its ends, none of them a thin stroke
// ('1', 'I', 'J', 'L').
bool RiReadingRanksBefore(const PlateReading& a, const PlateReading& b);
// Ranking of an area's readings; 0, or 3 when memory ran out (the area keeps its readings).
int RiRankReadings(RecognitionArea* area, const RecognitionContext* context);
void RiHalveFloridaTie(RecognitionArea* area);
// Frees every reading at or below the limit, keeping the order of the others.
void RiDropWeakReadings(int32_t limit, RecognitionArea* area);
// Number of reading positions that have a character.
int32_t RiCharacterCount(const PlateReading* reading);
// Duels of two readings; 0, or 3 when memory ran out. Score > 0 favours a, < 0 favours b.
int RiCompareCharacterSets(const PlateReading* a, const PlateReading* b, int32_t* score);
int RiCompareSeparators(const PlateReading* a, const PlateReading* b, int32_t* score);

// A reading's character column spans as the character-set duel weighs them: they hang on
// its characters only, so an area's duels make them once per reading instead of per pair.
// Spans of different text lines never match: columns count along each line on its own.
struct RiSpan {
  int32_t start, end;
  const SgLine* line = nullptr;
};
struct RiCharacterSpanSet {
  bool comparable = false;  // a built graph
  std::vector<RiSpan> solid, bars, weak;
};
// 0, or 3 when memory ran out.
int RiCharacterSpansOf(const PlateReading* reading, RiCharacterSpanSet* spans);
// The same duel as RiCompareCharacterSets, on spans made by RiCharacterSpansOf.
int RiCompareCharacterSpanSets(const RiCharacterSpanSet& a, const RiCharacterSpanSet& b, int32_t* score);

// A well-read stretch of the line beside a reading narrower than this percent of its
// characters' width is a frame edge, screw or bar, no character.
constexpr int32_t kRiCutTextWidthPercent = 60;
// Ink running from a reading's end into the image's edge, at least this percent of its
// characters' width: a character the edge cuts, wider than a plate's frame border.
constexpr int32_t kRiCutOffInkPercent = 40;
// True when a one-line reading has a well-read character of its line within two character
// widths beyond both of its ends: it is a stretch cut out of a longer row of lettering (a
// van's or shop's name, a sign), not a registration, which stands apart within its frame.
bool RiPartOfLongerText(const PlateReading* reading);
// The same for a syntax entry of one of the candidate's hits; false for an entry of none.
bool RiEntryPartOfLongerText(const RecognitionCandidate* candidate, const SyntaxResultEntry* entry);

struct PlateCharacter;
// The best score of the character's own symbol and the best other option of its reader.
void RiCharacterOptions(const PlateCharacter* character, int32_t* best_confidence, char* second_symbol,
                        int32_t* second_confidence);

struct SgLine;
// A gap between two characters of a line (columns start..end of the run's combined votes)
// judged for the symbol a reading puts there (0 for none): 1000 fits, 0 does not, -1 cannot tell.
int32_t RiSeparatorScore(const SgExpertRun* run, char symbol, const SgLine* line, int32_t mean_width, int32_t start,
                         int32_t end);
// Two readings' different symbols for one gap: 750 (or 1000) favours a, -750 (or -1000) b, 0 neither.
int32_t RiSeparatorCompare(const SgExpertRun* run, char a, char b, const SgLine* line, int32_t start, int32_t end);
