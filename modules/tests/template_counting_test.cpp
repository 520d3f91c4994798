// The counting variants of a network run give the maps a plain count of agreements gives,
// on windows up to 64 rows high (counted column by column) and taller (row by row).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "template_match.h"

namespace {

struct RandomNetwork {
  std::vector<std::string> pictures;
  std::vector<const char*> picture_ptrs, names;
  std::vector<int32_t> widths, heights, normalisers;
  std::vector<CmTemplateInfo> infos;
  CmNetworkData net{};
  RandomNetwork(int count, int height, std::mt19937& random) {
    for (int k = 0; k < count; ++k) {
      const int w = 1 + static_cast<int>(random() % 64);
      std::string p;
      int defined = 0;
      for (int i = 0; i < w * height; ++i) {
        const char c = i == 0 ? '*' : "*.?"[random() % 3];  // at least one defined pixel
        defined += c != '?';
        p += c;
      }
      pictures.push_back(p);
      widths.push_back(w);
      heights.push_back(height);
      normalisers.push_back(defined);
      infos.push_back({'A', "RANDOM", 0, 100, {0, 0}, 0, 0, 0});
    }
    for (const auto& p : pictures) picture_ptrs.push_back(p.c_str());
    names.assign(count, "A_RANDOM");
    net = {15, 240, count, widths.data(), heights.data(), normalisers.data(), names.data(), infos.data(),
           picture_ptrs.data()};
  }
};

// Agreements counted pixel by pixel, outside the image background.
float Reference(const RandomNetwork& n, int k, const std::vector<uint8_t>& image, int rows, int columns, int top,
                int left) {
  int score = 0;
  for (int y = 0; y < n.heights[k]; ++y)
    for (int x = 0; x < n.widths[k]; ++x) {
      const int iy = top + y, ix = left + x;
      const bool ink = iy >= 0 && ix >= 0 && iy < rows && ix < columns && image[iy * columns + ix] == 0;
      const char t = n.pictures[k][y * n.widths[k] + x];
      score += (t == '*' && ink) || (t == '.' && !ink);
    }
  return static_cast<float>(static_cast<double>(score) / n.normalisers[k]);
}

TEST(TemplateCounting, EveryVariantGivesThePlainCounts) {
  std::mt19937 random(20081219);
  for (int height : {1, 17, 40, 64, 70}) {
    RandomNetwork n(12, height, random);
    const int rows = height + 3, columns = 70;
    std::vector<uint8_t> image(static_cast<size_t>(rows) * columns);
    for (uint8_t& p : image) p = random() % 3 == 0 ? 0 : static_cast<uint8_t>(1 + random() % 255);
    CmMatchDescriptor d{};
    d.pixels = image.data();
    d.rows = rows;
    d.columns = columns;
    d.top = -2;
    d.bottom = rows;  // one row below the image: the window is rows + 3 high
    d.left = -5;
    d.right = columns + 4;
    const int window_rows = d.bottom - d.top + 1, window_columns = d.right - d.left + 1;
    int tried = 0;
    for (int32_t counting : {CM_MATCH_COUNTING_PLAIN, CM_MATCH_COUNTING_POPCNT, CM_MATCH_COUNTING_VECTOR,
                             CM_MATCH_COUNTING_AUTO}) {
      if (!CmMatchSetCounting(counting)) continue;
      ++tried;
      float*** maps = CmMatchRunNetwork(n.net, d);
      ASSERT_NE(maps, nullptr);
      for (int k = 0; k < 12; ++k)
        for (int r = 0; r <= window_rows - n.heights[k]; ++r)
          for (int c = 0; c <= window_columns - n.widths[k]; ++c)
            ASSERT_EQ(maps[k][r][c], Reference(n, k, image, rows, columns, d.top + r, d.left + c))
                << "height " << height << " counting " << counting << " template " << k << " at " << r << ", " << c;
      CmMatchFreeMaps(12, maps);
    }
    EXPECT_GE(tried, 2);  // the plain counts and the processor's choice at least
  }
  CmMatchSetCounting(CM_MATCH_COUNTING_AUTO);
}

}  // namespace
