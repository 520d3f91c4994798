// Regions of interlaced frames whose two fields were taken apart in time.
#pragma once

#include <cstdint>

#include "../image/image_array.h"

// The region of an image (inclusive, inside it) as grey 8-bit samples: colour made grey,
// deeper samples stretched to 8 bits; invalid when memory ran out. Regions are read and
// probed for comb in these samples.
ImageArray RiRegionGrey8(const ImageArray& image, int32_t top, int32_t left, int32_t bottom, int32_t right);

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
// around them: the way the vehicle moved between the two fields. Of the shifts that explain
// how the two fields differ about as well as the best (which holds where compression has
// mixed the fields), the one that leaves the least comb; 0 when no sideways shift fits or
// the region is too small to tell.
int32_t RiFieldShift(const ImageArray& region, int32_t reach);
// Moves every odd row by `shift` columns (row[x] takes row[x + shift]; the edges repeat).
void RiShiftOddRows(const ImageArray& region, int32_t shift);
// Per mille agreement of the second vertical differences of rows two apart, against their
// energy: near 1000 when the rows alternate between two fields, near zero for plain detail,
// edges and noise. Counts the columns RiCombingShare counts; 0 for a region too small or flat.
int32_t RiCombAlternation(const ImageArray& region);
// The alternation from which a region is taken as combed even when its strong changes do not
// say so: fields shifted by a pixel or two, or fields that compression has mixed.
constexpr int32_t kRiCombAlternating = 300;
// The alternation left after the shift from which the rows are smoothed. Below what white
// noise alone gives (about 167): compressed fields leave a comb about as faint as noise,
// which still costs readings; only fields lined up cleanly are left sharp.
constexpr int32_t kRiCombLeft = 60;
// Every inner row replaced by a quarter of each neighbour and half of itself: what comb is
// left after the fields are lined up is evened out at little cost in sharpness.
void RiSmoothRows(const ImageArray& region);
// 1 when a grey 8-bit region combs enough for its fields to be brought together again: its
// combing share or its alternation reaches kRiCombedShare or kRiCombAlternating.
int RiRegionCombs(const ImageArray& region);
// A combed region made whole: its odd rows moved back by the field shift; when no shift fits
// the fields (the vehicle moved up or down as well) it is shown from one field, and the comb
// left by mixed fields or a shift under a pixel is smoothed. 1 when it changed.
int RiUndoFieldMotion(const ImageArray& region);
