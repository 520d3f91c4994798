// The layout test of a reading and the ranking of the complementary modules' areas by it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "env/du.h"
#include "modload/cs.h"
#include "readimage/context.h"
#include "readimage/read_image.h"
#include "readimage/reading_layout.h"
#include "readimage/ri_end_characters.h"
#include "readimage/result_records.h"
#include "syntax/syntax.h"
#include "syntax/tests/in_process_engine.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_MODULE_DIR));

int32_t Country(const char* code) {
  int32_t index = -1;
  CsCountryIndex(code, &index);
  return index;
}

SyntaxOrderedSymbol* Positions() {
  static SyntaxOrderedSymbol symbols[40];
  for (int32_t i = 0; i < 40; ++i) symbols[i] = SyntaxOrderedSymbol{i, i, 0, 0, {-1, -1, -1, -1}};
  return symbols;
}

// One character: its symbol and box in pixels (left, top, width, height).
struct Glyph {
  char symbol;
  int32_t left, top, width, height;
};

// Characters 20 wide and 30 tall in cells 24 apart, a blank in the text widening the gap
// before the next character by one cell; '/' starts a line 40 lower. A narrow symbol
// ('I', '1' here as bars) stands 6 wide in the middle of its cell.
std::vector<Glyph> Layout(const char* text, const char* narrow = "") {
  std::vector<Glyph> out;
  int32_t x = 0, y = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ') {
      x += 24;
      continue;
    }
    if (*p == '/') {
      x = 0;
      y += 40;
      continue;
    }
    const bool bar = std::strchr(narrow, *p) != nullptr;
    out.push_back({*p, bar ? x + 7 : x, y, bar ? 6 : 20, 30});
    x += 24;
  }
  return out;
}

PlateReading Reading(const std::vector<Glyph>& glyphs, int32_t confidence, int32_t country) {
  PlateReading r{};
  std::string text;
  for (const Glyph& g : glyphs) text += g.symbol;
  r.text = strdup(text.c_str());
  r.symbols = strdup(text.c_str());
  r.confidence = confidence;
  r.country = country;
  r.position_count = static_cast<int32_t>(glyphs.size());
  r.characters = static_cast<PlateCharacter*>(std::calloc(glyphs.size(), sizeof(PlateCharacter)));
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    PlateCharacter& c = r.characters[i];
    c.symbol = g.symbol;
    c.score = confidence;
    c.position = &Positions()[i];
    // Hundredths of a pixel, as the engine keeps them.
    const int32_t l = g.left * 100, t = g.top * 100, rt = (g.left + g.width) * 100, b = (g.top + g.height) * 100;
    c.quad = ImQuadrangle{t, l, t, rt, b, rt, b, l};
  }
  r.location = ImageComponent{0, 200, 70, 100, 100, 299, 169, nullptr};
  return r;
}

TEST(ReadingLayout, LettersAndDigitsPartAtGapsOrLines) {
  struct Case {
    const char* text;
    const char* narrow;
    int expected;
  } cases[] = {
      {"TIO 7129", "I1", 1},      // three letters, a gap, four digits
      {"AB 123 CD", "", 1},       // digits between two groups of letters
      {"MO/1962", "1", 1},        // a square plate: the letters over the digits
      {"7ABC123", "1", 0},        // evenly spaced: letters and digits run together
      {"ROEFB3DGN", "", 0},       // lettering with a digit among its letters
      {"AB1 23CD", "1", 0},       // one change at a gap, one without
      {"M1/962", "1", 0},         // a change inside the upper line
      {"PEFIHICL", "I", 0},       // letters only
      {"PEF HICL", "I", 0},       // letters only, in groups
      {"1962", "1", 0},           // digits only
      {"TRI456", "I", 0},         // a bar's own margin is no gap between groups
      {"TRI 456", "I", 1},        // but a gap beyond it is
  };
  for (const Case& k : cases) {
    PlateReading r = Reading(Layout(k.text, k.narrow), 600, Country("X_XX"));
    EXPECT_EQ(RiLaidOutLikeAPlate(&r), k.expected) << k.text;
    RiFreeReading(&r);
  }
}

TEST(ReadingLayout, CharactersWithoutABoxAreLeftOut) {
  // An inserted position (no input record) carries no box: it neither parts nor joins groups.
  static SyntaxOrderedSymbol inserted{-1, -1, 0, 0, {-1, -1, -1, -1}};
  PlateReading r = Reading(Layout("ABC 1234"), 600, Country("X_XX"));
  r.characters[3].position = &inserted;
  r.characters[3].quad = ImQuadrangle{};
  EXPECT_EQ(RiLaidOutLikeAPlate(&r), 1);
  RiFreeReading(&r);
  // More characters than any syntax takes are no registration; as many still may be one.
  const std::string letters(29, 'A');
  PlateReading most = Reading(Layout((letters + " 123").c_str()), 600, Country("X_XX"));
  EXPECT_EQ(RiLaidOutLikeAPlate(&most), 1);
  RiFreeReading(&most);
  PlateReading longer = Reading(Layout((letters + " 1234").c_str()), 600, Country("X_XX"));
  EXPECT_EQ(RiLaidOutLikeAPlate(&longer), 0);
  RiFreeReading(&longer);
  PlateReading empty{};
  EXPECT_EQ(RiLaidOutLikeAPlate(&empty), 0);
  EXPECT_EQ(RiLaidOutLikeAPlate(nullptr), 0);
}

TEST(ReadingLayout, ComplementaryCodes) {
  EXPECT_EQ(RiIsComplementaryCountry(Country("X_XX")), 1);
  EXPECT_EQ(RiIsComplementaryCountry(Country("X_EU")), 1);
  EXPECT_EQ(RiIsComplementaryCountry(Country("D")), 0);
  EXPECT_EQ(RiIsComplementaryCountry(-1), 0);
}

RecognitionArea Area(PlateReading r) {
  RecognitionArea a{};
  a.confidence = 1000;
  a.reading_count = 1;
  a.readings = static_cast<PlateReading*>(std::calloc(1, sizeof(PlateReading)));
  a.readings[0] = r;
  return a;
}

TEST(ReadingLayout, ComplementaryAreasRankByLayoutThenConfidence) {
  RecognitionContext* c = nullptr;
  RiCreateContext(&c);
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* what;
    const char* lettering;
    int32_t lettering_confidence;
    const char* plate;
    int32_t plate_confidence;
    const char *lettering_country, *plate_country;
    bool plate_first;
  } cases[] = {
      {"lettering read more surely", "ROEFB3DGN", 560, "TIO 7129", 388, "X_XX", "X_XX", true},
      {"letters only", "PEFIHICL", 990, "OM 609 HJ", 303, "X_EU", "X_EU", true},
      {"both laid out: confidence", "AB 1234", 700, "TIO 7129", 388, "X_XX", "X_XX", false},
      {"neither laid out: confidence", "ROEFB3DGN", 560, "7ABC123", 600, "X_XX", "X_XX", true},
      {"a country's readings keep their confidence order", "ROEFB3DGN", 560, "TIO 7129", 388, "D", "D", false},
      // X_EU ranks below every other country whatever the layout.
      {"generic below a country", "ROEFB3DGN", 560, "TIO 7129", 900, "X_XX", "X_EU", false},
      // Beside a country's reading only a laid-out reading weighs its confidence.
      {"lettering after a country's reading", "ROEFB3DGN", 900, "AB 1234", 500, "X_XX", "D", true},
      {"laid out against a country's reading: confidence", "AB 1234", 700, "TIO 7129", 388, "X_XX", "D", false},
  };
  for (const Case& k : cases) {
    std::vector<RecognitionArea> areas;
    // The lettering stands well apart from the plate: no reading is a part of the other.
    PlateReading lettering = Reading(Layout(k.lettering, "I1"), k.lettering_confidence, Country(k.lettering_country));
    lettering.location = ImageComponent{0, 200, 70, 600, 500, 799, 569, nullptr};
    areas.push_back(Area(lettering));
    areas.push_back(Area(Reading(Layout(k.plate, "I1"), k.plate_confidence, Country(k.plate_country))));
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.data(), 2, c, &plates, &recognized);
    const std::string first = areas[0].readings[0].text;
    std::string plate;
    for (const Glyph& g : Layout(k.plate)) plate += g.symbol;
    EXPECT_EQ(first == plate, k.plate_first) << k.what << ": " << first;
    for (auto& a : areas) RiFreeAreaReadings(&a);
  }
  // Three areas order one way whatever their places: the country's reading and the laid-out
  // one by confidence, the lettering last.
  const int32_t orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
  for (const auto& order : orders) {
    const PlateReading made[3] = {Reading(Layout("TIO 7129", "I1"), 300, Country("X_XX")),
                                  Reading(Layout("AB 1234"), 500, Country("D")),
                                  Reading(Layout("ROEFB3DGN"), 600, Country("X_XX"))};
    std::vector<RecognitionArea> areas;
    for (int32_t i : order) {
      PlateReading r = made[i];
      r.location = ImageComponent{0, 200, 70, 100 + 300 * i, 100, 299 + 300 * i, 169, nullptr};
      areas.push_back(Area(r));
    }
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.data(), 3, c, &plates, &recognized);
    EXPECT_STREQ(areas[0].readings[0].text, "AB1234") << order[0] << order[1] << order[2];
    EXPECT_STREQ(areas[1].readings[0].text, "TIO7129") << order[0] << order[1] << order[2];
    EXPECT_STREQ(areas[2].readings[0].text, "ROEFB3DGN") << order[0] << order[1] << order[2];
    for (auto& a : areas) RiFreeAreaReadings(&a);
  }
  RiDestroyContext(c);
}

// Boxes in hundredths of a pixel on a line of characters 26 px wide, 6 px apart, 42 px high.
// The ink of each box fills its rows; the line's ink has contrast 100.
RiEndBox EndBox(int32_t left, int32_t width = 2600, int32_t top = 500, int32_t height = 4200, char symbol = 'A',
                bool bar = false, int32_t contrast = 100) {
  return {left, left + width, top, top + height, symbol, 700, bar, contrast, top, top + height};
}

RiEndBox InkedBar(int32_t left, int32_t ink_top, int32_t ink_bottom) {
  RiEndBox b = EndBox(left, 600, 500, 4200, 'I', true);
  b.ink_top = ink_top;
  b.ink_bottom = ink_bottom;
  return b;
}

TEST(ReadingLayout, ABarOnTheLineFitsAtTheEndOfAFreeReading) {
  const std::vector<RiEndBox> line = {EndBox(3200), EndBox(6400), EndBox(9600), EndBox(12800)};
  // After the last character (right 15400): a 6 px bar in the middle of the next cell stands
  // 6 + 10 px off, its cell's margin and the line's gap.
  struct Case {
    const char* what;
    RiEndBox extra;
    int fits_with_bars, fits_plain;
  } cases[] = {
      {"a bar in the next cell", EndBox(17000, 600, 500, 4200, 'I', true), 1, 0},
      {"a '1' in the next cell", EndBox(17000, 600, 500, 4200, '1', true), 1, 0},
      {"a bar beyond its cell's margin and twice the gap", EndBox(19000, 600, 500, 4200, 'I', true), 0, 0},
      {"a frame edge past the line", EndBox(17000, 600, 0, 5400, 'I', true), 0, 0},
      {"a frame edge whose reader's box keeps to the line", InkedBar(17000, -500, 5400), 0, 0},
      {"a bar of unknown ink", InkedBar(17000, -1, -1), 0, 0},
      {"a bar fainter than the line's ink: a plate's edge", EndBox(17000, 600, 500, 4200, 'I', true, 70), 0, 0},
      {"a bar nearly as dark as the line's ink", EndBox(17000, 600, 500, 4200, 'I', true, 85), 1, 0},
      {"a bar of unknown contrast", EndBox(17000, 600, 500, 4200, 'I', true, -1), 0, 0},
      {"a bar of half the line's height", EndBox(17000, 600, 2600, 2100, 'I', true), 0, 0},
      {"another stroke", EndBox(17000, 600, 500, 4200, 'J', true), 0, 0},
      {"a plain character one pitch off", EndBox(16000), 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RiExtraBoxesFitWithBars(line.data(), 4, &c.extra, 1, 1), c.fits_with_bars) << c.what;
    EXPECT_EQ(RiExtraBoxesFit(line.data(), 4, &c.extra, 1, 1), c.fits_plain) << c.what;
  }
  // Before the first character (left 3200), walking outwards.
  const RiEndBox left = EndBox(1400, 600, 500, 4200, 'I', true);
  EXPECT_EQ(RiExtraBoxesFitWithBars(line.data(), 4, &left, 1, -1), 1);
  EXPECT_EQ(RiExtraBoxesFitWithBars(line.data(), 4, &left, 1, 1), 0);
}

}  // namespace
