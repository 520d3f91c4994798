// The description of one country module and the state of its interface layer.
// A module is one const CmModuleDesc plus its data files; the framework reads
// the description, and the few procedures that differ between modules are
// function pointers named in it.
#pragma once

#include <cstdint>

#include "cm_abi.h"

struct CmModuleDesc;
struct CmModuleState;

// ---- Neural omni-font model ----
constexpr int kCmHiddenUnits = 30;
constexpr int kCmMaxOutputs = 50;
constexpr int kCmMaxClasses = 50;
constexpr int kCmFeature12Count = 48;
constexpr int kCmFeature13Count = 64;

enum class CmNetVariant : int32_t { kA = 0, kB = 1 };

// One fully connected two-layer perceptron in fixed point. The weight block holds
// 30 + N biases (hidden, then output), 30 x I hidden weights unit by unit, then
// N x 30 output weights output by output.
struct CmTableNetwork {
  int32_t inputs;
  int32_t outputs;
  CmNetVariant variant;
  const int32_t* weights;
};

struct CmNeuralDesc {
  const char* code;
  const char* description;
  const char* label_list;
  const char* class_string;
  int32_t declared_outputs;
  CmTableNetwork net12;  // reads feature set 12
  CmTableNetwork net13;  // reads feature set 13
  // Outputs that stand for a second shape of a class: pairs (output, output of the
  // second shape), ending with -1. Null in the standard form.
  const int32_t* second_shapes;
  // Last label entries no network output serves (a reject class the module's own
  // scoring fills); 0 in the standard form.
  int32_t outputs_without_network = 0;
  // A second network pair whose outputs replace the standard scores of some classes
  // when the module's score procedure calls for it; no weights without.
  CmTableNetwork pair12 = {};
  CmTableNetwork pair13 = {};
  const char* pair_classes = nullptr;  // the class character of each output of the second pair
};

using CmScoreProcedure = int (*)(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
                                 const int32_t* feature13, CmCharContext* context, int32_t* scores);

// ---- Readchar model ----
constexpr int kCmMaxFonts = 8;

using CmStepProcedure = int (*)(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s,
                                CmCharContext* context, CmReadcharRequest* request);

// When the single-pass procedure adds a second alternative to the best class.
enum class CmSecondAlternative : int32_t {
  kNone = 0,
  kZeroOrO,        // the second class after '0' or 'O'
  kZeroOneIO,      // the second class after '0', 'O', '1' or 'I'
  kZeroOAndIOne,   // the second class after '0' or 'O'; '1' beside an 'I'
  kZeroAsO,        // an 'O' beside a '0', with its score
  kConfusablePair, // after '0' or 'Q', or a close second of Z/2, S/5, B/8
  kOneIZeroQ,      // after '1' or 'I'; after '0', 'Q' or 'O' as 'Q' (odd score) or '0' (even)
};

struct CmReadcharDesc {
  const char* code;
  const char* description;
  const char* const* font_names;  // module code ":" font id
  int32_t font_count;
  CmStepProcedure procedure;
  int32_t font_slot;     // which font name's index the outputs carry
  int32_t neural_count;  // classes asked for by the neural operation
  const char* font_list; // typefaces of the match requests; empty selects every one
  // Single-pass procedure only:
  CmSecondAlternative second_alternative;
  int32_t last_step;     // number of the step that ends the reading; 0 means 2
  int32_t score_tenths;  // outputs carry score x tenths / 10; 0 means the score itself
};

// ---- Syntax model ----
// One row of a geometry table (1/100 mm; -1 not given); a table ends with its
// default row, whose character is 0.
struct CmGeometryRow {
  int32_t character;
  int32_t gap_before;
  int32_t width;
  int32_t gap_after;
  int32_t height;
};

// How a module's geometry checks differ from the reference generation; the syntax
// description's null pointer selects kCmReferenceGeometry.
enum class CmWideRule : int32_t {
  kReject = 0,  // a character too wide or too narrow (not yet twice as wide) rejects the row
  kCap = 1,     // it only caps the character's confidence; the row stands
};

enum class CmPairRule : int32_t {
  kPenalise = 0,   // a misplaced pair costs both characters confidence (rigid symbols reject)
  kRejectAny = 1,  // any misplaced pair rejects the row
  kGraded = 2,     // a misplaced pair costs both (|d| / tolerance) x 100; the row stands
};

struct CmGeometryVariant {
  int32_t centre_tolerance;     // line centres (0x10)
  int32_t alignment_tolerance;  // line alignment (0x1)
  int32_t spacing_tolerance;    // character spacing (0x1)
  char line_end_symbol;         // a third of its width is the line-end tolerance (0x200)
  const char* scale_skip;       // symbols the horizontal scale leaves out at first
  const char* scale_fallback;   // of those, the ones it takes when fewer than 3 values were found
  const char* narrow_symbols;   // marked wide only beyond four times their width, else never tested
  const char* tall_symbols;     // marked tall at the ends whatever their confidence
  const char* rigid_symbols;    // a misplaced one of these rejects the row instead of costing confidence
  CmWideRule wide_rule;
  const char* capped_wide_symbols;  // kCap: symbols with the wider window (3w/4) and the cap of 650
  int32_t alignment_flag;           // the row flag that runs the line alignment (0 or 0x1; 0x8 alone)
  CmPairRule pair_rule;
  int32_t strict_rows;  // rows below this index also reject a pair beyond 1.5 times the tolerance
  const char* skipped_symbols;  // neither measured for width nor paired for spacing
  int32_t no_alignment;         // 1: the line alignment never runs
  int32_t no_tall_mark;         // 1: tall end characters are capped, not marked '!'
  int32_t one_line;             // 1: no row break is looked for on two-line plate areas
  // 1: on a two-line plate area the reading's blanks '_' are its row breaks (turned into '/');
  // a reading without a blank gets its break where the lower line starts.
  int32_t blank_breaks;
  // 1: the scales of the older generation (pairs of characters, the whole plate's height).
  int32_t pair_scale;
  int32_t line_end_whole;  // 1: the line-end tolerance is the whole width of `line_end_symbol`
  // 1: spacing that fails at the scale of the box widths is judged once more at the scale of
  // the longest line's centre span, when the two agree within 15 %: light or blur thins or
  // thickens every stroke by a pixel, which moves the widths but not the centres.
  int32_t pitch_scale = 0;
};

extern const CmGeometryVariant kCmReferenceGeometry;

// Geometry checks a syntax row asks for.
enum : int32_t {
  kGeoSpacing = 0x1,
  kGeoLeftEdge = 0x2,
  kGeoRightEdge = 0x4,
  kGeoLineAlign = 0x8,
  kGeoCentredLines = 0x10,
  kGeoVerticalWindow = 0x20,
  kGeoWideMark = 0x40,
  kGeoTallEnds = 0x80,
  kGeoPlateWidth = 0x100,
  kGeoLineEnds = 0x200,
};

// One plate layout of the syntax table; the table ends with a null model name.
struct CmSyntaxRow {
  const char* model_name;
  const char* patterns;  // alternatives separated by '|'
  int32_t model_id;
  const CmGeometryRow* geometry;
  int32_t plate_width;  // 1/100 mm
  int32_t flags;
};

// Character model of a layout row: spaces and width in the row's model units.
struct CmSpacingEntry {
  int32_t symbol;  // 0 in the default entry, which ends the table
  int32_t before;
  int32_t width;
  int32_t after;
};

// One row of a layout-row table; the table ends with a null pattern list.
struct CmLayoutRow {
  const char* description;
  const char* patterns;
  int32_t unread;
  const CmSpacingEntry* table;
  int32_t polarity_class;  // 1 or 2: the plate area's must be the same; 0 or 3: either
};

// The measured and nominal centre distances of a layout-row check.
struct CmRowSpacing {
  int32_t unit_width;  // W
  int32_t pair_count;
  int32_t measured[CM_SYNTAX_MAX_LIST];
  int32_t nominal[CM_SYNTAX_MAX_LIST];
  int32_t deviation[CM_SYNTAX_MAX_LIST];  // per cent of W
  char last_symbol;                       // symbol of the last boxed item
  int32_t box_error;                      // one pixel of the boxes' picture in the deviations' units
};

using CmSyntaxProcedure = int (*)(const CmModuleDesc& desc, CmSyntaxCandidate* candidate);
// Decides whether the measured pairs of a layout row are within the module's tolerances.
using CmSpacingRule = int (*)(int32_t row, const CmRowSpacing& spacing);

// Pattern spacing: fixed pattern texts, each with its close pairs (neighbours inside a
// group) and boundaries (across a mark or between groups), list indexes from 0.
struct CmSpacingBoundary {
  int32_t a, b;
  int32_t low, high;  // per cent of W
};

struct CmPatternLayout {
  const char* patterns;  // alternatives separated by '|', tried in order
  int32_t close[8][2];
  int32_t close_count;
  CmSpacingBoundary boundaries[2];
  int32_t boundary_count;
  int32_t second_try;  // 1: close gaps and boundaries tried again at 26/40; 2: the wide pass
};

struct CmSymbolPercent {
  int32_t symbol;  // 0 in the default entry, which ends the table
  int32_t percent;
};

struct CmPatternSpacing {
  const CmPatternLayout* layouts;  // tried in order; the first that passes keeps the reading
  int32_t layout_count;
  const CmSymbolPercent* units;    // width of a symbol in per cent of a standard character
  const CmSymbolPercent* narrow;   // extra gap beside a narrow symbol, per cent of W
  int32_t width_low, width_high;   // per cent of W
  int32_t close_low, close_high;   // per cent of W
  int32_t one_line_only;           // 1: a two-line plate area is kept without a layout check
  // 1: only an area read as one line (two_lines 2) is checked; any other is kept as it is.
  int32_t one_line_areas_only;
  // Above 0: the two boundaries may differ by at most (symmetry + their allowances) per cent of W.
  int32_t symmetry;
  // Units of the wide pass, which measures W anew with them and leaves the narrow
  // allowances out of the close gaps and boundaries (and all but the first boundary's
  // out of the symmetry).
  const CmSymbolPercent* wide_units;
};

// Character-model spacing: every symbol's nominal width and spaces (in the table's unit),
// the reading's own unit width W, and tolerances of the deviations in per cent of W.
// A fixed plate format judged by list index: the reading must fit the marked pattern
// ('l', 'd', marks themselves), then every boxed width and the listed gaps must lie
// within +-percent of W of their nominal values (measure minus nominal x W / 100).
struct CmFixedLayout {
  const char* pattern;
  int32_t close[8][2];   // list indexes of neighbouring characters
  int32_t close_count;
  int32_t spaced[4][3];  // character, the mark between, character
  int32_t spaced_count;
  int32_t percent;
};

struct CmCharacterModels {
  const CmSpacingEntry* table;  // symbol, space before, width, space after
  int32_t unit;                 // model value of one standard character (100 or 125)
  int32_t width_tolerance;      // widths within -t .. t
  int32_t close_tolerance;      // gaps of neighbouring boxed items
  int32_t spaced_tolerance;     // gaps across unboxed items
  // 1: a nominal gap is the sum of its model values, converted once; 0: each value is
  // converted on its own.
  int32_t sum_first = 0;
  const CmFixedLayout* fixed = nullptr;  // the reading's format and pairs, instead of the walk
};

// Layout rows whose character models carry a tolerance interval of their own.
struct CmIntervalEntry {
  int32_t symbol;  // 0 in the default entry, which ends the table
  int32_t before, width, after;
  int32_t low, high;  // the character's share of a pair's tolerance (model units)
};

struct CmIntervalRow {
  const char* description;
  const char* patterns;  // null ends the table
  int32_t unread;
  const CmIntervalEntry* table;
};

struct CmSyntaxDesc {
  const int32_t* char_map;  // 256 entries
  const CmSyntaxTransition* transitions;
  int32_t class_count;
  const int32_t* accepting;  // ends with -1
  CmSyntaxProcedure check;
  const CmSyntaxRow* rows;         // reference generation
  int32_t max_lines;               // text lines the line buffers take
  const CmLayoutRow* layout_rows;  // layout-row checks
  CmSpacingRule spacing_rule;
  const CmGeometryVariant* geometry_variant;  // null: the reference generation
  // Layout rows: 1 when the rows are chosen by the pattern language on the reading's
  // symbols, 0 by the exact layout text; with no spacing rule, every pair deviation must
  // lie within -pair_tolerance .. pair_tolerance.
  int32_t rows_by_pattern;
  int32_t pair_tolerance;  // upper bound of a pair deviation
  int32_t pair_low;        // lower bound; 0 means -pair_tolerance
  const CmPatternSpacing* pattern_spacing;  // pattern spacing checks
  const CmCharacterModels* character_models;  // character-model spacing checks
  const CmIntervalRow* interval_rows;         // interval layout rows; row 0 is for one-line areas
};

// ---- The module ----
struct CmModuleDesc {
  const char* code;
  const char* version_text;
  const char* version_major;
  const char* version_minor;
  const char* version_build;
  const char* version_description;
  const CmCountryInfo* country;
  CmSyntaxDesc syntax;
  const CmFontModel* font_model;  // null without template networks
  CmNeuralDesc neural;
  CmScoreProcedure score;
  CmReadcharDesc readchar;
};

// The module's callbacks as the records carry them (thunks bound to the description).
struct CmCallbacks {
  CmCheckSyntax check;
  CmScoreCharacter score;
  CmReadcharStep step;
};

// Static state of the interface layer, one per module.
// A network's hidden and output weights as 16-bit values (see CmPackNetwork); packed_from is
// the weight block they were made from, null when none.
constexpr int kCmPackedWeights = kCmHiddenUnits * (kCmFeature13Count + kCmMaxOutputs);
struct CmPackedNetwork {
  const int32_t* packed_from;
  int16_t weights[kCmPackedWeights];
};

struct CmModuleState {
  int32_t initialised;
  CmModelSet set;
  CmCountryInfo country;
  CmSyntaxModel syntax;
  CmNeuralModel neural;
  CmReadcharModel readchar;
  int32_t output_map[kCmMaxClasses];
  int32_t class_count;
  int32_t font_slots[kCmMaxFonts];
  int32_t* font_slot_pointers[kCmMaxFonts];
  // The standard pair's weights, packed at initialisation for the scorers.
  CmPackedNetwork packed12, packed13;
};

// ---- Interface layer ----
int CmModuleInitialize(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                       const char** module_version, const CmModelSet** models);
int CmModuleFinalize(CmModuleState* state);
const char* CmModuleVersion(const CmModuleDesc& desc, const char** major, const char** minor, const char** build,
                            const char** description);
int CmModuleLocalizedChar(int32_t character, uint16_t* out);

// Record builders, in the order the initialisation runs them.
int CmBuildSyntaxModel(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                       const CmSyntaxModel** slot);
int CmBuildCountryInfo(const CmModuleDesc& desc, CmModuleState* state, const CmCountryInfo** slot);
int CmBuildFontModel(const CmModuleDesc& desc, const CmFontModel** slot);
int CmBuildNeuralModel(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                       const CmNeuralModel** slot);
int CmBuildReadcharModel(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                         const CmReadcharModel** slot);

// Result codes of the module layer.
constexpr int kCmOk = 0;
constexpr int kCmNoOutput = 2;
constexpr int kCmBadLabelList = 5;

// The module's static state and the thunks that bind its callbacks to the description.
#define KORVANE_CM_MODULE_STATE(DESC)                                                                           \
  namespace {                                                                                                  \
  CmModuleState g_cm_state;                                                                                    \
  int CmThunkCheck(CmSyntaxCandidate* candidate) { return (DESC).syntax.check((DESC), candidate); }            \
  int CmThunkScore(int32_t, const int32_t* f12, int32_t, const int32_t* f13, CmCharContext* context,           \
                   int32_t* scores) {                                                                          \
    return (DESC).score((DESC), g_cm_state, f12, f13, context, scores);                                       \
  }                                                                                                            \
  int CmThunkStep(CmReadcharState* s, CmCharContext* context, CmReadcharRequest* request) {                    \
    return (DESC).readchar.procedure((DESC), g_cm_state, s, context, request);                                \
  }                                                                                                            \
  const CmCallbacks kCmCallbacks = {CmThunkCheck, CmThunkScore, CmThunkStep};                                  \
  }

// The finalisation and version exports.
#define KORVANE_CM_MODULE_BASE_EXPORTS(CC, DESC)                                                                \
  extern "C" KORVANE_CM_EXPORT int CmFinalize_##CC(void) { return CmModuleFinalize(&g_cm_state); }             \
  extern "C" KORVANE_CM_EXPORT const char* CmGetVersion_##CC(const char** major, const char** minor,           \
                                                             const char** build, const char** description) {   \
    return CmModuleVersion((DESC), major, minor, build, description);                                         \
  }

// The three exports besides the initialisation.
#define KORVANE_CM_MODULE_EXPORTS(CC, DESC)                                                                     \
  KORVANE_CM_MODULE_BASE_EXPORTS(CC, DESC)                                                                     \
  extern "C" KORVANE_CM_EXPORT int CmGetLocalizedChar_##CC(int32_t character, uint16_t* out) {                 \
    return CmModuleLocalizedChar(character, out);                                                             \
  }

// Binds a description to the four exports and the record callbacks of module CC.
#define KORVANE_CM_MODULE(CC, DESC)                                                                             \
  KORVANE_CM_MODULE_STATE(DESC)                                                                                \
  extern "C" KORVANE_CM_EXPORT int CmInitialize_##CC(const char*, const CmEngineCallbacks*,                    \
                                                     const char** module_version, const CmModelSet** models) { \
    return CmModuleInitialize((DESC), kCmCallbacks, &g_cm_state, module_version, models);                     \
  }                                                                                                            \
  KORVANE_CM_MODULE_EXPORTS(CC, DESC)

// A module without the localized-character export (its build names NO_LOCALIZED_CHAR).
#define KORVANE_CM_MODULE_WITHOUT_LOCALIZED_CHAR(CC, DESC)                                                      \
  KORVANE_CM_MODULE_STATE(DESC)                                                                                \
  extern "C" KORVANE_CM_EXPORT int CmInitialize_##CC(const char*, const CmEngineCallbacks*,                    \
                                                     const char** module_version, const CmModelSet** models) { \
    return CmModuleInitialize((DESC), kCmCallbacks, &g_cm_state, module_version, models);                     \
  }                                                                                                            \
  KORVANE_CM_MODULE_BASE_EXPORTS(CC, DESC)

// The same with the older three-argument initialisation (engine interface version, module
// interface version, model set), which the engine calls after a four-argument call has
// handed back no model set.
#define KORVANE_CM_MODULE_OLDER(CC, DESC)                                                                       \
  KORVANE_CM_MODULE_STATE(DESC)                                                                                \
  extern "C" KORVANE_CM_EXPORT int CmInitialize_##CC(const char*, const char** module_version,                 \
                                                     const CmModelSet** models) {                             \
    return CmModuleInitialize((DESC), kCmCallbacks, &g_cm_state, module_version, models);                     \
  }                                                                                                            \
  KORVANE_CM_MODULE_EXPORTS(CC, DESC)
