// Intermediate results and display images of a real recognition: the sample picture read
// with the shipped Bulgarian module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "api/data_object.h"
#include "image/image_handle.h"
#include "korvane.h"
#include "readimage/result_records.h"
#include "syntax/tests/in_process_engine.h"

namespace {

// Reads one sample picture once for the whole suite and checks what can be fetched afterwards: the
// XML text, the per-position queries and the display images. The fixture loads the image, creates
// the settings, attaches the image to a data handle and recognises it; the tests then query those
// shared static handles. Most expectations compare the API with itself, for example the XML
// against the plate text. The last test builds its own data on a cloned image, because it destroys
// that image. The environment is registered during static initialisation, so it is in place before
// the tests run, and googletest owns it.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

// Writes the text to a temporary file and runs xmllint on it through the shell. The arguments go
// into the command unquoted, so a caller must quote an XPath expression itself. Error messages are
// merged into the output, which lets a failing test print them.
int XmlLint(const std::string& text, const std::string& arguments, std::string* output) {
  char name[] = "/tmp/xres_read_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  FILE* p = popen(("xmllint " + arguments + " " + name + " 2>&1").c_str(), "r");
  std::string out;
  char buffer[256];
  while (p && fgets(buffer, sizeof buffer, p)) out += buffer;
  // This is a wait status rather than a plain exit code, so compare it only with 0; -1 means the
  // command could not be started.
  const int status = p ? pclose(p) : -1;
  unlink(name);
  *output = out;
  return status;
}

class SamplePicture : public testing::Test {
 protected:
  // An ASSERT leaves this function at the first failure, so the handles after that point stay
  // null. The image must be attached before recognition, and it is kept because the display image
  // calls need it later.
  static void SetUpTestSuite() {
    ASSERT_EQ(KorvaneLoadImage(KORVANE_SAMPLE_PICTURE, 0, &image_), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneCreateSettings("xres", &settings_), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneSetCountries(settings_, "BG"), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneCreateData(&data_), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneDataSetImage(data_, image_), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneRecognize(settings_, data_), KORVANE_RETURN_OK);
    int32_t plates = 0;
    ASSERT_EQ(KorvaneGetNumberOfPlates(data_, &plates), KORVANE_RETURN_OK);
    // The tests ask for plate 0 without checking that it exists.
    ASSERT_GE(plates, 1);
  }
  static void TearDownTestSuite() {
    KorvaneDestroyData(data_);
    KorvaneDestroySettings(settings_);
    KorvaneDestroyImage(image_);
  }
  static std::string Text() {
    char text[64] = "";
    EXPECT_EQ(KorvaneGetPlateRegistrationNumber(data_, 0, text, sizeof text), KORVANE_RETURN_OK);
    return text;
  }
  // The handles are static because googletest creates a new fixture object for each test, while
  // the recognition has to outlive them all.
  static KorvaneImage* image_;
  static KorvaneSettings settings_;
  static KorvaneData data_;
};
KorvaneImage* SamplePicture::image_ = nullptr;
KorvaneSettings SamplePicture::settings_ = nullptr;
KorvaneData SamplePicture::data_ = nullptr;

// The search resumes one character after the last hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SamplePicture, IntermediateXmlIsWellFormedAndHoldsThePlate) {
  const char* text = nullptr;
  ASSERT_EQ(KorvaneGetIntermediateRecognitionResults(data_, &text), KORVANE_RETURN_OK);
  ASSERT_NE(text, nullptr);
  const std::string xml = text;
  std::string out;
  EXPECT_EQ(XmlLint(xml, "--noout", &out), 0) << out;
  EXPECT_EQ(XmlLint(xml, "--xpath 'string(/recognition_results/recognized/area[1]/option[1]/regnum)'", &out), 0);
  // The double quotes are part of the XML value, hence the 2 added to the length. Comparing only
  // that prefix ignores the line end that xmllint may print.
  EXPECT_EQ(out.substr(0, Text().size() + 2), "\"" + Text() + "\"") << xml;
  EXPECT_NE(xml.find("        <country>\"BG\"</country>\n"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<model_name>\""), std::string::npos) << xml;
  // One image element per pass, one area element per candidate, one recognised area per area.
  const RecognitionResult* r = data_->result;
  int32_t candidates = 0;
  for (int32_t i = 0; i < r->pass_count; ++i) candidates += r->passes[i]->candidate_count;
  // The line break and exact indentation in the patterns separate the levels: areas of candidates
  // are indented by six spaces, recognised areas by four.
  EXPECT_EQ(Occurrences(xml, "\n    <image>\n"), static_cast<size_t>(r->pass_count));
  EXPECT_EQ(Occurrences(xml, "\n      <area>\n"), static_cast<size_t>(candidates));
  EXPECT_EQ(Occurrences(xml, "\n    <area>\n"), static_cast<size_t>(r->area_count));
}

TEST_F(SamplePicture, UsedPositionsSpellThePlate) {
  int32_t count = 0;
  ASSERT_EQ(KorvaneGetIntermediateNofPositions(data_, 0, 0, &count), KORVANE_RETURN_OK);
  const std::string text = Text();
  ASSERT_GE(count, static_cast<int32_t>(text.size()));
  std::string used_symbols;
  for (int32_t n = 0; n < count; ++n) {
    char symbol = 0;
    // Starting at -1 makes a call that leaves the flag unwritten fail the check for 0 or 1.
    int32_t used = -1, confidence = 0;
    ASSERT_EQ(KorvaneGetIntermediatePositionResults(data_, 0, 0, n, &symbol, &used, &confidence), KORVANE_RETURN_OK);
    ASSERT_TRUE(used == 0 || used == 1);
    if (used) used_symbols += symbol;
  }
  EXPECT_EQ(used_symbols, text);
  char symbol = 0;
  int32_t used = 0, confidence = 0;
  // With count positions the valid indexes end at count - 1, so count is the first one refused.
  EXPECT_EQ(KorvaneGetIntermediatePositionResults(data_, 0, 0, count, &symbol, &used, &confidence),
            KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX);
}

TEST_F(SamplePicture, DisplayImagesOfThePlate) {
  KorvaneImage* rectified = nullptr;
  ASSERT_EQ(KorvaneCreateRectifiedPlateImage(data_, 0, 100, &rectified), KORVANE_RETURN_OK);
  int32_t h = 0, w = 0;
  // The height comes before the width in this call.
  ASSERT_EQ(KorvaneGetImageDimensions(rectified, &h, &w), KORVANE_RETURN_OK);
  EXPECT_EQ(h, 11);
  EXPECT_EQ(w, 52);
  KorvaneDestroyImage(rectified);

  // The plate painted in pure green at transparency 0 covers its quadrangle's centre.
  KorvaneImage* overview = nullptr;
  ASSERT_EQ(KorvaneCreateAreasAndPlatesImage(data_, 0, 0, 0x0000FF, 50, 0x00FF00, 0, &overview), KORVANE_RETURN_OK);
  int32_t q[8];
  ASSERT_EQ(KorvaneGetPlateQuadrangle(data_, 0, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]),
            KORVANE_RETURN_OK);
  // The corners arrive as row and column pairs, so even entries are rows and odd ones columns.
  // Corner rows 10, 12, 20 and 22 would give 64 / 4 = 16.
  const int32_t row = (q[0] + q[2] + q[4] + q[6]) / 4, column = (q[1] + q[3] + q[5] + q[7]) / 4;
  const ImageArray& a = overview->array8;
  // The kind is asserted before the three colour planes are indexed, so another kind ends the test
  // here.
  ASSERT_EQ(a.kind, 2);
  EXPECT_EQ(a.red8[row][column], 0);
  EXPECT_EQ(a.green8[row][column], 255);
  EXPECT_EQ(a.blue8[row][column], 0);
  KorvaneDestroyImage(overview);

  // The character image: both halves hold more than the background.
  KorvaneImage* characters = nullptr;
  ASSERT_EQ(KorvaneCreateCharacterImage2(data_, 0, 0, 200, 400, 0x0000FF, 0x00FF00, 0xFF0000, 10, &characters),
            KORVANE_RETURN_OK);
  const ImageArray& c = characters->array8;
  int upper = 0, lower = 0, painted = 0;
  for (int32_t r = 0; r < c.height; ++r)
    for (int32_t x = 0; x < c.width; ++x) {
      const bool background = c.red8[r][x] == 0 && c.green8[r][x] == 0 && c.blue8[r][x] == 255;
      if (background) continue;
      (r < 95 ? upper : lower)++;
      // Black pixels count only from row 105; rows 95 to 104 add to the lower total but not to
      // this one.
      if (r >= 105 && c.red8[r][x] == 0 && c.green8[r][x] == 0 && c.blue8[r][x] == 0) ++painted;  // ink
    }
  EXPECT_GT(upper, 1000);
  EXPECT_GT(lower, 1000);
  EXPECT_GT(painted, 100);
  KorvaneDestroyImage(characters);
}

TEST_F(SamplePicture, ADestroyedImageIsNotRead) {
  KorvaneImage* copy = nullptr;
  // A clone is used because the shared image must survive for the other tests.
  ASSERT_EQ(KorvaneCreateClonedImage(image_, &copy), KORVANE_RETURN_OK);
  KorvaneData d = nullptr;
  ASSERT_EQ(KorvaneCreateData(&d), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneDataSetImage(d, copy), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneRecognize(settings_, d), KORVANE_RETURN_OK);
  // The image goes away after a successful recognition, so the data still has a plate 0 and the
  // calls below can fail only over the image.
  KorvaneDestroyImage(copy);
  KorvaneImage* out = nullptr;
  EXPECT_EQ(KorvaneCreatePlateImage(d, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(KorvaneCreateRectifiedPlateImage(d, 0, 100, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(KorvaneCreateAreasAndPlatesImage(d, 0, 0, 0, 0, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(KorvaneCreateCharacterImage2(d, 0, 0, 100, 100, 0, 0, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  // The same pointer went through all four failing calls, so none of them may leave an image in
  // it.
  EXPECT_EQ(out, nullptr);
  KorvaneDestroyData(d);
}

}  // namespace
