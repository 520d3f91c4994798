// The Florida reading over a description and character images of the test's own: the
// look-alike groups, the shape test's corner and tail measurements, and the scoring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "neural_net.h"
#include "../../USA_shape/tests/drawn_letters.h"
#include "usa_fl.h"
#include "../../USA_shape/q_tail.h"

namespace {

CmFontModel kFontModel = {"USA_FL", "", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 40};
const char* const kFontNames[] = {"USA_FL:NORMAL"};

using usa_shape_test::Image;

// A ring 24 x 40: top stroke rows 2-5, bottom stroke rows 33-37, side strokes in columns
// 2-5 and 18-21. Measured: left 2, right 21, inner edges L 5 and R 18, the bottom stroke's
// top row e 33, the band rows 29-32 over columns 6-10: an area of 20. Tail pixels go into
// columns 13-17 of the band rows, so n of them are 5 n per cent.
Image Ring(bool square_corners, int tail_pixels) {
  Image im(24, 40);
  im.Fill(2, 5, 2, 21);
  im.Fill(33, 37, 2, 21);
  im.Fill(2, 37, 2, 5);
  im.Fill(2, 37, 18, 21);
  if (!square_corners)
    for (auto [y, x] : {std::pair{2, 2}, {2, 3}, {3, 2}, {37, 2}, {36, 2}, {37, 3}}) im.pixels[y][x] = 255;
  for (int i = 0; i < tail_pixels; ++i) im.pixels[29 + i / 5][13 + i % 5] = 0;
  return im;
}

struct Reader {
  CmModuleDesc desc{};
  CmModuleState state{};
  Reader() {
    desc.code = "USA_FL";
    desc.neural.code = "USA_FL";
    desc.font_model = &kFontModel;
    desc.readchar.font_names = kFontNames;
    desc.readchar.font_count = 1;
    desc.readchar.font_list = "USA_FL_NORMAL";
    state.readchar.font_count = 1;
    state.font_slots[0] = 7;
  }
  // Runs the steps with neural class (symbol, score) and, when the request names a set,
  // one candidate of `matched` (none when it is 0); returns the request after step 2.
  CmReadcharRequest Read(CmReadcharState* s, CmImageArray* image, char symbol, int score, char matched,
                         std::string* set = nullptr) {
    CmReadcharRequest request{};
    CmCharContext context{};
    context.image = image;
    UsaFlReadchar(desc, state, s, &context, &request);
    EXPECT_EQ(request.operation_count, 1);
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(request.operations[0].count, 1);
    EXPECT_STREQ(request.operations[0].model_code, "USA_FL");
    request.results[0].classes[0] = {symbol, score};
    request.results[0].class_count = 1;
    UsaFlReadchar(desc, state, s, &context, &request);
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_MATCH);
    EXPECT_EQ(request.operations[0].count, 1);
    EXPECT_STREQ(request.operations[0].font_list, "USA_FL_NORMAL");
    EXPECT_STREQ(request.operations[0].range_set, "DEFAULT_RANGES");
    if (set) *set = request.operations[0].character_set;
    request.results[0].candidate_count = matched ? 1 : 0;
    request.results[0].candidates[0] = {2, 0, 20, 39, 0.91f, 17, matched};
    request.results[0].template_height = 40;
    request.results[0].font_model_index = 3;
    UsaFlReadchar(desc, state, s, &context, &request);
    EXPECT_EQ(request.operation_count, 1);
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    CmReadcharRequest after = request;
    UsaFlReadchar(desc, state, s, &context, &request);
    EXPECT_EQ(request.operation_count, 0);
    return after;
  }
};

std::string Outputs(const CmReadcharState& s) {
  std::string out;
  for (int k = 0; k < s.alternative_count; ++k)
    out += std::string(1, s.alternatives[k].output_symbol) + std::to_string(s.alternatives[k].output_score) + " ";
  return out;
}

TEST(UsaFlReadchar, EachLookAlikeGroupIsMatchedAgainstOneSet) {
  Reader r;
  Image ring = Ring(false, 0);
  struct Case {
    char neural;
    const char* set;
  } cases[] = {{'B', "Set_8"}, {'8', "Set_8"}, {'0', "Set_0"}, {'D', "Set_0"}, {'Q', "Set_0"}, {'K', "Set_K"}};
  for (const Case& c : cases) {
    CmReadcharState s{};
    std::string set;
    r.Read(&s, &ring.array, c.neural, 700, c.set[4], &set);
    EXPECT_EQ(set, c.set) << c.neural;
  }
}

TEST(UsaFlReadchar, WorkedCasesOfTheShapeTest) {
  Reader r;
  struct Case {
    const char* what;
    Image image;
    char neural, matched;
    const char* outputs;
  } cases[] = {
      {"17 rows: undecided, '8' and 'B' at half", Image(20, 17), 'B', '8', "8450 B450 "},
      {"square corners, clear inside", Ring(true, 0), 'D', '0', "D901 "},
      {"rounded, 70 % tail ink", Ring(false, 14), '0', '0', "Q901 "},
      {"rounded, 50 % tail ink", Ring(false, 10), '0', '0', "0450 D450 Q450 "},
      {"rounded, 35 % tail ink", Ring(false, 7), 'Q', '0', "0901 "},
      {"rounded, 65 % tail ink", Ring(false, 13), 'D', '0', "Q901 "},
      {"square corners, 80 % tail ink", Ring(true, 16), '0', '0', "0450 D450 Q450 "},
      {"square corners, 50 % tail ink", Ring(true, 10), 'Q', '0', "D901 "},
      {"'B' with square corners", Ring(true, 0), '8', '8', "B901 "},
      {"'8' with rounded corners", Ring(false, 0), 'B', '8', "8901 "},
      {"a 'K' has no shape test", Image(20, 17), 'K', 'K', "K901 "},
  };
  for (Case& c : cases) {
    CmReadcharState s{};
    r.Read(&s, &c.image.array, c.neural, 901, c.matched);
    EXPECT_EQ(Outputs(s), c.outputs) << c.what;
    for (int k = 0; k < s.alternative_count; ++k) {
      EXPECT_EQ(s.alternatives[k].font_index, 7) << c.what;
      EXPECT_EQ(s.alternatives[k].match.template_number, 17) << c.what;
      EXPECT_EQ(s.alternatives[k].font_model_index, 3) << c.what;
      EXPECT_EQ(std::string(s.alternatives[k].character_set), std::string("Set_") + c.matched) << c.what;
    }
  }
}

TEST(UsaFlReadchar, ATailLeavingTheBowlReadsAsQUnlessTheCornersAreSquare) {
  Reader r;
  struct Case {
    const char* what;
    double slant;
    bool tail;
    char neural;
    const char* outputs;
  } cases[] = {
      {"upright, tail below the bowl", 0, true, '0', "Q901 "},
      {"slanted, tail below the bowl", 0.15, true, 'D', "Q901 "},
      {"slanted back, tail below the bowl", -0.15, true, '0', "Q901 "},
      // No tail: the corner and band test alone, which leaves these undecided.
      {"round, no tail", 0, false, 'Q', "0450 D450 Q450 "},
      {"slanted, no tail", 0.15, false, 'Q', "0450 D450 Q450 "},
  };
  for (const Case& c : cases) {
    usa_shape_test::Image image = usa_shape_test::Letter(c.slant, c.tail);
    CmReadcharState s{};
    r.Read(&s, &image.array, c.neural, 901, '0');
    EXPECT_EQ(Outputs(s), c.outputs) << c.what;
  }
  // Square left corners keep the 'D' whatever lies below the bowl.
  Image d = Ring(true, 0);
  for (int y = 38; y <= 39; ++y)
    for (int x = 16; x <= 23; ++x) d.pixels[y][x] = 0;
  ASSERT_EQ(UsaQTailVerdict(&d.array), 1);
  CmReadcharState s{};
  r.Read(&s, &d.array, '0', 901, '0');
  EXPECT_EQ(Outputs(s), "D901 ");
}

// The drawn ring with a stem over its left half and straight bars to it: a 'D' whose left
// corners are round (the corner test cannot call it square).
usa_shape_test::Image RoundCorneredD() {
  usa_shape_test::Image d = usa_shape_test::Letter(0, false);
  for (int y = 1; y <= 31; ++y)
    for (int x = 3; x <= 6; ++x) d.pixels[y][x] = 0;
  for (int x = 7; x <= 10; ++x)
    for (int y : {1, 2, 3, 29, 30, 31}) d.pixels[y][x] = 0;
  return d;
}

TEST(UsaFlReadchar, AStemDownTheLeftSideReadsAsD) {
  usa_shape_test::Image d = RoundCorneredD();
  int32_t corner = -1, tail = -1;
  UsaFlShapeTest(&d.array, 1, &corner, &tail);
  ASSERT_NE(corner, 0);
  int32_t left = -1, right = -1;
  UsaFlSideStraightness(&d.array, &left, &right);
  EXPECT_GE(left, 95);
  EXPECT_GE(left - right, 10);
  // The round letter curves on both sides.
  usa_shape_test::Image o = usa_shape_test::Letter(0, false);
  UsaFlSideStraightness(&o.array, &left, &right);
  EXPECT_LT(left, 95);
  EXPECT_LT(std::abs(left - right), 10);
  // A ring with straight sides on both (the plates' narrow '0') has no stem of its own.
  Image ring = Ring(false, 0);
  UsaFlSideStraightness(&ring.array, &left, &right);
  EXPECT_EQ(left, right);

  Reader r;
  for (char neural : {'0', 'D', 'Q'}) {
    CmReadcharState s{};
    r.Read(&s, &d.array, neural, 901, '0');
    EXPECT_EQ(Outputs(s), "D901 ") << neural;
  }
  Image blank(20, 30);
  UsaFlSideStraightness(&blank.array, &left, &right);
  EXPECT_EQ(left, -1);
  EXPECT_EQ(right, -1);
  UsaFlSideStraightness(nullptr, &left, &right);
  EXPECT_EQ(left, -1);
}

TEST(UsaFlReadchar, ThreeInkPixelsOfTheCornersLeaveTheGroupUndecided) {
  Reader r;
  Image ring = Ring(true, 0);
  ring.pixels[2][2] = ring.pixels[2][3] = ring.pixels[3][2] = 255;  // top corner rounded, bottom square
  CmReadcharState s{};
  r.Read(&s, &ring.array, 'B', 800, '8');
  EXPECT_EQ(Outputs(s), "8400 B400 ");
}

TEST(UsaFlReadchar, NoCandidateGivesNoAlternativeAndNoImageIsUndecided) {
  Reader r;
  CmReadcharState s{};
  Image ring = Ring(true, 0);
  r.Read(&s, &ring.array, 'D', 800, 0);
  EXPECT_EQ(s.alternative_count, 0);
  CmReadcharState t{};
  r.Read(&t, nullptr, 'D', 800, '0');
  EXPECT_EQ(Outputs(t), "0400 D400 Q400 ");
}

TEST(UsaFlShapeTest, FailedMeasurementsLeaveBothVerdictsUndecided) {
  struct Case {
    const char* what;
    Image image;
  } cases[] = {{"blank", Image(24, 40)}, {"too narrow for a side column", Image(5, 40)}, {"17 rows", Image(24, 17)}};
  cases[2].image.Fill(0, 16, 0, 23);
  for (Case& c : cases)
    for (int mode : {0, 1}) {
      int32_t corner = 7, tail = 7;
      UsaFlShapeTest(&c.image.array, mode, &corner, &tail);
      EXPECT_EQ(corner, -1) << c.what;
      EXPECT_EQ(tail, -1) << c.what;
    }
  // A solid bar has square corners but no inside: the corners alone decide in mode 1 only.
  Image bar(24, 40);
  bar.Fill(0, 39, 0, 23);
  int32_t bar_corner = 7, bar_tail = 7;
  UsaFlShapeTest(&bar.array, 1, &bar_corner, &bar_tail);
  EXPECT_EQ(bar_corner, 0);
  UsaFlShapeTest(&bar.array, 0, &bar_corner, &bar_tail);
  EXPECT_EQ(bar_corner, -1);
  EXPECT_EQ(bar_tail, -1);
  // The corners alone in mode 1; the ring's tail is not measured there.
  Image ring = Ring(false, 14);
  int32_t corner = 7, tail = 7;
  UsaFlShapeTest(&ring.array, 1, &corner, &tail);
  EXPECT_EQ(corner, 1);
  EXPECT_EQ(tail, -1);
  UsaFlShapeTest(&ring.array, 0, &corner, &tail);
  EXPECT_EQ(corner, 1);
  EXPECT_EQ(tail, 1);
}

TEST(UsaFlScore, RemappingByTheOutputsThresholds) {
  struct Case {
    int output, raw, score;
  } cases[] = {{0, 749, 799}, {0, 750, 850}, {0, 499, 0}, {0, 500, 400}, {0, 1000, 1000}, {4, 799, 0},
               {4, 800, 850}, {1, 949, 799}, {1, 950, 850}, {1, 1000, 998}, {31, 700, 600}, {32, 900, 0}};
  for (const Case& c : cases) EXPECT_EQ(UsaFlRemapScore(c.output, c.raw), c.score) << c.output << " " << c.raw;
}

// Networks whose outputs are their biases: -46080 gives 0, +46080 gives 1024.
struct Nets {
  std::vector<int32_t> w12, w13;
  CmModuleDesc desc{};
  CmModuleState state{};
  Nets() : w12(30 + 32 + 30 * 48 + 30 * 32, 0), w13(30 + 32 + 30 * 64 + 30 * 32, 0) {
    for (int k = 0; k < 32; ++k) w12[30 + k] = w13[30 + k] = -46080;
    desc.neural.label_list = "0DQ,1,2,3,4,5,6,7,8B,9,A,C,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z,?";
    desc.neural.class_string = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ?";
    desc.neural.net12 = {48, 32, CmNetVariant::kA, w12.data()};
    desc.neural.net13 = {64, 32, CmNetVariant::kA, w13.data()};
    EXPECT_EQ(CmCheckLabelList(desc.neural.label_list, 33, desc.neural.class_string, state.output_map), 0);
    state.class_count = 36;
  }
  std::vector<int32_t> Score() {
    std::vector<int32_t> f12(48, 100), f13(64, 100), scores(36, -1);
    UsaFlScore(desc, state, f12.data(), f13.data(), nullptr, scores.data());
    return scores;
  }
};

TEST(UsaFlScore, TheRejectClassScoresOnlyWhenNothingElseDoes) {
  Nets n;
  std::vector<int32_t> s = n.Score();
  EXPECT_EQ(s[35], 1000);
  for (int p = 0; p < 35; ++p) EXPECT_EQ(s[p], 0) << p;
  // Output 8 ("8B") at its maximum: raw 1000, remapped (250 x 151) / 251 + 850.
  n.w12[30 + 8] = n.w13[30 + 8] = 46080;
  s = n.Score();
  EXPECT_EQ(s[35], 0);
  EXPECT_EQ(s[8], 1000);
  EXPECT_EQ(s[11], 1000);  // 'B' shares the output
  EXPECT_EQ(s[0], 0);
}

}  // namespace
