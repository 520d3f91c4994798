// Input files of the data tools: comments, training plans with second shapes, and the
// degradations the measuring sets use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "glyph_render.h"
#include "tool_files.h"
#include "sample_set.h"
#include "training_plan.h"

namespace {

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path) << text;
  return path;
}

TEST(ToolFiles, AHashBeginsACommentOnlyAtTheStartOrAfterABlank) {
  const std::string path = Write("korvane-tools-comments.txt",
                                 "# a comment line\n"
                                 "labels 0,1,Z,#\n"
                                 "classes 01Z#  # the symbol class\n"
                                 "   # indented comment\n"
                                 "\n"
                                 "set X AB#C\t# tab before the comment\n");
  const std::vector<std::string> lines = tool_files::ReadInputLines(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "labels 0,1,Z,#");
  EXPECT_EQ(lines[1], "classes 01Z#  ");
  EXPECT_EQ(lines[2], "set X AB#C\t");
  std::remove(path.c_str());
}

const char kPlan[] =
    "classes 0123#\n"
    "labels 0,1,2,3,a,#\n"
    "variants A B\n"
    "fonts OSP-DIN DejaVuSansCondensed-Bold\n"
    "samples 3\n"
    "seed 7\n";

TEST(TrainingPlan, SecondShapesTakeTheirEntrysOutputInTheirFonts) {
  const std::string path = Write("korvane-tools-plan.txt", std::string(kPlan) + "shape a 3 OSP-DIN\njpeg 30 90\nsmall 5\nwidth 0.9 1.2\n");
  const training::TrainingPlan plan = training::ReadTrainingPlan(path);
  EXPECT_EQ(plan.outputs, 6);
  EXPECT_EQ(plan.characters, "0123#");
  EXPECT_EQ(plan.character_outputs, (std::vector<int>{0, 1, 2, 3, 5}));
  EXPECT_EQ(plan.small, 5);
  const training::Request r = training::MakeRequest(plan, plan.fonts, 1, 1, training::CleanVariation());
  ASSERT_EQ(r.font_labels.size(), 2u);
  EXPECT_EQ(r.font_labels[0], (std::vector<int>{0, 1, 2, 4, 5}));  // OSP-DIN's '3' is the second shape
  EXPECT_EQ(r.font_labels[1], (std::vector<int>{0, 1, 2, 3, 5}));
  const training::Variation degraded = training::PlanVariation(plan, true);
  EXPECT_EQ(degraded.min_jpeg, 30);
  EXPECT_EQ(degraded.max_jpeg, 90);
  EXPECT_EQ(training::PlanVariation(plan, false).max_jpeg, 0);
  EXPECT_DOUBLE_EQ(training::PlanVariation(plan, false).min_width_factor, 0.9);
  EXPECT_DOUBLE_EQ(training::SmallVariation(plan).max_width_factor, 1.2);
  EXPECT_EQ(training::SmallVariation(plan).max_height, 12);
  // Without a stroke line the training's own range holds.
  EXPECT_DOUBLE_EQ(degraded.max_stroke, training::TrainingVariation(true).max_stroke);
  EXPECT_DOUBLE_EQ(degraded.min_stroke, training::TrainingVariation(true).min_stroke);
  std::remove(path.c_str());
}

TEST(TrainingPlan, AStrokeRangeReachesEveryTrainingMixture) {
  const std::string path = Write("korvane-tools-stroke-plan.txt", std::string(kPlan) + "shape a 3 OSP-DIN\nstroke 0.01 0.09\n");
  const training::TrainingPlan plan = training::ReadTrainingPlan(path);
  for (const training::Variation& v :
       {training::PlanVariation(plan, false), training::PlanVariation(plan, true), training::SmallVariation(plan)}) {
    EXPECT_DOUBLE_EQ(v.min_stroke, 0.01);
    EXPECT_DOUBLE_EQ(v.max_stroke, 0.09);
  }
  std::remove(path.c_str());
}

TEST(Degradation, AHeavierStrokeGivesMoreInk) {
  glyphs::Renderer renderer;
  const glyphs::FontFace& font = glyphs::FontByName("DejaVuSansCondensed-Bold");
  training::Variation thin = training::CleanVariation(), heavy = training::CleanVariation();
  thin.phase = heavy.phase = false;
  thin.min_height = thin.max_height = heavy.min_height = heavy.max_height = 30;
  thin.min_width_factor = thin.max_width_factor = heavy.min_width_factor = heavy.max_width_factor = 1.0;
  heavy.min_stroke = heavy.max_stroke = 0.09;
  for (char c : std::string("WM0")) {
    const glyphs::Grey a = training::MakePiece(renderer, font, c, thin, 3);
    const glyphs::Grey b = training::MakePiece(renderer, font, c, heavy, 3);
    const auto ink = [](const glyphs::Grey& g) {
      return static_cast<double>(std::count(g.pixels.begin(), g.pixels.end(), 0)) / g.pixels.size();
    };
    EXPECT_GT(ink(b), ink(a) + 0.1) << c;
  }
}

TEST(TrainingPlan, ASecondPairNamesItsClassesAndVariants) {
  const std::string path = Write("korvane-tools-pair-plan.txt", std::string(kPlan) + "shape a 3 OSP-DIN\npair 03 B A\n");
  const training::TrainingPlan plan = training::ReadTrainingPlan(path);
  EXPECT_EQ(plan.pair_classes, "03");
  EXPECT_TRUE(plan.pair_variant_b[0]);
  EXPECT_FALSE(plan.pair_variant_b[1]);
  EXPECT_FALSE(plan.pair_small);
  // The first pair is as without it.
  EXPECT_EQ(plan.outputs, 6);
  std::remove(path.c_str());
  const std::string small = Write("korvane-tools-small-pair-plan.txt",
                                  std::string(kPlan) + "shape a 3 OSP-DIN\npair 03 B A small\n");
  EXPECT_TRUE(training::ReadTrainingPlan(small).pair_small);
  const training::Request r =
      training::MakePairRequest(training::ReadTrainingPlan(small), 1, 1, training::CleanVariation());
  EXPECT_EQ(r.characters, "03");
  EXPECT_EQ(r.labels, (std::vector<int>{0, 1}));
  std::remove(small.c_str());
}

TEST(Degradation, APaddedPieceKeepsItsInkAmidBlankRows) {
  glyphs::Renderer renderer;
  const glyphs::FontFace& font = glyphs::FontByName("DejaVuSansCondensed-Bold");
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    const glyphs::Grey plain = training::MakePiece(renderer, font, 'K', training::CleanVariation(), seed);
    const glyphs::Grey padded =
        training::MakePiece(renderer, font, 'K', training::PaddedVariation(training::CleanVariation()), seed);
    ASSERT_EQ(padded.width, plain.width);
    const int added = padded.height - plain.height;
    ASSERT_GE(added, 9);
    ASSERT_LE(added, 17);
    // The same ink, moved down by the rows above it; those rows and the ones below are blank.
    int top = 0;
    while (top < padded.height && std::count(padded.pixels.begin() + top * padded.width,
                                             padded.pixels.begin() + (top + 1) * padded.width, 0) == 0)
      ++top;
    ASSERT_GE(top, 5);
    ASSERT_GE(added - top, 4);
    EXPECT_TRUE(std::equal(plain.pixels.begin(), plain.pixels.end(), padded.pixels.begin() + top * padded.width));
  }
}

TEST(TrainingPlan, PlansThatLeaveAnOutputUntrainedAreRefused) {
  const struct {
    const char* extra;
  } cases[] = {
      {""},                         // entry "a" names no class character and no shape
      {"shape b 3 OSP-DIN\n"},      // no entry "b"
      {"shape a 7 OSP-DIN\n"},      // '7' is no class character
      {"shape a 3 OSP-DIN\njpeg 0 40\n"},
      {"shape a 3 OSP-DIN\nwidth 1.2 0.9\n"},
      {"shape a 3 OSP-DIN\nstroke 0.09 0.01\n"},
      {"shape a 3 OSP-DIN\nstroke 0.01 0.5\n"},
      {"shape a 3 OSP-DIN\nstroke 0.01\n"},
      {"shape a 3 OSP-DIN\npair 27 B A\n"},  // '7' is no class character of the second pair
      {"shape a 3 OSP-DIN\npair 22 B A\n"},  // a class twice
      {"shape a 3 OSP-DIN\npair 2 B A\n"},   // one output
      {"shape a 3 OSP-DIN\npair 23 B C\n"},  // no such variant
      {"shape a 3 OSP-DIN\npair 23 B A tiny\n"},  // no such option
  };
  for (const auto& c : cases) {
    const std::string path = Write("korvane-tools-bad-plan.txt", std::string(kPlan) + c.extra);
    EXPECT_THROW(training::ReadTrainingPlan(path), std::runtime_error) << c.extra;
    std::remove(path.c_str());
  }
}

TEST(Degradation, AJpegRoundTripKeepsTheSizeAndBlursEdges) {
  glyphs::Grey g;
  g.width = 24;
  g.height = 16;
  g.pixels.assign(24 * 16, 255);
  for (int y = 4; y < 12; ++y)
    for (int x = 6; x < 18; ++x) g.at(x, y) = 0;
  const glyphs::Grey j = glyphs::JpegRoundTrip(g, 40);
  ASSERT_EQ(j.width, 24);
  ASSERT_EQ(j.height, 16);
  int changed = 0, far = 0;
  for (size_t i = 0; i < g.pixels.size(); ++i) {
    changed += j.pixels[i] != g.pixels[i];
    far += std::abs(j.pixels[i] - g.pixels[i]) > 128;
  }
  EXPECT_GT(changed, 0);  // the compression leaves its traces
  EXPECT_EQ(far, 0);      // but no pixel turns over
}

}  // namespace
