// Netherlands: three groups joined by dashes and the civil defence marks; a reading is
// verified against the templates of the neural symbol and of its confusable partner,
// and the syntax check compares the reading's spacing with its character models.
#include <vector>

#include "char_models.h"
#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {
    {"NORMAL", "normal series"}, {"DIPLOMATIC", "diplomatic series"}, {"TRAILER", "trailer sereis"},
    {"TRADE", "trade series"},   {"TAXI", "taxi series"},             {"TEMPORARY", "temporary series"},
    {"HISTORICAL", "historical series"}, {"ROYAL", "royal series"},   {"MILITARY", "military series"}};
// The styles below name "B1" or "C1" as their font by id, not by position. The four entries stand
// in the same order as kFontNames further down, so an entry added or moved here has to be added or
// moved there too.
const CmFontEntry kFonts[] = {{"B1", "font1"}, {"B2", "font2"}, {"C1", "font3"}, {"C2", "font4"}};

// Gives the address of the table entry, so the styles share the picture data and own none of it.
// There is no range check: i must lie in 0 to 9. A style without a picture takes nullptr in that
// slot instead of calling this.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// The style rows use the literal indices 0 to 9, each once. With a shorter table Picture(9) would
// point past its end, so a change of size stops the build here.
static_assert(cm_data::kPictureCount == 10, "NL has ten example pictures");

// Syntax texts: L a letter, D a digit, '-' the dash, '/' between rows.
constexpr const char* kOneRow = "DD-LL-DD, DD-DD-LL, LL-DD-DD, LL-DD-LL, LL-LL-DD, DD-LL-LL, DD-LLL-D, DD-LL-D, DD-L-D";
// The same nine layouts in the same order as kOneRow, with the first dash turned into the row
// break and the second kept: "DD-LLL-D" becomes "DD/LLL-D". A layout added to one list belongs in
// the other as well. The separator is a comma and one space, which the module's test relies on
// when it splits the text.
constexpr const char* kTwoRows =
    "DD/LL-DD, DD/DD-LL, LL/DD-DD, LL/DD-LL, LL/LL-DD, DD/LL-LL, DD/LLL-D, DD/LL-D, DD/L-D";
// '#' stands for the civil defence mark, which may be the whole reading or come before one letter
// and digit layout. The automaton spells the same two cases "civil_defense" and
// "civil_defense>ll-dd-dd".
constexpr const char* kCivilDefence = "#, #LL-DD-DD";
constexpr const char* kCivilDefenceTwoRows = "#, #LL/DD-DD";

// Fills in what all styles share, the country code "NL" and the closing 1, and lets the pictures
// come last in a row although the record holds them before the text colour. Arguments are placed
// by position, so two swapped strings would still compile.
#define NL_STYLE(id, description, series, font, text_colour, background, syntax, mounting, w, h, rows, p0, p1, p2) \
  {id, description, "NL", series, font, {p0, p1, p2}, text_colour, background, syntax, mounting, w, h, rows, 1}

// Series and font must repeat an id from kSeries and kFonts; nothing checks this at build time.
// The row count has to be 2 exactly where the syntax text contains '/', and 1 elsewhere. Ids are
// not unique: NL_TRAILERWHITE_GAIKSQR and NL_DEALERPLATE_GAIKSQR each stand twice, so a style is
// identified by its index, and removing a double would shift the index of every style after it.
const CmPlateStyle kStyles[] = {
    NL_STYLE("NL_NORMALSERIES_GAIK", "+1normal plate [520 x 110 mm, black on yellow, front and rear]", "NORMAL", "C1", "BLACK", "YELLOW", kOneRow, "FRONT_AND_REAR", 520, 110, 1, Picture(0), Picture(1), Picture(2)),
    NL_STYLE("NL_NORMALSERIES_GAIKSQR", "-1square normal plate [340 x 210 mm, black on yellow, rear only]", "NORMAL", "C1", "BLACK", "YELLOW", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_NORMALSERIES_GAIKMTR", "-1motorcycle normal plate [210 x 145 mm, black on yellow, rear only]", "NORMAL", "C1", "BLACK", "YELLOW", kTwoRows, "REAR", 210, 145, 2, Picture(3), nullptr, nullptr),
    NL_STYLE("NL_NORMALSERIES_182FORMAT", "-1narrow normal plate [500 x 120 mm, black on yellow, front and rear]", "NORMAL", "B1", "BLACK", "YELLOW", kOneRow, "FRONT_AND_REAR", 500, 120, 1, nullptr, nullptr, nullptr),
    NL_STYLE("NL_TRAILERWHITE_GAIK", "+2trailer plate [520 x 110 mm, black on white, front and rear]", "TRAILER", "C1", "BLACK", "WHITE", kOneRow, "FRONT_AND_REAR", 520, 110, 1, Picture(4), nullptr, nullptr),
    NL_STYLE("NL_TRAILERWHITE_GAIKSQR", "-2square trailer plate [340 x 210 mm, black on white, rear only]", "TRAILER", "C1", "BLACK", "WHITE", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_TRAILERWHITE_GAIKSQR", "-2square trailer plate [340 x 210 mm, black on white, rear only]", "TRAILER", "C1", "BLACK", "WHITE", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_DEALERPLATE_GAIK", "+3dealer plate [520 x 110 mm, white on green, front and rear]", "TRADE", "C1", "WHITE", "GREEN", kOneRow, "FRONT_AND_REAR", 520, 110, 1, Picture(5), nullptr, nullptr),
    NL_STYLE("NL_DEALERPLATE_GAIKSQR", "-3square dealer plate [340 x 210 mm, white on green, rear only]", "TRADE", "C1", "WHITE", "GREEN", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_DEALERPLATE_GAIKSQR", "-3square dealer plate [340 x 210 mm, white on green, rear only]", "TRADE", "C1", "WHITE", "GREEN", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_DEALERPLATE_182FORMAT", "-3narrow dealer plate [500 x 120 mm, white on green, front and rear]", "TRADE", "B1", "WHITE", "GREEN", kOneRow, "FRONT_AND_REAR", 500, 120, 1, nullptr, nullptr, nullptr),
    NL_STYLE("NL_TAXIPLATE_GAIK", "+4taxi plate [520 x 110 mm, black on blue, front and rear]", "TAXI", "C1", "BLACK", "BLUE", kOneRow, "FRONT_AND_REAR", 520, 110, 1, Picture(6), nullptr, nullptr),
    NL_STYLE("NL_TAXIPLATE_GAIKSQR", "-4square taxi plate [340 x 210 mm, black on blue, rear only]", "TAXI", "C1", "BLACK", "BLUE", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_TAXIPLATE_182FORMAT", "-4narrow taxi plate [500 x 120 mm, black on blue, front and rear]", "TAXI", "B1", "BLACK", "BLUE", kOneRow, "FRONT_AND_REAR", 500, 120, 1, nullptr, nullptr, nullptr),
    NL_STYLE("NL_ROYAL_GAIK", "+5royal house plate [520 x 110 mm, black on yellow, front and rear]", "ROYAL", "C1", "BLACK", "YELLOW", kOneRow, "FRONT_AND_REAR", 520, 110, 1, Picture(7), nullptr, nullptr),
    NL_STYLE("NL_ROYAL_GAIKSQR", "-5square royal house plate [340 x 210 mm, black on yellow, rear only]", "ROYAL", "C1", "BLACK", "YELLOW", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_ROYAL_GAIKMTR", "-5motorcycle royal house plate [210 x 145 mm, black on yellow, rear only]", "ROYAL", "C1", "BLACK", "YELLOW", kTwoRows, "REAR", 210, 145, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_ROYAL_182FORMAT", "-5narrow royal house plate [500 x 120 mm, black on yellow, front and rear]", "ROYAL", "B1", "BLACK", "YELLOW", kOneRow, "FRONT_AND_REAR", 500, 120, 1, nullptr, nullptr, nullptr),
    NL_STYLE("NL_CD_GAIK", "+6diplomatic plate [520 x 110 mm, black on yellow, front and rear]", "DIPLOMATIC", "C1", "BLACK", "YELLOW", kOneRow, "FRONT_AND_REAR", 520, 110, 1, Picture(8), nullptr, nullptr),
    NL_STYLE("NL_CD_GAIKSQR", "-6square diplomatic plate [340 x 210 mm, black on yellow, rear only]", "DIPLOMATIC", "C1", "BLACK", "YELLOW", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_CD_GAIKMTR", "-6motorcycle diplomatic plate [210 x 145 mm, black on yellow, rear only]", "DIPLOMATIC", "C1", "BLACK", "YELLOW", kTwoRows, "REAR", 210, 145, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_CD_182FORMAT", "-6narrow diplomatic plate [500 x 120 mm, black on yellow, front and rear]", "DIPLOMATIC", "B1", "BLACK", "YELLOW", kOneRow, "FRONT_AND_REAR", 500, 120, 1, nullptr, nullptr, nullptr),
    NL_STYLE("NL_TMP_GAIK", "+7temporary plate [520 x 110 mm, black on white, front and rear]", "TEMPORARY", "C1", "BLACK", "WHITE", kOneRow, "FRONT_AND_REAR", 520, 110, 1, Picture(9), nullptr, nullptr),
    NL_STYLE("NL_TMP_GAIKSQR", "-7square temporary plate [340 x 210 mm, black on white, rear only]", "TEMPORARY", "C1", "BLACK", "WHITE", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_TMP_GAIKMTR", "-7motorcycle temporary plate [210 x 145 mm, black on white, rear only]", "TEMPORARY", "C1", "BLACK", "WHITE", kTwoRows, "REAR", 210, 145, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_FZ_GAIK", "+8civil defence plate [520 x 110 mm, black on yellow, front and rear]", "MILITARY", "C1", "BLACK", "YELLOW", kCivilDefence, "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    NL_STYLE("NL_FZ_GAIKSQR", "-8square civil defence plate [340 x 210 mm, black on yellow, rear only]", "MILITARY", "C1", "BLACK", "YELLOW", kCivilDefenceTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_FZ_GAIKMTR", "-8motorcycle civil defence plate [210 x 145 mm, black on yellow, rear only]", "MILITARY", "C1", "BLACK", "YELLOW", kCivilDefenceTwoRows, "REAR", 210, 145, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_EXPORT_GAIK", "+9export plate [520 x 110 mm, black on white, front and rear]", "TEMPORARY", "C1", "BLACK", "WHITE", kOneRow, "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    NL_STYLE("NL_EXPORT_GAIKSQR", "-9square export plate [340 x 210 mm, black on white, rear only]", "TEMPORARY", "C1", "BLACK", "WHITE", kTwoRows, "REAR", 340, 210, 2, nullptr, nullptr, nullptr),
    NL_STYLE("NL_EXPORT_GAIKMTR", "-9motorcycle export plate [210 x 145 mm, black on white, rear only]", "TEMPORARY", "C1", "BLACK", "WHITE", kTwoRows, "REAR", 210, 145, 2, nullptr, nullptr, nullptr),
};
#undef NL_STYLE
// Guards the literal 31 in kCountry, which counts the repeated ids too. A row added or removed
// needs both numbers changed.
static_assert(sizeof kStyles / sizeof kStyles[0] == 31, "NL has 31 plate styles");

// Each count stands directly before its array and must equal its length: 9 series, 4 fonts, 31
// styles. Only the number of styles is asserted, so the other two have to be kept in step by hand.
const CmCountryInfo kCountry = {"Netherlands", "NL", "NL", 9, kSeries, 4, kFonts, 31, kStyles};

// ---- Character models (1/10 mm): width, space before, space after ----
const CmCharModelRow kModelRows[] = {
    {'1', 190, 75, 100}, {'2', 435, 75, 65},  {'3', 425, 40, 65},  {'4', 485, 40, 70},  {'5', 435, 100, 70},
    {'6', 465, 70, 70},  {'7', 440, 40, 40},  {'8', 465, 70, 70},  {'9', 465, 70, 70},  {'0', 500, 70, 70},
    {'A', 570, 45, 45},  {'B', 445, 100, 70}, {'C', 435, 75, 40},  {'D', 480, 100, 90}, {'E', 390, 100, 70},
    {'F', 390, 100, 40}, {'G', 475, 85, 70},  {'H', 460, 100, 100}, {'J', 345, 40, 90}, {'K', 470, 95, 55},
    {'L', 400, 100, 40}, {'M', 595, 100, 100}, {'N', 465, 100, 100}, {'O', 490, 80, 80}, {'P', 435, 100, 45},
    {'R', 470, 95, 55},  {'S', 445, 65, 75},  {'T', 450, 40, 40},  {'U', 465, 95, 95},  {'V', 495, 45, 45},
    {'W', 460, 70, 70},  {'X', 490, 50, 50},  {'Y', 470, 45, 45},  {'Z', 440, 40, 40},  {'-', 200, 40, 40},
    {0, 0, 0, 0}};
// No row count goes with the table, so its closing row of zeros marks the end. The three ranges
// allow 35 per cent either way. For "12" the nominal gap is the 100 after '1' plus the 75 before
// '2', 175 in all; at a unit width near 450 the tolerance is about 157, so a shift of 140 passes
// and one of 170 fails. 'I' and 'Q' have no row, and a reading that contains one is dropped.
const CmCharModelSpacing kSpacing = {kModelRows, {0, 0, 0}, -35, 35, -35, 35, -35, 35};

// Adapts the shared check to the signature the descriptor expects. The descriptor argument stays
// unnamed because the spacing comes from kSpacing and not from syntax rows. The result is 1 for a
// reading that is kept and 0 for one that is dropped.
int CheckSyntax(const CmModuleDesc&, CmSyntaxCandidate* c) { return CmCheckCharacterModels(kSpacing, c); }

// The descriptor passes on the class count but not the number of states, so this is where the 262
// is pinned. Automaton tables regenerated with other dimensions stop the build until the change is
// confirmed here.
static_assert(cm_data::kClassCount == 48 && cm_data::kStateCount == 262,
              "NL automaton: 48 classes, 262 states");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 216 && cm_data::kNetworkCount == 36 && cm_data::kTemplateHeight == 30,
              "NL font model: 216 templates in 36 networks, height 30");
// The 1 before this array in kFontModel is its length. The network count is given twice there, for
// the networks and for the character sets, so the two arrays must be equally long and run in
// parallel. 216 templates over 36 networks makes six for each character.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
const CmFontModel kFontModel = {"NL",
                                "NL model containing: NL_C1",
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
const CmPartnerPair kPartners[] = {{'0', 'O'}, {'K', 'X'}, {'Y', 'V'}, {0, 0}};

// Holes of a character image: 8-connected background regions (255) larger than a third
// of the rows that touch no border.
int NlCountHoles(const CmImageArray* image) {
  // An absent or empty image has no holes. For NlOutputScore this means that a 'B' without an
  // image is marked down just like one whose holes were not found.
  if (!image || !image->grey8 || image->width <= 0 || image->height <= 0) return 0;
  const int w = image->width, h = image->height;
  // One flag per pixel, row by row, so the image itself is never written to. The cast makes the
  // size be computed in size_t rather than int.
  std::vector<int> seen(static_cast<size_t>(w) * h, 0);
  std::vector<int> stack;
  int holes = 0;
  // The scan meets each region first at its topmost, leftmost pixel and fills it completely from
  // there, so no region is counted twice.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only the exact value 255 is background. Any other grey, even 254, bounds a region as ink
      // does.
      if (seen[y * w + x] || image->grey8[y][x] != 255) continue;
      int count = 0;
      bool border = false;
      stack.assign(1, y * w + x);
      // Pixels are marked when they are pushed, not when they are popped. Otherwise several
      // neighbours could push the same pixel and count would come out too high.
      seen[y * w + x] = 1;
      while (!stack.empty()) {
        // An explicit stack takes the place of recursion, so a large background region cannot
        // exhaust the call stack.
        const int p = stack.back();
        stack.pop_back();
        // Undoes y * w + x: in an image 10 wide, 47 is row 4, column 7.
        const int py = p / w, px = p % w;
        ++count;
        // One pixel on the edge makes the whole region outer background. The fill still runs to
        // its end, because pixels left unmarked would start a region of their own later and could
        // pass for a hole.
        border = border || px == 0 || py == 0 || px == w - 1 || py == h - 1;
        // Diagonal steps count, so an ink line whose pixels touch only at their corners does not
        // close a hole: the background leaks through it and joins the outside. The step (0, 0)
        // needs no special case, as that pixel is already marked.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int ny = py + dy, nx = px + dx;
            // The bounds tests must come first, since the lookups after them would otherwise read
            // outside seen and the image.
            if (ny < 0 || nx < 0 || ny >= h || nx >= w || seen[ny * w + nx] || image->grey8[ny][nx] != 255) continue;
            seen[ny * w + nx] = 1;
            stack.push_back(ny * w + nx);
          }
      }
      // The division drops the remainder: at height 20 the limit is 6, so a hole needs at least 7
      // pixels; at height 8 it is 2 and 3 pixels are enough. Smaller specks inside the ink are
      // ignored.
      if (count > h / 3 && !border) ++holes;
    }
  return holes;
}

// A 'B' needs its two holes; every later alternative is less likely.
void NlOutputScore(CmReadcharAlternative* a, int32_t k, const CmCharContext* context) {
  // A missing context is treated like a missing image. Holes are counted for 'B' alone, so other
  // symbols are spared the flood fill.
  const CmImageArray* image = context ? context->image : nullptr;
  // Multiplying before dividing keeps the integer arithmetic from losing the factor: 8 * 900 / 10
  // is 720, while 8 / 10 alone would be 0.
  if (a->output_symbol == 'B' && NlCountHoles(image) < 2) a->output_score = (8 * a->output_score) / 10;
  // This cut comes on top of the one above: a second 'B' with a hole missing goes from 900 to 720
  // to 576. It is the same fifth for every k above 0 and does not grow with k.
  if (k > 0) a->output_score = (8 * a->output_score) / 10;
}

// Classify, match the best symbol's set and its partner's, output the better match first.
int ReadcharNl(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext* context,
               CmReadcharRequest* request) {
  // Runs once per step, with the progress kept in s. The steps ask for one neural class, then
  // match its set and the partner's, then output, and finally request nothing. For 'K' at 900 with
  // matches K 0.9 and X 0.8 the output is K 900, X 720; had X matched better, X would get 900 and
  // K 720. On equal matches the partner goes first. Note that the shared procedure takes request
  // before context, the reverse of the order here.
  return CmReadcharWithPartner(kPartners, desc, state, s, request, context, NlOutputScore);
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "NL networks are variant B");
// The 34 are the ten digits and the letters without 'I' and 'Q'. The label list and class string
// in kNl hold the same 34 characters in the same order and have to change together with the
// networks.
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "NL networks have 34 outputs");

// Written with a colon, while the font list in kNl writes "NL_B1" with an underscore and uses the
// colon to separate its entries. The two spellings are not interchangeable.
const char* const kFontNames[] = {"NL:B1", "NL:B2", "NL:C1", "NL:C2"};

// Ties the tables above together by pointer, so they need static lifetime. The designators must
// follow the order of the fields' declarations. The version stands twice, as text and in parts,
// and both must say 2.0.4. As neural_count is 1, a look-alike gets its chance through kPartners
// and not through a second neural class. The syntax rows stay null because CheckSyntax works from
// character models.
const CmModuleDesc kNl = {
    .code = "NL",
    .version_text = "2.0.4 (built on Apr  4 2007 14:24:57)",
    .version_major = "2",
    .version_minor = "0",
    .version_build = "4",
    .version_description = "Dutch country module",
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
    .neural = {.code = "NL",
               .description = "NL neural font model based on features F12 and F13. The networks are taken from "
                              "exp_NL_01.",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,O,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHJKLMNOPRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "NL",
                 .description = "Dutch model",
                 .font_names = kFontNames,
                 .font_count = 4,
                 .procedure = ReadcharNl,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "NL_B1:NL_C1",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Stands outside the unnamed namespace, whose names are confined to this source file, so that what
// the macro defines can be reached from outside. kNl is still visible here.
KORVANE_CM_MODULE(NL, kNl)
