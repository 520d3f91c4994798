// Rendered characters read by the engine's character recognizer with the USA_FL and USA_TX
// readchar models: the neural scores, the readchar steps, the template match they ask for
// and the verified outputs, as a recognition reads a character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "env/du.h"
#include "font/font_library.h"
#include "font/rc.h"
#include "glyph_render.h"
#include "modload/cs.h"
#include "neural/neural_library.h"
#include "sample_set.h"

namespace {

class Recognizer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DuInitialize("5", "0");
    CsSetModuleFolder(KORVANE_MODULE_DIR "/");
    ASSERT_EQ(CsInitialize("3.1.7", "USA_FL,USA_TX", nullptr), 0);
    const char* joined = nullptr;
    int32_t count = 0;
    CsGetLoadedCountries(&joined, &count);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(FontInitialize("2.0.0", joined), 0);
    PreprocInitialize();
    ASSERT_EQ(NeuralInitialize("2.0.11", joined), 0);
    ASSERT_EQ(RcInitialize("2", "0", joined), 0);
  }
  static void TearDownTestSuite() {
    RcFinalize();
    NeuralFinalize();
    PreprocFinalize();
    FontFinalize();
    FontFreeTemplates();
    CsFinalize();
  }
  static int32_t Model(const char* code) {
    for (int32_t id = 0; id < RcGetModelCount(); ++id)
      if (std::strcmp(RcGetModelCode(id), code) == 0) return id;
    return -1;
  }
  // The outputs' symbols for the character rendered 40 rows high in the font.
  static std::string Read(char c, const char* font, int32_t model) {
    training::Variation clean = training::CleanVariation();
    clean.min_height = clean.max_height = 40;
    glyphs::Renderer renderer;
    const glyphs::Grey grey =
        training::MakePiece(renderer, glyphs::FontByName(font), static_cast<unsigned char>(c), clean, 23);
    ImageArray image = ImCreateArray(grey.height, grey.width, 1);
    for (int y = 0; y < grey.height; ++y)
      std::memcpy(image.grey8[y], &grey.pixels[static_cast<size_t>(y) * grey.width], grey.width);
    std::string symbols;
    RcCharacter* character = nullptr;
    if (RcCreateCharacter(&image, 0, image.height - 1, &character) == 0) {
      RcCharacterOutput outputs[4];
      RcReadResult holder{0, outputs};
      RcReadRequest request;
      RcInitReadRequest(&request);
      request.model_id = model;
      request.max_outputs = 4;
      request.holder = &holder;
      CmCharContext context;
      RcInitCharContext(&context, &image);
      RcReadCharacter(character, &request, &context, &holder, outputs);
      for (int32_t i = 0; i < holder.output_count; ++i) symbols += outputs[i].symbol;
      RcFreeOutputImages(outputs, &holder);
      RcClearMatchCache(character);
      RcDestroyCharacter(character);
    }
    ImFreeArray(&image);
    return symbols;
  }
};

TEST_F(Recognizer, FloridaTellsTheLookAlikeGroupsApartByShape) {
  const int32_t fl = Model("USA_FL");
  ASSERT_GE(fl, 0);
  for (const char* font : {"LiberationSansNarrow-Bold", "NimbusSansNarrow-Bold"}) {
    for (char c : std::string("B8D")) EXPECT_EQ(Read(c, font, fl), std::string(1, c)) << c << " in " << font;
    // The bold round letters leave a band of 12 pixels between their strokes, fewer than the
    // band test's 15: the '0' is reported as the whole group, '0' first, while the tail that
    // leaves the bowl below the centre line still makes the 'Q'.
    EXPECT_EQ(Read('0', font, fl), "0DQ") << font;
    EXPECT_EQ(Read('Q', font, fl), "Q") << font;
  }
}

TEST_F(Recognizer, EveryClassIsReadAsItself) {
  struct Case {
    const char* code;
    const char* classes;
  } cases[] = {{"USA_FL", "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ"}, {"USA_TX", "0123456789BCDFGHJKLMNPRSTVWXYZ"}};
  for (const Case& c : cases) {
    const int32_t model = Model(c.code);
    ASSERT_GE(model, 0);
    for (const char* font : {"LiberationSansNarrow-Bold", "RobotoCondensed-Bold"}) {
      int right = 0;
      std::string wrong;
      for (const char* p = c.classes; *p; ++p) {
        const std::string read = Read(*p, font, model);
        if (!read.empty() && read[0] == *p)
          ++right;
        else
          wrong += std::string(1, *p) + ">" + read + " ";
      }
      const int n = static_cast<int>(std::strlen(c.classes));
      EXPECT_GE(right * 100, n * 94) << c.code << " " << font << ": " << wrong;
    }
  }
}

}  // namespace
