// Regions of interlaced frames whose two fields were taken apart in time.
#pragma once

#include <cstdint>

#include "../image/image_array.h"

// The largest horizontal field shift looked for, in pixels.
constexpr int32_t kRiFieldReach = 8;
// Per mille of a grey 8-bit region's strong vertical changes that comb: a row that differs
// from both of its neighbours the same way while they agree with each other. A moving vehicle
// seen through an interlaced camera shows its edges that way. The kRiFieldReach columns at
// either side are not counted; 0 for a region too small to tell.
int32_t RiCombingShare(const ImageArray& region);
// The combing share from which a region's fields are brought together again.
constexpr int32_t kRiCombedShare = 250;
// Replaces every odd row of a grey 8-bit region by the mean of the even rows around it (the
// last odd row of an even height repeats the row above), so the region shows one field at the
// full height.
void RiKeepOneField(const ImageArray& region);
// The horizontal shift, -reach..reach, that best lines the odd rows up with the even rows
// around them: the way the vehicle moved between the two fields.
int32_t RiFieldShift(const ImageArray& region, int32_t reach);
// Moves every odd row by `shift` columns (row[x] takes row[x + shift]; the edges repeat).
void RiShiftOddRows(const ImageArray& region, int32_t shift);
// A combed region made whole: its odd rows moved back by the field shift, and when that leaves
// it combed (the vehicle moved up or down as well), shown from one field. 1 when it changed.
int RiUndoFieldMotion(const ImageArray& region);
