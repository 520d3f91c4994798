// Frames of an interlaced camera whose two fields saw a moving vehicle at two places, read
// by a user who left the capture type at its default (the frame is read again lined up and
// field by field), and by one who set it:
// - combed_norway_blurred_scene.jpg: a Norwegian plate "ME 4486", motion blur, the odd rows
//   two pixels to the right; nothing reads surely from the whole frame;
// - combed_norway_scene.jpg: a Norwegian plate "YW 8313", odd rows four pixels to the
//   right; the whole frame reads "FW8313" doubtfully;
// - combed_kansas_scene.jpg: a Kansas plate "7765", odd rows three pixels to the right;
//   nothing reads from the whole frame.
// - combed_new_jersey_scene.jpg: a New Jersey plate "EX4862", odd rows two pixels to the
//   right; its crop lined up again reads "CX4862" surely;
// - combed_idaho_scene.jpg: an Idaho plate "0P 15511", odd rows four pixels to the right; its
//   crop lined up again reads "0B15511" surely;
// - combed_sweden_scene.jpg: a Swedish plate "EJF 324", odd rows three pixels to the right;
//   its crop lined up again reads it surely and rightly, and one field reads "EJF874".
// Each is a whole-range scene of korvane-synth (seed 990202) cut around its plate (from an
// even row, so the fields stay the scene's).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/data_object.h"
#include "image/image_handle.h"
#include "korvane.h"
#include "plate_scene.h"
#include "readimage/result_records.h"
#include "readimage/ri_combing.h"
#include "readimage/ri_fields.h"
#include "settings/settings.h"
#include "syntax/tests/in_process_engine.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

struct Reading {
  std::string text;
  int32_t top = -1, left = -1, bottom = -1, right = -1;
  int32_t passes = 0;        // passes the recognition made and kept
  int32_t field_passes = 0;  // of them, passes of one field
  int wants_fields = -1;     // whether the frame's own passes call for its fields
  int combed = -1;           // whether the first pass's pixels comb in the box given
};

// The box (pass-image pixels) asked about for comb; none by default.
struct Box {
  int32_t top = -1, left = -1, bottom = -1, right = -1;
};

// Reads the image with the settings given; the first plate, where it lies, and the passes.
Reading Recognise(KorvaneImage* image, const char* countries, int32_t capture, int32_t orientation = 1,
                  Box box = Box()) {
  Reading r;
  KorvaneSettings settings = nullptr;
  KorvaneData data = nullptr;
  EXPECT_EQ(KorvaneCreateSettings("combed", &settings), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetCountries(settings, countries), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetImageCaptureType(settings, capture), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetImageOrientation(settings, orientation), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneCreateData(&data), KORVANE_RETURN_OK);
  if (image && KorvaneDataSetImage(data, image) == KORVANE_RETURN_OK &&
      KorvaneRecognize(settings, data) == KORVANE_RETURN_OK) {
    int32_t count = 0;
    char buffer[32] = "";
    if (KorvaneGetNumberOfPlates(data, &count) == KORVANE_RETURN_OK && count > 0 &&
        KorvaneGetPlateRegistrationNumber(data, 0, buffer, sizeof buffer) == KORVANE_RETURN_OK) {
      r.text = buffer;
      EXPECT_EQ(KorvaneGetPlateLocation(data, 0, &r.top, &r.left, &r.bottom, &r.right), KORVANE_RETURN_OK);
    }
    const RecognitionResult* result = data->result;
    r.passes = result->pass_count;
    for (int32_t p = 0; p < result->pass_count; ++p) r.field_passes += result->passes[p]->field_mode != 0;
    r.wants_fields = RiWantsFieldPasses(result, 0, settings->context);
    if (box.top >= 0 && result->pass_count > 0) {
      ImageArray cut = RiRegionGrey8(*result->passes[0]->image, box.top, box.left, box.bottom, box.right);
      r.combed = ImArrayValid(cut) ? RiRegionCombs(cut) : -1;
      ImFreeArray(&cut);
    }
  }
  KorvaneDestroyData(data);
  KorvaneDestroySettings(settings);
  return r;
}

KorvaneImage* Load(const char* name) {
  KorvaneImage* image = nullptr;
  EXPECT_EQ(KorvaneLoadImage((std::string(KORVANE_COMBED_FIXTURES "/") + name).c_str(), 0, &image),
            KORVANE_RETURN_OK)
      << name;
  return image;
}

// The reading's box and the plate's overlap on at least half the smaller one: the reading is
// placed on the plate in the frame's own pixels.
bool OnThePlate(const Reading& r, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  const int64_t w = std::min(r.right, right) - std::max(r.left, left) + 1;
  const int64_t h = std::min(r.bottom, bottom) - std::max(r.top, top) + 1;
  if (w <= 0 || h <= 0) return false;
  const int64_t a = int64_t{r.right - r.left + 1} * (r.bottom - r.top + 1);
  const int64_t b = int64_t{right - left + 1} * (bottom - top + 1);
  return w * h * 2 >= std::min(a, b);
}

struct Fixture {
  const char* file;
  const char* countries;
  const char* plate;
  int32_t top, left, bottom, right;  // the plate in the picture
};

const Fixture kCombed[] = {
    {"combed_norway_blurred_scene.jpg", "N", "ME4486", 205, 155, 281, 244},
    {"combed_norway_scene.jpg", "N", "YW8313", 100, 125, 153, 194},
    {"combed_kansas_scene.jpg", "USA_KS", "7765", 142, 139, 217, 279},
};

// Every odd row of every plane taken `shift` columns to the right.
void Comb(const ImageArray& a, int32_t shift) {
  for (uint8_t** plane : {a.grey8, a.red8, a.green8, a.blue8}) {
    if (!plane) continue;
    for (int32_t y = 1; y < a.height; y += 2) {
      std::vector<uint8_t> row(plane[y], plane[y] + a.width);
      for (int32_t x = 0; x < a.width; ++x) plane[y][x] = row[std::clamp(x - shift, 0, a.width - 1)];
    }
  }
}

KorvaneImage* FromArray(const ImageArray& a) {
  std::vector<uint8_t> pixels(size_t(a.width) * a.height);
  for (int32_t y = 0; y < a.height; ++y) std::copy(a.grey8[y], a.grey8[y] + a.width, pixels.begin() + size_t(y) * a.width);
  KorvaneImage* image = nullptr;
  EXPECT_EQ(KorvaneCreateImage(pixels.data(), a.height, a.width, 1, 1, &image), KORVANE_RETURN_OK);
  return image;
}

}  // namespace

TEST(RecCombed, CombedFramesAreReadAgainUnderTheDefaultCapture) {
  for (const Fixture& f : kCombed) {
    KorvaneImage* image = Load(f.file);
    const Reading r = Recognise(image, f.countries, KORVANE_CAPTURE_NON_INTERLACED);
    EXPECT_EQ(r.text, f.plate) << f.file;
    EXPECT_TRUE(OnThePlate(r, f.top, f.left, f.bottom, f.right))
        << f.file << " read at " << r.top << "," << r.left << " .. " << r.bottom << "," << r.right;
    // Read again and kept: more passes than the frame's one (the later ones are not made once
    // a retry has given the plate asked for).
    EXPECT_GT(r.passes, 1) << f.file;
    KorvaneDestroyImage(image);
  }
}

TEST(RecCombed, SureReadingsOfCombedCropsAreCheckedOnOneField) {
  // Each plate combs in the frame and is read surely from its crop lined up again, so the
  // frame is not read again; the region is read once more from one field, whose reading
  // stands where it differs and is surer (the first two), and not where it is less sure (the
  // Swedish one).
  const Fixture cases[] = {
      {"combed_new_jersey_scene.jpg", "USA_NJ", "EX4862", 98, 139, 152, 228},
      {"combed_idaho_scene.jpg", "USA_ID", "0P15511", 50, 66, 271, 442},
      {"combed_sweden_scene.jpg", "S", "EJF324", 88, 114, 124, 210},
  };
  for (const Fixture& f : cases) {
    KorvaneImage* image = Load(f.file);
    Box box;
    box.top = f.top, box.left = f.left, box.bottom = f.bottom, box.right = f.right;
    const Reading r = Recognise(image, f.countries, KORVANE_CAPTURE_NON_INTERLACED, KORVANE_ORIENTATION_NORMAL, box);
    EXPECT_EQ(r.text, f.plate) << f.file;
    EXPECT_TRUE(OnThePlate(r, f.top, f.left, f.bottom, f.right))
        << f.file << " read at " << r.top << "," << r.left << " .. " << r.bottom << "," << r.right;
    EXPECT_EQ(r.combed, 1) << f.file;
    EXPECT_EQ(r.wants_fields, 0) << f.file;
    EXPECT_EQ(r.field_passes, 0) << f.file;
    KorvaneDestroyImage(image);
  }
}

TEST(RecCombed, InterlacedCaptureReadsInTheFramesPixels) {
  for (const Fixture& f : kCombed) {
    KorvaneImage* image = Load(f.file);
    const Reading r = Recognise(image, f.countries, KORVANE_CAPTURE_INTERLACED_FULL);
    EXPECT_EQ(r.text, f.plate) << f.file;
    EXPECT_TRUE(OnThePlate(r, f.top, f.left, f.bottom, f.right))
        << f.file << " read at " << r.top << "," << r.left << " .. " << r.bottom << "," << r.right;
    EXPECT_EQ(r.field_passes, r.passes) << f.file;
    KorvaneDestroyImage(image);
  }
}

TEST(RecCombed, FramesReadSurelyOrUncombedDoNotCallForTheFields) {
  struct Case {
    int32_t plate_width, shift;
    int wants_fields;
  } cases[] = {
      {0, 0, 0},     // nothing read, no comb
      {200, 0, 0},   // a plate read surely
      {200, 2, 0},   // combed, and its plate read surely all the same
      {200, -3, 0},  // combed the other way
  };
  for (const Case& c : cases) {
    plate_scene::Options o;
    o.width = 640;
    o.height = 480;
    o.plate_width = c.plate_width;
    o.text = "CA 1234 AB";
    o.seed = 5;
    plate_scene::Scene scene = plate_scene::Render(o);
    Comb(scene.image, c.shift);
    KorvaneImage* image = FromArray(scene.image);
    ImFreeArray(&scene.image);
    const Reading r = Recognise(image, "BG", KORVANE_CAPTURE_NON_INTERLACED);
    if (c.plate_width > 0) EXPECT_EQ(r.text, "CA1234AB") << c.shift;
    EXPECT_EQ(r.wants_fields, c.wants_fields) << c.plate_width << " " << c.shift;
    // The frame's own pass only: retries of a clean or surely read frame never run.
    EXPECT_EQ(r.passes, 1) << c.plate_width << " " << c.shift;
    EXPECT_EQ(r.field_passes, 0) << c.plate_width << " " << c.shift;
    KorvaneDestroyImage(image);
  }
}

TEST(RecCombed, RegionsOfEveryKindTellTheirComb) {
  plate_scene::Options o;
  o.plate_width = 160;
  o.seed = 3;
  plate_scene::Scene scene = plate_scene::Render(o);
  int32_t top = 480, left = 640, bottom = 0, right = 0;
  for (int i = 0; i < 4; ++i) {
    top = std::min(top, int32_t(scene.rows[i]));
    bottom = std::max(bottom, int32_t(scene.rows[i]));
    left = std::min(left, int32_t(scene.columns[i]));
    right = std::max(right, int32_t(scene.columns[i]));
  }
  struct Case {
    int kind;
    int32_t shift;
    int combed;
  } cases[] = {{1, 0, 0}, {1, 2, 1}, {1, -4, 1}, {2, 0, 0}, {2, 3, 1}, {5, 0, 0}, {5, 3, 1}};
  for (const Case& c : cases) {
    ImageArray grey = ImCopyArray(scene.image);
    Comb(grey, c.shift);
    ImageArray a = ImCreateArray(grey.height, grey.width, c.kind);
    ASSERT_TRUE(ImArrayValid(a));
    for (int32_t y = 0; y < a.height; ++y)
      for (int32_t x = 0; x < a.width; ++x) {
        const uint8_t v = grey.grey8[y][x];
        if (c.kind == 1) a.grey8[y][x] = v;
        if (c.kind == 2) a.red8[y][x] = a.green8[y][x] = a.blue8[y][x] = v;
        if (c.kind == 5) a.grey16[y][x] = static_cast<uint16_t>(v * 257);
      }
    EXPECT_EQ(RiRegionLooksCombed(a, top, left, bottom, right), c.combed) << c.kind << " " << c.shift;
    // The shift that lines the frame's odd rows up again is the one they were moved by, also
    // for a region that begins on an odd row (its own first row is of the other field).
    for (const int32_t from : {top & ~1, (top & ~1) + 1, (top & ~1) - 1}) {
      EXPECT_EQ(RiRegionLooksCombed(a, from, left, bottom, right), c.combed) << c.kind << " " << c.shift << " " << from;
      if (c.combed) EXPECT_EQ(RiRegionFieldShift(a, from, left, bottom, right), c.shift) << c.kind << " " << from;
    }
    // A region running off the image is cut to it; one wholly outside tells nothing.
    EXPECT_EQ(RiRegionLooksCombed(a, top, left - 1000, bottom, right), c.combed) << c.kind << " " << c.shift;
    EXPECT_EQ(RiRegionLooksCombed(a, a.height + 5, 0, a.height + 90, 200), 0);
    ImFreeArray(&a);
    ImFreeArray(&grey);
  }
  ImFreeArray(&scene.image);
}

TEST(RecCombed, ACameraTurnedOnItsSideKeepsItsFieldsInItsOwnRows) {
  // The camera's rows run down the upright scene: the plate is read with the frame turned a
  // quarter, and its fields are the camera's rows, the columns of the turned frame. Taken as
  // the turned frame's rows, the comb stays and the plate is lost.
  struct Case {
    int32_t plate_width, shift;
    uint32_t seed;
  } cases[] = {{90, 4, 8}, {110, 6, 9}, {130, 8, 8}};
  for (const Case& c : cases) {
    plate_scene::Options o;
    o.width = 480;
    o.height = 640;
    o.plate_width = c.plate_width;
    o.text = "PB 5678 TX";
    o.seed = c.seed;
    plate_scene::Scene scene = plate_scene::Render(o);
    const ImageArray& upright = scene.image;
    // Orientation 2 shows camera pixel (row h - 1 - x, column y) at working (x, y).
    const int32_t h = upright.width, w = upright.height;
    ImageArray camera = ImCreateArray(h, w, 1);
    ASSERT_TRUE(ImArrayValid(camera));
    for (int32_t y = 0; y < upright.height; ++y)
      for (int32_t x = 0; x < upright.width; ++x) camera.grey8[h - 1 - x][y] = upright.grey8[y][x];
    Comb(camera, c.shift);
    KorvaneImage* image = FromArray(camera);
    ImFreeArray(&camera);
    const Reading r = Recognise(image, "BG", KORVANE_CAPTURE_INTERLACED_FULL, KORVANE_ORIENTATION_90);
    EXPECT_EQ(r.text, "PB5678TX") << c.plate_width << " " << c.shift;
    // Where the characters lie in the camera's own frame.
    double top = 1e9, left = 1e9, bottom = -1, right = -1;
    for (int i = 0; i < 4; ++i) {
      top = std::min(top, h - 1 - scene.text_columns[i]);
      bottom = std::max(bottom, h - 1 - scene.text_columns[i]);
      left = std::min(left, scene.text_rows[i]);
      right = std::max(right, scene.text_rows[i]);
    }
    EXPECT_TRUE(OnThePlate(r, int32_t(top), int32_t(left), int32_t(bottom), int32_t(right)))
        << c.plate_width << " " << c.shift << ": " << r.top << "," << r.left << " .. " << r.bottom << "," << r.right;
    ImFreeArray(&scene.image);
    KorvaneDestroyImage(image);
  }
}
