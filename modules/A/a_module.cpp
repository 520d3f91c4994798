// Austria: a district code of one to three letters, the emblem of the province, a dash or the f mark, and one or two groups; the mark-position layout checks.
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
const CmFontEntry kFonts[] = {{"NORMAL", "A-font1"}};

const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The styles below use indices 0 to 7, three for the first style and one for each of the other
// five, so a shorter picture table must not compile.
static_assert(cm_data::kPictureCount == 8, "A has 8 example pictures");

// Unused picture slots are null. The number of styles is repeated by hand in kCountry and has to
// change with this table.
const CmPlateStyle kStyles[] = {
    {"Passenger_standard_1", ":Passenger_standard_1:Standard passenger plate [520 x 120 mm, black on white]", "A", "NORMAL", "NORMAL", {Picture(0), Picture(1), Picture(2)}, "BLACK", "WHITE", "L DDDD L, LL DDD LL",
     "FRONT_AND_REAR", 520, 120, 1, 1},
    {"Trailer_standard_1", ":Trailer_standard_1:-Trailer plate [520 x 120 mm, black on white]", "A", "NORMAL", "NORMAL", {Picture(3), nullptr, nullptr}, "BLACK", "WHITE", "LL DDD LL",
     "REAR", 520, 120, 1, 1},
    {"Garage_1", ":Garage_1:-Dealer plate [520 x 120 mm, white on blue]", "A", "NORMAL", "NORMAL", {Picture(4), nullptr, nullptr}, "WHITE", "BLUE", "LL-DDDD",
     "FRONT_AND_REAR", 520, 120, 1, 0},
    {"Passenger_personalized_1", ":Passenger_personalized_1:-Personalised plate [520 x 120 mm, black on white]", "A", "NORMAL", "NORMAL", {Picture(5), nullptr, nullptr}, "BLACK", "WHITE", "L LLLL D, LL LLL DD",
     "FRONT_AND_REAR", 520, 120, 1, 1},
    {"Diplomatic_1", ":Diplomatic_1:-Diplomatic plate [520 x 120 mm, white on blue]", "A", "NORMAL", "NORMAL", {Picture(6), nullptr, nullptr}, "WHITE", "BLUE", "LL-DDDDD",
     "FRONT_AND_REAR", 520, 120, 1, 0},
    {"Official_1", ":Official_1:-Official plate [520 x 120 mm, black on white]", "A", "NORMAL", "NORMAL", {Picture(7), nullptr, nullptr}, "BLACK", "WHITE", "LLf DDDD",
     "FRONT_AND_REAR", 520, 120, 1, 0},
};

// The counts 1, 1 and 6 stand before the series, font and style arrays they describe; nothing
// derives them from the arrays.
const CmCountryInfo kCountry = {"Austria", "A", "A", 1, kSeries, 1, kFonts, 6, kStyles};

// ---- Mark-position layouts: units in per cent of a standard character ----
int32_t SymbolUnit(char s) {
  switch (s) {
    case '1': return 50;
    case 'I': return 25;
    case 'L': return 86;
    case 'W': return 140;
    default: return 100;
  }
}

bool IsLetter(char s) { return s >= 'A' && s <= 'Z'; }
// The test for zero comes first because strchr also finds the terminating zero, which would make
// an empty symbol an emblem.
bool IsEmblem(char s) { return s && std::strchr("bknosetvw", s) != nullptr; }

// Collects the distances of one layout for CommonTests. The layouts limit the list to
// CM_SYNTAX_MAX_LIST items, and there are fewer gaps than items, so close cannot overflow.
struct Gaps {
  int64_t close[CM_SYNTAX_MAX_LIST];
  int32_t count = 0;
  int64_t mark = 0, blank = 0;
  bool has_blank = false;
  bool measurable = true;
};

// Distance from the right edge of item a to the left edge of item b, negative when they overlap.
// The items need not be neighbours: Gap(c, 0, 2) spans the mark at 1. The subtraction is done in
// 64 bits so that extreme coordinates do not overflow.
int64_t Gap(const CmSyntaxCandidate& c, int32_t a, int32_t b, Gaps* g) {
  const CmCharBox* x = CmItemBox(c, a);
  const CmCharBox* y = CmItemBox(c, b);
  if (!x || !y) {
    g->measurable = false;  // a measured item without its box: the layout cannot be judged
    return 0;
  }
  return static_cast<int64_t>(y->left) - x->right;
}

// Adds the gaps between neighbours from item from to item to. With from equal to to, a group of
// one character, it adds none.
void Close(const CmSyntaxCandidate& c, int32_t from, int32_t to, Gaps* g) {
  for (int32_t i = from; i < to; ++i) g->close[g->count++] = Gap(c, i, i + 1, g);
}

// The common tests: widths, close gaps, the gap across the mark and (emblem) across '_'.
int CommonTests(const CmSyntaxCandidate& c, const Gaps& g) {
  if (!g.measurable) return 0;
  const int32_t n = c.list_count;
  int64_t widths = 0, units = 0;
  for (int32_t i = 0; i < n; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      widths += static_cast<int64_t>(b->right) - b->left;
      units += SymbolUnit(CmItemSymbol(c, i));
    }
  // Guards the division when no item has a box.
  if (units <= 0) return 0;
  const int64_t w = widths * 100 / units;
  // Box units within [low, high] per cent of W, up to the box error.
  auto fits = [&](int64_t v, int64_t low, int64_t high) {
    // With W = 50 the mark gap may run from 50 to 115 and a close gap from -10 to 27 (27.5 cut
    // off), before the box error is allowed for.
    return CmWithinBoxError(v, CmBoxError(c), low * w / 100, high * w / 100, [](int64_t x) { return x; });
  };
  for (int32_t i = 0; i < n; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      // Deviation from the expected width. With W = 50 a 'W' should be 70 wide; a box of 80 gives
      // 10, within the limit of 15.
      const int64_t d = (static_cast<int64_t>(b->right) - b->left) - SymbolUnit(CmItemSymbol(c, i)) * w / 100;
      if (!fits(d, -30, 30)) return 0;
    }
  for (int32_t k = 0; k < g.count; ++k)
    if (!fits(g.close[k], -20, 55)) return 0;
  if (!fits(g.mark, 100, 230)) return 0;
  if (g.has_blank && !fits(g.blank, 30, 100)) return 0;
  return 1;
}

// Expects one or two letters, an emblem, a group, '_' and a second group. For W, w, 1, 2, 3, _, A
// the mark gap runs from item 0 to 2, the close gaps cover items 2 to 4, and the blank gap runs
// from item 4 to 6.
int CheckEmblemLayout(const CmSyntaxCandidate& c) {
  const int32_t n = c.list_count;
  if (n < 4 || n > CM_SYNTAX_MAX_LIST) return 0;
  if (!IsEmblem(CmItemSymbol(c, 1)) && !IsEmblem(CmItemSymbol(c, 2))) return 0;
  Gaps g;
  int32_t start;
  // Emblems are lower-case symbols and IsLetter accepts capitals, so item 1 tells a one-letter
  // code from a two-letter one.
  if (!IsLetter(CmItemSymbol(c, 1))) {
    g.mark = Gap(c, 0, 2, &g);
    start = 2;
  } else {
    Close(c, 0, 1, &g);
    g.mark = Gap(c, 1, 3, &g);
    start = 3;
  }
  int32_t k = start;
  while (k < n && CmItemSymbol(c, k) != '_') ++k;
  // If no '_' was found k equals n, so the first test covers both a missing blank and one at the
  // very end.
  if (k >= n - 1 || k == start) return 0;  // no blank, or no group on one of its sides
  Close(c, start, k - 1, &g);
  g.blank = Gap(c, k - 1, k + 1, &g);
  g.has_blank = true;
  Close(c, k + 1, n - 1, &g);
  return CommonTests(c, g);
}

// The dash is expected at item 2, after two characters. The minimum of four items guarantees that
// item 3 exists for the gap across it.
int CheckDashLayout(const CmSyntaxCandidate& c) {
  const int32_t n = c.list_count;
  if (n < 4 || n > CM_SYNTAX_MAX_LIST || CmItemSymbol(c, 2) != '-') return 0;
  Gaps g;
  Close(c, 0, 1, &g);
  g.mark = Gap(c, 1, 3, &g);
  Close(c, 3, n - 1, &g);
  return CommonTests(c, g);
}

int CheckFMarkLayout(const CmSyntaxCandidate& c) {
  const int32_t n = c.list_count;
  if (n < 3 || n > CM_SYNTAX_MAX_LIST || (CmItemSymbol(c, 1) != 'f' && CmItemSymbol(c, 2) != 'f')) return 0;
  Gaps g;
  if (!IsLetter(CmItemSymbol(c, 1))) {
    g.mark = Gap(c, 0, 2, &g);
    Close(c, 2, n - 1, &g);
  } else {
    // Three items are enough after a one-letter code, but here the gap reaches item 3.
    if (n < 4) return 0;
    Close(c, 0, 1, &g);
    g.mark = Gap(c, 1, 3, &g);
    Close(c, 3, n - 1, &g);
  }
  return CommonTests(c, g);
}

// One fitting layout is enough. The reading box is written only after acceptance, so a refused
// candidate is left as it was.
int CheckAustria(const CmModuleDesc&, CmSyntaxCandidate* c) {
  if (!CheckEmblemLayout(*c) && !CheckDashLayout(*c) && !CheckFMarkLayout(*c)) return 0;
  CmWriteReadingBox(c);
  return 1;
}

// '0' and 'O' both take the better of their two scores.
int ScoreAustria(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* f12, const int32_t* f13,
                 CmCharContext* context, int32_t* scores) {
  CmScoreStandard(desc, state, f12, f13, context, scores);
  // Index 24 is 'O' in the class string: ten digits, then 'A' at 10 and 'O' 14 places on. With
  // scores of 300 and 700 both become 700. The count is tested first so that a shorter table is
  // not read past its end.
  if (state.class_count > 24) scores[0] = scores[24] = scores[0] > scores[24] ? scores[0] : scores[24];
  return 0;
}


static_assert(cm_data::kClassCount == 47 && cm_data::kStateCount == 122 && cm_data::kAcceptingCount == 25,
              "A automaton: 47 classes, 122 states, 25 accepting");

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "A networks are variants B and B");
// 36 must also match the length of the class string and declared_outputs in kDesc, since outputs
// are matched to characters by index.
static_assert(cm_data::kNet12Outputs == 36 && cm_data::kNet13Outputs == 36, "A networks have 36 outputs");
static_assert(std::size(cm_data::kNet12Weights) + std::size(cm_data::kNet13Weights) == 5652,
              "A holds 5652 weight and bias ints");

// The name is the country code and the font name from kFonts joined by a colon; font_count in
// kDesc gives its length.
const char* const kFontNames[] = {"A:NORMAL"};

// Ties the tables and functions above together for the engine. The version appears both as one
// text and in separate parts, which have to be changed together.
const CmModuleDesc kDesc = {
    .code = "A",
    .version_text = "5.1.9 (built on Feb  3 2009 09:47:00)",
    .version_major = "5",
    .version_minor = "1",
    .version_build = "9",
    .version_description = "Austrian country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CheckAustria,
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
    .neural = {.code = "A",
               .description = "Austrian neural font model based on features F12 and F13. The networks are taken from exp13.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
               .declared_outputs = 36,
               .net12 = {48, 36, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 36, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = ScoreAustria,
    .readchar = {.code = "A",
                 .description = "Austrian model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = CmReadcharSinglePass,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "",
                 .second_alternative = CmSecondAlternative::kZeroOrO,
                 .last_step = 2,
                 .score_tenths = 0},
};

}  // namespace

KORVANE_CM_MODULE(A, kDesc)
