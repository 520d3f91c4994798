// United Kingdom: five typefaces, the syntax-row check of up to three text lines, and
// a reading verified against the templates of the neural symbol, where a matched '0'
// or '1' also stands for 'O' or 'I'.

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
// The ids are what the styles name as their font, and kFontNames and the font list of the readchar
// model run through the same five numbers. A font added here has to be added there too, and the
// count 5 in kCountry and kGb raised with it.
const CmFontEntry kFonts[] = {{"1", "Charles Wright font"},
                              {"2", "Big MW font"},
                              {"3", "Block font"},
                              {"4", "Charles Wright Variant font"},
                              {"5", "Round font"}};

const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 9, "GB has nine example pictures");

// Syntax texts: L a letter, D a digit, a blank between the groups, '/' between rows.
constexpr const char* kCurrent = "LLDD LLL";
// The texts ending in Sq are their one-line partners with the blank between the groups turned into
// '/'. A style that takes one of them passes 2 rows to the macro, the others pass 1, and the two
// have to be kept in step.
constexpr const char* kCurrentSq = "LLDD/LLL";
constexpr const char* kPrefix = "LDDD LLL, LDD LLL, LD LLL";
constexpr const char* kPrefixSq = "LDDD/LLL, LDD/LLL, LD/LLL";
constexpr const char* kSuffix = "LLL DDDL, LLL DDL, LLL DL";
constexpr const char* kSuffixSq = "LLL/DDDL, LLL/DDL, LLL/DL";
constexpr const char* kDateless3 = "LLL DDD, LL DDD, L DDD, DDD LLL, DDD LL, DDD L";
constexpr const char* kDateless3Sq = "LLL/DDD, LL/DDD, L/DDD, DDD/LLL, DDD/LL, DDD/L";
constexpr const char* kDateless4 = "LL DDDD, L DDDD, DDDD LL, DDDD L";
constexpr const char* kDateless4Sq = "LL/DDDD, L/DDDD, DDDD/LL, DDDD/L";
constexpr const char* kIrish = "LLL DDDD, LLL DDD, LLL DD, LLL D";
constexpr const char* kIrishSq = "LLL/DDDD, LLL/DDD, LLL/DD, LLL/D";
constexpr const char* kIrishOld = "LL DDDD, LL DDD, LL DD, LL D";
constexpr const char* kDiplomatic = "DDD L DDD, DDD L DD";

// Fills in what the British styles share: the country code, the series, an empty third picture
// slot and the closing 1. The two pictures come last in the call although the record stores them
// before the colours; a style without an example picture passes nullptr for both.
#define GB_STYLE(id, description, font, text_colour, background, syntax, mounting, w, h, rows, p0, p1) \
  {id, description, "GB", "NORMAL", font, {p0, p1, nullptr}, text_colour, background, syntax, mounting, w, h, rows, 1}

const CmPlateStyle kStyles[] = {
    GB_STYLE("2001_normal_front", "+1current plate [520 x 111 mm, black on white, Charles Wright font, front]", "1",
             "BLACK", "WHITE", kCurrent, "FRONT", 520, 111, 1, Picture(0), Picture(7)),
    GB_STYLE("2001_normal_rear", "+1current plate [520 x 111 mm, black on yellow, Charles Wright font, rear]", "1",
             "BLACK", "YELLOW", kCurrent, "REAR", 520, 111, 1, Picture(1), Picture(8)),
    GB_STYLE("2001_normal_sq_front", "-1current square plate [279 x 203 mm, black on white, front]", "1", "BLACK",
             "WHITE", kCurrentSq, "FRONT", 279, 203, 2, Picture(2), nullptr),
    GB_STYLE("2001_normal_sq_rear", "-1current square plate [279 x 203 mm, black on yellow, rear]", "1", "BLACK",
             "YELLOW", kCurrentSq, "REAR", 279, 203, 2, Picture(3), nullptr),
    GB_STYLE("1983_2001_normal_front", "+1prefix plate [520 x 111 mm, black on white, front]", "1", "BLACK", "WHITE",
             kPrefix, "FRONT", 520, 111, 1, Picture(4), nullptr),
    GB_STYLE("1983_2001_normal_rear", "+1prefix plate [520 x 111 mm, black on yellow, rear]", "1", "BLACK", "YELLOW",
             kPrefix, "REAR", 520, 111, 1, Picture(5), nullptr),
    GB_STYLE("1983_2001_normal_sq_front", "-1prefix square plate [279 x 203 mm, black on white, front]", "1",
             "BLACK", "WHITE", kPrefixSq, "FRONT", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("1983_2001_normal_sq_rear", "-1prefix square plate [279 x 203 mm, black on yellow, rear]", "1", "BLACK",
             "YELLOW", kPrefixSq, "REAR", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("1973_1983_normal_front", "-1suffix plate [520 x 111 mm, black on white, front]", "4", "BLACK",
             "WHITE", kSuffix, "FRONT", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1973_1983_normal_rear", "-1suffix plate [520 x 111 mm, black on yellow, rear]", "4", "BLACK",
             "YELLOW", kSuffix, "REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1963_1973_normal", "-2suffix plate [520 x 111 mm, silver on black, front and rear]", "2", "SILVER",
             "BLACK", kSuffix, "FRONT_AND_REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1932_1963_personalized_front", "-3dateless plate [520 x 111 mm, black on white, front]", "1",
             "BLACK", "WHITE", kDateless3, "FRONT", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1932_1963_personalized_rear", "-3dateless plate [520 x 111 mm, black on yellow, rear]", "1", "BLACK",
             "YELLOW", kDateless3, "REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1932_1963_normal", "-3dateless plate [520 x 111 mm, silver on black, front and rear]", "3", "SILVER",
             "BLACK", kDateless3, "FRONT_AND_REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1903_1932_personalized_front", "-3early dateless plate [520 x 111 mm, black on white, front]", "1",
             "BLACK", "WHITE", kDateless4, "FRONT", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1903_1932_personalized_rear", "-3early dateless plate [520 x 111 mm, black on yellow, rear]", "1",
             "BLACK", "YELLOW", kDateless4, "REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("1903_1932_normal", "-3early dateless plate [520 x 111 mm, silver on black, front and rear]", "3",
             "SILVER", "BLACK", kDateless4, "FRONT_AND_REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("north_irish_plate_front", "+4Northern Ireland plate [520 x 111 mm, black on white, front]", "1",
             "BLACK", "WHITE", kIrish, "FRONT", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("north_irish_plate_rear", "+4Northern Ireland plate [520 x 111 mm, black on yellow, rear]", "1",
             "BLACK", "YELLOW", kIrish, "REAR", 520, 111, 1, Picture(6), nullptr),
    GB_STYLE("north_irish_sq_plate_front", "-4Northern Ireland square plate [279 x 203 mm, black on white, front]",
             "1", "BLACK", "WHITE", kIrishSq, "FRONT", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("north_irish_sq_plate_rear", "-4Northern Ireland square plate [279 x 203 mm, black on yellow, rear]",
             "1", "BLACK", "YELLOW", kIrishSq, "REAR", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("north_irish_1904_1966_normal",
             "-4Northern Ireland dateless plate [520 x 111 mm, silver on black, front and rear]", "3", "SILVER",
             "BLACK", kIrishOld, "FRONT_AND_REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("diplomatic_plate_front", "+5diplomatic plate [520 x 111 mm, black on white, front]", "1", "BLACK",
             "WHITE", kDiplomatic, "FRONT", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("diplomatic_plate_rear", "+5diplomatic plate [520 x 111 mm, black on yellow, rear]", "1", "BLACK",
             "YELLOW", kDiplomatic, "REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("2001_motorcycle_rear", "+6current motorcycle plate [229 x 178 mm, black on yellow, rear]", "1",
             "BLACK", "YELLOW", kCurrentSq, "REAR", 229, 178, 2, nullptr, nullptr),
    GB_STYLE("1983_2001_motorcycle_rear", "-6prefix motorcycle plate [229 x 178 mm, black on yellow, rear]", "1",
             "BLACK", "YELLOW", kPrefixSq, "REAR", 229, 178, 2, nullptr, nullptr),
    GB_STYLE("1973_1983_motorcycle_rear", "-6suffix motorcycle plate [229 x 178 mm, black on yellow, rear]", "4",
             "BLACK", "YELLOW", kSuffixSq, "REAR", 229, 178, 2, nullptr, nullptr),
    GB_STYLE("north_irish_motorcycle_rear",
             "-6Northern Ireland motorcycle plate [229 x 178 mm, black on yellow, rear]", "1", "BLACK", "YELLOW",
             kIrishSq, "REAR", 229, 178, 2, nullptr, nullptr),
    GB_STYLE("1973_1983_normal_sq_front", "-1suffix square plate [279 x 203 mm, black on white, front]", "4",
             "BLACK", "WHITE", kSuffixSq, "FRONT", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("1973_1983_normal_sq_rear", "-1suffix square plate [279 x 203 mm, black on yellow, rear]", "4",
             "BLACK", "YELLOW", kSuffixSq, "REAR", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("1963_1973_normal_sq", "-2suffix square plate [279 x 203 mm, silver on black, front and rear]", "2",
             "SILVER", "BLACK", kSuffixSq, "FRONT_AND_REAR", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("1932_1963_normal_sq", "-3dateless square plate [279 x 203 mm, silver on black, front and rear]", "3",
             "SILVER", "BLACK", kDateless3Sq, "FRONT_AND_REAR", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("1903_1932_normal_sq",
             "-3early dateless square plate [279 x 203 mm, silver on black, front and rear]", "3", "SILVER",
             "BLACK", kDateless4Sq, "FRONT_AND_REAR", 279, 203, 2, nullptr, nullptr),
    GB_STYLE("2001_normal_rear_block", "-1current plate [520 x 111 mm, black on yellow, block font, rear]", "3",
             "BLACK", "YELLOW", kCurrent, "REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("2001_normal_rear_bigmw", "-1current plate [520 x 111 mm, black on yellow, big MW font, rear]", "2",
             "BLACK", "YELLOW", kCurrent, "REAR", 520, 111, 1, nullptr, nullptr),
    GB_STYLE("2001_normal_rear_round", "-1current plate [520 x 111 mm, black on yellow, round font, rear]", "5",
             "BLACK", "YELLOW", kCurrent, "REAR", 520, 111, 1, nullptr, nullptr),
};
#undef GB_STYLE
// The count 36 is written out again in kCountry. Adding a style stops the build here until the
// number is raised, and it has to be raised there too, or a reader going by the count would miss
// the new style.
static_assert(sizeof kStyles / sizeof kStyles[0] == 36, "GB has 36 plate styles");

const CmCountryInfo kCountry = {"United Kingdom", "GB", "GB", 1, kSeries, 5, kFonts, 36, kStyles};

// ---- Syntax rows and their geometry (1/100 mm) ----
#define GB_GEOMETRY(gap, width, narrow, blank, height)                                                          \
  {{'1', gap, narrow, gap, height}, {'I', gap, narrow, gap, height}, {'_', 0, blank, 0, height},               \
   {'/', 0, 0, 0, 1900},            {0, gap, width, gap, height}}
// Each entry is the room before, the width, the room after and the height; '1' and 'I' get the
// narrow width and the entry with symbol 0 the full one. Two neighbours stand 550 + 550 = 1100
// apart, that is 11 mm, and across a blank 550 + 2200 + 550 = 3300, or 33 mm.
const CmGeometryRow kGeometry1[] = GB_GEOMETRY(550, 5000, 1400, 2200, 7900);
const CmGeometryRow kGeometry2[] = GB_GEOMETRY(650, 6400, 1600, 2500, 8900);
// Differs from kGeometry1 in the full width alone, 57 mm in place of 50 mm.
const CmGeometryRow kGeometry3[] = GB_GEOMETRY(550, 5700, 1400, 2200, 7900);
#undef GB_GEOMETRY

// Diplomatic plates: the mission's number, a letter, the serial; the automaton reads them
// and the styles describe them, so a row of their own keeps them.
const char kDiplomaticRow[] = "ddd_l_ddd|ddd_l_dd";
// In a pattern 'l' is a letter, 'd' a digit, '_' the blank, '/' the row break, and '|' parts the
// alternatives. No pattern stands in more than one of kA, kB, kC and kD, so a reading such as
// ld_lll meets one row for each geometry.
const char kA[] = "lldd_lll|lddd_lll|ld_lll|lll_dddl|lll_ddl|lll_dl|lll_dddd|dddd_lll";
// This is kA without lldd_lll: on one line the current layout is therefore measured with
// kGeometry1 alone. kNoEdge leaves out lldd/lll against k5NoEdge, with the same effect on two
// lines.
const char kA2[] = "lddd_lll|ld_lll|lll_dddl|lll_ddl|lll_dl|lll_dddd|dddd_lll";
const char kB[] = "ldd_lll|ll_dddd|l_dddd";
const char kC[] = "dddd_ll|dddd_l";
// One to three letters and one to three digits in either order: 9 pairs each way, 18 patterns.
const char kD[] =
    "ddd_lll|dd_lll|d_lll|ddd_ll|dd_ll|d_ll|ddd_l|dd_l|d_l|lll_ddd|ll_ddd|l_ddd|lll_dd|ll_dd|l_dd|lll_d|ll_d|l_d";
// All nine patterns come back in kLeftEdge or kBothEdges, so such a two-line reading has two rows
// for each geometry, with different flags.
const char k5a[] = "ldd/lll|lll/ddl|lll/dl|dddd/ll|dddd/l|ddd/lll|lll/ddd|ll/dddd|l/dddd";
const char k5NoEdge[] = "lldd/lll|lddd/lll|lll/dddl|lll/dddd|dddd/lll";
const char kNoEdge[] = "lddd/lll|lll/dddl|lll/dddd|dddd/lll";
const char kLeftEdge[] = "lll/ddl|lll/dl|";
// The published list runs "l/d" and "ll/dddd" together; they are two alternatives.
const char kBothEdges[] =
    "ld/lll|ldd/lll|dddd/ll|dddd/l|ddd/lll|dd/lll|d/lll|ddd/ll|dd/ll|d/ll|ddd/l|dd/l|d/l|lll/ddd|ll/ddd|l/ddd|"
    "lll/dd|ll/dd|l/dd|lll/d|ll/d|l/d|ll/dddd|l/dddd|";

// The reference checks with the older generation's steps: on a two-line plate area the
// blank between the groups is the row break, the scales come from pairs of characters, a
// misplaced 'I' rejects the row as a misplaced '1' does, and line ends agree within an 'A'.
const CmGeometryVariant kBritishGeometry = [] {
  // Starting from a copy keeps each field not named below at its reference value. Building it in a
  // lambda lets the finished object be const.
  CmGeometryVariant v = kCmReferenceGeometry;
  v.blank_breaks = 1;
  v.pair_scale = 1;
  // The networks share one output between '1' and 'I', so the same stroke can reach the check as
  // either, and the rule must treat them alike.
  v.rigid_symbols = "1I";
  v.line_end_symbol = 'A';  // line ends agree within the width of an 'A'
  v.line_end_whole = 1;
  return v;
}();

// Each row joins patterns with a geometry, a plate width and flags. The third field counts the
// rows from 0 to 27, so a row put in between would shift the numbers behind it. 52000 is the 520
// mm of the one-line styles, while 28000 goes with the two-line patterns. The rows named
// left_edge, right_edge and both_edge add 2, 4 or both to the flags of no_edge. The row of nulls
// ends the list, as kGb passes no count, and must stay last.
const CmSyntaxRow kSyntaxRows[] = {
    {"model1a", kA, 0, kGeometry1, 52000, 0x29},
    {"model1b", kB, 1, kGeometry1, 52000, 0x2B},
    {"model1c", kC, 2, kGeometry1, 52000, 0x2D},
    {"model1d", kD, 3, kGeometry1, 52000, 0x12F},
    {"model2a", kA2, 4, kGeometry2, 52000, 0x29},
    {"model2b", kB, 5, kGeometry2, 52000, 0x2B},
    {"model2c", kC, 6, kGeometry2, 52000, 0x2D},
    {"model2d", kD, 7, kGeometry2, 52000, 0x12F},
    {"model3a", kA2, 8, kGeometry3, 52000, 0x29},
    {"model3b", kB, 9, kGeometry3, 52000, 0x2B},
    {"model3c", kC, 10, kGeometry3, 52000, 0x2D},
    {"model3d", kD, 11, kGeometry3, 52000, 0x12F},
    {"model5a", k5a, 12, kGeometry1, 28000, 0x39},
    {"model5-non_centered_lines-no_edge", k5NoEdge, 13, kGeometry1, 28000, 0x229},
    {"model5-non_centered_lines-left_edge", kLeftEdge, 14, kGeometry1, 28000, 0x22B},
    {"model5-non_centered_lines-right_edge", "", 15, kGeometry1, 28000, 0x22D},
    {"model5-non_centered_lines-both_edge", kBothEdges, 16, kGeometry1, 28000, 0x22F},
    {"model6a", k5a, 17, kGeometry2, 28000, 0x39},
    {"model6-non_centered_lines-no_edge", kNoEdge, 18, kGeometry2, 28000, 0x229},
    {"model6-non_centered_lines-left_edge", kLeftEdge, 19, kGeometry2, 28000, 0x22B},
    {"model6-non_centered_lines-right_edge", "", 20, kGeometry2, 28000, 0x22D},
    {"model6-non_centered_lines-both_edge", kBothEdges, 21, kGeometry2, 28000, 0x22F},
    {"model7a", k5a, 22, kGeometry3, 28000, 0x39},
    {"model7-non_centered_lines-no_edge", kNoEdge, 23, kGeometry3, 28000, 0x229},
    {"model7-non_centered_lines-left_edge", kLeftEdge, 24, kGeometry3, 28000, 0x22B},
    {"model7-non_centered_lines-right_edge", "", 25, kGeometry3, 28000, 0x22D},
    {"model7-non_centered_lines-both_edge", kBothEdges, 26, kGeometry3, 28000, 0x22F},
    {"model1e", kDiplomaticRow, 27, kGeometry1, 52000, 0x29},
    {nullptr, nullptr, 0, nullptr, 0, 0},
};

// Ties the module to one set of tables: if cm_data is replaced by a set of another size, the build
// stops here and does not go on with a different automaton.
static_assert(cm_data::kClassCount == 38 && cm_data::kStateCount == 331 && cm_data::kAcceptingCount == 129,
              "GB automaton: 38 classes, 331 states, 129 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 600 && cm_data::kNetworkCount == 34 && cm_data::kTemplateHeight == 30,
              "GB font model: 600 templates in 34 networks, height 30");
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// kNetworkCount is given twice, once for the networks and once for the character sets, so both
// lists need 34 entries. The 600 templates cannot be shared out evenly over 34 networks, so no
// code should count on a fixed number for each.
const CmFontModel kFontModel = {"GB",
                                "GB model containing the fonts: CHARLESWRIGHT, CHARLESWRIGHTVAR, BIGMWFONT, "
                                "BLOCKFONT, ROUNDFONT",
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
bool ZeroOneIO(char c) { return c == '0' || c == 'O' || c == '1' || c == 'I'; }

// The neural model shares one output between '0' and 'O' and one between '1' and 'I';
// their templates are those of the digits, and a matched digit also stands for its letter.
int ReadcharGb(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext*,
               CmReadcharRequest* request) {
  // One call does one step: it reads the answers to the requests of the step before, writes new
  // requests and returns, and the caller answers them before it calls again. The path is the
  // networks, then one template match, then the verified output. What has to outlast a call lives
  // in s, because request is reused for each question.
  switch (s->step) {
    case 0:
      // Two classes are asked for, neural_count being 2 in kGb; the second is used in step 1 when
      // the best is one of 0, O, 1 and I.
      return CmReadcharAskNeural(desc, desc.readchar.neural_count, s, request);
    case 1: {
      const CmReadcharResult& result = request->results[0];
      if (CmReadcharClassCount(result) < 1)
        return CmReadcharNothing(s, request);
      // Everything needed from the neural answer is copied before the match is asked for, since
      // that request takes the place of operation 0.
      const CmReadcharOperation neural = request->operations[0];
      const CmNeuralCandidate& best = result.classes[0];
      CmReadcharClassCopy(&s->alternatives[0], neural, best);
      // Alternative 1 carries the second class where one is asked for, else the best one,
      // so that the letter added beside a matched digit never keeps an earlier reading's values.
      const bool second = ZeroOneIO(best.symbol) && CmReadcharClassCount(result) > 1;
      // With '0' at 700 and 'D' at 200 the alternatives are 0 and D and the count is 2. With 'K'
      // both hold K and the count is 1, whatever came second.
      CmReadcharClassCopy(&s->alternatives[1], neural, second ? result.classes[1] : best);
      s->alternative_count = second ? 2 : 1;
      const char set = best.symbol == 'I' ? '1' : best.symbol == 'O' ? '0' : best.symbol;
      return CmReadcharMatchOne(desc, set, s, request);
    }
    case 2: {
      CmReadcharOperation& op = request->operations[0];
      const CmReadcharResult& result = request->results[0];
      // Step 1 filled alternatives 0 and 1; the match asks for one candidate.
      int32_t n = CmReadcharCandidateCount(result) < 2 ? CmReadcharCandidateCount(result) : 2;
      // With no candidate n stays 0 and the output step is handed no alternative, however high the
      // neural score was.
      for (int32_t k = 0; k < n; ++k) CmReadcharCandidateCopy(&s->alternatives[k], op, result, k);
      // True for exactly one candidate that is a digit. With two, both slots are taken and no
      // letter is added.
      if (n >= 1 && n < 2 && (s->alternatives[0].match.symbol == '0' || s->alternatives[0].match.symbol == '1')) {
        CmReadcharCandidateCopy(&s->alternatives[n], op, result, 0);
        s->alternatives[n].match.symbol = s->alternatives[0].match.symbol == '0' ? 'O' : 'I';
        ++n;
      }
      return CmReadcharOutputVerified(desc, state, n, s, request);
    }
    default:
      return CmReadcharFinished(request);
  }
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kA && cm_data::kNet13Variant == CmNetVariant::kA,
              "GB networks are variant A");
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "GB networks have 34 outputs");

const char* const kFontNames[] = {"GB:1", "GB:2", "GB:3", "GB:4", "GB:5"};

// Ties the tables above together for the engine. It holds pointers and no copies, which works
// because the tables are constant data that live as long as the module. The fields have to stay in
// the order in which CmModuleDesc declares them, a rule of C++ for initialisers with names. The
// version is written twice, as one text and as its three parts, and both must say the same.
const CmModuleDesc kGb = {
    .code = "GB",
    .version_text = "3.0.43 (built on Dec  5 2007 08:59:41)",
    .version_major = "3",
    .version_minor = "0",
    .version_build = "43",
    .version_description = "British country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxRows,
               .rows = kSyntaxRows,
               .max_lines = 3,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = &kBritishGeometry,
               .rows_by_pattern = 0,
               .pair_tolerance = 0},
    .font_model = &kFontModel,
    .neural = {.code = "GB",
               .description =
                   "British neural font model based on features F12 and F13. Networks version 3.1.0_allFonts trained "
                   "for main five fonts mixed: CharlesWright,ChWrVariant,BlockFont,BigMWfont,RoundFont.These five "
                   "fonts are identified as most common. Based on mean image calculated templates and generated "
                   "data from templates.",
               .label_list = "0O,1I,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kA, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kA, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "GB",
                 .description = "British model",
                 .font_names = kFontNames,
                 .font_count = 5,
                 .procedure = ReadcharGb,
                 .font_slot = 0,
                 .neural_count = 2,
                 .font_list = "GB_1:GB_2:GB_3:GB_4:GB_5",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Stands outside the unnamed namespace, whose names are not visible to other translation units;
// kGb can still be used here because it is in the same one.
KORVANE_CM_MODULE(GB, kGb)
