// Under a sideways smear the readers take an N's diagonal for an H's bar and back; the grey
// ridge between the stems tells them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "readimage/sg_measures_slant.h"
#include "readimage/tests/sg_fixture.h"

namespace {

using namespace sg_test;

// The glyph fills columns 20..39 of 60. The 20 columns of paper on each side keep even the widest
// smear, 4 columns either way, clear of the image's edges.
constexpr int32_t kHeight = 30, kWidth = 20, kLeft = 20;
constexpr uint8_t kPaper = 220, kInk = 40;

// The last two are controls without a ridge: kStems has nothing between its stems, kFlat is bare
// paper.
enum class Glyph { kH, kN, kStems, kFlat };

// A 30 x 60 grey image with one glyph drawn at columns 20..39: stems 4 columns wide, an H's
// bar over rows 13..16 or an N's diagonal 3 columns wide from the left stem's top to the right
// stem's foot; smeared sideways by a box `smear` columns long.
ImageArray Drawn(Glyph glyph, int32_t smear) {
  ImageArray g = Ink(kHeight, 60, kPaper);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool stem = glyph != Glyph::kFlat && (x < 4 || x >= kWidth - 4);
      const bool bar = glyph == Glyph::kH && y >= 13 && y <= 16;
      // The factor is 20 - 8 - 3 + 1 = 10, so the diagonal's first column runs from 3 in row 0 to
      // 13 in row 29. It overlaps the left stem by one column at the top and ends at column 15,
      // just beside the right stem, at the foot.
      const int32_t diagonal = 3 + (kWidth - 8 - 3 + 1) * y / (kHeight - 1);
      const bool slant = glyph == Glyph::kN && x >= diagonal && x < diagonal + 3;
      if (stem || bar || slant) g.grey8[y][kLeft + x] = kInk;
    }
  if (smear > 1) {
    // The means are gathered in a separate row, because writing them straight back would feed
    // smeared pixels into the means of their neighbours.
    std::vector<uint8_t> row(static_cast<size_t>(g.width));
    for (int32_t y = 0; y < g.height; ++y) {
      for (int32_t x = 0; x < g.width; ++x) {
        int32_t sum = 0, n = 0;
        // A smear of 9 covers d from -4 to 4. Near an edge only the pixels inside the image are
        // summed, and n counts just those; d = 0 is among them, so n is never zero.
        for (int32_t d = -(smear / 2); d < smear - smear / 2; ++d)
          if (x + d >= 0 && x + d < g.width) sum += g.grey8[y][x + d], ++n;
        row[static_cast<size_t>(x)] = static_cast<uint8_t>(sum / n);
      }
      std::copy(row.begin(), row.end(), g.grey8[y]);
    }
  }
  return g;
}

// The bounds fit the choice tested below: an N must reach 500, clear of the 400 that turns an H
// into an N, and an H must stay within the 200 that turns an N into an H.
TEST(SgMeasuresSlant, DiagonalFallsAndBarLiesLevel) {
  struct Case {
    const char* what;
    Glyph glyph;
    int32_t smear;
    bool falling, level;
  } cases[] = {
      {"a sharp N", Glyph::kN, 0, true, false},
      {"an N smeared by 3", Glyph::kN, 3, true, false},
      {"an N smeared by 5", Glyph::kN, 5, true, false},
      {"an N smeared by 7", Glyph::kN, 7, true, false},
      {"an N smeared by 9", Glyph::kN, 9, true, false},
      {"a sharp H", Glyph::kH, 0, false, true},
      {"an H smeared by 5", Glyph::kH, 5, false, true},
      {"an H smeared by 9", Glyph::kH, 9, false, true},
  };
  for (const Case& c : cases) {
    ImageArray g = Drawn(c.glyph, c.smear);
    const int32_t fall = SgInnerRidgeFall(g, kLeft, kLeft + kWidth - 1, 0, kHeight - 1);
    // The marker for no fall is ruled out first, so that its value cannot pass for a measured one.
    ASSERT_NE(fall, kSgNoFall) << c.what;
    if (c.falling) {
      EXPECT_GE(fall, 500) << c.what;
    }
    if (c.level) {
      EXPECT_LE(std::abs(fall), 200) << c.what;
    }
    ImFreeArray(&g);
  }
}

TEST(SgMeasuresSlant, NoFallWithoutARidgeOrOutsideTheImage) {
  struct Case {
    const char* what;
    Glyph glyph;
    int32_t start, end, top, bottom;
  } cases[] = {
      {"blank paper", Glyph::kFlat, kLeft, kLeft + kWidth - 1, 0, kHeight - 1},
      {"two stems and nothing between", Glyph::kStems, kLeft, kLeft + kWidth - 1, 0, kHeight - 1},
      {"columns beyond the image", Glyph::kN, 50, 69, 0, kHeight - 1},
      {"rows below the image", Glyph::kN, kLeft, kLeft + kWidth - 1, 0, kHeight},
      {"a box too narrow", Glyph::kN, kLeft, kLeft + 4, 0, kHeight - 1},
      {"a box too low", Glyph::kN, kLeft, kLeft + kWidth - 1, 10, 18},
      {"start after end", Glyph::kN, kLeft + kWidth - 1, kLeft, 0, kHeight - 1},
  };
  for (const Case& c : cases) {
    ImageArray g = Drawn(c.glyph, 3);
    EXPECT_EQ(SgInnerRidgeFall(g, c.start, c.end, c.top, c.bottom), kSgNoFall) << c.what;
    ImFreeArray(&g);
  }
  EXPECT_EQ(SgInnerRidgeFall(kImInvalidArray, 0, 19, 0, 29), kSgNoFall);
}

// An H becomes an N from a fall of 400 on, and only for a positive one; an N becomes an H within
// 200 either way. Falls of 201 to 399 keep whichever came first, as do a missing fall and a pair
// that includes another letter.
TEST(SgMeasuresSlant, ChoiceFollowsTheFall) {
  struct Case {
    char first, other;
    int32_t fall;
    char chosen;
  } cases[] = {
      {'H', 'N', 900, 'N'},  {'H', 'N', 400, 'N'},  {'H', 'N', 399, 'H'},  {'H', 'N', 0, 'H'},
      {'H', 'N', -900, 'H'}, {'N', 'H', 0, 'H'},    {'N', 'H', 200, 'H'},  {'N', 'H', -200, 'H'},
      {'N', 'H', 201, 'N'},  {'N', 'H', -201, 'N'}, {'N', 'H', 900, 'N'},  {'H', 'N', kSgNoFall, 'H'},
      {'N', 'H', kSgNoFall, 'N'}, {'M', 'N', 900, 'M'}, {'H', 'M', 900, 'H'}, {'N', 'M', 0, 'N'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgBarOrDiagonal(c.first, c.other, c.fall), c.chosen) << c.first << " " << c.other << " " << c.fall;
}

// One line over a drawn glyph smeared by nearly half its width, read as `first` at 721 (and
// `second` at 425 when given).
struct Reading {
  // The order of these members matters: line is made from r, and h from line.
  TestRun r{60, 2};
  SgLine* line = r.Line(0, kHeight - 1);
  SgHypothesis* h = Hyp(line, kLeft, kLeft + kWidth - 1);
  Reading(Glyph glyph, char first, char second) {
    r.run->grey = Drawn(glyph, 9);
    // Both experts get the same readings, so a change that reached only one of them would show.
    for (int32_t k = 0; k < 2; ++k) {
      Read(h, k, first, 721);
      if (second) Read(h, k, second, 425);
    }
  }
  // Lists symbol and score in the order of the candidates, so one comparison covers the ranking as
  // well as the values.
  std::string Options(int32_t k) const {
    std::string s;
    const SgModelResult* m = SgResultOf(h, k);
    for (int32_t i = 0; i < SgCandidateCount(m); ++i)
      s += std::string(1, SgGetCandidate(m, i)->symbol) + std::to_string(SgGetCandidate(m, i)->score) + " ";
    return s;
  }
};

// When the grey contradicts the first option, the two symbols change places while the scores stay
// in rank: H721 N425 becomes N721 H425. The replacement must be among the options already, so H
// with M, or H alone, is left as it was.
TEST(SgMeasuresSlant, SettlesEveryExpertsReadingByTheGrey) {
  struct Case {
    const char* what;
    Glyph glyph;
    char first, second;
    const char* options;  // of both experts afterwards
  } cases[] = {
      {"a smeared N read as H takes N at H's score", Glyph::kN, 'H', 'N', "N721 H425 "},
      {"a smeared H read as N takes H", Glyph::kH, 'N', 'H', "H721 N425 "},
      {"an H read as H stays", Glyph::kH, 'H', 'N', "H721 N425 "},
      {"an N read as N stays", Glyph::kN, 'N', 'H', "N721 H425 "},
      {"without the other option nothing changes", Glyph::kN, 'H', 'M', "H721 M425 "},
      {"a single option stays", Glyph::kN, 'H', 0, "H721 "},
  };
  for (const Case& c : cases) {
    Reading r(c.glyph, c.first, c.second);
    ASSERT_EQ(SgSettleBarOrDiagonal(r.r.run), 0) << c.what;
    EXPECT_EQ(r.Options(0), c.options) << c.what;
    EXPECT_EQ(r.Options(1), c.options) << c.what;
  }
}

}  // namespace
