// Indiana: the county number, a small series letter and digits, and the truck and trailer numbers;
// the first fitting layout row of the plate's polarity with pair deviations within 6.6 mm.
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The plate styles refer to this font by the key NORMAL, and kFontNames repeats it behind the
// module code, so a renamed key has to change in all three places.
const CmFontEntry kFonts[] = {{"NORMAL", "font1"}};

// Gives a pointer into the static picture table, so nothing is copied or owned. The address is
// formed without a range check, so i has to lie between 0 and kPictureCount - 1.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles use the indexes 0 to 8 by position. Stopping the build on another count forces
// whoever changes the picture set to recheck those indexes.
static_assert(cm_data::kPictureCount == 9, "USA_IN has 9 example pictures");

// A pattern cell may hold several formats separated by commas, with D for a digit and L for a
// letter. The plate size stands both in the description text and in the two numbers after REAR, so
// a change of size has to touch both. InGodWeTrust is the one style without a picture and has
// three null pointers instead.
const CmPlateStyle kStyles[] = {
    {"passenger", ":passenger:Passenger plate, county number, small series letter and digits [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(0), nullptr, nullptr}, "BLUE", "WHITE", "DD L DDDD, DD L DDD",
     "REAR", 305, 152, 1, 1},
    {"disabled", ":disabled:-Plate of the disabled [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(1), nullptr, nullptr}, "BLUE", "WHITE", "D L DDDD, D L DDD",
     "REAR", 305, 152, 1, 1},
    {"motorcycle", ":motorcycle:-Motorcycle plate [178 x 102 mm, blue on white]", "USA_NJ", "NORMAL", "NORMAL", {Picture(2), nullptr, nullptr}, "BLUE", "WHITE", "DD L DDD",
     "REAR", 178, 102, 1, 1},
    {"truck", ":truck:-Truck plate, six digits and the series letter [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDD L",
     "REAR", 305, 152, 1, 0},
    {"apportioned_power", ":apportioned_power:-Apportioned power unit plate [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "BLUE", "WHITE", "DDDDD L",
     "REAR", 305, 152, 1, 0},
    {"apportioned_semi_trailer", ":apportioned_semi_trailer:-Apportioned semi-trailer plate [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDDL",
     "REAR", 305, 152, 1, 0},
    {"bus_commercial", ":bus_commercial:-Commercial bus plate [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "BLUE", "WHITE", "DDDDDL",
     "REAR", 305, 152, 1, 0},
    {"specialty", ":specialty:-Specialty plate [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLUE", "WHITE", "DDLDDD, DDLDDDD",
     "REAR", 305, 152, 1, 0},
    {"vanity", ":vanity:-Personalised plate [305 x 152 mm, blue on white]", "USA_IN", "NORMAL", "NORMAL", {Picture(8), nullptr, nullptr}, "BLUE", "WHITE", "D LL DDD, DD LL DDD",
     "REAR", 305, 152, 1, 0},
    {"InGodWeTrust", ":InGodWeTrust:-In God We Trust plate [305 x 152 mm, black on white]", "USA_IN", "NORMAL", "NORMAL", {nullptr, nullptr, nullptr}, "BLACK", "WHITE", "DLDDDD, DLDDD",
     "REAR", 305, 152, 1, 0},
};

// The counts 1, 1 and 10 are typed by hand next to their arrays. A new style row must also raise
// the 10, or readers that go by the count will not reach it.
const CmCountryInfo kCountry = {"USA_IN", "USA_IN", "USA_IN", 1, kSeries, 1, kFonts, 10, kStyles};

// ---- Layout rows: character models (space before, width, space after) ----
const CmSpacingEntry kSmallLetter1[] = {{'0', 500, 2300, 500}, {'1', 500, 2300, 500}, {'2', 500, 2300, 500}, {'3', 500, 2300, 500}, {'4', 500, 2300, 500}, {'5', 500, 2300, 500}, {'6', 500, 2300, 500}, {'7', 500, 2300, 500}, {'8', 500, 2300, 500}, {'9', 500, 2300, 500}, {'_', 0, 3000, 0}, {'.', 0, 1800, 0}, {0, 650, 2000, 650}};
// Differs from kSmallLetter1 only in the '.' gap, 3000 instead of 1800. A digit takes 500 + 2300 +
// 500 = 3300 and the closing entry 650 + 2000 + 650 = 3300, so digits and the small letter share
// one pitch of 33 mm although the letter is narrower.
const CmSpacingEntry kSmallLetter2[] = {{'0', 500, 2300, 500}, {'1', 500, 2300, 500}, {'2', 500, 2300, 500}, {'3', 500, 2300, 500}, {'4', 500, 2300, 500}, {'5', 500, 2300, 500}, {'6', 500, 2300, 500}, {'7', 500, 2300, 500}, {'8', 500, 2300, 500}, {'9', 500, 2300, 500}, {'_', 0, 3000, 0}, {'.', 0, 3000, 0}, {0, 650, 2000, 650}};
// Here the '.' gap has margins of its own: 800 + 2000 + 800 = 3600, against 3000 for '_', so the
// space after the letter is wider than the one before it. Two layout rows share this table, models
// 3 and 4.
const CmSpacingEntry kSmallLetter3[] = {{'0', 500, 2300, 500}, {'1', 500, 2300, 500}, {'2', 500, 2300, 500}, {'3', 500, 2300, 500}, {'4', 500, 2300, 500}, {'5', 500, 2300, 500}, {'6', 500, 2300, 500}, {'7', 500, 2300, 500}, {'8', 500, 2300, 500}, {'9', 500, 2300, 500}, {'_', 0, 3000, 0}, {'.', 800, 2000, 800}, {0, 650, 2000, 650}};
// Meant for the patterns with two letters. The letter pitch drops to 500 + 2000 + 500 = 3000, and
// both gaps are 2500.
const CmSpacingEntry kSmallLetter5[] = {{'0', 500, 2300, 500}, {'1', 500, 2300, 500}, {'2', 500, 2300, 500}, {'3', 500, 2300, 500}, {'4', 500, 2300, 500}, {'5', 500, 2300, 500}, {'6', 500, 2300, 500}, {'7', 500, 2300, 500}, {'8', 500, 2300, 500}, {'9', 500, 2300, 500}, {'_', 0, 2500, 0}, {'.', 0, 2500, 0}, {0, 500, 2000, 500}};
// The patterns that use this table contain no separators, so the closing entry decides the
// spacing: digits and letters alike take 3300.
const CmSpacingEntry kThick[] = {{'_', 0, 0, 0}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};
// An '@' position takes 0 + 2300 + 1400 = 3700 and a digit 3300. Added up, the space between the
// last '@' and the first digit is 1400 + 500 = 1900, while two digits are 1000 apart.
const CmSpacingEntry kInGodWeTrust[] = {{'@', 0, 2300, 1400}, {0, 500, 2300, 500}};
// Three layout rows use this table, Truck1, Trailer and Apportioned_Truck, so a changed width
// moves the expected spacing of all of them.
const CmSpacingEntry kTruck1[] = {{'L', 650, 2000, 650}, {'_', 0, 0, 0}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};
const CmSpacingEntry kTruck2[] = {{'0', 500, 2300, 500}, {'1', 500, 2300, 500}, {'2', 500, 2300, 500}, {'3', 500, 2300, 500}, {'4', 500, 2300, 500}, {'5', 500, 2300, 500}, {'6', 500, 2300, 500}, {'7', 500, 2300, 500}, {'8', 500, 2300, 500}, {'9', 500, 2300, 500}, {'_', 0, 1800, 0}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};
// The '_' gap adds up to 300 + 2800 + 300 = 3400, where kTruck2 has 1800. The five-digit form
// therefore expects its letter 16 mm further from the digits than the six-digit form does.
const CmSpacingEntry kTruck3[] = {{'0', 500, 2300, 500}, {'1', 500, 2300, 500}, {'2', 500, 2300, 500}, {'3', 500, 2300, 500}, {'4', 500, 2300, 500}, {'5', 500, 2300, 500}, {'6', 500, 2300, 500}, {'7', 500, 2300, 500}, {'8', 500, 2300, 500}, {'9', 500, 2300, 500}, {'_', 300, 2800, 300}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};

// Order matters, because the first fitting row is the one that gets measured. A '|' separates
// alternative patterns that share one spacing table. No row count is handed over in kDesc, so the
// null row has to stay last as the end mark.
const CmLayoutRow kLayoutRows[] = {
    {"US_IND Small letter model 1", "dd_l.dddd", 0, kSmallLetter1, 2},
    {"USA_IND Small letter model 2", "d_l.dddd", 1, kSmallLetter2, 2},
    {"USA_IND Small letter model 3", "dd_l.ddd", 3, kSmallLetter3, 2},
    {"USA_IND Small letter model 4", "d_l.ddd", 4, kSmallLetter3, 2},
    {"USA_IND Small letter model 5", "dd_ll.ddd|d_ll.ddd", 5, kSmallLetter5, 2},
    {"Pred_Thick", "ddldddd|ddlddd|dldddd|dlddd", 6, kThick, 2},
    {"InGodWeTrust", "@@@dddd", 7, kInGodWeTrust, 3},
    {"Truck1", "ddddddl|dddddl|dddddd|ddddl", 8, kTruck1, 2},
    {"Truck2", "dddddd_l", 6, kTruck2, 2},
    {"Truck3", "ddddd_l", 7, kTruck3, 2},
    {"test", "$sdddd", 8, kSmallLetter1, 3},
    {"Trailer", "$Pdddddd|$Pddddd", 9, kTruck1, 2},
    {"Apportioned_Truck", "$1$0ddddd", 9, kTruck1, 2},
    {nullptr, nullptr, 0, nullptr, 0},
};

// The layout-row check with the plate box over the extremes of the boxes: the smallest left
// and the largest right of the boxed items, the mean top and bottom.
int CheckSyntax(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  // Everything after this depends on the one row found here. If that row fails a later test the
  // candidate is rejected, and this function does not go on to another row.
  const int32_t row = CmFindLayoutRow(desc, *c);
  if (row < 0) return 0;
  const int32_t polarity = desc.syntax.layout_rows[row].polarity_class;
  const CmPlateArea* area = CmCandidateArea(*c);
  // Only polarity classes 1 and 2 restrict the plate. For them a missing area counts as a
  // mismatch, since the polarity cannot be confirmed; a row of any other class passes with or
  // without an area.
  if ((polarity == 1 || polarity == 2) && (!area || area->polarity_class != polarity)) return 0;
  CmRowSpacing spacing;
  if (!CmMeasureRowSpacing(desc, *c, row, &spacing)) return 0;
  // One pair outside the tolerance rejects the whole candidate. Spacings are in 1/100 mm, so the
  // 660 in kDesc allows 6.6 mm either way. A row with no pairs passes.
  for (int32_t k = 0; k < spacing.pair_count; ++k)
    if (!CmPairWithin(spacing, k, -desc.syntax.pair_tolerance, desc.syntax.pair_tolerance)) return 0;
  // Marks whether a box has been seen yet. The first one overwrites the left and right already in
  // plate_box, so old values cannot take part in the comparison.
  bool boxed = false;
  // The second bound keeps the index inside the fixed list size even if list_count is larger.
  // Items without a box are skipped. With boxes 120 to 150 and 80 to 110, the result is left 80
  // and right 150.
  for (int32_t i = 0; i < c->list_count && i < CM_SYNTAX_MAX_LIST; ++i)
    if (const CmCharBox* b = CmItemBox(*c, i)) {
      if (!boxed || b->left < c->plate_box[0]) c->plate_box[0] = b->left;
      if (!boxed || b->right > c->plate_box[1]) c->plate_box[1] = b->right;
      boxed = true;
    }
  // plate_box is ordered left, right, top, bottom. Top and bottom are means, so one character box
  // that is too tall shifts them only by its share.
  c->plate_box[2] = CmMeanBoxTop(*c);
  c->plate_box[3] = CmMeanBoxBottom(*c);
  return 1;
}

// Only the class count is passed on in kDesc. The state and accepting counts are held here alone,
// to catch tables that were replaced without this module being adapted.
static_assert(cm_data::kClassCount == 43 && cm_data::kStateCount == 56 && cm_data::kAcceptingCount == 11,
              "USA_IN automaton: 43 classes, 56 states, 11 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNetworkPairs == 2, "USA_IN has a second network pair for the small letters");
// kDesc writes the variants out again as literals, so these checks keep the descriptor in step
// with the weight tables.
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "USA_IN networks are variants B and B");
static_assert(cm_data::kNet12SecondVariant == CmNetVariant::kB && cm_data::kNet13SecondVariant == CmNetVariant::kA,
              "USA_IN second pair: variants B and A");
// There are 36 characters in class_string but 35 outputs, because 0 and O share the first label.
static_assert(cm_data::kNet12Outputs == 35 && cm_data::kNet13Outputs == 35, "USA_IN networks have 35 outputs");
// The second pair covers letters only: 26 less O gives the 25 characters of pair_classes.
static_assert(cm_data::kNet12SecondOutputs == 25 && cm_data::kNet13SecondOutputs == 25, "USA_IN second pair has 25 outputs");
// The check covers the sum of the four tables, not the size of each one.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) +
                      std::size(cm_data::kNet12SecondWeights) + std::size(cm_data::kNet13SecondWeights) ==
                  10560,
              "USA_IN holds 10560 weight and bias ints");

const char* const kFontNames[] = {"USA_IN:NORMAL"};

// CheckSyntax gets its rows and tolerance back through this descriptor, so layout_rows and
// pair_tolerance belong with that function; rows stays null because it is not used there. The
// designated initialisers must keep the order in which the structs declare their members.
const CmModuleDesc kDesc = {
    .code = "USA_IN",
    .version_text = "5.0.11 (built on Sep 25 2008 16:48:59)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "11",
    .version_description = "USA - Indiana country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CheckSyntax,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = kLayoutRows,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 1,
               .pair_tolerance = 660,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = nullptr,
    .neural = {.code = "USA_IN",
               .description = "Neural model based on features F12 and F13. The networks are trained on characters from USA_IL 0-9.The letters are trained with the omni font icds, O and 0 are combined",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
               .declared_outputs = 35,
               .net12 = {48, 35, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 35, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr,
               .pair12 = {48, 25, CmNetVariant::kB, cm_data::kNet12SecondWeights},
               .pair13 = {64, 25, CmNetVariant::kA, cm_data::kNet13SecondWeights},
               .pair_classes = "ABCDEFGHIJKLMNPQRSTUVWXYZ"},
    .score = CmScoreSmallLetters,
    .readchar = {.code = "USA_IN",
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

// Stands outside the unnamed namespace and is the single use of kDesc, through which the tables
// above are reached.
KORVANE_CM_MODULE(USA_IN, kDesc)
