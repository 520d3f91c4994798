// The recognizer over the fixture country modules, loaded as the engine loads its modules:
// the tables built at start-up, the modules' font-index slots, readings and threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "env/du.h"
#include "font/rc.h"
#include "modload/cs.h"
#include "test_images.h"

namespace {

// Rings and bars of several sizes: the 'O', '0' and 'I' shapes of the RCB templates, scaled.
ImageArray Ring(int scale, int width) {
  // Width counts template columns, and one of them is blank on each side. Ring(2, 8) is 16 by 20
  // pixels with walls at columns 2-5 and 10-13 and at rows 0-3 and 16-19.
  std::vector<std::string> rows(10 * scale, std::string(width * scale, '.'));
  for (int y = 0; y < 10 * scale; ++y)
    for (int x = scale; x < (width - 1) * scale; ++x)
      if (y < 2 * scale || y >= 8 * scale || x < 3 * scale || x >= (width - 3) * scale) rows[y][x] = '*';
  return Picture(rows);
}

ImageArray Bar(int scale) {
  // Five template columns, the outer two blank: Bar(2) is 10 by 20 with ink at columns 2 to 7.
  std::vector<std::string> rows(10 * scale, std::string(5 * scale, '.'));
  for (auto& row : rows)
    for (int x = scale; x < 4 * scale; ++x) row[x] = '*';
  return Picture(rows);
}

// Brings the libraries up in order of dependence: the modules are loaded first, and the list of
// loaded countries then tells the font, neural and reading libraries which models to take.
// TearDown goes the other way and finalizes the module loader last, because the models in use come
// from the modules.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    DuInitialize("5", "0");
    CsSetModuleFolder(KORVANE_CHARREAD_FIXTURE_DIR);
    // The order of the codes fixes the model numbers used below: RCA is 0 and RCB is 1.
    ASSERT_EQ(CsInitialize("3.1.7", "RCA,RCB", nullptr), 0);
    const char* joined = nullptr;
    int32_t count = 0;
    CsGetLoadedCountries(&joined, &count);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(FontInitialize("2.0.0", joined), 0);
    PreprocInitialize();
    ASSERT_EQ(NeuralInitialize("2.0.11", joined), 0);
    ASSERT_EQ(RcInitialize("2", "0", joined), 0);
  }
  void TearDown() override {
    RcFinalize();
    NeuralFinalize();
    PreprocFinalize();
    FontFinalize();
    FontFreeTemplates();
    CsFinalize();
  }
};

TEST_F(Modules, StartUp_BuildsTheTablesAndWritesTheSlots) {
  EXPECT_EQ(NeuralGetModelCount(), 2);
  EXPECT_EQ(NeuralFindModel("RCB"), 1);
  EXPECT_EQ(RcGetModelCount(), 2);
  EXPECT_EQ(FontGetModelCount(), 1);  // RCA has no font model
  EXPECT_EQ(FontFindModel("RCB"), 0);
  const CmReadcharModel* rca = nullptr;
  const CmReadcharModel* rcb = nullptr;
  ASSERT_EQ(CsGetReadcharModel("RCA", &rca), 0);
  ASSERT_EQ(CsGetReadcharModel("RCB", &rcb), 0);
  // Names are numbered in order of first appearance: "RCA:F1" 0, "FIXTURE:SHARED" 1, "RCB:F1" 2.
  EXPECT_EQ(*rca->font_index_slots[0], 0);
  EXPECT_EQ(*rca->font_index_slots[1], 1);
  EXPECT_EQ(*rcb->font_index_slots[0], 2);
  EXPECT_EQ(*rcb->font_index_slots[1], 1);  // a name two modules declare keeps its first index
  EXPECT_EQ(RcGetFontIndex("RCB:F1"), 2);
  // A shared font leads to the first model that declares it.
  EXPECT_EQ(RcFindModelByFont("FIXTURE:SHARED"), 0);
  EXPECT_STREQ(RcGetModelCode(1), "RCB");
}

struct Reading {
  std::string symbols;
  // In order: score, font index, left and right box edge, template agreement and outside ink. The
  // tests pick them by position, so a new field belongs at the end.
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> details;
  bool operator==(const Reading&) const = default;
};

// Makes one complete reading with its own character, request and context, so that calls on
// different threads share nothing but the image and the loaded models. If the character cannot be
// created, the reading stays empty.
Reading Read(const ImageArray& image, int32_t model_id) {
  RcCharacter* character = nullptr;
  Reading reading;
  if (RcCreateCharacter(&image, 0, image.height - 1, &character) != 0) return reading;
  RcCharacterOutput outputs[4];
  RcReadResult holder{0, outputs};
  RcReadRequest request;
  RcInitReadRequest(&request);
  request.model_id = model_id;
  // Must not exceed the length of the outputs array.
  request.max_outputs = 4;
  request.holder = &holder;
  CmCharContext context;
  RcInitCharContext(&context, &image);
  RcReadCharacter(character, &request, &context, &holder, outputs);
  for (int32_t i = 0; i < holder.output_count; ++i) {
    const RcCharacterOutput& o = outputs[i];
    reading.symbols += o.symbol;
    reading.details.emplace_back(o.score, o.font_index, o.box_left, o.box_right, o.template_agreement,
                                 o.outside_ink);
  }
  // The images and the match cache are released for each reading, so nothing cached carries over
  // to the next.
  RcFreeOutputImages(outputs, &holder);
  RcClearMatchCache(character);
  RcDestroyCharacter(character);
  return reading;
}

TEST_F(Modules, SinglePassModel_OutputsTheNeuralAnswer) {
  ImageArray image = Ring(3, 8);
  RcCharacter* character = nullptr;
  ASSERT_EQ(RcCreateCharacter(&image, 0, image.height - 1, &character), 0);
  CmNeuralCandidate best[2];
  int32_t count = 0;
  // Asks the neural model directly about the same image; its answer is the reference for the full
  // reading.
  ASSERT_EQ(NeuralEvaluate(character->features, 0, nullptr, 2, 2, &count, best), 0);
  RcDestroyCharacter(character);
  const Reading r = Read(image, 0);
  ASSERT_FALSE(r.symbols.empty());
  EXPECT_EQ(r.symbols[0], best[0].symbol);
  EXPECT_EQ(std::get<0>(r.details[0]), best[0].score);
  EXPECT_EQ(std::get<1>(r.details[0]), 0);  // the slot value of "RCA:F1"
  EXPECT_EQ(std::get<2>(r.details[0]), -1);  // not verified
  const bool round = best[0].symbol == '0' || best[0].symbol == 'O';
  // The module adds a second alternative just for '0' and 'O'.
  EXPECT_EQ(r.symbols.size(), round ? 2u : 1u);
  if (round) {
    EXPECT_EQ(r.symbols[1], best[1].symbol);
  }
  ImFreeArray(&image);
}

TEST_F(Modules, TemplateModel_VerifiesTheMatchedTemplates) {
  ImageArray bar = Bar(2);
  const Reading i = Read(bar, 1);
  EXPECT_EQ(i.symbols, "I");
  ASSERT_EQ(i.details.size(), 1u);
  EXPECT_EQ(std::get<0>(i.details[0]), 900);   // the neural score
  EXPECT_EQ(std::get<1>(i.details[0]), 2);     // the slot value of "RCB:F1"
  // Box edges are in hundredths of a column. The ink covers columns 2 to 7, so the left edge is
  // 200 and the right edge, just past column 7, is 800.
  EXPECT_EQ(std::get<2>(i.details[0]), 200);   // box of the template at scale 2
  EXPECT_EQ(std::get<3>(i.details[0]), 800);
  EXPECT_EQ(std::get<4>(i.details[0]), 1000);
  ImageArray ring = Ring(2, 8);
  const Reading o = Read(ring, 1);
  EXPECT_EQ(o.symbols, "O0");  // both symbols of "Set_O0", the better first
  ASSERT_EQ(o.details.size(), 2u);
  // This is the score of the class 'O', not the 700 the neural model gives '0'; the module copies
  // the best class to each match.
  EXPECT_EQ(std::get<0>(o.details[1]), 800);
  EXPECT_EQ(std::get<4>(o.details[0]), 1000);
  // With equal neural scores, the agreement is what tells the two symbols apart.
  EXPECT_LT(std::get<4>(o.details[1]), 1000);
  ImFreeArray(&bar);
  ImFreeArray(&ring);
}

TEST_F(Modules, ThreadsReadAsOneThreadDoes) {
  std::vector<ImageArray> images;
  for (int scale = 1; scale <= 3; ++scale) {
    images.push_back(Ring(scale, 8));
    images.push_back(Ring(scale, 10));
    images.push_back(Bar(scale));
  }
  std::vector<Reading> expected;
  // Nine images with two models each give 18 readings; the one for image i and model m is at i * 2
  // + m.
  for (const ImageArray& image : images)
    for (int32_t model = 0; model < 2; ++model) expected.push_back(Read(image, model));
  constexpr int kThreads = 6;
  // Sized before the threads start, so each appends to its own inner vector and no lock is needed.
  std::vector<std::vector<Reading>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts at a different image, so that different shapes and sizes are read at
      // the same time.
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < images.size(); ++i)
          for (int32_t model = 0; model < 2; ++model) seen[t].push_back(Read(images[(i + t) % images.size()], model));
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    // k follows the order in which the thread stored its readings. For t = 5 and i = 6 the image
    // is 11 % 9 = 2, so the expected readings are 4 and 5.
    size_t k = 0;
    for (int round = 0; round < 3; ++round)
      for (size_t i = 0; i < images.size(); ++i)
        for (int32_t model = 0; model < 2; ++model, ++k)
          EXPECT_EQ(seen[t][k], expected[((i + t) % images.size()) * 2 + model]) << t << " " << i << " " << model;
  }
  // The images are freed after the join, as the threads read them by reference.
  for (ImageArray& image : images) ImFreeArray(&image);
}

}  // namespace
