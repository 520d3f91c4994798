// A whole run over a small folder made here, with the shipped BG module.
#include "eval_run.h"

#include "korvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace korvane::eval {
namespace {

namespace fs = std::filesystem;

// Fills a small folder for each test, runs RunEvaluation over it and checks the counts, the
// results per image, the formatted output and the errors. CopySample or Render supplies a picture,
// and Annotate writes the text file that names it with its true box and plate. Run then evaluates
// the folder for BG with otherwise default options, while tests that need callbacks, a settings
// file or a failure call RunEvaluation directly. All of them share dir, which is emptied before a
// test and removed after it, so files must be in place before the run starts.
class EvalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the folders of different tests apart.
    dir = fs::temp_directory_path() /
          ("korvane_eval_run_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The text file takes the image's name with a new extension, so right.jpg gets right.txt, and a
  // second call for the same image replaces the first. The stream closes at the end of the
  // statement, so the file is complete when the run reads it.
  void Annotate(const std::string& image, const Box& b, const std::string& plate) {
    const fs::path name = fs::path(image).replace_extension(".txt");
    std::ofstream(dir / name) << image << '\t' << b.x << '\t' << b.y << '\t' << b.width << '\t' << b.height << '\t'
                              << plate << '\n';
  }
  // copy_file throws if the target exists, so each name can be used once per test.
  void CopySample(const std::string& name) { fs::copy_file(KORVANE_SAMPLE_PICTURE, dir / name); }

  // Renders a scene with the scene tool and returns the bounding box of the plate's corners.
  Box Render(const std::string& name, const std::string& text, int seed) {
    // The quotes keep a text with spaces, such as PB 5678 TX, as one argument. Neither the path
    // nor the text may hold a single quote.
    const std::string command = std::string(KORVANE_SCENE_TOOL) + " '" + (dir / name).string() + "' --text '" +
                                text + "' --seed " + std::to_string(seed);
    FILE* out = popen(command.c_str(), "r");
    EXPECT_NE(out, nullptr);
    char line[512] = "";
    // popen starts a shell and so succeeds even when the tool cannot run; a missing output line is
    // what reveals that.
    const bool got = out && std::fgets(line, sizeof line, out);
    if (out) pclose(out);
    EXPECT_TRUE(got);
    // The line starts with the path and the text, so the corners are searched for. The character
    // corners follow the same words later in the line, and strstr stops at the first match, the
    // plate's.
    const char* at = std::strstr(line, " at (");
    EXPECT_NE(at, nullptr) << line;
    // Zeros give an empty box instead of undefined values when the line cannot be parsed, since
    // the EXPECT checks let the function go on. Each printed pair is row first, then column.
    double r[4] = {}, c[4] = {};
    if (at) {
      EXPECT_EQ(std::sscanf(at, " at (%lf, %lf) (%lf, %lf) (%lf, %lf) (%lf, %lf)", &r[0], &c[0], &r[1], &c[1], &r[2],
                            &c[2], &r[3], &c[3]),
                8)
          << line;
    }
    // The plate may be tilted, so the box is taken from the outermost of all four corners.
    const double top = std::min({r[0], r[1], r[2], r[3]}), bottom = std::max({r[0], r[1], r[2], r[3]});
    const double left = std::min({c[0], c[1], c[2], c[3]}), right = std::max({c[0], c[1], c[2], c[3]});
    // The size is measured from the rounded-down edge so that the box still covers the far corner.
    // Left 10.6 and right 50.2 give x 10 and width 41, ending at 51.
    return Box{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
               static_cast<int>(std::ceil(right - std::floor(left))), static_cast<int>(std::ceil(bottom - std::floor(top)))};
  }

  // EXPECT is used because ASSERT cannot return from a function that gives a value; after a failed
  // run the caller gets the report as it stands.
  Report Run() {
    RunOptions options;
    options.countries = "BG";
    Report report;
    std::string error;
    EXPECT_TRUE(RunEvaluation(dir, options, &report, &error)) << error;
    return report;
  }

  // The pointer leads into the report's own list and is valid only while that report lives
  // unchanged. A missing file is recorded as a failure and gives null, so callers must check
  // before using it.
  const ImageResult* Find(const Report& report, const std::string& file) {
    for (const ImageResult& r : report.images)
      if (r.file == file) return &r;
    ADD_FAILURE() << file << " not in the report";
    return nullptr;
  }

  fs::path dir;
};

// The sample picture's plate sits here (its reading box); only the text matters for the counts below.
constexpr Box kSampleBox{358, 221, 154, 32};

TEST_F(EvalRun, TheSamplePictureIsReadExactlyAndAWrongTruthIsNot) {
  CopySample("right.jpg");
  Annotate("right.jpg", kSampleBox, "PB 5678 TX");
  CopySample("wrong.jpg");
  Annotate("wrong.jpg", kSampleBox, "PB5678TA");
  const Report report = Run();
  ASSERT_EQ(report.summary.images, 2);
  EXPECT_EQ(report.summary.exact, 1);
  // X read where the truth has A is no mix-up of O and zero, so the lenient count stays at 1 too.
  EXPECT_EQ(report.summary.exact_o_zero, 1);
  EXPECT_EQ(report.summary.no_reads, 0);
  EXPECT_EQ(report.summary.bad_files, 0);
  const ImageResult* right = Find(report, "right.jpg");
  const ImageResult* wrong = Find(report, "wrong.jpg");
  ASSERT_TRUE(right && wrong);
  EXPECT_EQ(right->reading, "PB5678TX");
  EXPECT_TRUE(right->exact);
  EXPECT_DOUBLE_EQ(right->char_accuracy, 1.0);
  EXPECT_FALSE(wrong->exact);
  // One of eight characters differs, which leaves 7/8.
  EXPECT_NEAR(wrong->char_accuracy, 1.0 - 1.0 / 8, 1e-12);
  // The summary is the mean over the images: (1 + 0.875) / 2 = 0.9375.
  EXPECT_NEAR(report.summary.char_accuracy, (1.0 + 7.0 / 8) / 2, 1e-12);
  EXPECT_GT(right->ms, 0.0);
  EXPECT_GT(report.summary.median_ms, 0.0);
  EXPECT_GE(report.summary.p90_ms, report.summary.median_ms);

  const std::string table = FormatTable(report.summary);
  EXPECT_NE(table.find("plates read exactly          1  (50.0%)"), std::string::npos) << table;
  const std::string json = FormatJson(report);
  EXPECT_NE(json.find("\"exact\":1,"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"file\":\"right.jpg\",\"truth\":\"PB5678TX\""), std::string::npos) << json;
  // A right-looking reading next to a false exact can only be the entry for wrong.jpg.
  EXPECT_NE(json.find("\"reading\":\"PB5678TX\",\"exact\":false"), std::string::npos) << json;
}

TEST_F(EvalRun, AReadingIsFoundOnlyWhereItsBoxOverlapsTheTruth) {
  const Box plate = Render("scene.jpg", "PB 5678 TX", 3);
  Annotate("scene.jpg", plate, "PB5678TX");
  // The same bytes under another name give the same reading, so only the truth box can make the
  // two results differ.
  fs::copy_file(dir / "scene.jpg", dir / "elsewhere.jpg");
  Annotate("elsewhere.jpg", Box{10, 10, plate.width, plate.height}, "PB5678TX");
  const Report report = Run();
  ASSERT_EQ(report.summary.images, 2);
  const ImageResult* here = Find(report, "scene.jpg");
  const ImageResult* elsewhere = Find(report, "elsewhere.jpg");
  ASSERT_TRUE(here && elsewhere);
  ASSERT_FALSE(here->plates.empty());
  EXPECT_TRUE(here->found) << "IoU " << here->plates[0].iou;
  EXPECT_GT(here->plates[0].iou, kFoundIoU);
  // The same reading, the truth box moved away: read, but not found.
  EXPECT_EQ(elsewhere->reading, here->reading);
  EXPECT_FALSE(elsewhere->found);
  EXPECT_EQ(report.summary.found, 1);
  EXPECT_EQ(report.summary.candidates, 1);
  EXPECT_FALSE(here->areas.empty());  // a read plate comes from some candidate area
}

TEST_F(EvalRun, BadFilesAreCountedAndTheRunGoesOn) {
  Annotate("missing.jpg", kSampleBox, "PB5678TX");
  // Spaces stand where Annotate writes tabs, so the line is refused although its image is there.
  std::ofstream(dir / "broken.txt") << "broken.jpg 1 2 3 4 ABC\n";
  CopySample("broken.jpg");
  std::ofstream(dir / "garbage.jpg") << "this is not a JPEG file";
  Annotate("garbage.jpg", kSampleBox, "PB5678TX");
  CopySample("good.jpg");
  Annotate("good.jpg", kSampleBox, "PB5678TX");

  RunOptions options;
  options.countries = "BG";
  std::vector<std::string> problems;
  std::vector<int> positions;
  options.problem = [&](const std::string& file, const std::string& why) { problems.push_back(file + ": " + why); };
  // Positions count from 1 and include the annotations that turn out bad, so all four are
  // reported.
  options.progress = [&](int position, int total, const std::string&) {
    positions.push_back(position);
    EXPECT_EQ(total, 4);
  };
  Report report;
  std::string error;
  ASSERT_TRUE(RunEvaluation(dir, options, &report, &error)) << error;
  EXPECT_EQ(report.summary.images, 1);
  EXPECT_EQ(report.summary.exact, 1);
  EXPECT_EQ(report.summary.bad_files, 3);
  ASSERT_EQ(report.bad.size(), 3u);
  // Name order: broken.txt, garbage.txt, good.txt, missing.txt.
  EXPECT_EQ(report.bad[0].file, "broken.txt");
  EXPECT_NE(report.bad[0].error.find("malformed annotation"), std::string::npos) << report.bad[0].error;
  // An image that cannot be decoded is listed under its own name; a malformed annotation or an
  // absent image is listed under the text file.
  EXPECT_EQ(report.bad[1].file, "garbage.jpg");
  EXPECT_NE(report.bad[1].error.find("cannot read the image"), std::string::npos) << report.bad[1].error;
  EXPECT_EQ(report.bad[2].file, "missing.txt");
  EXPECT_NE(report.bad[2].error.find("missing"), std::string::npos) << report.bad[2].error;
  EXPECT_EQ(problems.size(), 3u);
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(EvalRun, TwoRunsGiveTheSameReadings) {
  CopySample("a.jpg");
  Annotate("a.jpg", kSampleBox, "PB5678TX");
  const Box plate = Render("b.jpg", "CA 1234 AB", 5);
  Annotate("b.jpg", plate, "CA1234AB");
  const Report first = Run(), second = Run();
  ASSERT_EQ(first.images.size(), 2u);
  ASSERT_EQ(second.images.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const ImageResult &x = first.images[i], &y = second.images[i];
    EXPECT_EQ(x.file, y.file);
    ASSERT_EQ(x.plates.size(), y.plates.size());
    for (size_t p = 0; p < x.plates.size(); ++p) {
      EXPECT_EQ(x.plates[p].text, y.plates[p].text);
      // Confidences are compared without a tolerance: a repeated run has to give the very same
      // number.
      EXPECT_EQ(x.plates[p].confidence, y.plates[p].confidence);
      EXPECT_EQ(x.plates[p].box.x, y.plates[p].box.x);
      EXPECT_EQ(x.plates[p].box.width, y.plates[p].box.width);
    }
  }
}

TEST_F(EvalRun, ASettingsFileIsUsedForTheRun) {
  CopySample("a.jpg");
  Annotate("a.jpg", kSampleBox, "PB5678TX");
  // Settings whose character sizes leave out the sample's characters (about 25 pixels high).
  const fs::path file = dir / "big_characters.xml";
  // The settings calls need an initialised library, which is closed again before the evaluation.
  ASSERT_EQ(KorvaneInitLibrary("korvane-eval-test", nullptr, nullptr), KORVANE_RETURN_OK);
  KorvaneSettings settings = nullptr;
  ASSERT_EQ(KorvaneCreateSettings("big", &settings), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetCountries(settings, "BG"), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSetCharacterSize(settings, 80, 120), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneSaveSettings(file.c_str(), settings), KORVANE_RETURN_OK);
  KorvaneDestroySettings(settings);
  KorvaneFinitLibrary();

  RunOptions options;
  // The country is not set in the options here, because the saved file already holds BG.
  options.settings_file = file.string();
  Report report;
  std::string error;
  ASSERT_TRUE(RunEvaluation(dir, options, &report, &error)) << error;
  ASSERT_EQ(report.summary.images, 1);
  EXPECT_EQ(report.summary.exact, 0);
  // The same folder with the default settings reads it.
  EXPECT_EQ(Run().summary.exact, 1);

  options.settings_file = (dir / "absent.xml").string();
  EXPECT_FALSE(RunEvaluation(dir, options, &report, &error));
  EXPECT_NE(error.find("absent.xml: "), std::string::npos) << error;
}

TEST_F(EvalRun, AnUnknownCountryOrFolderStopsTheRunWithAMessage) {
  RunOptions options;
  // The folder exists but is empty, so the country is the only thing that can stop this run.
  options.countries = "QQ";
  Report report;
  std::string error;
  EXPECT_FALSE(RunEvaluation(dir, options, &report, &error));
  EXPECT_NE(error.find("countries QQ"), std::string::npos) << error;
  options.countries = "BG";
  // Cleared so that the next check sees only the second message.
  error.clear();
  EXPECT_FALSE(RunEvaluation(dir / "absent", options, &report, &error));
  EXPECT_NE(error.find("cannot read the folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace korvane::eval
