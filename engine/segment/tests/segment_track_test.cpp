// Which blob of a track across levels stands for it: a level whose blob fails the stroke
// check must not take an accepted level of the same track down with it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/image_array.h"
#include "segment/segment.h"
#include "scene_render.h"
#include "segment/segment_internal.h"

namespace {

struct Params {
  SegmentParameters* p = nullptr;
  Params() {
    SegmentCreateParameters(&p);
    p->min_score_offset = 30;  // as the recognition context sets it
  }
  ~Params() { SegmentDestroyParameters(p); }
  void Levels(std::vector<int32_t> levels) {
    ASSERT_EQ(SegmentSetScaleList(p, levels.data(), static_cast<int32_t>(levels.size())), kSegmentOk);
  }
};

// Dark bars 2 columns wide every 5 columns, 16 rows high, on a light ground, centred in a
// 160 x 480 picture. At level 0 they make an accepted one-row blob; at level 1 the bars
// merge into a strong band whose stroke map holds too few pixels, so that level's blob
// scores higher but is rejected (or, its responses being weak, accepted only as faint).
struct Bars {
  static constexpr int32_t kHeight = 160, kWidth = 480;
  ImageArray a;
  explicit Bars(int32_t count) : a(ImCreateArray(kHeight, kWidth, 1)) {
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) a.grey8[y][x] = 220;
    const int32_t left = kWidth / 2 - count * 5 / 2, top = kHeight / 2 - 8;
    for (int32_t k = 0; k < count; ++k)
      for (int32_t y = top; y < top + 16; ++y)
        for (int32_t x = left + 5 * k; x < left + 5 * k + 2; ++x) a.grey8[y][x] = 30;
  }
  ~Bars() { ImFreeArray(&a); }
};

// Character height of the best candidate holding the picture's centre, 0 when none does.
int32_t CentreHeight(const ImageArray& image, const Params& p) {
  SegmentCandidateList list{0, nullptr};
  EXPECT_EQ(SegmentFindCandidates(image, &list, p.p), kSegmentOk);
  int32_t height = 0;
  for (int32_t i = 0; i < list.count && height == 0; ++i) {
    const SegmentCandidate& c = list.candidates[i];
    if (c.top <= Bars::kHeight / 2 && c.bottom >= Bars::kHeight / 2 && c.left <= Bars::kWidth / 2 &&
        c.right >= Bars::kWidth / 2)
      height = c.char_height;
  }
  SegmentFreeCandidates(&list);
  return height;
}

TEST(SegmentTracks, RejectedCoarserLevelDoesNotHideAnAcceptedOne) {
  // Eight bars: level 1 is rejected outright. Nine: its band responds weakly enough to pass
  // as faint strokes once raised, and is accepted at the bare acceptance score.
  struct Case {
    int32_t count, level1_alone;
  } cases[] = {{8, 0}, {9, 17}};
  for (const Case& k : cases) {
    Bars bars(k.count);
    Params p;
    // Each level alone: accepted at level 0; rejected, or accepted only as faint, at level 1.
    p.Levels({0});
    ASSERT_EQ(CentreHeight(bars.a, p), 13) << k.count;
    p.Levels({1});
    ASSERT_EQ(CentreHeight(bars.a, p), k.level1_alone) << k.count;
    // Both: one track, which keeps the level accepted as it is.
    p.Levels({0, 1});
    EXPECT_EQ(CentreHeight(bars.a, p), 13) << k.count;
  }
}

TEST(SegmentTracks, BestPlaceOfAJoiningBlob) {
  struct Case {
    int64_t score;
    bool rejected;
    int64_t best_score;
    bool best_rejected;
    bool takes;
  } cases[] = {
      {300, false, 200, false, true},   // higher score
      {200, false, 200, false, false},  // equal: the earlier level stays
      {100, false, 200, false, false},  // lower score
      {100, false, 500, true, true},    // accepted beats a rejected best, however it scores
      {900, true, 200, false, false},   // rejected never replaces an accepted best
      {300, true, 200, true, true},     // among rejected blobs the score decides
      {200, true, 300, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(segment::TakesBestPlace(c.score, c.rejected, c.best_score, c.best_rejected), c.takes)
        << c.score << " " << c.rejected << " " << c.best_score << " " << c.best_rejected;
}

}  // namespace

namespace {

// A short registration in large bold type: the coarsest levels score it highest, but their
// box is far wider than the text, so a region nearer the text's width must be among the
// candidates beside it.
struct WordCase {
  const char* text;
  int32_t char_height;
  const char* font;
};

TEST(SegmentTracks, ShortTextInLargeTypeKeepsARegionNearItsWidth) {
  const WordCase cases[] = {
      {"Q 880", 95, "DejaVuSansCondensed-Bold"},
      {"JL 743", 78, "DejaVuSansCondensed-Bold"},
      {"K 12", 90, "LiberationSansNarrow-Bold"},
  };
  for (const WordCase& w : cases) {
    SCOPED_TRACE(w.text);
    ImBox ink{};
    ImageArray image = scene::RenderWord(960, 1280, w.text, w.char_height, w.font, &ink);
    Params p;
    SegmentCandidateList list{0, nullptr};
    ASSERT_EQ(SegmentFindCandidates(image, &list, p.p), kSegmentOk);
    int32_t narrowest = 0;
    for (int32_t i = 0; i < list.count; ++i) {
      const SegmentCandidate& c = list.candidates[i];
      // The region holds the whole text, columns and rows.
      if (c.left > ink.left || c.right < ink.right || c.top > ink.top || c.bottom < ink.bottom) continue;
      if (narrowest == 0 || c.width < narrowest) narrowest = c.width;
    }
    SegmentFreeCandidates(&list);
    ImFreeArray(&image);
    EXPECT_GT(narrowest, 0);
    EXPECT_LE(narrowest, 3 * ink.width) << "text " << ink.width << " px wide";
  }
}

}  // namespace

namespace {

ImBox Box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {0, right - left + 1, bottom - top + 1, left, top, right, bottom};
}

segment::Blob LevelBlob(ImBox box, ImBox peak, bool moved) {
  segment::Blob b{};
  b.box = moved ? peak : box;  // a moved blob's box is the one around its peak
  b.peak = peak;
  b.moved = moved;
  return b;
}

TEST(SegmentTracks, MovedBlobLinksThroughItsNeighboursPeak) {
  // The text at rows 100..140; the neighbour's mean pulled down to rows 170..210 by clutter.
  const ImBox text = Box(300, 100, 600, 140), pulled = Box(300, 170, 600, 210), on_text = Box(320, 110, 620, 150);
  const ImBox elsewhere = Box(800, 400, 1100, 440);
  struct Case {
    const char* what;
    segment::Blob a, b;
    int64_t shared;
  };
  const Case cases[] = {
      {"boxes in common count as they are", LevelBlob(text, text, true), LevelBlob(on_text, elsewhere, false),
       281 * 31},
      {"moved blob meets the neighbour's peak", LevelBlob(text, text, true), LevelBlob(pulled, on_text, false),
       281 * 31},
      {"either side may be the moved one", LevelBlob(pulled, on_text, false), LevelBlob(text, text, true), 281 * 31},
      {"peaks apart link nothing", LevelBlob(text, text, true), LevelBlob(pulled, elsewhere, false), 0},
      {"unmoved blobs link by their boxes only", LevelBlob(text, on_text, false), LevelBlob(pulled, on_text, false),
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(segment::LevelOverlap(c.a, c.b), c.shared) << c.what;
}

}  // namespace

namespace {

// Tall narrow characters respond best at a level finer than their height: the region of
// that level must still hold their whole height, not cut their tops or bottoms off.
TEST(SegmentTracks, RowContrastAtTheLevelsStep) {
  // By hand: 10 20 15 40 40 0, step 2 from column 0 to 5: |15 - 10| + |40 - 15| = 30 (column
  // 4 has no partner within the range); step 1: 10 + 5 + 25 + 0 + 40 = 80.
  ImageArray a = ImCreateArray(1, 6, 1);
  ASSERT_TRUE(ImArrayValid(a));
  const uint8_t row[] = {10, 20, 15, 40, 40, 0};
  for (int x = 0; x < 6; ++x) a.grey8[0][x] = row[x];
  EXPECT_EQ(segment::RowContrast(a, 0, 0, 5, 2), 30);
  EXPECT_EQ(segment::RowContrast(a, 0, 0, 5, 1), 80);
  EXPECT_EQ(segment::RowContrast(a, 0, 1, 5, 1), 70);
  ImFreeArray(&a);

  // Random rows of both depths against the sample-at-a-time loop, every step the levels use
  // and some beyond, ranges to the row's end.
  std::mt19937 random(29);
  for (int trial = 0; trial < 600; ++trial) {
    const int kind = trial % 5 == 4 ? 5 : 1;
    const int32_t width = 2 + random() % 400;
    ImageArray b = ImCreateArray(3, width, kind);
    ASSERT_TRUE(ImArrayValid(b));
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < width; ++x) {
        if (kind == 1) b.grey8[y][x] = static_cast<uint8_t>(random());
        else b.grey16[y][x] = static_cast<uint16_t>(random());
      }
    const int32_t left = random() % width, right = random() % 2 ? width - 1 : left + random() % (width - left);
    const int32_t step = 1 + random() % 18;
    EXPECT_EQ(segment::RowContrast(b, 1, left, right, step), segment::RowContrastPlain(b, 1, left, right, step))
        << trial << ": width " << width << " columns " << left << ".." << right << " step " << step;
    ImFreeArray(&b);
  }
}

TEST(SegmentTracks, TallNarrowCharactersKeepTheirWholeHeight) {
  const WordCase cases[] = {
      {"HS 76930", 116, "LiberationSansNarrow-Bold"},
      {"WBY 0133", 140, "LiberationSansNarrow-Bold"},
      {"8743957", 100, "DejaVuSansCondensed-Bold"},
  };
  for (const WordCase& w : cases) {
    SCOPED_TRACE(w.text);
    ImBox ink{};
    ImageArray image = scene::RenderWord(960, 1280, w.text, w.char_height, w.font, &ink, 0.42);
    Params p;
    SegmentCandidateList list{0, nullptr};
    ASSERT_EQ(SegmentFindCandidates(image, &list, p.p), kSegmentOk);
    // Among the first five regions holding the text's centre, one holds its whole height.
    int32_t holding = 0, whole = 0;
    for (int32_t i = 0; i < list.count && holding < 5; ++i) {
      const SegmentCandidate& c = list.candidates[i];
      const int32_t row = (ink.top + ink.bottom) / 2, column = (ink.left + ink.right) / 2;
      if (c.top > row || c.bottom < row || c.left > column || c.right < column) continue;
      ++holding;
      whole += c.top <= ink.top && c.bottom >= ink.bottom;
    }
    SegmentFreeCandidates(&list);
    ImFreeArray(&image);
    EXPECT_GT(holding, 0);
    EXPECT_GT(whole, 0) << holding << " regions hold the centre";
  }
}

}  // namespace
