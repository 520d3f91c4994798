// Washed-out frames (glare, an infrared flash on a reflective plate): characters a few grey
// levels under white are read through a pass with the bright range spread out, taken only
// when nothing else was read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/data_object.h"
#include "env/du.h"
#include "image/image_array.h"
#include "korvane.h"
#include "plate_scene.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"
#include "segment/segment.h"
#include "settings/settings.h"
#include "syntax/tests/in_process_engine.h"

namespace fs = std::filesystem;

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

class Washed : public testing::Test {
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

TEST_F(Washed, TheTopEighthOfTheRangeIsSpreadOverAllOfIt) {
  const struct {
    uint8_t in, out;
  } cases[] = {{255, 255}, {254, 247}, {250, 215}, {240, 135}, {224, 7}, {223, 0}, {100, 0}, {0, 0}};
  for (const auto& c : cases) {
    Grey g(2, 3, c.in);
    RiSpreadBright(g.a);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(g.a.grey8[y][x], c.out) << int(c.in);
  }
  // Other kinds are left alone.
  ImageArray colour = ImCreateArray(2, 2, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) colour.red8[y][x] = colour.green8[y][x] = colour.blue8[y][x] = 240;
  RiSpreadBright(colour);
  EXPECT_EQ(colour.red8[1][1], 240);
  ImFreeArray(&colour);
}

TEST_F(Washed, AFrameIsWashedOutFromASixteenthOfBrightSamples) {
  // 64 x 64 read every other row and column: 1024 samples counted, 64 of them a sixteenth.
  const struct {
    int32_t bright_rows;  // counted rows (even rows from the top) made bright
    int32_t bright_columns;
    uint8_t level;
    bool washed;
  } cases[] = {
      {2, 32, kRiBrightLevel, true},       // 64 counted samples: exactly a sixteenth
      {2, 31, kRiBrightLevel, false},      // 62
      {2, 32, kRiBrightLevel - 1, false},  // just under the bright level
      {32, 32, 255, true},
      {0, 0, 255, false},
  };
  for (const auto& c : cases) {
    Grey g(64, 64, 120);
    for (int32_t r = 0; r < c.bright_rows; ++r)
      for (int32_t k = 0; k < c.bright_columns; ++k) g.a.grey8[2 * r][2 * k] = c.level;
    EXPECT_EQ(RiLooksWashedOut(g.a), c.washed) << c.bright_rows << " x " << c.bright_columns << " " << int(c.level);
  }
  ImageArray colour = ImCreateArray(8, 8, 2);
  EXPECT_FALSE(RiLooksWashedOut(colour));
  ImFreeArray(&colour);
  EXPECT_FALSE(RiLooksWashedOut(kImInvalidArray));
}

struct Folder {
  fs::path path;
  Folder() {
    char name[] = "/tmp/korvane_rec_washed_XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
};

// A plate scene pressed into the top grey levels (v -> 255 - (255 - v) / divisor), written
// as JPEG and read through the exports.
std::string ReadWashed(int32_t divisor, bool* area_over_plate) {
  plate_scene::Options o;
  o.width = 640;
  o.height = 480;
  o.plate_width = 200;
  o.text = "CA 1234 AB";
  o.seed = 5;
  o.noise = 1.0;
  plate_scene::Scene scene = plate_scene::Render(o);
  for (int32_t y = 0; y < scene.image.height; ++y)
    for (int32_t x = 0; x < scene.image.width; ++x)
      scene.image.grey8[y][x] = static_cast<uint8_t>(255 - (255 - scene.image.grey8[y][x]) / divisor);
  // Whether the plain search finds a region whose centre lies on the plate.
  SegmentParameters* p = nullptr;
  SegmentCreateParameters(&p);
  SegmentCandidateList list{};
  EXPECT_EQ(SegmentFindCandidates(scene.image, &list, p), kSegmentOk);
  *area_over_plate = false;
  for (int32_t i = 0; i < list.count; ++i) {
    const SegmentCandidate& c = list.candidates[i];
    const double row = (c.top + c.bottom) / 2.0, column = (c.left + c.right) / 2.0;
    if (row > scene.rows[0] && row < scene.rows[3] && column > scene.columns[0] && column < scene.columns[1])
      *area_over_plate = true;
  }
  SegmentFreeCandidates(&list);
  SegmentDestroyParameters(p);
  Folder folder;
  const fs::path file = folder.path / "washed.jpg";
  EXPECT_TRUE(plate_scene::WriteJpeg(scene.image, file.string(), 95));
  ImFreeArray(&scene.image);
  KorvaneImage* image = nullptr;
  EXPECT_EQ(KorvaneLoadImage(file.c_str(), 0, &image), KORVANE_RETURN_OK);
  KorvaneSettings s = nullptr;
  KorvaneCreateSettings("washed", &s);
  KorvaneSetCountries(s, "BG");
  KorvaneData d = nullptr;
  KorvaneCreateData(&d);
  EXPECT_EQ(KorvaneDataSetImage(d, image), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(s, d), KORVANE_RETURN_OK);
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
  KorvaneDestroySettings(s);
  KorvaneDestroyImage(image);
  return out;
}

TEST_F(Washed, APlateUnderWhiteIsReadThroughTheSpreadPass) {
  const struct {
    int32_t divisor;
    bool area;  // the plain search finds the plate
  } cases[] = {
      {1, true},    // the scene as rendered
      {24, false},  // characters ten grey levels under white: no stroke is found
  };
  for (const auto& c : cases) {
    bool area = !c.area;
    EXPECT_EQ(ReadWashed(c.divisor, &area), "CA1234AB") << c.divisor;
    EXPECT_EQ(area, c.area) << c.divisor;
  }
}

// A recognition that stops at the segmentation reads nothing by design: a washed-out frame
// gets no second, spread pass, whose regions would come twice among the areas.
TEST_F(Washed, SegmentationOnlyMakesNoSpreadPass) {
  plate_scene::Options o;
  o.width = 640;
  o.height = 480;
  o.plate_width = 200;
  o.seed = 5;
  o.noise = 1.0;
  plate_scene::Scene scene = plate_scene::Render(o);
  for (int32_t y = 0; y < scene.image.height; ++y)
    for (int32_t x = 0; x < scene.image.width; ++x)
      scene.image.grey8[y][x] = static_cast<uint8_t>(255 - (255 - scene.image.grey8[y][x]) / 8);
  ASSERT_TRUE(RiLooksWashedOut(scene.image));
  Folder folder;
  const fs::path file = folder.path / "washed.jpg";
  ASSERT_TRUE(plate_scene::WriteJpeg(scene.image, file.string(), 95));
  ImFreeArray(&scene.image);
  KorvaneImage* image = nullptr;
  ASSERT_EQ(KorvaneLoadImage(file.c_str(), 0, &image), KORVANE_RETURN_OK);
  KorvaneSettings s = nullptr;
  KorvaneCreateSettings("washed", &s);
  KorvaneSetCountries(s, "BG");
  ASSERT_EQ(KorvaneSetRecognitionSteps(s, KORVANE_STEPS_SEGMENTATION_ONLY), KORVANE_RETURN_OK);
  KorvaneData d = nullptr;
  KorvaneCreateData(&d);
  ASSERT_EQ(KorvaneDataSetImage(d, image), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s, d), KORVANE_RETURN_OK);
  int32_t plates = -1, areas = -1;
  KorvaneGetNumberOfPlates(d, &plates);
  KorvaneGetNumberOfAreas(d, &areas);
  EXPECT_EQ(plates, 0);
  ASSERT_NE(d->result, nullptr);
  EXPECT_EQ(d->result->pass_count, 1);
  ASSERT_GE(d->result->pass_count, 1);
  EXPECT_EQ(areas, d->result->passes[0]->segments->count);
  KorvaneDestroyData(d);
  KorvaneDestroySettings(s);
  KorvaneDestroyImage(image);
}

}  // namespace
