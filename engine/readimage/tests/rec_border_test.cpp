// Plates whose frame the border search of character finding does not reach, in scenes
// drawn by korvane-synth (good light) and cut to the regions the segment library gave:
// - one_row_plate_scene.jpg: an Idaho plate "1X R9306"; the segment region (rows 44..190,
//   columns 168..728) holds the characters but not the plate's top and bottom frame, the
//   whole picture is that region widened by 30 % on every side;
// - one_row_wide_margin_scene.jpg: an Idaho plate "50W 892151" whose frame lies more than a
//   text height from the text, in a region already widened;
// - two_row_plate_scene.jpg: an Icelandic plate "GF / 207", the two-row segment region;
//   the plate lies inside, its frame further from the text than the search looks.
#include <gtest/gtest.h>

#include <string>

#include "fc/fc_records.h"
#include "image/im_draw.h"
#include "image/im_files.h"
#include "korvane.h"
#include "modload/cs.h"
#include "readimage/area_readings.h"
#include "readimage/context.h"
#include "readimage/model_table.h"
#include "readimage/na_multi_exp.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"
#include "readimage/ri_clock.h"
#include "readimage/sg_graph.h"
#include "readimage/tests/na_context_fixture.h"
#include "syntax/syntax.h"

namespace {

class Engine : public testing::Environment {
 public:
  void SetUp() override {
    CsSetModuleFolder(KORVANE_BORDER_MODULE_DIR "/");
    ASSERT_EQ(KorvaneInitLibrary("in-process", "test", "engine"), KORVANE_RETURN_OK);
  }
  void TearDown() override { KorvaneFinitLibrary(); }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new Engine);

ImageArray Fixture(const char* name) {
  ImageArray a = kImInvalidArray;
  EXPECT_EQ(ImLoadArray((std::string(KORVANE_BORDER_FIXTURES "/") + name).c_str(), 1, &a), 0) << name;
  return a;
}

using Context = korvane_test::NaContext;

// A candidate over rows top..bottom, columns left..right of the image, as the pass makes it.
struct Candidate {
  RecognitionCandidate c{};
  Candidate(const ImageArray& image, int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t rows,
            int32_t char_height) {
    c.crop = ImCropArray(image, top, left, bottom - top + 1, right - left + 1);
    c.top = top;
    c.bottom = bottom;
    c.left = left;
    c.right = right;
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

// Character finding alone on the candidate, as the region first meets it: the code, and
// whether the run stopped at the border search.
struct FirstRun {
  int rc = -1;
  bool missed_borders = false;
  bool lattice_without_borders = false;
};

FirstRun FindCharacters(const Context& ctx, RecognitionCandidate& c) {
  FirstRun out;
  FcConfig* config = nullptr;
  FcRequest* request = nullptr;
  FcState* state = nullptr;
  EXPECT_EQ(FcCreateConfig(&config) | FcCreateRequest(&request) | FcCreateState(&state), 0);
  NaFillRequest(ctx.c, &c, request);
  int32_t width = c.crop.width;
  state->region = &c.crop;
  state->full_image_width = &width;
  out.rc = FcFindCharacters(config, request, state);
  out.missed_borders = NaMissedPlateBorders(out.rc, state);
  if (out.missed_borders) {
    out.lattice_without_borders = NaRetryWithoutPlateBorders(config, request, state) == 0 && state->lattice;
    EXPECT_EQ(config->need_plate_top_bottom, 1);  // the run's configuration is left as it was
  }
  FcDestroyState(state);
  FcDestroyRequest(request);
  FcDestroyConfig(config);
  return out;
}

TEST(RecBorder, OneRowRegionInsideThePlateIsRetriedWiderAndReads) {
  Context ctx("USA_ID");
  ImageArray image = Fixture("one_row_plate_scene.jpg");
  ASSERT_TRUE(ImArrayValid(image));
  Candidate tight(image, 44, 190, 168, 728, 1, 52);
  EXPECT_TRUE(FindCharacters(ctx, tight.c).missed_borders);
  int32_t widen = -1;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &tight.c, &widen), 0);
  EXPECT_EQ(widen, 1);
  EXPECT_EQ(tight.c.graph, nullptr);

  // The widened region is the whole picture; read for any character height.
  int32_t top, bottom, left, right;
  ASSERT_EQ(RiIsWidenable(&tight.c, image, &top, &bottom, &left, &right), 1);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, image.height - 1);
  EXPECT_EQ(right, image.width - 1);
  Candidate wide(image, top, bottom, left, right, 1, kRiAnyCharHeight);
  wide.c.widened = 1;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &wide.c, &widen), 0);
  EXPECT_EQ(widen, 0);
  ASSERT_NE(wide.c.graph, nullptr);
  EXPECT_EQ(wide.Best(), "1XR9306");
  ImFreeArray(&image);
}

// A widening asked for with the text found and only the frame missed is told apart from
// one asked for text reaching the region's side: only the first may fall back on the region.
TEST(RecBorder, WideningTellsWhetherTheTextWasFound) {
  Context ctx("USA_ID");
  ImageArray image = Fixture("one_row_plate_scene.jpg");
  ASSERT_TRUE(ImArrayValid(image));
  struct Case {
    const char* name;
    int32_t top, bottom, left, right, char_height;
    int32_t widen;
    bool text_found;
  } cases[] = {
      {"frame missed", 44, 190, 168, 728, 52, 1, true},
      {"text cut on the right", 0, image.height - 1, 180, 585, 52, kNaWidenSideways, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Candidate region(image, k.top, k.bottom, k.left, k.right, 1, k.char_height);
    int32_t widen = -1;
    bool text_found = !k.text_found;
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &region.c, &widen, &text_found), 0);
    EXPECT_EQ(widen, k.widen);
    EXPECT_EQ(text_found, k.text_found);
    EXPECT_EQ(region.c.graph, nullptr);
  }
  ImFreeArray(&image);
}

// The last try of a region whose widened copy found nothing: read as it is, without the
// frame, and no wider region asked for.
TEST(RecBorder, RegionReadWithoutBordersKeepsOnlyASureReading) {
  Context ctx("USA_ID");
  ImageArray image = Fixture("one_row_plate_scene.jpg");
  ASSERT_TRUE(ImArrayValid(image));
  Candidate tight(image, 44, 190, 168, 728, 1, 52);
  tight.c.area_confidence = 321;
  ASSERT_EQ(NaMultiExpertWithoutBorders(ctx.c, RiClockNow(), &tight.c), 0);
  ASSERT_NE(tight.c.graph, nullptr);
  EXPECT_EQ(tight.Best(), "1XR9306");
  EXPECT_EQ(tight.c.area_confidence, 1000);
  EXPECT_NE(tight.c.frame, nullptr);

  // A piece of the plate holding part of its text reads doubtfully ("1JCR930", its weakest
  // character near 530): the candidate is left as it came, without graph, frame or a raised
  // area confidence.
  Candidate piece(image, 44, 190, 264, 584, 1, 52);
  piece.c.area_confidence = 321;
  ASSERT_EQ(NaMultiExpertWithoutBorders(ctx.c, RiClockNow(), &piece.c), 0);
  EXPECT_EQ(piece.c.graph, nullptr) << piece.Best();
  EXPECT_EQ(piece.c.frame, nullptr);
  EXPECT_EQ(piece.c.frame_scales[0], -1);
  EXPECT_EQ(piece.c.area_confidence, 321);
  ImFreeArray(&image);
}

TEST(RecBorder, WidenedRegionStillMissingTheFrameReadsWithoutIt) {
  Context ctx("USA_ID");
  ImageArray image = Fixture("one_row_wide_margin_scene.jpg");
  ASSERT_TRUE(ImArrayValid(image));
  Candidate region(image, 0, image.height - 1, 0, image.width - 1, 1, kRiAnyCharHeight);
  region.c.widened = 1;
  const FirstRun first = FindCharacters(ctx, region.c);
  EXPECT_TRUE(first.missed_borders) << first.rc;
  EXPECT_TRUE(first.lattice_without_borders);
  int32_t widen = -1;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &region.c, &widen), 0);
  EXPECT_EQ(widen, 0);
  ASSERT_NE(region.c.graph, nullptr);
  EXPECT_EQ(region.Best(), "50W892151");
  ImFreeArray(&image);
}

TEST(RecBorder, TwoRowPlateWithWideMarginsReads) {
  Context ctx("IS");
  ImageArray image = Fixture("two_row_plate_scene.jpg");
  ASSERT_TRUE(ImArrayValid(image));
  Candidate region(image, 0, image.height - 1, 0, image.width - 1, 2, 52);
  int32_t widen = -1;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &region.c, &widen), 0);
  EXPECT_EQ(widen, 0);  // two-row regions are not widened
  ASSERT_NE(region.c.graph, nullptr);
  EXPECT_EQ(SgLineCount(region.c.graph), 2);
  EXPECT_EQ(region.Best(), "GF207");

  const FirstRun first = FindCharacters(ctx, region.c);
  EXPECT_TRUE(first.missed_borders) << first.rc;
  EXPECT_TRUE(first.lattice_without_borders);
  ImFreeArray(&image);
}

}  // namespace
