// How the characters of a plate are set where the country prescribes it: the width of each
// character and the free space it keeps before and after itself, the gap a blank of the
// text stands for (the place between the groups, a sticker place), the gap at a change
// from letters to digits, and how a plate too short for the nominal layout is set closer.
// Values are in units of the typeface's regular character width (its "W").
#pragma once

#include <string>
#include <vector>

#include "synth_styles.h"

namespace synth {

struct CharSpacing {
  double before = 0, width = 1, after = 0;
};

struct PlateTypeface {
  std::string name;
  double regular = 0.6;  // regular character width over character height
  CharSpacing standard;  // every character without a row of its own
  std::vector<std::pair<std::string, CharSpacing>> rows;  // characters with their own spacing
  // Characters the typeface sets in a full cell but whose ink keeps the font's own
  // narrow proportions ('I' and '1' of a fixed-pitch face), centred in the cell.
  std::string natural;
  CharSpacing blank;           // the unseen mark a blank of the text stands for
  // The mark's width where it depends on how many symbols the line holds (Dubai's gap
  // after the series letter): (symbols, width in W); a count not listed keeps `blank`.
  std::vector<std::pair<int, double>> blank_by_symbols;
  // The marks' widths where they depend on the line's layout (a state's rows of different
  // group gaps): the line's shape ('L' letter, 'D' digit, ' ' blank) and the width in W of
  // each of its blanks in turn. A shape listed here overrides the two rules above.
  std::vector<std::pair<std::string, std::vector<double>>> blanks_by_shape;
  double class_change = 0;     // extra gap where letters meet digits without a blank
  // The mark stands once on a plate, after its first group (the sticker place after the
  // district): later blanks, and every blank of a second line, are ordinary group gaps.
  bool mark_once = false;
  double later_blank = 0;  // with mark_once: the extra gap of those later blanks
  double hyphen = 0;       // the printed hyphen at a blank: its length in W (0: none)
  // The serial after the first blank set right in this many cells of `serial_cell` W: each
  // missing character widens the mark by a cell (0: the serial follows the mark).
  int serial_cells = 0;
  double serial_cell = 0;
  double lone_blank = 0;  // the mark's width beside a group of one letter (0: as any other)
  // The close setting of short plates: the scale of the gaps between neighbours and of
  // the whole gap across a blank.
  double squeezed_gaps = 1.0, squeezed_blank = 1.0;
  // How far a line still too long may be narrowed, in parts of the face's own width; below
  // it the characters are set lower instead. Fixed-pitch faces keep their proportions.
  double least_condensed = 0.6;
  // The style's sign ('#' of its syntax, Chile's shield) is set as a place of the line, a
  // blank of the text, where the tool cannot draw the sign itself.
  bool sign_place = false;
  // Every line of a plate in one character height (the German and British two-row plates);
  // otherwise each line draws its own.
  bool equal_lines = false;
  const CharSpacing& Of(char c) const;
};

// The typeface the style's plates are set in, from the country and the style's description;
// nullptr where the country's plates follow the font's own proportions.
const PlateTypeface* TypefaceOf(const Style& style);

// Whether every letter of the text is one the style's plates are issued with.
bool PlateLettersFit(const Style& style, const std::string& text);

// One character of a laid-out line, in units of W from the line's left end.
struct SetChar {
  char symbol = 0;
  double left = 0, width = 0;  // the ink's place
  bool natural = false;        // ink of the font's own proportions, centred on the place
};

struct SetLine {
  std::vector<SetChar> chars;
  std::vector<double> hyphens;  // centres of the printed hyphens, in W
  double length = 0;  // from the first ink to the last, in W
  bool squeezed = false;
};

// Lays out one line of text (symbols and single blanks). `room` is the length the line may
// take, in W; when the nominal setting is longer and the typeface has a close setting, the
// gaps take it. The caller scales what is still too long.
// `later_line`: the line is not the plate's first.
SetLine LayoutLine(const PlateTypeface& face, const std::string& line, double room, bool later_line = false);

}  // namespace synth
