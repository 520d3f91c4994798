// Two-row regions of noisy plates, cut from scenes drawn by korvane-synth (whole range, seed
// 7373, --min-width 60 --max-width 400) to the two-row region the segment library gave:
// - two_row_noisy_texture_region.jpg: a German plate "B8" over "400" at night (noise 10.7,
//   scene 39 of --countries D); its finest scale level holds so many specks that character
//   finding stops there as for a region full of texture;
// - two_row_noisy_specks_region.jpg: a Hungarian plate "GRG" over "670" in infrared light
//   (noise 7.7, motion blur 4, scene 41 of --countries H); the specks on its text lines
//   outnumber what a plate's lines hold.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fc/fc_records.h"
#include "image/im_files.h"
#include "korvane.h"
#include "modload/cs.h"
#include "readimage/area_readings.h"
#include "readimage/context.h"
#include "readimage/model_table.h"
#include "readimage/na_multi_exp.h"
#include "readimage/result_records.h"
#include "readimage/ri_clock.h"
#include "readimage/sg_graph.h"
#include "readimage/tests/na_context_fixture.h"
#include "syntax/syntax.h"

namespace {

class Engine : public testing::Environment {
 public:
  void SetUp() override {
    CsSetModuleFolder(KORVANE_SPECKS_MODULE_DIR "/");
    ASSERT_EQ(KorvaneInitLibrary("in-process", "test", "engine"), KORVANE_RETURN_OK);
  }
  void TearDown() override { KorvaneFinitLibrary(); }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new Engine);

ImageArray Fixture(const char* name) {
  ImageArray a = kImInvalidArray;
  EXPECT_EQ(ImLoadArray((std::string(KORVANE_SPECKS_FIXTURES "/") + name).c_str(), 1, &a), 0) << name;
  return a;
}

using Context = korvane_test::NaContext;

// The whole image as a candidate, as the pass makes it.
struct Candidate {
  RecognitionCandidate c{};
  Candidate(const ImageArray& image, int32_t rows, int32_t char_height) {
    c.crop = ImCopyArray(image);
    c.top = 0;
    c.bottom = image.height - 1;
    c.left = 0;
    c.right = image.width - 1;
    c.rows = rows;
    c.polarity = 1;
    c.char_height = char_height;
    c.frame_scales[0] = c.frame_scales[1] = -1;
  }
  ~Candidate() { RiFreeCandidate(&c); }
  std::string Best() const {
    const SyntaxResultEntry* best = nullptr;
    int32_t hit = -1;
    RiSelectBestReading(nullptr, 0, c.graph, &best, &hit);
    return best ? best->text : "";
  }
};

// Character finding alone on the candidate: the first run's code and whether it stopped as
// texture, then the smoothed run's code and text lines on a fresh state.
struct Runs {
  int first = -1;
  bool texture = false;
  int smoothed = -1;
  int32_t lines = 0;
  int32_t mean_steps_after = 0;
};

Runs FindCharacters(const Context& ctx, RecognitionCandidate& c) {
  Runs out;
  FcConfig* config = nullptr;
  FcRequest* request = nullptr;
  FcState* state = nullptr;
  EXPECT_EQ(FcCreateConfig(&config) | FcCreateRequest(&request) | FcCreateState(&state), 0);
  NaFillRequest(ctx.c, &c, request);
  int32_t width = c.crop.width;
  auto aim = [&](FcState* s) {
    s->region = &c.crop;
    s->full_image_width = &width;
  };
  aim(state);
  out.first = FcFindCharacters(config, request, state);
  out.texture = NaStoppedAsTexture(out.first, state);
  FcDestroyState(state);
  state = nullptr;
  EXPECT_EQ(FcCreateState(&state), 0);
  aim(state);
  const int32_t steps = config->add_mean_steps;
  out.smoothed = NaRetrySmoothed(config, request, state);
  out.lines = state->lattice ? state->line_count : 0;
  out.mean_steps_after = config->add_mean_steps - steps;
  FcDestroyState(state);
  FcDestroyRequest(request);
  FcDestroyConfig(config);
  return out;
}

struct NoisyCase {
  const char* fixture;
  const char* countries;
  int32_t char_height;  // the segment level's
  int first_code;
  const char* text;
};

void PrintTo(const NoisyCase& k, std::ostream* os) { *os << k.fixture; }

class RecSpecks : public testing::TestWithParam<NoisyCase> {};

TEST_P(RecSpecks, TwoRowRegionStoppedBySpecksReadsSmoothed) {
  const NoisyCase& k = GetParam();
  Context ctx(k.countries);
  ImageArray image = Fixture(k.fixture);
  ASSERT_TRUE(ImArrayValid(image));
  Candidate region(image, 2, k.char_height);

  const Runs runs = FindCharacters(ctx, region.c);
  EXPECT_EQ(runs.first, k.first_code);
  EXPECT_TRUE(runs.texture);
  EXPECT_EQ(runs.smoothed, 0);
  EXPECT_EQ(runs.lines, 2);
  EXPECT_EQ(runs.mean_steps_after, 0);  // the run's configuration is left as it was

  int32_t widen = -1;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &region.c, &widen), 0);
  EXPECT_EQ(widen, 0);
  ASSERT_NE(region.c.graph, nullptr);
  EXPECT_EQ(SgLineCount(region.c.graph), 2);
  EXPECT_EQ(region.Best(), k.text);
  ImFreeArray(&image);
}

INSTANTIATE_TEST_SUITE_P(NoisyPlates, RecSpecks,
                         testing::Values(NoisyCase{"two_row_noisy_texture_region.jpg", "D", 19, 38, "B8400"},
                                         NoisyCase{"two_row_noisy_specks_region.jpg", "H", 32, 19, "GRG670"}),
                         [](const testing::TestParamInfo<NoisyCase>& info) { return std::string(info.param.text); });

// Only the stop at a scale level and the component count at the text lines are specks; the
// same codes elsewhere (a region too small, a border search) and other codes are not.
TEST(RecSpecksStop, OnlyTextureAndCrowdedLinesCount) {
  struct Row {
    int rc;
    int32_t progress;
    bool texture;
  };
  const Row rows[] = {
      {38, kFcLevelsStage, true},      {19, kFcTextLinesStage, true}, {38, -2, false},
      {38, kFcTextLinesStage, false},  {19, kFcPlateBorderStage, false}, {10, kFcTextLinesStage, false},
      {30, kFcTextLinesStage, false},  {0, kFcLevelsStage, false},
  };
  FcState* state = nullptr;
  ASSERT_EQ(FcCreateState(&state), 0);
  for (const Row& r : rows) {
    state->progress = r.progress;
    EXPECT_EQ(NaStoppedAsTexture(r.rc, state), r.texture) << r.rc << " at " << r.progress;
  }
  EXPECT_FALSE(NaStoppedAsTexture(38, nullptr));
  FcDestroyState(state);
}

}  // namespace
