// Alabama: a county number of one or two digits, a letter, digits and letters; the layout-row check with its character models.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// "NORMAL" is repeated in every style row and in "USA_AL:NORMAL" below, so a new name must be
// carried through to those places too.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// Does no range check; the indexes written in the style rows have to stay below the count asserted
// next. It is not constexpr, so the style table may be filled when the module is loaded and not at
// compile time. Code that runs during static initialization elsewhere should not count on finding
// the rows filled.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The style rows use Picture(0) to Picture(26), one picture each, so 27 is exactly what they need.
// With fewer pictures the last rows would point past the array; the build stops instead.
static_assert(cm_data::kPictureCount == 27, "USA_AL has 27 example pictures");

// D is a digit and L a letter. The layouts come in pairs for a county number of one or two digits:
// DLDDDL and DDLDDDL differ only in the leading D. The full-size plates, 305 x 152 mm, list six
// layouts. The five motorcycle styles, 178 x 102 mm, list only the two with four digits after the
// first letter, DLDDDDL and DDLDDDDL. A row is tied to its picture by the index it passes and not
// by its position, so moving rows does not change their pictures.
const CmPlateStyle kStyles[] = {
    {"passenger", "+1passenger plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"antique_vehicle", "-2antique vehicle plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"antique_motorcycle", "-2antique motorcycle plate [178 x 102 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "RED", "WHITE", "DLDDDDL, DDLDDDDL",
     "REAR", 178, 102, 1, 1},
    {"vintage_vehicle", "-2vintage vehicle plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"apportioned", "-3apportioned plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"county_owned_vehicle", "-4county owned vehicle plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"county_motorcycle", "-4county motorcycle plate [178 x 102 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "RED", "WHITE", "DLDDDDL, DDLDDDDL",
     "REAR", 178, 102, 1, 1},
    {"dealer_2006", "-5dealer plate 2006 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"dealer_2007", "-5dealer plate 2007 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"dealer_motorcycle_2006", "-5dealer motorcycle plate 2006 [178 x 102 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "RED", "WHITE", "DLDDDDL, DDLDDDDL",
     "REAR", 178, 102, 1, 1},
    {"dealer_motorcycle_2007", "-5dealer motorcycle plate 2007 [178 x 102 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(10), nullptr, nullptr}, "RED", "WHITE", "DLDDDDL, DDLDDDDL",
     "REAR", 178, 102, 1, 1},
    {"environmental_related", "-6environmental plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(11), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"farm_truck_2006", "-7farm truck plate 2006 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(12), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"farm_truck_2007", "-7farm truck plate 2007 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(13), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"fire_fighter", "-8fire fighter plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(14), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"handicapped_related", "-9handicapped plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(15), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"hearse_and_ambulance_2006", "-8hearse and ambulance plate 2006 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(16), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"hearse_and_ambulance_2007", "-8hearse and ambulance plate 2007 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(17), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"motorcycle", "-2motorcycle plate [178 x 102 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(18), nullptr, nullptr}, "RED", "WHITE", "DLDDDDL, DDLDDDDL",
     "REAR", 178, 102, 1, 1},
    {"rental_trailer_2006", "-3rental trailer plate 2006 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(19), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"rental_trailer_2007", "-3rental trailer plate 2007 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(20), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"taxi_2006", "-4taxi plate 2006 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(21), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"taxi_2007", "-4taxi plate 2007 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(22), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"semi_trailer_2006", "-3semi-trailer plate 2006 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(23), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"semi_trailer_2007", "-3semi-trailer plate 2007 [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(24), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"military_related_plates", "-6military plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(25), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
    {"university_and_college_related_plates", "-6university and college plate [305 x 152 mm, red on white, rear]", "USA_AL", "NORMAL", "NORMAL", {Picture(26), nullptr, nullptr}, "RED", "WHITE", "DLDDDL, DLDLDL, DDLDDDL, DDLDLDL, DLDDDDL, DDLDDDDL",
     "REAR", 305, 152, 1, 1},
};

// The 27 is the length of kStyles written by hand. The assert above counts pictures and not
// styles, so a row added or removed has to be matched here. The two 1s belong to the series and
// font arrays in the same way.
const CmCountryInfo kCountry = {"USA_AL", "USA_AL", "USA_AL", 1, kSeries, 1, kFonts, 27, kStyles};

// ---- Layout row: character models (space before, width, space after) ----
const CmSpacingEntry kModels[] = {{'1', 892, 1540, 1292}, {0, 362, 3000, 362}};

// Four patterns cover the six layouts of the styles: x stands at the place where they have either
// a digit or a letter, so DLDDDL and DLDLDL both fall under dldxdl. One table of models serves all
// four. Its two cells have the same total, 892 + 1540 + 1292 = 3724 and 362 + 3000 + 362 = 3724,
// so a '1' does not change the pitch. Its centre lies at 1662 in the cell and that of the default
// entry at 1862, so a '1' sits 200 further left. The null row ends the table, as no row count is
// passed on.
const CmLayoutRow kLayoutRows[] = {
    {"Predominant", "dldxdl|ddldxdl|dlddddl|ddlddddl", 0, kModels, 0},
    {nullptr, nullptr, 0, nullptr, 0},
};


// Ties the module to the automaton tables in cm_data.h. Of the three numbers only the class count
// reaches the descriptor, so a change in the states or accepting entries would otherwise pass
// without notice.
static_assert(cm_data::kClassCount == 37 && cm_data::kStateCount == 18 && cm_data::kAcceptingCount == 1,
              "USA_AL automaton: 37 classes, 18 states, 1 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "USA_AL networks are variants B and A");
static_assert(cm_data::kNet12Outputs == 33 && cm_data::kNet13Outputs == 33, "USA_AL networks have 33 outputs");
// The sum runs over both weight arrays, so data made for networks of another size stops the build.
// std::size needs true arrays with a known length, so kNet12Weights and kNet13Weights cannot be
// turned into plain pointers without changing this check.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5466,
              "USA_AL holds 5466 weight and bias ints");

// Joins the module code and the font name with a colon. The readchar entry passes the length of
// this array separately as font_count = 1, so a second name needs both edits.
const char* const kFontNames[] = {"USA_AL:NORMAL"};

const CmModuleDesc kDesc = {
    .code = "USA_AL",
    .version_text = "1.0.2 (built on Jan 23 2008 16:02:24)",
    .version_major = "1",
    .version_minor = "0",
    .version_build = "2",
    .version_description = "USA - Alabama country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxLayoutRows,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = kLayoutRows,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 1,
               .pair_tolerance = 500,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_AL",
               .description = "Neural omni-font model based on features F12 and F13. The networks are trained on characters from B/D/NL.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Z",
               .class_string = "0123456789ABCDEFGHJKLMNPQRSTUVWXZ",
               .declared_outputs = 33,
               .net12 = {48, 33, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 33, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_AL",
                 .description = " readchar model",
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

// Placed outside the unnamed namespace and after kDesc, which remains visible here because names
// from an unnamed namespace can be used in the rest of the same source file. The first argument is
// the bare module code, the same text as the quoted .code fields, so a rename has to cover both
// forms.
KORVANE_CM_MODULE(USA_AL, kDesc)
