// Algeria: three digit groups joined by dashes, the serial number, the category and year, and the province; the digit-group layout check.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "DZ-font1"}};

// The index is not checked, so a caller must keep it below kPictureCount. The pointer leads into
// the cm_data array; a style that holds it does not own the picture.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles below ask for pictures 0 to 2, so a count of 3 keeps those indexes inside the array,
// and the build stops when the picture set changes size.
static_assert(cm_data::kPictureCount == 3, "DZ has 3 example pictures");

// An image's place among the three slots matters, so an empty slot holds nullptr and later
// pictures are not moved up. P2 has its one picture, the grey one, in the second slot.
const CmPlateStyle kStyles[] = {
    {"P1", "+1standard plate [520 x 110 mm, black on white, front and rear]", "DZ", "NORMAL", "NORMAL", {Picture(0), Picture(1), nullptr}, "BLACK", "WHITE", "DDDDD-DDD-DD, DDDDD-DD-DD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"P2", "-2two-line plate [275 x 200 mm, black on white, rear]", "DZ", "NORMAL", "NORMAL", {nullptr, Picture(2), nullptr}, "BLACK", "WHITE", "DDDDD-DDD-DD",
     "REAR", 275, 200, 2, 1},
};

// Each count is typed by hand before the array it measures. A new style needs the 2 raised as
// well, or code that goes by the count will not reach it; a count above the array's length would
// lead past its end.
const CmCountryInfo kCountry = {"Algeria", "DZ", "DZ", 1, kSeries, 1, kFonts, 2, kStyles};


static_assert(cm_data::kClassCount == 18 && cm_data::kStateCount == 39 && cm_data::kAcceptingCount == 1,
              "DZ automaton: 18 classes, 39 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "DZ networks are variants B and B");
// The 11 has to agree with kDesc, which repeats it as a literal in net12, net13 and
// declared_outputs. It is also the number of labels, 0 to 9 and A, and of characters in
// class_string, in the same order.
static_assert(cm_data::kNet12Outputs == 11 && cm_data::kNet13Outputs == 11, "DZ networks have 11 outputs");
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 4102,
              "DZ holds 4102 weight and bias ints");

const char* const kFontNames[] = {"DZ:NORMAL"};

// The pointers lead to objects of static storage duration, so they stay valid while the module is
// loaded. The row and spacing pointers are null because the digit-group check is given no table
// from here.
const CmModuleDesc kDesc = {
    .code = "DZ",
    .version_text = "1.1.1 (built on Dec 16 2005 11:32:50)",
    .version_major = "1",
    .version_minor = "1",
    .version_build = "1",
    .version_description = "Algerian country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxDigitGroups,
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
    .neural = {.code = "DZ",
               .description = "DZ neural font model based on features F12 and F13. The networks are taken from exp22.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A",
               .class_string = "0123456789A",
               .declared_outputs = 11,
               .net12 = {48, 11, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 11, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "DZ",
                 .description = "Algerian model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// Placed after the unnamed namespace closes, since names declared inside it have internal linkage;
// kDesc can still be named here because it belongs to the same translation unit.
KORVANE_CM_MODULE(DZ, kDesc)
