// Fixed-ratio reductions of grey arrays (kinds 1, 3, 5) for the segment library's pyramid.
// Each averages the source area a target pixel covers with small integer weights; source
// rows and columns beyond the last whole block are not used. The target, when given, must
// have the source's kind and the reduced size; the invalid array on any other input.
#pragma once

#include "image_array.h"

ImageArray ImReduceThreeQuarters(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceTwoThirds(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceByTwo(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceTwoFifths(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceByThree(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceByFour(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceByFive(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceByEight(const ImageArray& source, const ImageArray* target = nullptr);
ImageArray ImReduceBySixteen(const ImageArray& source, const ImageArray* target = nullptr);
