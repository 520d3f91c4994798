// Luxembourg: four or five digits, or letters and digits with a blank or the diplomatic star between; the character-model check with its two models.
#include <cstring>
#include <iterator>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The id "1" ties three places together: the font field of the style rows, this record, and the
// "L:1" in kFontNames. Change it in all three.
const CmFontEntry kFonts[] = {{"1", "font1"}};

// Gives the address of a catalogue picture without a range check. The index must stay between 0
// and 7, which the assertion on kPictureCount keeps true for the calls in kStyles.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 8, "L has 8 example pictures");

// Nine styles share eight pictures: Military_1 has three null image slots, so a reader of
// images[0] must test for null. The syntax text can hold several layouts, separated by a comma and
// a blank, as in "DDDD, DDDDD, LL DDDD".
const CmPlateStyle kStyles[] = {
    {"Standard_1", "+1standard plate [520 x 110 mm, black on yellow, front and rear]", "L", "NORMAL", "1", {Picture(0), nullptr, nullptr}, "BLACK", "YELLOW", "DDDD, DDDDD, LL DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 1},
    {"Former_issue_1", "-2former issue [520 x 110 mm, black on yellow, front and rear]", "L", "NORMAL", "1", {Picture(1), nullptr, nullptr}, "BLACK", "YELLOW", "DDDD, DDDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Passenger_diplomatic_1", "-3diplomatic plate [520 x 110 mm, black on yellow, front and rear]", "L", "NORMAL", "1", {Picture(2), nullptr, nullptr}, "BLACK", "YELLOW", "LL*DDD, LL*LDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Passenger_diplomatic_2", "-3diplomatic plate, long number [520 x 110 mm, black on yellow, front and rear]", "L", "NORMAL", "1", {Picture(3), nullptr, nullptr}, "BLACK", "YELLOW", "LL*DD-LD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Passenger_diplomatic_twoline_1", "-3two-line diplomatic plate [340 x 210 mm, black on yellow, rear]", "L", "NORMAL", "1", {Picture(4), nullptr, nullptr}, "BLACK", "YELLOW", "LL*D, LL*LD",
     "REAR", 340, 210, 2, 0},
    {"Passenger_twoline_1", "-4two-line passenger plate [340 x 210 mm, black on yellow, rear]", "L", "NORMAL", "1", {Picture(5), nullptr, nullptr}, "BLACK", "YELLOW", "DDDD, LL DDD",
     "REAR", 340, 210, 2, 1},
    {"Export_1", "-5export plate [520 x 110 mm, black on white, front and rear]", "L", "NORMAL", "1", {Picture(6), nullptr, nullptr}, "BLACK", "WHITE", "L DDDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Military_1", "-6military plate [520 x 110 mm, black on yellow, front and rear]", "L", "NORMAL", "1", {nullptr, nullptr, nullptr}, "BLACK", "YELLOW", "LL DDD",
     "FRONT_AND_REAR", 520, 110, 1, 0},
    {"Moped_standard_1", "-7moped plate [100 x 175 mm, black on yellow, rear]", "L", "NORMAL", "1", {Picture(7), nullptr, nullptr}, "BLACK", "YELLOW", "DDDD",
     "REAR", 100, 175, 2, 0},
};

// The counts 1, 1 and 9 are typed by hand beside their arrays. A new style row needs the 9 raised
// with it, or it stays outside the count; a count above the array size would let a reader run past
// the end.
const CmCountryInfo kCountry = {"Luxembourg", "L", "L", 1, kSeries, 1, kFonts, 9, kStyles};

// ---- Two character models, in 1/10 mm and used in per cent of 450; they differ in '1' ----
const CmSpacingEntry kModel1[] = {{'1', 60, 300, 60}, {'_', 0, 165, 0}, {0, 60, 450, 60}};
// In whole per cent of 450 the '1' is 48 wide here and 66 in kModel1, while the margin of 60 is 13
// in both. The row with symbol 0 serves the characters that have no row of their own.
const CmSpacingEntry kModel2[] = {{'1', 60, 220, 60}, {'_', 0, 165, 0}, {0, 60, 450, 60}};
// The wide model. For six boxes 1000 wide, one of them a '1', the widths add up to 5 * 100 + 66 =
// 566 per cent, so W is 6000 / 5.66 = 1060. The '1' then measures 94 against 66, which is 28 off
// and within 30.
const CmCharacterModels kCharacterModels1 = {kModel1, 450, 30, 30, 30};
// The narrow model on the same six boxes: 5 * 100 + 48 = 548 per cent, W is 1094, and the '1'
// measures 91 against 48. That is 43 off and beyond 30, so this model refuses what the wide one
// accepts.
const CmCharacterModels kCharacterModels2 = {kModel2, 450, 30, 30, 30};

// The layout text: 'd' a boxed digit, 'l' another boxed symbol, an unboxed item itself.
bool LayoutIs(const CmSyntaxCandidate& c, const char* text) {
  const int32_t n = c.list_count;
  // The range test comes before the loop because the count is used as an index into the candidate.
  // Equal lengths also mean that text[i] stays inside the string.
  if (n < 0 || n > CM_SYNTAX_MAX_LIST || n != static_cast<int32_t>(std::strlen(text))) return false;
  for (int32_t i = 0; i < n; ++i) {
    const char s = CmItemSymbol(c, i);
    // The box is asked first, so an inserted blank, star or hyphen stands for itself. The reading
    // AB_1234 gives "ll_dddd", and CD*12-A3 gives "ll*dd-ld".
    const char t = !CmItemBox(c, i) ? s : (s >= '0' && s <= '9') ? 'd' : 'l';
    if (t != text[i]) return false;
  }
  return true;
}

// Kept when either model fits; the narrow model never judges two letters, the blank and
// four digits (both are always run).
int CheckLuxembourg(const CmModuleDesc&, CmSyntaxCandidate* c) {
  // With the layout "ll_dddd" the && ends before the spacing call and second is false, so the wide
  // model alone decides. A '1' 300 wide among characters of 1000 shows the effect: it is 33 off in
  // the wide model and 16 off in the narrow one, so AB_1234 is refused while the same boxes
  // without the blank are kept.
  const bool second = !LayoutIs(*c, "ll_dddd") && CmCheckReadingSpacing(kCharacterModels2, *c);
  const bool first = CmCheckReadingSpacing(kCharacterModels1, *c);
  if (!first && !second) return 0;
  // Reached only by a kept reading; a refused one returns 0 before its plate box is written.
  CmWriteReadingBox(c);
  return 1;
}


static_assert(cm_data::kClassCount == 37 && cm_data::kStateCount == 28 && cm_data::kAcceptingCount == 7,
              "L automaton: 37 classes, 28 states, 7 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kA,
              "L networks are variants B and A");
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "L networks have 34 outputs");
// This compares the sum of both weight arrays, so it does not notice ints that moved from one
// array to the other.
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5528,
              "L holds 5528 weight and bias ints");

const char* const kFontNames[] = {"L:1"};

// Recognition rests on the networks alone: font_model is null, font_list is empty and the readchar
// procedure is the shared single pass. kSecondAlternative::kNone lets one symbol out, so '0' at
// 700 beats 'D' at 600 and 'D' is dropped. The syntax check uses the two character models through
// CheckLuxembourg, which is why the rows and character_models fields stay null.
const CmModuleDesc kDesc = {
    .code = "L",
    .version_text = "5.3.4 (built on Jan 15 2009 17:50:14)",
    .version_major = "5",
    .version_minor = "3",
    .version_build = "4",
    .version_description = "Luxembourgian module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CheckLuxembourg,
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
    .neural = {.code = "L",
               .description = "Luxembourg neural font model based on features F12 and F13. Networks version 1.1.0. Data from country specific icds (bit more data then v1.0.0) and clean master icds. Master icds contain old fc isolated chars, country specific data made with new fc. Not much clean data was available.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "L",
                 .description = "Luxembourg model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 3,
                 .score_tenths = 0},
};

}  // namespace

// Used outside the unnamed namespace, because whatever is defined inside it has internal linkage
// and could not be reached by the engine.
KORVANE_CM_MODULE(L, kDesc)
