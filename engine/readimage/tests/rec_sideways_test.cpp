// Regions that cut a plate's text at the left or right: the text is no taller than a third
// of the region, yet the plate goes on beyond the side, so the region is retried wider.
// one_row_plate_scene.jpg: an Idaho plate "1X R9306" drawn by korvane-synth (good light),
// its text over about columns 310..605 and rows 85..155.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image/im_draw.h"
#include "image/im_files.h"
#include "korvane.h"
#include "modload/cs.h"
#include "readimage/area_readings.h"
#include "readimage/context.h"
#include "readimage/model_table.h"
#include "readimage/na_multi_exp.h"
#include "readimage/na_side_ink.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"
#include "readimage/ri_clock.h"
#include "readimage/tests/na_context_fixture.h"
#include "syntax/syntax.h"

namespace {

class Engine : public testing::Environment {
 public:
  void SetUp() override {
    CsSetModuleFolder(KORVANE_SIDEWAYS_MODULE_DIR "/");
    ASSERT_EQ(KorvaneInitLibrary("in-process", "test", "engine"), KORVANE_RETURN_OK);
  }
  void TearDown() override { KorvaneFinitLibrary(); }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new Engine);

using Context = korvane_test::NaContext;

struct Candidate {
  RecognitionCandidate c{};
  Candidate(const ImageArray& image, int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t char_height,
            int32_t widened) {
    c.crop = ImCropArray(image, top, left, bottom - top + 1, right - left + 1);
    c.top = top, c.bottom = bottom, c.left = left, c.right = right;
    c.rows = 1;
    c.polarity = 1;
    c.char_height = char_height;
    c.widened = widened;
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

TEST(RecSideways, TextCutAtASideIsRetriedWiderAndReads) {
  Context ctx("USA_ID");
  ImageArray image = kImInvalidArray;
  ASSERT_EQ(ImLoadArray(KORVANE_SIDEWAYS_FIXTURES "/one_row_plate_scene.jpg", 1, &image), 0);
  struct Case {
    const char* name;
    int32_t left, right;
  } cases[] = {{"cut on the right", 180, 585}, {"cut on the left", 330, 760}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The whole height: more than three text heights, and no row to gain above or below.
    Candidate cut(image, 0, image.height - 1, k.left, k.right, 52, 0);
    int32_t widen = -1;
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cut.c, &widen), 0);
    EXPECT_EQ(widen, kNaWidenSideways);
    EXPECT_EQ(cut.c.graph, nullptr);
    int32_t top, bottom, left, right;
    EXPECT_EQ(RiWidenWithinImage(&cut.c, image, &top, &bottom, &left, &right), 0);
    ASSERT_EQ(RiWidenSidewaysWithinImage(&cut.c, image, &top, &bottom, &left, &right), 1);
    Candidate wide(image, top, bottom, left, right, kRiAnyCharHeight, 1);
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &wide.c, &widen), 0);
    EXPECT_EQ(widen, 0);
    ASSERT_NE(wide.c.graph, nullptr);
    EXPECT_EQ(wide.Best(), "1XR9306");

    // Widened once already: no second widening, whatever the code.
    Candidate again(image, 0, image.height - 1, k.left, k.right, 52, 1);
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &again.c, &widen), 0);
    EXPECT_EQ(widen, 0);
  }
  ImFreeArray(&image);
}

// A region widened once already whose side cuts the last or first character, while the
// rows hold the text: character finding finds a cut before the cut character, so the text
// looks whole; the ink at the side asks for one more widening, toward that side only.
TEST(RecSideways, WidenedRegionCuttingACharacterIsWidenedTowardIt) {
  Context ctx("USA_ID");
  ImageArray image = kImInvalidArray;
  ASSERT_EQ(ImLoadArray(KORVANE_SIDEWAYS_FIXTURES "/one_row_plate_scene.jpg", 1, &image), 0);
  RecognitionPass pass{};
  pass.context = ctx.c;
  pass.source8 = &image;
  pass.image = &image;
  pass.working = kImInvalidArray;
  struct Case {
    const char* name;
    int32_t left, right;
    int side;
  } cases[] = {{"last character cut", 250, 585, kNaInkAtRight}, {"first character cut", 325, 680, kNaInkAtLeft}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Candidate cut(image, 60, 180, k.left, k.right, kRiAnyCharHeight, 1);
    cut.c.pass = &pass;
    int32_t widen = -1;
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cut.c, &widen), 0);
    ASSERT_NE(widen & kNaWidenToInk, 0) << widen;
    EXPECT_EQ(NaWidenToInkSides(widen), k.side);
    // About a character: the text is about 70 rows high.
    EXPECT_GE(NaWidenToInkColumns(widen), 50);
    EXPECT_LE(NaWidenToInkColumns(widen), 100);
    EXPECT_EQ(cut.c.graph, nullptr);

    int32_t left, right;
    ASSERT_EQ(NaWidenTowardInk(&cut.c, image.width, NaWidenToInkSides(widen), NaWidenToInkColumns(widen), &left,
                               &right),
              1);
    EXPECT_EQ(k.side == kNaInkAtLeft ? right : left, k.side == kNaInkAtLeft ? k.right : k.left);
    Candidate wide(image, 60, 180, left, right, kRiAnyCharHeight, cut.c.widened + 1);
    wide.c.pass = &pass;
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &wide.c, &widen), 0);
    EXPECT_EQ(widen, 0);
    ASSERT_NE(wide.c.graph, nullptr);
    EXPECT_EQ(wide.Best(), "1XR9306");

    // Widened twice already: the region is read as it is.
    Candidate twice(image, 60, 180, k.left, k.right, kRiAnyCharHeight, 2);
    twice.c.pass = &pass;
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &twice.c, &widen), 0);
    EXPECT_EQ(widen, 0);
    EXPECT_NE(twice.c.graph, nullptr);
  }
  ImFreeArray(&image);
}

// Sideways widening clipped at the image edges, taken when it gains the columns of one side.
TEST(RecSideways, SidewaysWideningNeedsColumnsToGain) {
  ImageArray image = ImCreateClearedArray(480, 640, 1);
  RecognitionContext* context = nullptr;
  RiCreateContext(&context);
  RecognitionPass pass{};
  pass.context = context;
  pass.source8 = &image;
  pass.image = &image;
  pass.working = kImInvalidArray;
  struct Case {
    int32_t top, bottom, left, right, widened;
    int expected;
    int32_t out[4];  // top, bottom, left, right
  } cases[] = {
      // 480 rows high, 100 wide: 30 columns asked on each side, no row to gain.
      {0, 479, 300, 399, 0, 1, {0, 479, 270, 429}},
      {0, 479, 10, 109, 0, 1, {0, 479, 0, 139}},     // 10 + 30 columns
      {0, 479, 0, 99, 0, 1, {0, 479, 0, 129}},       // at the left edge: the right side suffices
      {0, 479, 0, 639, 0, 0, {0, 479, 0, 639}},      // the whole width: no column to gain
      {0, 479, 20, 629, 0, 0, {0, 479, 0, 639}},     // 20 + 10 of 183 asked
      {0, 479, 300, 399, 1, 0, {0, 0, 0, 0}},        // widened once already
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RiInsertCandidate(&pass, -1, context, c.top, c.bottom, c.left, c.right, 0, 20, 1, 1, c.widened), 0);
    int32_t v[4] = {-9, -9, -9, -9};
    const RecognitionCandidate& candidate = pass.candidates[pass.candidate_count - 1];
    EXPECT_EQ(RiWidenSidewaysWithinImage(&candidate, image, &v[0], &v[1], &v[2], &v[3]), c.expected)
        << c.left << " " << c.right;
    if (c.widened) continue;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], c.out[k]) << c.left << " " << c.right << " " << k;
  }
  for (int32_t i = 0; i < pass.candidate_count; ++i) RiFreeCandidate(&pass.candidates[i]);
  std::free(pass.candidates);
  RiDestroyContext(context);
  ImFreeArray(&image);
}

}  // namespace
