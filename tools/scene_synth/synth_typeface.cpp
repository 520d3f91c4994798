#include "synth_typeface.h"

#include <algorithm>
#include <initializer_list>

namespace synth {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0xC0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Spacing given in tenths of a millimetre, over the regular width `w`.
CharSpacing Mm(double before, double width, double after, double w) { return {before / w, width / w, after / w}; }

// Swedish plates: regular characters 45 mm wide with 6 mm on either side, a narrow '1' and
// 'I', and one regular character's place between the letter and digit groups. Short plates
// keep the characters and set the gaps closer.
PlateTypeface Swedish() {
  PlateTypeface f;
  f.name = "S";
  f.regular = 450.0 / 750.0;
  f.standard = Mm(60, 450, 60, 450);
  f.rows = {{"1", Mm(125, 200, 175, 450)}, {"I", Mm(150, 200, 150, 450)}};
  f.blank = Mm(60, 450, 60, 450);
  f.squeezed_gaps = 0.4;
  f.squeezed_blank = 0.7;
  return f;
}

// German FE typeface (middle width): a fixed pitch of 47.5 mm for letters and 44.5 mm for
// digits; '1' with its long flag takes three quarters of its cell, 'I' is a bar centred in
// a full cell; the district is followed by the
// sticker place, the letters by a smaller gap before the digits.
PlateTypeface GermanFe() {
  PlateTypeface f;
  f.name = "D-FE";
  f.regular = 475.0 / 750.0;
  f.standard = Mm(38, 475, 38, 475);
  f.rows = {{"1", Mm(94, 333, 94, 475)}, {"0123456789", Mm(38, 445, 38, 475)}};
  f.natural = "I";
  f.blank = Mm(0, 565, 0, 475);   // about 64 mm from letter to letter across the stickers
  f.class_change = 162.0 / 475;   // about 24 mm from the last letter to the first digit
  f.mark_once = true;
  f.later_blank = f.class_change;
  f.equal_lines = true;
  return f;
}

// German DIN 1451 plates: proportional widths of the middle or narrow face.
PlateTypeface GermanDin(bool narrow) {
  PlateTypeface f;
  f.name = narrow ? "D-DIN-E" : "D-DIN-M";
  f.regular = 475.0 / 750.0;
  const double side = 48;
  auto row = [&](double middle, double small) { return Mm(side, narrow ? small : middle, side, 475); };
  f.standard = row(550, 330);
  f.rows = {{"023456789", row(440, 330)}, {"1", row(220, 220)},         {"I", row(110, 110)},
            {"J", row(330, 220)},        {"L", row(440, 330)},         {"AMQ\xC4", row(660, 440)},
            {"VXY", row(550, 440)},      {"\xD6", row(770, 550)},      {"W", row(880, 660)}};
  f.blank = Mm(0, 522, 0, 475);  // about 62 mm from the district to the letters
  f.class_change = 237.0 / 475;  // about 33 mm from the letters to the digits
  f.mark_once = true;
  f.later_blank = f.class_change;
  f.equal_lines = true;
  return f;
}

// Dutch plates: the widths and side spaces of the Dutch plate typeface; the groups are
// parted by a hyphen's place.
PlateTypeface Dutch() {
  PlateTypeface f;
  f.name = "NL";
  f.regular = 450.0 / 710.0;
  const struct {
    const char* symbols;
    double width, before, after;
  } kRows[] = {{"0", 500, 70, 70},  {"1", 190, 75, 100}, {"2", 435, 75, 65},  {"3", 425, 40, 65},
               {"4", 485, 40, 70},  {"5", 435, 100, 70}, {"689", 465, 70, 70}, {"7", 440, 40, 40},
               {"A", 570, 45, 45},  {"B", 445, 100, 70}, {"C", 435, 75, 40},  {"D", 480, 100, 90},
               {"E", 390, 100, 70}, {"F", 390, 100, 40}, {"G", 475, 85, 70},  {"H", 460, 100, 100},
               {"J", 345, 40, 90},  {"K", 470, 95, 55},  {"L", 400, 100, 40}, {"M", 595, 100, 100},
               {"N", 465, 100, 100}, {"O", 490, 80, 80}, {"P", 435, 100, 45}, {"R", 470, 95, 55},
               {"S", 445, 65, 75},  {"T", 450, 40, 40},  {"U", 465, 95, 95},  {"V", 495, 45, 45},
               {"W", 460, 70, 70},  {"X", 490, 50, 50},  {"Y", 470, 45, 45},  {"Z", 440, 40, 40}};
  for (const auto& r : kRows) f.rows.push_back({r.symbols, Mm(r.before, r.width, r.after, 450)});
  f.standard = Mm(70, 450, 70, 450);
  f.blank = Mm(40, 200, 40, 450);
  f.hyphen = 200.0 / 450;
  return f;
}


// Finnish plates: a fixed pitch of 62.5 mm, the ink of each character centred in its cell
// ('1' and 'I' narrow), a hyphen's place between the letters and the digits.
PlateTypeface Finnish() {
  PlateTypeface f;
  f.name = "FIN";
  f.regular = 500.0 / 800.0;
  const struct {
    const char* symbols;
    double before, width, after;
  } kRows[] = {{"0O", 62, 500, 62}, {"1", 231, 163, 231}, {"2", 60, 504, 60},  {"3", 44, 536, 44},
               {"4", 48, 528, 48},  {"5", 46, 533, 46},   {"6", 56, 512, 56},  {"7R", 65, 494, 65},
               {"8", 65, 495, 65},  {"9", 57, 511, 57},   {"A", 64, 496, 64},  {"BC", 63, 499, 63},
               {"E", 54, 517, 54},  {"F", 83, 458, 83},   {"G", 63, 498, 63},  {"H", 62, 501, 62},
               {"I", 231, 162, 231}, {"JU", 64, 497, 64}, {"K", 64, 496, 64},  {"L", 61, 503, 61},
               {"M", 29, 566, 29},  {"N", 53, 519, 53},   {"P", 64, 496, 64},  {"S", 76, 473, 76},
               {"T", 58, 508, 58},  {"V", 73, 479, 73},   {"W", 41, 542, 41},  {"X", 70, 485, 70},
               {"Y", 78, 468, 78},  {"Z", 54, 516, 54},   {"D", 62, 500, 62}};
  for (const auto& r : kRows) f.rows.push_back({r.symbols, Mm(r.before, r.width, r.after, 500)});
  f.standard = Mm(62, 500, 62, 500);
  f.blank = Mm(0, 200, 0, 500);
  return f;
}

// Hungarian plates: letters 56 mm and digits 44 mm wide in cells of 70 and 60 mm, '1' and
// 'I' narrow in such cells, a hyphen's place of 36 mm between the groups; on the temporary
// plates (a letter, the hyphen, a letter, the number) 10 mm more from the letters to the number.
PlateTypeface Hungarian() {
  PlateTypeface f;
  f.name = "H";
  f.regular = 5600.0 / 8000.0;
  f.standard = Mm(700, 5600, 700, 5600);
  f.rows = {{"1", Mm(1900, 2200, 1900, 5600)}, {"023456789", Mm(800, 4400, 800, 5600)},
            {"I", Mm(2922, 1155, 2923, 5600)}};
  f.blank = Mm(0, 3600, 0, 5600);
  f.mark_once = true;
  f.later_blank = 1000.0 / 5600;
  return f;
}

// Virginia plates: the narrow proportional letters of the state's character models (width,
// space before and after, 125 units a regular character about 0.45 of the height); the
// blank between the groups is the hyphen's place, '1' and 'I' keep their narrow ink.
PlateTypeface Virginia() {
  PlateTypeface f;
  f.name = "USA_VA";
  f.regular = 0.45;
  const struct {
    const char* symbols;
    double before, width, after;
  } kRows[] = {{"0", 14, 104, 17}, {"1", 45, 72, 33},  {"2", 24, 108, 11}, {"3", 24, 109, 14}, {"4", 27, 107, 12},
               {"5", 25, 115, 11}, {"6", 31, 107, 9},  {"7", 27, 110, 9},  {"8", 23, 109, 12}, {"9", 22, 108, 12},
               {"A", 13, 102, 27}, {"B", 15, 109, 29}, {"C", 11, 112, 30}, {"D", 14, 110, 23}, {"E", 11, 113, 29},
               {"F", 10, 114, 30}, {"G", 13, 105, 25}, {"H", 15, 86, 26},  {"I", 30, 67, 38},  {"J", 18, 85, 30},
               {"K", 14, 111, 27}, {"L", 13, 110, 28}, {"M", 11, 111, 33}, {"N", 10, 108, 42}, {"O", 10, 110, 19},
               {"P", 14, 118, 40}, {"Q", 11, 133, 25}, {"R", 10, 111, 37}, {"S", 3, 121, 40},  {"T", 7, 117, 38},
               {"U", 13, 121, 33}, {"V", 10, 120, 39}, {"W", 9, 129, 40},  {"X", 6, 118, 31},  {"Y", 9, 106, 11},
               {"Z", 4, 118, 20}};
  for (const auto& r : kRows) f.rows.push_back({r.symbols, Mm(r.before, r.width, r.after, 125)});
  f.standard = Mm(84, 100, 84, 125);
  f.natural = "1I";
  f.blank = Mm(0, 14 + 50 + 14, 0, 125);
  f.least_condensed = 1.0;  // the state's letters keep their proportions: a long line is set lower
  return f;
}

// United States plates of one fixed pitch (hundredths of a millimetre): each character's ink
// centred in the same cell, the '1' narrow, and the place between the groups (a blank, a
// hyphen, a dot or the state's emblem) as the state sets it.
PlateTypeface UsPitch(const std::string& name, CharSpacing standard, std::vector<std::pair<std::string, CharSpacing>> rows,
                      double blank) {
  PlateTypeface f;
  f.name = name;
  const double w = standard.width;
  f.regular = w / 7000.0;
  f.standard = Mm(standard.before, w, standard.after, w);
  for (auto& r : rows) f.rows.push_back({r.first, Mm(r.second.before, r.second.width, r.second.after, w)});
  f.blank = Mm(0, blank, 0, w);
  return f;
}

// California plates: seven characters in one pitch, each as wide as any other (a 'W' or 'M'
// narrowed to it), half their height, and 13 per cent of a character free on either side;
// the '1' and 'I' keep their narrow bars centred in the cell.
PlateTypeface Californian() {
  PlateTypeface f = UsPitch("USA_CA", {455, 3500, 455}, {}, 0);
  f.natural = "1I";
  f.least_condensed = 1.0;  // the letters keep their proportions: the line is set lower
  return f;
}

// Austrian plates: the district, the state's coat of arms (or a dash) in a place wider than
// a character, then the serial in one or two groups; a narrow '1', 'I' and 'L', a wide 'W'.
PlateTypeface Austrian() {
  PlateTypeface f;
  f.name = "A";
  f.regular = 0.6;
  f.standard = {0.1, 1.0, 0.1};
  f.rows = {{"1", {0.1, 0.5, 0.1}}, {"I", {0.1, 0.25, 0.1}}, {"L", {0.1, 0.86, 0.1}}, {"W", {0.1, 1.4, 0.1}}};
  f.blank = {0, 1.4, 0};     // 1.6 characters from the district to the serial
  f.mark_once = true;
  f.later_blank = 0.45;  // 0.65 between the serial's groups
  return f;
}

// Italian plates: a fixed pitch, '1' and 'I' narrow in full cells; the place of the prefix
// (or of a long number's province mark) wider than a character, the final letters' group
// about one character off.
PlateTypeface Italian() {
  PlateTypeface f;
  f.name = "I";
  f.regular = 0.6;
  f.standard = {0.075, 1.0, 0.075};
  f.rows = {{"1", {0.325, 0.5, 0.325}}, {"I", {0.445, 0.25, 0.445}}};
  f.blank = {0, 1.05, 0};  // 1.2 characters after the prefix
  f.mark_once = true;
  f.later_blank = 0.85;    // 1.0 before the final letters
  return f;
}

// Texas plates: a fixed pitch of 42 units around characters of 31.5, the state's mark of
// 24.5 between the groups; '1' and 'I' keep their narrow ink in the full cell. The letters
// are about 70 units high and never condensed: a plate that cannot hold the line at that
// height has lower letters, not narrower ones.
PlateTypeface Texas() {
  PlateTypeface f = UsPitch("USA_TX", {525, 3150, 525}, {}, 2450);
  f.natural = "1I";
  f.least_condensed = 1.0;
  return f;
}

// Florida plates: a fixed pitch of 13.4 units around characters of 10, the orange's place
// of 26.8 between two groups of three; '1' and 'I' narrow in the same pitch. The letters
// keep their proportions (about 24 units high) on every plate.
PlateTypeface Florida() {
  PlateTypeface f;
  f.name = "USA_FL";
  f.regular = 1000.0 / 2400;
  f.standard = Mm(170, 1000, 170, 1000);
  f.rows = {{"1I", Mm(220, 900, 220, 1000)}};
  f.natural = "1I";
  f.blank = Mm(0, 2680, 0, 1000);
  f.least_condensed = 1.0;
  return f;
}

// Dubai plates: the series letter in a wide cell of its own, the digits proportional;
// the gap from the letter to the digits widens as the number gets shorter, more on the
// long plate than on the short one. The characters keep their proportions.
PlateTypeface Dubai(bool long_plate) {
  PlateTypeface f;
  f.name = long_plate ? "UAE_DU-long" : "UAE_DU-short";
  const double w = 300;
  f.regular = w / 620;
  const struct {
    const char* symbols;
    double before, width, after;
  } kRows[] = {{"A", 245, 362, 319}, {"B", 268, 317, 342}, {"CG", 269, 315, 343}, {"D", 265, 323, 339},
               {"E", 251, 350, 325}, {"F", 270, 312, 344}, {"H", 267, 318, 341},  {"I", 309, 235, 383},
               {"J", 274, 305, 348}, {"08", 50, 300, 50},  {"1", 106, 188, 106},  {"2", 44, 312, 44},
               {"3", 56, 288, 56},   {"4", 25, 350, 25},   {"5", 49, 303, 49},    {"69", 48, 305, 48},
               {"7", 56, 289, 56}};
  for (const auto& r : kRows) f.rows.push_back({r.symbols, Mm(r.before, r.width, r.after, w)});
  f.standard = Mm(50, 300, 50, w);
  f.blank = Mm(0, 0, 0, w);
  // Symbols of the line (the letter and its digits): the extra gap after the letter.
  if (long_plate) f.blank_by_symbols = {{6, 900 / w}, {5, 1050 / w}, {4, 1400 / w}};
  else f.blank_by_symbols = {{6, 0}, {5, 240 / w}};
  // Both plates carry the same characters: the short plate's line is not taller and
  // narrower, a line too long for it is set lower.
  f.least_condensed = 1.0;
  return f;
}

// Illinois plates: a fixed pitch of 38.9 units around characters of 30, a narrower 'I',
// the '1' a bar in its cell; the gap between the groups depends on the layout: about a
// character's place between letters and digits or between two digit groups, less before
// a final class letter.
PlateTypeface Illinois() {
  PlateTypeface f = UsPitch("USA_IL", {443, 3000, 443}, {{"I", {763, 2360, 763}}}, 3750);
  f.natural = "1";
  const double w = 3000;
  f.blanks_by_shape = {{"LLL DDD", {3750 / w}},  {"LDD DDD", {3750 / w}},          {"DDD DDDD", {3582 / w}},
                       {"LDD DDDD", {3582 / w}}, {"DDDDDD L", {2200 / w}},         {"DD DDD L", {3666 / w, 2200 / w}},
                       {"LL DDDD", {3772 / w}},  {"LDDD DDD", {3300 / w}}};
  return f;
}

// Tennessee plates: a fixed pitch of 39.7 units around characters of 29.6, a narrower '1';
// letters first leave a character's place before the digits, digits first leave the
// state's outline between the groups, almost two places. The letters are about 70 units
// high and keep their proportions: a plate too short for the line (the long digits-first
// line, the motorcycle plates) has lower letters, not narrower ones.
PlateTypeface Tennessee() {
  PlateTypeface f = UsPitch("USA_TN", {504, 2960, 504}, {{"1", {844, 2280, 844}}}, 4031);
  f.blanks_by_shape = {{"DDD LLL", {7300 / 2960.0}}};
  f.least_condensed = 1.0;
  return f;
}

// Alabama plates: a fixed pitch of 37.2 units around characters of 30, the county number
// and the serial run together; the '1' a narrow bar set left in its cell.
PlateTypeface Alabama() { return UsPitch("USA_AL", {362, 3000, 362}, {{"1", {892, 1540, 1292}}}, 724); }

// Indiana plates: digits of 23 units in a pitch of 33; the series letter of the passenger,
// disabled and motorcycle plates narrower in a cell of its own (two of them on personalised
// plates, closer set), the letters of the truck, trailer, bus and specialty numbers in the
// digits' cells. The gaps around the series letter and before a truck's class letter follow
// the layout.
PlateTypeface Indiana(const std::vector<std::pair<std::string, CharSpacing>>& letters) {
  PlateTypeface f = UsPitch("USA_IN", {500, 2300, 500}, letters, 3000);
  const double w = 2300;
  f.blanks_by_shape = {{"DD L DDDD", {3000 / w, 1800 / w}}, {"D L DDDD", {3000 / w, 3000 / w}},
                       {"DD L DDD", {3000 / w, 3600 / w}},  {"D L DDD", {3000 / w, 3600 / w}},
                       {"DD LL DDD", {2500 / w, 2500 / w}}, {"D LL DDD", {2500 / w, 2500 / w}},
                       {"DDDDDD L", {1800 / w}},            {"DDDDD L", {3400 / w}}};
  // The digits keep their 23 units to a height of 70: a line too long is set lower.
  f.least_condensed = 1.0;
  return f;
}

// Danish plates: letters of 55 units and digits of 50 in cells 10 wider, a narrow '1' and
// a narrower '5', 'J' and 'L'; a blank and a dot of 20 units part the groups of the long
// number, somewhat more on the short one, a whole cell before a number of three digits.
PlateTypeface Danish() {
  PlateTypeface f;
  f.name = "DK";
  const double w = 5500;
  f.regular = w / 8000;
  f.standard = Mm(500, 5500, 500, w);
  f.rows = {{"02346789", Mm(500, 5000, 500, w)}, {"1", Mm(1825, 2350, 1825, w)}, {"5", Mm(750, 4500, 750, w)},
            {"J", Mm(1000, 4500, 1000, w)},       {"L", Mm(900, 4700, 900, w)}};
  f.blank = Mm(0, 2000, 0, w);
  f.blanks_by_shape = {{"LL DD DDD", {2000 / w, 2000 / w}}, {"LL DD DD", {2500 / w, 2300 / w}},
                       {"LL DDD", {6000 / w}}};
  return f;
}

// French plates: one width for every character, a tenth of a
// character's side space, the narrow '1' centred in a full cell; the groups parted by a
// hyphen's or a blank's place.
PlateTypeface French() {
  PlateTypeface f;
  f.name = "F";
  f.regular = 0.55;
  f.standard = {0.1, 1.0, 0.1};
  f.rows = {{"1", {0.35, 0.5, 0.35}}};
  f.blank = {0, 0.6, 0};
  return f;
}

// Polish plates: characters of one width with equal side spaces, a narrow '1' and 'I';
// the place between the district and the serial is one more character with its spaces.
PlateTypeface Polish() {
  PlateTypeface f;
  f.name = "PL";
  f.regular = 0.55;
  f.standard = Mm(15, 100, 15, 100);
  f.rows = {{"1", Mm(30, 40, 30, 100)}, {"I", Mm(40, 20, 40, 100)}};
  f.blank = Mm(15, 100, 15, 100);
  return f;
}

// Luxembourg plates: every character 45 mm wide with 6 mm on either side, a narrower '1'
// (22 to 30 mm), a 16.5 mm place between the letters and the digits.
PlateTypeface Luxembourg() {
  PlateTypeface f;
  f.name = "L";
  f.regular = 450.0 / 750.0;
  f.standard = Mm(60, 450, 60, 450);
  f.rows = {{"1", Mm(60, 260, 60, 450)}};
  f.natural = "I";
  f.blank = Mm(0, 165, 0, 450);
  return f;
}

// Chilean plates: letters and '4' 100 units wide with 10 on either side, the other digits
// 86 with 17, narrow '1' and 'I'; the shield's place (30 units, 10 either side) after the
// letters, the dot's (10, 10 either side) between the digit pairs.
PlateTypeface Chilean() {
  PlateTypeface f;
  f.name = "RCH";
  f.regular = 0.6;
  f.standard = Mm(10, 100, 10, 100);
  f.rows = {{"02356789", Mm(17, 86, 17, 100)}, {"1", Mm(30, 52, 30, 100)}, {"I", Mm(20, 52, 20, 100)}};
  f.natural = "1I";
  f.blank = Mm(10, 30, 10, 100);
  f.mark_once = true;
  f.later_blank = 0.3;
  f.sign_place = true;
  return f;
}


// ---- Plates set by the geometry tables of their modules' syntax rows ----
// A table row: the symbols, the space before, the width and the space after, in hundredths
// of a millimetre; `height` is the character height, `regular` the width of the standard row.
struct GeometryRowMm {
  const char* symbols;
  double before, width, after;
};

PlateTypeface FromGeometry(const std::string& name, double height, GeometryRowMm standard,
                           std::initializer_list<GeometryRowMm> rows, double blank) {
  PlateTypeface f;
  f.name = name;
  const double w = standard.width;
  f.regular = w / height;
  f.standard = Mm(standard.before, w, standard.after, w);
  for (const GeometryRowMm& r : rows) f.rows.push_back({r.symbols, Mm(r.before, r.width, r.after, w)});
  f.blank = Mm(0, blank, 0, w);
  // A narrow 'I' keeps its own ink inside its place: stretched to the place it would be a
  // block. Where the table gives it the regular place, it is drawn that wide; a '1' is
  // drawn as wide as its place (its flag takes the width).
  for (const GeometryRowMm& r : rows)
    if (std::string(r.symbols).find('I') != std::string::npos && r.width < w) f.natural = "I";
  return f;
}

// Bulgaria: letters 47 mm, digits 43 mm, '1' 23 mm, 75 mm high; 16 mm between the groups,
// 43 mm beside a series of one letter.
PlateTypeface Bulgarian() {
  PlateTypeface f = FromGeometry("BG", 7500, {"", 350, 4700, 350},
                                 {{"1", 1350, 2300, 1350}, {"023456789", 350, 4300, 350}}, 1600);
  f.lone_blank = 4300 / 4700.0;  // beside a lone series letter: a character's place of 43 mm
  return f;
}

// The other Bulgarian plates, each from its own table: the square plates (prefix and series
// over the digits, 6.75 mm beside each digit, 10 mm between prefix and series, 36 mm beside a
// lone letter), the motorcycle plates (50 mm high, 28.1 and 47.25 mm between the groups) and
// the plates of a prefix and four digits (37 mm after the prefix, 67.5 mm after a lone letter).
PlateTypeface BulgarianSquare() {
  PlateTypeface f = FromGeometry("BG-square", 7500, {"", 250, 4700, 250},
                                 {{"1", 1675, 2300, 1675}, {"023456789", 675, 4300, 675}}, 1000);
  f.lone_blank = 3600 / 4700.0;
  return f;
}
PlateTypeface BulgarianMotorcycle() {
  PlateTypeface f = FromGeometry("BG-motorcycle", 5000, {"", 350, 3130, 350},
                                 {{"1", 1020, 1530, 1020}, {"023456789", 350, 2870, 350}}, 2810);
  f.lone_blank = 4725 / 3130.0;
  return f;
}
// The transit plates: the letter 22.5 mm clear of the digits on either side, the digits 5 mm
// apart; no mark between the groups.
PlateTypeface BulgarianTransit() {
  return FromGeometry("BG-transit", 7500, {"", 2250, 4700, 2250},
                      {{"1", 1500, 2300, 1500}, {"023456789", 500, 4300, 500}}, 0);
}
PlateTypeface BulgarianShort() {
  PlateTypeface f = FromGeometry("BG-short", 7500, {"", 700, 4700, 700},
                                 {{"1", 1500, 2300, 1500}, {"023456789", 600, 4300, 600}}, 3700);
  f.lone_blank = 6750 / 4700.0;
  return f;
}

// Turkey: as Bulgaria, 23 mm between the groups. The plate face draws 'I' as a bare
// stroke of 11 mm spaced as a letter; stretched to a letter's place it would be a block.
PlateTypeface Turkish() {
  return FromGeometry("TR", 7500, {"", 350, 4700, 350},
                      {{"1", 1350, 2300, 1350}, {"023456789", 350, 4300, 350}, {"I", 350, 1100, 350}}, 2300);
}

// Jordan: digits 44.5 mm (75 mm high) in cells of 54.5 mm, a narrow '1', the dash after
// the prefix 35 mm; a serial of fewer than five digits is set right, a blank cell of 55.5 mm
// for each missing digit. The square plates: digits 36 mm, 55 mm high, in cells of 47 mm.
PlateTypeface Jordanian(bool square) {
  PlateTypeface f = square ? FromGeometry("HKJ-square", 5500, {"", 550, 3600, 550}, {{"1", 1900, 900, 1900}}, 0)
                           : FromGeometry("HKJ-long", 7500, {"", 500, 4450, 500}, {{"1", 2169, 1112, 2169}}, 3500);
  f.serial_cells = 5;
  f.serial_cell = 5550 / (square ? 3600.0 : 4450.0);
  return f;
}

// Kansas: characters 30 mm in cells of 38 mm, 70 mm high, a narrow '1'; 45 mm between the groups.
PlateTypeface Kansas() {
  return FromGeometry("USA_KS", 7000, {"", 400, 3000, 400}, {{"1", 1350, 1000, 1350}}, 4500);
}

// Maryland: characters 30 mm in cells of 40 mm, 70 mm high, narrow '1' and 'I'; the mark
// between the groups in a cell of its own.
PlateTypeface Maryland() {
  PlateTypeface f =
      FromGeometry("USA_MD", 7000, {"", 500, 3000, 500}, {{"1", 1325, 1350, 1325}, {"I", 1000, 2000, 1000}}, 3000);
  f.blank = Mm(500, 3000, 500, 3000);  // the mark between the groups takes a whole cell
  return f;
}

// Great Britain: characters 50 mm wide, 79 mm high, 11 mm apart, '1' and 'I' 14 mm, 33 mm
// between the groups (the Charles Wright letters); the big MW letters 64 mm wide, 89 mm high.
PlateTypeface British(bool big) {
  PlateTypeface f = big ? FromGeometry("GB-big", 8900, {"", 650, 6400, 650}, {{"1I", 650, 1600, 650}}, 2500)
                        : FromGeometry("GB", 7900, {"", 550, 5000, 550}, {{"1I", 550, 1400, 550}}, 2200);
  f.equal_lines = true;
  return f;
}

// Switzerland. The long rear plates: characters 36 mm, 70 mm high, 9 mm apart, 'M' and 'W'
// 45 mm, a narrow '1' and 'I', 38 mm from the canton to the number and 8 mm between the
// halves of a six-digit number. The front plates: characters 27 mm, 6 mm apart, 'M' and 'W'
// 34 mm, 34 mm from the canton to a number of up to five digits, and with six digits the
// front table of 36 mm characters (26 mm, in these units 18 mm, after the canton). The
// square plates set the canton over the number, in the digits' 36 mm cells.
PlateTypeface Swiss(const Style& style, bool two_lines) {
  if (two_lines)
    return FromGeometry("CH-square", 7000, {"", 450, 3600, 450},
                        {{"1", 750, 3000, 750}, {"I", 1300, 1300, 1300}, {"MW", 0, 3400, 0}}, 0);
  if (style.columns >= 500) {
    PlateTypeface f = FromGeometry("CH-long", 7000, {"", 450, 3600, 450},
                                   {{"1", 750, 3000, 750}, {"I", 1800, 900, 1800}, {"MW", 0, 4500, 0}}, 3800);
    f.mark_once = true;
    f.later_blank = 800 / 3600.0;
    return f;
  }
  PlateTypeface f = FromGeometry("CH-front", 5300, {"", 300, 2700, 300},
                                 {{"1", 600, 2300, 600}, {"I", 1000, 1300, 1000}, {"MW", 0, 3400, 0}}, 3400);
  f.blank_by_symbols = {{8, 1800 / 2700.0}};
  f.mark_once = true;
  f.later_blank = 800 / 2700.0;
  return f;
}

// Spain: characters 44 mm in cells of 55 mm, narrow '1' and 'I', 33 mm between the groups.
PlateTypeface Spanish() {
  return FromGeometry("E", 7700, {"", 550, 4400, 550}, {{"1", 1720, 2060, 1720}, {"I", 2015, 1470, 2015}}, 3300);
}

// Norway (the letters since 2001): 72 mm high, 10 mm on either side of every character,
// digits and most letters 40 mm, the mark place between letters and digits 40 mm.
PlateTypeface Norwegian() {
  return FromGeometry("N", 7200, {"", 1000, 4000, 1000},
                      {{"1J", 1000, 2700, 1000}, {"EFL", 1000, 3500, 1000}, {"DGHKNRUXY", 1000, 4500, 1000},
                       {"AV", 1000, 5000, 1000}, {"MW", 1000, 5500, 1000}},
                      4000);
}

const PlateTypeface* RowsTypefaceOf(const Style& style) {
  const bool two_lines = style.sample.find('/') != std::string::npos ||
                         (!style.patterns.empty() && style.patterns[0].find('/') != std::string::npos);
  static const PlateTypeface kBg = Bulgarian(), kTr = Turkish(), kHkjLong = Jordanian(false),
                             kHkjSquare = Jordanian(true), kKs = Kansas(), kMd = Maryland(), kGb = British(false),
                             kGbBig = British(true), kE = Spanish(), kN = Norwegian();
  if (style.country == "BG") {
    static const PlateTypeface kSquare = BulgarianSquare(), kMotorcycle = BulgarianMotorcycle(),
                               kShort = BulgarianShort(), kTransit = BulgarianTransit();
    if (two_lines) return style.description.find("Motorcycle") != std::string::npos ? &kMotorcycle : &kSquare;
    // One group gap: a prefix and the number alone.
    if (!style.patterns.empty() && style.patterns[0] == "LL DDDD") return &kShort;
    if (!style.patterns.empty() && style.patterns[0] == "DDD L DDD") return &kTransit;
    return &kBg;
  }
  if (style.country == "TR") return &kTr;
  if (style.country == "HKJ") return two_lines ? &kHkjSquare : &kHkjLong;
  if (style.country == "USA_KS") return &kKs;
  if (style.country == "USA_MD") return &kMd;
  if (style.country == "GB") return style.description.find("big MW") != std::string::npos ? &kGbBig : &kGb;
  if (style.country == "E") return &kE;
  if (style.country == "N") return &kN;
  if (style.country == "CH") {
    static const PlateTypeface kSquare = Swiss(style, true);
    if (two_lines) return &kSquare;
    static const PlateTypeface kLong = Swiss(Style{.columns = 500}, false), kFront = Swiss(Style{.columns = 300}, false);
    return style.columns >= 500 ? &kLong : &kFront;
  }
  return nullptr;
}
}  // namespace

const CharSpacing& PlateTypeface::Of(char c) const {
  for (const auto& r : rows)
    if (r.first.find(c) != std::string::npos) return r.second;
  return standard;
}

const PlateTypeface* TypefaceOf(const Style& style) {
  static const PlateTypeface kSwedish = Swedish(), kFe = GermanFe(), kDinM = GermanDin(false),
                             kDinE = GermanDin(true), kDutch = Dutch(),
                             kFinnish = Finnish(), kHungarian = Hungarian();
  if (style.country == "S") return &kSwedish;
  if (style.country == "NL") return &kDutch;
  if (style.country == "FIN") return &kFinnish;
  if (style.country == "H") return &kHungarian;
  static const PlateTypeface kAustrian = Austrian();
  if (style.country == "A") return &kAustrian;
  static const PlateTypeface kItalian = Italian();
  if (style.country == "I") return &kItalian;
  static const PlateTypeface kTennessee = Tennessee(),
                             kNewJersey = UsPitch("USA_NJ", {454, 2900, 454}, {{"1", {1104, 1600, 1104}}}, 1794),
                             kPennsylvania = UsPitch("USA_PA", {345, 2760, 345},
                                                     {{"1", {875, 1700, 875}}, {"I", {170, 2040, 705}}}, 2200),
                             kNewYork = UsPitch("USA_NY", {343, 2440, 343},
                                                {{"1", {667, 1220, 1239}}, {"5", {163, 2800, 163}}}, 3505);
  for (const PlateTypeface* f : {&kTennessee, &kNewJersey, &kPennsylvania, &kNewYork})
    if (style.country == f->name) return f;
  static const PlateTypeface kTexas = Texas(), kFlorida = Florida(), kPolish = Polish();
  if (style.country == "USA_TX") return &kTexas;
  if (style.country == "USA_FL") return &kFlorida;
  if (style.country == "PL") return &kPolish;
  static const PlateTypeface kChilean = Chilean();
  if (style.country == "RCH") return &kChilean;
  static const PlateTypeface kLuxembourg = Luxembourg();
  if (style.country == "L") return &kLuxembourg;
  static const PlateTypeface kIllinois = Illinois(), kAlabama = Alabama();
  if (style.country == "USA_IN") {
    static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const PlateTypeface kSeries = Indiana({{kLetters, {650, 2000, 650}}}),
                               kPersonal = Indiana({{kLetters, {500, 2000, 500}}}), kNumbers = Indiana({});
    const std::string& d = style.description;
    for (const char* name : {":passenger:", ":disabled:", ":motorcycle:"})
      if (d.rfind(name, 0) == 0) return &kSeries;
    return d.rfind(":vanity:", 0) == 0 ? &kPersonal : &kNumbers;
  }
  static const PlateTypeface kCalifornia = Californian();
  if (style.country == "USA_CA") return &kCalifornia;
  static const PlateTypeface kVirginia = Virginia();
  if (style.country == "USA_VA") return &kVirginia;
  // Delaware: a fixed pitch of 45.4 units around characters of 36.6, the '1' narrower in the
  // same pitch, the dot of the short numbers a narrow character's place.
  static const PlateTypeface kDelaware = UsPitch("USA_DE", {439, 3659, 440}, {{"1", {1049, 2439, 1050}}}, 2439);
  if (style.country == "USA_DE") return &kDelaware;
  static const PlateTypeface kDanish = Danish(), kFrench = French();
  if (style.country == "F") return &kFrench;
  if (style.country == "DK") return &kDanish;
  if (style.country == "USA_IL") return &kIllinois;
  if (style.country == "USA_AL") return &kAlabama;
  static const PlateTypeface kDubaiShort = Dubai(false), kDubaiLong = Dubai(true);
  if (style.country == "UAE_DU")
    return style.description.find("long plate") != std::string::npos ? &kDubaiLong : &kDubaiShort;
  if (style.country == "D") {
    const std::string& d = style.description;
    if (d.find("DIN 1451") != std::string::npos) return d.find("narrow") != std::string::npos ? &kDinE : &kDinM;
    return &kFe;
  }
  if (const PlateTypeface* rows = RowsTypefaceOf(style)) return rows;
  return nullptr;
}

bool PlateLettersFit(const Style& style, const std::string& text) {
  // Dutch registrations use no vowels and none of C, Q, W, Y; the royal plates carry "AA",
  // the diplomatic ones "CD".
  static const std::pair<const char*, const char*> kIssued[] = {{"NL", "BDFGHJKLMNPRSTVXZ"}};
  for (const auto& [country, letters] : kIssued) {
    if (style.country != country) continue;
    std::string issued = letters;
    if (style.description.find("royal") != std::string::npos) issued += 'A';
    if (style.description.find("diplomatic") != std::string::npos) issued += "CD";
    for (char c : text)
      if (IsLetter(c) && issued.find(c) == std::string::npos) return false;
  }
  return true;
}

namespace {

SetLine Lay(const PlateTypeface& face, const std::string& line, double gap_scale, double blank_scale,
            bool later_line) {
  SetLine out;
  CharSpacing mark = face.blank;
  int symbols = 0;
  for (char c : line) symbols += c != ' ';
  for (const auto& [count, width] : face.blank_by_symbols)
    if (count == symbols) mark = {0, width, 0};
  if (face.serial_cells > 0) {
    // The serial after the blank is set right in its cells: the missing ones widen the mark.
    const size_t blank_at = line.find(' ');
    int serial = 0;
    if (blank_at != std::string::npos)
      for (size_t i = blank_at; i < line.size(); ++i) serial += line[i] != ' ';
    if (serial > 0 && serial < face.serial_cells) mark.width += (face.serial_cells - serial) * face.serial_cell;
  }
  bool marked = face.mark_once && later_line;
  std::string shape;
  for (char c : line) shape += c == ' ' ? ' ' : IsDigit(c) ? 'D' : 'L';
  const std::vector<double>* shaped = nullptr;
  for (const auto& [pattern, widths] : face.blanks_by_shape)
    if (pattern == shape) shaped = &widths;
  size_t blanks = 0;
  const CharSpacing* previous = nullptr;
  char previous_symbol = 0;
  bool blank = false;
  double x = 0;
  for (const char& c : line) {
    if (c == ' ') {
      blank = previous != nullptr;
      continue;
    }
    const CharSpacing& m = face.Of(c);
    if (previous) {
      double gap = previous->after + m.before;
      if (blank && shaped) {
        const double width = blanks < shaped->size() ? (*shaped)[blanks] : shaped->back();
        ++blanks;
        gap = (gap + width) * blank_scale;
        if (face.hyphen > 0) out.hyphens.push_back(x + gap / 2);
      } else if (blank && !marked) {
        CharSpacing here = mark;
        if (face.lone_blank > 0) {
          // A group of one letter on either side: the mark takes the wider place.
          const size_t at = size_t(&c - line.data());
          const size_t before = line.rfind(' ', at - 1);
          const size_t start = before == std::string::npos || before == 0 ? 0 : line.rfind(' ', before - 1);
          const size_t left = start == std::string::npos || start == 0 ? 0 : start + 1;
          const size_t end = line.find(' ', at);
          const bool lone_left = before - left == 1 && IsLetter(line[left]);
          const bool lone_right = (end == std::string::npos ? line.size() : end) - at == 1 && IsLetter(c);
          if (lone_left || lone_right) here = {0, face.lone_blank, 0};
        }
        gap = (gap + here.before + here.width + here.after) * blank_scale;
        marked = face.mark_once;
        if (face.hyphen > 0) out.hyphens.push_back(x + gap / 2);
      } else {
        if (blank) gap += face.later_blank;
        else if ((IsLetter(previous_symbol) && IsDigit(c)) || (IsDigit(previous_symbol) && IsLetter(c)))
          gap += face.class_change;
        gap *= gap_scale;
      }
      x += gap;
    }
    out.chars.push_back({c, x, m.width, face.natural.find(c) != std::string::npos});
    x += m.width;
    previous = &m;
    previous_symbol = c;
    blank = false;
  }
  out.length = x;
  out.squeezed = gap_scale < 1 || blank_scale < 1;
  return out;
}

}  // namespace

SetLine LayoutLine(const PlateTypeface& face, const std::string& line, double room, bool later_line) {
  SetLine nominal = Lay(face, line, 1.0, 1.0, later_line);
  if (nominal.length <= room || (face.squeezed_gaps >= 1 && face.squeezed_blank >= 1)) return nominal;
  return Lay(face, line, face.squeezed_gaps, face.squeezed_blank, later_line);
}

}  // namespace synth
