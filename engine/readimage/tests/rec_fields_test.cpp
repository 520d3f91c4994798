// A vehicle that moved between the two fields of an interlaced camera: its plate is combed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "korvane.h"
#include "plate_scene.h"
#include "syntax/tests/in_process_engine.h"

namespace fs = std::filesystem;

namespace {

// Renders a synthetic plate scene, moves its odd rows sideways as two fields taken at different
// moments would be, and checks that the engine still reads the plate. Comb edits the pixels, Read
// carries the scene through a JPEG file, a load and a recognition, and the test compares both an
// uncombed and a combed reading with the expected letters.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

// Every odd row taken `shift` columns to the right, in every plane.
void Comb(const ImageArray& a, int32_t shift) {
  for (uint8_t** plane : {a.grey8, a.red8, a.green8, a.blue8}) {
    if (!plane) continue;
    for (int32_t y = 1; y < a.height; y += 2) {
      // The row is copied first because shifting it to the right in place would read pixels that
      // were already overwritten.
      std::vector<uint8_t> row(plane[y], plane[y] + a.width);
      // Columns without a source repeat the edge pixel: with shift 4, columns 0 to 3 take row[0];
      // with shift -3, the last three columns take the last pixel.
      for (int32_t x = 0; x < a.width; ++x) plane[y][x] = row[std::clamp(x - shift, 0, a.width - 1)];
    }
  }
}

std::string Read(const plate_scene::Options& o, int32_t shift) {
  char name[] = "/tmp/korvane_rec_fields_XXXXXX";
  const fs::path folder = mkdtemp(name);
  const fs::path file = folder / "scene.jpg";
  plate_scene::Scene scene = plate_scene::Render(o);
  Comb(scene.image, shift);
  EXPECT_TRUE(plate_scene::WriteJpeg(scene.image, file.string(), 80));
  ImFreeArray(&scene.image);
  KorvaneImage* image = nullptr;
  EXPECT_EQ(KorvaneLoadImage(file.c_str(), 0, &image), KORVANE_RETURN_OK);
  KorvaneSettings settings = nullptr;
  KorvaneCreateSettings("fields", &settings);
  KorvaneSetCountries(settings, "BG");
  KorvaneData data = nullptr;
  KorvaneCreateData(&data);
  std::string text;
  // The EXPECT checks above do not stop the function, so a failed load can arrive here as a null
  // image; the text then stays empty and the caller's comparison fails.
  if (image && KorvaneDataSetImage(data, image) == KORVANE_RETURN_OK &&
      KorvaneRecognize(settings, data) == KORVANE_RETURN_OK) {
    int32_t count = 0;
    KorvaneGetNumberOfPlates(data, &count);
    char buffer[32] = "";
    if (count > 0 && KorvaneGetPlateRegistrationNumber(data, 0, buffer, sizeof buffer) == KORVANE_RETURN_OK)
      text = buffer;
  }
  KorvaneDestroyData(data);
  KorvaneDestroySettings(settings);
  KorvaneDestroyImage(image);
  fs::remove_all(folder);
  return text;
}

}  // namespace

TEST(RecFields, CombedPlatesAreRead) {
  struct Case {
    const char* text;
    const char* letters;
    int32_t plate_width, shift;
    uint32_t seed;
  } cases[] = {
      {"CA 1234 AB", "CA1234AB", 110, 4, 3},
      {"PB 5678 TX", "PB5678TX", 130, -3, 8},
      {"EH 9012 KM", "EH9012KM", 160, 4, 21},
  };
  for (const Case& c : cases) {
    plate_scene::Options o;
    o.width = 640;
    o.height = 480;
    o.plate_width = c.plate_width;
    o.text = c.text;
    o.seed = c.seed;
    o.rotation = 1.5;
    // The same scene without combing reads: the fault would be the fields, not the scene.
    EXPECT_EQ(Read(o, 0), c.letters) << c.seed;
    EXPECT_EQ(Read(o, c.shift), c.letters) << c.seed << " shift " << c.shift;
  }
}
