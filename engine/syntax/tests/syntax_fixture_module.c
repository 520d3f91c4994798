/* Country modules for the syntax, settings and context tests. One source built
 * once per country: FIXTURE_CODE names it, FIXTURE_<KIND> picks its records.
 *   PLATES  ("D"):  one or two letters, an inserted '-', two or three digits;
 *                   series NORMAL, HISTORICAL and EMPTY (no plates), two fonts.
 *   DIGITS  ("XA", "P"): three or four digits, every hit confirmed by a module
 *                   check that drops readings holding a 9 and writes the plate box.
 *   NOSYNTAX("XB"): plate styles but no syntax model.
 *   NOREADCHAR ("XC"): a style whose typeface no readchar model lists. */
#include <stddef.h>
#include <string.h>

#include "cm_abi.h"

/* Two macro levels are needed because ## pastes its operands unexpanded: NAME expands
   FIXTURE_SUFFIX first, so with the suffix D, ENTRY(Initialize) becomes CmInitializeD. */
#define CAT3(a, b, c) a##b##c
#define NAME(fn, code) CAT3(Cm, fn, code)
#define ENTRY(fn) NAME(fn, FIXTURE_SUFFIX)

/* Cell initialisers: the first field is the next state, -1 for no transition, and the second is 1
   when a character is read and 0 when the symbol is inserted. Being bare brace lists they fit only
   in declarations, hence the named constants in the FillMap functions. */
#define NO {-1, 0, 0, {0, 0}, 0, 0}
#define C(next, kind, value) {next, 1, kind, {-1, 77}, value, 0}
#define I(next, kind, value) {next, 0, kind, {-1, 77}, value, 0}

static int g_initialized;
static int32_t g_map[256];
static int32_t g_font_index[2] = {-1, -1};
static int32_t* const g_slots[2] = {&g_font_index[0], &g_font_index[1]};

static int Step(CmReadcharState* state, CmCharContext* context, CmReadcharRequest* request) {
  (void)state;
  (void)context;
  request->operation_count = 0;
  return 0;
}

#if defined(FIXTURE_PLATES)
static const CmPlateImage kGrey = {2, 3, 0, "AAECAwQF"};
/* One class per character, as the modules' automata have: letters 0..25, digits 26..35, '-' 36. */
enum { kStates = 7, kClasses = 37, kMark = 36 };
/* One row per state and one column per class. CELLS hands the table on as a flat array, so state 2
   with '-' is cell 2 * 37 + 36 = 110. */
static CmSyntaxTransition g_cells[kStates][kClasses];
static const int32_t kAccepting[] = {5, 6, -1};
static void Set(int state, int cls, CmSyntaxTransition cell) { g_cells[state][cls] = cell; }
/* Builds the chain 0 to 6: letters lead to states 1 and 2, the inserted '-' to 3, digits to 4, 5
   and 6. AB12 runs 0, 1, 2, 3, 4, 5 and is accepted; after AB neither state 2 nor 3 takes a
   letter, so ABC12 fails. */
static void FillMap(void) {
  static const CmSyntaxTransition kNone = NO, kSeparator = I(3, 3, 3);
  for (int st = 0; st < kStates; ++st)
    for (int c = 0; c < kClasses; ++c) g_cells[st][c] = kNone;
  for (int c = 0; c < 26; ++c) {
    g_map['A' + c] = c;
    const CmSyntaxTransition first = C(1, 2, 1), second = C(2, 2, 1);
    Set(0, c, first);
    Set(1, c, second);
  }
  for (int d = 0; d < 10; ++d) {
    g_map['0' + d] = 26 + d;
    const CmSyntaxTransition d1 = C(4, 2, 2), d2 = C(5, 2, 2), d3 = C(6, 2, 2);
    Set(3, 26 + d, d1);
    Set(4, 26 + d, d2);
    Set(5, 26 + d, d3);
  }
  g_map['-'] = kMark;
  /* Leaving from state 1 as well as 2 makes the second letter optional. Digits start at state 3,
     so no reading gets past the letters without the separator. */
  Set(1, kMark, kSeparator);
  Set(2, kMark, kSeparator);
}
#define CELLS &g_cells[0][0]
/* Order matters to the tests: style 0 must be P1, the entry with a picture. P4 names no side. */
static const CmPlateStyle kStyles[] = {
    {"P1", "one-row plate", FIXTURE_CODE_TEXT, "NORMAL", "FX", {&kGrey, NULL, NULL}, "BLACK", "WHITE", "LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P2", "two-row plate", FIXTURE_CODE_TEXT, "NORMAL", "FX", {NULL, NULL, NULL}, "BLACK", "YELLOW", "LL/DDD",
     "REAR", 340, 200, 2, 0},
    {"P3", "historical plate", FIXTURE_CODE_TEXT, "HISTORICAL", "FY", {NULL, NULL, NULL}, "WHITE", "BLACK", "L DD",
     "FRONT", 520, 110, 1, 0},
    {"P4", "yellow on black", FIXTURE_CODE_TEXT, "NORMAL", "FY", {NULL, NULL, NULL}, "YELLOW", "BLACK", "LL DD", NULL,
     520, 110, 1, 0},
};
static const CmSeriesEntry kSeries[] = {
    {"NORMAL", "normal"}, {"HISTORICAL", "historical"}, {"EMPTY", "without plates"}};
static const CmFontEntry kFonts[] = {{"FX", "font x"}, {"FY", "font y"}};
/* Written in the catalogue's form, country code ':' font id, by joining string literals: D:FX for
   country D. */
static const char* const kFontNames[] = {FIXTURE_CODE_TEXT ":FX", FIXTURE_CODE_TEXT ":FY"};
#define FONT_NAME_COUNT 2
static int Check(CmSyntaxCandidate* candidate) {
  (void)candidate;
  return 1;
}

#elif defined(FIXTURE_DIGITS)
enum { kStates = 5, kClasses = 10 };
static CmSyntaxTransition g_cells[kStates][kClasses];
static const int32_t kAccepting[] = {3, 4, -1};
static void FillMap(void) {
  static const CmSyntaxTransition kNone = NO;
  for (int d = 0; d < 10; ++d) {
    g_map['0' + d] = d;
    for (int st = 0; st < kStates; ++st) {
      const CmSyntaxTransition next = C(st + 1, 2, 5);
      /* Each digit moves one state on, and the last state, 4, gets no way out: 123 ends in 3 and
         1234 in 4, both accepting, while a fifth digit has nowhere to go. */
      g_cells[st][d] = st + 1 < kStates ? next : kNone;
    }
  }
}
#define CELLS &g_cells[0][0]
static const CmPlateStyle kStyles[] = {
    {"P1", "digits", FIXTURE_CODE_TEXT, "NORMAL", "FA", {NULL, NULL, NULL}, "WHITE", "BLACK", "DDD", "FRONT", 520, 110,
     1, 0},
};
static const CmSeriesEntry kSeries[] = {{"NORMAL", "normal"}};
static const CmFontEntry kFonts[] = {{"FA", "font a"}};
static const char* const kFontNames[] = {FIXTURE_CODE_TEXT ":FA"};
#define FONT_NAME_COUNT 1
/* Drops readings with a 9; reports through the box the record count and the positions it saw. */
static int Check(CmSyntaxCandidate* candidate) {
  /* The character sits in the low byte of the symbol, so the rest is masked off before the
     comparison. A 0 drops the candidate before its box is written. */
  for (int i = 0; i < candidate->position_count; ++i)
    if ((candidate->positions[i].symbol & 0xFF) == '9') return 0;
  candidate->plate_box[0] = (*candidate->reading)->box_count;
  candidate->plate_box[1] = candidate->position_count;
  candidate->plate_box[2] = 33;
  candidate->plate_box[3] = 44;
  return 1;
}

#elif defined(FIXTURE_NOSYNTAX) || defined(FIXTURE_NOREADCHAR)
static const CmPlateStyle kStyles[] = {
    {"P1", "plain", FIXTURE_CODE_TEXT, "NORMAL", "FB", {NULL, NULL, NULL}, "BLACK", "WHITE", "DDD", "REAR", 520, 110,
     2, 0},
};
static const CmSeriesEntry kSeries[] = {{"NORMAL", "normal"}};
static const CmFontEntry kFonts[] = {{"FB", "font b"}};
static const char* const kFontNames[] = {FIXTURE_CODE_TEXT ":FB"};
#define FONT_NAME_COUNT 1
#define NO_SYNTAX
#endif

#define COUNT(a) ((int32_t)(sizeof(a) / sizeof((a)[0])))

static const CmCountryInfo kCountry = {"Syntax fixture " FIXTURE_CODE_TEXT, FIXTURE_CODE_TEXT, FIXTURE_CODE_TEXT,
                                       COUNT(kSeries), kSeries, COUNT(kFonts), kFonts, COUNT(kStyles), kStyles};
#ifndef NO_SYNTAX
/* Points at tables that are still unfilled at load time; ENTRY(Initialize) writes them before it
   hands out kModels. */
static const CmSyntaxModel kSyntax = {0, 0, g_map, CELLS, kClasses, kAccepting, Check};
#define SYNTAX &kSyntax
#else
#define SYNTAX NULL
#endif
static const CmReadcharModel kReadchar = {"RC_" FIXTURE_CODE_TEXT, "fixture readchar", kFontNames, FONT_NAME_COUNT,
                                          g_slots, Step};
#ifdef FIXTURE_NOREADCHAR
#define READCHAR NULL
#else
#define READCHAR &kReadchar
#endif
static const CmModelSet kModels = {&kCountry, SYNTAX, NULL, NULL, READCHAR};

KORVANE_CM_EXPORT int ENTRY(Finalize)(const char* text) {
  (void)text;
  /* Lets a later Initialize rebuild the tables rather than return at the guard. */
  g_initialized = 0;
  return 0;
}

KORVANE_CM_EXPORT int ENTRY(Initialize)(const char* version, const CmEngineCallbacks* callbacks,
                                        const char** out_version, const CmModelSet** out_models) {
  (void)callbacks;
  (void)kReadchar;
  if (!version || strcmp(version, KORVANE_CM_INTERFACE_VERSION) != 0) return 1;
  if (g_initialized) return 0;
  /* Must come before FillMap, which sets only its own characters. Static memory starts at 0, and 0
     is a real class, 'A' in the D fixture, so unknown characters need -1. */
  for (int i = 0; i < 256; ++i) g_map[i] = -1;
#ifndef NO_SYNTAX
  FillMap();
#endif
  *out_version = KORVANE_CM_INTERFACE_VERSION;
  *out_models = &kModels;
  g_initialized = 1;
  return 0;
}

KORVANE_CM_EXPORT const char* ENTRY(GetVersion)(const char** major, const char** minor, const char** build,
                                                const char** description) {
  if (major) *major = "1";
  if (minor) *minor = "0";
  if (build) *build = "0";
  if (description) *description = "syntax fixture module";
  return "1.0.0 (built on Dec 19 2026 10:00:00)";
}
