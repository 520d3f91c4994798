// Input files of the data tools: comments, training plans with second shapes, and the
// degradations the measuring sets use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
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
      {"shape a 3 OSP-DIN\nthreshold 0.6 0.4\n"},
      {"shape a 3 OSP-DIN\nthreshold 0.1 0.5\n"},  // below any ink level that keeps a stroke
      {"shape a 3 OSP-DIN\nthreshold 0.4\n"},
      {"shape a 3 OSP-DIN\nhollow 120\n"},
      {"shape a 3 OSP-DIN\nhollow\n"},
      {"shape a 3 OSP-DIN\nmotion 30\n"},
      {"shape a 3 OSP-DIN\nmotion 130 0.3\n"},
      {"shape a 3 OSP-DIN\nmotion 30 0\n"},    // a smear of no length
      {"shape a 3 OSP-DIN\nmotion 30 1.5\n"},  // longer than the glyph is high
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

TEST(TrainingPlan, ThresholdsAndHollowStrokesReachEveryTrainingMixtureButNotTheMeasuringSets) {
  const std::string path =
      Write("korvane-tools-threshold-plan.txt", std::string(kPlan) + "shape a 3 OSP-DIN\nthreshold 0.35 0.7\nhollow 30\n");
  const training::TrainingPlan plan = training::ReadTrainingPlan(path);
  for (const training::Variation& v :
       {training::PlanVariation(plan, false), training::PlanVariation(plan, true), training::SmallVariation(plan)}) {
    EXPECT_DOUBLE_EQ(v.min_threshold, 0.35);
    EXPECT_DOUBLE_EQ(v.max_threshold, 0.7);
    EXPECT_EQ(v.hollow_percent, 30);
  }
  for (const training::Variation& v : {training::CleanVariation(), training::DegradedVariation()}) {
    EXPECT_DOUBLE_EQ(v.min_threshold, 0.5);
    EXPECT_DOUBLE_EQ(v.max_threshold, 0.5);
    EXPECT_EQ(v.hollow_percent, 0);
  }
  std::remove(path.c_str());
}

TEST(TrainingPlan, SmearReachesTheDegradedMixturesOnly) {
  const std::string path =
      Write("korvane-tools-motion-plan.txt", std::string(kPlan) + "shape a 3 OSP-DIN\nmotion 30 0.35\n");
  const training::TrainingPlan plan = training::ReadTrainingPlan(path);
  for (const training::Variation& v : {training::PlanVariation(plan, true), training::SmallVariation(plan)}) {
    EXPECT_EQ(v.motion_percent, 30);
    EXPECT_DOUBLE_EQ(v.max_motion, 0.35);
  }
  for (const training::Variation& v :
       {training::PlanVariation(plan, false), training::CleanVariation(), training::DegradedVariation()})
    EXPECT_EQ(v.motion_percent, 0);
  std::remove(path.c_str());
}

int InkCount(const glyphs::Grey& g) { return static_cast<int>(std::count(g.pixels.begin(), g.pixels.end(), 0)); }

training::Variation Fixed(int height) {
  training::Variation v = training::CleanVariation();
  v.phase = false;
  v.min_height = v.max_height = height;
  v.min_width_factor = v.max_width_factor = 1.0;
  return v;
}

TEST(Degradation, ACutNearerTheBackgroundKeepsMoreOfABlurredStroke) {
  glyphs::Renderer renderer;
  const glyphs::FontFace& font = glyphs::FontByName("LiberationSansNarrow-Bold");
  training::Variation low = Fixed(30), middle = Fixed(30), high = Fixed(30);
  for (training::Variation* v : {&low, &middle, &high}) v->min_blur = v->max_blur = 1.2;
  low.min_threshold = low.max_threshold = 0.3;
  high.min_threshold = high.max_threshold = 0.7;
  for (char c : std::string("W80")) {
    const int a = InkCount(training::MakePiece(renderer, font, c, low, 5));
    const int b = InkCount(training::MakePiece(renderer, font, c, middle, 5));
    const int d = InkCount(training::MakePiece(renderer, font, c, high, 5));
    EXPECT_LT(a, b) << c;
    EXPECT_LT(b, d) << c;
  }
}

// Columns and rows of a picture that hold ink.
int InkColumns(const glyphs::Grey& g) {
  int n = 0;
  for (int x = 0; x < g.width; ++x) {
    bool ink = false;
    for (int y = 0; y < g.height && !ink; ++y) ink = g.at(x, y) == 0;
    n += ink;
  }
  return n;
}

TEST(Degradation, ASmearStretchesABarAlongItsDirectionOnly) {
  // A bar 6 columns wide and 20 rows high on a wide margin.
  glyphs::Coverage c;
  c.width = c.height = 40;
  c.pixels.assign(40 * 40, 0.0f);
  for (int y = 10; y < 30; ++y)
    for (int x = 17; x < 23; ++x) c.at(x, y) = 1.0f;
  std::mt19937 random(1);
  const struct {
    double angle;
    int width, height;  // the cut's size
  } cases[] = {
      {0.0, 6 + 8, 20},       // along the rows: wider by the length
      {M_PI / 2, 6, 20 + 8},  // along the columns: taller
      {M_PI, 6 + 8, 20},      // the same line walked the other way
  };
  for (const auto& k : cases) {
    glyphs::Degradation d;
    d.motion = 8;
    d.motion_angle = k.angle;
    // Cut near the background, so the smear's faint ends count as ink.
    const glyphs::Grey piece =
        glyphs::CutPiece(glyphs::Degrade(c, d, random), d.ink + (d.background - d.ink) * 9 / 10);
    EXPECT_NEAR(piece.width, k.width, 1) << k.angle;
    EXPECT_NEAR(piece.height, k.height, 1) << k.angle;
  }
  // Smeared across, the bar's middle is no longer full ink: its level spreads over the line.
  glyphs::Degradation d;
  d.motion = 8;
  const glyphs::Grey g = glyphs::Degrade(c, d, random);
  EXPECT_GT(g.at(20, 20), d.ink + 50);
  EXPECT_LT(g.at(20, 20), d.background - 50);
  EXPECT_EQ(g.at(5, 20), d.background);
  EXPECT_EQ(g.at(20, 5), d.background);
}

TEST(Degradation, SmearedTrainingPiecesLeaveTheOthersAsTheyWere) {
  glyphs::Renderer renderer;
  const glyphs::FontFace& font = glyphs::FontByName("LiberationSansNarrow-Bold");
  training::Variation plain = training::TrainingVariation(true), smeared = plain;
  smeared.motion_percent = 50;
  smeared.max_motion = 0.4;
  int changed = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const glyphs::Grey a = training::MakePiece(renderer, font, 'H', plain, seed);
    const glyphs::Grey b = training::MakePiece(renderer, font, 'H', smeared, seed);
    if (a.width == b.width && a.height == b.height && a.pixels == b.pixels) continue;
    ++changed;
  }
  // About half the pieces are smeared; the rest come out as without smear.
  EXPECT_GT(changed, 8);
  EXPECT_LT(changed, 32);
}

TEST(Degradation, HollowStrokesKeepADarkRimAroundABrightCore) {
  glyphs::Coverage c;
  c.width = 20;
  c.height = 12;
  c.pixels.assign(20 * 12, 0.0f);
  for (int y = 1; y < 11; ++y)
    for (int x = 2; x < 12; ++x) c.at(x, y) = 1.0f;  // a block 10 x 10
  for (int y = 1; y < 11; ++y) c.at(15, y) = c.at(16, y) = 1.0f;  // a stroke two columns wide
  const glyphs::Coverage h = glyphs::HollowStrokes(c, 2, 0.9);
  for (int y = 1; y < 11; ++y)
    for (int x = 2; x < 12; ++x) {
      const bool core = x >= 4 && x < 10 && y >= 3 && y < 9;
      EXPECT_FLOAT_EQ(h.at(x, y), core ? 0.1f : 1.0f) << x << "," << y;
    }
  // Narrower than the two rims: no core, the stroke stays dark; the background stays blank.
  for (int y = 1; y < 11; ++y) EXPECT_FLOAT_EQ(h.at(15, y), 1.0f);
  EXPECT_FLOAT_EQ(h.at(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(h.at(19, 6), 0.0f);
}

TEST(Degradation, AHollowPieceOfAHeavyStrokeIsCutAsAnOutline) {
  glyphs::Renderer renderer;
  const glyphs::FontFace& font = glyphs::FontByName("DejaVuSansCondensed-Bold");
  training::Variation solid = Fixed(44), hollow = Fixed(44);
  hollow.hollow_percent = 100;
  const glyphs::Grey a = training::MakePiece(renderer, font, 'I', solid, 2);
  const glyphs::Grey b = training::MakePiece(renderer, font, 'I', hollow, 2);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // The middle row of the solid bar is all ink; the hollow one has white between dark edges.
  const int y = a.height / 2;
  EXPECT_EQ(std::count(a.pixels.begin() + y * a.width, a.pixels.begin() + (y + 1) * a.width, 255), 0);
  EXPECT_EQ(b.at(0, y), 0);
  EXPECT_EQ(b.at(b.width - 1, y), 0);
  EXPECT_EQ(b.at(b.width / 2, y), 255);
}

// Coverage of the rendered glyph at a share of its box (x from the left, y from the top).
float At(const glyphs::Coverage& c, double x, double y) {
  return c.at(std::min(c.width - 1, static_cast<int>(x * c.width)), std::min(c.height - 1, static_cast<int>(y * c.height)));
}

TEST(DrawnFaces, EveryDigitAndCapitalButGIsDrawnToTheRequestedHeight) {
  glyphs::Renderer renderer;
  for (const glyphs::FontFace& font : glyphs::DrawnFonts()) {
    EXPECT_EQ(&glyphs::FontByName(font.name), &font);
    for (char ch : std::string("0123456789ABCDEFHIJKLMNOPQRSTUVWXYZ")) {
      ASSERT_TRUE(renderer.HasCharacter(font, ch)) << font.name << " " << ch;
      const glyphs::Coverage c = renderer.Render(font, ch, 40, {});
      EXPECT_EQ(c.height, 40) << font.name << " " << ch;
      // The ink reaches every side of its box (a curve may graze the outer pixel).
      float top = 0, bottom = 0, left = 0, right = 0;
      for (int x = 0; x < c.width; ++x)
        for (int d = 0; d < 2; ++d)
          top = std::max(top, c.at(x, d)), bottom = std::max(bottom, c.at(x, c.height - 1 - d));
      for (int y = 0; y < c.height; ++y)
        for (int d = 0; d < 2; ++d)
          left = std::max(left, c.at(d, y)), right = std::max(right, c.at(c.width - 1 - d, y));
      EXPECT_GT(std::min({top, bottom, left, right}), 0.5f) << font.name << " " << ch;
    }
    EXPECT_FALSE(renderer.HasCharacter(font, 'a'));
    EXPECT_FALSE(renderer.HasCharacter(font, 'G'));
    EXPECT_THROW(renderer.Render(font, 'a', 40, {}), std::runtime_error);
  }
}

TEST(DrawnFaces, OverlappingStrokesJoinAndCountersStayOpen) {
  glyphs::Renderer renderer;
  const struct {
    char ch;
    double x, y;
    bool ink;
  } cases[] = {
      {'T', 0.5, 0.05, true},   // the stem meets the bar
      {'H', 0.05, 0.48, true},  // the bar meets the stems
      {'H', 0.95, 0.48, true},
      {'X', 0.5, 0.5, true},    // the crossing
      {'Q', 0.77, 0.8, true},   // the tail across the ring
      {'0', 0.5, 0.5, false},   // the counter
      {'0', 0.05, 0.5, true},
      {'8', 0.5, 0.22, false},  // both counters
      {'8', 0.5, 0.7, false},
      {'8', 0.5, 0.45, true},   // where the loops meet
      {'B', 0.05, 0.45, true},  // the stem through the waist
      {'4', 0.7, 0.7, true},    // the bar across the stem
  };
  for (const glyphs::FontFace& font : glyphs::DrawnFonts())
    for (const auto& k : cases) {
      const glyphs::Coverage c = renderer.Render(font, k.ch, 60, {});
      if (k.ink)
        EXPECT_GT(At(c, k.x, k.y), 0.9f) << font.name << " " << k.ch << " " << k.x << "," << k.y;
      else
        EXPECT_LT(At(c, k.x, k.y), 0.1f) << font.name << " " << k.ch << " " << k.x << "," << k.y;
    }
}

TEST(DrawnFaces, ThePlateFaceSetsMAndWOnUprightStems) {
  glyphs::Renderer renderer;
  const glyphs::FontFace& square = glyphs::FontByName("KvPlateSquare");
  const glyphs::FontFace& round = glyphs::FontByName("KvPlateRound");
  for (char ch : std::string("MW")) {
    const glyphs::Coverage s = renderer.Render(square, ch, 60, {});
    const glyphs::Coverage r = renderer.Render(round, ch, 60, {});
    // The square face's first column is ink from the top to the bottom; the round face's
    // slanted stems leave its first column blank at one end.
    EXPECT_GT(At(s, 0.02, 0.05), 0.9f) << ch;
    EXPECT_GT(At(s, 0.02, 0.95), 0.9f) << ch;
    EXPECT_LT(std::min(At(r, 0.02, 0.05), At(r, 0.02, 0.95)), 0.1f) << ch;
  }
  // M's vertex hangs from the top, W's rises from the bottom.
  const glyphs::Coverage m = renderer.Render(square, 'M', 60, {});
  const glyphs::Coverage w = renderer.Render(square, 'W', 60, {});
  EXPECT_GT(At(m, 0.5, 0.6), 0.9f);
  EXPECT_LT(At(m, 0.5, 0.95), 0.1f);
  EXPECT_GT(At(w, 0.5, 0.4), 0.9f);
  EXPECT_LT(At(w, 0.5, 0.05), 0.1f);
}

}  // namespace
