// Plates read end to end with the shipped country modules: rendered scenes written as
// JPEG files of quality 60, loaded and recognised through the exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/data_object.h"
#include "env/du.h"
#include "image/image_handle.h"
#include "korvane.h"
#include "modload/cs.h"
#include "plate_scene.h"
#include "scene_render.h"
#include "readimage/polarity_retry.h"
#include "readimage/result_records.h"
#include "segment/segment.h"
#include "settings/settings.h"
#include "syntax/tests/in_process_engine.h"

namespace fs = std::filesystem;

namespace {

// The constant exists only so that the registration runs during static initialisation, before main
// starts the tests. gtest takes ownership of the environment pointer and deletes it, so nothing
// here may free it.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

class EndToEnd : public testing::Test {
 protected:
  // Runs even when an ASSERT leaves the test early, so a variable set with DuEnvSetInt, such as
  // the segment limit of 2, can't leak into the next test of the same process.
  void TearDown() override { DuEnvClear(); }
};

// Declared first in the tests that use it, so it is destroyed last: the images and handles made
// after it are gone before the directory and all files in it are removed.
struct Folder {
  fs::path path;
  Folder() {
    // mkdtemp overwrites the six X in place, so the name has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/korvane_rec_e2e_XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
};

// Owns the settings handle, so it is released on every way out of a test, including the early
// return of a failed ASSERT. The country is fixed to "BG", which the first test also expects back
// from the plate.
struct Settings {
  KorvaneSettings s = nullptr;
  Settings() {
    KorvaneCreateSettings("e2e", &s);
    KorvaneSetCountries(s, "BG");
  }
  ~Settings() { KorvaneDestroySettings(s); }
};

// Owns the result handle. Most tests run several recognitions on one such object, so they also
// rely on each run replacing the results of the one before.
struct Data {
  KorvaneData d = nullptr;
  Data() { KorvaneCreateData(&d); }
  ~Data() { KorvaneDestroyData(d); }
};

// A scene written as JPEG and loaded back as the caller would.
struct SceneImage {
  plate_scene::Scene scene;
  KorvaneImage* image = nullptr;
  SceneImage(const plate_scene::Options& o, const fs::path& file) {
    scene = plate_scene::Render(o);
    EXPECT_TRUE(plate_scene::WriteJpeg(scene.image, file.string(), 60));
    // Only the pixels are dropped here; the corner coordinates in the scene stay valid and are
    // what the tests measure the readings against. The engine therefore sees nothing but the
    // decoded file.
    ImFreeArray(&scene.image);
    // EXPECT is used because a gtest ASSERT returns from the function, which a constructor can't
    // do. After a failed load the pointer may still be null, so a test that needs the image has to
    // check it.
    EXPECT_EQ(KorvaneLoadImage(file.c_str(), 0, &image), KORVANE_RETURN_OK);
  }
  ~SceneImage() { KorvaneDestroyImage(image); }
};

struct Read {
  std::string text;
  int32_t confidence = 0;
  // Four corners as row, column pairs: corner i has its row at 2 * i and its column at 2 * i + 1.
  int32_t quad[8] = {};
  // Exact on purpose, with no tolerance for confidence or corners: repeated and threaded runs must
  // give identical numbers, not merely the same text.
  bool operator==(const Read& o) const {
    return text == o.text && confidence == o.confidence && std::equal(quad, quad + 8, o.quad);
  }
};

std::vector<Read> Plates(KorvaneData d) {
  int32_t count = 0;
  EXPECT_EQ(KorvaneGetNumberOfPlates(d, &count), KORVANE_RETURN_OK);
  // The count starts at 0, so if the query fails without writing it the result is an empty list,
  // which callers must test for before they take the first plate.
  std::vector<Read> out(count);
  for (int32_t p = 0; p < count; ++p) {
    char text[32];
    EXPECT_EQ(KorvaneGetPlateRegistrationNumber(d, p, text, sizeof text), KORVANE_RETURN_OK);
    out[p].text = text;
    KorvaneGetPlateConfidence(d, p, &out[p].confidence);
    int32_t* q = out[p].quad;
    KorvaneGetPlateQuadrangle(d, p, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]);
  }
  return out;
}

// The engine gives plate text without spaces while the scenes are drawn with them: "CA 1234 AB"
// becomes "CA1234AB" before the two are compared.
std::string Letters(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

TEST_F(EndToEnd, RenderedPlatesAreReadWithTheirQuadrangle) {
  struct Case {
    const char* text;
    int32_t width, height, plate_width;
    bool colour;
    uint32_t seed;
    double rotation, perspective;
  } cases[] = {
      {"CA 1234 AB", 640, 480, 160, false, 1, 2.0, 0.06},   {"PB 5678 TX", 640, 480, 100, true, 18, -3.0, 0.1},
      {"EH 9012 KM", 640, 480, 240, false, 37, 0.0, 0.0},   {"CA 1234 AB", 1280, 720, 300, true, 16, 4.0, 0.12},
      {"PB 5678 TX", 1280, 720, 160, false, 27, -1.5, 0.03}, {"EH 9012 KM", 1280, 720, 100, true, 42, 2.5, 0.08},
  };
  Folder folder;
  Settings s;
  Data d;
  // All six pictures go through the same settings and data objects, so a result left over from the
  // preceding picture would show up here as a wrong text or misplaced corners.
  for (const Case& c : cases) {
    plate_scene::Options o;
    o.width = c.width;
    o.height = c.height;
    o.plate_width = c.plate_width;
    o.text = c.text;
    o.colour = c.colour;
    o.seed = c.seed;
    o.rotation = c.rotation;
    o.perspective = c.perspective;
    SceneImage image(o, folder.path / "scene.jpg");
    ASSERT_NE(image.image, nullptr);
    ASSERT_EQ(KorvaneDataSetImage(d.d, image.image), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK) << c.text << " " << c.seed;
    const std::vector<Read> plates = Plates(d.d);
    ASSERT_GE(plates.size(), 1u) << c.text << " " << c.seed;
    EXPECT_EQ(plates[0].text, Letters(c.text)) << c.seed;
    const char* country = nullptr;
    ASSERT_EQ(KorvaneGetPlateCountry(d.d, 0, &country), KORVANE_RETURN_OK);
    EXPECT_STREQ(country, "BG");
    // A few pixels, a little more on larger plates (the characters' ink edges blur with them).
    const double near = 3.0 + c.plate_width / 100.0;
    // The tolerance is 4 pixels for a plate 100 wide and 6 for one 300 wide. Corners are compared
    // index by index, so the engine's corner order must match the renderer's as well as the
    // positions.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(plates[0].quad[2 * i], image.scene.text_rows[i], near) << c.seed << " corner " << i;
      EXPECT_NEAR(plates[0].quad[2 * i + 1], image.scene.text_columns[i], near) << c.seed << " corner " << i;
    }
    int32_t top, left, bottom, right;
    ASSERT_EQ(KorvaneGetPlateLocation(d.d, 0, &top, &left, &bottom, &right), KORVANE_RETURN_OK);
    // The location is the plate's box: the frame's top and bottom rows, the characters within,
    // the sides no further out than half the characters' height beside the plate.
    const auto low = [](const double* v) { return *std::min_element(v, v + 4); };
    const auto high = [](const double* v) { return *std::max_element(v, v + 4); };
    // Taken as the spread over all four corners, so on a tilted plate it also contains the slope
    // of the line and is more than the height of one character.
    const double text_height = high(image.scene.text_rows) - low(image.scene.text_rows);
    EXPECT_NEAR(top, low(image.scene.rows), near) << c.seed;
    EXPECT_NEAR(bottom, high(image.scene.rows), near) << c.seed;
    // The sides are bounded from both directions instead of being compared with one value. With a
    // text height of 30 and a plate width of 160, the left side may lie up to 15 + 4.6 pixels
    // outside the plate, but no more than 4.6 inside the start of the text.
    EXPECT_LE(left, low(image.scene.text_columns) + near) << c.seed;
    EXPECT_GE(right, high(image.scene.text_columns) - near) << c.seed;
    EXPECT_GE(left, low(image.scene.columns) - text_height / 2 - near) << c.seed;
    EXPECT_LE(right, high(image.scene.columns) + text_height / 2 + near) << c.seed;
    // Every character has its place on the plate.
    for (int32_t p = 0; p < static_cast<int32_t>(plates[0].text.size()); ++p) {
      int32_t q[8];
      ASSERT_EQ(KorvaneGetCharacterQuadrangle(d.d, 0, p, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]),
                KORVANE_RETURN_OK);
      // Character corners come in hundredths of a pixel and the location in whole pixels, hence
      // the factor 100. The slack is 3 pixels on both sides: with left at 200, the first corner's
      // column may be as low as 19700.
      EXPECT_GE(q[1], left * 100 - 300) << p;
      EXPECT_LE(q[5], (right + 3) * 100) << p;
      char best = 0, second = 0;
      int32_t best_confidence = 0, second_confidence = 0;
      ASSERT_EQ(KorvaneGetCharacterConfidence(d.d, 0, p, &best, &best_confidence, &second, &second_confidence),
                KORVANE_RETURN_OK);
      // The per-character alternatives and the plate text are fetched by separate calls; the best
      // alternative at a position must be the very character that stands there in the text.
      EXPECT_EQ(best, plates[0].text[p]);
      EXPECT_GT(best_confidence, 500);
    }
  }
}

TEST_F(EndToEnd, BlankImageHasNoPlate) {
  Settings s;
  Data d;
  std::vector<uint8_t> pixels(480 * 640, 128);
  KorvaneImage* image = nullptr;
  ASSERT_EQ(KorvaneCreateImage(pixels.data(), 480, 640, 1, 1, &image), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneDataSetImage(d.d, image), KORVANE_RETURN_OK);
  // Finding nothing is a success, not an error: the caller learns it from a plate count of 0 and
  // from the confidence that the image is empty.
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  // Starts at -1 so that a getter which leaves its output untouched can't pass for a count of 0.
  int32_t v = -1;
  KorvaneGetNumberOfPlates(d.d, &v);
  EXPECT_EQ(v, 0);
  KorvaneGetEmptyImageConfidence(d.d, &v);
  EXPECT_EQ(v, 1000);
  KorvaneDestroyImage(image);
}

TEST_F(EndToEnd, SegmentationOnlyGivesAreasWithoutPlatesAndTheSegmentLimitHolds) {
  Folder folder;
  Settings s;
  Data d;
  plate_scene::Options o;
  SceneImage image(o, folder.path / "scene.jpg");
  ASSERT_EQ(KorvaneSetRecognitionSteps(s.s, KORVANE_STEPS_SEGMENTATION_ONLY), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneDataSetImage(d.d, image.image), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  int32_t plates = -1, areas = -1;
  KorvaneGetNumberOfPlates(d.d, &plates);
  KorvaneGetNumberOfAreas(d.d, &areas);
  EXPECT_EQ(plates, 0);
  const int32_t segments = d.d->result->passes[0]->segments->count;
  // At least three segments are needed for the second half of the test: a limit of 2 would cut
  // nothing from a scene with fewer.
  ASSERT_GE(segments, 3);
  EXPECT_EQ(areas, segments);
  for (int32_t i = 0; i < d.d->result->passes[0]->candidate_count; ++i)
    EXPECT_TRUE(ImArrayValid(d.d->result->passes[0]->candidates[i].crop)) << i;

  // Set after the settings have already been used once, so the limit has to take effect on the
  // next recognition with the same settings object.
  DuEnvSetInt("ENV_RI_MAX_NR_SEGMENTS_TO_PROCESS", 2);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  KorvaneGetNumberOfAreas(d.d, &areas);
  EXPECT_EQ(areas, 2);
  // The limit holds back the processing, not the search: the segment list keeps its full length
  // while only two areas come out.
  EXPECT_EQ(d.d->result->passes[0]->segments->count, segments);
}

TEST_F(EndToEnd, WeakRegionsPastTheFirstThreeAreNotRead) {
  // A street scene with signs, labels and a grille: regions past the first three that score
  // under 40 % of the best are left unread (no cut-out, no readings) while the frame's
  // readings spare it, yet stay areas; read weakly, the frame reads them after the rest, and
  // the environment share 0 reads them at once.
  Settings s;
  Data d;
  scene::Options o;
  o.width = 1280;
  o.height = 720;
  o.clutter_texts = 8;
  o.seed = 5;
  scene::Scene picture = scene::Render(o);
  std::vector<uint8_t> pixels(size_t(o.width) * o.height);
  // The picture is held as row pointers, so it is copied row by row into the one gapless buffer
  // that is handed to the image creation.
  for (int32_t r = 0; r < o.height; ++r) std::memcpy(&pixels[size_t(r) * o.width], picture.image.grey8[r], o.width);
  ImFreeArray(&picture.image);
  KorvaneImage* image = nullptr;
  ASSERT_EQ(KorvaneCreateImage(pixels.data(), o.height, o.width, 1, 1, &image), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetMaxNumberOfPlates(s.s, 20), KORVANE_RETURN_OK);  // a read plate ends nothing
  ASSERT_EQ(KorvaneDataSetImage(d.d, image), KORVANE_RETURN_OK);
  struct Case {
    int32_t share;  // -1: the variable unset
    int32_t weak;   // a region past the first three is weak under this share of the best
    bool weak_read;
  } cases[] = {{-1, 40, false}, {0, 40, true}, {100, 100, false}};
  for (const Case& k : cases) {
    // Each case starts from an empty environment; without this the case with -1 would not test the
    // default if it were ever moved behind another.
    DuEnvClear();
    if (k.share >= 0) DuEnvSetInt("ENV_RI_MIN_RELATIVE_SEGMENT_SCORE", k.share);
    ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
    const RecognitionPass* pass = d.d->result->passes[0];
    ASSERT_GT(pass->segments->count, 3);
    // The first segment's score stands for the best, which relies on the segment list being
    // ordered by falling score.
    const int32_t best = pass->segments->candidates[0].score;
    int32_t weak = 0, weak_read = 0, areas = -1, rank = 0;
    // Widened regions are inserted after their own; the others follow the segment order.
    for (int32_t j = 0; j < pass->candidate_count; ++j) {
      const RecognitionCandidate& c = pass->candidates[j];
      // A widened region has no segment of its own. Skipping it before the rank moves on keeps
      // candidates and segments in step, and the two position checks below stop the test if they
      // ever drift apart.
      if (c.widened) continue;
      const SegmentCandidate& sc = pass->segments->candidates[rank++];
      ASSERT_EQ(c.top, sc.top);
      ASSERT_EQ(c.left, sc.left);
      // The rank has already been advanced, so up to 3 means the first three segments. Multiplying
      // avoids rounding: with a best score of 800 and a share of 40, a score of 320 is kept and
      // 319 is weak.
      if (rank <= 3 || sc.score * 100 >= best * k.weak) continue;
      ++weak;
      weak_read += ImArrayValid(c.crop);
    }
    EXPECT_GT(weak, 0) << k.share;  // the scene has weak regions to leave
    // Unread regions have no cut-out; with share 0 they are read unless a read plate covers them.
    const bool spared = RiPassSparesRetries(s.s->context, pass);
    // If the readings don't spare the frame, the weak regions are read after the rest, so cut-outs
    // are expected even under the default share. Zero is demanded only where the engine's own rule
    // says the frame is spared.
    if (k.weak_read || !spared) EXPECT_GT(weak_read, 0) << k.share;
    else EXPECT_EQ(weak_read, 0) << k.share;
    KorvaneGetNumberOfAreas(d.d, &areas);
    EXPECT_GE(areas, pass->segments->count);
  }
  DuEnvClear();
  KorvaneDestroyImage(image);
}

TEST_F(EndToEnd, RunsAndThreadsAgree) {
  Folder folder;
  const char* texts[8] = {"CA 1234 AB", "PB 5678 TX", "EH 9012 KM", "CA 1234 AB",
                          "PB 5678 TX", "EH 9012 KM", "CA 1234 AB", "PB 5678 TX"};
  // Held by pointer because a scene image destroys its handle in its destructor; a copied element
  // would release the same handle twice.
  std::vector<std::unique_ptr<SceneImage>> images;
  for (int i = 0; i < 8; ++i) {
    plate_scene::Options o;
    o.text = texts[i];
    o.seed = 100 + i;
    o.colour = i % 2 == 1;
    images.push_back(std::make_unique<SceneImage>(o, folder.path / ("scene" + std::to_string(i) + ".jpg")));
  }
  // Each call makes its own settings and data and uses only image i, so what threads can disturb
  // in one another is the state the engine shares across the process.
  auto run = [&](int i, std::vector<Read>* out) {
    Settings s;
    Data d;
    KorvaneDataSetImage(d.d, images[i]->image);
    EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
    *out = Plates(d.d);
  };
  // Sized before any thread starts: each thread writes to its own element, and the vectors never
  // grow while pointers into them are in use.
  std::vector<std::vector<Read>> alone(8), again(8), together(8);
  for (int i = 0; i < 8; ++i) run(i, &alone[i]);
  // The second pass in sequence separates two causes: a difference here comes from state carried
  // between runs, one that appears only in the threaded pass from running at the same time.
  for (int i = 0; i < 8; ++i) run(i, &again[i]);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(run, i, &together[i]);
  // The threads hold references to local images and results, so all must have finished before the
  // comparison reads them or the function returns.
  for (auto& t : threads) t.join();
  int read = 0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(alone[i] == again[i]) << i;
    EXPECT_TRUE(alone[i] == together[i]) << i;
    if (!alone[i].empty() && alone[i][0].text == Letters(texts[i])) ++read;
  }
  EXPECT_GE(read, 6);  // the comparison is only worth something over real readings
}

TEST_F(EndToEnd, BadInputGivesAClearCode) {
  Folder folder;
  Settings s;
  Data d;
  const fs::path corrupt = folder.path / "corrupt.jpg";
  {
    FILE* f = std::fopen(corrupt.c_str(), "wb");
    // The file ends after these 14 bytes, so the loader runs out of data before it reaches any
    // picture.
    const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3};
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
  }
  KorvaneImage* image = nullptr;
  EXPECT_NE(KorvaneLoadImage(corrupt.c_str(), 0, &image), KORVANE_RETURN_OK);
  // A failed load must leave the handle null, so the caller has nothing to destroy.
  EXPECT_EQ(image, nullptr);

  struct Size {
    int32_t height, width;
  } sizes[] = {{1, 1}, {20, 20000}, {20000, 20}, {11, 51}};
  // Sizes at the limits, from a single pixel to strips a thousand times longer than wide, are
  // valid images: recognition has to return OK with no plates instead of failing.
  for (const Size& z : sizes) {
    std::vector<uint8_t> pixels(size_t(z.height) * z.width, 90);
    KorvaneImage* small = nullptr;
    ASSERT_EQ(KorvaneCreateImage(pixels.data(), z.height, z.width, 1, 1, &small), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneDataSetImage(d.d, small), KORVANE_RETURN_OK);
    EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK) << z.height << " x " << z.width;
    int32_t plates = -1;
    KorvaneGetNumberOfPlates(d.d, &plates);
    EXPECT_EQ(plates, 0);
    KorvaneDestroyImage(small);
  }

  // 12-bit samples beyond 4095: refused at creation, or recognised without harm.
  std::vector<uint16_t> wide(size_t(120) * 160, 65535);
  // Every third sample takes a value from 4096 to 5095 and the others stay at 65535, so the data
  // holds values just past the 12-bit range as well as far beyond it, and none within it.
  for (size_t i = 0; i < wide.size(); i += 3) wide[i] = 4096 + i % 1000;
  KorvaneImage* twelve = nullptr;
  const KorvaneReturnCode rc = KorvaneCreateImage(wide.data(), 120, 160, 4, 1, &twelve);
  if (rc == KORVANE_RETURN_OK) {
    ASSERT_EQ(KorvaneDataSetImage(d.d, twelve), KORVANE_RETURN_OK);
    EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
    KorvaneDestroyImage(twelve);
  } else {
    // A refusal has to carry this very code and no handle; any other error fails the test.
    EXPECT_EQ(rc, KORVANE_RETURN_ILLEGAL_IMAGE_DATA);
    EXPECT_EQ(twelve, nullptr);
  }
}

TEST_F(EndToEnd, StopRulesEndTheLoopEarly) {
  Folder folder;
  Settings s;
  Data d;
  plate_scene::Options o;
  SceneImage first(o, folder.path / "first.jpg");
  o.seed = 2;
  o.text = "PB 5678 TX";
  SceneImage second(o, folder.path / "second.jpg");
  KorvaneImage* both[2] = {first.image, second.image};
  ASSERT_EQ(KorvaneDataSetImages(d.d, both, 2), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetMaxNumberOfPlates(s.s, KORVANE_READ_ALL_PLATES), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  // One pass for each image, which shows that the loop went on to the second one after the first
  // had given its plate.
  EXPECT_EQ(d.d->result->pass_count, 2);
  int32_t plates = 0;
  KorvaneGetNumberOfPlates(d.d, &plates);
  EXPECT_EQ(plates, 2);

  // One plate is enough: the second image is never worked on.
  ASSERT_EQ(KorvaneSetMaxNumberOfPlates(s.s, 1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  EXPECT_EQ(d.d->result->pass_count, 1);
  KorvaneGetNumberOfPlates(d.d, &plates);
  EXPECT_EQ(plates, 1);

  // A time limit used up before the first candidate: areas, no readings, and no failure.
  ASSERT_EQ(KorvaneSetMaxNumberOfPlates(s.s, -1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetStoppingCriteria(s.s, 1, 600, 4), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  KorvaneGetNumberOfPlates(d.d, &plates);
  // The preceding run left one plate in this data object, so a 0 also shows that the stopped run
  // cleared the old readings.
  EXPECT_EQ(plates, 0);
  int32_t areas = 0;
  KorvaneGetNumberOfAreas(d.d, &areas);
  EXPECT_GT(areas, 0);
  // The time limit ends the whole loop and not just the current image: the second image gets no
  // pass.
  EXPECT_EQ(d.d->result->pass_count, 1);
}

TEST_F(EndToEnd, AreaOfInterestReplacesOnlyTheSearchArea) {
  Folder folder;
  Settings s;
  Data d;
  plate_scene::Options o;
  SceneImage image(o, folder.path / "scene.jpg");
  ASSERT_EQ(KorvaneDataSetImage(d.d, image.image), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  int32_t plates = 0;
  KorvaneGetNumberOfPlates(d.d, &plates);
  ASSERT_EQ(plates, 1);
  // Kept to compare addresses later: a changed area of interest must not make the settings build a
  // new context.
  const RecognitionContext* built = s.s->context;
  // A rectangle away from the plate: the same context, a search that misses the plate.
  const int32_t below = static_cast<int32_t>(*std::max_element(image.scene.rows, image.scene.rows + 4)) + 20;
  // Makes sure that more than 60 rows remain under the plate, so the search misses the plate
  // because of where it looks and not because the area is empty.
  ASSERT_LT(below + 60, o.height);
  ASSERT_EQ(KorvaneSetAreaOfInterest(s.s, below, 0, -1, -1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  EXPECT_EQ(s.s->context, built);
  KorvaneGetNumberOfPlates(d.d, &plates);
  EXPECT_EQ(plates, 0);
  // Starting at the top left corner again brings the plate back, so the narrower area leaves no
  // trace in the context that both searches share.
  ASSERT_EQ(KorvaneSetAreaOfInterest(s.s, 0, 0, -1, -1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  EXPECT_EQ(s.s->context, built);
  KorvaneGetNumberOfPlates(d.d, &plates);
  EXPECT_EQ(plates, 1);
}

}  // namespace
