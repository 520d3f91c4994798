// Candidate regions whose polarity the segment search got wrong: a plate with light
// characters on a dark ground found on the dark-stroke map (or the reverse) is read once
// more inverted, when the country table allows both polarities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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
#include "readimage/result_records.h"
#include "readimage/ri_clock.h"
#include "readimage/ri_combing.h"
#include "segment/segment.h"
#include "settings/settings.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"

namespace {

using korvane_test::BestText;
using korvane_test::OwnedPass;

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

class RecPolarity : public testing::Test {
 protected:
  void TearDown() override { DuEnvClear(); }
};

struct Settings {
  KorvaneSettings s = nullptr;
  explicit Settings(const char* countries) {
    KorvaneCreateSettings("polarity", &s);
    KorvaneSetCountries(s, countries);
  }
  ~Settings() { KorvaneDestroySettings(s); }
};

// A straight BG plate; with light_text the plate (frame, ground and characters) is inverted
// into 60 .. 220, light characters on a dark ground in an otherwise unchanged scene.
struct PlateImage {
  ImageArray image = kImInvalidArray;
  int32_t top = 0, bottom = 0, left = 0, right = 0;  // the plate with a margin
  PlateImage(bool light_text, int32_t plate_width) {
    plate_scene::Options o;
    o.width = 480;
    o.height = 240;
    o.plate_width = plate_width;
    o.text = "CA 1234 AB";
    o.rotation = 0;
    o.perspective = 0;
    o.clutter = 0;
    o.seed = 7;
    plate_scene::Scene scene = plate_scene::Render(o);
    image = scene.image;
    const int32_t r0 = static_cast<int32_t>(std::floor(*std::min_element(scene.rows, scene.rows + 4)));
    const int32_t r1 = static_cast<int32_t>(std::ceil(*std::max_element(scene.rows, scene.rows + 4)));
    const int32_t c0 = static_cast<int32_t>(std::floor(*std::min_element(scene.columns, scene.columns + 4)));
    const int32_t c1 = static_cast<int32_t>(std::ceil(*std::max_element(scene.columns, scene.columns + 4)));
    if (light_text)
      for (int32_t y = std::max(r0, 0); y <= std::min(r1, image.height - 1); ++y)
        for (int32_t x = std::max(c0, 0); x <= std::min(c1, image.width - 1); ++x)
          image.grey8[y][x] = static_cast<uint8_t>(60 + (255 - image.grey8[y][x]) * 160 / 255);
    const int32_t mh = (r1 - r0) / 2, mw = (c1 - c0) / 8;
    top = std::max(r0 - mh, 0);
    bottom = std::min(r1 + mh, image.height - 1);
    left = std::max(c0 - mw, 0);
    right = std::min(c1 + mw, image.width - 1);
  }
  ~PlateImage() { ImFreeArray(&image); }
};

// One region of the plate image made a candidate of the given polarity and cut out as the
// main loop does (inverted for polarity 2), then read.
struct Region {
  OwnedPass owned;
  RecognitionPass& pass = owned.pass;
  RecognitionCandidate* c = nullptr;
  Region(RecognitionContext* context, const PlateImage& p, int32_t polarity) : owned(context, &p.image) {
    EXPECT_EQ(RiInsertCandidate(&pass, -1, context, p.top, p.bottom, p.left, p.right, 300, kRiAnyCharHeight,
                                polarity, 1, 0),
              0);
    c = &pass.candidates[0];
    c->crop = ImCropArray(p.image, p.top, p.left, p.bottom - p.top + 1, p.right - p.left + 1);
    if (polarity == 2) ImInvertArray(c->crop);
  }
};

TEST_F(RecPolarity, ARegionOfTheWrongPolarityIsReadInTheOther) {
  struct Case {
    bool light_text;
    int32_t found_polarity;   // what the segment search said
    int32_t plate_colour;     // the search's plate-colour mode
    const char* first;        // the reading of the region as found
    const char* after;        // after the retry
    int32_t polarity_after;
  } cases[] = {
      {true, 1, 3, "", "CA1234AB", 2},          // light on dark, found on the dark map: read inverted
      {false, 2, 3, "", "CA1234AB", 1},         // the reverse
      {true, 1, 1, "", "", 1},                  // dark plates not searched for: left as it is
      {true, 2, 3, "CA1234AB", "CA1234AB", 2},  // right polarity: read once, kept
      {false, 1, 3, "CA1234AB", "CA1234AB", 1},
  };
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->segment->plate_colour, 3);  // BG has white-on-blue styles
  for (int32_t width : {160, 240}) {
    for (const Case& k : cases) {
      const std::string label = std::string(k.light_text ? "light" : "dark") + " text, found as " +
                                std::to_string(k.found_polarity) + ", mode " + std::to_string(k.plate_colour) +
                                ", width " + std::to_string(width);
      context->segment->plate_colour = k.plate_colour;
      PlateImage plate(k.light_text, width);
      Region region(context, plate, k.found_polarity);
      const int64_t start = RiClockNow();
      int32_t widen = 0;
      ASSERT_EQ(NaMultiExpert(context, start, region.c, &widen), 0) << label;
      EXPECT_EQ(BestText(*region.c), k.first) << label;
      const SgExpertRun* first_graph = region.c->graph;
      ASSERT_EQ(RiRetryOtherPolarity(context, start, region.c), 0) << label;
      EXPECT_EQ(BestText(*region.c), k.after) << label;
      EXPECT_EQ(region.c->polarity, k.polarity_after) << label;
      EXPECT_EQ(RiCandidateHasReading(region.c), *k.after != 0) << label;
      // A reading, or no second try, keeps the first run; a failed retry keeps it too.
      if (*k.first || !*k.after) EXPECT_EQ(region.c->graph, first_graph) << label;
      // The crop follows the polarity: the image as it is for 1, inverted for 2.
      const ImageArray& crop = region.c->crop;
      ASSERT_EQ(crop.height, plate.bottom - plate.top + 1) << label;
      ASSERT_EQ(crop.width, plate.right - plate.left + 1) << label;
      int32_t differing = 0;
      for (int32_t y = 0; y < crop.height; ++y)
        for (int32_t x = 0; x < crop.width; ++x) {
          const int32_t v = plate.image.grey8[plate.top + y][plate.left + x];
          differing += crop.grey8[y][x] != (region.c->polarity == 2 ? 255 - v : v);
        }
      EXPECT_EQ(differing, 0) << label;
    }
  }
  context->segment->plate_colour = 3;
}

// The pass-level sweep: only a pass where no region read surely gets the retries. Beside a
// weak reading the retried region must read at a frame's sure level, and the region read
// weakly takes no retry's place.
TEST_F(RecPolarity, ThePassIsRetriedOnlyWhenNoRegionReadSurely) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->segment->plate_colour, 3);
  PlateImage light(true, 200), dark(false, 200);
  enum class Beside { kNothing, kSure, kWeak };
  const int32_t min_confidence = context->min_confidence;
  for (Beside beside : {Beside::kNothing, Beside::kSure, Beside::kWeak}) {
    const std::string label = "beside " + std::to_string(int(beside));
    // A call asking for more than any reading gives makes the dark plate's reading weak.
    context->min_confidence = beside == Beside::kWeak ? 1001 : min_confidence;
    OwnedPass owned(context, &light.image);
    RecognitionPass& pass = owned.pass;
    // As many dark plates read right as the sweep has places (maybe), then the light-on-dark
    // plate as a dark-stroke region.
    std::vector<const PlateImage*> plates;
    if (beside != Beside::kNothing) plates.assign(kRiAlwaysReadSegments, &dark);
    plates.push_back(&light);
    const int32_t n = static_cast<int32_t>(plates.size());
    for (int32_t k = 0; k < n; ++k) {
      const PlateImage& p = *plates[k];
      ASSERT_EQ(RiInsertCandidate(&pass, -1, context, p.top, p.bottom, p.left, p.right, 300, kRiAnyCharHeight, 1, 1, 0),
                0);
    }
    const int64_t start = RiClockNow();
    for (int32_t k = 0; k < n; ++k) {
      const PlateImage& p = *plates[k];
      RecognitionCandidate* c = &pass.candidates[k];
      c->crop = ImCropArray(p.image, p.top, p.left, p.bottom - p.top + 1, p.right - p.left + 1);
      int32_t widen = 0;
      ASSERT_EQ(NaMultiExpert(context, start, c, &widen), 0) << label;
    }
    RecognitionCandidate& plate = pass.candidates[n - 1];
    ASSERT_FALSE(RiCandidateHasReading(&plate)) << label;
    for (int32_t k = 0; k + 1 < n; ++k) ASSERT_EQ(BestText(pass.candidates[k]), "CA1234AB") << label;
    EXPECT_EQ(RiPassSparesRetries(context, &pass), beside == Beside::kSure) << label;
    const bool read = beside != Beside::kSure;
    int32_t retried = -1;
    ASSERT_EQ(RiRetryPassInOtherPolarity(context, start, &pass, &retried), 0) << label;
    EXPECT_EQ(retried, read ? 1 : 0) << label;
    EXPECT_EQ(BestText(plate), read ? "CA1234AB" : "") << label;
    EXPECT_EQ(plate.polarity, read ? 2 : 1) << label;
    if (beside == Beside::kWeak) EXPECT_TRUE(RiReadsAtLeast(context, plate, kRiSureFrameReading)) << label;
  }
  context->min_confidence = min_confidence;
}

// The sweep retries the first few segment regions; a widened region shares the place of the
// region it was widened from, so it does not push a later segment region out.
TEST_F(RecPolarity, AWidenedRegionDoesNotTakeASegmentRegionsPlace) {
  Settings s("BG");
  ASSERT_EQ(KorvaneUpdateRecognitionContext(s.s), KORVANE_RETURN_OK);
  RecognitionContext* context = s.s->context;
  ASSERT_NE(context, nullptr);
  PlateImage light(true, 200);
  // Plain ground beside the plate: regions that read nothing in either polarity.
  const int32_t ground_bottom = std::min<int32_t>(light.top - 1, 40);
  ASSERT_GT(ground_bottom, 20);
  struct Spot {
    int32_t top, bottom, left, right, widened;
  };
  for (int32_t widened_ahead : {0, 1}) {
    std::vector<Spot> spots;
    for (int32_t k = 0; k + 1 < kRiAlwaysReadSegments; ++k) {
      spots.push_back({0, ground_bottom, 10 + 120 * k, 100 + 120 * k, 0});
      if (k == 0 && widened_ahead) spots.push_back({0, ground_bottom + 10, 0, 130, 1});
    }
    spots.push_back({light.top, light.bottom, light.left, light.right, 0});  // the last place
    OwnedPass owned(context, &light.image);
    RecognitionPass& pass = owned.pass;
    const int64_t start = RiClockNow();
    for (const Spot& p : spots) {
      ASSERT_EQ(RiInsertCandidate(&pass, -1, context, p.top, p.bottom, p.left, p.right, 300, kRiAnyCharHeight, 1, 1,
                                  p.widened),
                0);
      RecognitionCandidate* c = &pass.candidates[pass.candidate_count - 1];
      c->crop = ImCropArray(light.image, p.top, p.left, p.bottom - p.top + 1, p.right - p.left + 1);
      int32_t widen = 0;
      ASSERT_EQ(NaMultiExpert(context, start, c, &widen), 0);
      ASSERT_FALSE(RiCandidateHasReading(c));
    }
    int32_t retried = -1;
    ASSERT_EQ(RiRetryPassInOtherPolarity(context, start, &pass, &retried), 0);
    EXPECT_EQ(retried, 1) << "widened ahead " << widened_ahead;
    EXPECT_EQ(BestText(pass.candidates[pass.candidate_count - 1]), "CA1234AB") << "widened ahead " << widened_ahead;
  }
}

// Through the exports: the whole search with BG, whose table allows both polarities, reads
// the light-on-dark plate at several sizes, whichever map it is found on.
TEST_F(RecPolarity, LightOnDarkPlatesAreReadEndToEnd) {
  Settings s("BG");
  KorvaneData d = nullptr;
  ASSERT_EQ(KorvaneCreateData(&d), KORVANE_RETURN_OK);
  for (int32_t width : {110, 160, 240}) {
    PlateImage plate(true, width);
    char folder[] = "/tmp/korvane_rec_polarity_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string name = std::string(folder) + "/plate.jpg";
    ASSERT_TRUE(plate_scene::WriteJpeg(plate.image, name, 90));
    KorvaneImage* image = nullptr;
    const KorvaneReturnCode loaded = KorvaneLoadImage(name.c_str(), 0, &image);
    std::remove(name.c_str());
    rmdir(folder);
    ASSERT_EQ(loaded, KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneDataSetImage(d, image), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneRecognize(s.s, d), KORVANE_RETURN_OK);
    int32_t count = 0;
    ASSERT_EQ(KorvaneGetNumberOfPlates(d, &count), KORVANE_RETURN_OK);
    ASSERT_GE(count, 1) << width;
    char text[32];
    ASSERT_EQ(KorvaneGetPlateRegistrationNumber(d, 0, text, sizeof text), KORVANE_RETURN_OK);
    EXPECT_STREQ(text, "CA1234AB") << width;
    KorvaneDestroyImage(image);
  }
  KorvaneDestroyData(d);
}

}  // namespace
