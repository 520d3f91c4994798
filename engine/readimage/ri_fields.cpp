#include "ri_fields.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A change smaller than this is noise or the smooth ground of a plate.
constexpr int32_t kStrongChange = 24;

}  // namespace

int32_t RiCombingShare(const ImageArray& region) {
  if (!ImArrayValid(region) || region.kind != 1 || region.height < 8 || region.width < 8 + 2 * kRiFieldReach) return 0;
  int64_t strong = 0, combed = 0;
  for (int32_t y = 1; y + 1 < region.height; ++y) {
    const uint8_t* up = region.grey8[y - 1];
    const uint8_t* row = region.grey8[y];
    const uint8_t* down = region.grey8[y + 1];
    // Not the columns a field shift fills in from the edge.
    for (int32_t x = kRiFieldReach; x < region.width - kRiFieldReach; ++x) {
      const int32_t a = row[x] - up[x];
      const int32_t b = row[x] - down[x];
      if (std::abs(a) < kStrongChange && std::abs(b) < kStrongChange) continue;
      ++strong;
      if ((a > 0) == (b > 0) && std::abs(a) >= kStrongChange && std::abs(b) >= kStrongChange &&
          std::abs(int32_t{up[x]} - down[x]) * 2 < std::min(std::abs(a), std::abs(b)))
        ++combed;
    }
  }
  return strong > 0 ? static_cast<int32_t>(combed * 1000 / strong) : 0;
}

void RiKeepOneField(const ImageArray& region) {
  if (!ImArrayValid(region) || region.kind != 1) return;
  for (int32_t y = 1; y < region.height; y += 2) {
    uint8_t* row = region.grey8[y];
    const uint8_t* up = region.grey8[y - 1];
    const uint8_t* down = y + 1 < region.height ? region.grey8[y + 1] : up;
    for (int32_t x = 0; x < region.width; ++x) row[x] = static_cast<uint8_t>((up[x] + down[x] + 1) / 2);
  }
}

int32_t RiFieldShift(const ImageArray& region, int32_t reach) {
  if (!ImArrayValid(region) || region.kind != 1 || region.height < 4 || region.width <= 4 * reach) return 0;
  int64_t best = -1;
  int32_t best_shift = 0;
  for (int32_t s = -reach; s <= reach; ++s) {
    int64_t cost = 0;
    for (int32_t y = 1; y + 1 < region.height; y += 2) {
      const uint8_t* up = region.grey8[y - 1];
      const uint8_t* row = region.grey8[y];
      const uint8_t* down = region.grey8[y + 1];
      for (int32_t x = reach; x < region.width - reach; ++x)
        cost += std::abs(2 * int32_t{row[x + s]} - up[x] - down[x]);
    }
    // On equal costs the smaller shift: no evidence, no move.
    if (best < 0 || cost < best || (cost == best && std::abs(s) < std::abs(best_shift))) {
      best = cost;
      best_shift = s;
    }
  }
  return best_shift;
}

void RiShiftOddRows(const ImageArray& region, int32_t shift) {
  if (!ImArrayValid(region) || region.kind != 1 || shift == 0) return;
  std::vector<uint8_t> copy(static_cast<size_t>(region.width));
  for (int32_t y = 1; y < region.height; y += 2) {
    uint8_t* row = region.grey8[y];
    std::copy(row, row + region.width, copy.begin());
    for (int32_t x = 0; x < region.width; ++x)
      row[x] = copy[static_cast<size_t>(std::clamp(x + shift, 0, region.width - 1))];
  }
}

int RiUndoFieldMotion(const ImageArray& region) {
  if (RiCombingShare(region) < kRiCombedShare) return 0;
  RiShiftOddRows(region, RiFieldShift(region, kRiFieldReach));
  if (RiCombingShare(region) >= kRiCombedShare) RiKeepOneField(region);
  return 1;
}
