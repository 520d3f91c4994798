// Connected components of grey 8-bit arrays, and the whole-array filters the recognition
// stages prepare character images with.
#pragma once

#include <cstdint>

#include "im_geometry.h"
#include "image_array.h"

// Region growing over equal values, 4- or 8-connected (any other connectivity: each
// component is its seed alone); with restrict set only pixels of `value` start components.
// width and height are right - left + 1 and bottom - top + 1. Count -1 when memory runs out.
ImComponentList GetImageComponents(const ImageArray& array, int restrict_value, int connectivity, int value,
                                   int with_pixels);
ImComponentList GetImageComponents4(const ImageArray& array, int restrict_value, int value, int with_pixels);
// 4-connected regions of `value`; width and height are right - left and bottom - top.
ImComponentList GetImageComponentsFloodFill(const ImageArray& array, int value, int with_pixels);
// As the flood fill, by union-find in the caller's buffer of width x height labels, which ends
// holding each pixel's component number or -1. No pixel lists.
ImComponentList GetImageComponentBoxes(const ImageArray& array, int value, int32_t* labels);
// Ascending by left; records with equal left may change order.
void SortImageComponents(int32_t count, ImageComponent* records);

void ImInvertArray(const ImageArray& array);
void ImCopyWindow(const ImageArray& target, const ImageArray& source, int32_t row_offset, int32_t column_offset);
ImageArray ImCropToBox(const ImageArray& array, ImBox box);
ImageArray ImInkCentroid(const ImageArray& array, int32_t target_width, int fill);
ImageArray ImCentreInk(const ImageArray& array, int32_t target_height, int32_t target_width, int fill,
                       int32_t* row_offset, int32_t* column_offset);
double ImInkMoment(const ImageArray& array, int power_a, int power_b);
ImageArray ImGradientMagnitude(const ImageArray& array);
ImageArray ImMeanFilter3x3(const ImageArray& array, const ImageArray* target);
ImageArray ImThresholdBand(const ImageArray& array, int low, int high);
ImageArray ImErodeNonZero(const ImageArray& source, int32_t vertical_size, int32_t horizontal_size);
ImageArray ImErodeNonWhite(const ImageArray& source, int32_t vertical_size, int32_t horizontal_size);
