// A sign or sticker read surely before the plate must not end the pass: a later region
// scoring close to the one that gave the plates is read too, a weak one is not.
#include <gtest/gtest.h>

#include "readimage/read_image.h"

namespace {

TEST(RiStopRule, OnlyARegionScoringCloseToTheStoppingOneIsRead) {
  const struct {
    const char* what;
    int32_t score, stop_score, close;
    int stops;
  } cases[] = {
      {"equal score", 800, 800, 60, 0},
      {"higher score", 1000, 650, 60, 0},
      {"exactly the share", 600, 1000, 60, 0},
      {"just under the share", 599, 1000, 60, 1},
      {"far under the share", 200, 1000, 60, 1},
      {"zero score", 0, 1000, 60, 1},
      {"no share reads nothing more", 1000, 1000, 0, 1},
      {"negative share reads nothing more", 1000, 1000, -5, 1},
      {"large scores do not overflow", 2000000000, 2000000000, 100, 0},
      {"large scores under the share", 1000000000, 2000000000, 60, 1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(RiStopsBeforeRegion(t.score, t.stop_score, t.close), t.stops);
  }
}

TEST(RiStopRule, TheDefaultShareReadsOnPastASureSignToAPlateOfCloseScore) {
  // A dealer sign with the best segment score and a plate region two thirds as strong.
  EXPECT_EQ(RiStopsBeforeRegion(660, 1000, kRiCloseSegmentScore), 0);
  // Clutter far weaker than the region read is still left unread.
  EXPECT_EQ(RiStopsBeforeRegion(300, 1000, kRiCloseSegmentScore), 1);
}

}  // namespace
