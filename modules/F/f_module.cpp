// France: the national registrations since 2009 and the departmental numbers before them; the
// pattern spacing check of the three-group layouts, with its wide second pass.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {
    {"NORMAL", "normal series"}, {"DIPLOMATIC", "diplomatic series"}, {"PROVISIONAL", "provisional series"}};
// Styles refer to these fonts by name. F_SIV belongs to the three styles since 2009 and NORMAL to
// all the others, so renaming a font means changing the styles and kFontNames too.
const CmFontEntry kFonts[] = {{"NORMAL", "F-font1"}, {"F_SIV", "F-siv2009"}};

// Returns a pointer into shared constant data and trusts the index; the count asserted next is
// what bounds it.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 12, "F has 12 example pictures");

// There are twelve pictures and twelve styles, but a style's index is not its picture's index. The
// second style takes pictures 1 and 2, which shifts the next ones by one, so the third style has
// picture 3. The sixth style has none, and from the seventh on the numbers agree again. Series and
// font are plain strings that must match entries in kSeries and kFonts; the compiler does not
// check them.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_since_2009", ":Passenger_standard_since_2009:Passenger standard plate since 2009, registration of the national series [520 x 110 mm, black on white]", "F", "NORMAL", "F_SIV", {Picture(0), nullptr, nullptr}, "BLACK", "WHITE", "LL-DDD-LL",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Passenger_standard_white_until_2009", ":Passenger_standard_white_until_2009:-Passenger front plate of the departmental series until 2009 [520 x 110 mm, black on white]", "F", "NORMAL", "NORMAL", {Picture(1), Picture(2), nullptr}, "BLACK", "WHITE", "DDD LL DD, DDDD LL DD, DDD LLL DD",
     "FRONT", 520, 110, 1, 1},
    {"Passenger_standard_yellow_until_2009", ":Passenger_standard_yellow_until_2009:-Passenger rear plate of the departmental series until 2009 [520 x 110 mm, black on yellow]", "F", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "YELLOW", "DDD LL DD, DDDD LL DD, DDD LLL DD",
     "REAR", 520, 110, 1, 1},
    {"Passenger_twoline_since_2009", ":Passenger_twoline_since_2009:-Square passenger plate since 2009 [275 x 200 mm, black on white]", "F", "NORMAL", "F_SIV", {Picture(4), nullptr, nullptr}, "BLACK", "WHITE", "LL-DDD/LL",
     "REAR", 275, 200, 2, 1},
    {"Passenger_twoline_white_until_2009", ":Passenger_twoline_white_until_2009:-Square passenger plate of the departmental series until 2009, white [275 x 200 mm, black on white]", "F", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "DDD LL/DD, DDDD LL/DD",
     "REAR", 275, 200, 2, 0},
    {"Passenger_twoline_yellow_until_2009", ":Passenger_twoline_yellow_until_2009:-Square passenger plate of the departmental series until 2009, yellow [275 x 200 mm, black on yellow]", "F", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "DDD LL/DD, DDDD LL/DD",
     "REAR", 275, 200, 2, 0},
    {"Motorcycle_twoline_since_2009", ":Motorcycle_twoline_since_2009:-Motorcycle plate since 2009 [210 x 130 mm, black on white]", "F", "NORMAL", "F_SIV", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "LL-DDD/LL",
     "REAR", 210, 130, 2, 1},
    {"Motorcycle_twoline_white_until_2009", ":Motorcycle_twoline_white_until_2009:-Motorcycle plate of the departmental series until 2009, white [210 x 130 mm, black on white]", "F", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "DDD/LL DD, DDDD/LL DD",
     "REAR", 210, 130, 2, 0},
    {"Motorcycle_twoline_yellow_until_2009", ":Motorcycle_twoline_yellow_until_2009:-Motorcycle plate of the departmental series until 2009, yellow [210 x 130 mm, black on yellow]", "F", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLACK", "YELLOW", "DDD/LL DD, DDDD/LL DD",
     "REAR", 210, 130, 2, 0},
    {"Passenger_standard_until_1993", ":Passenger_standard_until_1993:-Passenger plate of the departmental series until 1993, light on black [520 x 110 mm, silver on black]", "F", "NORMAL", "NORMAL", {Picture(9), nullptr, nullptr}, "SILVER", "BLACK", "DDD LL DD, DDDD LL DD, DDD LLL DD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Diplomatic_since_1965", ":Diplomatic_since_1965:-Diplomatic plate, orange on green [520 x 110 mm, orange on green]", "F", "DIPLOMATIC", "NORMAL", {Picture(10), nullptr, nullptr}, "ORANGE", "GREEN", "DD LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Provisional_since_1958", ":Provisional_since_1958:-Provisional plate of the WW series [520 x 110 mm, black on white]", "F", "PROVISIONAL", "NORMAL", {Picture(11), nullptr, nullptr}, "BLACK", "WHITE", "DDDD LL DD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
};

// The counts 3, 2 and 12 belong to the array that follows each of them and must be raised with it.
const CmCountryInfo kCountry = {"France", "F", "F", 3, kSeries, 2, kFonts, 12, kStyles};

// ---- Pattern spacing: three groups, units and narrow allowances in per cent ----
const CmSymbolPercent kUnits[] = {{'1', 50}, {0, 100}};
// The wide pass: a narrower 'J' and a wider 'A'.
const CmSymbolPercent kWideUnits[] = {{'1', 50}, {'J', 75}, {'A', 150}, {0, 100}};
// The entry for symbol 0 closes each of these lists and holds the value for every character not
// named, so it must come last and cannot be left out. Here it gives a '1' an allowance of 25 and
// other characters none. In kUnits the same form makes a '1' half as wide as an ordinary
// character: with W at 4000, 2000 against 4000. The wide pass leaves the '1' alone but puts a 'J'
// at 3000 and an 'A' at 6000.
const CmSymbolPercent kNarrow[] = {{'1', 25}, {0, 0}};

// Three groups each: close pairs inside a group, boundaries (10 .. 300 per cent of W) between
// groups; the wide pass follows any misfit.
const CmPatternLayout kLayouts[] = {
    {"ddlldd", {{0, 1}, {2, 3}, {4, 5}}, 3, {{1, 2, 10, 300}, {3, 4, 10, 300}}, 2, 2},
    {"ddlldl", {{0, 1}, {2, 3}, {4, 5}}, 3, {{1, 2, 10, 300}, {3, 4, 10, 300}}, 2, 2},
    {"dddlldd", {{0, 1}, {1, 2}, {3, 4}, {5, 6}}, 4, {{2, 3, 10, 300}, {4, 5, 10, 300}}, 2, 2},
    {"dddlldl", {{0, 1}, {1, 2}, {3, 4}, {5, 6}}, 4, {{2, 3, 10, 300}, {4, 5, 10, 300}}, 2, 2},
    {"ddddlldd", {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {6, 7}}, 5, {{3, 4, 10, 300}, {5, 6, 10, 300}}, 2, 2},
    {"ddddlldl", {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {6, 7}}, 5, {{3, 4, 10, 300}, {5, 6, 10, 300}}, 2, 2},
    {"ddllldd", {{0, 1}, {2, 3}, {3, 4}, {5, 6}}, 4, {{1, 2, 10, 300}, {4, 5, 10, 300}}, 2, 2},
    {"ddllldl", {{0, 1}, {2, 3}, {3, 4}, {5, 6}}, 4, {{1, 2, 10, 300}, {4, 5, 10, 300}}, 2, 2},
    {"dddllldd", {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7}}, 5, {{2, 3, 10, 300}, {5, 6, 10, 300}}, 2, 2},
    {"dddllldl", {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7}}, 5, {{2, 3, 10, 300}, {5, 6, 10, 300}}, 2, 2},
    {"lldddll", {{0, 1}, {2, 3}, {3, 4}, {5, 6}}, 4, {{1, 2, 10, 300}, {4, 5, 10, 300}}, 2, 2},
    {"ddllddd", {{0, 1}, {2, 3}, {4, 5}, {5, 6}}, 4, {{1, 2, 10, 300}, {3, 4, 10, 300}}, 2, 2},
};

// Layout patterns leave out separators, so their indexes count characters only. In "dddlldd" the
// close pairs 0-1, 1-2, 3-4 and 5-6 lie inside groups, and the boundaries 2-3 and 4-5 part ddd, ll
// and dd. Together they cover each neighbouring pair once: 4 + 2 = 7 - 1, a sum that a new layout
// should also meet. Boundaries may span 10 to 300 per cent of W, or 400 to 12000 when W is 4000.
// The close limits of -10 to 80 overlap that range, so the pattern, not the gap, tells where a
// group ends. layout_count must follow kLayouts by hand.
const CmPatternSpacing kPatternSpacing = {
    .layouts = kLayouts,
    .layout_count = 12,
    .units = kUnits,
    .narrow = kNarrow,
    .width_low = -30,
    .width_high = 40,
    .close_low = -10,
    .close_high = 80,
    .one_line_only = 0,
    .one_line_areas_only = 1,
    .symmetry = 140,
    .wide_units = kWideUnits,
};

// A regenerated automaton of another size stops the build here, so that kLayouts and the tables
// are looked at together: a new character sequence needs a layout as well as an accepting path.
static_assert(cm_data::kClassCount == 36 && cm_data::kStateCount == 57 && cm_data::kAcceptingCount == 12,
              "F automaton: 36 classes, 57 states, 12 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNetworkPairs == 2, "F has a second network pair");
// kDesc writes the variants out again as literals, and this assert compares only the data with the
// expected values. When a network changes variant, both places have to be edited.
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "F networks are variants B and B");
// The second pair mixes variants, B for net12 and A for net13, so its entries in kDesc cannot
// simply be copied from the first pair.
static_assert(cm_data::kNet12SecondVariant == CmNetVariant::kB && cm_data::kNet13SecondVariant == CmNetVariant::kA,
              "F second pair: variants B and A");
// One output fewer than the 33 characters of class_string, because 0 and Q share the label "0Q".
// The main networks therefore cannot tell these two apart.
static_assert(cm_data::kNet12Outputs == 32 && cm_data::kNet13Outputs == 32, "F networks have 32 outputs");
// One output for each character of pair_classes, "0Q": this small pair exists to separate the two
// characters that the main networks report as one class.
static_assert(cm_data::kNet12SecondOutputs == 2 && cm_data::kNet13SecondOutputs == 2, "F second pair has 2 outputs");
// The sum runs over all four weight arrays, so weights moved from one network to another would go
// unnoticed as long as the total stays 8948.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) +
                      std::size(cm_data::kNet12SecondWeights) + std::size(cm_data::kNet13SecondWeights) ==
                  8948,
              "F holds 8948 weight and bias ints");

// Lists the fonts in the same order as kFonts, each with the module code in front. font_count must
// be 2 to match.
const char* const kFontNames[] = {"F:NORMAL", "F:F_SIV"};

// Three settings work together for the shared class 0 and Q. The label list puts "0Q" first,
// CmScoreFirstClassPair is the scorer in place of CmScoreStandard, and pair12, pair13 and
// pair_classes supply the second networks for it. Moving "0Q" from the front of the list, or going
// back to the standard scorer, would break that link. The layout side depends on a pair as well:
// CmCheckSyntaxPatternSpacing works from pattern_spacing, while the tables of the other checks
// stay null. The version is held twice, as text and as the separate parts 5, 2 and 13, so both
// need changing.
const CmModuleDesc kDesc = {
    .code = "F",
    .version_text = "5.2.13 (built on Jan 26 2010 18:51:08)",
    .version_major = "5",
    .version_minor = "2",
    .version_build = "13",
    .version_description = "French country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxPatternSpacing,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = &kPatternSpacing,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "F",
               .description = "F neural font model based on features F12 and F13. The networks are taken from expF_01.",
               .label_list = "0Q,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLMNPQRSTVWXYZ",
               .declared_outputs = 32,
               .net12 = {48, 32, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 32, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr,
               .pair12 = {48, 2, CmNetVariant::kB, cm_data::kNet12SecondWeights},
               .pair13 = {64, 2, CmNetVariant::kA, cm_data::kNet13SecondWeights},
               .pair_classes = "0Q"},
    .score = CmScoreFirstClassPair,
    .readchar = {.code = "F",
                 .description = "French model",
                 .font_names = kFontNames,
                 .font_count = 2,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 1,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kOneIZeroQ,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

// Hands the finished descriptor to the module macro. kDesc has to be complete above this line, and
// its code string has to agree with the token F.
KORVANE_CM_MODULE(F, kDesc)
