// The complementary module for plates of countries without a module of their own:
// any string of 5 to 15 digits and letters, read with an omni-font model of every
// digit and letter; every reading is kept.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};
// Style P1 points to picture 0, the one entry this table must have.
static_assert(cm_data::kPictureCount == 1, "X_XX has one example picture");

// The spaces in the syntax text show possible groupings for display only; the automaton has no
// class for a blank and judges the characters alone.
const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate", "X_XX", "NORMAL", "NORMAL", {&cm_data::kPictures[0], nullptr, nullptr}, "DARK",
     "LIGHT",
     "XXXX, X XXX, XX XX, XXX X, X   X   XX, X  X      X X, XXX      X, X      X     X      X, ..., XXXXX, X "
     "XXXX, XX XX  X, ..., XXXXXXXXXXXXXXX, X XXX  XXX X  X  XXX XX   X",
     "FRONT_AND_REAR", 520, 110, 1, 0},
};

// The counts before kSeries, kFonts and kStyles are written by hand and have to follow any change
// of those arrays.
const CmCountryInfo kCountry = {"X_XX", "X_XX", "X_XX", 1, kSeries, 1, kFonts, 1, kStyles};

// ---- Syntax: a chain of 16 states over the 36 classes, accepting 5 to 15 characters ----
static_assert(cm_data::kClassCount == 36 && cm_data::kStateCount == 16 && cm_data::kAcceptingCount == 11,
              "X_XX automaton: 36 classes, 16 states, 11 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "X_XX networks are variant B");
// One output for each digit and letter: '0' and 'O' are told apart here, so no shared label or
// second shape is needed.
static_assert(cm_data::kNet12Outputs == 36 && cm_data::kNet13Outputs == 36, "X_XX networks have 36 outputs");
// Only the sum of both arrays is held, so a value moved from one to the other would still pass.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5652,
              "X_XX holds 5652 weight and bias ints");

const char* const kFontNames[] = {"X_XX:NORMAL"};

// The check works without syntax rows or a geometry variant, which is why those pointers are null
// and the automaton alone limits the length. Labels and class_string run in the same order, so
// output 10 is 'A' in both; reordering one without the other would misname the readings. With
// score_tenths at 7 a score of 999 is put out as 699, while the unscaled score stays beside it in
// the alternative. As second_alternative is kNone, the reader hands on one symbol for each
// character, and look-alikes such as '0' and 'O' are settled later by the syntax check, from their
// neighbours.
const CmModuleDesc kXxx = {
    .code = "X_XX",
    .version_text = "1.1.5 (built on Oct 26 2006 12:05:09)",
    .version_major = "1",
    .version_minor = "1",
    .version_build = "5",
    .version_description = "Complementary country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxLookAlikes,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "X_XX",
               .description = "Neural omni-font model based on features F12 and F13. The networks are trained on "
                              "characters from B/D/NL.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
               .declared_outputs = 36,
               .net12 = {48, 36, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 36, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "X_XX",
                 .description = "X_XX model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 2,
                 .score_tenths = 7},
};

}  // namespace

// The macro makes the record available under the module's code, and has to follow the definition
// of kXxx that it uses.
KORVANE_CM_MODULE(X_XX, kXxx)
