// Feature 13 of the recognizer's 40 x 32 input on random pictures of every ink density,
// against the four edge maps written out and summed bin by bin.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "neural/neural_library.h"
#include "neural/preproc.h"

namespace {

constexpr int32_t kRows = 40, kColumns = 32, kCellRows = 39, kCellColumns = 31;

using Picture = std::array<std::array<uint8_t, kColumns>, kRows>;

// The edge maps as arrays (vertical, horizontal, falling, rising), then for every bin of
// every map the cells that fall in it.
std::vector<int32_t> Expected(const Picture& p, const ImageArray (&region)[2]) {
  int32_t maps[4][kCellRows][kCellColumns] = {};
  for (int32_t y = 0; y < kCellRows; ++y)
    for (int32_t x = 0; x < kCellColumns; ++x) {
      const int tl = p[y][x] > 128, tr = p[y][x + 1] > 128, bl = p[y + 1][x] > 128, br = p[y + 1][x + 1] > 128;
      const int whites = tl + tr + bl + br;
      maps[0][y][x] = whites == 2 && tl == bl && tl != tr;
      maps[1][y][x] = whites == 2 && tl == tr && tl != bl;
      maps[2][y][x] = whites == 1 && (tl || br) ? 2 : 0;
      maps[3][y][x] = whites == 1 && (tr || bl) ? 2 : 0;
    }
  std::vector<int32_t> v(64, 0);
  for (int m = 0; m < 4; ++m)
    for (int bin = 0; bin < 16; ++bin) {
      int32_t sum = 0;
      for (int32_t y = 0; y < kCellRows; ++y)
        for (int32_t x = 0; x < kCellColumns; ++x) {
          const int group = bin / 4, index = bin % 4;
          const int at = group == 0 ? x / 8 : group == 1 ? y / 10 : region[group - 2].grey8[y][x];
          if (at == index) sum += maps[m][y][x];
        }
      v[m * 16 + bin] = 32 * sum;
    }
  return v;
}

TEST(Feature13Random, EqualsTheBinByBinSumsOnRandomPictures) {
  PreprocInitialize();
  ImageArray region[2] = {PreprocBuildRegionMap(1, kCellColumns, kCellRows),
                          PreprocBuildRegionMap(2, kCellColumns, kCellRows)};
  std::mt19937 random(4013);
  // Ink shares from none to all, and pictures of blocks as well as of single pixels.
  for (int percent : {0, 3, 20, 50, 80, 97, 100})
    for (int block : {1, 3})
      for (int trial = 0; trial < 6; ++trial) {
        Picture p;
        for (int32_t y = 0; y < kRows; ++y)
          for (int32_t x = 0; x < kColumns; ++x) {
            std::mt19937 cell(static_cast<uint32_t>((y / block) * 1000 + x / block + trial * 100000 + percent * 7));
            const bool ink = static_cast<int>(cell() % 100) < percent;
            // Grey levels on both sides of the white threshold.
            p[y][x] = static_cast<uint8_t>(ink ? random() % 129 : 129 + random() % 127);
          }
        ImageArray image = ImCreateArray(kRows, kColumns, 1);
        for (int32_t y = 0; y < kRows; ++y)
          for (int32_t x = 0; x < kColumns; ++x) image.grey8[y][x] = p[y][x];
        PreprocRequest request;
        PreprocClearRequest(&request);
        request.image = &image;
        request.feature_id = 13;
        ASSERT_EQ(PreprocMain(&request), kPreprocOk);
        ASSERT_EQ(request.value_count, 64);
        EXPECT_EQ(std::vector<int32_t>(request.values, request.values + 64), Expected(p, region))
            << percent << "% ink, blocks of " << block << ", trial " << trial;
        ImFreeArray(&image);
      }
  ImFreeArray(&region[0]);
  ImFreeArray(&region[1]);
  PreprocFinalize();
}

}  // namespace
