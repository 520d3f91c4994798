// Whether the join between a character's two stems falls or lies level, seen in the grey.
// Under a sideways smear an N's diagonal and an H's bar both come out of binarisation as one
// dark block between the stems, so the readers mistake one for the other; the grey still
// shows the diagonal falling from the left stem's top to the right stem's foot.
#pragma once

#include <climits>
#include <cstdint>

#include "../image/image_array.h"

struct SgExpertRun;

constexpr int32_t kSgNoFall = INT32_MIN;

// How far the dark ridge between columns start..end (rows top..bottom) of the grey falls from
// left to right, in per mille of the rows' height over the columns' width: about 0 for a level
// bar, about 1000 or more for a diagonal from corner to corner. The ridge is the darkness
// centre of each column of the middle 30 to 70 % of the width; kSgNoFall when the box lies
// outside the image, is too small, or shows no ridge darker than its columns' bright part.
int32_t SgInnerRidgeFall(const ImageArray& grey, int32_t start, int32_t end, int32_t top, int32_t bottom);

// The symbol the fall favours over a reading of `first` with `other` among its options: N for
// an H read over a falling ridge, H for an N read over a level one; `first` otherwise.
char SgBarOrDiagonal(char first, char other, int32_t fall);

// Every reading of H with N among its options, or of N with H, takes the symbol its grey ridge
// favours at the first option's score (the two options trade symbols). 0.
int SgSettleBarOrDiagonal(SgExpertRun* run);
