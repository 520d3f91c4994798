// Belgium: letter and digit groups joined by dashes or points; a reading is verified
// against the templates of the neural symbol and of its confusable partner, and the
// syntax check tries every layout row of the reading against its widths and gaps.

#include <algorithm>
#include <cstdint>

#include "cm_data.h"
#include "cm_module.h"
#include "gap_rows.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {
    {"NORMAL", "normal series"},     {"DIPLOMATIC", "diplomatic series"}, {"TRAILER", "trailer series"},
    {"TRADE", "trade series"},       {"TAXI", "taxi series"},             {"TEMPORARY", "temporary series"},
    {"HISTORICAL", "historical series"}, {"ROYAL", "royal series"},       {"MILITARY", "military series"},
    {"OFFICIAL", "official series"}};
// The style rows below name their font and series by these ids as plain strings, so a renamed id
// must be changed there as well; the compiler does not tie them together.
const CmFontEntry kFonts[] = {{"NORMAL", "B-font-NORMAL"}, {"EUROSTYLE", "B-font-EUROSTYLE"}};

// The index is not checked here. The style rows use 0 to 23, one picture each in row order, which
// the assertion on 24 pictures covers.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 24, "B has 24 example pictures");

// The macro fixes what the B styles share: the country code, a single picture with the other two
// slots null, and the closing 1. It is undefined after the table.
#define B_STYLE(id, description, series, font, text_colour, background, syntax, mounting, w, h, rows, p0) \
  {id, description, "B", series, font, {p0, nullptr, nullptr}, text_colour, background, syntax, mounting, w, h, rows, 1}

// In the syntax text 'l' is a letter, 'd' a digit, ", " parts alternative layouts and '/' parts
// the two lines of the motorcycle plate. Each description must begin with the style id between
// colons, which the module test compares.
const CmPlateStyle kStyles[] = {
    B_STYLE("Passenger_standard_1", ":Passenger_standard_1:Standard passenger plate", "NORMAL", "NORMAL", "RED", "WHITE", "lll-ddd, ddd-lll", "FRONT_AND_REAR", 520, 110, 1, Picture(0)),
    B_STYLE("Passenger_nonstandard_1", ":Passenger_nonstandard_1:-Passenger plate of a smaller size", "NORMAL", "NORMAL", "RED", "WHITE", "lll-ddd, ddd-lll", "FRONT_AND_REAR", 340, 110, 1, Picture(1)),
    B_STYLE("Passenger_standard_2", ":Passenger_standard_2:-Front passenger plate, European size", "NORMAL", "EUROSTYLE", "RED", "WHITE", "lll-ddd, ddd-lll", "FRONT", 340, 110, 1, Picture(2)),
    B_STYLE("Passenger_standard_3", ":Passenger_standard_3:-Front passenger plate, old size", "NORMAL", "NORMAL", "RED", "WHITE", "lll-ddd", "FRONT", 340, 110, 1, Picture(3)),
    B_STYLE("Passenger_standard_4", ":Passenger_standard_4:-Front passenger plate, narrow", "NORMAL", "NORMAL", "RED", "WHITE", "lll-ddd", "FRONT", 300, 110, 1, Picture(4)),
    B_STYLE("Passenger_standard_5", ":Passenger_standard_5:-Rear passenger plate, old size", "NORMAL", "NORMAL", "RED", "WHITE", "lll-ddd", "REAR", 520, 110, 1, Picture(5)),
    B_STYLE("Passenger_standard_6", ":Passenger_standard_6:-Rear passenger plate, European size", "NORMAL", "EUROSTYLE", "RED", "WHITE", "ddd-lll", "REAR", 520, 110, 1, Picture(6)),
    B_STYLE("Trailer_standard_1", ":Trailer_standard_1:-Trailer plate", "TRAILER", "NORMAL", "RED", "WHITE", "lll-ddd", "REAR", 340, 110, 1, Picture(7)),
    B_STYLE("Trailer_standard_2", ":Trailer_standard_2:-Trailer plate, points", "TRAILER", "NORMAL", "RED", "WHITE", "l.ddd.l", "REAR", 340, 110, 1, Picture(8)),
    B_STYLE("Taxi_1", ":Taxi_1:-Taxi plate", "TAXI", "NORMAL", "RED", "WHITE", "lll-ddd", "FRONT_AND_REAR", 340, 110, 1, Picture(9)),
    B_STYLE("Passenger_oldtimer_1", ":Passenger_oldtimer_1:-Oldtimer plate", "HISTORICAL", "NORMAL", "RED", "WHITE", "l.ddd.l", "FRONT_AND_REAR", 340, 110, 1, Picture(10)),
    B_STYLE("Passenger_trade_1", ":Passenger_trade_1:-Trade plate", "TRADE", "NORMAL", "GREEN", "WHITE", "ll.ddd, ddd.ll", "FRONT_AND_REAR", 340, 110, 1, Picture(11)),
    B_STYLE("Passenger_diplomatic_1", ":Passenger_diplomatic_1:-Diplomatic plate", "DIPLOMATIC", "NORMAL", "RED", "WHITE", "ll.ddd, d.ll.dd, dd.ll.d", "FRONT_AND_REAR", 340, 110, 1, Picture(12)),
    B_STYLE("Temporary_1", ":Temporary_1:-Temporary plate", "TEMPORARY", "NORMAL", "RED", "WHITE", "lll-ddd", "FRONT_AND_REAR", 340, 110, 1, Picture(13)),
    B_STYLE("Export_1", ":Export_1:-Export plate", "TEMPORARY", "NORMAL", "RED", "WHITE", "ddd.ll", "FRONT_AND_REAR", 340, 110, 1, Picture(14)),
    B_STYLE("International_1", ":International_1:-International plate", "TEMPORARY", "NORMAL", "RED", "WHITE", "d.ll.dd, dd.ll.d", "FRONT_AND_REAR", 340, 110, 1, Picture(15)),
    B_STYLE("Official_euro_1", ":Official_euro_1:-Official plate, European size", "OFFICIAL", "EUROSTYLE", "RED", "WHITE", "d.ll.dd", "FRONT_AND_REAR", 340, 110, 1, Picture(16)),
    B_STYLE("Official_euro_2", ":Official_euro_2:-Official plate, European size, second form", "OFFICIAL", "EUROSTYLE", "RED", "WHITE", "dd.ll.d", "FRONT_AND_REAR", 340, 110, 1, Picture(17)),
    B_STYLE("Passenger_royal_1", ":Passenger_royal_1:-Royal plate", "ROYAL", "NORMAL", "RED", "WHITE", "ll.ddd", "FRONT_AND_REAR", 340, 110, 1, Picture(18)),
    B_STYLE("Passenger_government_1", ":Passenger_government_1:-Government plate", "OFFICIAL", "NORMAL", "RED", "WHITE", "ddd.ll", "FRONT_AND_REAR", 340, 110, 1, Picture(19)),
    B_STYLE("Official_shape_1", ":Official_shape_1:-Official plate of an own shape", "OFFICIAL", "NORMAL", "RED", "WHITE", "d.ll.dd", "FRONT_AND_REAR", 300, 110, 1, Picture(20)),
    B_STYLE("Motorcycle_standard_1", ":Motorcycle_standard_1:-Motorcycle plate", "NORMAL", "NORMAL", "RED", "WHITE", "l/dddd", "REAR", 175, 140, 2, Picture(21)),
    B_STYLE("Military_standard_1", ":Military_standard_1:-Military plate", "MILITARY", "NORMAL", "BLACK", "WHITE", "dddddd", "FRONT_AND_REAR", 300, 110, 1, Picture(22)),
    B_STYLE("Military_trailer_1", ":Military_trailer_1:-Military trailer plate", "MILITARY", "NORMAL", "BLACK", "WHITE", "dddddd", "REAR", 340, 110, 1, Picture(23)),
};
#undef B_STYLE
// The country record repeats 24 as a literal, so this stops the build when a row is added or
// removed without changing that number.
static_assert(sizeof kStyles / sizeof kStyles[0] == 24, "B has 24 plate styles");

// The 10 and the 2 are literals too and must follow kSeries and kFonts by hand.
const CmCountryInfo kCountry = {"Belgium", "B", "B", 10, kSeries, 2, kFonts, 24, kStyles};

// ---- Layout rows: character models (before, width, after) and ranges in per cent ----
const CmSpacingEntry kTable1[] = {{'1', 85, 255, 110}, {'I', 170, 110, 170}, {'-', 0, 0, 0}, {0, 0, 450, 0}};
// This table has no entry for '1' or 'I', so they fall to the last entry, whose symbol is 0 and
// which stands for whatever is not listed: 450 wide with nothing before or after.
const CmSpacingEntry kTable2[] = {
    {'M', 0, 600, 0}, {'W', 0, 600, 0}, {'-', 0, 0, 0}, {'.', 0, 0, 0}, {0, 0, 450, 0}};
// The narrow characters fill the same cell as the default: '1' gives 75 + 200 + 75 = 350 and 'I'
// 130 + 90 + 130 = 350. Keep these sums when changing a stroke width.
const CmSpacingEntry kTable3[] = {
    {'1', 75, 200, 75}, {'I', 130, 90, 130}, {'-', 0, 0, 0}, {'.', 0, 0, 0}, {0, 0, 350, 0}};

// After the layouts and a number come three pairs of limits, for widths, for close gaps and for
// gaps across a mark, then the nominal close and mark gaps and the character table. A reading that
// fails one row can still pass a later one with its layout: ABC.234 with characters 350 wide and
// close gaps of 100 against 150 fails the rear lll.ddd row, limit -30, and passes the front one,
// limit -50. The null row closes the table and must stay last, as no count is passed with it.
const CmGapRow kRows[] = {
    {"new font style front, all styles", "lll-ddd | l.ddd.l | ll.ddd | d.ll.dd | dd.ll.d | ddd.ll | ddd-lll", 1, -40,
     40, -120, 120, -80, 200, 232, 465, kTable1},
    {"front Mittelschrift font, all styles", "lll-ddd | l.ddd.l | ll.ddd | d.ll.dd | dd.ll.d | ddd.ll", 1, -40, 40,
     -120, 120, -80, 200, 232, 465, kTable2},
    {"lll-ddd rear", "lll-ddd", 2, -35, 35, -50, 50, -50, 200, 150, 500, kTable1},
    {"lll.ddd , lll-ddd rear", "lll.ddd|lll-ddd", 2, -30, 30, -30, 30, -30, 30, 150, 300, kTable3},
    {"lll.ddd front", "lll.ddd|lll-ddd", 1, -35, 35, -50, 35, -50, 150, 150, 300, kTable3},
    {"ll.ddd family rear", "ll.ddd | d.ll.dd | dd.ll.d | ddd.ll", 2, -30, 30, -30, 30, -30, 30, 120, 240, kTable3},
    {"ll.ddd family front", "ll.ddd | d.ll.dd | dd.ll.d | ddd.ll", 1, -35, 35, -80, 80, -80, 150, 120, 240, kTable3},
    {"l.ddd.l rear", "l.ddd.l", 2, -30, 30, -30, 30, -35, 35, 120, 240, kTable3},
    {"l.ddd.l front", "l.ddd.l", 1, -30, 30, -120, 50, -30, 170, 120, 240, kTable3},
    {"dddddd", "dddddd", 3, -35, 35, -50, 50, 0, 0, 150, 0, kTable1},
    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
};

// The motorcycle plates set the letter over the four digits: the digits are judged as a
// row of their own, the letter by its place over them.
const CmGapRow kMotorcycleDigits = {"l/dddd digits", "dddd", 2, -35, 35, -100, 100, 0, 0, 150, 0, kTable1};

// 1 when the reading is a letter wholly above four digits (the inserted point between
// them), as tall as they are within a quarter and standing over their span; the digits
// must pass their row. The plate box spans both lines.
int CheckMotorcycle(CmSyntaxCandidate* c) {
  // The six items are the letter, the point and four digits. The first item is not tested for
  // being a letter: of the layouts the automaton accepts, only l.dddd has six items with a point
  // in second place. The point must have no box, since it was inserted and not seen.
  if (c->list_count != 6 || CmItemSymbol(*c, 1) != '.' || CmItemBox(*c, 1)) return 0;
  const CmCharBox* letter = CmItemBox(*c, 0);
  if (!letter) return 0;
  // The digits are judged on a copy, so shortening and shifting the list leaves the caller's
  // candidate as it was if a later test fails.
  CmSyntaxCandidate digits = *c;
  digits.list_count = 4;
  // The sums and products below run in 64 bits, as four heights or a height times 5 could overflow
  // 32.
  int64_t left = letter->left, right = letter->right, bottom = letter->bottom, heights = 0;
  int64_t digits_left = INT64_MAX, digits_right = INT64_MIN;
  for (int32_t k = 0; k < 4; ++k) {
    digits.list[k] = c->list[k + 2];
    const CmCharBox* b = CmItemBox(*c, k + 2);
    // Coordinates grow downwards, so the letter must end before each digit begins. Equality fails
    // as well: a letter ending at 1000 over digits that start at 1000 is refused.
    if (!b || letter->bottom >= b->top) return 0;
    heights += int64_t{b->bottom} - b->top;
    digits_left = std::min<int64_t>(digits_left, b->left);
    digits_right = std::max<int64_t>(digits_right, b->right);
    bottom = std::max<int64_t>(bottom, b->bottom);
  }
  const int64_t height = int64_t{letter->bottom} - letter->top, mean = heights / 4;
  const int64_t centre = (int64_t{letter->left} + letter->right) / 2;
  // Multiplying by 4 avoids fractions. For digits 800 high the letter may be 600 to 1000 high; 400
  // and 1200 both fail. Without the test on mean, boxes of no height would pass, as 0 is neither
  // below nor above 0.
  if (mean <= 0 || height * 4 < mean * 3 || height * 4 > mean * 5) return 0;
  // Only the centre of the letter must lie over the digits, so its edges may overhang. With digits
  // from 1000 to 3250, a letter at 1000 to 1500 passes with centre 1250, and one at 3200 to 3700
  // fails with 3450.
  if (centre < digits_left || centre > digits_right) return 0;
  if (!CmCheckGapRow(kMotorcycleDigits, digits, 0)) return 0;
  // The box is written only once every test has passed, in the order left, right, top, bottom. The
  // smaller left and larger right edge allow for an overhanging letter. Its top needs no
  // comparison, because the letter ends above each digit. The casts lose nothing, as the values
  // come from 32-bit boxes.
  c->plate_box[0] = static_cast<int32_t>(std::min(left, digits_left));
  c->plate_box[1] = static_cast<int32_t>(std::max(right, digits_right));
  c->plate_box[2] = letter->top;
  c->plate_box[3] = static_cast<int32_t>(bottom);
  return 1;
}

// A 'G' in third place may not stand further from its right neighbour than 1.5 times
// the first gap: a wide gap there reads a 'C' beside a blank as 'G'.
int CheckSyntax(const CmModuleDesc&, CmSyntaxCandidate* c) {
  // No row in kRows lists l.dddd, so motorcycle readings reach the second check. A reading refused
  // for its 'G' gains nothing there: ABG-234 with gaps of 200 and 320 has seven items, and
  // CheckMotorcycle wants six.
  if (CmCheckSyntaxGapRows(kRows, c, 'G')) return 1;
  return CheckMotorcycle(c);
}

// Only the class count is handed on in kB. The other two are pinned here, so that tables of
// another size stop the build.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 47 && cm_data::kAcceptingCount == 1,
              "B automaton: 38 classes, 47 states, 1 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 474 && cm_data::kNetworkCount == 36 && cm_data::kTemplateHeight == 30,
              "B font model: 474 templates in 36 networks, height 30");
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// The network count is given twice, for the networks and for their character sets, so entry n of
// both tables must belong to the same character. The 474 templates are six widths of each typeface
// cut: 30 characters have 2 cuts, five have 3 and 'H' has 4, so 6 x (60 + 15 + 4) = 474.
const CmFontModel kFontModel = {"B",
                                "B model containing: B_NORMAL",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                cm_data::kNetworkCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Readchar with template verification ----
// The look-alikes whose sets are matched beside the best class.
const CmPartnerPair kPartners[] = {{'6', 'G'}, {0, 0}};

int ReadcharB(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
                CmReadcharRequest* request) {
  // The work is spread over several calls, with the progress kept in s. After the neural result
  // the next call asks for the template set of the best symbol and, for a symbol in kPartners,
  // that of its partner. The one pair serves both ways: '6' asks for Set_6 and Set_G, 'G' for
  // Set_G and Set_6, 'B' for Set_B alone. If '6' then matches at 0.7 and 'G' at 0.8, 'G' comes out
  // first, and both carry the neural score of 700.
  return CmReadcharWithPartner(kPartners, desc, state, s, request);
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "B networks are variant A");
// Ten digits and 25 letters make 35, as 'O' has no output of its own. Letters after 'N' therefore
// sit one place lower than in the full alphabet: 'P' is output 24. The label list and class string
// in kB must keep this same order.
static_assert(cm_data::kNet12Outputs == 35 && cm_data::kNet13Outputs == 35, "B networks have 35 outputs");

// These names must agree in number and order with font_count and font_list in kB. The list uses
// the colon as its separator, so the names there are written with an underscore instead.
const char* const kFontNames[] = {"B:NORMAL", "B:EUROSTYLE", "B:FRONT_MS"};

// The record only points at the tables above, which have static storage and so last as long as the
// module is loaded. The version stands twice, as text and in parts, and both must be changed
// together. The rows field stays null because CheckSyntax reads kRows itself.
const CmModuleDesc kB = {
    .code = "B",
    .version_text = "5.0.12 (built on Feb  5 2009 13:48:43)",
    .version_major = "5",
    .version_minor = "0",
    .version_build = "12",
    .version_description = "Belgian country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CheckSyntax,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0},
    .font_model = &kFontModel,
    .neural = {.code = "B",
               .description = "Belgium neural font model based on features F12 and F13. The networks are taken "
                              "from expB_02.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ",
               .declared_outputs = 35,
               .net12 = {48, 35, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 35, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "B",
                 .description = "Belgian model",
                 .font_names = kFontNames,
                 .font_count = 3,
                 .procedure = ReadcharB,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "B_NORMAL:B_EUROSTYLE:B_FRONT_MS",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// kB is local to this file through the unnamed namespace, so the macro that publishes it has to
// stand here, after the definition.
KORVANE_CM_MODULE(B, kB)
