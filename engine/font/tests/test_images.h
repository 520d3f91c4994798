// Small grey character images drawn from pictures, for the character-reading tests.
#pragma once

#include <string>
#include <vector>

#include "image/image_array.h"

// '*' is ink (0), anything else background (255); all rows as long as the first.
inline ImageArray Picture(const std::vector<std::string>& rows) {
  ImageArray a = ImCreateArray(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()), 1);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) a.grey8[y][x] = rows[y][x] == '*' ? 0 : 255;
  return a;
}

// The image of a template picture of width x height characters.
inline ImageArray FromTemplate(const char* picture, int32_t width, int32_t height) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < height; ++y) rows.emplace_back(picture + y * width, width);
  return Picture(rows);
}
