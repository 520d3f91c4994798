// Regions of a pass that read nothing, read once more on a cleaned crop: a plate washed out
// on its own (sun on white sheeting, an infrared flash) in a frame that is not, with the
// crop's bright range spread out; a plate under heavy sensor noise, smoothed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "env/du.h"
#include "image/im_components.h"
#include "image/im_draw.h"
#include "korvane.h"
#include "plate_scene.h"
#include "region_pass_fixture.h"
#include "readimage/area_readings.h"
#include "readimage/context.h"
#include "readimage/context_update.h"
#include "readimage/na_multi_exp.h"
#include "readimage/polarity_retry.h"
#include "readimage/read_image.h"
#include "readimage/reading_layout.h"
#include "readimage/result_records.h"
#include "readimage/ri_clean_regions.h"
#include "readimage/ri_clock.h"
#include "settings/settings.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"

namespace fs = std::filesystem;

namespace {

using korvane_test::BestText;
using korvane_test::OwnedPass;

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

class CleanRegions : public testing::Test {
 protected:
  void TearDown() override { DuEnvClear(); }
};

struct Grey {
  ImageArray a = kImInvalidArray;
  Grey(int32_t height, int32_t width, uint8_t value) {
    a = ImCreateArray(height, width, 1);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) a.grey8[y][x] = value;
  }
  ~Grey() { ImFreeArray(&a); }
};

TEST_F(CleanRegions, ACropIsWashedOutFromAQuarterOfBrightSamplesInTheInputsPolarity) {
  // 8 x 8 = 64 samples, all counted: 16 of them a quarter.
  const struct {
    int32_t bright;  // samples set to level (in the input's polarity), the rest mid grey
    int32_t level;
    bool inverted;
    bool washed;
  } cases[] = {
      {16, kRiBrightLevel, false, true},
      {15, kRiBrightLevel, false, false},
      {16, kRiBrightLevel - 1, false, false},
      {64, 255, false, true},
      {16, kRiBrightLevel, true, true},  // stored as 255 - level at the dark end
      {15, 255, true, false},
      {0, 0, false, false},
  };
  for (const auto& c : cases) {
    Grey g(8, 8, 120);
    for (int32_t k = 0; k < c.bright; ++k) {
      const int32_t v = c.inverted ? 255 - c.level : c.level;
      g.a.grey8[k / 8][k % 8] = static_cast<uint8_t>(v);
    }
    EXPECT_EQ(RiCropLooksWashedOut(g.a, c.inverted), c.washed)
        << c.bright << " at " << c.level << (c.inverted ? " inverted" : "");
  }
  // Dark samples of a crop kept as it is are not bright ones of an inverted crop's input.
  Grey dark(8, 8, 0);
  EXPECT_FALSE(RiCropLooksWashedOut(dark.a, false));
  EXPECT_TRUE(RiCropLooksWashedOut(dark.a, true));
  ImageArray colour = ImCreateArray(4, 4, 2);
  EXPECT_FALSE(RiCropLooksWashedOut(colour, false));
  ImFreeArray(&colour);
  EXPECT_FALSE(RiCropLooksWashedOut(kImInvalidArray, false));
}

TEST_F(CleanRegions, AnInvertedCropIsSpreadAtItsDarkEnd) {
  // Spreading an inverted crop must give the inverse of spreading the input itself.
  for (int32_t v : {255, 254, 250, 240, 224, 223, 100, 0}) {
    Grey plain(1, 2, static_cast<uint8_t>(v)), inverted(1, 2, static_cast<uint8_t>(255 - v));
    RiSpreadCropBright(plain.a, false);
    RiSpreadCropBright(inverted.a, true);
    const int32_t expected = std::max(0, 255 - 8 * (255 - v));
    EXPECT_EQ(plain.a.grey8[0][1], expected) << v;
    EXPECT_EQ(inverted.a.grey8[0][1], 255 - expected) << v;
  }
}

TEST_F(CleanRegions, SmoothingSpreadsEachSampleOverTheBinomialKernel) {
  // One bright sample of 256 shares: the 1-4-6-4-1 kernel across times the same down.
  const int32_t kernel[5] = {1, 4, 6, 4, 1};
  Grey impulse(9, 9, 0);
  impulse.a.grey8[4][4] = 255;
  RiSmoothCrop(impulse.a);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const int32_t dy = y - 4, dx = x - 4;
      const int32_t weight = std::abs(dy) <= 2 && std::abs(dx) <= 2 ? kernel[dy + 2] * kernel[dx + 2] : 0;
      EXPECT_EQ(impulse.a.grey8[y][x], (255 * weight + 128) / 256) << y << ", " << x;
    }
  // Flat ground stays flat up to the edges, which repeat their own samples.
  Grey flat(3, 4, 200);
  RiSmoothCrop(flat.a);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(flat.a.grey8[y][x], 200) << y << ", " << x;
  // A step between two columns keeps its sides at the image edges.
  Grey step(1, 8, 0);
  for (int32_t x = 4; x < 8; ++x) step.a.grey8[0][x] = 255;
  RiSmoothCrop(step.a);
  const int32_t expected[8] = {0, 0, 16, 80, 175, 239, 255, 255};
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(step.a.grey8[0][x], expected[x]) << x;
  ImageArray colour = ImCreateArray(3, 3, 2);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) colour.red8[y][x] = colour.green8[y][x] = colour.blue8[y][x] = x == 1 ? 255 : 0;
  RiSmoothCrop(colour);
  EXPECT_EQ(colour.red8[1][0], 0);
  ImFreeArray(&colour);
}

// A BG plate scene whose plate box alone is pressed into the top grey levels
// (v -> 255 - (255 - v) / divisor); the rest of the frame stays as rendered.
struct WashedPlate {
  ImageArray image = kImInvalidArray;
  int32_t top = 0, bottom = 0, left = 0, right = 0;  // the plate with a margin
  WashedPlate(int32_t divisor, uint32_t seed) {
    plate_scene::Options o;
    o.width = 640;
    o.height = 480;
    o.plate_width = 200;
    o.text = "CA 1234 AB";
    o.noise = 1.0;
    o.seed = seed;
    plate_scene::Scene scene = plate_scene::Render(o);
    image = scene.image;
    const int32_t r0 = static_cast<int32_t>(std::floor(*std::min_element(scene.rows, scene.rows + 4)));
    const int32_t r1 = static_cast<int32_t>(std::ceil(*std::max_element(scene.rows, scene.rows + 4)));
    const int32_t c0 = static_cast<int32_t>(std::floor(*std::min_element(scene.columns, scene.columns + 4)));
    const int32_t c1 = static_cast<int32_t>(std::ceil(*std::max_element(scene.columns, scene.columns + 4)));
    for (int32_t y = std::max(r0, 0); y <= std::min(r1, image.height - 1); ++y)
      for (int32_t x = std::max(c0, 0); x <= std::min(c1, image.width - 1); ++x)
        image.grey8[y][x] = static_cast<uint8_t>(255 - (255 - image.grey8[y][x]) / divisor);
    const int32_t mh = (r1 - r0) / 4, mw = (c1 - c0) / 10;
    top = std::max(r0 - mh, 0);
    bottom = std::min(r1 + mh, image.height - 1);
    left = std::max(c0 - mw, 0);
    right = std::min(c1 + mw, image.width - 1);
  }
  ~WashedPlate() { ImFreeArray(&image); }
};

struct Settings {
  KorvaneSettings s = nullptr;
  explicit Settings(const char* countries) {
    KorvaneCreateSettings("clean_regions", &s);
    KorvaneSetCountries(s, countries);
  }
  ~Settings() { KorvaneDestroySettings(s); }
};

// The pass-level retry on a pass holding the washed plate's region, with or without a
// plate read beside it: read surely, read weakly, or read by a catch-all module.
enum class Beside { kNothing, kSure, kWeak, kCatchAll };

TEST_F(CleanRegions, OnlyAPassReadNeitherSurelyNorByACatchAllIsSpread) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  Settings catch_all("X_XX");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(catch_all.s), KORVANE_RETURN_OK);
  ASSERT_NE(catch_all.s->context, nullptr);
  const struct {
    int32_t divisor;
    Beside beside;       // a clear plate in the same pass
    const char* first;   // the washed region's reading as found
    const char* after;   // after the retry
  } cases[] = {
      {1, Beside::kNothing, "CA1234AB", "CA1234AB"},  // as rendered: read at once, left alone
      {20, Beside::kNothing, "", "CA1234AB"},         // characters a dozen grey levels under white: read spread
      {20, Beside::kSure, "", ""},                    // another plate read surely: the pass pays nothing
      // Read, but less surely than the call asks of a plate (a sign beside a washed-out
      // plate): the washed plate is still spread, and its reading taken at a frame's sure level.
      {20, Beside::kWeak, "", "CA1234AB"},
      {20, Beside::kCatchAll, "", ""},  // a catch-all module's reading, weak as they come: left alone
  };
  WashedPlate clear(1, 3);
  const int32_t min_confidence = context->min_confidence;
  for (const auto& k : cases) {
    const std::string label = "divisor " + std::to_string(k.divisor) + ", beside " + std::to_string(int(k.beside));
    // A call asking for more than any reading gives makes the clear plate's reading weak.
    context->min_confidence = k.beside == Beside::kWeak ? 1001 : min_confidence;
    WashedPlate washed(k.divisor, 3);
    // The frame as a whole is not washed out: the frame-level retry would not see it.
    EXPECT_FALSE(RiLooksWashedOut(washed.image)) << label;
    OwnedPass owned(context, &washed.image);
    RecognitionPass& pass = owned.pass;
    const WashedPlate* plates[] = {&washed, &clear};
    const int32_t n = k.beside != Beside::kNothing ? 2 : 1;
    const int64_t start = RiClockNow();
    for (int32_t i = 0; i < n; ++i) {
      const WashedPlate& p = *plates[i];
      ASSERT_EQ(RiInsertCandidate(&pass, -1, context, p.top, p.bottom, p.left, p.right, 300, kRiAnyCharHeight, 1, 1,
                                  0),
                0);
      RecognitionCandidate* c = &pass.candidates[i];
      c->crop = ImCropArray(p.image, p.top, p.left, p.bottom - p.top + 1, p.right - p.left + 1);
      int32_t widen = 0;
      const RecognitionContext* reader = i == 1 && k.beside == Beside::kCatchAll ? catch_all.s->context : context;
      ASSERT_EQ(NaMultiExpert(reader, start, c, &widen), 0) << label;
    }
    EXPECT_EQ(BestText(pass.candidates[0]), k.first) << label;
    if (k.beside == Beside::kCatchAll) {
      const SyntaxResultEntry* beside = RiBestReading(pass.candidates[1].graph);
      ASSERT_NE(beside, nullptr) << label;
      EXPECT_TRUE(RiIsComplementaryCountry(beside->country)) << label;
    } else if (k.beside != Beside::kNothing) {
      ASSERT_EQ(BestText(pass.candidates[1]), "CA1234AB") << label;
    }
    EXPECT_EQ(RiPassSparesRetries(context, &pass),
              *k.first || k.beside == Beside::kSure || k.beside == Beside::kCatchAll)
        << label;
    EXPECT_EQ(RiCropLooksWashedOut(pass.candidates[0].crop, false), k.divisor > 1) << label;
    const SgExpertRun* first_graph = pass.candidates[0].graph;
    int32_t retried = -1;
    ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, RiCleaning::kSpread, &retried), 0) << label;
    EXPECT_EQ(BestText(pass.candidates[0]), k.after) << label;
    EXPECT_EQ(retried, *k.first || !*k.after ? 0 : 1) << label;
    // A region left alone keeps its run and its crop as cut out.
    if (!retried) {
      EXPECT_EQ(pass.candidates[0].graph, first_graph) << label;
      EXPECT_EQ(pass.candidates[0].crop.grey8[0][0], washed.image.grey8[washed.top][washed.left]) << label;
    }
  }
  context->min_confidence = min_confidence;
}

// Blank washed-out regions (white car body, sky) ahead of the washed plate use up the
// spreads' regions one each; past kRiWashedOutRegions the plate is not tried.
TEST_F(CleanRegions, TheSpreadsTryTheFirstWashedOutRegionsOnly) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  WashedPlate washed(20, 3);
  for (int32_t blanks : {0, kRiWashedOutRegions - 1, kRiWashedOutRegions}) {
    OwnedPass owned(context, &washed.image);
    RecognitionPass& pass = owned.pass;
    for (int32_t i = 0; i <= blanks; ++i) {
      const WashedPlate& p = washed;
      ASSERT_EQ(RiInsertCandidate(&pass, -1, context, p.top, p.bottom, p.left, p.right, 300, kRiAnyCharHeight, 1, 1,
                                  0),
                0);
      RecognitionCandidate* c = &pass.candidates[i];
      if (i < blanks) {
        Grey blank(p.bottom - p.top + 1, p.right - p.left + 1, 250);
        c->crop = ImCopyArray(blank.a);
        ASSERT_TRUE(RiCropLooksWashedOut(c->crop, false));
      } else {
        c->crop = ImCropArray(p.image, p.top, p.left, p.bottom - p.top + 1, p.right - p.left + 1);
      }
    }
    const int64_t start = RiClockNow();
    int32_t retried = -1;
    ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, RiCleaning::kSpread, &retried), 0) << blanks;
    const bool tried = blanks < kRiWashedOutRegions;
    EXPECT_EQ(retried, tried ? 1 : 0) << blanks;
    EXPECT_EQ(BestText(pass.candidates[blanks]), tried ? "CA1234AB" : "") << blanks;
  }
}

// A washed-out frame's own spread pass holds the regions of a plate lit far brighter than the
// frame, still washed out there and often found only there: the spreads try every pass of
// the image, in turn, until a retried pass reads surely.
TEST_F(CleanRegions, TheSpreadsTryEveryPassOfAnImageUntilOneReadsSurely) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  WashedPlate washed(20, 3);
  const struct {
    bool plate_first;   // the first pass holds the washed plate (else a blank washed region)
    bool plate_second;  // the second pass holds it
    const char* first;  // the first pass's region's reading after the retries
    const char* second;
  } cases[] = {
      {false, true, "", "CA1234AB"},  // found in the later pass only: read there
      {true, true, "CA1234AB", ""},   // read surely in the first: the later pass is spared
      {true, false, "CA1234AB", ""},  // nothing washed to read in the later pass
      {false, false, "", ""},         // blank regions read nothing in either
  };
  for (const auto& k : cases) {
    const std::string label =
        std::string(k.plate_first ? "plate" : "blank") + " / " + (k.plate_second ? "plate" : "blank");
    OwnedPass first(context, &washed.image), second(context, &washed.image);
    RecognitionPass* order[2] = {&first.pass, &second.pass};
    for (int32_t p = 0; p < 2; ++p) {
      RecognitionPass& pass = *order[p];
      ASSERT_EQ(RiInsertCandidate(&pass, -1, context, washed.top, washed.bottom, washed.left, washed.right, 300,
                                  kRiAnyCharHeight, 1, 1, 0),
                0);
      RecognitionCandidate* c = &pass.candidates[0];
      if (p == 0 ? k.plate_first : k.plate_second) {
        c->crop = ImCropArray(washed.image, washed.top, washed.left, washed.bottom - washed.top + 1,
                              washed.right - washed.left + 1);
      } else {
        Grey blank(washed.bottom - washed.top + 1, washed.right - washed.left + 1, 250);
        c->crop = ImCopyArray(blank.a);
      }
      ASSERT_TRUE(RiCropLooksWashedOut(c->crop, false)) << label;
      int32_t widen = 0;
      ASSERT_EQ(NaMultiExpert(context, RiClockNow(), c, &widen), 0) << label;
      ASSERT_EQ(BestText(*c), "") << label;
    }
    RiPassList list{2, order};
    RecognitionResult result{};
    result.image_count = 1;
    result.image_passes = &list;
    result.pass_count = 2;
    result.passes = order;
    const SgExpertRun* second_graph = second.pass.candidates[0].graph;
    ASSERT_EQ(RiRetryCleanedFirstPasses(context, RiClockNow(), &result, RiCleaning::kSpread), 0) << label;
    EXPECT_EQ(BestText(first.pass.candidates[0]), k.first) << label;
    EXPECT_EQ(BestText(second.pass.candidates[0]), k.second) << label;
    // A pass left alone keeps its run as it was.
    if (!*k.second) EXPECT_EQ(second.pass.candidates[0].graph, second_graph) << label;
  }
}

// A recognition that stops at the segmentation reads no region, not even a retried one.
TEST_F(CleanRegions, SegmentationOnlyRetriesNothing) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  WashedPlate washed(20, 3);
  OwnedPass owned(context, &washed.image);
  RecognitionPass& pass = owned.pass;
  ASSERT_EQ(RiInsertCandidate(&pass, -1, context, washed.top, washed.bottom, washed.left, washed.right, 300,
                              kRiAnyCharHeight, 1, 1, 0),
            0);
  RecognitionCandidate* c = &pass.candidates[0];
  c->crop = ImCropArray(washed.image, washed.top, washed.left, washed.bottom - washed.top + 1,
                        washed.right - washed.left + 1);
  ASSERT_TRUE(RiCropLooksWashedOut(c->crop, false));
  const int64_t start = RiClockNow();
  const int32_t steps = context->steps;
  context->steps = 2;
  for (RiCleaning cleaning :
       {RiCleaning::kSpread, RiCleaning::kSpreadSmoothed, RiCleaning::kSmooth, RiCleaning::kSmoothMore}) {
    int32_t retried = -1;
    ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, cleaning, &retried), 0);
    EXPECT_EQ(retried, 0);
    EXPECT_EQ(pass.candidates[0].graph, nullptr);
  }
  context->steps = steps;
  // The same region in a full recognition is read through the spread.
  int32_t retried = -1;
  ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, RiCleaning::kSpread, &retried), 0);
  EXPECT_EQ(retried, 1);
  EXPECT_EQ(BestText(pass.candidates[0]), "CA1234AB");
}

// A BG plate scene under heavy sensor noise, straight, as a night camera gives it.
struct NoisyPlate {
  ImageArray image = kImInvalidArray;
  int32_t top = 0, bottom = 0, left = 0, right = 0;  // the plate with a margin
  NoisyPlate(double noise, int32_t plate_width, uint32_t seed) {
    plate_scene::Options o;
    o.width = 480;
    o.height = 240;
    o.plate_width = plate_width;
    o.text = "CA 1234 AB";
    o.noise = noise;
    o.rotation = 0;
    o.perspective = 0;
    o.clutter = 0;
    o.seed = seed;
    plate_scene::Scene scene = plate_scene::Render(o);
    image = scene.image;
    const int32_t r0 = static_cast<int32_t>(std::floor(*std::min_element(scene.rows, scene.rows + 4)));
    const int32_t r1 = static_cast<int32_t>(std::ceil(*std::max_element(scene.rows, scene.rows + 4)));
    const int32_t c0 = static_cast<int32_t>(std::floor(*std::min_element(scene.columns, scene.columns + 4)));
    const int32_t c1 = static_cast<int32_t>(std::ceil(*std::max_element(scene.columns, scene.columns + 4)));
    const int32_t mh = (r1 - r0) / 4, mw = (c1 - c0) / 10;
    top = std::max(r0 - mh, 0);
    bottom = std::min(r1 + mh, image.height - 1);
    left = std::max(c0 - mw, 0);
    right = std::min(c1 + mw, image.width - 1);
  }
  ~NoisyPlate() { ImFreeArray(&image); }
};

TEST_F(CleanRegions, ANoisyRegionIsReadSmoothedOnlyWhenNothingRead) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  const struct {
    double noise;
    int32_t plate_width;
    uint32_t seed;
    int32_t min_confidence;  // the call's
    const char* first;       // the region's reading as found
    const char* once;        // after smoothing once
    const char* more;        // after smoothing more
  } cases[] = {
      {20, 100, 1, 800, "CA1234AB", "CA1234AB", "CA1234AB"},  // read at once: left alone
      {50, 100, 1, 800, "", "CA1234AB", "CA1234AB"},          // strokes broken into specks
      {50, 100, 2, 800, "", "CA1234AB", "CA1234AB"},
      {60, 140, 4, 800, "", "", "CA1234AB"},  // larger strokes under more noise: once is not enough
      {60, 140, 5, 800, "", "", "CA1234AB"},
      // Read smoothed, but less surely than the call asks of a plate: not taken, unless the
      // call asks for less.
      {50, 100, 7, 800, "", "", ""},
      {50, 100, 7, 0, "", "", "CA1234AB"},
      {50, 100, 11, 800, "", "", ""},
      {50, 100, 11, 0, "", "CA1234AB", "CA1234AB"},
  };
  const int32_t min_confidence = context->min_confidence;
  for (const auto& k : cases) {
    const std::string label = "noise " + std::to_string(int(k.noise)) + ", width " + std::to_string(k.plate_width) +
                              ", seed " + std::to_string(k.seed) + ", minimum " + std::to_string(k.min_confidence);
    context->min_confidence = k.min_confidence;
    NoisyPlate p(k.noise, k.plate_width, k.seed);
    OwnedPass owned(context, &p.image);
    RecognitionPass& pass = owned.pass;
    const int64_t start = RiClockNow();
    ASSERT_EQ(RiInsertCandidate(&pass, -1, context, p.top, p.bottom, p.left, p.right, 300, kRiAnyCharHeight, 1, 1, 0),
              0);
    RecognitionCandidate* c = &pass.candidates[0];
    c->crop = ImCropArray(p.image, p.top, p.left, p.bottom - p.top + 1, p.right - p.left + 1);
    int32_t widen = 0;
    ASSERT_EQ(NaMultiExpert(context, start, c, &widen), 0) << label;
    EXPECT_EQ(BestText(*c), k.first) << label;
    // Not washed out: the spread retry leaves the region alone.
    int32_t retried = -1;
    ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, RiCleaning::kSpread, &retried), 0) << label;
    EXPECT_EQ(retried, 0) << label;
    EXPECT_EQ(BestText(pass.candidates[0]), k.first) << label;
    ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, RiCleaning::kSmooth, &retried), 0) << label;
    EXPECT_EQ(retried, !*k.first && *k.once ? 1 : 0) << label;
    EXPECT_EQ(BestText(pass.candidates[0]), k.once) << label;
    // A region that read smoothed once is not smoothed again.
    ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, RiCleaning::kSmoothMore, &retried), 0) << label;
    EXPECT_EQ(retried, !*k.once && *k.more ? 1 : 0) << label;
    EXPECT_EQ(BestText(pass.candidates[0]), k.more) << label;
    // The taken run's crop is the smoothed one; a region read as found, or never read, keeps
    // its own.
    const ImageArray& crop = pass.candidates[0].crop;
    int32_t differing = 0;
    for (int32_t y = 0; y < crop.height; ++y)
      for (int32_t x = 0; x < crop.width; ++x) differing += crop.grey8[y][x] != p.image.grey8[p.top + y][p.left + x];
    if (*k.first || !*k.more)
      EXPECT_EQ(differing, 0) << label;
    else
      EXPECT_GT(differing, crop.width * crop.height / 2) << label;
  }
  context->min_confidence = min_confidence;
}

// The smoothings beside another plate's reading: unlike the spreads, they leave the noisy
// region alone beside any reading, a weak one too (smoothing every region beside a sign gave
// clutter sure readings in place of weakly read plates).
TEST_F(CleanRegions, ANoisyRegionIsSmoothedOnlyInAPassThatReadNothing) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  Settings catch_all("X_XX");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(catch_all.s), KORVANE_RETURN_OK);
  NoisyPlate noisy(50, 100, 1);
  WashedPlate clear(1, 3);
  for (Beside beside : {Beside::kNothing, Beside::kSure, Beside::kWeak, Beside::kCatchAll}) {
    const std::string label = "beside " + std::to_string(int(beside));
    OwnedPass owned(context, &noisy.image);
    RecognitionPass& pass = owned.pass;
    const int64_t start = RiClockNow();
    const int32_t n = beside == Beside::kNothing ? 1 : 2;
    for (int32_t i = 0; i < n; ++i) {
      const ImageArray& image = i == 0 ? noisy.image : clear.image;
      const int32_t top = i == 0 ? noisy.top : clear.top, bottom = i == 0 ? noisy.bottom : clear.bottom;
      const int32_t left = i == 0 ? noisy.left : clear.left, right = i == 0 ? noisy.right : clear.right;
      ASSERT_EQ(RiInsertCandidate(&pass, -1, context, top, bottom, left, right, 300, kRiAnyCharHeight, 1, 1, 0), 0);
      RecognitionCandidate* c = &pass.candidates[i];
      c->crop = ImCropArray(image, top, left, bottom - top + 1, right - left + 1);
      int32_t widen = 0;
      const RecognitionContext* reader = i == 1 && beside == Beside::kCatchAll ? catch_all.s->context : context;
      ASSERT_EQ(NaMultiExpert(reader, start, c, &widen), 0) << label;
    }
    ASSERT_EQ(BestText(pass.candidates[0]), "") << label;
    if (beside == Beside::kSure || beside == Beside::kWeak) {
      ASSERT_EQ(BestText(pass.candidates[1]), "CA1234AB") << label;
    }
    if (beside == Beside::kWeak) {
      // The clear plate's readings pressed down to a sign's score, best first.
      for (int32_t round = 0; round < 100; ++round) {
        const SyntaxResultEntry* best = RiBestReading(pass.candidates[1].graph);
        ASSERT_NE(best, nullptr) << label;
        if (best->score1 <= 400) break;
        const_cast<SyntaxResultEntry*>(best)->score1 = 400;
      }
      ASSERT_LE(RiBestReading(pass.candidates[1].graph)->score1, 400) << label;
    }
    EXPECT_EQ(RiPassSparesRetries(context, &pass), beside == Beside::kSure || beside == Beside::kCatchAll) << label;
    const bool smoothed = beside == Beside::kNothing;
    int32_t retried = -1;
    ASSERT_EQ(RiRetryCleanedRegions(context, start, &pass, RiCleaning::kSmooth, &retried), 0) << label;
    EXPECT_EQ(retried, smoothed ? 1 : 0) << label;
    EXPECT_EQ(BestText(pass.candidates[0]), smoothed ? "CA1234AB" : "") << label;
  }
}

struct Folder {
  fs::path path;
  Folder() {
    char name[] = "/tmp/korvane_rec_clean_regions_XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
};

std::string ReadThroughExports(const ImageArray& image) {
  Folder folder;
  const fs::path file = folder.path / "clean_regions.jpg";
  EXPECT_TRUE(plate_scene::WriteJpeg(image, file.string(), 95));
  KorvaneImage* loaded = nullptr;
  EXPECT_EQ(KorvaneLoadImage(file.c_str(), 0, &loaded), KORVANE_RETURN_OK);
  Settings s("BG");
  KorvaneData d = nullptr;
  KorvaneCreateData(&d);
  EXPECT_EQ(KorvaneDataSetImage(d, loaded), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(s.s, d), KORVANE_RETURN_OK);
  int32_t count = 0;
  KorvaneGetNumberOfPlates(d, &count);
  std::string out;
  if (count > 0) {
    char text[32];
    KorvaneGetPlateRegistrationNumber(d, 0, text, sizeof text);
    for (const char* q = text; *q; ++q)
      if (*q != ' ') out += *q;
  }
  KorvaneDestroyData(d);
  KorvaneDestroyImage(loaded);
  return out;
}

TEST_F(CleanRegions, APlateWashedOutAloneIsReadEndToEnd) {
  for (uint32_t seed : {3u, 5u, 7u}) {
    for (int32_t divisor : {1, 20}) {
      WashedPlate washed(divisor, seed);
      EXPECT_FALSE(RiLooksWashedOut(washed.image)) << seed << " / " << divisor;
      EXPECT_EQ(ReadThroughExports(washed.image), "CA1234AB") << seed << " / " << divisor;
    }
  }
}

}  // namespace
