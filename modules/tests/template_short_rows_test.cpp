// Templates as tall as the normalised character must still be placed over a character that
// character finding cut a row or two short of its text line.
#include <gtest/gtest.h>

#include <string>

#include "font/font_model.h"
#include "module_fixture.h"

namespace {

using cm_test::Module;

// Character finding cuts a piece to its ink and scales it by its text line, so a character
// often ends a row or two short of the templates' height; the template verification must
// still place its set's templates over it, or a well-read character is lost.
struct ModuleTypeface {
  const char* module;
  const char* typeface;  // its as-drawn cut at the set's own width stands for the character
};

TEST(FontModelOfFullHeightTemplates, ACharacterShortOfTheLineIsStillMatched) {
  for (const ModuleTypeface& mt : {ModuleTypeface{"RCH", "RCH_1_2"}, ModuleTypeface{"USA_VA", "V00"}}) {
    SCOPED_TRACE(mt.module);
    Module m(mt.module);
    ASSERT_EQ(FontAddTemplates(m.Models().font), 1);
    const int32_t model = FontFindModel(m.Models().font->code);
    ASSERT_GE(model, 0);
    struct Cut {
      int top, bottom;
    } cuts[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
    for (const char c : std::string("19CH")) {
      const std::string set = std::string("Set_") + c;
      const int32_t s = FontFindCharacterSet(model, set.c_str());
      ASSERT_GE(s, 0) << set;
      FontTemplateFacts t{};
      bool found = false;
      for (int32_t number : FontGetModel(model)->sets[s].templates)
        if (FontGetTemplateInfo(model, number, &t) && t.width_factor == 100 &&
            std::string(t.font_name) == mt.typeface) {
          found = true;
          break;
        }
      ASSERT_TRUE(found) << c;
      for (const Cut& cut : cuts) {
        const int32_t rows = t.height - cut.top - cut.bottom;
        ImageArray image = ImCreateArray(rows, t.width, 1);
        ASSERT_TRUE(ImArrayValid(image));
        for (int32_t y = 0; y < rows; ++y)
          for (int32_t x = 0; x < t.width; ++x) {
            const uint8_t v = t.pixels[static_cast<size_t>(y + cut.top) * t.width + x];
            image.grey8[y][x] = v == 0 ? 0 : 255;
          }
        FontMatchData* data = nullptr;
        ASSERT_EQ(FontCreateMatchData(image, 1.0f, model, &data), 1);
        CmMatchCandidate out[6];
        int32_t count = -1;
        EXPECT_EQ(FontMatchTemplates(data, "DEFAULT_RANGES", set.c_str(), "", -1, -1, 1, 6, &count, out), 1);
        ASSERT_EQ(count, 1) << c << " cut " << cut.top << "/" << cut.bottom;
        EXPECT_EQ(out[0].symbol, c);
        EXPECT_GT(out[0].score, 0.8f) << c << " cut " << cut.top << "/" << cut.bottom;
        FontFreeMatchData(data);
        ImFreeArray(&image);
      }
    }
  }
}

}  // namespace
