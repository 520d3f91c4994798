// Plates drawn by the scene tool are set as the country's real plates are, so that the
// module's own spacing checks keep their readings: the boxes of a flat drawn plate, read
// with the marks the syntax inserts, pass the module's syntax check; the same boxes with
// the gap the tool used to leave between the groups do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "korvane.h"
#include "module_fixture.h"
#include "synth_run.h"
#include "synth_scene.h"
#include "synth_styles.h"
#include "synth_typeface.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

class Engine : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(KorvaneInitLibrary("scene-synth-layout-test", nullptr, nullptr), KORVANE_RETURN_OK); }
  void TearDown() override { KorvaneFinitLibrary(); }
};
const testing::Environment* const kEngine = testing::AddGlobalTestEnvironment(new Engine);

// Styles in the engine's order: "P5" is the fifth of S and D.
synth::Style StyleNamed(const std::string& country, const std::string& name) {
  std::vector<synth::Style> styles;
  synth::Layouts layouts;
  std::string error;
  EXPECT_TRUE(synth::LoadCountry(KORVANE_SYNTH_MODULES, country, &styles, &layouts, &error)) << error;
  const size_t index = size_t(std::stoi(name.substr(1)) - 1);
  if (index < styles.size()) return styles[index];
  ADD_FAILURE() << country << " has no style " << name;
  return synth::Style();
}

// The reading of a drawn plate: every character with its box, and the marks unboxed where
// the text has a blank (one mark per blank, the last one serving the rest). `shift_groups` moves every group after the first that many
// pixels to the left, to set the groups as closely as the tool once did.
std::vector<Item> Read(const std::vector<synth::CharTruth>& chars, const std::string& text, const std::string& marks,
                       int shift_groups = 0) {
  size_t next_mark = 0;
  auto mark = [&]() { return marks[std::min(next_mark++, marks.size() - 1)]; };
  // On a plate of two lines without blanks the mark stands at the line break; where the
  // upper line has a blank of its own, the mark stands there and nothing at the break.
  const bool two_lines = text.find('/') != std::string::npos;
  const bool blank_in_lines = two_lines && text.find(' ') != std::string::npos;
  const bool mark_lines = two_lines && !blank_in_lines;
  std::vector<Item> items;
  size_t k = 0;
  int shift = 0;
  for (char c : text) {
    if (c == '/') {
      // none: the engine breaks the rows
      if (!marks.empty() && !blank_in_lines) items.push_back({mark(), false, 0, 0, 0, 0, 0});
      continue;
    }
    if (c == ' ') {
      if (mark_lines || marks.empty()) continue;  // a syntax without marks reads none
      items.push_back({mark(), false, 0, 0, 0, 0, 0});
      shift += shift_groups;
      continue;
    }
    const synth::CharTruth& t = chars.at(k++);
    EXPECT_EQ(t.symbol, c);
    // The engine hands the modules boxes in hundredths of a pixel.
    items.push_back({c, true, 100 * (t.left - shift), 100 * (t.right - shift), 100 * t.top, 100 * t.bottom, 900});
  }
  EXPECT_EQ(k, chars.size());
  return items;
}

// The pixels by which the widest gap at a blank exceeds what the tool used to leave there:
// 0.44 character heights with its close gaps of 0.1 heights.
int OldGapShift(const std::vector<synth::CharTruth>& chars, const std::string& text) {
  size_t k = 0;
  int shift = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') {
      ++k;
      continue;
    }
    const synth::CharTruth& a = chars.at(k - 1);
    const synth::CharTruth& b = chars.at(k);
    const int old = int(0.44 * (a.bottom - a.top));
    shift = std::max(shift, (b.left - a.right) - old);
  }
  return shift;
}

std::string Boxes(const std::vector<Item>& items) {
  std::string out;
  for (const Item& i : items)
    out += std::string(1, i.symbol) +
           (i.boxed ? "[" + std::to_string(i.left) + "," + std::to_string(i.right) + "," + std::to_string(i.top) + "," +
                          std::to_string(i.bottom) + "]"
                    : "") +
           " ";
  return out;
}

struct Case {
  const char* country;
  const char* style;
  const char* text;
  const char* marks;  // what the syntax inserts at the blanks, in order (none: nothing at a row break)
  int polarity = 1;   // the plate area's polarity class: 2 for dark lettering on a light field
};

TEST(SceneSynthLayout, DrawnPlatesPassTheirModulesSpacingCheck) {
  const Case cases[] = {
      {"S", "P1", "ABC 123", "_"},     {"S", "P1", "URJ 953", "_"},  {"S", "P2", "MLB 111", "_"},
      {"S", "P2", "IIT 171", "_"},     {"S", "P15", "WXY 480", "_"}, {"S", "P9", "AB123C", "_"},
      {"S", "P4", "ABC 123", "_"},     {"S", "P11", "HRT 401", "_"}, {"D", "P1", "HH AB1234", ":"},
      {"D", "P1", "B MW123", ":"},     {"D", "P1", "S XY4321", ":"}, {"D", "P1", "K A1", ":"},
      {"D", "P5", "K OL4711", ":"},    {"D", "P5", "WES ZZ88", ":"}, {"D", "P2", "MC/T9202", ":"},
      {"D", "P2", "B/AB123", ":"},      {"A", "P1", "W 123 AB", "w_"}, {"A", "P1", "SL 1111 C", "s_"},
      {"NL", "P1", "GB 12 PX", "--"},  {"NL", "P1", "12 KLM 4", "--"},
      {"I", "P1", "AB 123CD", "*"},     {"I", "P1", "MI 111IT", "*"}, {"I", "P3", "MI 123456", "p"},
      {"USA_TX", "P1", "BCD 123", "t"}, {"USA_TX", "P1", "1BC D23", "t"}, {"USA_TX", "P1", "B11 I1C", "t"},
      {"USA_TX", "P5", "123 BCD", "t"},
      {"USA_FL", "P1", "ABC 12D", "_", 2}, {"USA_FL", "P1", "1I1 234", "_", 2}, {"USA_FL", "P5", "123 ABC", "_", 2},
      {"USA_FL", "P6", "AB123", "_", 2},  {"USA_FL", "P10", "CC12345", "_", 2},
      {"UAE_DU", "P1", "A 12345", "_"},  {"UAE_DU", "P1", "B 1234", "_"},  {"UAE_DU", "P1", "I 1111", "_"},
      {"UAE_DU", "P2", "B 1234", "="},   {"UAE_DU", "P2", "C 12345", "="}, {"UAE_DU", "P2", "D 123", "="},
      {"UAE_DU", "P2", "J 77771", "="},  {"UAE_DU", "P2", "A 11111", "="},
      {"USA_IL", "P1", "A12 3456", "_"}, {"USA_IL", "P2", "123 4567", "_"}, {"USA_IL", "P3", "AB 1234", "_"},
      {"USA_IL", "P4", "MVI 817", "_"},  {"USA_IL", "P8", "123456 T", "."}, {"USA_IL", "P9", "12 345 T", "_."},
      {"USA_IL", "P18", "T123 456", "_"},
      {"USA_TN", "P1", "ABC 123", "_"},  {"USA_TN", "P2", "123 ABC", "="},  {"USA_TN", "P3", "111 WMW", "="},
      {"F", "P1", "AB 123 CD", ""},      {"F", "P2", "123 AB 75", ""},     {"F", "P4", "4567 BC 69", ""},
      {"F", "P11", "12 CD 345", ""},     {"F", "P1", "WM 111 WJ", ""},
      {"DK", "P1", "AB 12 345", "_."},   {"DK", "P18", "AB 12 34", "_."},  {"DK", "P1", "JL 11 151", "_."},
      {"USA_IN", "P1", "49 A 1234", "_.", 2}, {"USA_IN", "P4", "123456 T", "_", 2}, {"USA_IN", "P5", "12345 A", "_", 2},
      {"USA_IN", "P9", "4 AB 123", "_.", 2}, {"USA_IN", "P2", "4 D 1234", "_.", 2}, {"USA_IN", "P3", "49 M 123", "_.", 2},
      {"USA_IN", "P6", "123456Z", "", 2},     {"USA_IN", "P7", "12345B", "", 2},    {"USA_IN", "P8", "12S345", "", 2},
      {"USA_DE", "P3", "12 345", "."},   {"USA_DE", "P11", "A1 234", "."}, {"USA_DE", "P1", "111111", ""},
      {"USA_DE", "P10", "C123456", ""},
      {"USA_AL", "P1", "1A2345B", ""},   {"USA_AL", "P2", "12A234B", ""},   {"USA_AL", "P4", "12W1B1M", ""},
      {"PL", "P1", "WA 12345", "_"},    {"PL", "P2", "KRA 1234", "_"},  {"PL", "P1", "WI 11111", "_"},
      {"PL", "P5", "W1 ABCDE", "_"},    {"PL", "P7", "W 123456", "_"},
      {"L", "P1", "JY 6845", "_"},      {"L", "P1", "WM 1171", "_"},    {"L", "P3", "CD 123", "_"},
      {"RCH", "P1", "AB 12 34", "s."},  {"RCH", "P1", "WI 41 11", "s."},
      {"BG", "P1", "CA 1234 AB", "__"}, {"BG", "P1", "BT 1111 KX", "__"}, {"BG", "P1", "MW 8082 MX", "__"},
      {"BG", "P1", "C 1234 AB", "-_"},  {"BG", "P1", "CA 1234 B", "_-"},  {"BG", "P1", "P 5678 K", "--"},
      {"BG", "P2", "CA AB/1234", "_"},  {"BG", "P2", "C AB/1111", "-"},   {"BG", "P4", "PB T/5678", "-"},
      {"BG", "P3", "CA A/1234", "-"},   {"BG", "P3", "K M/1010", "-"},    {"BG", "P7", "CT 1234", "_"},
      {"BG", "P6", "C 1234", "-"},      {"BG", "P8", "BA 12345", "_"},   {"BG", "P9", "BA/12345", ""},
      {"BG", "P5", "123 T 456", ""},    {"BG", "P5", "708 M 175", ""},
      {"TR", "P1", "34 AB 1234", "__"}, {"TR", "P1", "06 A 11111", "__"}, {"TR", "P1", "35 ABC 12", "__"},
      {"HKJ", "P1", "12 34567", "-"},   {"HKJ", "P1", "7 23456", "-"},
      {"USA_KS", "P1", "ABC 123", "_"}, {"USA_KS", "P1", "MIL 111", "_"}, {"USA_KS", "P3", "123456", "_"},
      {"GB", "P1", "AB51 ABC", "_"},    {"GB", "P1", "II11 III", "_"}, {"GB", "P5", "A123 BCD", "_"},
      {"GB", "P5", "W1 WMW", "_"},      {"GB", "P23", "123 D 456", "__"}, {"GB", "P24", "088 R 75", "__"},
      {"E", "P1", "1234 BCD", "_"},     {"E", "P1", "1111 MWX", "_"},  {"E", "P3", "M 1234 AB", ".."},
      {"CH", "P1", "ZH 12345", "."},    {"CH", "P1", "BE 111", "."},   {"CH", "P1", "GE 123 456", "._"},
      {"CH", "P3", "VD 12345", "."},    {"CH", "P3", "ZH 123 456", "._"}, {"CH", "P2", "ZH/12345", ""},
      {"CH", "P2", "SG/1111", ""},      {"CH", "P2", "ZH/123456", ""},      {"N", "P1", "AB 12345", "s"},  {"N", "P1", "KL 40387", "s"},
      {"N", "P2", "AB 1234", "s"},      {"N", "P2", "JW 1111", "s"},
      {"USA_VA", "P1", "ABC 1234", "-"}, {"USA_VA", "P1", "MIW 1111", "-"}, {"USA_VA", "P3", "123 SQJ", "-"},
      {"USA_VA", "P10", "12 34567", "-"}, {"USA_VA", "P5", "AB 123", "_"}, {"USA_VA", "P4", "VA4EVER", ""},
      {"USA_CA", "P1", "4MW7002", ""},   {"USA_CA", "P1", "6OR3624", ""},   {"USA_CA", "P1", "8WMW226", ""},
      {"USA_CA", "P1", "1234567", ""},   {"USA_CA", "P1", "5N75727", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + c.style + " " + c.text);
    const synth::Style style = StyleNamed(c.country, c.style);
    ASSERT_NE(synth::TypefaceOf(style), nullptr);
    Module m(c.country);
    for (int width : {180, 420, 900})
      for (uint64_t seed = 1; seed <= 4; ++seed) {
        const std::vector<synth::CharTruth> chars = synth::FlatCharacters(style, c.text, width, seed);
        const std::vector<Item> items = Read(chars, c.text, c.marks);
        Reading r(items, std::string(c.text).find('/') != std::string::npos ? 1 : 2);
        r.area.polarity_class = c.polarity;
        EXPECT_EQ(m.Models().syntax->check(&r.candidate), 1) << "width " << width << " seed " << seed << ": " << Boxes(items);
      }
  }
}

TEST(SceneSynthLayout, FixedPitchLettersAreSetLowerNotNarrower) {
  // A line too long for the plate at the letters' usual height: the fixed-pitch faces of
  // Texas, Florida, Tennessee (its long digits-first line and its motorcycle plates too),
  // Indiana, the Dubai face, the Virginia and the California letters keep every letter's width over its
  // height, the others narrow the line.
  const struct {
    const char* country;
    const char* style;
    const char* text;
    bool keeps;
  } cases[] = {{"USA_TX", "P1", "BCD 123", true}, {"USA_TX", "P5", "123 BCD", true},
               {"USA_FL", "P1", "ABC 12D", true}, {"USA_FL", "P10", "CC12345", true},
               {"USA_TN", "P2", "123 ABC", true}, {"USA_TN", "P5", "MVQ 849", true},
               {"UAE_DU", "P1", "A 12345", true},  {"UAE_DU", "P1", "B 1234", true},
               {"UAE_DU", "P2", "C 12345", true},  {"USA_IN", "P1", "49 A 1234", true},
               {"USA_IN", "P9", "4 AB 123", true}, {"USA_IN", "P7", "75C3228", true},
               {"USA_VA", "P1", "WQW 1234", true}, {"USA_CA", "P1", "4MW7002", true},
               {"USA_IL", "P1", "A12 3456", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + c.style + " " + c.text);
    const synth::Style style = StyleNamed(c.country, c.style);
    const synth::PlateTypeface& face = *synth::TypefaceOf(style);
    for (int width : {180, 420, 900})
      for (uint64_t seed = 1; seed <= 3; ++seed) {
        double least = 1e9;
        for (const synth::CharTruth& t : synth::FlatCharacters(style, c.text, width, seed)) {
          if (face.natural.find(t.symbol) != std::string::npos || face.Of(t.symbol).width < 1) continue;
          // The regular letters' ink fills its width; a pixel of rounding either side.
          least = std::min(least, (t.right - t.left + 2.0) / (t.bottom - t.top) / face.regular);
        }
        ASSERT_LT(least, 1e9);
        if (c.keeps) EXPECT_GT(least, 0.95) << "width " << width << " seed " << seed;
        else EXPECT_LT(least, 0.95) << "width " << width << " seed " << seed;
      }
  }
}

TEST(SceneSynthLayout, IndianaLettersTakeTheCellsOfTheirLayout) {
  // The series letter of the passenger, disabled, motorcycle and personalised plates is
  // narrower than a digit (20 units against 23); the letters of the truck, trailer, bus and
  // specialty numbers fill the digits' cells.
  const struct {
    const char* style;
    const char* text;
    double ratio;  // a letter's width over a digit's
  } cases[] = {{"P1", "49 A 1234", 2000.0 / 2300}, {"P2", "4 D 1234", 2000.0 / 2300},
               {"P3", "49 M 123", 2000.0 / 2300},  {"P9", "4 AB 123", 2000.0 / 2300},
               {"P4", "123456 T", 1.0},           {"P5", "12345 A", 1.0},
               {"P6", "123456Z", 1.0},            {"P7", "12345B", 1.0},
               {"P8", "12S345", 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " " + c.text);
    const synth::Style style = StyleNamed("USA_IN", c.style);
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      double letters = 0, digits = 0;
      int letter_count = 0, digit_count = 0;
      for (const synth::CharTruth& t : synth::FlatCharacters(style, c.text, 900, seed)) {
        const bool digit = t.symbol >= '0' && t.symbol <= '9';
        (digit ? digits : letters) += t.right - t.left;
        ++(digit ? digit_count : letter_count);
      }
      ASSERT_GT(letter_count, 0);
      ASSERT_GT(digit_count, 0);
      EXPECT_NEAR(letters / letter_count / (digits / digit_count), c.ratio, 0.04) << "seed " << seed;
    }
  }
}

TEST(SceneSynthLayout, ASignSetAsAPlaceGivesItsStyleTexts) {
  // Chile's only style reads "LL#DD.DD": the shield stands as the line's first place; the
  // reported syntax alone still gives no shape.
  const synth::Style chile = StyleNamed("RCH", "P1");
  ASSERT_EQ(chile.patterns.size(), 1u);
  EXPECT_EQ(chile.patterns[0], "LL DD DD");
  EXPECT_TRUE(synth::SyntaxPatterns("LL#DD.DD").empty());
}

TEST(SceneSynthLayout, PlatesCarryOnlyTheLettersTheirCountryIssues) {
  const struct {
    const char* country;
    const char* style;
    const char* text;
    bool fits;
  } cases[] = {{"NL", "normal plate", "12 BF 34", true},        {"NL", "normal plate", "12 AB 34", false},
               {"NL", "normal plate", "NK EQ 95", false},        {"NL", "taxi plate", "12 CW 34", false},
               {"NL", "square normal plate", "ZX/52 56", true},  {"NL", "royal house plate", "AA 12 34", true},
               {"NL", "diplomatic plate", "CD 12 34", true},     {"NL", "diplomatic plate", "CA 12 34", false},
               {"D", "euro plate", "QA EU 123", true},           {"S", "standard plate", "AEI 123", true}};
  for (const auto& c : cases) {
    synth::Style style;
    style.country = c.country;
    style.description = c.style;
    EXPECT_EQ(synth::PlateLettersFit(style, c.text), c.fits) << c.country << " " << c.style << " " << c.text;
  }
  // Texts drawn for the Dutch styles keep to the issued letters, and still come.
  std::vector<synth::Style> styles;
  synth::Layouts layouts;
  std::string error;
  ASSERT_TRUE(synth::LoadCountry(KORVANE_SYNTH_MODULES, "NL", &styles, &layouts, &error)) << error;
  int drawn = 0;
  for (const synth::Style& style : styles)
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      synth::Random r(seed);
      // The civil defence plates draw their words, which the tool leaves out.
      const std::string text = synth::DrawText(style, layouts, r, [](const std::string&) { return true; });
      SCOPED_TRACE(style.description + " " + text);
      if (text.empty()) continue;
      ++drawn;
      std::string issued = "BDFGHJKLMNPRSTVXZ";
      if (style.description.find("royal") != std::string::npos) issued += 'A';
      if (style.description.find("diplomatic") != std::string::npos) issued += "CD";
      for (char ch : text)
        if (ch >= 'A' && ch <= 'Z') {
          EXPECT_NE(issued.find(ch), std::string::npos);
        }
    }
  EXPECT_GE(drawn, 5 * 28);
}

TEST(SceneSynthLayout, TheOldGroupGapFailsTheSameChecks) {
  // Plates whose line is not narrowed to fit (the old tool narrowed its characters, not its
  // gaps); a short Swedish plate sets its groups close on purpose.
  const Case cases[] = {{"S", "P1", "ABC 123", "_"}, {"S", "P2", "URJ 953", "_"},
                        {"D", "P1", "B MW123", ":"}, {"D", "P5", "K OL47", ":"},
                        {"USA_TN", "P2", "123 ABC", "="}, {"USA_TN", "P1", "MWM 111", "_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + c.style + " " + c.text);
    const synth::Style style = StyleNamed(c.country, c.style);
    Module m(c.country);
    const std::vector<synth::CharTruth> chars = synth::FlatCharacters(style, c.text, 600, 3);
    const int shift = OldGapShift(chars, c.text);
    ASSERT_GT(shift, 0);
    Reading old(Read(chars, c.text, c.marks, shift));
    EXPECT_EQ(m.Models().syntax->check(&old.candidate), 0);
  }
}

TEST(SceneSynthLayout, TextsTakeTheLayoutWhoseGapsStandWhereTheStylesDo) {
  // Two layouts of the same letters and digits, the gap after one letter or after two; a
  // letter set with Latin-1 umlauts still gives texts, without the umlauts.
  for (const std::string letters : {"ABC", "ABC\xC4\xD6"}) {
    const std::string path = testing::TempDir() + "synth_layouts.txt";
    {
      std::ofstream out(path, std::ios::binary);
      out << "set D 0123456789\nset L " << letters << "\nlayout L L [:] L D D\nlayout L [:] L L D D\n";
    }
    synth::Layouts layouts;
    std::string error;
    ASSERT_TRUE(synth::ReadLayouts(path, &layouts, &error)) << error;
    synth::Style style;
    style.patterns = {"L LLDD"};
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      synth::Random r(seed);
      const std::string text = synth::DrawText(style, layouts, r, [](const std::string&) { return true; });
      ASSERT_EQ(text.size(), 6u) << text;
      EXPECT_EQ(text[1], ' ') << text;
      EXPECT_EQ(synth::Shape(text), "LLLDD") << text;
    }
  }
}

// A square plate whose layouts read both lines as one: the layout with its mark where the
// upper line has its gap is taken, not the one of the same symbols with the gap elsewhere.
TEST(SceneSynthLayout, ASquarePlateTakesTheLayoutOfItsUpperLinesGap) {
  const std::string path = testing::TempDir() + "synth_square_layouts.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "set D 0123456789\nset L ABC\nlayout L L [-] L D D\nlayout L [-] L L D D\n";
  }
  synth::Layouts layouts;
  std::string error;
  ASSERT_TRUE(synth::ReadLayouts(path, &layouts, &error)) << error;
  for (const std::string pattern : {"LL L/DD", "L LL/DD"}) {
    synth::Style style;
    style.patterns = {pattern};
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      synth::Random r(seed);
      const std::string text = synth::DrawText(style, layouts, r, [](const std::string&) { return true; });
      ASSERT_EQ(text.size(), pattern.size()) << text;
      EXPECT_EQ(text.find(' '), pattern.find(' ')) << pattern << ": " << text;
      EXPECT_EQ(text.find('/'), pattern.find('/')) << pattern << ": " << text;
    }
  }
}

// A plate of more lines than its syntax shows breaks where its sample does: the Bulgarian
// motorcycle plate ("ll_ldddd", sample "CA A/1234") after its series letter, the military
// plate ("ll_ddddd", sample "BA/12345") at its blank.
TEST(SceneSynthLayout, LinesBreakWhereTheSampleBreaks) {
  const struct {
    const char* style;
    const char* pattern;
  } cases[] = {{"P3", "LL L/DDDD"}, {"P9", "LL/DDDDD"}, {"P2", "LL LL/DDDD"}, {"P1", "LL DDDD LL"}};
  for (const auto& k : cases) {
    const synth::Style style = StyleNamed("BG", k.style);
    ASSERT_FALSE(style.patterns.empty()) << k.style;
    EXPECT_EQ(style.patterns[0], k.pattern) << k.style;
  }
}

TEST(SceneSynthLayout, SetPlatesAreTheSameForTheSameSeed) {
  const synth::Style style = StyleNamed("S", "P1");
  synth::Conditions cond;
  cond.min_plate_width = 100;
  cond.max_plate_width = 200;
  const synth::Scene a = synth::Render(style, "ABC 123", cond, 77), b = synth::Render(style, "ABC 123", cond, 77);
  const synth::Scene c = synth::Render(style, "ABC 123", cond, 78);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_NE(a.pixels, c.pixels);
  ASSERT_EQ(a.characters.size(), 6u);
  for (size_t i = 0; i < a.characters.size(); ++i) EXPECT_EQ(a.characters[i].left, b.characters[i].left);
}

TEST(SceneSynthLayout, NarrowCharactersKeepTheirPlaceInTheTypeface) {
  synth::Style s;
  s.country = "S";
  const synth::PlateTypeface& sweden = *synth::TypefaceOf(s);
  // Swedish '1' is a narrow character with its own side spaces; the group gap is one
  // regular character with its spaces.
  const synth::SetLine a = synth::LayoutLine(sweden, "AB1 11", 100);
  ASSERT_EQ(a.chars.size(), 5u);
  EXPECT_NEAR(a.chars[2].width, 200.0 / 450, 1e-9);
  EXPECT_NEAR(a.chars[2].left - (a.chars[1].left + a.chars[1].width), (60 + 125) / 450.0, 1e-9);
  EXPECT_NEAR(a.chars[3].left - (a.chars[2].left + a.chars[2].width), (175 + 60 + 450 + 60 + 125) / 450.0, 1e-9);
  EXPECT_FALSE(a.squeezed);
  // Too little room: the close gaps shrink to 40 %, the group gap to 70 %, the characters
  // keep their widths.
  const synth::SetLine b = synth::LayoutLine(sweden, "AB1 11", 5);
  EXPECT_TRUE(b.squeezed);
  EXPECT_NEAR(b.chars[2].width, 200.0 / 450, 1e-9);
  EXPECT_NEAR(b.chars[1].left - (b.chars[0].left + b.chars[0].width), 0.4 * 120 / 450, 1e-9);
  EXPECT_NEAR(b.chars[3].left - (b.chars[2].left + b.chars[2].width), 0.7 * (175 + 60 + 450 + 60 + 125) / 450.0, 1e-9);

  // German FE: a fixed pitch; 'I' keeps its full cell with narrow ink.
  s.country = "D";
  s.description = "+1euro plate [520(max) x 110 mm, black on white, FE font, front and rear]";
  const synth::PlateTypeface& fe = *synth::TypefaceOf(s);
  const synth::SetLine d = synth::LayoutLine(fe, "BI MI11", 100);
  ASSERT_EQ(d.chars.size(), 6u);
  EXPECT_TRUE(d.chars[1].natural);
  EXPECT_FALSE(d.chars[0].natural);
  EXPECT_NEAR(d.chars[1].width, 1.0, 1e-9);
  EXPECT_NEAR(d.chars[4].width + fe.Of('1').before + fe.Of('1').after, (445.0 + 2 * 38) / 475, 1e-9);
  const double sticker = d.chars[2].left - (d.chars[1].left + d.chars[1].width);
  const double letters_digits = d.chars[4].left - (d.chars[3].left + d.chars[3].width);
  const double close = d.chars[5].left - (d.chars[4].left + d.chars[4].width);
  // Inside the German limits: sticker place 1.03 .. 1.72, letters to digits 0.15 .. 0.93,
  // close gaps below 0.51 character widths.
  EXPECT_GT(sticker, 1.1);
  EXPECT_LT(sticker, 1.6);
  EXPECT_GT(letters_digits, 0.25);
  EXPECT_LT(letters_digits, 0.8);
  EXPECT_GT(close, 0.05);
  EXPECT_LT(close, 0.4);
  // DIN plates are proportional: 'W' is eight times as wide as 'I'.
  s.description = "+1old style plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]";
  const synth::SetLine din = synth::LayoutLine(*synth::TypefaceOf(s), "WI", 100);
  EXPECT_NEAR(din.chars[0].width / din.chars[1].width, 8.0, 1e-9);
  // Luxembourg: every character in one width but the '1'.
  s.country = "L";
  const synth::SetLine l = synth::LayoutLine(*synth::TypefaceOf(s), "JW 18", 100);
  ASSERT_EQ(l.chars.size(), 4u);
  EXPECT_NEAR(l.chars[0].width, l.chars[1].width, 1e-9);
  EXPECT_NEAR(l.chars[2].width, 260.0 / 450, 1e-9);
  EXPECT_NEAR(l.chars[2].left - (l.chars[1].left + l.chars[1].width), (60 + 165 + 60) / 450.0, 1e-9);
  // Jordan sets a short serial right in its five cells: each missing digit widens the
  // dash's place by a cell of 55.5 mm (44.5 mm characters).
  s.country = "HKJ";
  s.description = "";
  const synth::PlateTypeface& jordan = *synth::TypefaceOf(s);
  auto dash = [&](const std::string& text) {
    const synth::SetLine l = synth::LayoutLine(jordan, text, 100);
    return l.chars[1].left - (l.chars[0].left + l.chars[0].width);
  };
  EXPECT_NEAR(dash("3 24290"), (500 + 3500 + 500) / 4450.0, 1e-9);
  EXPECT_NEAR(dash("3 2429") - dash("3 24290"), 5550 / 4450.0, 1e-9);
  EXPECT_NEAR(dash("3 242") - dash("3 24290"), 2 * 5550 / 4450.0, 1e-9);
  // Bulgaria: 16 mm between the groups, a character's place of 43 mm beside a lone letter.
  s.country = "BG";
  const synth::PlateTypeface& bg = *synth::TypefaceOf(s);
  auto gaps = [&](const std::string& text) {
    const synth::SetLine l = synth::LayoutLine(bg, text, 100);
    std::vector<double> out;
    for (size_t i = 1; i < l.chars.size(); ++i) out.push_back(l.chars[i].left - (l.chars[i - 1].left + l.chars[i - 1].width));
    return out;
  };
  const double group = (350 + 1600 + 350) / 4700.0, lone = (350 + 4300 + 350) / 4700.0;
  EXPECT_NEAR(gaps("CA 2345 AB")[1], group, 1e-9);
  EXPECT_NEAR(gaps("CA 2345 AB")[5], group, 1e-9);
  EXPECT_NEAR(gaps("C 2345 AB")[0], lone, 1e-9);
  EXPECT_NEAR(gaps("C 2345 AB")[4], group, 1e-9);
  EXPECT_NEAR(gaps("CA 2345 B")[5], lone, 1e-9);
  // Hungary: the hyphen's place of 36 mm after the first group; on the temporary plates the
  // number stands 10 mm further from the second letter than the close spaces set it.
  s.country = "H";
  const synth::PlateTypeface& hu = *synth::TypefaceOf(s);
  const synth::SetLine hl = synth::LayoutLine(hu, "E B 2345", 100);
  ASSERT_EQ(hl.chars.size(), 6u);
  EXPECT_NEAR(hl.chars[1].left - (hl.chars[0].left + hl.chars[0].width), (700 + 3600 + 700) / 5600.0, 1e-9);
  EXPECT_NEAR(hl.chars[2].left - (hl.chars[1].left + hl.chars[1].width), (700 + 1000 + 800) / 5600.0, 1e-9);
  const synth::SetLine hs = synth::LayoutLine(hu, "ABC 234", 100);
  EXPECT_NEAR(hs.chars[3].left - (hs.chars[2].left + hs.chars[2].width), (700 + 3600 + 800) / 5600.0, 1e-9);
  // Where the table gives 'I' the regular place (Kansas), 'I' is drawn that wide; a narrow
  // '1' takes the width of its own place. A narrow 'I' of a table (Great Britain) keeps its ink.
  s.country = "USA_KS";
  const synth::SetLine ks = synth::LayoutLine(*synth::TypefaceOf(s), "I1A", 100);
  EXPECT_FALSE(ks.chars[0].natural);
  EXPECT_FALSE(ks.chars[1].natural);
  EXPECT_NEAR(ks.chars[0].width, ks.chars[2].width, 1e-9);
  EXPECT_NEAR(ks.chars[1].width, 1000 / 3000.0, 1e-9);
  s.country = "GB";
  const synth::SetLine gb = synth::LayoutLine(*synth::TypefaceOf(s), "I1A", 100);
  EXPECT_TRUE(gb.chars[0].natural);
  EXPECT_FALSE(gb.chars[1].natural);
  EXPECT_NEAR(gb.chars[1].width, 1400 / 5000.0, 1e-9);
  // Turkey's 'I' is a bare stroke in a narrow place of its own, drawn with its own ink.
  s.country = "TR";
  const synth::SetLine tr = synth::LayoutLine(*synth::TypefaceOf(s), "34 IA 12", 100);
  ASSERT_EQ(tr.chars.size(), 6u);
  EXPECT_TRUE(tr.chars[2].natural);
  EXPECT_FALSE(tr.chars[3].natural);
  EXPECT_NEAR(tr.chars[2].width, 1100 / 4700.0, 1e-9);
  EXPECT_NEAR(tr.chars[3].width, 1.0, 1e-9);
  EXPECT_NEAR(tr.chars[3].left - (tr.chars[2].left + tr.chars[2].width), 700 / 4700.0, 1e-9);
  // Countries whose plates follow the font's own proportions have no table.
  s.country = "X_XX";
  EXPECT_EQ(synth::TypefaceOf(s), nullptr);
}

}  // namespace

namespace {

// The median height of a line's characters.
int LineHeight(const std::vector<synth::CharTruth>& chars, int line) {
  std::vector<int> heights;
  for (const synth::CharTruth& t : chars)
    if (t.line == line) heights.push_back(t.bottom - t.top);
  if (heights.empty()) return -1;
  std::sort(heights.begin(), heights.end());
  return heights[heights.size() / 2];
}

}  // namespace

TEST(SceneSynthLayout, BothLinesOfAGermanOrBritishSquarePlateShareOneHeight) {
  // Flat-topped letters and digits on both lines, so that ink heights compare directly.
  const struct {
    const char* country;
    const char* style;
    const char* text;
  } cases[] = {{"D", "P2", "KL/EH147"}, {"D", "P9", "HN/TE47"}, {"D", "P4", "K/HE14"},
               {"GB", "P4", "HK51/EHT"}, {"GB", "P3", "LN14/TKE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + c.style + " " + c.text);
    const synth::Style style = StyleNamed(c.country, c.style);
    ASSERT_NE(synth::TypefaceOf(style), nullptr);
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      const std::vector<synth::CharTruth> chars = synth::FlatCharacters(style, c.text, 420, seed);
      const int upper = LineHeight(chars, 0), lower = LineHeight(chars, 1);
      ASSERT_GT(upper, 0);
      ASSERT_GT(lower, 0);
      EXPECT_LE(std::abs(upper - lower), 1) << "seed " << seed << ": " << upper << " over " << lower;
    }
  }
}
