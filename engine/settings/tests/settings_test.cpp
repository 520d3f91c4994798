// The settings object and its file, on an engine started in-process over the fixture modules
// (D: letters and digits; XA and P: digits; XB: no syntax model; XC: a typeface no readchar model lists).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korvane.h"
#include "modload/cs.h"
#include "syntax/tests/in_process_engine.h"
#include "readimage/context.h"
#include "rwlib/rw_context.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

// Reads in binary mode so that comparisons are byte for byte. A file that can't be opened gives an
// empty string, which then shows up as a mismatch in the caller.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the old content of the file. The stream closes on return, so a caller can read the file
// back at once.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string Golden(const char* name) { return ReadFile(fs::path(KORVANE_SETTINGS_GOLDEN_DIR) / name); }

// A settings handle destroyed at the end of the scope.
struct Settings {
  // Moving empties the source, whose destructor then passes null to KorvaneDestroySettings, a call
  // that returns OK and does nothing to the moved handle. Declaring the move constructor also
  // removes copying, so two objects can't destroy one handle. The conversion operator lets the
  // object go straight into API calls, while `->` reaches the record's internal fields, which some
  // tests read and set.
  KorvaneSettings s = nullptr;
  explicit Settings(const char* name = nullptr) { EXPECT_EQ(KorvaneCreateSettings(name, &s), KORVANE_RETURN_OK); }
  Settings(Settings&& other) noexcept : s(other.s) { other.s = nullptr; }
  ~Settings() { KorvaneDestroySettings(s); }
  KorvaneSettingsRecord* operator->() const { return s; }
  operator KorvaneSettings() const { return s; }
};

// The reported length includes the terminating NUL. The string is first sized to hold it, then cut
// by one so that it compares equal to a golden file.
std::string TextOf(KorvaneSettings s) {
  int32_t length = 0;
  EXPECT_EQ(KorvaneGetSettings(s, nullptr, &length), KORVANE_RETURN_OK);
  std::string text(static_cast<size_t>(length), '\0');
  EXPECT_EQ(KorvaneGetSettings(s, text.data(), &length), KORVANE_RETURN_OK);
  text.resize(static_cast<size_t>(length) - 1);
  return text;
}

class TempFolder {
 public:
  // mkdtemp writes the final name into the pattern's own buffer, which is why the pattern is a
  // local, non-const string.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvane-settings-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // The overload with an error code doesn't throw on a failed removal, so leftovers can't end the
  // test program from within a destructor.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Every setting away from its default; the texts hold the characters that need escaping.
Settings Everything(const char* name = "quote \" and back\\slash") {
  // The image size comes before the reference frame, which is refused while the size is unset. A
  // rectangle is used and no mask, because setting one of them replaces the other. EXPECT is
  // needed here, since ASSERT works only in functions that return void.
  Settings s(name);
  EXPECT_EQ(KorvaneSetCountries(s, "D[NORMAL[P1],HISTORICAL],XA"), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetImageSize(s, 480, 640), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetAreaOfInterest(s, 10, 20, 300, 400), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetCameraPosition(s, KORVANE_POSITION_RIGHT), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetCharacterSize(s, 12, 50), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetImageCaptureType(s, KORVANE_CAPTURE_INTERLACED_FULL), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetImageColorInversion(s, 1), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetImageOrientation(s, KORVANE_ORIENTATION_90FLIP), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetMaxNumberOfPlates(s, 3), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetRecognitionSteps(s, KORVANE_STEPS_SEGMENTATION_ONLY), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetReferenceFrame(s, 10, 20, 12, 600, 400, 610, 410, 25, 100, 300), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetRejectConfidence(s, 250), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetStoppingCriteria(s, 2000, 700, 8), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetVisibleVehicleSide(s, KORVANE_VISIBLE_REAR), KORVANE_RETURN_OK);
  return s;
}

// Everything a caller can read back, in one comparable text (the name excepted).
std::string Observed(KorvaneSettings s) {
  // The getters' return codes are ignored, so the handle must be valid. Two handles count as equal
  // in the tests when these texts match, so a new setting has to be added here or the copy and
  // round-trip tests won't notice its loss.
  std::ostringstream o;
  // The frame array starts at zero because the getter writes only height and width while the frame
  // is switched off. Without that the other eight numbers would be indeterminate.
  int32_t a, b, c, d, f[10] = {};
  KorvaneGetAreaOfInterest(s, &a, &b, &c, &d);
  o << "area " << a << ' ' << b << ' ' << c << ' ' << d;
  KorvaneGetCameraPosition(s, &a);
  o << " camera " << a;
  KorvaneGetCharacterSize(s, &a, &b);
  o << " chars " << a << ' ' << b;
  const uint8_t* mask = nullptr;
  KorvaneGetComplexAreaOfInterest(s, &mask, &a, &b, &c);
  o << " mask " << a << 'x' << b << ' ' << c << ' ';
  // Cells are printed with their raw values, so a mask holding 9 differs here from one holding 1,
  // although both give the same settings file. Without a mask the pointer is null and nothing is
  // printed.
  for (int i = 0; mask && i < a * b; ++i) o << int(mask[i]);
  const char* countries = nullptr;
  KorvaneGetCountries(s, &countries);
  o << " countries " << countries;
  KorvaneGetImageCaptureType(s, &a);
  KorvaneGetImageColorInversion(s, &b);
  KorvaneGetImageOrientation(s, &c);
  o << " capture " << a << " inversion " << b << " orientation " << c;
  KorvaneGetImageSize(s, &a, &b);
  o << " size " << a << 'x' << b;
  KorvaneGetMaxNumberOfPlates(s, &a);
  KorvaneGetRecognitionSteps(s, &b);
  o << " plates " << a << " steps " << b;
  KorvaneGetReferenceFrame(s, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]);
  o << " frame";
  for (int32_t v : f) o << ' ' << v;
  KorvaneGetStoppingCriteria(s, &a, &b, &c);
  o << " stop " << a << ' ' << b << ' ' << c;
  KorvaneGetVisibleVehicleSide(s, &a);
  int32_t reject = 0;
  KorvaneGetRejectConfidence(s, &reject);
  o << " side " << a << " reject " << reject;
  return o.str();
}

// ---- the object and its setters ----

TEST(Settings, NewHandleHasTheDefaults) {
  // A live handle stores its own address in `self`. It starts with no valid context and with the
  // area marked dirty, so nothing counts as prepared yet.
  Settings s("name");
  EXPECT_EQ(s->self, s.s);
  EXPECT_EQ(s->context_valid, 0);
  EXPECT_EQ(s->area_dirty, 1);
  const char* name = nullptr;
  EXPECT_EQ(KorvaneGetSettingsName(s, &name), KORVANE_RETURN_OK);
  EXPECT_STREQ(name, "name");
  // The two spaces after "mask 0x0 0" enclose the empty list of cells. The default countries name
  // all fixture modules, XC included, although KorvaneSetCountries refuses XC on its own.
  EXPECT_EQ(Observed(s),
            "area 0 0 -1 -1 camera 63 chars 10 120 mask 0x0 0  countries D,P,XA,XB,XC capture 1 inversion 0 "
            "orientation 1 size -1x-1 plates 1 steps 1 frame 0 0 0 0 0 0 0 0 0 0 stop -1 800 5 side 3 reject -1");
  // A null name is allowed and reads back as null, not as an empty string.
  Settings unnamed;
  EXPECT_EQ(KorvaneGetSettingsName(unnamed, &name), KORVANE_RETURN_OK);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(KorvaneCreateSettings("n", nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

// The zeroed record has a null `self`, so it doesn't match its own address and the calls must
// refuse it. For KorvaneDestroySettings this matters most, because the record lies on the stack
// and must not be freed.
TEST(Settings, HandlesAreChecked) {
  KorvaneSettingsRecord fake{};
  int32_t v;
  EXPECT_EQ(KorvaneSetCameraPosition(&fake, 1), KORVANE_RETURN_ILLEGAL_SETTINGS);
  EXPECT_EQ(KorvaneGetCameraPosition(&fake, &v), KORVANE_RETURN_ILLEGAL_SETTINGS);
  EXPECT_EQ(KorvaneDestroySettings(&fake), KORVANE_RETURN_ILLEGAL_SETTINGS);
  // Null is accepted when destroying, which the Settings destructor relies on after a move, but it
  // is refused as the target of a copy.
  EXPECT_EQ(KorvaneDestroySettings(nullptr), KORVANE_RETURN_OK);
  Settings s;
  EXPECT_EQ(KorvaneCopySettings(s, &fake), KORVANE_RETURN_ILLEGAL_SETTINGS);
  EXPECT_EQ(KorvaneCopySettings(nullptr, s), KORVANE_RETURN_ILLEGAL_SETTINGS);
}

// The lambdas in the table capture nothing, so they convert to this plain function pointer.
struct SetterCase {
  const char* what;
  KorvaneReturnCode (*set)(KorvaneSettings);
  KorvaneReturnCode code;
};

TEST(Settings, SetterRangeChecks) {
  // The cases sit at the edges of the accepted ranges. A negative bottom or right means an open
  // end and is stored as -1, while a negative top is refused. Bottom 10 with top 10 passes and
  // bottom 9 fails. Confidence ends at 1000 and complexity at 10. A frame of 0 by 0 switches it
  // off even without an image size, but a single zero, as in 10 by 0, is an illegal frame.
  const SetterCase cases[] = {
      {"area -5 -7 stored as -1", [](KorvaneSettings s) { return KorvaneSetAreaOfInterest(s, 0, 0, -5, -7); },
       KORVANE_RETURN_OK},
      {"area top<0", [](KorvaneSettings s) { return KorvaneSetAreaOfInterest(s, -1, 0, -1, -1); },
       KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST},
      {"area bottom<top", [](KorvaneSettings s) { return KorvaneSetAreaOfInterest(s, 10, 0, 9, -1); },
       KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST},
      {"area bottom=top", [](KorvaneSettings s) { return KorvaneSetAreaOfInterest(s, 10, 0, 10, -1); },
       KORVANE_RETURN_OK},
      {"area right<left", [](KorvaneSettings s) { return KorvaneSetAreaOfInterest(s, 0, 10, -1, 3); },
       KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST},
      {"camera 12", [](KorvaneSettings s) { return KorvaneSetCameraPosition(s, 12); }, KORVANE_RETURN_ILLEGAL_POSITION},
      {"camera 30", [](KorvaneSettings s) { return KorvaneSetCameraPosition(s, 30); }, KORVANE_RETURN_OK},
      {"side 0", [](KorvaneSettings s) { return KorvaneSetVisibleVehicleSide(s, 0); },
       KORVANE_RETURN_ILLEGAL_VISIBLE_SIDE},
      {"chars 0", [](KorvaneSettings s) { return KorvaneSetCharacterSize(s, 0, 10); },
       KORVANE_RETURN_ILLEGAL_CHARACTER_SIZE},
      {"chars max<min", [](KorvaneSettings s) { return KorvaneSetCharacterSize(s, 10, 9); },
       KORVANE_RETURN_ILLEGAL_CHARACTER_SIZE},
      {"capture 4", [](KorvaneSettings s) { return KorvaneSetImageCaptureType(s, 4); },
       KORVANE_RETURN_ILLEGAL_CAPTURE_TYPE},
      {"orientation 9", [](KorvaneSettings s) { return KorvaneSetImageOrientation(s, 9); },
       KORVANE_RETURN_ILLEGAL_IMAGE_ORIENTATION},
      {"size 0", [](KorvaneSettings s) { return KorvaneSetImageSize(s, 0, 10); }, KORVANE_RETURN_ILLEGAL_IMAGE_SIZE},
      {"size -2", [](KorvaneSettings s) { return KorvaneSetImageSize(s, 10, -2); }, KORVANE_RETURN_ILLEGAL_IMAGE_SIZE},
      {"plates 0", [](KorvaneSettings s) { return KorvaneSetMaxNumberOfPlates(s, 0); },
       KORVANE_RETURN_ILLEGAL_NUMBER_OF_PLATES},
      {"plates -2", [](KorvaneSettings s) { return KorvaneSetMaxNumberOfPlates(s, -2); },
       KORVANE_RETURN_ILLEGAL_NUMBER_OF_PLATES},
      {"steps 3", [](KorvaneSettings s) { return KorvaneSetRecognitionSteps(s, 3); },
       KORVANE_RETURN_ILLEGAL_RECOGNITION_STEP},
      {"stop time 0", [](KorvaneSettings s) { return KorvaneSetStoppingCriteria(s, 0, 500, 5); },
       KORVANE_RETURN_ILLEGAL_TIME},
      {"stop confidence", [](KorvaneSettings s) { return KorvaneSetStoppingCriteria(s, -1, 1001, 5); },
       KORVANE_RETURN_ILLEGAL_CONFIDENCE_LEVEL},
      {"stop complexity", [](KorvaneSettings s) { return KorvaneSetStoppingCriteria(s, -1, 1000, 11); },
       KORVANE_RETURN_ILLEGAL_SYSTEM_COMPLEXITY},
      {"complexity -1", [](KorvaneSettings s) { return KorvaneSetSystemComplexity(s, -1); },
       KORVANE_RETURN_ILLEGAL_SYSTEM_COMPLEXITY},
      {"frame 10x0", [](KorvaneSettings s) { return KorvaneSetReferenceFrame(s, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0); },
       KORVANE_RETURN_ILLEGAL_FRAME_SIZE},
      {"frame 0x5", [](KorvaneSettings s) { return KorvaneSetReferenceFrame(s, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5); },
       KORVANE_RETURN_ILLEGAL_FRAME_SIZE},
      {"frame without image size",
       [](KorvaneSettings s) { return KorvaneSetReferenceFrame(s, 0, 0, 0, 5, 5, 5, 5, 0, 10, 10); },
       KORVANE_RETURN_ILLEGAL_IMAGE_SIZE},
      {"frame off", [](KorvaneSettings s) { return KorvaneSetReferenceFrame(s, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
       KORVANE_RETURN_OK},
      {"mask null with rows", [](KorvaneSettings s) { return KorvaneSetComplexAreaOfInterest(s, nullptr, 2, 0, 0); },
       KORVANE_RETURN_ILLEGAL_MASK},
      {"mask rows 0",
       [](KorvaneSettings s) {
         // A valid pointer with zero rows reaches the size check, which has a different code from
         // the null pointer in the case above.
         static const uint8_t mask[5] = {};
         return KorvaneSetComplexAreaOfInterest(s, mask, 0, 5, 0);
       },
       KORVANE_RETURN_ILLEGAL_MASK_SIZE},
  };
  // A new handle for each case keeps an accepted value from affecting the next one. The text is
  // taken before the call so that a refused setter can be shown to have written nothing, not even
  // some of its arguments.
  for (const SetterCase& k : cases) {
    Settings s;
    const std::string before = TextOf(s);
    EXPECT_EQ(k.set(s), k.code) << k.what;
    if (k.code != KORVANE_RETURN_OK) {
      EXPECT_EQ(TextOf(s), before) << k.what << ": a refusal changes nothing";
    }
  }
}

// Bottom and right may equal the image size, so 480 and 640 pass and 481 and 641 fail. Open ends
// don't skip the check of the other corner: top 500 lies beyond 480 rows, and left 700 beyond 640
// columns.
TEST(Settings, AreaOfInterestAgainstTheImageSize) {
  Settings s;
  ASSERT_EQ(KorvaneSetImageSize(s, 480, 640), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetAreaOfInterest(s, 0, 0, 480, 640), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetAreaOfInterest(s, 0, 0, 481, 640), KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST);
  EXPECT_EQ(KorvaneSetAreaOfInterest(s, 0, 0, 480, 641), KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST);
  EXPECT_EQ(KorvaneSetAreaOfInterest(s, 500, 0, -1, -1), KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST);
  EXPECT_EQ(KorvaneSetAreaOfInterest(s, 0, 700, -1, -1), KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST);
  EXPECT_EQ(KorvaneSetAreaOfInterest(s, 0, 0, -5, -7), KORVANE_RETURN_OK);
  int32_t t, l, b, r;
  KorvaneGetAreaOfInterest(s, &t, &l, &b, &r);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(r, -1);
}

TEST(Settings, SettersInvalidateTheContextAndTheRectangleOnlyMarksItDirty) {
  Settings s;
  // The flags are set by hand to look like a handle whose context has been built and is up to
  // date, so that each later change shows what a setter did.
  s->context_valid = 1;
  s->area_dirty = 0;
  // The same rectangle again changes nothing.
  ASSERT_EQ(KorvaneSetAreaOfInterest(s, 0, 0, -1, -1), KORVANE_RETURN_OK);
  EXPECT_EQ(s->context_valid, 1);
  EXPECT_EQ(s->area_dirty, 0);
  // A moved rectangle keeps the context and only asks for the area to be worked out again. Code
  // that uses the context therefore has to look at `area_dirty` as well as `context_valid`.
  ASSERT_EQ(KorvaneSetAreaOfInterest(s, 5, 0, -1, -1), KORVANE_RETURN_OK);
  EXPECT_EQ(s->context_valid, 1);
  EXPECT_EQ(s->area_dirty, 1);
  // The internal reject-confidence setter leaves both flags.
  s->area_dirty = 0;
  ASSERT_EQ(KorvaneSetRejectConfidence(s, -7), KORVANE_RETURN_OK);
  EXPECT_EQ(s->context_valid, 1);
  // Negative reject confidences are stored as -1, so -7 reads back as -1.
  EXPECT_EQ(s->reject_confidence, -1);
  // Every other setter invalidates, also with an unchanged value.
  ASSERT_EQ(KorvaneSetCameraPosition(s, KORVANE_POSITION_ANY), KORVANE_RETURN_OK);
  EXPECT_EQ(s->context_valid, 0);
  // A rectangle replacing a mask invalidates too.
  static const uint8_t mask[4] = {1, 0, 0, 1};
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s, mask, 2, 2, 0), KORVANE_RETURN_OK);
  // The flag is set again because installing the mask is itself a change. The rectangle passed
  // next equals the stored default, yet it must invalidate, since dropping the mask changes the
  // area that is read.
  s->context_valid = 1;
  ASSERT_EQ(KorvaneSetAreaOfInterest(s, 0, 0, -1, -1), KORVANE_RETURN_OK);
  EXPECT_EQ(s->context_valid, 0);
  EXPECT_EQ(s->mask, nullptr);
}

TEST(Settings, ComplexAreaOfInterest) {
  Settings s;
  ASSERT_EQ(KorvaneSetAreaOfInterest(s, 3, 4, 30, 40), KORVANE_RETURN_OK);
  const uint8_t mask[6] = {9, 0, 1, 0, 0, 255};
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s, mask, 2, 3, 7), KORVANE_RETURN_OK);
  // Setting a mask puts the rectangle back to its default, so 3 4 30 40 is gone. The 16 characters
  // reach the "c" of "camera", which proves that the last number is exactly -1.
  EXPECT_EQ(Observed(s).substr(0, 16), "area 0 0 -1 -1 c");
  const uint8_t* got = nullptr;
  int32_t rows, columns, invert;
  KorvaneGetComplexAreaOfInterest(s, &got, &rows, &columns, &invert);
  ASSERT_NE(got, mask);  // the handle keeps its own copy
  // The cells are kept as given, 9 and 255 included; only the settings file reduces them to 0 and
  // 1. The invert argument, in contrast, is normalized at once, from 7 to 1.
  EXPECT_EQ(std::vector<uint8_t>(got, got + 6), std::vector<uint8_t>(mask, mask + 6));
  EXPECT_EQ(invert, 1);
  // A null mask with zero rows and columns removes the mask. The invert argument of 1 is dropped
  // too, which is why the sum below is 0.
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s, nullptr, 0, 0, 1), KORVANE_RETURN_OK);
  KorvaneGetComplexAreaOfInterest(s, &got, &rows, &columns, &invert);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(rows + columns + invert, 0);
  // The digit form that generated settings code uses.
  ASSERT_EQ(KorvaneSetComplexAreaOfInterestDigits(s, "101" "001", 2, 3, 0), KORVANE_RETURN_OK);
  // The compiler joins the two literals into "101001". The digits are read row by row, so row 0 is
  // 1 0 1 and row 1 is 0 0 1.
  KorvaneGetComplexAreaOfInterest(s, &got, &rows, &columns, &invert);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 6), (std::vector<uint8_t>{1, 0, 1, 0, 0, 1}));
}

TEST(Settings, ReferenceFrame) {
  Settings s;
  // Frame points are checked against the image size, so it has to be set first.
  ASSERT_EQ(KorvaneSetImageSize(s, 480, 640), KORVANE_RETURN_OK);
  // Points count from 0, each given as row and then column. In a 480 by 640 image row 480 and
  // column 640 are just outside, while 479 and 639 are the last ones accepted. Area limits differ:
  // there 480 and 640 are allowed.
  EXPECT_EQ(KorvaneSetReferenceFrame(s, 480, 0, 0, 5, 5, 5, 5, 0, 10, 10), KORVANE_RETURN_POINT_NOT_IN_IMAGE);
  EXPECT_EQ(KorvaneSetReferenceFrame(s, 0, 640, 0, 5, 5, 5, 5, 0, 10, 10), KORVANE_RETURN_POINT_NOT_IN_IMAGE);
  EXPECT_EQ(KorvaneSetReferenceFrame(s, 0, 0, 0, 639, 479, 639, 479, 0, 10, 20), KORVANE_RETURN_OK);
  int32_t f[10];
  KorvaneGetReferenceFrame(s, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]);
  EXPECT_EQ(std::vector<int32_t>(f, f + 10), (std::vector<int32_t>{0, 0, 0, 639, 479, 639, 479, 0, 10, 20}));
  // Switched off: only the size is written, and the corners stay stored.
  ASSERT_EQ(KorvaneSetReferenceFrame(s, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), KORVANE_RETURN_OK);
  // The sevens show which outputs the getter leaves alone. A caller that reads a switched-off
  // frame must look at height and width first, because the eight coordinates aren't written.
  int32_t g[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  KorvaneGetReferenceFrame(s, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9]);
  EXPECT_EQ(std::vector<int32_t>(g, g + 10), (std::vector<int32_t>{7, 7, 7, 7, 7, 7, 7, 7, 0, 0}));
  EXPECT_EQ(s->tr_x, 639);
}

// Only the first call succeeds. The refused ones must leave its list in place, which the
// comparison at the end checks for all of them together.
TEST(Settings, Countries) {
  Settings s;
  EXPECT_EQ(KorvaneSetCountries(s, "D,XA"), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetCountries(s, "GB"), KORVANE_RETURN_ILLEGAL_COUNTRY);  // no such module
  EXPECT_EQ(KorvaneSetCountries(s, "D["), KORVANE_RETURN_ILLEGAL_COUNTRY);
  EXPECT_EQ(KorvaneSetCountries(s, ""), KORVANE_RETURN_ILLEGAL_COUNTRY);
  EXPECT_EQ(KorvaneSetCountries(s, nullptr), KORVANE_RETURN_ILLEGAL_COUNTRY);
  EXPECT_EQ(KorvaneSetCountries(s, "XC"), KORVANE_RETURN_ILLEGAL_COUNTRY);  // its typeface has no readchar model
  EXPECT_EQ(KorvaneSetCountries(s, "D[EMPTY]"), KORVANE_RETURN_OUT_OF_MEMORY);  // valid, but selects nothing
  const char* text = nullptr;
  KorvaneGetCountries(s, &text);
  EXPECT_STREQ(text, "D,XA");
}

// The target has values of its own in both halves, so the test shows what a copy replaces and what
// it leaves.
TEST(Settings, CopyGoesThroughTheSetters) {
  Settings source = Everything();
  Settings copy("other");
  ASSERT_EQ(KorvaneCopySettings(copy, source), KORVANE_RETURN_OK);
  EXPECT_EQ(Observed(copy), Observed(source));
  const char* name = nullptr;
  KorvaneGetSettingsName(copy, &name);
  EXPECT_STREQ(name, "other");  // the name is not copied

  Settings masked;
  const uint8_t mask[4] = {1, 0, 0, 1};
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(masked, mask, 2, 2, 1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetCountries(masked, "D"), KORVANE_RETURN_OK);
  // The target starts with a rectangle and the source has a mask. After the copy the mask must
  // have taken over and the rectangle must be back at its default, not left beside it.
  Settings rect;
  ASSERT_EQ(KorvaneSetAreaOfInterest(rect, 1, 2, 3, 4), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneCopySettings(rect, masked), KORVANE_RETURN_OK);
  EXPECT_EQ(Observed(rect), Observed(masked));
  EXPECT_EQ(Observed(rect).substr(0, 14), "area 0 0 -1 -1");
}

// ---- the settings file ----

TEST(SettingsFile, NewHandleGivesTheGoldenText) {
  Settings s("x");
  // The golden text lists D alone, while a new handle lists all fixture modules, so the countries
  // have to be narrowed before comparing.
  ASSERT_EQ(KorvaneSetCountries(s, "D"), KORVANE_RETURN_OK);
  EXPECT_EQ(TextOf(s), Golden("new_settings_D.txt"));
  // Without a name there is no name line; a load gives a handle without a name.
  Settings unnamed;
  ASSERT_EQ(KorvaneSetCountries(unnamed, "D"), KORVANE_RETURN_OK);
  std::string text = TextOf(unnamed);
  EXPECT_EQ(text.find("settings_name"), std::string::npos);
  KorvaneSettings loaded = nullptr;
  ASSERT_EQ(KorvaneLoadBufferSettings(text.c_str(), &loaded), KORVANE_RETURN_OK);
  // The start value is not null, so the check proves that the getter wrote null and didn't just
  // leave the variable alone.
  const char* name = "unset";
  KorvaneGetSettingsName(loaded, &name);
  EXPECT_EQ(name, nullptr);
  KorvaneDestroySettings(loaded);
}

TEST(SettingsFile, GetSettingsBufferSizes) {
  Settings s("x");
  KorvaneSetCountries(s, "D");
  const std::string golden = Golden("new_settings_D.txt");
  int32_t length = 0;
  ASSERT_EQ(KorvaneGetSettings(s, nullptr, &length), KORVANE_RETURN_OK);
  // The reported size is the text plus one byte for the terminating NUL.
  EXPECT_EQ(length, static_cast<int32_t>(golden.size() + 1));
  std::vector<char> buffer(static_cast<size_t>(length), 'x');
  // One byte too few is refused. The needed size is written back to the length and the buffer
  // stays untouched, so a caller can enlarge it and try again.
  int32_t small = length - 1;
  EXPECT_EQ(KorvaneGetSettings(s, buffer.data(), &small), KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL);
  EXPECT_EQ(small, length);
  EXPECT_EQ(buffer[0], 'x');
  int32_t exact = length;
  EXPECT_EQ(KorvaneGetSettings(s, buffer.data(), &exact), KORVANE_RETURN_OK);
  EXPECT_EQ(std::string(buffer.data()), golden);
  EXPECT_EQ(KorvaneGetSettings(s, buffer.data(), nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  char* text = nullptr;
  EXPECT_EQ(KorvaneWriteSettings(s, nullptr, 1), KORVANE_RETURN_ILLEGAL_CHAR_BUFFER);
  // This call allocates the text itself. The caller owns it and releases it with free, not delete.
  EXPECT_EQ(KorvaneWriteSettings(s, &text, 1), KORVANE_RETURN_OK);
  std::free(text);
}

// Two generations of the file are compared. If loading changed or lost a value that the text
// shows, the second save would differ from the first.
TEST(SettingsFile, SaveAndLoadGiveTheSameBytes) {
  TempFolder dir;
  Settings s("x");
  KorvaneSetCountries(s, "D");
  const fs::path first = dir / "first.txt", second = dir / "second.txt";
  ASSERT_EQ(KorvaneSaveSettings(first.c_str(), s), KORVANE_RETURN_OK);
  EXPECT_EQ(ReadFile(first), Golden("new_settings_D.txt"));
  KorvaneSettings loaded = nullptr;
  ASSERT_EQ(KorvaneLoadSettings(first.c_str(), &loaded), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSaveSettings(second.c_str(), loaded), KORVANE_RETURN_OK);
  EXPECT_EQ(ReadFile(second), ReadFile(first));
  KorvaneDestroySettings(loaded);
}

TEST(SettingsFile, EverySettingSurvivesARoundTrip) {
  Settings s = Everything();
  const std::string text = TextOf(s);
  KorvaneSettings loaded = nullptr;
  ASSERT_EQ(KorvaneLoadBufferSettings(text.c_str(), &loaded), KORVANE_RETURN_OK);
  // The values and the text are compared separately: the first shows that the settings survive,
  // the second that writing them again gives the same order and form.
  EXPECT_EQ(Observed(loaded), Observed(s));
  const char* name = nullptr;
  KorvaneGetSettingsName(loaded, &name);
  EXPECT_STREQ(name, "quote \" and back\\slash");
  EXPECT_EQ(TextOf(loaded), text);
  KorvaneDestroySettings(loaded);
  // Quotes and backslashes are escaped with a backslash in the file. Without that the quote inside
  // the name would end the string early.
  EXPECT_NE(text.find("<settings_name>\"quote \\\" and back\\\\slash\"</settings_name>"), std::string::npos);
}

TEST(SettingsFile, MaskSurvivesARoundTripAsZerosAndOnes) {
  // The widths sit around the limit of 35 cells a line: well below it, exactly on it, one above,
  // and 71, which is two full lines and one cell.
  for (int32_t columns : {3, 35, 36, 71}) {
    Settings s("mask");
    KorvaneSetCountries(s, "D");
    std::vector<uint8_t> mask(static_cast<size_t>(3 * columns));
    // Cells hold 0 to 6. Index 5 stores 5 and must come back as 1; index 7 gives 7 % 7 and stays
    // 0.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 3 == 0 ? 0 : static_cast<uint8_t>(i % 7);
    ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s, mask.data(), 3, columns, 1), KORVANE_RETURN_OK);
    KorvaneSettings loaded = nullptr;
    ASSERT_EQ(KorvaneLoadBufferSettings(TextOf(s).c_str(), &loaded), KORVANE_RETURN_OK) << columns;
    const uint8_t* got = nullptr;
    int32_t rows, cols, invert;
    KorvaneGetComplexAreaOfInterest(loaded, &got, &rows, &cols, &invert);
    ASSERT_EQ(rows * cols, 3 * columns);
    EXPECT_EQ(invert, 1);
    for (size_t i = 0; i < mask.size(); ++i) EXPECT_EQ(got[i], mask[i] ? 1 : 0) << columns << " cell " << i;
    // The texts agree even though the raw cells differ, because both handles write a nonzero cell
    // as 1.
    EXPECT_EQ(TextOf(loaded), TextOf(s));
    KorvaneDestroySettings(loaded);
  }
}

TEST(SettingsFile, MaskCellsMayStandOnOneLine) {
  Settings s;
  KorvaneSetCountries(s, "D");
  std::vector<uint8_t> mask(100 * 100);
  // Multiples of 3 become 1 and the rest 0. Since the cells already are zeros and ones, the raw
  // values printed by Observed can be compared after the load.
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i * 7) % 3 == 0;
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s, mask.data(), 100, 100, 0), KORVANE_RETURN_OK);
  std::string text = TextOf(s);
  const size_t open = text.find("<mask>"), close = text.find("</mask>");
  // Joining the lines gives one line of more than 20000 characters for 10000 cells. That is far
  // beyond the 1100 characters at which a string or a comment line is refused, so cells must not
  // depend on a line fitting a buffer.
  for (size_t i = open; i < close; ++i)
    if (text[i] == '\n') text[i] = ' ';
  KorvaneSettings loaded = nullptr;
  ASSERT_EQ(KorvaneLoadBufferSettings(text.c_str(), &loaded), KORVANE_RETURN_OK);
  EXPECT_EQ(Observed(loaded), Observed(s));
  KorvaneDestroySettings(loaded);
}

TEST(SettingsFile, MaskLines) {
  Settings s;
  const uint8_t small[6] = {1, 0, 1, 0, 0, 1};
  KorvaneSetComplexAreaOfInterest(s, small, 2, 3, 0);
  // Up to 35 columns each row has its own line, and a space follows each cell, the last one
  // included. That trailing space is part of the format.
  EXPECT_NE(TextOf(s).find("  <ComplexAreaOfInterest>\n    <rows>2</rows>\n    <cols>3</cols>\n    <invert>0</invert>\n"
                           "    <mask>\n      1 0 1 \n      0 0 1 \n    </mask>\n  </ComplexAreaOfInterest>\n"),
            std::string::npos);
  // More than 35 columns: 35 cells a line, counted across row ends.
  std::vector<uint8_t> wide(72, 1);
  // The 72 cells fall into lines of 35, 35 and 2. The second line starts with the last cell of row
  // 0, so line ends say nothing about rows, and a reader has to count cells.
  KorvaneSetComplexAreaOfInterest(s, wide.data(), 2, 36, 0);
  std::string ones35;
  for (int i = 0; i < 35; ++i) ones35 += "1 ";
  EXPECT_NE(TextOf(s).find("    <mask>\n      " + ones35 + "\n      " + ones35 + "\n      1 1 \n    </mask>\n"),
            std::string::npos);
}

// The text is a std::string because the cases are built from the golden file when the test runs.
struct BadText {
  const char* what;
  std::string text;
  KorvaneReturnCode code;
  int line;  // of the message; 0: not checked
};

// Loads through a read context with a message stream, giving the code and the message.
KorvaneReturnCode LoadWithMessage(const std::string& text, std::string* message, KorvaneSettings* out) {
  // Messages go to a temporary file that disappears when it is closed. The rewind further down is
  // required between writing to the stream and reading from it. Only the first line is fetched,
  // and it stays empty if nothing was reported.
  FILE* stream = std::tmpfile();
  ReadContext* c = nullptr;
  EXPECT_EQ(RwOpen(nullptr, nullptr, text.c_str(), stream, nullptr, &c), 0);
  KorvaneReturnCode rc = KorvaneLoadSettingsWithReadContext(c, out, 1);
  std::rewind(stream);
  char line[2048] = "";
  if (!std::fgets(line, sizeof line, stream)) line[0] = '\0';
  std::fclose(stream);
  *message = line;
  return rc;
}

// Changes the first occurrence only. A missing `from` fails the test, because otherwise a case
// would go on with the unchanged text and report a misleading result.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(SettingsFile, MalformedTextIsRefusedWithTheLine) {
  const std::string good = Golden("new_settings_D.txt");
  const std::string frame =
      "  <ReferenceFrame>\n    <tl_y>0</tl_y>\n    <tl_x>0</tl_x>\n    <tr_y>0</tr_y>\n    <tr_x>5</tr_x>\n"
      "    <br_y>5</br_y>\n    <br_x>5</br_x>\n    <bl_y>5</bl_y>\n    <bl_x>0</bl_x>\n    <height>10</height>\n"
      "    <width>10</width>\n  </ReferenceFrame>\n";
  const BadText cases[] = {
      {"missing closing tag", Replace(good, "KORVANE_POSITION_ANY</CameraPosition>", "KORVANE_POSITION_ANY"),
       KORVANE_RETURN_FILE_CORRUPTED, 4},
      {"wrong type", Replace(good, "<min>10</min>", "<min>ten</min>"), KORVANE_RETURN_FILE_CORRUPTED, 5},
      {"missing part", Replace(good, "    <max>120</max>\n", ""), KORVANE_RETURN_FILE_CORRUPTED, 6},
      {"value out of range", Replace(good, "<ImageOrientation>KORVANE_ORIENTATION_NORMAL", "<ImageOrientation>9"),
       KORVANE_RETURN_FILE_CORRUPTED, 11},
      {"stopping criteria refused", Replace(good, "<min_conf>800", "<min_conf>1001"), KORVANE_RETURN_FILE_CORRUPTED,
       23},
      {"integer too large", Replace(good, "<max>120", "<max>2147483647"), KORVANE_RETURN_FILE_CORRUPTED, 6},
      {"unknown element", Replace(good, "  <ImageSize>", "  <ImageSizes>"), KORVANE_RETURN_FILE_CORRUPTED, 12},
      {"truncated", good.substr(0, good.find("<RecognitionSteps>") + 5), KORVANE_RETURN_FILE_CORRUPTED, 17},
      {"no closing root", good.substr(0, good.rfind("</KorvaneSettings>")), KORVANE_RETURN_FILE_CORRUPTED, 24},
      {"over-long string", Replace(good, "\"D\"", "\"" + std::string(1100, 'D') + "\""),
       KORVANE_RETURN_FILE_CORRUPTED, 8},
      {"over-long comment line", Replace(good, "  <Countries>", "# " + std::string(1100, 'c') + "\n  <Countries>"),
       KORVANE_RETURN_FILE_CORRUPTED, 0},
      {"newer version", Replace(good, "version=\"107\"", "version=\"108\""), KORVANE_RETURN_FILE_CORRUPTED, 1},
      {"not a settings file", Replace(good, "<KorvaneSettings version", "<Other version"),
       KORVANE_RETURN_FILE_CORRUPTED, 1},
      {"frame before size", Replace(good, "  <ImageSize>", frame + "  <ImageSize>"), KORVANE_RETURN_FILE_CORRUPTED,
       23},
      {"unknown country", Replace(good, "\"D\"", "\"GB\""), KORVANE_RETURN_ILLEGAL_COUNTRY, 8},
      {"mask without cells",
       Replace(good, "  <Countries>",
               "  <ComplexAreaOfInterest>\n    <rows>2</rows>\n    <cols>2</cols>\n    <invert>0</invert>\n"
               "    <mask>\n      1 0 1\n    </mask>\n  </ComplexAreaOfInterest>\n  <Countries>"),
       KORVANE_RETURN_FILE_CORRUPTED, 14},
      {"mask of zero rows",
       Replace(good, "  <Countries>",
               "  <ComplexAreaOfInterest>\n    <rows>0</rows>\n    <cols>2</cols>\n    <invert>0</invert>\n"
               "    <mask>\n    </mask>\n  </ComplexAreaOfInterest>\n  <Countries>"),
       KORVANE_RETURN_FILE_CORRUPTED, 0},
      {"mask larger than the file",
       Replace(good, "  <Countries>",
               "  <ComplexAreaOfInterest>\n    <rows>2000000000</rows>\n    <cols>2000000000</cols>\n"
               "    <invert>0</invert>\n    <mask>\n      1\n    </mask>\n  </ComplexAreaOfInterest>\n  <Countries>"),
       KORVANE_RETURN_FILE_CORRUPTED, 0},
  };
  for (const BadText& k : cases) {
    std::string message;
    // The handle starts as a bogus non-null value, so the check below proves that a failed load
    // writes null. A caller can then destroy the result without looking at the code.
    KorvaneSettings out = reinterpret_cast<KorvaneSettings>(0x1);
    EXPECT_EQ(LoadWithMessage(k.text, &message, &out), k.code) << k.what;
    EXPECT_EQ(out, nullptr) << k.what;
    if (k.line) {
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // message begins with the expected prefix.
      EXPECT_EQ(message.rfind("---(" + std::to_string(k.line) + "): error ", 0), 0u) << k.what << ": " << message;
    } else {
      EXPECT_FALSE(message.empty()) << k.what;
    }
  }
}

TEST(SettingsFile, OlderVersionsCommentsAndRepeatsAreRead) {
  const std::string good = Golden("new_settings_D.txt");
  // Only a piece of the observed text is compared, the part that the changed line affects. In the
  // override case the new camera line stands before Countries but after the original one, so 16
  // replaces 63. In the last case SystemComplexity changes the third stopping value alone, from 5
  // to 9, and leaves time and confidence as they were.
  struct Case {
    const char* what;
    std::string text;
    const char* expect;  // a piece of Observed()
  } cases[] = {
      {"version 100", Replace(good, "version=\"107\"", "version=\"100\""), "camera 63"},
      {"no version", Replace(good, " version=\"107\"", ""), "camera 63"},
      {"comments and blank lines",
       Replace(good, "  <CameraPosition>", "\n# a comment\n   \n  <CameraPosition>\n    "), "camera 63"},
      {"later elements override", Replace(good, "  <Countries>", "  <CameraPosition>16</CameraPosition>\n  <Countries>"),
       "camera 16"},
      {"numbers for names", Replace(good, "KORVANE_VISIBLE_ANY<", "2<"), "side 2"},
      {"system complexity after the stopping criteria",
       Replace(good, "</KorvaneSettings>", "  <SystemComplexity>9</SystemComplexity>\n</KorvaneSettings>"),
       "stop -1 800 9"},
  };
  for (const Case& k : cases) {
    KorvaneSettings loaded = nullptr;
    ASSERT_EQ(KorvaneLoadBufferSettings(k.text.c_str(), &loaded), KORVANE_RETURN_OK) << k.what;
    EXPECT_NE(Observed(loaded).find(k.expect), std::string::npos) << k.what << ": " << Observed(loaded);
    KorvaneDestroySettings(loaded);
  }
}

// An empty text and a null pointer are different errors when loading from a buffer, while an empty
// file name has a code of its own.
TEST(SettingsFile, LoadArguments) {
  KorvaneSettings s = nullptr;
  EXPECT_EQ(KorvaneLoadBufferSettings("", &s), KORVANE_RETURN_ILLEGAL_CHAR_BUFFER);
  EXPECT_EQ(KorvaneLoadBufferSettings(nullptr, &s), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneLoadBufferSettings("x", nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneLoadSettings("", &s), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneLoadSettings("/nonexistent/settings.txt", &s), KORVANE_RETURN_CANNOT_OPEN_FILE);
  EXPECT_EQ(KorvaneLoadSettings("x", nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

// Saving doesn't create missing folders, and a folder as the target can't be opened. A bad handle
// is refused even when the path could be written.
TEST(SettingsFile, SaveArgumentsAndUnwritableTargets) {
  TempFolder dir;
  Settings s("x");
  EXPECT_EQ(KorvaneSaveSettings(nullptr, s), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneSaveSettings("", s), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneSaveSettings((dir / "missing" / "s.txt").c_str(), s), KORVANE_RETURN_CANNOT_OPEN_FILE);
  EXPECT_EQ(KorvaneSaveSettings(dir.path().c_str(), s), KORVANE_RETURN_CANNOT_OPEN_FILE);
  KorvaneSettingsRecord fake{};
  EXPECT_EQ(KorvaneSaveSettings((dir / "s.txt").c_str(), &fake), KORVANE_RETURN_ILLEGAL_SETTINGS);
}

// A file-size limit makes every write past it fail, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
    // with an error instead, which the code under test can then report.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limit = old_;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without special rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is restored before the signal handler, so there is no moment at which a long write
  // could end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  // Both values belong to the whole process, so the limit also covers test output redirected to a
  // file. Keep the scope of the object short.
  struct rlimit old_;
  void (*old_handler_)(int);
};

TEST(SettingsFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
  TempFolder dir;
  const fs::path file = dir / "settings.txt", code = dir / "settings.c";
  WriteFile(file, "old settings");
  WriteFile(code, "old code");
  Settings s("x");
  {
    // A hundred bytes are less than either output needs, so both writes fail partway. The inner
    // scope lifts the limit again before the checks.
    FileSizeLimit limit(100);
    EXPECT_EQ(KorvaneSaveSettings(file.c_str(), s), KORVANE_RETURN_FILE_SAVE_ERROR);
    EXPECT_EQ(KorvaneSaveSettingsAsCode(code.c_str(), s), KORVANE_RETURN_FILE_SAVE_ERROR);
  }
  // The old content can survive only if the new text doesn't go straight into the target. The
  // count of regular files further down shows that whatever was written on the way has been
  // removed.
  EXPECT_EQ(ReadFile(file), "old settings");
  EXPECT_EQ(ReadFile(code), "old code");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2) << "no temporary file is left behind";
  // The same handle and path work once the limit is gone, so a failed save leaves nothing behind
  // that blocks the next one.
  EXPECT_EQ(KorvaneSaveSettings(file.c_str(), s), KORVANE_RETURN_OK);
  EXPECT_EQ(ReadFile(file), TextOf(s));
}

// ---- settings as code ----

std::vector<std::string> Lines(const std::string& text) {
  // Blank lines inside the text are kept, while a final newline adds no empty entry. The indexes
  // used in the test below depend on this.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SettingsCode, HeaderAndBody) {
  TempFolder dir;
  Settings s = Everything();
  const uint8_t mask[6] = {1, 0, 1, 0, 0, 1};
  // The mask replaces the rectangle set by Everything, so the expected body has a mask call and no
  // call for the area of interest.
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s, mask, 2, 3, 0), KORVANE_RETURN_OK);
  const fs::path file = dir / "code.c";
  ASSERT_EQ(KorvaneSaveSettingsAsCode(file.c_str(), s), KORVANE_RETURN_OK);
  const std::vector<std::string> lines = Lines(ReadFile(file));
  // The comparisons below index fixed lines, so a short file has to stop the test here.
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0], "/*" + std::string(76, '-') + "*");
  EXPECT_EQ(lines[9], "* File                 : " + file.string());
  EXPECT_EQ(lines[10].rfind("* Generated on         : ", 0), 0u);
  // The time of generation changes from run to run, so only its length of 24 characters is
  // checked.
  EXPECT_EQ(lines[10].size(), std::string("* Generated on         : ").size() + 24);
  EXPECT_EQ(lines[11], "* Korvane ZEZU library : 5.1.18743 (comiled on May 14 2009)");
  EXPECT_EQ(lines[14], "*" + std::string(76, '-') + "*/");
  const std::vector<std::string> body(lines.begin() + 15, lines.end());
  // The order of the calls matters: the image size comes before the reference frame, which is
  // refused without it. The name is the fixed "MySettings", not that of the handle. The digits of
  // the mask follow its rows here, because three columns fit in one line.
  const std::vector<std::string> expected = {
      "#include \"korvane.h\"",
      "",
      "int KorvaneCreatePersonalizedSettings(KorvaneSettings *settings)",
      "{",
      "  KorvaneSettings new_settings;",
      "  int return_value;",
      "",
      "  /* Create our new settings */",
      "  return_value = KorvaneCreateSettings(\"MySettings\",&new_settings);",
      "  if(return_value != KORVANE_RETURN_OK)",
      "    return return_value;",
      "  KorvaneSetCameraPosition(new_settings,KORVANE_POSITION_RIGHT);",
      "  KorvaneSetCharacterSize(new_settings,12,50);",
      "  KorvaneSetComplexAreaOfInterest(new_settings,",
      "    \"101\"",
      "    \"001\",",
      "    2,3,0);",
      "  KorvaneSetCountries(new_settings,\"D[NORMAL[P1],HISTORICAL],XA\");",
      "  KorvaneSetImageCaptureType(new_settings,KORVANE_CAPTURE_INTERLACED_FULL);",
      "  KorvaneSetImageColorInversion(new_settings,1);",
      "  KorvaneSetImageOrientation(new_settings,KORVANE_ORIENTATION_90FLIP);",
      "  KorvaneSetImageSize(new_settings,480,640);",
      "  KorvaneSetMaxNumberOfPlates(new_settings,3);",
      "  KorvaneSetRecognitionSteps(new_settings,KORVANE_STEPS_SEGMENTATION_ONLY);",
      "  KorvaneSetRejectConfidence(new_settings,250);",
      "  KorvaneSetReferenceFrame(new_settings,10,20,12,600,",
      "     400,610,410,25,100,300);",
      "  KorvaneSetStoppingCriteria(new_settings,2000,700,8);",
      "  KorvaneSetVisibleVehicleSide(new_settings,KORVANE_VISIBLE_REAR);",
      "",
      "  /* successful completion */",
      "  *settings = new_settings;",
      "  return KORVANE_RETURN_OK;",
      "}",
  };
  EXPECT_EQ(body, expected);
}

TEST(SettingsCode, DefaultsNamesAndWideMasks) {
  TempFolder dir;
  Settings s;
  KorvaneSetAreaOfInterest(s, 5, 0, -1, -1);
  const fs::path file = dir / "code.c";
  ASSERT_EQ(KorvaneSaveSettingsAsCode(file.c_str(), s), KORVANE_RETURN_OK);
  std::string text = ReadFile(file);
  // Unset values appear as their named constants and not as -1, while plain defaults such as one
  // plate are written as numbers. Defaults are written out too, so the generated code doesn't
  // depend on what a new handle starts with.
  for (const char* line :
       {"  KorvaneSetAreaOfInterest(new_settings,5,0,-1,-1);\n", "  KorvaneSetImageSize(new_settings,KORVANE_ALL_IMAGE_SIZES,KORVANE_ALL_IMAGE_SIZES);\n",
        "  KorvaneSetMaxNumberOfPlates(new_settings,1);\n",
        "  KorvaneSetRejectConfidence(new_settings,KORVANE_NO_REJECT_CONFIDENCE);\n",
        "  KorvaneSetStoppingCriteria(new_settings,KORVANE_NO_TIME_LIMIT,800,5);\n",
        "  KorvaneSetVisibleVehicleSide(new_settings,KORVANE_VISIBLE_ANY);\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // A frame that is off and a mask that isn't set produce no call at all.
  EXPECT_EQ(text.find("KorvaneSetReferenceFrame"), std::string::npos);
  EXPECT_EQ(text.find("KorvaneSetComplexAreaOfInterest"), std::string::npos);

  // 71 columns: 70 digits on the first line, the count running across row ends.
  std::vector<uint8_t> wide(142, 1);
  // The 142 digits fall into lines of 70, 70 and 2. The last digit of row 0 therefore opens the
  // second line. Settings files break after 35 cells instead.
  KorvaneSetComplexAreaOfInterest(s, wide.data(), 2, 71, 1);
  // Confidence 1000 and complexity 10 are the top of their ranges and are written as the constants
  // for no limit. The time of 5 stays a number.
  KorvaneSetStoppingCriteria(s, 5, 1000, 10);
  ASSERT_EQ(KorvaneSaveSettingsAsCode(file.c_str(), s), KORVANE_RETURN_OK);
  text = ReadFile(file);
  EXPECT_NE(text.find("(new_settings,\n    \"" + std::string(70, '1') + "\"\n    \"" + std::string(70, '1') +
                      "\"\n    \"11\",\n    2,71,1);\n"),
            std::string::npos);
  EXPECT_NE(text.find("(new_settings,5,KORVANE_NO_CONFIDENCE_LIMIT,KORVANE_NO_COMPLEXITY_LIMIT);"), std::string::npos);
}

TEST(SettingsCode, FileNameCannotEndTheComment) {
  TempFolder dir;
  fs::create_directory(dir / "a*");
  const fs::path file = dir / "a*" / "b.c";
  Settings s;
  ASSERT_EQ(KorvaneSaveSettingsAsCode(file.c_str(), s), KORVANE_RETURN_OK);
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.find("*/"), text.find(std::string(76, '-') + "*/") + 76);
  EXPECT_NE(text.find("a* /b.c"), std::string::npos);
}

// The checks match those for saving a settings file, and a missing folder is again not created.
TEST(SettingsCode, Arguments) {
  Settings s;
  KorvaneSettingsRecord fake{};
  EXPECT_EQ(KorvaneSaveSettingsAsCode("x.c", &fake), KORVANE_RETURN_ILLEGAL_SETTINGS);
  EXPECT_EQ(KorvaneSaveSettingsAsCode("", s), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneSaveSettingsAsCode("/nonexistent/x.c", s), KORVANE_RETURN_CANNOT_OPEN_FILE);
}

// The lookups return a fixed text for a value they don't know, never null in these cases, so the
// result can be printed directly. Camera position 12 and orientation 9 are also values that the
// setters refuse.
TEST(SettingsNames, UnknownValues) {
  EXPECT_STREQ(KorvaneCameraPositionName(12), "ILLEGAL_CAMERA_POSITION");
  EXPECT_STREQ(KorvaneCameraPositionName(32), "KORVANE_POSITION_HANDHELD");
  EXPECT_STREQ(KorvaneCaptureTypeName(0), "ILLEGAL_IMAGE_CAPTURE_TYPE");
  EXPECT_STREQ(KorvaneOrientationName(8), "KORVANE_ORIENTATION_270FLIP");
  EXPECT_STREQ(KorvaneOrientationName(9), "ILLEGAL_ORIENTATION");
  EXPECT_STREQ(KorvaneVisibleSideName(4), "ILLEGAL_VISIBLE_VEHICLE_SIDE");
}

}  // namespace
