// The neural model table, the features of a character and the ordering of a model's classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/im_components.h"
#include "image/im_resample.h"
#include "neural/neural_library.h"

namespace {

// Scorer is a plain function without an object, so tests hand it scores and read what it saw
// through these variables. SetUp resets the scores and the call count before each Neural test.
std::vector<int32_t> g_scores;
int g_calls = 0;
int32_t g_seen_counts[2];
int32_t g_seen_first12 = -1;
CmCharContext* g_seen_context = nullptr;

int Scorer(int32_t count12, const int32_t* f12, int32_t count13, const int32_t*, CmCharContext* context,
           int32_t* scores) {
  ++g_calls;
  g_seen_counts[0] = count12;
  g_seen_counts[1] = count13;
  g_seen_first12 = f12[0];
  g_seen_context = context;
  // The number of values written is the size of g_scores, not of the model, so a test has to set
  // as many scores as the evaluated model has classes.
  std::memcpy(scores, g_scores.data(), g_scores.size() * sizeof(int32_t));
  return 17;  // not used
}

ImageArray White(int32_t rows, int32_t columns) {
  ImageArray a = ImCreateArray(rows, columns, 1);
  for (int32_t y = 0; y < rows; ++y) std::memset(a.grey8[y], 255, columns);
  return a;
}

class Neural : public ::testing::Test {
 protected:
  void SetUp() override {
    PreprocInitialize();
    g_calls = 0;
    g_scores = {5, 7, 6, 7, 9};
    // The model is added before the features are made, because a feature record gets its score
    // cache for the models known at that moment.
    ASSERT_EQ(NeuralAddModel(Scorer, "ABCDE", "T5", "five classes"), 0);
    input_ = White(40, 32);
    ASSERT_EQ(NeuralFeaturesFromInput(input_, &features_), 0);
  }
  void TearDown() override {
    NeuralFreeFeatures(features_);
    ImFreeArray(&input_);
    NeuralFinalize();
    PreprocFinalize();
  }
  std::string Best(int32_t model, int32_t wanted, int32_t capacity = 8, std::vector<int32_t>* scores = nullptr) {
    // `capacity` must not exceed these 8 entries. A count still at -1 after the call gives an
    // empty string.
    CmNeuralCandidate out[8];
    int32_t count = -1;
    CmCharContext context{};
    NeuralEvaluate(features_, model, &context, wanted, capacity, &count, out);
    std::string symbols;
    for (int32_t k = 0; k < count; ++k) {
      symbols += out[k].symbol;
      if (scores) scores->push_back(out[k].score);
    }
    return symbols;
  }
  ImageArray input_ = kImInvalidArray;
  CharacterFeatures* features_ = nullptr;
};

TEST_F(Neural, TwoWanted_TheExchangeSequenceDecidesEqualScores) {
  std::vector<int32_t> scores;
  // The scores are A 5, B 7, C 6, D 7, E 9. B and D tie for second place, and D is expected
  // although it comes later in the class string.
  EXPECT_EQ(Best(0, 2, 8, &scores), "ED");
  EXPECT_EQ(scores, (std::vector<int32_t>{9, 7}));
}

TEST_F(Neural, WantedTable) {
  struct Case {
    int32_t wanted, capacity;
    const char* symbols;
  };
  // -1 and a number above 5 both ask for all five classes. The capacity then cuts the list, so 4
  // wanted with room for 3 gives EDB.
  for (const Case c : {Case{-1, 8, "EDBCA"}, Case{9, 8, "EDBCA"}, Case{1, 8, "E"}, Case{0, 8, ""},
                       Case{-1, 2, "ED"}, Case{4, 3, "EDB"}})
    EXPECT_EQ(Best(0, c.wanted, c.capacity), c.symbols) << c.wanted << " " << c.capacity;
}

TEST_F(Neural, ScorerRunsOncePerCharacterAndModel) {
  ASSERT_EQ(NeuralAddModel(Scorer, "XY", "T2", "two classes"), 1);
  // The record made in SetUp has a cache for one model, so it is replaced by one that covers model
  // 1 as well.
  NeuralFreeFeatures(features_);
  ASSERT_EQ(NeuralFeaturesFromInput(input_, &features_), 0);
  Best(0, 1);
  Best(0, 2);
  EXPECT_EQ(g_calls, 1);
  g_scores = {3, 4};
  EXPECT_EQ(Best(1, -1), "YX");
  EXPECT_EQ(g_calls, 2);
  g_scores = {1, 1, 1, 1, 1};
  EXPECT_EQ(Best(0, 1), "E");  // still the cached scores
}

TEST_F(Neural, ScorerGetsTheFeatureVectorsAndTheContext) {
  CmNeuralCandidate out[2];
  int32_t count = 0;
  CmCharContext context{};
  NeuralEvaluate(features_, 0, &context, 1, 2, &count, out);
  EXPECT_EQ(g_seen_counts[0], 48);
  EXPECT_EQ(g_seen_counts[1], 64);
  // The input is white, so the first value of feature 12 is 4 x 255.
  EXPECT_EQ(g_seen_first12, 1020);
  EXPECT_EQ(g_seen_context, &context);
}

TEST_F(Neural, CandidateSymbolFillsOnlyItsByte) {
  CmNeuralCandidate out[1];
  // The pattern 0x77 shows which bytes the call writes: the symbol is the first byte, and the
  // second must keep the pattern.
  std::memset(out, 0x77, sizeof out);
  int32_t count = 0;
  NeuralEvaluate(features_, 0, nullptr, 1, 1, &count, out);
  unsigned char bytes[sizeof out];
  std::memcpy(bytes, out, sizeof out);
  EXPECT_EQ(bytes[0], 'E');
  EXPECT_EQ(bytes[1], 0x77);
  EXPECT_EQ(out[0].score, 9);
}

TEST_F(Neural, FindAndGetModel) {
  EXPECT_EQ(NeuralFindModel("T5"), 0);
  EXPECT_EQ(NeuralFindModel("t5"), -1);
  EXPECT_EQ(NeuralFindModel("nothing"), -1);
  EXPECT_EQ(NeuralFindModel(nullptr), -1);
  EXPECT_EQ(NeuralGetModel(0)->class_count, 5);
  EXPECT_EQ(NeuralGetModelCount(), 1);
  testing::internal::CaptureStdout();
  // An index past the end and a negative one both give null and print a line with the index and
  // the number of models.
  EXPECT_EQ(NeuralGetModel(3), nullptr);
  EXPECT_EQ(NeuralGetModel(-1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error wrong model 3 (1)\nError wrong model -1 (1)\n");
  EXPECT_EQ(NeuralAddModel(nullptr, "AB", "N", ""), -1);
  EXPECT_EQ(NeuralAddModel(Scorer, "", "N", ""), -1);
}

TEST_F(Neural, ModelAddedAfterTheCharacter_IsNotEvaluatedOnIt) {
  ASSERT_EQ(NeuralAddModel(Scorer, "XY", "T2", "two classes"), 1);
  CmNeuralCandidate out[2];
  int32_t count = -1;
  // The record has a cache slot for model 0 alone, so index 1 is refused with result 1, no
  // candidates and no call of the scorer.
  EXPECT_EQ(NeuralEvaluate(features_, 1, nullptr, 1, 2, &count, out), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(g_calls, 0);
  // The features keep their own cache length, so freeing them after the table grew is safe.
  NeuralFreeFeatures(features_);
  // TearDown frees features_ as well, so the pointer is cleared to keep the record from being
  // freed twice.
  features_ = nullptr;
}

TEST_F(Neural, PrepareInput_CentresTheInk) {
  // A 40 x 25 image (kept as it is) with ink in columns 0..4: the shift (32 D - 25 x 10200) / 2D
  // is 13.5, which rounds away from zero to 14.
  ImageArray image = White(40, 25);
  // In the formula above, 10200 = 40 x 255 is the ink of one column, 25 = 1 + 3 + 5 + 7 + 9 is the
  // sum of 2x + 1 over columns 0..4, and D = 5 x 10200 = 51000 is all the ink. The shift of 14
  // puts the ink in columns 14..18.
  for (int32_t y = 0; y < 40; ++y) std::memset(image.grey8[y], 0, 5);
  ImageArray input = NeuralPrepareInput(image);
  ASSERT_TRUE(ImArrayValid(input));
  EXPECT_EQ(input.height, 40);
  EXPECT_EQ(input.width, 32);
  for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(input.grey8[20][x], (x >= 14 && x <= 18) ? 0 : 255) << x;
  ImFreeArray(&input);
  ImFreeArray(&image);
}

// The input must be the image library's integer bilinear 40 x 25 image centred by its ink
// centring, pixel for pixel, whatever the character's size: upscaled, downscaled, kept, one
// side only, ink against either edge (the shift then pushes columns out), no ink at all.
TEST_F(Neural, PrepareInput_EqualsTheResamplerAndTheInkCentring) {
  struct Case {
    int32_t rows, columns;
    const char* drawing;  // random, white, black, left, right, bar
  };
  const Case cases[] = {{2, 2, "random"},   {2, 25, "random"},  {40, 2, "random"},    {40, 25, "random"},
                        {40, 25, "left"},   {40, 25, "right"},  {7, 13, "random"},    {23, 11, "bar"},
                        {39, 24, "random"}, {41, 26, "random"}, {30, 60, "random"},   {100, 37, "random"},
                        {300, 200, "random"}, {160, 5, "random"}, {5, 160, "random"}, {17, 9, "white"},
                        {17, 9, "black"},   {55, 31, "left"},   {55, 31, "right"},    {12, 48, "bar"},
                        {81, 3, "random"},  {3, 81, "left"}};
  // A fixed seed makes the drawings the same in every run. The unsigned arithmetic wraps, as the
  // language defines, and the generator carries on from case to case, so inserting a case that
  // draws from it changes the later drawings.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (const Case& c : cases) {
    ImageArray image = White(c.rows, c.columns);
    const std::string drawing = c.drawing;
    for (int32_t y = 0; y < c.rows; ++y)
      for (int32_t x = 0; x < c.columns; ++x) {
        uint8_t& v = image.grey8[y][x];
        if (drawing == "random") v = next();
        if (drawing == "black") v = 0;
        // The ink takes a quarter of the width, rounded up: 25 columns get 7 and 55 get 14.
        if (drawing == "left" && x < (c.columns + 3) / 4) v = static_cast<uint8_t>(next() % 60);
        if (drawing == "right" && x >= c.columns - (c.columns + 3) / 4) v = static_cast<uint8_t>(next() % 60);
        if (drawing == "bar" && x >= c.columns / 3 && x < c.columns / 2) v = static_cast<uint8_t>(20 + y % 50);
      }
    // The expected image is built from the two library steps, and both entry points are held to
    // it: NeuralPrepareInput, which returns a new array, and NeuralPrepareInputInto, which fills
    // rows given by the caller.
    ImageArray resampled = ImResampleArray(image, 40, 25, kImBilinearInt);
    ImageArray expected = ImInkCentroid(resampled, 32, 255);
    ImageArray input = NeuralPrepareInput(image);
    uint8_t pixels[40][32];
    uint8_t* rows[40];
    for (int32_t y = 0; y < 40; ++y) rows[y] = pixels[y];
    ASSERT_TRUE(NeuralPrepareInputInto(image, rows)) << c.rows << " x " << c.columns;
    ASSERT_TRUE(ImArrayValid(expected));
    ASSERT_TRUE(ImArrayValid(input));
    ASSERT_EQ(input.height, 40);
    ASSERT_EQ(input.width, 32);
    for (int32_t y = 0; y < 40; ++y) {
      const std::vector<uint8_t> want(expected.grey8[y], expected.grey8[y] + 32);
      EXPECT_EQ(std::vector<uint8_t>(input.grey8[y], input.grey8[y] + 32), want)
          << c.rows << " x " << c.columns << " " << drawing << ", row " << y;
      EXPECT_EQ(std::vector<uint8_t>(pixels[y], pixels[y] + 32), want)
          << c.rows << " x " << c.columns << " " << drawing << ", row " << y;
    }
    ImFreeArray(&input);
    ImFreeArray(&expected);
    ImFreeArray(&resampled);
    ImFreeArray(&image);
  }
  // A side of one pixel, another kind or no image take the general path and write nothing.
  ImageArray thin = White(1, 9);
  ImageArray colour = ImCreateArray(10, 10, 2);
  uint8_t pixels[40][32];
  // The value 7 is checked in the first and last pixel after the refused calls, to show that they
  // left the caller's rows alone.
  std::memset(pixels, 7, sizeof(pixels));
  uint8_t* rows[40];
  for (int32_t y = 0; y < 40; ++y) rows[y] = pixels[y];
  EXPECT_FALSE(NeuralPrepareInputInto(thin, rows));
  EXPECT_FALSE(NeuralPrepareInputInto(colour, rows));
  EXPECT_FALSE(NeuralPrepareInputInto(kImInvalidArray, rows));
  EXPECT_EQ(pixels[0][0], 7);
  EXPECT_EQ(pixels[39][31], 7);
  ImageArray thin_input = NeuralPrepareInput(thin);
  ASSERT_TRUE(ImArrayValid(thin_input));  // the resampler's cleared image, centred
  EXPECT_EQ(thin_input.width, 32);
  ImFreeArray(&thin_input);
  ImFreeArray(&colour);
  ImFreeArray(&thin);
}

TEST_F(Neural, ComputeFeatures_FromAnyCharacterSize) {
  ImageArray image = White(23, 11);
  for (int32_t y = 3; y < 20; ++y) std::memset(image.grey8[y] + 3, 0, 4);
  CharacterFeatures* direct = nullptr;
  ASSERT_EQ(NeuralComputeFeatures(image, &direct), 0);
  ImageArray input = NeuralPrepareInput(image);
  CharacterFeatures* prepared = nullptr;
  ASSERT_EQ(NeuralFeaturesFromInput(input, &prepared), 0);
  ASSERT_EQ(direct->feature12_count, 48);
  ASSERT_EQ(direct->feature13_count, 64);
  EXPECT_EQ(0, std::memcmp(direct->feature12, prepared->feature12, 48 * sizeof(int32_t)));
  EXPECT_EQ(0, std::memcmp(direct->feature13, prepared->feature13, 64 * sizeof(int32_t)));
  // One model is in the table, so the record has one cache slot, which stays null until a scorer
  // has run.
  EXPECT_EQ(direct->cache_count, 1);
  EXPECT_EQ(direct->cache[0], nullptr);
  NeuralFreeFeatures(direct);
  NeuralFreeFeatures(prepared);
  ImFreeArray(&input);
  ImFreeArray(&image);
  CharacterFeatures* none = nullptr;
  // An invalid image is refused with 5, and the result pointer keeps its null.
  EXPECT_EQ(NeuralComputeFeatures(kImInvalidArray, &none), 5);
  EXPECT_EQ(none, nullptr);
}

// Features of a piece seen before come from the thread's memo; they must be those of its
// own pixels, whatever was made between: pieces that differ in one pixel, in shape only, or
// not at all, asked for again and again in turn, and a memo outgrown by many other pieces.
TEST_F(Neural, ComputeFeatures_RepeatedPiecesKeepTheirOwnFeatures) {
  struct Piece {
    int32_t rows, columns, x0, x1;
    int32_t flip_x;  // one pixel turned dark, -1 for none
  };
  // The first two pieces differ in pixel (11, 9) alone, and the third has rows and columns swapped
  // but the same count of 253 pixels. A memo that compared pixel counts or skipped some pixels
  // would mix them up.
  std::vector<Piece> pieces = {{23, 11, 3, 7, -1}, {23, 11, 3, 7, 9}, {11, 23, 3, 7, -1}, {23, 11, 2, 6, -1},
                               {40, 25, 0, 5, -1}, {40, 25, 0, 5, 24}, {1, 1, 0, 1, -1}};
  // These 150 pieces all differ, since width and ink position repeat together only after 360
  // steps. The ink ends at column 10 at the latest, inside the smallest width of 12.
  for (int32_t i = 0; i < 150; ++i) pieces.push_back({30, 12 + i % 40, i % 9, i % 9 + 3, -1});
  auto draw = [](const Piece& p) {
    ImageArray image = White(p.rows, p.columns);
    for (int32_t y = 0; y < p.rows; ++y)
      for (int32_t x = p.x0; x < std::min(p.x1, p.columns); ++x) image.grey8[y][x] = static_cast<uint8_t>(40 + y);
    if (p.flip_x >= 0) image.grey8[p.rows / 2][p.flip_x] = 0;
    return image;
  };
  // Takes the two-step path, preparing the input and then computing from it, so the comparison
  // does not rest on NeuralComputeFeatures itself.
  auto expected = [&](const Piece& p) {
    ImageArray image = draw(p);
    ImageArray input = NeuralPrepareInput(image);
    CharacterFeatures* f = nullptr;
    EXPECT_EQ(NeuralFeaturesFromInput(input, &f), 0);
    std::vector<int32_t> values(f->feature12, f->feature12 + 48);
    values.insert(values.end(), f->feature13, f->feature13 + 64);
    NeuralFreeFeatures(f);
    ImFreeArray(&input);
    ImFreeArray(&image);
    return values;
  };
  const std::vector<size_t> order = {0, 1, 2, 3, 0, 4, 5, 1, 4, 6, 0, 6};
  // The fixed order is asked before and after the 150 other pieces, 174 requests in all. Piece 0
  // thus returns among its near copies and again once many others have gone through the memo.
  std::vector<size_t> asked = order;
  for (size_t i = 7; i < pieces.size(); ++i) asked.push_back(i);
  asked.insert(asked.end(), order.begin(), order.end());
  for (size_t k : asked) {
    ImageArray image = draw(pieces[k]);
    CharacterFeatures* f = nullptr;
    ASSERT_EQ(NeuralComputeFeatures(image, &f), 0) << k;
    std::vector<int32_t> values(f->feature12, f->feature12 + 48);
    values.insert(values.end(), f->feature13, f->feature13 + 64);
    EXPECT_EQ(values, expected(pieces[k])) << "piece " << k;
    EXPECT_EQ(f->cache_count, 1);
    EXPECT_EQ(f->cache[0], nullptr);  // a fresh record: no scores of an earlier piece
    NeuralFreeFeatures(f);
    ImFreeArray(&image);
  }
}

TEST(NeuralLibrary, VersionRule) {
  const char *major, *minor, *build, *name;
  EXPECT_STREQ(NeuralGetVersion(&major, &minor, &build, &name), "2.0.11 (built on Apr  9 2009 12:44:31)");
  EXPECT_STREQ(name, "Neural 2.0.11: neural model");
  struct Case {
    const char* version;
    int result;
  };
  // The first two numbers must match and a third must be present: 2.0.7 passes, while 2.1.0 and
  // 2.0 do not.
  for (const Case c : {Case{"2.0.7", 0}, Case{"2.0.11", 0}, Case{"2.1", 4}, Case{"2.1.0", 4}, Case{"2.0", 4},
                       Case{"", 4}, Case{nullptr, 4}, Case{"3.0.11", 4}}) {
    EXPECT_EQ(NeuralInitialize(c.version, ""), c.result) << (c.version ? c.version : "null");
    // Each round ends with a finalise, because an initialised library accepts even "9", as shown
    // below, and would hide the result of the next case.
    NeuralFinalize();
  }
  EXPECT_EQ(NeuralInitialize("2.0.1", ""), 0);
  EXPECT_EQ(NeuralInitialize("9", ""), 0);  // already initialised
  NeuralFinalize();
}

}  // namespace
