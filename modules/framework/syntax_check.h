// Syntax checks of the small modules: the syntax-row framework with its geometry
// checks, and the layout-row spacing check.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "cm_module.h"

constexpr int kCmMaxLines = 3;
constexpr int kCmLineItems = CM_SYNTAX_MAX_LIST;
constexpr int kCmMaxRowHits = 100;

// One text line of a candidate, built anew for every syntax row tried.
struct CmPlateLine {
  int32_t left;
  int32_t right;
  int32_t top;
  int32_t bottom;
  int32_t first;  // list index of the first boxed item
  int32_t last;
  int32_t model[kCmLineItems][4];  // model left, right, top, bottom (1/100 mm)
  int32_t confidence[kCmLineItems];
  char symbol[kCmLineItems];
  int32_t count;
};

// A box edge is found to about a pixel of the picture it was measured on (blur widens a
// character by about that much), so a width, a gap or a centre distance may be off by that
// much whatever the plate's size: each measure is judged as the value within the box error
// of it that lies nearest the tolerated range. On a large plate a pixel is a small part of
// a tolerance; on a small one it may be more than the whole tolerance. The engine gives
// the error in the plate area's first context word, in box units; 0 judges boxes as exact.
int64_t CmBoxError(const CmSyntaxCandidate& c);

// Whether some value within `error` of `measured` gives a deviation within [low, high];
// `deviation` must be monotonic (a falling one: a negative nominal value).
template <typename Deviation>
bool CmWithinBoxError(int64_t measured, int64_t error, int64_t low, int64_t high, Deviation deviation) {
  int64_t a = deviation(measured - error), b = deviation(measured + error);
  if (a > b) std::swap(a, b);
  return low <= high && a <= high && b >= low;
}

// Candidate access.
const CmPlateArea* CmCandidateArea(const CmSyntaxCandidate& c);
// The box of list item i, or null when it has none.
const CmCharBox* CmItemBox(const CmSyntaxCandidate& c, int32_t i);
char CmItemSymbol(const CmSyntaxCandidate& c, int32_t i);
// Whether box b begins a lower text line than box a: it lies wholly below (the row-break rule).
inline bool CmStartsLowerLine(const CmCharBox& a, const CmCharBox& b) { return a.bottom < b.top; }

// Calls fn(start, length) for each '|'-separated alternative of a pattern list, blanks
// around it removed, until fn returns true; returns whether one did.
template <typename Fn>
bool CmForEachAlternative(const char* patterns, Fn fn) {
  for (const char* a = patterns;;) {
    const char* end = a;
    while (*end && *end != '|') ++end;
    const char* s = a;
    const char* e = end;
    while (s < e && *s == ' ') ++s;
    while (e > s && e[-1] == ' ') --e;
    if (fn(s, static_cast<int32_t>(e - s))) return true;
    if (!*end) return false;
    a = end + 1;
  }
}

// 1 when the whole text matches the pattern's first `length` characters.
int CmMatchSyntaxPattern(const char* text, const int32_t* has_box, const char* pattern, int32_t length);
// Row indexes whose alternatives match the candidate's symbols, one per matching alternative.
int CmFindSyntaxRows(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t* rows);
// Inserts a '/' list item before list position j: 1, or 0 when the candidate is full.
int CmInsertRowBreak(CmSyntaxCandidate* c, int32_t j);

int32_t CmGeometryWidth(const CmModuleDesc& desc, int32_t row, char symbol);
int32_t CmGeometryHeight(const CmModuleDesc& desc, int32_t row, char symbol);

// Builds the lines for syntax row `row` and runs the row's checks: 1 when the row fits.
int CmCheckPlateGeometry(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t row, CmPlateLine* lines,
                         int32_t* line_count);

// The reference-generation callback.
int CmCheckSyntaxRows(const CmModuleDesc& desc, CmSyntaxCandidate* c);

// The layout-row callback: the reading's layout text picks the first fitting row and
// the module's spacing rule judges its centre distances.
int CmFindLayoutRow(const CmModuleDesc& desc, const CmSyntaxCandidate& c);
// 0 when the row cannot be measured (no boxes at the ends, or a zero unit width). A reading
// of two text lines (a box whose middle lies outside the rows of the box before it starts
// the next line) is measured line by line: W over the lines' spans, no pair across the break.
int CmMeasureRowSpacing(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t row, CmRowSpacing* spacing);
// Whether pair k's deviation lies within [low, high] up to the spacing's box error.
inline bool CmPairWithin(const CmRowSpacing& s, int32_t k, int32_t low, int32_t high) {
  return low <= high && s.deviation[k] >= low - s.box_error && s.deviation[k] <= high + s.box_error;
}
int CmCheckSyntaxLayoutRows(const CmModuleDesc& desc, CmSyntaxCandidate* c);

// Integer means of the tops and bottoms of the list items' boxes; 0 when no item has one.
int32_t CmMeanBoxTop(const CmSyntaxCandidate& c);
int32_t CmMeanBoxBottom(const CmSyntaxCandidate& c);
// Plate box of a reading: left of the first boxed list item, right of the last one (0
// when no item has a box; an inserted mark at either end has none), the mean top and bottom.
void CmWriteReadingBox(CmSyntaxCandidate* c);
// The callback of the modules that keep every reading: writes the plate box, returns 1.
int CmCheckSyntaxKeepAll(const CmModuleDesc& desc, CmSyntaxCandidate* c);

// 1 when the pattern ('l' letter, 'd' digit, 'x' either, '!' either or '_', '?' any,
// else the character itself) fits the list's symbols one by one, lengths equal.
int CmMatchMarkedPattern(const CmSyntaxCandidate& c, const char* pattern);
// Three digit groups joined by inserted dashes (1 to 5, 3 or 2, and 2 digits), judged by
// widths, close gaps and group boundaries in per cent of the reading's mean width.
int CmCheckSyntaxDigitGroups(const CmModuleDesc& desc, CmSyntaxCandidate* c);

// The pattern spacing check of the description's pattern_spacing: the first fitting
// layout whose widths, close gaps and boundaries pass keeps the reading.
int CmCheckSyntaxPatternSpacing(const CmModuleDesc& desc, CmSyntaxCandidate* c);

// The widths and gaps of the reading against the character models: 1 when all lie within
// the tolerances; 0 too when nothing can be measured (no box, or W of 0).
int CmCheckReadingSpacing(const CmCharacterModels& models, const CmSyntaxCandidate& c);
// The models' fixed format and its pairs: 1 when the reading has the format and every
// width and gap lies within the format's per cent of W; 0 too when a pair's character
// has no box or nothing can be measured.
int CmCheckFixedLayout(const CmCharacterModels& models, const CmSyntaxCandidate& c);
int CmCheckSyntaxCharacterModels(const CmModuleDesc& desc, CmSyntaxCandidate* c);

// One interval layout row judged for the candidate (the line test first): 1 or 0.
int CmCheckIntervalRow(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t row);
// The callback: the first row whose patterns fit, judged by CmCheckIntervalRow.
int CmCheckSyntaxIntervalRows(const CmModuleDesc& desc, CmSyntaxCandidate* c);

// Look-alike letters and digits: pairs of characters of the two classes drawn alike
// ("0O1I8B": each pair both ways), and letters that only ever turn into a digit ("D0").
struct CmLookAlikePairs {
  const char* both;
  const char* to_digit;
  // Letters that turn into a digit only when read unsurely (confidence below
  // kCmUnsurePercent of the reading's median): worn or heavy strokes make a '1' a 'T' or
  // 'J', a '0' a 'Q' or 'G', where a sure reading of them is a letter.
  const char* unsure_to_digit = nullptr;
};
extern const CmLookAlikePairs kCmLookAlikePairs;
// A gap between neighbours breaks a group when it is wider than the reading's usual gap by
// more than this per cent of the character height (close gaps of plates lie below 16 %,
// group gaps mostly above 24 %).
constexpr int32_t kCmGroupGapPercent = 20;
// The usual gap between neighbours: the lower third's of `gaps` (sorted in place), since a
// plate has no more group gaps than close ones; 0 when there is none.
inline int64_t CmUsualGap(int64_t* gaps, int32_t count) {
  if (count <= 0) return 0;
  std::sort(gaps, gaps + count);
  return gaps[(count - 1) / 3];
}
// A character narrower than this per cent of the reading's usual width is a bar ('1', 'I')
// whose cell may be wider than its box.
constexpr int32_t kCmNarrowPercent = 60;
// Among choices with as many switches between letters and digits, one whose switches lie
// at gaps wider by more than this per cent of the character height wins over fewer edits.
constexpr int32_t kCmSwitchGapPercent = 6;
// A reading below this per cent of the median confidence of its reading is unsure.
constexpr int32_t kCmUnsurePercent = 75;
inline bool CmUnsure(int32_t confidence, int32_t usual) {
  return usual > 0 && confidence >= 0 && int64_t{confidence} * 100 < int64_t{kCmUnsurePercent} * usual;
}
// A character without a twin may take the reader's own alternative of the other class for
// its position when that was read at least this per cent as surely.
constexpr int32_t kCmOfferedPercent = 40;
// The group of each list item (-1 for a mark, an item without a box, anything but a letter
// or digit): items are grouped until a mark, a line break or a wide gap; returns the count.
int32_t CmLookAlikeGroups(const CmSyntaxCandidate& c, int32_t* group);
// Within each group of at least one character without a twin, the look-alikes take the
// classes of the single best choice: fewest changes between letters and digits, then the
// changes at clearly wider gaps (kCmSwitchGapPercent), then fewest symbols changed, so a
// symbol changes only where the group's count strictly falls or a gap shows the change;
// returns the number of symbols changed.
int32_t CmSettleLookAlikes(CmSyntaxCandidate* c, const CmLookAlikePairs& pairs);
// Runs of at most kCmStrayMaxRun items at either end of a text line, parted from the rest
// (more items, at least two) by a gap of at least kCmStrayGapPercent of the rest's median
// height, each item of the run read unsurely (kCmUnsurePercent of the rest's median
// confidence) or more than kCmStrayHeightPercent lower or taller than the rest: the plate's
// band, frame or screws; and marks between groups (kCmMarkHeightPercent). They are
// deleted from the reading unless fewer than `min_kept`
// items would stay; returns how many. The lowest confidence of what was deleted is kept by
// the reading's lowest one (CmKeepDoubt), or handed to `keep_doubt` (-1: none) for a caller
// that changes the reading further.
constexpr int32_t kCmStrayMaxRun = 3;
constexpr int32_t kCmStrayGapPercent = 80;
constexpr int32_t kCmStrayHeightPercent = 20;
// Inside a line, an item beside a gap that parts groups (kCmGroupGapPercent beyond the usual
// gap), read unsurely and more than this per cent lower or taller than the line's others,
// is a mark between the groups: deleted too.
constexpr int32_t kCmMarkHeightPercent = 15;
int32_t CmDropStrayEnds(CmSyntaxCandidate* c, int32_t min_kept, int32_t* keep_doubt = nullptr);
// Lowers the lowest confidence of the reading's boxed items to `doubt` (nothing when below 0).
void CmKeepDoubt(CmSyntaxCandidate* c, int32_t doubt);
// The fewest characters the generic modules read: any string of 5 or more, and the rows of
// 3 or more.
constexpr int32_t kCmGenericMinLength = 5;
constexpr int32_t kCmGenericRowsMinLength = 3;
// The generic module's callback: stray ends dropped, look-alikes settled, the plate box
// written, every reading kept.
int CmCheckSyntaxLookAlikes(const CmModuleDesc& desc, CmSyntaxCandidate* c);
// Stray ends dropped, the syntax rows' check, then the look-alikes settled in a reading it keeps.
int CmCheckSyntaxRowsLookAlikes(const CmModuleDesc& desc, CmSyntaxCandidate* c);
