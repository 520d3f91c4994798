// Regions whose segment score falls under the pass's share of its best are read only when
// the frame's readings leave it unread surely; a frame read surely pays nothing for them.
// - low_region_hungary_scene.jpg: a Hungarian plate "J A 1688" in a 1280 x 720 frame whose
//   other regions score far above it (korvane-synth, seed 881111);
// - sure_region_colorado_scene.jpg: a Colorado plate "973 UYF", read surely, in a frame with
//   regions under the share (korvane-synth, seed 880808).
#include <gtest/gtest.h>

#include <string>

#include "api/data_object.h"
#include "image/image_handle.h"
#include "korvane.h"
#include "readimage/area_readings.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"
#include "segment/segment.h"
#include "settings/settings.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

std::string Letters(const char* text) {
  std::string out;
  for (const char* q = text; *q; ++q)
    if (*q != ' ') out += *q;
  return out;
}

struct Outcome {
  std::string text;
  int32_t below_cut = 0;       // regions past a pass's always-read ones, under its share
  int32_t below_cut_read = 0;  // of them, those cut out and read
  int32_t plate_below_cut = 0;  // of them and their widenings, those whose best reading is the plate read
};

Outcome Recognise(const char* fixture, const char* countries) {
  Outcome o;
  KorvaneImage* image = nullptr;
  EXPECT_EQ(KorvaneLoadImage((std::string(KORVANE_LOW_REGION_FIXTURES "/") + fixture).c_str(), 0, &image),
            KORVANE_RETURN_OK);
  KorvaneSettings settings = nullptr;
  KorvaneData data = nullptr;
  EXPECT_EQ(KorvaneCreateSettings("low regions", &settings), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetCountries(settings, countries), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneCreateData(&data), KORVANE_RETURN_OK);
  if (image && KorvaneDataSetImage(data, image) == KORVANE_RETURN_OK &&
      KorvaneRecognize(settings, data) == KORVANE_RETURN_OK) {
    int32_t count = 0;
    char buffer[32] = "";
    if (KorvaneGetNumberOfPlates(data, &count) == KORVANE_RETURN_OK && count > 0 &&
        KorvaneGetPlateRegistrationNumber(data, 0, buffer, sizeof buffer) == KORVANE_RETURN_OK)
      o.text = Letters(buffer);
    const RecognitionResult* result = data->result;
    for (int32_t p = 0; p < result->pass_count; ++p) {
      const RecognitionPass* pass = result->passes[p];
      if (!pass->segments) continue;
      const int32_t best = pass->segments->count > 0 ? pass->segments->candidates[0].score : 0;
      int32_t rank = 0;
      bool below = false;  // of the last segment region; its widenings follow it
      for (int32_t i = 0; i < pass->candidate_count; ++i) {
        const RecognitionCandidate& c = pass->candidates[i];
        if (!c.widened) {
          below = rank++ >= kRiAlwaysReadSegments &&
                  int64_t{2 * c.segment_confidence} * 100 < int64_t{best} * kRiMinRelativeSegmentScore;
          o.below_cut += below;
          o.below_cut_read += below && (ImArrayValid(c.crop) || c.graph);
        }
        if (!below) continue;
        const SyntaxResultEntry* reading = RiBestReading(c.graph);
        o.plate_below_cut += reading && !o.text.empty() && Letters(reading->text) == o.text;
      }
    }
  }
  KorvaneDestroyData(data);
  KorvaneDestroySettings(settings);
  KorvaneDestroyImage(image);
  return o;
}

TEST(LowRegions, APlateScoredUnderTheShareIsReadWhenNothingReadSurely) {
  const Outcome o = Recognise("low_region_hungary_scene.jpg", "H[ALL_SERIES]");
  EXPECT_EQ(o.text, "JA1688");
  // A region under the share gave the reading: without them the frame reads nothing.
  EXPECT_GT(o.plate_below_cut, 0);
}

TEST(LowRegions, AFrameReadSurelyLeavesTheRegionsUnderTheShareUnread) {
  const Outcome o = Recognise("sure_region_colorado_scene.jpg", "USA_CO[ALL_SERIES]");
  EXPECT_EQ(o.text, "973UYF");
  ASSERT_GT(o.below_cut, 0);
  EXPECT_EQ(o.below_cut_read, 0);
}

}  // namespace
