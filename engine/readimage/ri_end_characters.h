// The duel over the characters at the ends of two readings of one line.
#pragma once

#include <cstdint>

#include "result_records.h"

// A reading that leaves out the first or last characters of another reading of the same
// line, reading the same characters in between, loses when every left-out character stands
// on the line as the shared ones do (height, top and bottom, width, spacing): a reading's
// confidence is its weakest character's, so without this the reading that drops a weakly
// read end character of the plate always wins. Bars ('1', 'I') and strokes past both line
// edges left out are no evidence, but between two readings of a module whose syntax takes
// any string a bar on the line is (RiExtraBoxesFitWithBars). The other way round, the longer reading loses when every
// character it adds is plainly off the line (a bolt, a frame edge or the plate's rim read as
// a character), however well it was read. Score 1000 favours a, -1000 b, else 0; returns 0
// or 3 when memory runs out.
int RiCompareEndCharacters(const PlateReading* a, const PlateReading* b, int32_t* score);

// The geometry of one character as the duel weighs it: box in hundredths of a pixel.
struct RiEndBox {
  int32_t left, right, top, bottom;
  char symbol;
  int32_t score;
  bool bar;  // a bar or a stroke past both line edges
  int32_t contrast;  // of the piece the option was read from, -1 unknown
  // Rows of the hypothesis's ink, hundredths; unknown (the box's rows stand in) unless the
  // bottom lies below the top. A reader's box keeps to the line, a bolt's ink does not.
  int32_t ink_top = -1, ink_bottom = -1;
};

// 1 when every extra box (in order outwards from the shared run, on the side given: -1 left,
// +1 right) stands on the line like the shared boxes; 0 when one does not or there are too
// few shared boxes to tell.
int RiExtraBoxesFit(const RiEndBox* shared, int32_t shared_count, const RiEndBox* extra, int32_t extra_count,
                    int32_t side);

// RiExtraBoxesFit, but a bar read as 'I' or '1' fits too when its box stands on the line, its
// ink keeps to the line's rows (kBarInkPercent), it is nearly as dark as the line's characters
// (kBarContrastPercent) and it stands at most the line's gap plus the margin of its cell (half
// of what it is narrower than the line's characters) from its neighbour. For the modules
// whose syntax takes any string.
int RiExtraBoxesFitWithBars(const RiEndBox* shared, int32_t shared_count, const RiEndBox* extra,
                            int32_t extra_count, int32_t side);

// 1 when every extra box is plainly off the line the shared boxes stand on: the height, top
// or bottom of its ink off the line's by more than a quarter of the line's height, which blur, tilt
// and a real typeface never give within one line; 0 otherwise, or when fewer than two
// shared boxes (bars aside) give the line.
int RiExtraBoxesStray(const RiEndBox* shared, int32_t shared_count, const RiEndBox* extra, int32_t extra_count);

// One character against the two another reading reads in its place, measured on the line of
// the shared boxes (bars aside, at least three): 1 when the one stands as the line's
// characters do and every piece that is no bar is narrower than seven tenths of a character
// (pieces of a character); -1 when the one is wider than one and a half characters while both
// pieces stand on the line as characters, at least half the line's gap apart (two characters
// read as one); 0 otherwise.
int RiPairAgainstOne(const RiEndBox* shared, int32_t shared_count, const RiEndBox& one, const RiEndBox pair[2]);
