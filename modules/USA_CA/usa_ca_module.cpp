// California: seven characters, a digit, up to three letters and digits; a reading is
// verified against the templates of the neural symbol and of its look-alikes, the best
// match first, and the syntax check compares widths and gaps with one character model.
#include <algorithm>

#include "cm_data.h"
#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"
#include "readchar_partner.h"
#include "syntax_check.h"
#include "../USA_shape/q_tail.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"},
                                 {"COMMERCIAL", "commercial series"},
                                 {"OCCUPATIONAL", "occupational series"},
                                 {"RECOGNITION", "special recognition series"},
                                 {"APPORTIONED", "apportioned series"},
                                 {"PERSONALIZED", "special interest and personalized series"},
                                 {"LEGISLATIVE", "legislative series"},
                                 {"SPECIAL", "special series"}};
// This is the one font record; CA_STYLE writes the same key "NORMAL" into each style right after
// the series key, so renaming it here means changing the macro too. kCountry gives the length of
// this table as a literal 1, and a second entry would need that number raised.
const CmFontEntry kFonts[] = {{"NORMAL", "DUMMY-font1"}};

// The index is zero-based and is not range checked: with 70 pictures, 0 to 69 are valid. It
// returns an address inside the cm_data table, not a copy, so the styles refer to the shared
// picture records.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
// This ties the picture data to the style table below, which uses each index from Picture(0) to
// Picture(69) once. If the data is replaced by a set of another size, the build stops here instead
// of a style pointing at the wrong picture or past the end.
static_assert(cm_data::kPictureCount == 70, "USA_CA has 70 example pictures");

// The macro fixes what all styles share: the country key, the font key, the colours and the last
// two numbers. Of the three picture slots only the first is filled, the others stay null. The
// series argument has to be spelled like a key in kSeries, since it is a plain string that the
// compiler cannot check.
#define CA_STYLE(id, description, series, syntax, mounting, w, h, p0) \
  {id, description, "USA_CA", series, "NORMAL", {p0, nullptr, nullptr}, "BLUE", "WHITE", syntax, mounting, w, h, 1, 0}

// Styles are grouped in the order of kSeries, and the digit in a description is the one-based
// place of its series; '+' marks the first style of a group and '-' the rest. Ids skip P47 and P58
// while pictures run on without a gap, so an index cannot be computed from an id: P46 uses
// Picture(45), P48 uses Picture(46) and P72 uses Picture(69). Styles mounted only at the rear list
// just the two patterns DLDDDDD and DLLDDDD.
const CmPlateStyle kStyles[] = {
    CA_STYLE("P1", "+1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(0)),
    CA_STYLE("P2", "-1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(1)),
    CA_STYLE("P3", "-1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(2)),
    CA_STYLE("P4", "-1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(3)),
    CA_STYLE("P5", "-1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(4)),
    CA_STYLE("P6", "-1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(5)),
    CA_STYLE("P7", "-1normal motorcycle plate [178x102 mm, blue on white, rear only]", "NORMAL", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(6)),
    CA_STYLE("P8", "-1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(7)),
    CA_STYLE("P9", "-1normal plate [305x152 mm, blue on white, front and rear]", "NORMAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(8)),
    CA_STYLE("P10", "-1normal motorcycle plate [178x102 mm, blue on white, rear only]", "NORMAL", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(9)),
    CA_STYLE("P11", "+2commercial trailer plate [254x127 mm, blue on white, rear only]", "COMMERCIAL", "DLDDDDD, DLLDDDD", "REAR", 254, 127, Picture(10)),
    CA_STYLE("P12", "-2commercial trailer plate [254x127 mm, blue on white, rear only]", "COMMERCIAL", "DLDDDDD, DLLDDDD", "REAR", 254, 127, Picture(11)),
    CA_STYLE("P13", "-2commercial trailer plate [254x127 mm, blue on white, rear only]", "COMMERCIAL", "DLDDDDD, DLLDDDD", "REAR", 254, 127, Picture(12)),
    CA_STYLE("P14", "-2commercial motorcycle plate [178x102 mm, blue on white, rear only]", "COMMERCIAL", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(13)),
    CA_STYLE("P15", "-2commercial trailer plate [254x127 mm, blue on white, rear only]", "COMMERCIAL", "DLDDDDD, DLLDDDD", "REAR", 254, 127, Picture(14)),
    CA_STYLE("P16", "-2commercial plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(15)),
    CA_STYLE("P17", "-2commercial plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(16)),
    CA_STYLE("P18", "-2commercial plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(17)),
    CA_STYLE("P19", "-2commercial plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(18)),
    CA_STYLE("P20", "-2commercial plate [305x152 mm, blue on white, front and rear]", "COMMERCIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(19)),
    CA_STYLE("P21", "+3occupational motorcycle plate [178x102 mm, blue on white, rear only]", "OCCUPATIONAL", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(20)),
    CA_STYLE("P22", "-3occupational plate [305x152 mm, blue on white, front and rear]", "OCCUPATIONAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(21)),
    CA_STYLE("P23", "-3occupational plate [305x152 mm, blue on white, front and rear]", "OCCUPATIONAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(22)),
    CA_STYLE("P24", "-3occupational plate [305x152 mm, blue on white, front and rear]", "OCCUPATIONAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(23)),
    CA_STYLE("P25", "-3occupational plate [305x152 mm, blue on white, front and rear]", "OCCUPATIONAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(24)),
    CA_STYLE("P26", "-3occupational plate [305x152 mm, blue on white, front and rear]", "OCCUPATIONAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(25)),
    CA_STYLE("P27", "-3occupational plate [305x152 mm, blue on white, front and rear]", "OCCUPATIONAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(26)),
    CA_STYLE("P28", "-3occupational motorcycle plate [178x102 mm, blue on white, rear only]", "OCCUPATIONAL", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(27)),
    CA_STYLE("P29", "+4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(28)),
    CA_STYLE("P30", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(29)),
    CA_STYLE("P31", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(30)),
    CA_STYLE("P32", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(31)),
    CA_STYLE("P33", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(32)),
    CA_STYLE("P34", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(33)),
    CA_STYLE("P35", "-4recognition motorcycle plate [178x102 mm, blue on white, rear only]", "RECOGNITION", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(34)),
    CA_STYLE("P36", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(35)),
    CA_STYLE("P37", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(36)),
    CA_STYLE("P38", "-4recognition plate [305x152 mm, blue on white, front and rear]", "RECOGNITION", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(37)),
    CA_STYLE("P39", "+5apportioned plate [305x152 mm, blue on white, front and rear]", "APPORTIONED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(38)),
    CA_STYLE("P40", "-5apportioned plate [305x152 mm, blue on white, front and rear]", "APPORTIONED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(39)),
    CA_STYLE("P41", "-5apportioned plate [305x152 mm, blue on white, front and rear]", "APPORTIONED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(40)),
    CA_STYLE("P42", "-5apportioned motorcycle plate [178x102 mm, blue on white, rear only]", "APPORTIONED", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(41)),
    CA_STYLE("P43", "-5apportioned plate [305x152 mm, blue on white, front and rear]", "APPORTIONED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(42)),
    CA_STYLE("P44", "-5apportioned plate [305x152 mm, blue on white, front and rear]", "APPORTIONED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(43)),
    CA_STYLE("P45", "+6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(44)),
    CA_STYLE("P46", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(45)),
    CA_STYLE("P48", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(46)),
    CA_STYLE("P49", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(47)),
    CA_STYLE("P50", "-6personalized motorcycle plate [178x102 mm, blue on white, rear only]", "PERSONALIZED", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(48)),
    CA_STYLE("P51", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(49)),
    CA_STYLE("P52", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(50)),
    CA_STYLE("P53", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(51)),
    CA_STYLE("P54", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(52)),
    CA_STYLE("P55", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(53)),
    CA_STYLE("P56", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(54)),
    CA_STYLE("P57", "-6personalized motorcycle plate [178x102 mm, blue on white, rear only]", "PERSONALIZED", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(55)),
    CA_STYLE("P59", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(56)),
    CA_STYLE("P60", "-6personalized plate [305x152 mm, blue on white, front and rear]", "PERSONALIZED", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(57)),
    CA_STYLE("P61", "+7legislative plate [305x152 mm, blue on white, front and rear]", "LEGISLATIVE", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(58)),
    CA_STYLE("P62", "-7legislative plate [305x152 mm, blue on white, front and rear]", "LEGISLATIVE", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(59)),
    CA_STYLE("P63", "-7legislative plate [305x152 mm, blue on white, front and rear]", "LEGISLATIVE", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(60)),
    CA_STYLE("P64", "-7legislative plate [305x152 mm, blue on white, front and rear]", "LEGISLATIVE", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(61)),
    CA_STYLE("P65", "-7legislative motorcycle plate [178x102 mm, blue on white, rear only]", "LEGISLATIVE", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(62)),
    CA_STYLE("P66", "-7legislative plate [305x152 mm, blue on white, front and rear]", "LEGISLATIVE", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(63)),
    CA_STYLE("P67", "+8special moped plate [102x51 mm, blue on white, rear only]", "SPECIAL", "DLDDDDD, DLLDDDD", "REAR", 102, 51, Picture(64)),
    CA_STYLE("P68", "-8special plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(65)),
    CA_STYLE("P69", "-8special plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(66)),
    CA_STYLE("P70", "-8special plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(67)),
    CA_STYLE("P71", "-8special plate [305x152 mm, blue on white, front and rear]", "SPECIAL", "DLLLDDD, DLLDDDD, DLDDDDD, DDDDDDD", "FRONT_AND_REAR", 305, 152, Picture(68)),
    CA_STYLE("P72", "-8special motorcycle plate [178x102 mm, blue on white, rear only]", "SPECIAL", "DLDDDDD, DLLDDDD", "REAR", 178, 102, Picture(69)),
};
#undef CA_STYLE
// Counts the real entries of the table, so a style added or dropped by mistake stops the build. A
// deliberate change must also update the literal 70 in kCountry, which this check does not look
// at.
static_assert(sizeof kStyles / sizeof kStyles[0] == 70, "USA_CA has 70 plate styles");

// The literals 8, 1 and 70 are the lengths of kSeries, kFonts and kStyles, each standing before
// its table. Only the style count is backed by an assertion; a new series or font needs its number
// changed here by hand, or readers of the record would not be told of the last entry.
const CmCountryInfo kCountry = {"USA - California Country Module", "USA_CA", "USA_CA", 8, kSeries, 1, kFonts, 70,
                                kStyles};

// ---- Character models (before, width, after), unit 100 ----
// The plate 'I' is a bare stroke, about a third of a digit's width, while the '1' carries a
// flag and a foot as wide as a digit: the widths tell the two apart where the layout cannot.
// The tolerance of half a unit takes any stroke up to 80 %, and a digit-wide box read as
// 'I' stays outside it even with the pixel a box may be off.
const CmSpacingEntry kModel[] = {{'I', 13, 30, 13}, {0, 13, 100, 13}};
// None of these numbers is the length of kModel, so the entry with symbol 0 is the only thing in
// the table that can mark its end and has to stay last. Worked through with the tolerance of 50:
// an 'I' of width 30 reaches up to 80, while a digit-wide box of 100 is 70 away and falls outside.
const CmCharacterModels kModels = {kModel, 100, 50, 50, 100};

// kCa passes on the class count but neither the number of states nor of accepting states, so this
// is where those two are pinned. It catches a transition table and a character map taken from
// different builds of the automaton when their sizes differ.
static_assert(cm_data::kClassCount == 49 && cm_data::kStateCount == 29 && cm_data::kAcceptingCount == 1,
              "USA_CA automaton: 49 classes, 29 states, 1 accepting");

// ---- Font model ----
static_assert(cm_data::kTemplateCount == 228 && cm_data::kNetworkCount == 36 && cm_data::kTemplateHeight == 30,
              "USA_CA font model: 228 templates in 36 networks, height 30");
// The font model gives the length of this list as a literal 1, just before the pointer, so both
// have to change together.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// The network count appears twice on purpose: once for kNetworks and once for kCharacterSets,
// which runs parallel to it with one set per network, 36 of each. The fields are filled by
// position, so inserting or swapping a line would shift counts onto the wrong tables.
const CmFontModel kFontModel = {"USA_CA",
                                "USA California font model",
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
// The sets a neural symbol is verified against, its own first.
const char* SetsOf(char s) {
  // A returned set may hold at most three characters, because the reading procedure fills three
  // alternatives and ranks at most three results. The position in the string matters as well: it
  // becomes the request order, which decides between equal scores.
  switch (s) {
    // The three round symbols share one string, so the order is '0', 'O', 'Q' whichever of them
    // the network read. For a neural 'O' the template of '0' is therefore requested first and wins
    // a tie.
    case '0': case 'O': case 'Q': return "0OQ";
    // '1' and 'I' are checked against each other in both directions, but here the order follows
    // the neural symbol: on equal template scores the network's own reading stays in front.
    case '1': return "1I";
    case 'I': return "I1";
    // Null means that the symbol has no look-alikes; the caller then builds a set from the symbol
    // alone, so it is still verified against its own template.
    default: return nullptr;
  }
}

// Guards the tail check, which is only worth running when the leading alternative is round. The
// three symbols are the same as in the first case of SetsOf; if one list grows, the other has to
// follow.
bool IsRound(char s) { return s == '0' || s == 'O' || s == 'Q'; }

// A clear tail puts the verified 'Q' first, a clear absence of one puts it last; the others
// keep their order. The alternatives share the neural score: their order is the ranking.
void MoveQ(int32_t tail, int32_t n, CmReadcharAlternative* alternatives) {
  // -1 stands for no 'Q' among the alternatives, which happens when its template match returned no
  // candidate or when the set had no 'Q' at all.
  int32_t q = -1;
  // Only the first n entries are searched, because later slots still hold plain copies of the
  // neural reading and not a verified match.
  for (int32_t k = 0; k < n; ++k)
    if (alternatives[k].match.symbol == 'Q') q = k;
  // A negative verdict means the tail could not be judged, and then the ranking by template score
  // stands. The same holds when there is no 'Q' to move.
  if (q < 0 || tail < 0) return;
  // A copy is needed, since both shifts below overwrite slot q before the entry is put in its new
  // place.
  const CmReadcharAlternative moved = alternatives[q];
  // A verdict of 1 moves 'Q' to the front; any other value that gets here sends it to the back.
  // With tail 1 the order 0, Q, O has q = 1 and becomes Q, 0, O.
  if (tail == 1) {
    // Runs downwards so that each entry is read before it is overwritten. Going upwards would
    // spread the first entry over all the slots up to q.
    for (int32_t k = q; k > 0; --k) alternatives[k] = alternatives[k - 1];
    alternatives[0] = moved;
  } else {
    // Runs upwards for the same reason, and k + 1 < n keeps the read inside the verified entries.
    // Without a tail, Q, 0, O becomes 0, O, Q, so the other two keep their relative order.
    for (int32_t k = q; k + 1 < n; ++k) alternatives[k] = alternatives[k + 1];
    alternatives[n - 1] = moved;
  }
}

// Works as a state machine over several calls: it fills the request, returns, and goes on at
// s->step once the results are there. Step 0 asks the network, step 1 turns its best symbol into
// template matches, and step 2 ranks those. Locals do not survive between calls, so whatever a
// later step needs has to lie in s or in the request.
int ReadcharCa(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext* ctx,
               CmReadcharRequest* request) {
  switch (s->step) {
    case 0:
      // The descriptor below sets neural_count to 1, which fits step 1 looking only at the first
      // operation and the first result.
      return CmReadcharAskNeural(desc, desc.readchar.neural_count, s, request);
    case 1: {
      // Refers to the first result of the neural request; in step 2 the same slot holds the result
      // of the first template match instead.
      const CmReadcharResult& result = request->results[0];
      // Has to come before classes[0] is read: with no class from the network there is no symbol
      // to choose templates for, and the reading ends without a result.
      if (CmReadcharClassCount(result) < 1)
        return CmReadcharNothing(s, request);
      // The operation and the best class are taken by value here, because the loop below reuses
      // operations[0] for the first template request.
      const CmReadcharOperation neural = request->operations[0];
      const CmNeuralCandidate best = result.classes[0];
      // All three slots start with the same neural reading and so carry its score. Step 2 then
      // writes a template match over as many of them as it has results. Three is the length of the
      // longest set from SetsOf.
      for (int k = 0; k < 3; ++k) CmReadcharClassCopy(&s->alternatives[k], neural, best);
      // Counts the slots filled just above, not the templates asked for. How many of them get
      // verified is known only in step 2, which hands that number on separately.
      s->alternative_count = 3;
      const char* sets = SetsOf(best.symbol);
      // Builds a string of one character with its closing zero, so the loop below needs no special
      // case. The array lives only until this call returns, which is enough because the requests
      // are given single characters from it and not the pointer.
      const char own[2] = {best.symbol, 0};
      if (!sets) sets = own;
      int32_t n = 0;
      // Asks for one template match per character up to the closing zero. A neural 'I' gives
      // operation 0 for 'I' and operation 1 for '1'; a 'Q' gives three operations, and a '7' gives
      // one.
      for (; sets[n]; ++n) CmReadcharMatchRequest(desc, sets[n], &request->operations[n]);
      // Replaces the count of the neural request. Step 2 reads it back to know how many results
      // belong to this set.
      request->operation_count = n;
      // Must be set before returning, otherwise the next call would take the template results for
      // network output and ask for them again.
      s->step = 2;
      return 0;
    }
    case 2: {
      // The operations that found a candidate, by the score of their first one (stable).
      const int32_t operations = std::min<int32_t>(std::max<int32_t>(request->operation_count, 0), 3);
      // order holds indices into the results, not scores. The clamp to 0..3 in the line above is
      // what keeps the writes to this array inside its three elements, whatever count the request
      // carries.
      int32_t order[3], n = 0;
      // Drops templates that matched nothing, so n may be smaller than the number of requests. It
      // also makes reading candidates[0] valid in the comparison below, as each index kept has at
      // least one candidate.
      for (int32_t i = 0; i < operations; ++i)
        if (request->results[i].candidate_count >= 1) order[n++] = i;
      // Sorts with the highest score first. If '0', 'O' and 'Q' scored 61, 64 and 64, order
      // becomes 1, 2, 0: 'O' and 'Q' tie and keep their request order. An unstable sort could swap
      // them and make the reading depend on the library.
      std::stable_sort(order, order + n, [&](int32_t a, int32_t b) {
        return request->results[a].candidates[0].score > request->results[b].candidates[0].score;
      });
      // Operation and result are picked by the same index, so each match stays with the symbol it
      // was asked for. The final 0 selects the candidate that was used for the ranking. Slots from
      // n on are left with the neural copy.
      for (int32_t k = 0; k < n; ++k)
        CmReadcharCandidateCopy(&s->alternatives[k], request->operations[order[k]], request->results[order[k]], 0);
      // The templates of the narrow 'O', '0' and 'Q' differ only in the tail and often rank a
      // round letter as 'Q' or a 'Q' as '0': the tail itself decides where it is clear.
      if (n >= 2 && IsRound(s->alternatives[0].symbol))
        MoveQ(UsaQTailVerdict(ctx ? ctx->image : nullptr), n, s->alternatives);
      // n may be 0 here, when no template found a candidate; the alternatives then still hold the
      // bare neural reading, and passing n is what tells verified entries from those. Any move of
      // 'Q' has to be done before this call, since the array order is the ranking that is handed
      // over.
      return CmReadcharOutputVerified(desc, state, n, s, request);
    }
    // Catches each step value other than 0, 1 and 2, so a call after the last step ends the
    // reading instead of starting it over.
    default:
      return CmReadcharFinished(request);
  }
}

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "USA_CA networks are variant B");
// 36 is ten digits plus 26 letters, the length of class_string and the number of labels in
// label_list in kCa. An output is turned into a symbol by its position, so networks with another
// count would not fit those strings.
static_assert(cm_data::kNet12Outputs == 36 && cm_data::kNet13Outputs == 36, "USA_CA networks have 36 outputs");

// The list has one name, matching font_count = 1 in the readchar part of kCa; the two have to
// change together.
const char* const kFontNames[] = {"USA_CA:NORMAL"};

// Brings the tables above together in one descriptor. It stores addresses, which stay valid
// because the tables are constants at namespace scope and live as long as the program. Designated
// initializers must follow the order in which the fields are declared, so lines cannot be moved
// freely. The syntax part uses the character models alone: the row, spacing and geometry pointers
// are null and the pair values zero.
const CmModuleDesc kCa = {
    .code = "USA_CA",
    .version_text = "1.1.11 (built on Jun  2 2008 11:58:32)",
    .version_major = "1",
    .version_minor = "1",
    .version_build = "11",
    .version_description = "USA - California country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxCharacterModels,
               .rows = nullptr,
               .max_lines = 1,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = &kModels},
    .font_model = &kFontModel,
    .neural = {.code = "USA_CA",
               .description = "Networks from USA_CA_01",
               .label_list = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
               .declared_outputs = 36,
               .net12 = {48, 36, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 36, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "USA_CA",
                 .description = "USA - California readchar model",
                 .font_names = kFontNames,
                 .font_count = 1,
                 .procedure = ReadcharCa,
                 .font_slot = 0,
                 .neural_count = 1,
                 .font_list = "USA_CA_NORMAL",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Stands outside the unnamed namespace, so what the macro defines is not confined to this source
// file by it. kCa itself has internal linkage and can be named only here, which is why the macro
// must be used in the same file and after the descriptor.
KORVANE_CM_MODULE(USA_CA, kCa)
