// Germany: a district prefix of one to three letters, then one or two letters and up to
// four digits in the FE or DIN 1451 typefaces; a reading is verified against the
// templates of its neural symbol (of '0', 'O' and 'Q' together for '0' and 'O') with a
// test for the dots of an umlaut, and the German layout checks judge widths and gaps.

#include "cm_data.h"
#include "cm_module.h"
#include "german_syntax.h"
#include "neural_net.h"
#include "readchar_german.h"

namespace {

// ---- Country record ----
const CmSeriesEntry kSeries[] = {{"NORMAL", "standard series"},       {"HISTORICAL", "historical series"},
                                 {"MILITARY", "military series"},     {"GOVERNMENTAL", "governmental series"},
                                 {"DIPLOMATIC", "diplomatic series"}, {"TEMPORARY", "temporary series"},
                                 {"EXEMPT", "tax exempt series"}};
// The first string of each pair is the key that the styles repeat in their font column. kFontNames
// lists the same four keys with "D:" in front but in another order, DIN before FE, so a position
// in one array means nothing in the other: entry 0 is FE_M here and D:DIN_1451_M there. The keys
// are compared nowhere at build time, so a misspelt one in a style would compile without
// complaint.
const CmFontEntry kFonts[] = {
    {"FE_M", "E-mittel"}, {"FE_E", "FE-eng"}, {"DIN_1451_M", "DIN-mittel"}, {"DIN_1451_E", "DIN-eng"}};

// Gives a style the address of its picture in cm_data, with no copy and no range check. Valid
// indices are 0 to 27, as the assertion below fixes. The styles use each of the 28 pictures once,
// in rising order from P1, which alone has three, to P148. A new picture in the middle would shift
// every later index, so it is easier to add one at the end.
const CmPlateImage* Picture(int i) { return &cm_data::kPictures[i]; }
static_assert(cm_data::kPictureCount == 28, "D has 28 example pictures");

// Every kind of plate as a one-row plate and as the two-row formats (square, motorcycle,
// small square), the FE typefaces before the DIN ones, the middle width before the narrow.
#define D_STYLE(id, description, series, font, text_colour, syntax, mounting, w, h, rows, p0, p1, p2) \
  {id, description, "D", series, font, {p0, p1, p2}, text_colour, "WHITE", syntax, mounting, w, h, rows, 1}

// The macro supplies what all rows share: the country "D", the background "WHITE" and the final 1.
// A plate with another background therefore cannot be written with it as it stands. Each layout
// string holds several alternatives separated by commas. In them '/' starts the second row, while
// a one-row plate shows a space or a hyphen at the gap. Digits written out are fixed, such as 04
// on provisional and 06 on trade plates. The number in an id is no index: P167 follows P38 at
// index 34, and P166 stands between P123 and P124.
const CmPlateStyle kStyles[] = {
    D_STYLE("P1", "+1euro plate [520(max) x 110 mm, black on white, FE font, front and rear]", "NORMAL", "FE_M", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(0), Picture(1), Picture(2)),
    D_STYLE("P2", "+1euro square plate [340(max) x 200 mm, black on white, FE font, rear only]", "NORMAL", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, Picture(3), nullptr, nullptr),
    D_STYLE("P3", "+1euro motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "NORMAL", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, Picture(4), nullptr, nullptr),
    D_STYLE("P4", "+1euro small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "NORMAL", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, Picture(5), nullptr, nullptr),
    D_STYLE("P5", "+1euro plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "NORMAL", "FE_E", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(6), nullptr, nullptr),
    D_STYLE("P6", "+1euro square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "NORMAL", "FE_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P7", "+1euro motorcycle plate, narrow font [280(max) x 200 mm, black on white, FE font, rear only]", "NORMAL", "FE_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P8", "+1old style plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "NORMAL", "DIN_1451_M", "BLACK", "L-LD, L-LDD, L-LDDD, L-LDDDD, L-LLD, L-LLDD, L-LLDDD, L-LLDDDD, LL-LD, LL-LDD, LL-LDDD, LL-LDDDD, LL-LLD, LL-LLDD, LL-LLDDD, LLL-LD, LLL-LDD, LLL-LDDD, LLL-LLD, LLL-LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(7), nullptr, nullptr),
    D_STYLE("P9", "+1old style square plate [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "NORMAL", "DIN_1451_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, Picture(8), nullptr, nullptr),
    D_STYLE("P10", "+1old style motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "NORMAL", "DIN_1451_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P11", "+1old style small square plate [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "NORMAL", "DIN_1451_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, Picture(9), nullptr, nullptr),
    D_STYLE("P12", "+1old style plate, narrow font [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "NORMAL", "DIN_1451_E", "BLACK", "L-LD, L-LDD, L-LDDD, L-LDDDD, L-LLD, L-LLDD, L-LLDDD, L-LLDDDD, LL-LD, LL-LDD, LL-LDDD, LL-LDDDD, LL-LLD, LL-LLDD, LL-LLDDD, LLL-LD, LLL-LDD, LLL-LDDD, LLL-LLD, LLL-LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(10), nullptr, nullptr),
    D_STYLE("P13", "+1old style square plate, narrow font [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "NORMAL", "DIN_1451_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P14", "+1old style motorcycle plate, narrow font [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "NORMAL", "DIN_1451_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P15", "+1old style small square plate, narrow font [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "NORMAL", "DIN_1451_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P16", "+2oldtimer plate [520(max) x 110 mm, black on white, FE font, front and rear]", "HISTORICAL", "FE_M", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(11), nullptr, nullptr),
    D_STYLE("P17", "+2oldtimer square plate [340(max) x 200 mm, black on white, FE font, rear only]", "HISTORICAL", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, Picture(12), nullptr, nullptr),
    D_STYLE("P18", "+2oldtimer motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "HISTORICAL", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P19", "+2oldtimer small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "HISTORICAL", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P20", "+2oldtimer plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "HISTORICAL", "FE_E", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(13), nullptr, nullptr),
    D_STYLE("P21", "+2oldtimer square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "HISTORICAL", "FE_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P22", "+2oldtimer motorcycle plate, narrow font [280(max) x 200 mm, black on white, FE font, rear only]", "HISTORICAL", "FE_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P23", "+3NATO plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "MILITARY", "DIN_1451_M", "BLACK", "L-D, L-DD, L-DDD, L-DDDD", "FRONT_AND_REAR", 520, 110, 1, Picture(14), nullptr, nullptr),
    D_STYLE("P24", "+3NATO square plate [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "MILITARY", "DIN_1451_M", "BLACK", "L/D, L/DD, L/DDD, L/DDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P25", "+3NATO motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "MILITARY", "DIN_1451_M", "BLACK", "L/D, L/DD, L/DDD, L/DDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P26", "+3NATO small square plate [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "MILITARY", "DIN_1451_M", "BLACK", "L/D, L/DD, L/DDD, L/DDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P31", "+3Bundeswehr plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "MILITARY", "DIN_1451_M", "BLACK", "#L-D, #L-DD, #L-DDD, #L-DDDD, #L-DDDDD, #L-DDDDDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P32", "+3Bundeswehr square plate [340(max) x 200 mm, black on white, DIN 1451 font, front and rear]", "MILITARY", "DIN_1451_M", "BLACK", "#L/DDD, #L/DDDD, #L/DDDDD, #L/DDDDDD", "FRONT_AND_REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P33", "+3Bundeswehr motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "MILITARY", "DIN_1451_M", "BLACK", "#L/DDD, #L/DDDD, #L/DDDDD, #L/DDDDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P34", "+3Bundeswehr small square plate [240(max) x 130 mm, black on white, DIN 1451 font, rear only]", "MILITARY", "DIN_1451_M", "BLACK", "#L/DDD, #L/DDDD, #L/DDDDD, #L/DDDDDD", "REAR", 240, 130, 2, Picture(15), nullptr, nullptr),
    D_STYLE("P35", "+3US military plate [520(max) x 110 mm, black on white, FE font, front and rear]", "MILITARY", "FE_M", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(16), nullptr, nullptr),
    D_STYLE("P36", "+3US military square plate [340(max) x 200 mm, black on white, FE font, rear only]", "MILITARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P37", "+3US military motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "MILITARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P38", "+3US military small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "MILITARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P167", "+3US military plate [460(max) x 110 mm, black on white, FE font, front and rear]", "MILITARY", "FE_M", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 460, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P39", "+4federal government plate [520(max) x 110 mm, black on white, FE font, front and rear]", "GOVERNMENTAL", "FE_M", "BLACK", "D-D, LL D-D, LL D-DD, LL D-DDD, LL DD-D, LL DD-DD, LL DD-DDD", "FRONT_AND_REAR", 520, 110, 1, Picture(17), nullptr, nullptr),
    D_STYLE("P40", "+4federal government square plate [340(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_M", "BLACK", "LL/D-D, LL/D-DD, LL/D-DDD, LL/DD-D, LL/DD-DD, LL/DD-DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P41", "+4federal government motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_M", "BLACK", "LL/D-D, LL/D-DD, LL/D-DDD, LL/DD-D, LL/DD-DD, LL/DD-DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P42", "+4federal government small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_M", "BLACK", "LL/D-D, LL/D-DD, LL/D-DDD, LL/DD-D, LL/DD-DD, LL/DD-DDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P43", "+4old style federal government plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "D-D, LL D-D, LL D-DD, LL D-DDD, LL DD-D, LL DD-DD, LL DD-DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P44", "+4old style federal government square plate [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "LL/D-D, LL/D-DD, LL/D-DDD, LL/DD-D, LL/DD-DD, LL/DD-DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P45", "+4old style federal government motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "LL/D-D, LL/D-DD, LL/D-DDD, LL/DD-D, LL/DD-DD, LL/DD-DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P46", "+4federal parliament/ministry/state government plate [520(max) x 110 mm, black on white, FE font, front and rear]", "GOVERNMENTAL", "FE_M", "BLACK", "LD D, LD DD, LD DDD, LLD D, LLD DD, LLD DDD, LLLD D, LLLD DD, LLLD DDD", "FRONT_AND_REAR", 520, 110, 1, Picture(18), nullptr, nullptr),
    D_STYLE("P47", "+4federal parliament/ministry/state government square plate [340(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_M", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P48", "+4federal parliament/ministry/state government motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_M", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P49", "+4federal parliament/ministry/state government plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "GOVERNMENTAL", "FE_E", "BLACK", "LD D, LD DD, LD DDD, LLD D, LLD DD, LLD DDD, LLLD D, LLLD DD, LLLD DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P50", "+4federal parliament/ministry/state government square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_E", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P51", "+4federal parliament/ministry/state government motorcycle plate, narrow font [280(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_E", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P52", "+4old style federal parliament/ministry/state government plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "LD-D, LD-DD, LD-DDD, LLD-D, LLD-DD, LLD-DDD, LLLD-D, LLLD-DD, LLLD-DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P53", "+4old style federal parliament/ministry/state government square plate [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P54", "+4old style federal parliament/ministry/state government motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P55", "+4old style federal parliament/ministry/state government plate, narrow font [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "GOVERNMENTAL", "DIN_1451_E", "BLACK", "LD-D, LD-DD, LD-DDD, LLD-D, LLD-DD, LLD-DDD, LLLD-D, LLLD-DD, LLLD-DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P56", "+4old style federal parliament/ministry/state government square plate, narrow font [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_E", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P57", "+4old style federal parliament/ministry/state government motorcycle plate, narrow font [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_E", "BLACK", "LD/D, LD/DD, LD/DDD, LLD/D, LLD/DD, LLD/DDD, LLLD/D, LLLD/DD, LLLD/DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P58", "+4public authorities plate [520(max) x 110 mm, black on white, FE font, front and rear]", "GOVERNMENTAL", "FE_M", "BLACK", "L DDD, L DDDD, L DDDDD, L DDDDDD, LL DDD, LL DDDD, LL DDDDD, LL DDDDDD, LLL DDD, LLL DDDD, LLL DDDDD", "FRONT_AND_REAR", 520, 110, 1, Picture(19), nullptr, nullptr),
    D_STYLE("P59", "+4public authorities square plate [340(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_M", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P60", "+4public authorities motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_M", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P61", "+4public authorities small square plate [255(max) x 130 mm, black on white, FE font, front and rear]", "GOVERNMENTAL", "FE_M", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "FRONT_AND_REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P62", "+4public authorities plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "GOVERNMENTAL", "FE_E", "BLACK", "L DDD, L DDDD, L DDDDD, L DDDDDD, LL DDD, LL DDDD, LL DDDDD, LL DDDDDD, LLL DDD, LLL DDDD, LLL DDDDD", "FRONT_AND_REAR", 520, 110, 1, Picture(20), nullptr, nullptr),
    D_STYLE("P63", "+4public authorities square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_E", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P64", "+4public authorities motorcycle plate, narrow font [280(max) x 200 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_E", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P66", "+4public authorities small square plate, narrow font [255(max) x 130 mm, black on white, FE font, rear only]", "GOVERNMENTAL", "FE_E", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P67", "+4old style public authorities plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "L-DDD, L-DDDD, L-DDDDD, L-DDDDDD, LL-DDD, LL-DDDD, LL-DDDDD, LL-DDDDDD, LLL-DDD, LLL-DDDD, LLL-DDDDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P68", "+4old style public authorities square plate [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P69", "+4old style public authorities motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P70", "+4old style public authorities small square plate [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_M", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P71", "+4old style public authorities plate, narrow font [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "GOVERNMENTAL", "DIN_1451_E", "BLACK", "L-DDD, L-DDDD, L-DDDDD, L-DDDDDD, LL-DDD, LL-DDDD, LL-DDDDD, LL-DDDDDD, LLL-DDD, LLL-DDDD, LLL-DDDDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P72", "+4old style public authorities square plate, narrow font [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_E", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P73", "+4old style public authorities motorcycle plate, narrow font [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "GOVERNMENTAL", "DIN_1451_E", "BLACK", "L/DDD, L/DDDD, L/DDDDD, L/DDDDDD, LL/DDD, LL/DDDD, LL/DDDDD, LL/DDDDDD, LLL/DDD, LLL/DDDD, LLL/DDDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P74", "+5diplomatic plate [520(max) x 110 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_M", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P75", "+5diplomatic square plate [340(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P76", "+5diplomatic motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P77", "+5diplomatic small square plate [255(max) x 130 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "FRONT_AND_REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P78", "+5diplomatic plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_E", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P79", "+5diplomatic square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P80", "+5diplomatic motorcycle plate, narrow font [280(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P81", "+5old style diplomatic plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P82", "+5old style diplomatic square plate [340(max) x 200 mm, black on white, DIN 1451 font, front and rear]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "FRONT_AND_REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P83", "+5old style diplomatic motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P84", "+5old style diplomatic small square plate [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P85", "+5old style diplomatic plate, narrow font [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P86", "+5old style diplomatic square plate, narrow font [340(max) x 200 mm, black on white, DIN 1451 font, front only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "FRONT", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P87", "+5old style diplomatic motorcycle plate, narrow font [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P88", "+5old style diplomatic small square plate, narrow font [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P89", "+5diplomatic replacement plate [520(max) x 110 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_M", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, Picture(21), nullptr, nullptr),
    D_STYLE("P90", "+5diplomatic replacement square plate [340(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P92", "+5diplomatic replacement small square plate [255(max) x 130 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "FRONT_AND_REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P93", "+5diplomatic replacement plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_E", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P94", "+5diplomatic replacement square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P95", "+5diplomatic replacement small square plate, narrow font [255(max) x 130 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P96", "+5old style diplomatic replacement plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P97", "+5old style diplomatic replacement square plate [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P99", "+5old style diplomatic replacement small square plate [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P100", "+5old style diplomatic replacement plate, narrow font [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P101", "+5old style diplomatic replacement square plate, narrow font [340(max) x 200 mm, black on white, DIN 1451 font, front only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "FRONT", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P102", "+5old style diplomatic replacement motorcycle plate, narrow font [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P103", "+5old style diplomatic replacement small square plate, narrow font [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P104", "+5ambassadorial plate [520(max) x 110 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_M", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, Picture(22), nullptr, nullptr),
    D_STYLE("P105", "+5ambassadorial square plate [340(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P106", "+5ambassadorial motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P107", "+5ambassadorial small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P108", "+5ambassadorial plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "DIPLOMATIC", "FE_E", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P109", "+5ambassadorial square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P110", "+5ambassadorial motorcycle plate, narrow font [280(max) x 200 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P111", "+5ambassadorial small square plate, narrow font [255(max) x 130 mm, black on white, FE font, rear only]", "DIPLOMATIC", "FE_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P112", "+5old style ambassadorial plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P113", "+5old style ambassadorial square plate [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P114", "+5old style ambassadorial motorcycle plate [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P115", "+5old style ambassadorial small square plate [255(max) x 130 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_M", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P116", "+5old style ambassadorial plate, narrow font [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P117", "+5old style ambassadorial square plate, narrow font [340(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P118", "+5old style ambassadorial motorcycle plate, narrow font [280(max) x 200 mm, black on white, DIN 1451 font, rear only]", "DIPLOMATIC", "DIN_1451_E", "BLACK", "D/DD-D, D/DD-DD, D/DD-DDD, D/DDD-D, D/DDD-DD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P119", "+6provisional plate [550(max) x 110 mm, black on white, FE font, front and rear]", "TEMPORARY", "FE_M", "BLACK", "L 04D, L 04DD, L 04DDD, L 04DDDD, LL 04D, LL 04DD, LL 04DDD, LL 04DDDD, LLL 04D, LLL 04DD, LLL 04DDD", "FRONT_AND_REAR", 550, 110, 1, Picture(23), nullptr, nullptr),
    D_STYLE("P120", "+6provisional square plate [340(max) x 200 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/04D, L/04DD, L/04DDD, L/04DDDD, LL/04D, LL/04DD, LL/04DDD, LL/04DDDD, LLL/04D, LLL/04DD, LLL/04DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P121", "+6provisional small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/04D, L/04DD, L/04DDD, L/04DDDD, LL/04D, LL/04DD, LL/04DDD, LL/04DDDD, LLL/04D, LLL/04DD, LLL/04DDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P122", "+6provisional plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "TEMPORARY", "FE_E", "BLACK", "L 04D, L 04DD, L 04DDD, L 04DDDD, LL 04D, LL 04DD, LL 04DDD, LL 04DDDD, LLL 04D, LLL 04DD, LLL 04DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P123", "+6provisional square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_E", "BLACK", "L/04D, L/04DD, L/04DDD, L/04DDDD, LL/04D, LL/04DD, LL/04DDD, LL/04DDDD, LLL/04D, LLL/04DD, LLL/04DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P166", "+6provisional small square plate, narrow font [255(max) x 130 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_E", "BLACK", "L/04D, L/04DD, L/04DDD, L/04DDDD, LL/04D, LL/04DD, LL/04DDD, LL/04DDDD, LLL/04D, LLL/04DD, LLL/04DDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P124", "+6export plate [520(max) x 110 mm, black on white, FE font, front and rear]", "TEMPORARY", "FE_M", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(24), nullptr, nullptr),
    D_STYLE("P125", "+6export square plate [340(max) x 200 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P126", "+6export small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P127", "+6export plate, narrow font [520(max) x 110 mm, black on white, FE font, front and rear]", "TEMPORARY", "FE_E", "BLACK", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P128", "+6export square plate, narrow font [340(max) x 200 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_E", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P129", "+6seasonally restricted vehicle plate [520(max) x 110 mm, black on white, FE font, front and rear]", "TEMPORARY", "FE_M", "BLACK", "L LD#, L LDD#, L LDDD#, L LDDDD#, L LLD#, L LLDD#, L LLDDD#, LL LD#, LL LDD#, LL LDDD#, LL LLD#, LL LLDD#, LLL LD#, LLL LDD#, LLL LDDD#, LLL LLD#", "FRONT_AND_REAR", 520, 110, 1, Picture(25), nullptr, nullptr),
    D_STYLE("P130", "+6seasonally restricted vehicle square plate [340(max) x 200 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P131", "+6seasonally restricted vehicle motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P132", "+6seasonally restricted vehicle small square plate [255(max) x 130 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P163", "+6seasonally restricted vehicle plate [460(max) x 110 mm, black on white, FE font, front and rear]", "TEMPORARY", "FE_M", "BLACK", "L LD#, L LDD#, L LDDD#, L LDDDD#, L LLD#, L LLDD#, L LLDDD#, LL LD#, LL LDD#, LL LDDD#, LL LLD#, LL LLDD#, LLL LD#, LLL LDD#, LLL LDDD#, LLL LLD#", "FRONT_AND_REAR", 460, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P164", "+6seasonally restricted vehicle plate [340(max) x 110 mm, black on white, FE font, front and rear]", "TEMPORARY", "FE_M", "BLACK", "L LD#, L LDD#, L LDDD#, L LDDDD#, L LLD#, L LLDD#, L LLDDD#, LL LD#, LL LDD#, LL LDDD#, LL LLD#, LL LLDD#, LLL LD#, LLL LDD#, LLL LDDD#, LLL LLD#", "FRONT_AND_REAR", 340, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P165", "+6seasonally restricted vehicle motorcycle plate [280(max) x 200 mm, black on white, FE font, rear only]", "TEMPORARY", "FE_M", "BLACK", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P133", "+6trade plate [520(max) x 110 mm, red on white, FE font, front and rear]", "TEMPORARY", "FE_M", "RED", "L 06DD, L 06DDD, L 06DDDD, LL 06DD, LL 06DDD, LL 06DDDD, LLL 06DD, LLL 06DDD", "FRONT_AND_REAR", 520, 110, 1, Picture(26), nullptr, nullptr),
    D_STYLE("P134", "+6trade square plate [340(max) x 200 mm, red on white, FE font, rear only]", "TEMPORARY", "FE_M", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P135", "+6trade motorcycle plate [280(max) x 200 mm, red on white, FE font, rear only]", "TEMPORARY", "FE_M", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P136", "+6trade plate, narrow font [520(max) x 110 mm, red on white, FE font, front and rear]", "TEMPORARY", "FE_E", "RED", "L 06DD, L 06DDD, L 06DDDD, LL 06DD, LL 06DDD, LL 06DDDD, LLL 06DD, LLL 06DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P137", "+6trade square plate, narrow font [340(max) x 200 mm, red on white, FE font, rear only]", "TEMPORARY", "FE_E", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P139", "+6trade motorcycle plate, narrow font [280(max) x 200 mm, red on white, FE font, rear only]", "TEMPORARY", "FE_E", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P140", "+6old style trade plate [520(max) x 110 mm, red on white, DIN 1451 font, front and rear]", "TEMPORARY", "DIN_1451_M", "RED", "L-06DD, L-06DDD, L-06DDDD, LL-06DD, LL-06DDD, LL-06DDDD, LLL-06DD, LLL-06DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P141", "+6old style trade square plate [340(max) x 200 mm, red on white, DIN 1451 font, rear only]", "TEMPORARY", "DIN_1451_M", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P142", "+6old style trade motorcycle plate [280(max) x 200 mm, red on white, DIN 1451 font, rear only]", "TEMPORARY", "DIN_1451_M", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P143", "+6old style trade plate, narrow font [520(max) x 110 mm, red on white, DIN 1451 font, front and rear]", "TEMPORARY", "DIN_1451_E", "RED", "L-06DD, L-06DDD, L-06DDDD, LL-06DD, LL-06DDD, LL-06DDDD, LLL-06DD, LLL-06DDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P144", "+6old style trade square plate, narrow font [340(max) x 200 mm, red on white, DIN 1451 font, rear only]", "TEMPORARY", "DIN_1451_E", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P146", "+6old style trade motorcycle plate, narrow font [280(max) x 200 mm, red on white, DIN 1451 font, rear only]", "TEMPORARY", "DIN_1451_E", "RED", "L/06DD, L/06DDD, L/06DDDD, LL/06DD, LL/06DDD, LL/06DDDD, LLL/06DD, LLL/06DDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P148", "+7tax exempt plate [520(max) x 110 mm, green on white, FE font, front and rear]", "EXEMPT", "FE_M", "GREEN", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, Picture(27), nullptr, nullptr),
    D_STYLE("P149", "+7tax exempt square plate [340(max) x 200 mm, green on white, FE font, rear only]", "EXEMPT", "FE_M", "RED", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P150", "+7tax exempt motorcycle plate [280(max) x 200 mm, green on white, FE font, rear only]", "EXEMPT", "FE_M", "RED", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P151", "+7tax exempt small square plate [255(max) x 130 mm, green on white, FE font, front and rear]", "EXEMPT", "FE_M", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "FRONT_AND_REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P152", "+7tax exempt plate, narrow font [520(max) x 110 mm, green on white, FE font, front and rear]", "EXEMPT", "FE_E", "GREEN", "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P153", "+7tax exempt square plate, narrow font [340(max) x 200 mm, green on white, FE font, rear only]", "EXEMPT", "FE_E", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P154", "+7tax exempt motorcycle plate, narrow font [280(max) x 200 mm, green on white, FE font, rear only]", "EXEMPT", "FE_E", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P155", "+7tax exempt small square plate, narrow font [255(max) x 130 mm, green on white, FE font, rear only]", "EXEMPT", "FE_E", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P156", "+7old style tax exempt plate [520(max) x 110 mm, green on white, DIN 1451 font, front and rear]", "EXEMPT", "DIN_1451_M", "GREEN", "L-LD, L-LDD, L-LDDD, L-LDDDD, L-LLD, L-LLDD, L-LLDDD, L-LLDDDD, LL-LD, LL-LDD, LL-LDDD, LL-LDDDD, LL-LLD, LL-LLDD, LL-LLDDD, LLL-LD, LLL-LDD, LLL-LDDD, LLL-LLD, LLL-LLDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P157", "+7old style tax exempt square plate [340(max) x 200 mm, green on white, DIN 1451 font, rear only]", "EXEMPT", "DIN_1451_M", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P158", "+7old style tax exempt motorcycle plate [280(max) x 200 mm, green on white, DIN 1451 font, rear only]", "EXEMPT", "DIN_1451_M", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P159", "+7old style tax exempt small square plate [255(max) x 130 mm, green on white, DIN 1451 font, rear only]", "EXEMPT", "DIN_1451_M", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 255, 130, 2, nullptr, nullptr, nullptr),
    D_STYLE("P160", "+7old style tax exempt plate, narrow font [520(max) x 110 mm, green on white, DIN 1451 font, front and rear]", "EXEMPT", "DIN_1451_E", "GREEN", "L-LD, L-LDD, L-LDDD, L-LDDDD, L-LLD, L-LLDD, L-LLDDD, L-LLDDDD, LL-LD, LL-LDD, LL-LDDD, LL-LDDDD, LL-LLD, LL-LLDD, LL-LLDDD, LLL-LD, LLL-LDD, LLL-LDDD, LLL-LLD, LLL-LLDD", "FRONT_AND_REAR", 520, 110, 1, nullptr, nullptr, nullptr),
    D_STYLE("P161", "+7old style tax exempt square plate, narrow font [340(max) x 200 mm, green on white, DIN 1451 font, rear only]", "EXEMPT", "DIN_1451_E", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 340, 200, 2, nullptr, nullptr, nullptr),
    D_STYLE("P162", "+7old style tax exempt motorcycle plate, narrow font [280(max) x 200 mm, green on white, DIN 1451 font, rear only]", "EXEMPT", "DIN_1451_E", "GREEN", "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD, L/LLDD, L/LLDDD, LL/LD, LL/LDD, LL/LDDD, LL/LDDDD, LL/LLD, LL/LLDD, LL/LLDDD, LLL/LD, LLL/LDD, LLL/LDDD, LLL/LDDDD, LLL/LLD, LLL/LLDD, LLL/LLDDD", "REAR", 280, 200, 2, nullptr, nullptr, nullptr),
};
#undef D_STYLE
// Taken from the array itself, so kCountry follows when a row is added or removed. The division
// works only while kStyles is visible as an array; applied to a pointer it would give a
// meaningless number.
constexpr int32_t kStyleCount = sizeof kStyles / sizeof kStyles[0];
// Catches a row lost or added by accident in a long table whose rows look much alike. The number
// can be checked against the ids: they go up to P167, and ten numbers have no row (27 to 30, 65,
// 91, 98, 138, 145 and 147), so 167 - 10 = 157. It compares only the total, so one row dropped and
// another doubled would still pass. A deliberate change to the table needs the new number here.
static_assert(kStyleCount == 157, "D has 157 plate styles");

// Only the style count is computed. The 7 for kSeries and the 4 for kFonts are typed in, and each
// must equal the length of the array that follows it. Raise them when an entry is added, or the
// new one stays out of sight; a value that is too high would let a reader run past the end. The
// styles name their series and font by string, so these two arrays have to contain every key used
// in kStyles.
const CmCountryInfo kCountry = {"Germany", "D", "D", 7, kSeries, 4, kFonts, kStyleCount, kStyles};

// Pins the size of the automaton that the descriptor hands over as plain pointers. Of these three
// counts only the class count goes into the descriptor; the number of states and of accepting
// states is checked here and not passed on. If the tables in cm_data are replaced, the build stops
// at this point until the figures are updated, which is the moment to check that char_map,
// transitions and accepting all come from the same set.
static_assert(cm_data::kClassCount == 43 && cm_data::kStateCount == 460 && cm_data::kAcceptingCount == 85,
              "D automaton: 43 classes, 460 states, 85 accepting");

// ---- Font model ----
constexpr int32_t kSetCount = sizeof cm_data::kCharacterSets / sizeof cm_data::kCharacterSets[0];
// Checks the template data before kFontModel passes it on as pointers and counts. Three of the
// counts come straight from cm_data, while kSetCount is measured from its array. There are 40
// character sets but 39 networks, so the two tables do not run in parallel and an index into one
// must not be used for the other. The height of 30 is a single value for the whole model and is
// handed over as its last member.
static_assert(cm_data::kTemplateCount == 702 && cm_data::kNetworkCount == 39 && kSetCount == 40 &&
                  cm_data::kTemplateHeight == 30,
              "D font model: 702 templates in 39 networks, 40 character sets, height 30");
// An array of one name, because the font model takes a pointer to a list and a length. That length
// is the literal 1 in kFontModel just before this array's name, so a second entry here has no
// effect until the literal is raised too.
const char* const kRangeSets[] = {"DEFAULT_RANGES"};
// Filled by position, without member names, so the order has to follow the declaration of
// CmFontModel exactly. Several members are integers, and two swapped counts would compile without
// a warning. Each count stands directly before the table it measures. The description names three
// typefaces, which font_list in the readchar record repeats in a different order, joined by
// colons; FE appears there once, although kFonts has a middle and a narrow FE. Renaming a typeface
// means changing both strings. The structure holds only pointers into static data and owns
// nothing.
const CmFontModel kFontModel = {"D",
                                "D model containing: D_DIN_1451E, D_DIN_1451M, D_FE",
                                cm_data::kTemplateCount,
                                cm_data::kTemplateEntries,
                                cm_data::kNetworkCount,
                                cm_data::kNetworks,
                                kSetCount,
                                cm_data::kCharacterSets,
                                1,
                                kRangeSets,
                                cm_data::kTemplateHeight};

// ---- Neural and readchar models ----
static_assert(cm_data::kNet12Variant == CmNetVariant::kB && cm_data::kNet13Variant == CmNetVariant::kB,
              "D networks are variant B");
// The 34 outputs correspond to the entries of label_list: the shared "0O", nine digits and 24
// letters, since 'O' is in the first entry and 'Q' is absent. class_string has 35 characters
// because it separates '0' from 'O'. The networks thus never answer 'Q' and cannot tell '0' from
// 'O' by themselves, which is why the templates of '0', 'O' and 'Q' are consulted together for
// that output. A label added or moved must match how the networks were trained, or the answers
// after it are named wrongly.
static_assert(cm_data::kNet12Outputs == 34 && cm_data::kNet13Outputs == 34, "D networks have 34 outputs");

// Each entry is the country code, a colon and a key from kFonts. The order differs from kFonts,
// and the readchar record refers to this array by pointer together with a typed count of 4.
// Sorting the names to match kFonts would change what each position means to any code that goes by
// position, so keep the order and add new names at the end, with the count raised.
const char* const kFontNames[] = {"D:DIN_1451_M", "D:DIN_1451_E", "D:FE_M", "D:FE_E"};

// Connects the tables above to the procedures that use them. Unlike a country whose check is
// CmCheckSyntaxRows, this one leaves rows and geometry_variant null, because the widths and gaps
// are judged by CmCheckSyntaxGerman; patterns added to rows alone would need a check that reads
// them. The font model is set, since a reading is verified against templates after the networks
// have named a symbol. The neural description is two adjacent literals, so the space that ends the
// first one is needed. Designated initialisers must keep the member order of the struct, and the
// version text and its three parts have to be changed together.
const CmModuleDesc kD = {
    .code = "D",
    .version_text = "1.1.15 (built on Sep 24 2007 12:05:49)",
    .version_major = "1",
    .version_minor = "1",
    .version_build = "15",
    .version_description = "German country module",
    .country = &kCountry,
    .syntax = {.char_map = cm_data::kCharMap,
               .transitions = cm_data::kTransitions,
               .class_count = cm_data::kClassCount,
               .accepting = cm_data::kAccepting,
               .check = CmCheckSyntaxGerman,
               .rows = nullptr,
               .max_lines = 2,
               .layout_rows = nullptr,
               .spacing_rule = nullptr,
               .geometry_variant = nullptr,
               .rows_by_pattern = 0,
               .pair_tolerance = 0,
               .pair_low = 0,
               .pattern_spacing = nullptr,
               .character_models = nullptr,
               .interval_rows = nullptr},
    .font_model = &kFontModel,
    .neural = {.code = "D",
               .description = "German neural font model based on features F12 and F13. The networks are taken "
                              "from exp12.",
               .label_list = "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z",
               .class_string = "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ",
               .declared_outputs = 34,
               .net12 = {48, 34, CmNetVariant::kB, cm_data::kNet12Weights},
               .net13 = {64, 34, CmNetVariant::kB, cm_data::kNet13Weights},
               .second_shapes = nullptr},
    .score = CmScoreStandard,
    .readchar = {.code = "D",
                 .description = "German model",
                 .font_names = kFontNames,
                 .font_count = 4,
                 .procedure = CmReadcharGerman,
                 .font_slot = 2,
                 .neural_count = 1,
                 // 28 characters, longer than the request field: sent empty, which selects
                 // the same three typefaces.
                 .font_list = "D_DIN_1451M:D_DIN_1451E:D_FE",
                 .second_alternative = CmSecondAlternative::kNone,
                 .last_step = 0,
                 .score_tenths = 0},
};

}  // namespace

// Comes after the end of the unnamed namespace, whose contents have internal linkage. kD can be
// named here because it belongs to the same translation unit, and nothing else in this file is
// passed on directly: the country record, automaton, font model and networks are all reached
// through it. The first argument is the bare token D, which should stay equal to the "D" in the
// descriptor's code members.
KORVANE_CM_MODULE(D, kD)
