#include "eval_metrics.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvane::eval {
namespace {

TEST(EvalMetrics, NormalisePlateKeepsLettersAndDigitsInUpperCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"PB 5678 TX", "PB5678TX"}, {"ayo-9034", "AYO9034"}, {"  a.b\tc\r\n", "ABC"},
      {"", ""},                   {"- . -", ""},           {"\xc3\x96Z1", "Z1"},  // bytes of a non-ASCII letter drop
  };
  for (const Case& c : cases) EXPECT_EQ(NormalisePlate(c.in), c.out) << c.in;
}

TEST(EvalMetrics, FoldOZeroMakesTheLetterOTheDigitZeroOnly) {
  EXPECT_EQ(FoldOZero("AYO9034"), "AY09034");
  EXPECT_EQ(FoldOZero("OO00"), "0000");
  EXPECT_EQ(FoldOZero("QDU8B"), "QDU8B");  // look-alikes other than O stay
  EXPECT_EQ(FoldOZero(NormalisePlate("ayo")), "AY0");
}

TEST(EvalMetrics, EditDistanceTable) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  } cases[] = {
      {"", "", 0},
      {"ABC1234", "ABC1234", 0},
      {"", "ABC", 3},
      {"ABC", "", 3},
      {"ABC1234", "ABD1234", 1},   // one substitution
      {"ABC1234", "ABC124", 1},    // one deletion
      {"ABC124", "ABC1234", 1},    // one insertion
      {"ABC1234", "BC12345", 2},   // a shift costs two, not seven
      {"kitten", "sitting", 3},
      {"ABCD", "DCBA", 4},
      {"AB", "BA", 2},             // no transpositions
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << "symmetry " << c.a << " / " << c.b;
  }
}

TEST(EvalMetrics, CharacterAccuracyTable) {
  struct Case {
    const char* reading;
    const char* truth;
    double accuracy;
  } cases[] = {
      {"ABC1234", "ABC1234", 1.0},
      {"ABD1234", "ABC1234", 1.0 - 1.0 / 7},
      {"", "ABC1234", 0.0},                    // a no-read scores nothing
      {"ABC1234XYZWVUT", "ABC1234", 0.0},      // more than length edits: clamped, never negative
      {"ABC12", "ABC1234", 1.0 - 2.0 / 7},
      {"", "", 1.0},
      {"A", "", 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CharacterAccuracy(c.reading, c.truth), c.accuracy, 1e-12) << c.reading << " / " << c.truth;
}

TEST(EvalMetrics, BoxIoUTable) {
  struct Case {
    Box a, b;
    double iou;
  } cases[] = {
      {{10, 10, 100, 20}, {10, 10, 100, 20}, 1.0},
      {{0, 0, 10, 10}, {5, 0, 10, 10}, 50.0 / 150.0},       // half overlap sideways
      {{0, 0, 10, 10}, {10, 0, 10, 10}, 0.0},               // touching edges share no pixel
      {{0, 0, 10, 10}, {20, 20, 5, 5}, 0.0},
      {{0, 0, 100, 100}, {25, 25, 50, 50}, 2500.0 / 10000},  // one inside the other
      {{0, 0, 0, 10}, {0, 0, 0, 10}, 0.0},                  // empty boxes never match
      {{0, 0, 10, 10}, {2, 3, -4, 5}, 0.0},
      {{INT_MAX - 10, 0, INT_MAX, 10}, {INT_MAX - 10, 0, INT_MAX, 10}, 1.0},  // no overflow
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(BoxIoU(c.a, c.b), c.iou, 1e-12);
    EXPECT_NEAR(BoxIoU(c.b, c.a), c.iou, 1e-12);
  }
  // The found threshold lies between these two: 0.4 exactly does not count as found.
  EXPECT_NEAR(BoxIoU({0, 0, 10, 10}, {0, 0, 10, 4}), 0.4, 1e-12);
}

TEST(EvalMetrics, CoverageIsTheShareOfTheFirstBoxInsideTheSecond) {
  struct Case {
    Box a, b;
    double cover;
  } cases[] = {
      {{10, 10, 10, 10}, {0, 0, 100, 100}, 1.0},  // inside a larger box: all of it
      {{0, 0, 100, 100}, {10, 10, 10, 10}, 0.01},  // not symmetric
      {{0, 0, 10, 10}, {5, 0, 10, 10}, 0.5},
      {{0, 0, 10, 10}, {10, 0, 10, 10}, 0.0},
      {{0, 0, 0, 10}, {0, 0, 10, 10}, 0.0},
      {{0, 0, 10, 10}, {0, 0, 10, 0}, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Coverage(c.a, c.b), c.cover, 1e-12);
}

TEST(EvalMetrics, PercentileAndMedianTable) {
  struct Case {
    std::vector<double> values;
    double p;
    double expected;
  } cases[] = {
      {{}, 50, 0.0},
      {{7}, 50, 7.0},
      {{7}, 90, 7.0},
      {{3, 1, 2}, 50, 2.0},                          // unsorted input
      {{4, 1, 3, 2}, 50, 2.5},                       // even count: between the middle two
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 90, 9.1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 1.0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, 10.0},
      {{5, 5, 5, 100}, 90, 71.5},                    // one slow image pulls the 90th, not the median
  };
  for (const Case& c : cases) EXPECT_NEAR(Percentile(c.values, c.p), c.expected, 1e-9) << c.p;
  EXPECT_NEAR(Median({5, 5, 5, 100}), 5.0, 1e-12);
  EXPECT_NEAR(Median({10, 30, 20, 40}), 25.0, 1e-12);
  EXPECT_EQ(Median({}), 0.0);
}

}  // namespace
}  // namespace korvane::eval
