// The recognise call and its result on an engine started in-process over the syntax
// fixture modules: the checks of the call, the passes of the main loop, the ranking of
// readings and areas, the getters and the recognition-input log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/data_object.h"
#include "api/frame.h"
#include "env/du.h"
#include "image/image_handle.h"
#include "korvane.h"
#include "modload/cs.h"
#include "readimage/area_readings.h"
#include "readimage/context.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"
#include "readimage/sg_graph.h"
#include "settings/settings.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"

namespace fs = std::filesystem;

namespace {

// Exercises recognition at two levels. Some tests run the whole call on small flat images and
// inspect the passes, return codes and log files it leaves; others hand the gain, candidate and
// ranking routines structures built here and check the numbers. Settings, Data and Image hold
// engine handles for the length of a test, while Reading and Area build heap-owned readings that
// Areas or a data handle later releases. Filled plants such readings as a finished result, so the
// getters can be tested without recognising anything. Variables set by a test are shared process
// state, which the Rec fixture clears afterwards.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

class Rec : public testing::Test {
 protected:
  // Runs after the test body's locals are destroyed, so variables such as the log switches stay
  // set until then and do not reach the next test.
  void TearDown() override { DuEnvClear(); }
};

// Owns one settings handle for the scope of a test. Passing null leaves the country list unset,
// which the order test uses to get settings whose recognition context cannot be built.
struct Settings {
  KorvaneSettings s = nullptr;
  explicit Settings(const char* countries = "D,XA") {
    KorvaneCreateSettings("rec", &s);
    if (countries) KorvaneSetCountries(s, countries);
  }
  ~Settings() { KorvaneDestroySettings(s); }
};

struct Data {
  KorvaneData d = nullptr;
  Data() { KorvaneCreateData(&d); }
  ~Data() { KorvaneDestroyData(d); }
};

// Owns one image handle. The first constructor makes a flat 8-bit picture of one value, the second
// takes the caller's 16-bit samples. In the first the pixel buffer dies with the constructor, so
// nothing may rely on it later.
struct Image {
  KorvaneImage* i = nullptr;
  Image(int32_t height, int32_t width, uint8_t value = 128) {
    std::vector<uint8_t> pixels(size_t(height) * width, value);
    KorvaneCreateImage(pixels.data(), height, width, 1, 1, &i);
  }
  Image(int32_t height, int32_t width, const std::vector<uint16_t>& pixels) {
    KorvaneCreateImage(pixels.data(), height, width, 4, 1, &i);
  }
  ~Image() { KorvaneDestroyImage(i); }
};

// Each call has several things wrong at once, so the code returned shows which check comes first:
// the initialised flag, then the settings, the data, the context, and last the images with their
// count and size.
TEST_F(Rec, RecogniseChecksInOrder) {
  Settings s;
  Data d;
  // One column wider than the 640 set below, so this image fails on its size alone.
  Image wrong(480, 641);
  ASSERT_EQ(KorvaneSetImageSize(s.s, 480, 640), KORVANE_RETURN_OK);

  // The flag belongs to the whole process. It has to go back to 1 before the next checks, or every
  // later recognition would stop at the first test.
  KorvaneSetInitializedFlag(0);
  EXPECT_EQ(KorvaneRecognize(nullptr, nullptr), KORVANE_RETURN_LIB_NOT_INITIALIZED);
  KorvaneSetInitializedFlag(1);
  EXPECT_EQ(KorvaneRecognize(nullptr, nullptr), KORVANE_RETURN_ILLEGAL_SETTINGS);
  EXPECT_EQ(KorvaneRecognize(nullptr, d.d), KORVANE_RETURN_ILLEGAL_SETTINGS);
  EXPECT_EQ(KorvaneRecognize(s.s, nullptr), KORVANE_RETURN_ILLEGAL_DATA);

  // The context comes before the images: a list whose table cannot be built reports its
  // code even for a wrong image size or no image at all.
  Settings broken(nullptr);
  ASSERT_EQ(KorvaneSetImageSize(broken.s, 480, 640), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(broken.s, d.d), KORVANE_RETURN_INTERNAL_ERROR);
  ASSERT_EQ(KorvaneDataSetImage(d.d, wrong.i), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(broken.s, d.d), KORVANE_RETURN_INTERNAL_ERROR);
  // A failed build must not be marked valid, or the next call would go on with a context that is
  // not there.
  EXPECT_EQ(broken.s->context_valid, 0);

  // The settings are good this time, so the call gets as far as the size test, where 480 x 641
  // does not match 480 x 640.
  EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
  Data empty;
  EXPECT_EQ(KorvaneRecognize(s.s, empty.d), KORVANE_RETURN_NO_IMAGE);
  EXPECT_EQ(s.s->context_valid, 1);  // built before the image count was tested

  // A size of -1 by -1 lifts the restriction: the image of 641 columns that was refused above is
  // now recognised with the same handles.
  ASSERT_EQ(KorvaneSetImageSize(s.s, -1, -1), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
}

// A reference frame whose transform cannot be made (all corners in one point) fails the
// recognition instead of running it without the frame.
TEST_F(Rec, ContextPartThatCannotBeMadeIsReported) {
  Settings s;
  Data d;
  Image image(480, 640);
  // The size agrees with the image, so the reference frame is the only thing left that can make
  // the first recognition fail.
  ASSERT_EQ(KorvaneSetImageSize(s.s, 480, 640), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetReferenceFrame(s.s, 100, 100, 100, 100, 100, 100, 100, 100, 140, 420), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneDataSetImage(d.d, image.i), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OUT_OF_MEMORY);
  EXPECT_EQ(s.s->context_valid, 0);
  EXPECT_EQ(d.d->result, nullptr);  // a failure before the result step keeps the data as it was
  // Four distinct corners on the same settings handle. The earlier failure is not remembered: the
  // next recognition builds the context again and this time has a reference to keep.
  ASSERT_EQ(KorvaneSetReferenceFrame(s.s, 100, 150, 90, 450, 300, 470, 310, 140, 140, 420), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  EXPECT_EQ(s.s->context_valid, 1);
  ASSERT_NE(s.s->context->reference, nullptr);
}

// Null array, count and single handles are checked separately. A null array with count 0 reports
// the image, not the count, so the array is looked at first; counts from 1 to 20 pass that test, 0
// and 21 do not.
TEST_F(Rec, SettingImagesChecksCountAndHandles) {
  Data d;
  Image a(40, 60), b(40, 60);
  KorvaneImage* two[2] = {a.i, b.i};
  KorvaneImage* many[21];
  // The same handle fills all the places, and the case with 20 of them is accepted, so attaching
  // one image several times is allowed.
  for (auto& m : many) m = a.i;
  struct Case {
    KorvaneImage* const* images;
    int32_t count;
    KorvaneReturnCode code;
  } cases[] = {
      {two, 0, KORVANE_RETURN_ILLEGAL_NR_IMAGES},   {many, 21, KORVANE_RETURN_ILLEGAL_NR_IMAGES},
      {nullptr, 0, KORVANE_RETURN_ILLEGAL_IMAGE},   {nullptr, 2, KORVANE_RETURN_ILLEGAL_IMAGE},
      {many, 20, KORVANE_RETURN_OK},                {two, 2, KORVANE_RETURN_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(KorvaneDataSetImages(d.d, c.images, c.count), c.code) << c.count;
  // Holds because the last accepted case attached two images. Reordering the table would change
  // this count and the handle expected below.
  EXPECT_EQ(d.d->image_count, 2);
  KorvaneImage* with_null[2] = {a.i, nullptr};
  // The list is refused as a whole: a null in the second place must leave the two images of the
  // earlier call attached, not replace the first and then stop.
  EXPECT_EQ(KorvaneDataSetImages(d.d, with_null, 2), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(d.d->images[1], b.i);  // nothing changed
  EXPECT_EQ(KorvaneDataSetImage(d.d, nullptr), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(KorvaneDataSetImage(nullptr, a.i), KORVANE_RETURN_ILLEGAL_DATA);
  EXPECT_EQ(KorvaneDestroyData(nullptr), KORVANE_RETURN_OK);
}

TEST_F(Rec, DestroyedImageStillAttachedIsRefused) {
  Settings s;
  Data d;
  Image keep(40, 60);
  KorvaneImage* gone = nullptr;
  std::vector<uint8_t> pixels(40 * 60, 7);
  ASSERT_EQ(KorvaneCreateImage(pixels.data(), 40, 60, 1, 1, &gone), KORVANE_RETURN_OK);
  KorvaneImage* both[2] = {keep.i, gone};
  ASSERT_EQ(KorvaneDataSetImages(d.d, both, 2), KORVANE_RETURN_OK);
  // Recognising once with both images alive shows that they are acceptable, so the refusal further
  // down can only come from the destroyed one.
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneDestroyImage(gone), KORVANE_RETURN_OK);
  // A new image may take the freed address; it is still not the image that was attached.
  Image newcomer(40, 60);
  EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_ILLEGAL_IMAGE);
  // Attaching only the living image replaces the stale list, after which the same data handle
  // works again.
  ASSERT_EQ(KorvaneDataSetImage(d.d, keep.i), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
}

// The passes of a recognition as (image index, gain seen in a sample of 100).
TEST_F(Rec, PassesRunImageInnermostThenGainThenField) {
  // Has to be set before the recognition builds its context. It adds a gain of 1500 thousandths to
  // the plain gain of 1000, so two images make 2 x 2 = 4 passes.
  DuEnvSetInt("read_image.color_enhance_1", 1500);
  Settings s;
  Data d;
  Image first(48, 64, 100), second(48, 64, 200);
  KorvaneImage* both[2] = {first.i, second.i};
  ASSERT_EQ(KorvaneDataSetImages(d.d, both, 2), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  const RecognitionResult* r = d.d->result;
  ASSERT_EQ(r->pass_count, 4);
  const int32_t images[4] = {0, 1, 0, 1};
  // The plain gain leaves 100 and 200 as they are. At 1500 the first becomes 150, and the second
  // would be 300 and is clipped to 255.
  const int32_t samples[4] = {100, 200, 150, 255};
  for (int32_t p = 0; p < 4; ++p) {
    const RecognitionPass* pass = r->passes[p];
    EXPECT_EQ(pass->image_index, images[p]) << p;
    EXPECT_EQ(pass->field_mode, 0);
    // A pass refers to the attached image itself instead of a copy, also in the gained passes,
    // whose changed samples are found in pass->image.
    EXPECT_EQ(pass->source8, &d.d->images[images[p]]->array8);
    EXPECT_EQ(pass->image->grey8[10][10], samples[p]) << p;
    // The first gain needs no working image; the gained passes have their own.
    EXPECT_EQ(ImArrayValid(pass->working), p >= 2) << p;
  }
  ASSERT_EQ(r->image_count, 2);
  // The per-image lists regroup the same passes: image 0 has passes 0 and 2, image 1 has passes 1
  // and 3, which makes entry 1 of image 1 the overall pass 3.
  EXPECT_EQ(r->image_passes[0].count, 2);
  EXPECT_EQ(r->image_passes[1].passes[1], r->passes[3]);
}

// One image and one gain, so the second pass can only come from the capture type. Field modes 1
// and 2 are the two fields; the whole-frame passes of the test above carry mode 0.
TEST_F(Rec, InterlacedFramesGiveTwoFieldPasses) {
  Settings s;
  Data d;
  Image frame(48, 64);
  ASSERT_EQ(KorvaneSetImageCaptureType(s.s, KORVANE_CAPTURE_INTERLACED_FULL), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneDataSetImage(d.d, frame.i), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  ASSERT_EQ(d.d->result->pass_count, 2);
  EXPECT_EQ(d.d->result->passes[0]->field_mode, 1);
  EXPECT_EQ(d.d->result->passes[1]->field_mode, 2);
}

TEST_F(Rec, WideImageIsWorkedOnWithoutAReferenceFrame) {
  Settings s;
  Data d;
  std::vector<uint16_t> pixels(48 * 64, 3000);
  Image wide(48, 64, pixels);
  ASSERT_EQ(KorvaneDataSetImage(d.d, wide.i), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  ASSERT_EQ(d.d->result->pass_count, 1);
  const RecognitionPass* pass = d.d->result->passes[0];
  // The pass works on the 16-bit samples, so 3000 arrives unreduced, while source8 still points to
  // the image's 8-bit array for the steps that need one.
  EXPECT_EQ(pass->image->kind, 3);
  EXPECT_EQ(pass->image->grey16[5][5], 3000);
  EXPECT_EQ(pass->source8, &wide.i->array8);
}

// The gain is in thousandths and the product is cut off, not rounded: 201 at 500 gives 100.
// Results are held between 0 and the top of the depth, 255, 4095 or 65535 for kinds 1, 3 and 5. A
// gain of 2000000000 on 65535 does not fit 32 bits before the division, so a narrower product
// would wrap instead of clipping.
TEST(RecGain, GainIsClippedToTheDepth) {
  struct Case {
    int kind;
    int32_t gain;
    uint32_t sample, expected;
  } cases[] = {
      {1, 1500, 200, 255},  {1, 1500, 100, 150},      {1, 500, 201, 100},
      {3, 2000, 4000, 4095}, {5, 2000, 40000, 65535}, {5, 2000000000, 65535, 65535},
      {1, -1000, 90, 0},    {3, 1000000, 4095, 4095},
  };
  for (const Case& c : cases) {
    ImageArray a = ImCreateArray(2, 3, c.kind);
    ASSERT_TRUE(ImArrayValid(a));
    if (ImKindIs8Bit(c.kind))
      a.grey8[1][2] = static_cast<uint8_t>(c.sample);
    else
      a.grey16[1][2] = static_cast<uint16_t>(c.sample);
    RiApplyGain(a, c.gain);
    const uint32_t got = ImKindIs8Bit(c.kind) ? a.grey8[1][2] : a.grey16[1][2];
    EXPECT_EQ(got, c.expected) << c.kind << " " << c.gain << " " << c.sample;
    ImFreeArray(&a);
  }
  // A colour array has three planes and the gain must reach each one: at 1500, red 200 clips to
  // 255, green 100 gives 150 and blue 10 gives 15.
  ImageArray colour = ImCreateArray(1, 1, 2);
  colour.red8[0][0] = 200;
  colour.green8[0][0] = 100;
  colour.blue8[0][0] = 10;
  RiApplyGain(colour, 1500);
  EXPECT_EQ(colour.red8[0][0], 255);
  EXPECT_EQ(colour.green8[0][0], 150);
  EXPECT_EQ(colour.blue8[0][0], 15);
  ImFreeArray(&colour);
}

// The list starts with the plain gain 1000 whatever the variables say. The first enhance value is
// left unset here and so takes no place, and the other two follow in numbered order, not sorted by
// size.
TEST_F(Rec, GainListTakesTheNonZeroEnhanceValuesInOrder) {
  DuEnvSetInt("read_image.color_enhance_2", 1300);
  DuEnvSetInt("read_image.color_enhance_3", 700);
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  ASSERT_NE(c, nullptr);
  int32_t gains[4];
  ASSERT_EQ(RiGainList(c, gains), 3);
  EXPECT_EQ(gains[0], 1000);
  EXPECT_EQ(gains[1], 1300);
  EXPECT_EQ(gains[2], 700);
  RiDestroyContext(c);
}

TEST_F(Rec, PredominantCountryOutlivesTheVariable) {
  ASSERT_EQ(KorvaneEnvSet("readimage.predominant_country", "XA"), KORVANE_RETURN_OK);
  RecognitionContext* c = nullptr;
  // The context has to keep its own text. The variable is then replaced by a longer value and a
  // shorter one, either of which could move or overwrite the storage that a borrowed pointer would
  // refer to.
  RiCreateContext(&c);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(KorvaneEnvSet("readimage.predominant_country", "A_MUCH_LONGER_REPLACEMENT_TEXT"), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneEnvSet("readimage.predominant_country", "D"), KORVANE_RETURN_OK);
  EXPECT_STREQ(c->predominant_country, "XA");
  RiDestroyContext(c);
}

// A pass over a 640 x 480 image without candidates, for the candidate routines.
struct Pass {
  // The pass below points into this same object, at source and context, so a Pass must stay where
  // it was built and must not be copied.
  ImageArray source = ImCreateClearedArray(480, 640, 1);
  RecognitionContext* context = nullptr;
  RecognitionPass pass{};
  Pass() {
    RiCreateContext(&context);
    pass.context = context;
    pass.source8 = &source;
    pass.image = &source;
    // The pass uses the source directly. Marking the working image invalid says that there is no
    // second array to release.
    pass.working = kImInvalidArray;
  }
  ~Pass() {
    // Each candidate first gives up what it owns, then the array that holds them goes. The array
    // comes from RiInsertCandidate and is released with free, so it has to be allocated with the
    // malloc family.
    for (int32_t i = 0; i < pass.candidate_count; ++i) RiFreeCandidate(&pass.candidates[i]);
    std::free(pass.candidates);
    RiDestroyContext(context);
    ImFreeArray(&source);
  }
};

TEST_F(Rec, CandidatesInsertedInTheMiddleAreRenumbered) {
  Pass p;
  for (int32_t i = 0; i < 3; ++i)
    ASSERT_EQ(RiInsertCandidate(&p.pass, -1, p.context, 10 * i, 10 * i + 9, 0, 99, 400, 20, 1, 1, 0), 0);
  // Position -1 appends, while position 1 inserts before the candidate now at index 1. The tops 0,
  // 10, 20 become 0, 200, 10, 20, and the two that moved up need new index values.
  ASSERT_EQ(RiInsertCandidate(&p.pass, 1, p.context, 200, 239, 300, 399, 500, 22, 2, 1, 1), 0);
  ASSERT_EQ(p.pass.candidate_count, 4);
  const int32_t tops[4] = {0, 200, 10, 20};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.pass.candidates[i].index, i);
    EXPECT_EQ(p.pass.candidates[i].top, tops[i]);
    // Inserting may move the array, so the link back to the pass is checked in every element and
    // not only in the new one.
    EXPECT_EQ(p.pass.candidates[i].pass, &p.pass);
  }
  const RecognitionCandidate& c = p.pass.candidates[1];
  EXPECT_EQ(c.box.left, 300);
  // Both ends of the box are included: columns 300 to 399 make a width of 100 and rows 200 to 239
  // a height of 40.
  EXPECT_EQ(c.box.width, 100);
  EXPECT_EQ(c.box.height, 40);
  EXPECT_EQ(c.quad.br_y, 239);
  EXPECT_EQ(c.quad.br_x, 399);
  EXPECT_EQ(c.frame_scales[0], -1);
  EXPECT_FALSE(ImArrayValid(c.crop));
}

TEST_F(Rec, AnAreaKeepsTheConfidenceItsRegionWasInsertedWith) {
  // Reading a region overwrites its area confidence; the ranking still weighs how
  // plate-like the segmentation found it.
  Pass p;
  ASSERT_EQ(RiInsertCandidate(&p.pass, -1, p.context, 10, 49, 10, 109, 437, 20, 1, 1, 0), 0);
  EXPECT_EQ(p.pass.candidates[0].segment_confidence, 437);
  // Does by hand what a reading does to the candidate, so that the two confidences differ when the
  // area is built and it can be seen which one went where.
  p.pass.candidates[0].area_confidence = 1000;
  RecognitionArea area{};
  RiBuildArea(&p.pass, 0, 0, &p.pass.candidates[0], &area, p.context);
  EXPECT_EQ(area.confidence, 1000);
  EXPECT_EQ(area.segment_confidence, 437);
  EXPECT_EQ(area.reading_count, 0);
}

// The box grows by three tenths of its size on each side. For rows 50 to 89 and columns 50 to 149
// that is 12 rows and 30 columns, which gives rows 38 to 101 and columns 20 to 179.
TEST_F(Rec, WideningNeedsRoomAndHappensOnce) {
  Pass p;
  ASSERT_EQ(RiInsertCandidate(&p.pass, -1, p.context, 10, 49, 10, 109, 0, 20, 1, 1, 0), 0);
  ASSERT_EQ(RiInsertCandidate(&p.pass, -1, p.context, 50, 89, 50, 149, 0, 20, 1, 1, 0), 0);
  // The same box as the one before and differing only in the last argument, which marks it as
  // already widened; that alone makes it refused.
  ASSERT_EQ(RiInsertCandidate(&p.pass, -1, p.context, 50, 89, 50, 149, 0, 20, 1, 1, 1), 0);
  int32_t top, bottom, left, right;
  EXPECT_EQ(RiIsWidenable(&p.pass.candidates[0], p.source, &top, &bottom, &left, &right), 0);
  // The first box starts at row 10 and would need to start at 10 - 12 = -2, outside the image. The
  // widened box is still written out when the answer is no, so callers must test the return value
  // before using it.
  EXPECT_EQ(top, -2);
  ASSERT_EQ(RiIsWidenable(&p.pass.candidates[1], p.source, &top, &bottom, &left, &right), 1);
  EXPECT_EQ(top, 38);
  EXPECT_EQ(bottom, 101);
  EXPECT_EQ(left, 20);
  EXPECT_EQ(right, 179);
  EXPECT_EQ(RiIsWidenable(&p.pass.candidates[2], p.source, &top, &bottom, &left, &right), 0);
}

// ---- Readings and areas built by hand ----

SyntaxOrderedSymbol Symbol(int32_t text_index, int32_t record) {
  SyntaxOrderedSymbol s{};
  s.text_index = text_index;
  s.record = record;
  return s;
}

int32_t Country(const char* code) {
  // Stays -1 if the registry writes nothing, and -1 is also the value the getter test uses for a
  // reading without a country.
  int32_t index = -1;
  CsCountryIndex(code, &index);
  return index;
}

// A reading whose characters are the letters of text at records 0, 1, ...
PlateReading Reading(const char* text, int32_t confidence, int32_t country) {
  // Characters only point to their position entries, so these must outlive every reading. One
  // static table serves them all, since each call writes the same values again; a text may
  // therefore have 16 characters at most.
  static SyntaxOrderedSymbol symbols[16];
  for (int32_t i = 0; i < 16; ++i) symbols[i] = Symbol(i, i);
  PlateReading r{};
  // Text, symbols and characters are allocated separately and belong to the reading. They are
  // released through RiFreeReading, or with the area through RiFreeAreaReadings.
  r.text = strdup(text);
  r.symbols = strdup(text);
  r.confidence = confidence;
  r.country = country;
  r.position_count = static_cast<int32_t>(std::strlen(text));
  r.characters = static_cast<PlateCharacter*>(std::calloc(r.position_count, sizeof(PlateCharacter)));
  for (int32_t i = 0; i < r.position_count; ++i) {
    r.characters[i].symbol = text[i];
    r.characters[i].position = &symbols[i];
  }
  // The values after the first are width, height, left, top, right and bottom, with both ends
  // included: left 100 and width 100 give right 199, top 100 and height 20 give bottom 119. The
  // boxes in the tables below follow the same order and must agree in the same way.
  r.location = ImageComponent{0, 100, 20, 100, 100, 199, 119, nullptr};
  return r;
}

// Moves readings into a heap array. The structures are copied with their pointers, so the area
// becomes the owner and the caller's copies must not be freed as well. Without readings the
// pointer stays null.
RecognitionArea Area(int32_t image, int32_t confidence, std::vector<PlateReading> readings) {
  RecognitionArea a{};
  a.image_index = image;
  a.confidence = confidence;
  a.reading_count = static_cast<int32_t>(readings.size());
  if (!readings.empty()) {
    a.readings = static_cast<PlateReading*>(std::calloc(readings.size(), sizeof(PlateReading)));
    for (size_t i = 0; i < readings.size(); ++i) a.readings[i] = readings[i];
  }
  return a;
}

// Releases the readings of all its areas at the end of the scope, in whatever order the ranking
// has left them.
struct Areas {
  std::vector<RecognitionArea> a;
  ~Areas() {
    for (auto& x : a) RiFreeAreaReadings(&x);
  }
};

// Short texts lose confidence when ranked. From 800, four characters keep 85 percent and get 680,
// five keep 95 percent and get 760, and seven keep all of it. A null context is accepted.
TEST_F(Rec, RowPenaltyByCharacterCount) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"AB12", 680}, {"AB123", 760}, {"AB12345", 800}};
  for (const Case& c : cases) {
    Areas areas;
    areas.a.push_back(Area(0, 1000, {Reading(c.text, 800, Country("D"))}));
    ASSERT_EQ(RiRankReadings(&areas.a[0], nullptr), 0);
    EXPECT_EQ(areas.a[0].readings[0].confidence, c.expected) << c.text;
  }
}

TEST_F(Rec, RankingSortsAndGenericReadingsGiveWay) {
  Areas areas;
  // The texts have seven characters, so the row penalty takes nothing away and the order comes
  // from the confidences given here.
  areas.a.push_back(Area(0, 1000,
                         {Reading("AAA1111", 700, Country("D")), Reading("BBB2222", 900, Country("XA")),
                          Reading("CCC3333", 800, Country("D"))}));
  ASSERT_EQ(RiRankReadings(&areas.a[0], nullptr), 0);
  EXPECT_STREQ(areas.a[0].readings[0].text, "BBB2222");
  EXPECT_STREQ(areas.a[0].readings[1].text, "CCC3333");
  EXPECT_STREQ(areas.a[0].readings[2].text, "AAA1111");
  // A reading has to be above the limit to stay. All three are above 0, so this call drops
  // nothing; the next one, at 750, removes the reading of 700.
  RiDropWeakReadings(0, &areas.a[0]);
  EXPECT_EQ(areas.a[0].reading_count, 3);
  RiDropWeakReadings(750, &areas.a[0]);
  ASSERT_EQ(areas.a[0].reading_count, 2);
  EXPECT_STREQ(areas.a[0].readings[1].text, "CCC3333");
}

// Dropping must look at every entry and close the gaps, not cut the list at the first weak one.
// With limit 300 the readings of 0 and exactly 300 go, and those of 900 and 800 move together in
// their old order.
TEST_F(Rec, DroppingKeepsStrongReadingsOfAnUnsortedList) {
  Areas areas;
  areas.a.push_back(Area(0, 1000,
                         {Reading("AAA1111", 0, Country("D")), Reading("BBB2222", 900, Country("D")),
                          Reading("CCC3333", 300, Country("D")), Reading("DDD4444", 800, Country("D"))}));
  RiDropWeakReadings(300, &areas.a[0]);
  ASSERT_EQ(areas.a[0].reading_count, 2);
  EXPECT_STREQ(areas.a[0].readings[0].text, "BBB2222");
  EXPECT_STREQ(areas.a[0].readings[1].text, "DDD4444");
  // A limit equal to the last confidences removes these too. An emptied list has to leave a null
  // pointer along with its zero count, as the calls below then work on it.
  RiDropWeakReadings(900, &areas.a[0]);
  EXPECT_EQ(areas.a[0].reading_count, 0);
  EXPECT_EQ(areas.a[0].readings, nullptr);
  // Nothing to rank or drop.
  EXPECT_EQ(RiRankReadings(&areas.a[0], nullptr), 0);
  RiDropWeakReadings(0, &areas.a[0]);
  RiHalveFloridaTie(&areas.a[0]);
}

// Text closer to the left or right edge than half a character may be cut off, so its confidence
// becomes 0. The image has columns 0 to 639, so with a margin of 10 a box may start at column 10
// and end at 629, but not at 9 or 630.
TEST_F(Rec, ReadingsAtTheImageEdgeAndOfOtherCountriesGiveWay) {
  Pass p;
  ASSERT_EQ(RiInsertCandidate(&p.pass, -1, p.context, 100, 139, 0, 99, 500, 20, 1, 1, 0), 0);
  struct Case {
    int32_t left, right;
    const char* edge_test;  // the variable's value, or null
    int32_t expected;
  } cases[] = {
      {9, 100, nullptr, 0},   {10, 100, nullptr, 800}, {100, 629, nullptr, 800},
      {100, 630, nullptr, 0}, {0, 100, "0", 800},      {0, 100, "1", 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or a value set by an earlier one would still be in force for those
    // that test the default.
    DuEnvClear();
    // The context exists already and the setting still takes effect, so it is looked up while
    // ranking. 0 switches the test off; 1 gives the same result as leaving it unset.
    if (c.edge_test) DuEnvSetInt("ENV_RI_OPTION_CLOSE_TO_EDGE_TEST", std::atoi(c.edge_test));
    Areas areas;
    PlateReading r = Reading("AB12345", 800, Country("D"));
    // The candidate leads to its pass and from there to the image, whose width the right-hand
    // margin is measured from.
    r.candidate = &p.pass.candidates[0];
    r.mean_char_width = 1900;  // half a character: 10 pixels
    r.location.left = c.left;
    r.location.right = c.right;
    areas.a.push_back(Area(0, 1000, {r}));
    ASSERT_EQ(RiRankReadings(&areas.a[0], p.context), 0);
    EXPECT_EQ(areas.a[0].readings[0].confidence, c.expected) << c.left << " " << c.right;
  }

  // A predominant country's reading silences the others.
  std::free(p.context->predominant_country);
  p.context->predominant_country = strdup("XA");
  Areas areas;
  areas.a.push_back(Area(0, 1000, {Reading("AB12345", 900, Country("D")), Reading("CD45678", 700, Country("XA"))}));
  ASSERT_EQ(RiRankReadings(&areas.a[0], p.context), 0);
  // The XA reading wins with 700 against 900, because the other one is set to 0 before the sort.
  EXPECT_STREQ(areas.a[0].readings[0].text, "CD45678");
  EXPECT_EQ(areas.a[0].readings[1].confidence, 0);
  // Unknown to the registry: nothing is predominant.
  std::free(p.context->predominant_country);
  p.context->predominant_country = strdup("NOWHERE");
  Areas other;
  other.a.push_back(Area(0, 1000, {Reading("AB12345", 900, Country("D")), Reading("CD45678", 700, Country("XA"))}));
  ASSERT_EQ(RiRankReadings(&other.a[0], p.context), 0);
  EXPECT_EQ(other.a[0].readings[0].confidence, 900);
  EXPECT_EQ(other.a[0].readings[1].confidence, 700);
}

// The same text from another image does not rank by its confidence: X with 850 stays behind Y with
// 700, because X already leads with 900 from the first image. All three still count as plates.
TEST_F(Rec, DuplicateFromAnotherImageDoesNotPassAnotherPlate) {
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  Areas areas;
  areas.a.push_back(Area(0, 1000, {Reading("X", 900, Country("D"))}));  // A
  areas.a.push_back(Area(0, 1000, {Reading("Y", 700, Country("D"))}));  // C
  areas.a.push_back(Area(1, 1000, {Reading("X", 850, Country("D"))}));  // B
  int32_t plates = 0, recognized = 0;
  RiRankAreas(areas.a.data(), 3, c, &plates, &recognized);
  // The single letter keeps its 900, so the row penalty for short texts belongs to RiRankReadings
  // and is not taken here.
  EXPECT_EQ(areas.a[0].readings[0].confidence, 900);
  EXPECT_EQ(areas.a[1].readings[0].confidence, 700);
  EXPECT_EQ(areas.a[2].readings[0].confidence, 850);
  EXPECT_EQ(plates, 3);
  EXPECT_EQ(recognized, 3);
  RiDestroyContext(c);
}

TEST_F(Rec, EveryPlateOfTheRankingHasAReading) {
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  Areas areas;
  areas.a.push_back(Area(0, 1000, {Reading("X", 900, Country("D"))}));
  areas.a.push_back(Area(0, 300, {}));
  areas.a.push_back(Area(1, 1000, {Reading("X", 850, Country("D"))}));
  areas.a.push_back(Area(0, 900, {}));
  int32_t plates = 0, recognized = 0;
  RiRankAreas(areas.a.data(), 4, c, &plates, &recognized);
  // Plates are counted from the front of the ranked areas and the getters index them in that
  // order, so an area without readings among them would leave a plate index with nothing to
  // return.
  ASSERT_EQ(plates, 2);
  EXPECT_EQ(recognized, 3);
  for (int32_t i = 0; i < plates; ++i) EXPECT_GT(areas.a[i].reading_count, 0) << i;
  // Behind the two plates the empty areas are sorted by their own confidence, so the 900 that was
  // entered last comes before the 300.
  EXPECT_EQ(areas.a[2].confidence, 900);  // the areas without readings keep their own order
  EXPECT_EQ(areas.a[3].confidence, 300);
  RiDestroyContext(c);
}

TEST_F(Rec, AreaRanking) {
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  Areas areas;
  areas.a.push_back(Area(0, 1000, {}));
  areas.a.push_back(Area(0, 600, {Reading("AB123", 700, Country("D"))}));
  areas.a.push_back(Area(0, 700, {Reading("CD456", 900, Country("XA"))}));
  // Having a reading outweighs the area confidence: 600 with a reading goes before 1000 without
  // one. The second call swaps the arguments to show that the comparison does not favour its first
  // one.
  EXPECT_TRUE(RiAreaIsBetter(c, &areas.a[1], &areas.a[0]));
  EXPECT_FALSE(RiAreaIsBetter(c, &areas.a[0], &areas.a[1]));
  EXPECT_TRUE(RiAreaIsBetter(c, &areas.a[2], &areas.a[1]));
  // A predominant country ranks first whatever the confidence.
  std::free(c->predominant_country);
  c->predominant_country = strdup("D");
  // The D area now wins with a reading of 700 against 900; two lines up, without a predominant
  // country, the same pair was decided the other way.
  EXPECT_TRUE(RiAreaIsBetter(c, &areas.a[1], &areas.a[2]));
  RiDestroyContext(c);
}

TEST_F(Rec, TheTallerOfTwoStackedLinesRanksFirst) {
  // A city line (small characters) over the registration: the registration's area ranks
  // first although the city line reads with more confidence, as long as the registration
  // reads with the city line's confidence shared by the height ratio (at least half of it,
  // never less than a third). Lines side by side, far apart or of about one height keep the
  // confidence order.
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  struct Case {
    const char* what;
    ImageComponent small, tall;
    int32_t small_confidence, tall_confidence;
    bool tall_first;
  } cases[] = {
      {"city line over the registration", {0, 100, 15, 150, 100, 249, 114, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 300, true},
      {"registration reads too weakly", {0, 100, 15, 150, 100, 249, 114, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 180, false},
      {"registration 2.67 times as tall, 37 % of the confidence", {0, 100, 15, 150, 100, 249, 114, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 188, true},
      {"band of tiny print, registration under half its confidence", {0, 80, 9, 160, 110, 239, 118, nullptr},
       {0, 260, 32, 70, 124, 329, 155, nullptr}, 433, 203, true},
      {"four times as tall counts as three", {0, 80, 8, 160, 111, 239, 118, nullptr},
       {0, 260, 32, 70, 124, 329, 155, nullptr}, 600, 199, false},
      {"four times as tall, a third of the confidence", {0, 80, 8, 160, 111, 239, 118, nullptr},
       {0, 260, 32, 70, 124, 329, 155, nullptr}, 600, 200, true},
      {"line under the registration", {0, 100, 15, 150, 170, 249, 184, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 700, 400, true},
      {"far above", {0, 100, 15, 150, 20, 249, 34, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 300, false},
      // Bars of a grille or bumper strip read as a tall line above the registration: further
      // from it than the registration's own height, but closer than their height.
      {"a little under its own height below", {0, 100, 15, 150, 174, 249, 188, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 300, true},
      {"its own height below", {0, 100, 15, 150, 175, 249, 189, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 300, false},
      {"twice its height under tall bars", {0, 100, 15, 150, 190, 249, 204, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 300, false},
      {"side by side", {0, 100, 15, 400, 130, 499, 144, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 300, false},
      {"about one height", {0, 100, 30, 150, 80, 249, 109, nullptr},
       {0, 260, 40, 70, 120, 329, 159, nullptr}, 500, 300, false},
  };
  // The limit is the small line's confidence divided by the height ratio: 40 rows over 15 turn 500
  // into 187.5, so 188 is enough and 180 is not. A ratio of four counts as three, so 600 asks for
  // 200 and 199 fails. For distance, fewer rows than the small line's height may lie between the
  // two: 14 rows for a line of 15 pass, 15 do not.
  for (const Case& k : cases) {
    Areas areas;
    PlateReading small = Reading("SALVADOR", k.small_confidence, Country("D"));
    small.location = k.small;
    PlateReading tall = Reading("ABC1234", k.tall_confidence, Country("D"));
    tall.location = k.tall;
    areas.a.push_back(Area(0, 1000, {small}));
    areas.a.push_back(Area(0, 1000, {tall}));
    EXPECT_EQ(RiTallerLine(&areas.a[1].readings[0], &areas.a[0].readings[0]), k.tall_first ? 1 : 0) << k.what;
    // The comparison is signed: exchanging the arguments gives -1 instead of 1, and a pair the
    // rule does not cover gives 0 both ways.
    EXPECT_EQ(RiTallerLine(&areas.a[0].readings[0], &areas.a[1].readings[0]), k.tall_first ? -1 : 0) << k.what;
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, k.tall_first ? "ABC1234" : "SALVADOR") << k.what;
  }
  // Grille bars over the plate read as one letter again and again are as tall as the bars:
  // the line of small characters keeps its place.
  for (const char* bars : {"XXXXXXI", "I1I1L1I"}) {
    PlateReading small = Reading("SALVADOR", 500, Country("D"));
    small.location = {0, 100, 15, 150, 100, 249, 114, nullptr};
    PlateReading tall = Reading(bars, 300, Country("D"));
    tall.location = {0, 260, 40, 70, 120, 329, 159, nullptr};
    Areas areas;
    areas.a.push_back(Area(0, 1000, {small}));
    areas.a.push_back(Area(0, 1000, {tall}));
    EXPECT_EQ(RiTallerLine(&areas.a[1].readings[0], &areas.a[0].readings[0]), 0) << bars;
    EXPECT_EQ(RiTallerLine(&areas.a[0].readings[0], &areas.a[1].readings[0]), 0) << bars;
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, "SALVADOR") << bars;
  }
  // A third area of middling confidence elsewhere in the picture does not keep the city line
  // ahead of its registration: registration, then the other, then the city line.
  Areas three;
  PlateReading tall = Reading("ABC1234", 300, Country("D"));
  tall.location = {0, 260, 40, 70, 120, 329, 159, nullptr};
  PlateReading other = Reading("MERCI", 334, Country("D"));
  // 40 rows against 30 is a ratio of 1.33, too little for the height rules, so this reading meets
  // the registration on confidence alone.
  other.location = {0, 80, 30, 500, 400, 579, 429, nullptr};  // not twice as small as the registration
  PlateReading small = Reading("SALVADOR", 319, Country("D"));
  small.location = {0, 100, 15, 150, 100, 249, 114, nullptr};
  three.a.push_back(Area(0, 1000, {tall}));
  three.a.push_back(Area(0, 1000, {other}));
  three.a.push_back(Area(0, 1000, {small}));
  int32_t plates = 0, recognized = 0;
  RiRankAreas(three.a.data(), 3, c, &plates, &recognized);
  // By confidence alone the order would be 334, 319, 300. The stacked pair changes places, since
  // 319 shared by 40 over 15 asks for only 120, and the reading of 334 keeps the first place. Such
  // pairwise rules need not form one consistent order, which is why three areas are tried and not
  // only two.
  EXPECT_STREQ(three.a[0].readings[0].text, "MERCI");
  EXPECT_STREQ(three.a[1].readings[0].text, "ABC1234");
  EXPECT_STREQ(three.a[2].readings[0].text, "SALVADOR");
  EXPECT_EQ(plates, 3);
  RiDestroyContext(c);
}

TEST_F(Rec, AReadingOfMuchTallerCharactersAnywhereRanksFirst) {
  // A badge or a label read with more confidence than the plate elsewhere in the picture:
  // the reading of characters at least twice as tall, no fewer of them and the label's
  // confidence shared by the height ratio (half of it at twice the height, a third at three
  // times or more) ranks first. Otherwise confidence decides.
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  struct Case {
    const char* what;
    const char* tall_text;
    int32_t tall_height, tall_confidence;
    bool tall_first;
  } cases[] = {
      {"plate beside a badge", "OZC8400", 44, 300, true},
      {"twice as tall exactly", "OZC8400", 40, 300, true},
      {"not quite twice as tall", "OZC8400", 39, 300, false},
      {"too weak", "OZC8400", 44, 245, false},
      {"2.2 times as tall, 49 % of the confidence", "OZC8400", 44, 270, true},
      {"three times as tall, a third of the confidence", "OZC8400", 60, 183, true},
      {"three times as tall, under a third", "OZC8400", 60, 182, false},
      {"four times as tall counts as three", "OZC8400", 80, 182, false},
      {"fewer characters", "OZC8", 44, 300, false},
      // Grille bars read as one letter: as tall as the bars, whatever the plate's height.
      {"a grille read as one letter", "XXXXXXI", 44, 300, false},
  };
  // The badge is 20 high with 548. At height 44 the ratio is 2.2 and the limit 249.1, so 245 fails
  // and 270 passes; at 60 a third is 182.67, so 183 passes and 182 fails. At 80 the ratio is still
  // taken as three. Height 39 misses twice the badge's, and OZC8 has four characters against five.
  for (const Case& k : cases) {
    Areas areas;
    PlateReading badge = Reading("MERCI", 548, Country("D"));
    // The two boxes share no columns, so the rule for stacked lines does not apply and the result
    // comes from the much-taller rule.
    badge.location = {0, 80, 20, 200, 600, 279, 619, nullptr};
    PlateReading plate = Reading(k.tall_text, k.tall_confidence, Country("D"));
    plate.location = {0, 300, k.tall_height, 500, 700, 799, 699 + k.tall_height, nullptr};
    areas.a.push_back(Area(0, 1000, {badge}));
    areas.a.push_back(Area(0, 1000, {plate}));
    EXPECT_EQ(RiMuchTallerReading(&areas.a[1].readings[0], &areas.a[0].readings[0]), k.tall_first ? 1 : 0) << k.what;
    // Unlike RiTallerLine this function answers only for its first argument, so the exchanged call
    // gives 0 and never -1 here.
    EXPECT_EQ(RiMuchTallerReading(&areas.a[0].readings[0], &areas.a[1].readings[0]), 0) << k.what;
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, k.tall_first ? k.tall_text : "MERCI") << k.what;
  }
  RiDestroyContext(c);
}

TEST_F(Rec, AMuchTallerPlateBeatsABadgeOfManyNarrowLetters) {
  // A model name or dealer badge of many narrow letters (strokes read as 'I', '1', 'L') holds
  // more characters than the plate beside it. A short plate's worth of characters three times
  // as tall, on a line at least as wide, still ranks first; shorter, lower or narrower
  // readings do not.
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  struct Case {
    const char* what;
    const char* text;
    int32_t height, width;
    bool plate_first;
  } cases[] = {
      {"seven characters beside ten", "OUG6157", 49, 194, true},
      {"three times as tall exactly", "OUG6157", 39, 194, true},
      {"not three times as tall", "OUG6157", 38, 194, false},
      {"narrower than the badge", "OUG6157", 49, 100, false},
      {"five characters", "OUG61", 49, 140, true},
      {"four characters", "OUG6", 49, 140, false},
  };
  // The badge has ten characters, is 13 high and 110 wide. To pass it with fewer characters a
  // plate needs at least five of them, a height of 3 x 13 = 39 and a width no smaller than 110:
  // height 38, width 100 and a four-character text each fail on one condition. Confidence is no
  // obstacle, as a third of 420 is 140.
  for (const Case& k : cases) {
    Areas areas;
    PlateReading badge = Reading("I1LII1LIJL", 420, Country("D"));
    badge.location = {0, 110, 13, 359, 194, 468, 206, nullptr};
    PlateReading plate = Reading(k.text, 346, Country("D"));
    plate.location = {0, k.width, k.height, 627, 572, 626 + k.width, 571 + k.height, nullptr};
    areas.a.push_back(Area(0, 1000, {badge}));
    areas.a.push_back(Area(0, 1000, {plate}));
    EXPECT_EQ(RiMuchTallerReading(&areas.a[1].readings[0], &areas.a[0].readings[0]), k.plate_first ? 1 : 0)
        << k.what;
    EXPECT_EQ(RiMuchTallerReading(&areas.a[0].readings[0], &areas.a[1].readings[0]), 0) << k.what;
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, k.plate_first ? k.text : "I1LII1LIJL") << k.what;
  }
  RiDestroyContext(c);
}

TEST_F(Rec, GrilleBarsReadAsStrokesTakeNoPlaceByTheirHeight) {
  // A radiator grille or barcode over the plate reads as a row of '1', 'I' and 'J' more than
  // twice as tall as the registration and nearly as surely: its height is the bars' and says
  // nothing. Taller lettering of real characters still goes first, stacked with the plate's
  // line or apart from it.
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  struct Case {
    const char* what;
    const char* text;
    int32_t left, top;
    bool taller_first;
  } cases[] = {
      {"bars over the plate", "J11111", 1060, 676, false},
      {"bars with one letter over the plate", "K1III", 1060, 676, false},
      {"bars apart from the plate", "J11111", 200, 100, false},
      {"lettering over the plate", "XL4711", 1060, 676, true},
      {"lettering apart from the plate", "XL4711", 200, 100, true},
  };
  // Height and confidence would let each of these texts win: 85 rows over 37 is a ratio of 2.3, so
  // 945 asks for about 411 and 903 is far above it. At the first position only 20 rows lie between
  // the boxes, fewer than the plate's 37, so the pair counts as stacked. What decides is how much
  // of the text is more than strokes.
  for (const Case& k : cases) {
    Areas areas;
    PlateReading plate = Reading("R6982", 945, Country("D"));
    plate.location = {0, 94, 37, 1057, 781, 1150, 817, nullptr};
    PlateReading taller = Reading(k.text, 903, Country("D"));
    taller.location = {0, 116, 85, k.left, k.top, k.left + 115, k.top + 84, nullptr};
    areas.a.push_back(Area(0, 1000, {taller}));
    areas.a.push_back(Area(0, 1000, {plate}));
    // These locals share their text and characters with the copies in areas, which own them, so
    // they are only compared here and not freed.
    const int stacked = RiTallerLine(&taller, &plate);
    const bool much = RiMuchTallerReading(&taller, &plate) != 0;
    // Either rule may put the taller reading first, the stacked one over the plate and the other
    // apart from it, so the test asks whether at least one of them does.
    EXPECT_EQ(stacked > 0 || much, k.taller_first) << k.what;
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, k.taller_first ? k.text : "R6982") << k.what;
  }
  RiDestroyContext(c);
}

TEST_F(Rec, ATallerReadingNeedsTheOthersConfidenceSharedByTheHeightRatio) {
  // Half the other's confidence at twice the height or less, a third at three times or more;
  // a reading of fewer than five characters (grille bars read as strokes) never gets below half.
  struct Case {
    const char* what;
    const char* text;
    int32_t height, confidence;
    bool enough;
  } cases[] = {
      {"as tall, as confident", "ABC1234", 20, 600, true},
      {"as tall, less confident: half counts at most", "ABC1234", 20, 299, false},
      {"twice as tall, half", "ABC1234", 40, 300, true},
      {"twice as tall, under half", "ABC1234", 40, 299, false},
      {"2.5 times as tall, two fifths", "ABC1234", 50, 240, true},
      {"2.5 times as tall, under two fifths", "ABC1234", 50, 239, false},
      {"five times as tall: a third", "ABC1234", 100, 200, true},
      {"five times as tall: under a third", "ABC1234", 100, 199, false},
      {"four strokes 2.5 times as tall, two fifths", "I1II", 50, 240, false},
      {"four strokes 2.5 times as tall, half", "I1II", 50, 300, true},
      {"five characters 2.5 times as tall", "AB-123", 50, 240, true},
  };
  // The label is 20 high with 600. At height 50 the ratio 2.5 gives a limit of 600 / 2.5 = 240; at
  // 100 the ratio is held at three and the limit is 200. At equal height it is still half, 300.
  // I1II has four characters, so it needs 300 even at 2.5 times the height.
  for (const Case& k : cases) {
    PlateReading label = Reading("CLEYSOM", 600, Country("D"));
    label.location = {0, 70, 20, 100, 100, 169, 119, nullptr};
    PlateReading tall = Reading(k.text, k.confidence, Country("D"));
    tall.location = {0, 200, k.height, 300, 400, 499, 399 + k.height, nullptr};
    EXPECT_EQ(RiConfidentForItsHeight(&tall, &label), k.enough) << k.what;
    // No area takes these two readings over, so each is freed here.
    RiFreeReading(&label);
    RiFreeReading(&tall);
  }
}

TEST_F(Rec, AReadingOfAPartOfAnotherReadingsPlateYields) {
  // A two-line plate read whole in one window ("BG" over "7401") and its lower line alone, more
  // surely, in another. The whole reading ranks first when the part's characters lie within its
  // plate box, it has more characters, one of those outside the part more than a stroke, and
  // at least half the part's confidence.
  struct Case {
    const char* what;
    const char* whole;
    int32_t whole_confidence;
    int32_t shift;  // columns the part's box is moved to the right
    bool whole_first;
  } cases[] = {
      {"lower line of a two-line plate", "BG7401", 260, 0, true},
      {"half the confidence", "BG7401", 156, 0, true},
      {"under half the confidence", "BG7401", 155, 0, false},
      {"only strokes beside the part", "II7401", 260, 0, false},
      {"no more characters", "BG74", 260, 0, false},
      {"part mostly beside the plate", "BG7401", 260, 60, false},
      {"part reaching past the whole's characters", "BG7401", 260, 13, true},
  };
  // Half of the part's 312 is 156, which is enough, and 155 is not. BG74 has four characters like
  // the part and so is not the fuller one. In II7401 the characters outside the part are only
  // strokes.
  for (const Case& k : cases) {
    PlateReading whole = Reading(k.whole, k.whole_confidence, Country("D"));
    whole.location = {0, 121, 60, 70, 455, 190, 514, nullptr};
    // This is the box the part has to lie in, columns 54 to 209. A shift of 13 moves the part's
    // right edge from 196 to 209, just inside; a shift of 60 takes it to 256, well beyond.
    whole.plate_location = {0, 156, 115, 54, 417, 209, 531, nullptr};
    for (int32_t i = 0; i < whole.position_count; ++i) {
      // Two characters on the upper line, the rest on the lower one.
      const int32_t x = (i < 2 ? 100 + 30 * i : 80 + 30 * (i - 2)) * 100, y = (i < 2 ? 460 : 495) * 100;
      // Corners are in hundredths of a pixel, as row and column pairs from top left round to
      // bottom left, 10 pixels to either side of the centre and 15 above and below. The first two
      // centres are on row 460, above the part's top row 469, and the others on row 495, inside
      // it.
      whole.characters[i].quad = ImQuadrangle{y - 1500, x - 1000, y - 1500, x + 1000, y + 1500, x + 1000, y + 1500,
                                              x - 1000};
    }
    PlateReading part = Reading("M017", 312, Country("D"));
    part.location = {0, 130, 53, 67 + k.shift, 469, 196 + k.shift, 521, nullptr};
    EXPECT_EQ(RiFullerReading(&whole, &part), k.whole_first ? 1 : 0) << k.what;
    EXPECT_EQ(RiFullerReading(&part, &whole), 0) << k.what;
    RecognitionContext* c = nullptr;
    RiCreateContext(&c);
    Areas areas;
    areas.a.push_back(Area(0, 1000, {part}));
    areas.a.push_back(Area(0, 1000, {whole}));
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, k.whole_first ? k.whole : "M017") << k.what;
    RiDestroyContext(c);
  }
}

TEST_F(Rec, ThePlateBoxGrowsToTheFoundFrame) {
  // Character frame hundredths: characters at rows 2000..5000, columns 3000..20000 of a grey
  // image 80 rows high. A found border takes the box to the image's first or last row; a frame
  // end takes a side out, at most half the characters' height (1500) beyond them; an end
  // inside the characters never shrinks the box.
  struct Case {
    const char* what;
    int32_t top_found, bottom_found, left, right;
    int32_t top, left_out, bottom, right_out;
  } cases[] = {
      {"no frame", 0, 0, -1, -1, 2000, 3000, 5000, 20000},
      {"top border", 1, 0, -1, -1, 0, 3000, 5000, 20000},
      {"bottom border", 0, 1, -1, -1, 2000, 3000, 7900, 20000},
      {"both borders and near ends", 1, 1, 20, 205, 0, 2000, 7900, 20500},
      {"ends far beside the text", 1, 1, 2, 400, 0, 1500, 7900, 21500},
      {"ends inside the text", 0, 0, 40, 150, 2000, 3000, 5000, 20000},
  };
  // The frame ends are given in pixels and the box in hundredths, with -1 for an end that was not
  // found. End 20 moves the left side from 3000 to 2000. End 2 would ask for 200 but is held at
  // 3000 - 1500 = 1500, as 400 is held at 21500 on the right. A found bottom border gives 7900,
  // the last of the 80 rows.
  for (const Case& k : cases) {
    SgExpertRun run{};
    run.grey.height = 80;
    run.plate_top_found = k.top_found;
    run.plate_bottom_found = k.bottom_found;
    run.plate_left = k.left;
    run.plate_right = k.right;
    int32_t top = 2000, left = 3000, bottom = 5000, right = 20000;
    RiPlateFrameBox(&run, &top, &left, &bottom, &right);
    EXPECT_EQ(top, k.top) << k.what;
    EXPECT_EQ(left, k.left_out) << k.what;
    EXPECT_EQ(bottom, k.bottom) << k.what;
    EXPECT_EQ(right, k.right_out) << k.what;
  }
  // Without a run or with an empty box the characters' box stays.
  SgExpertRun run{};
  run.plate_top_found = 1;
  run.plate_bottom_found = 1;
  run.plate_left = 0;
  run.grey.height = 80;
  // Top and bottom are equal, so there is no character height to measure from; the box must stay
  // even though both borders are marked as found.
  int32_t top = 3000, left = 3000, bottom = 3000, right = 20000;
  RiPlateFrameBox(&run, &top, &left, &bottom, &right);
  EXPECT_EQ(std::vector<int32_t>({top, left, bottom, right}), std::vector<int32_t>({3000, 3000, 3000, 20000}));
  top = 2000, bottom = 5000;
  RiPlateFrameBox(nullptr, &top, &left, &bottom, &right);
  EXPECT_EQ(std::vector<int32_t>({top, left, bottom, right}), std::vector<int32_t>({2000, 3000, 5000, 20000}));
}

// A data handle holding a hand-made result: one plate with readings of the given texts.
struct Filled {
  Data data;
  Image image{40, 60};
  explicit Filled(std::vector<PlateReading> readings, int32_t extra_areas = 0) {
    // The image has to be attached before the result is planted, since attaching one drops the
    // result the handle holds.
    KorvaneDataSetImage(data.d, image.i);
    // Taken from calloc because the data handle owns the result from here on and releases it
    // together with its areas and readings. The zeros also stand for the empty lists of the fields
    // not set here.
    auto* r = static_cast<RecognitionResult*>(std::calloc(1, sizeof(RecognitionResult)));
    r->area_count = 1 + extra_areas;
    r->plate_count = 1;
    r->areas = static_cast<RecognitionArea*>(std::calloc(r->area_count, sizeof(RecognitionArea)));
    r->areas[0] = Area(0, 1000, readings);
    // The extra areas have no readings, and their confidences of 401, 402 and so on tell them
    // apart in the index checks.
    for (int32_t i = 1; i <= extra_areas; ++i) r->areas[i] = Area(0, 400 + i, {});
    data.d->result = r;
  }
};

TEST_F(Rec, RegistrationTextNeedsRoomForItsZero) {
  Filled f({Reading("AB123", 870, Country("D"))});
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // Five letters need six bytes with the closing zero. A size of 5 is refused before anything is
  // written, which the untouched x shows; 6 is exactly enough.
  EXPECT_EQ(KorvaneGetPlateRegistrationNumber(f.data.d, 0, buffer, 5), KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(KorvaneGetPlateRegistrationNumber(f.data.d, 0, nullptr, 100), KORVANE_RETURN_ILLEGAL_CHAR_BUFFER);
  ASSERT_EQ(KorvaneGetPlateRegistrationNumber(f.data.d, 0, buffer, 6), KORVANE_RETURN_OK);
  EXPECT_STREQ(buffer, "AB123");
  EXPECT_EQ(KorvaneGetAlternativePlateSymbols(f.data.d, 0, 0, buffer, 6), KORVANE_RETURN_OK);
  EXPECT_STREQ(buffer, "AB123");
  char best = 0, second = 0;
  int32_t best_confidence = -5, second_confidence = -5;
  for (int32_t position : {0, 4})
    EXPECT_EQ(KorvaneGetCharacterConfidence(f.data.d, 0, position, &best, &best_confidence, &second,
                                            &second_confidence),
              KORVANE_RETURN_OK);
  // Character indexes run from 0 to one less than the number of positions, so for five letters 4
  // is the last good one and 5 is refused.
  for (int32_t position : {-1, 5})
    EXPECT_EQ(KorvaneGetCharacterConfidence(f.data.d, 0, position, &best, &best_confidence, &second,
                                            &second_confidence),
              KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX);
}

TEST_F(Rec, InsertedSeparatorReadsAsItselfWithoutAPlace) {
  PlateReading r = Reading("AB-12", 800, Country("D"));
  // Record -1 says that no character in the image stands behind this position. It is static
  // because the reading keeps only a pointer to it.
  static const SyntaxOrderedSymbol inserted = Symbol(2, -1);
  r.characters[2].position = &inserted;
  Filled f({r});
  char best = 0, second = 0;
  // Starts at 7 so that the 0 expected below proves the getter wrote it.
  int32_t best_confidence = 0, second_confidence = 7;
  ASSERT_EQ(KorvaneGetCharacterConfidence(f.data.d, 0, 2, &best, &best_confidence, &second, &second_confidence),
            KORVANE_RETURN_OK);
  EXPECT_EQ(best, '-');
  EXPECT_EQ(best_confidence, 900);
  EXPECT_EQ(second, '?');
  EXPECT_EQ(second_confidence, 0);
  int32_t q[8];
  ASSERT_EQ(KorvaneGetCharacterQuadrangle(f.data.d, 0, 2, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]),
            KORVANE_RETURN_OK);
  // A separator that was not seen has no corners, so the call succeeds and gives -1 for all eight
  // values instead of an error.
  for (int32_t v : q) EXPECT_EQ(v, -1);
  // Four characters behind the five positions: the row penalty counts only those.
  EXPECT_EQ(RiCharacterCount(&f.data.d->result->areas[0].readings[0]), 4);
}

TEST_F(Rec, PlateAlternativeAndAreaIndexes) {
  Filled f({Reading("AB123", 870, Country("D")), Reading("AB128", 600, Country("D")),
            Reading("A8123", 500, Country("XA"))},
           3);
  int32_t v = -7;
  // There are four areas but only one plate. Plate index 1 is refused although area 1 exists, and
  // the value passed in stays as it was.
  EXPECT_EQ(KorvaneGetPlateConfidence(f.data.d, 1, &v), KORVANE_RETURN_ILLEGAL_PLATE_INDEX);
  EXPECT_EQ(KorvaneGetPlateConfidence(f.data.d, -1, &v), KORVANE_RETURN_ILLEGAL_PLATE_INDEX);
  EXPECT_EQ(v, -7);
  for (int32_t alternative : {0, 1, 2})
    EXPECT_EQ(KorvaneGetAlternativePlateConfidence(f.data.d, 0, alternative, &v), KORVANE_RETURN_OK);
  EXPECT_EQ(v, 500);
  EXPECT_EQ(KorvaneGetAlternativePlateConfidence(f.data.d, 0, 3, &v), KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX);
  int32_t plate = 0, country = 0, number = 0, alternative = 0;
  KorvaneGetPlateConfidence(f.data.d, 0, &plate);
  KorvaneGetPlateCountryConfidence(f.data.d, 0, &country);
  KorvaneGetPlateRegistrationNumberConfidence(f.data.d, 0, &number);
  // Alternative 0 is the plate's own best reading, so this getter and the three plate getters
  // above give the same 870.
  KorvaneGetAlternativePlateConfidence(f.data.d, 0, 0, &alternative);
  EXPECT_EQ(plate, 870);
  EXPECT_EQ(country, 870);
  EXPECT_EQ(number, 870);
  EXPECT_EQ(alternative, 870);
  EXPECT_EQ(KorvaneGetNumberOfAlternativePlates(f.data.d, 0, &v), KORVANE_RETURN_OK);
  EXPECT_EQ(v, 3);
  // The areas run from 0 to 3, so 3 is the last valid one and 4 is refused below. An area past the
  // only plate still succeeds and gives 3, its own index.
  EXPECT_EQ(KorvaneGetAreaPlateIndex(f.data.d, 3, &v), KORVANE_RETURN_OK);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(KorvaneGetAreaConfidence(f.data.d, 4, &v), KORVANE_RETURN_ILLEGAL_AREA_INDEX);
  EXPECT_EQ(KorvaneGetAreaConfidence(f.data.d, 2, &v), KORVANE_RETURN_OK);
  // Area 2 was made with a confidence of 400 + 2.
  EXPECT_EQ(v, 402);
  EXPECT_EQ(KorvaneGetEmptyImageConfidence(f.data.d, &v), KORVANE_RETURN_OK);
  EXPECT_EQ(v, 0);
  const char* name = nullptr;
  EXPECT_EQ(KorvaneGetAlternativePlateCountry(f.data.d, 0, 2, &name), KORVANE_RETURN_OK);
  const char* expected = nullptr;
  CsCountryName(Country("XA"), &expected);
  EXPECT_STREQ(name, expected);
}

TEST_F(Rec, TheLocationGettersGiveThePlateBox) {
  // The plate's box where the recognition made one; the characters' box where it did not.
  PlateReading framed = Reading("AB123", 870, Country("D"));
  framed.location = {0, 41, 11, 10, 20, 50, 30, nullptr};
  framed.plate_location = {0, 51, 24, 5, 12, 55, 35, nullptr};
  PlateReading bare = Reading("AB128", 700, Country("D"));
  bare.location = {0, 41, 11, 10, 20, 50, 30, nullptr};
  Filled f({framed, bare});
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  ASSERT_EQ(KorvaneGetPlateLocation(f.data.d, 0, &top, &left, &bottom, &right), KORVANE_RETURN_OK);
  // The getters give top, left, bottom, right, whereas the box is stored as left, top, right,
  // bottom; the stored 5, 12, 55, 35 therefore comes back as 12, 5, 35, 55.
  EXPECT_EQ(std::vector<int32_t>({top, left, bottom, right}), std::vector<int32_t>({12, 5, 35, 55}));
  ASSERT_EQ(KorvaneGetAlternativePlateLocation(f.data.d, 0, 0, &top, &left, &bottom, &right), KORVANE_RETURN_OK);
  EXPECT_EQ(std::vector<int32_t>({top, left, bottom, right}), std::vector<int32_t>({12, 5, 35, 55}));
  // This reading has a plate box of zeros, which counts as none, so the box of its characters is
  // returned.
  ASSERT_EQ(KorvaneGetAlternativePlateLocation(f.data.d, 0, 1, &top, &left, &bottom, &right), KORVANE_RETURN_OK);
  EXPECT_EQ(std::vector<int32_t>({top, left, bottom, right}), std::vector<int32_t>({20, 10, 30, 50}));
}

TEST_F(Rec, GettersRefuseNullOutsAndUnknownCountries) {
  Filled f({Reading("AB123", 870, -1)});
  int32_t v = 0;
  const char* text = nullptr;
  EXPECT_EQ(KorvaneGetPlateConfidence(f.data.d, 0, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneGetNumberOfPlates(f.data.d, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  // One null among several outputs is enough for a refusal, wherever it stands: the third of four
  // here, the last of eight below.
  EXPECT_EQ(KorvaneGetPlateLocation(f.data.d, 0, &v, &v, nullptr, &v), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneGetAreaQuadrangle(f.data.d, 0, &v, &v, &v, &v, &v, &v, &v, nullptr),
            KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneGetPlateCountry(f.data.d, 0, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  // A country of -1 has no name. The code says so and the caller's pointer stays null, so it must
  // not be used without checking the code.
  EXPECT_EQ(KorvaneGetPlateCountry(f.data.d, 0, &text), KORVANE_RETURN_ILLEGAL_COUNTRY);
  EXPECT_EQ(text, nullptr);
}

TEST_F(Rec, NoResultBeforeTheFirstRecognition) {
  Data d;
  int32_t v = -1;
  // A handle without a result is not an error for the plate count, which is 0. Asking for a
  // particular plate or area is, and each has a code of its own.
  EXPECT_EQ(KorvaneGetNumberOfPlates(d.d, &v), KORVANE_RETURN_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(KorvaneGetPlateConfidence(d.d, 0, &v), KORVANE_RETURN_ZERO_PLATES_IN_DATA);
  EXPECT_EQ(KorvaneGetAreaConfidence(d.d, 0, &v), KORVANE_RETURN_ZERO_AREAS_IN_DATA);
  EXPECT_EQ(KorvaneGetEmptyImageConfidence(d.d, &v), KORVANE_RETURN_OK);
  // With nothing recognised the image counts as empty with the full 1000; the result with a plate
  // in the index test gives 0.
  EXPECT_EQ(v, 1000);
}

TEST_F(Rec, NewImageDropsTheResult) {
  Filled f({Reading("AB123", 870, Country("D"))});
  int32_t v = -1;
  ASSERT_EQ(KorvaneGetNumberOfPlates(f.data.d, &v), KORVANE_RETURN_OK);
  EXPECT_EQ(v, 1);
  // The handle is the one already attached, and the old result goes all the same, so plates can
  // never be reported for an image set after they were found.
  ASSERT_EQ(KorvaneDataSetImage(f.data.d, f.image.i), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneGetNumberOfPlates(f.data.d, &v), KORVANE_RETURN_OK);
  EXPECT_EQ(v, 0);
}

// ---- Recognition-input log ----

struct LogFolder {
  fs::path path;
  LogFolder() {
    char name[] = "/tmp/korvane_rec_log_XXXXXX";
    path = mkdtemp(name);
    // The switches are set here and cleared by the fixture's TearDown, so this object is only for
    // tests that run under Rec.
    DuEnvSetString("LOG_PATH", path.c_str());
    DuEnvSetInt("LOG_ENABLE", 1);
    DuEnvSetInt("LOG_LEVEL", 0);
    DuEnvSetInt("LOG_RECOGNITION_INPUT", 1);
  }
  ~LogFolder() { fs::remove_all(path); }
  std::vector<std::string> Inputs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) {
      // Only the file name is searched, because the folder's own name contains the same "_log_"
      // and the full path would always match.
      const std::string n = e.path().filename().string();
      if (n.find("_log_") != std::string::npos) names.push_back(n);
    }
    // The directory gives its entries in no set order. Sorted, files of one stamp come as image 0,
    // 1, 2 and then the settings, which the tests index by place.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Rec, InputLogWritesSettingsAndEveryImageUnderOneStamp) {
  LogFolder log;
  Settings s;
  Data d;
  Image a(40, 60, 10), b(40, 60, 20);
  std::vector<uint16_t> wide(40 * 60, 3000);
  Image c(40, 60, wide);
  KorvaneImage* three[3] = {a.i, b.i, c.i};
  ASSERT_EQ(KorvaneDataSetImages(d.d, three, 3), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  const auto names = log.Inputs();
  ASSERT_EQ(names.size(), 4u) << testing::PrintToString(names);
  // The part before "_log_" of the first name must also start the other three, which ties the
  // settings and the images of one recognition together.
  const std::string stamp = names[0].substr(0, names[0].find("_log_"));
  EXPECT_EQ(names[0], stamp + "_log_img_0.tif");
  EXPECT_EQ(names[1], stamp + "_log_img_1.tif");
  EXPECT_EQ(names[2], stamp + "_log_img_2.tif");
  EXPECT_EQ(names[3], stamp + "_log_set.txt");
  // The 12-bit image is written from its wide array where the TIFF writer takes wide
  // samples, else from its 8-bit array (3000 >> 4).
  KorvaneImage* back = nullptr;
  ASSERT_EQ(KorvaneLoadImage((log.path / names[2]).c_str(), 1, &back), KORVANE_RETURN_OK);
  if (ImArrayValid(back->array16))
    EXPECT_EQ(back->array16.grey16[3][3], 3000);
  else
    EXPECT_EQ(back->array8.grey8[3][3], 187);
  KorvaneDestroyImage(back);
  KorvaneSettings loaded = nullptr;
  // The logged settings have to be a file the engine can load again, not only a text to look at.
  ASSERT_EQ(KorvaneLoadSettings((log.path / names[3]).c_str(), &loaded), KORVANE_RETURN_OK);
  KorvaneDestroySettings(loaded);
}

TEST_F(Rec, InputLogOfOneImageHasNoNumberAndRecognitionsDoNotOverwrite) {
  LogFolder log;
  Settings s;
  Data d;
  Image a(40, 60);
  ASSERT_EQ(KorvaneDataSetImage(d.d, a.i), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  const auto names = log.Inputs();
  // Each of the two recognitions writes one image and one settings file, so four names remain; had
  // both used the same stamp, the second would have replaced the first and left two.
  ASSERT_EQ(names.size(), 4u);
  int images = 0;
  for (const auto& n : names)
    if (n.size() > 12 && n.compare(n.size() - 12, 12, "_log_img.tif") == 0) ++images;
  EXPECT_EQ(images, 2);
}

TEST_F(Rec, InputLogNeedsTheLogSwitchedOn) {
  LogFolder log;
  // Comes after LogFolder has switched everything on. The input log stays requested, so the empty
  // folder shows that LOG_ENABLE overrules it.
  DuEnvSetInt("LOG_ENABLE", 0);
  Settings s;
  Data d;
  Image a(40, 60);
  ASSERT_EQ(KorvaneDataSetImage(d.d, a.i), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(s.s, d.d), KORVANE_RETURN_OK);
  EXPECT_TRUE(log.Inputs().empty());
}

}  // namespace
