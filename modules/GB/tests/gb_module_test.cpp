// korvane_cm_GB as the engine sees it: records, bulk sizes, template networks, the
// readchar steps with template verification, the trained networks and the syntax rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "glyph_render.h"
#include "module_fixture.h"
#include "template_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(GbModule, VersionAndRecords) {
  Module m("GB");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "3.0.43 (built on Dec  5 2007 08:59:41)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "3");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "43");
  EXPECT_STREQ(description, "British country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "United Kingdom");
  EXPECT_STREQ(c.module_code, "GB");
  EXPECT_STREQ(c.plate_country_code, "GB");
  ASSERT_EQ(c.series_count, 1);
  EXPECT_STREQ(c.series[0].id, "NORMAL");
  EXPECT_STREQ(c.series[0].description, "normal series");
  ASSERT_EQ(c.font_count, 5);
  const char* fonts[][2] = {{"1", "Charles Wright font"},
                            {"2", "Big MW font"},
                            {"3", "Block font"},
                            {"4", "Charles Wright Variant font"},
                            {"5", "Round font"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(c.fonts[i].id, fonts[i][0]);
    EXPECT_STREQ(c.fonts[i].description, fonts[i][1]);
  }
  ASSERT_EQ(c.style_count, 36);
  const char* first[] = {"2001_normal_front",         "2001_normal_rear",          "2001_normal_sq_front",
                         "2001_normal_sq_rear",       "1983_2001_normal_front",    "1983_2001_normal_rear",
                         "1983_2001_normal_sq_front", "1983_2001_normal_sq_rear",  "1973_1983_normal_front",
                         "1973_1983_normal_rear",     "1963_1973_normal",          "1932_1963_personalized_front",
                         "1932_1963_personalized_rear", "1932_1963_normal",        "1903_1932_personalized_front",
                         "1903_1932_personalized_rear", "1903_1932_normal",        "north_irish_plate_front",
                         "north_irish_plate_rear",    "north_irish_sq_plate_front", "north_irish_sq_plate_rear",
                         "north_irish_1904_1966_normal", "diplomatic_plate_front", "diplomatic_plate_rear"};
  for (int i = 0; i < 24; ++i) EXPECT_STREQ(c.styles[i].id, first[i]) << i;
  // Second pictures only on the two current plates; rows follow the syntax text.
  for (int i = 0; i < 36; ++i) {
    const CmPlateStyle& p = c.styles[i];
    EXPECT_EQ(p.images[1] != nullptr, i < 2) << p.id;
    EXPECT_EQ(p.images[2], nullptr);
    EXPECT_EQ(p.rows, std::string(p.syntax).find('/') != std::string::npos ? 2 : 1) << p.id;
    if (p.rows == 1) {
      EXPECT_EQ(p.width_mm, 520) << p.id;
      EXPECT_EQ(p.height_mm, 111) << p.id;
    } else {
      EXPECT_GE(p.height_mm, 178) << p.id;
      EXPECT_LT(p.width_mm, 300) << p.id;
    }
    const std::string mounting = p.mounting;
    EXPECT_TRUE(mounting == "FRONT" || mounting == "REAR" || mounting == "FRONT_AND_REAR") << p.id;
    if (std::string(p.background_colour) == "YELLOW") {
      EXPECT_EQ(mounting, "REAR") << p.id;
    }
  }
  const int sizes[][2] = {{22, 104}, {22, 104}, {41, 56}, {41, 56}, {22, 104}, {22, 104}};
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(c.styles[i].images[0], nullptr);
    EXPECT_EQ(c.styles[i].images[0]->rows, sizes[i][0]);
    EXPECT_EQ(c.styles[i].images[0]->columns, sizes[i][1]);
  }
  EXPECT_STREQ(s.neural->code, "GB");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(s.neural->labels, "0O,1I,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z");
  EXPECT_STREQ(s.readchar->code, "GB");
  EXPECT_STREQ(s.readchar->description, "British model");
  ASSERT_EQ(s.readchar->font_count, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.readchar->font_names[i], "GB:" + std::to_string(i + 1));
}

TEST(GbModule, BulkSizesAreTheCataloguesSizes) {
  Module m("GB");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{9, 82432, 331, 38}));
  EXPECT_EQ(m.Models().font->template_count, 600);
}

// ---- Automaton ----

// A sample registration of a syntax-text layout: letters and digits cycling.
std::string Sample(const std::string& layout, int seed) {
  std::string s;
  for (char c : layout) {
    if (c == 'L')
      s += static_cast<char>('A' + (seed++ * 7) % 26);
    else if (c == 'D')
      s += static_cast<char>('0' + (seed++ * 3) % 10);
    else
      s += c;
  }
  // The year letter of a suffix mark ("ABC 123D") is none of I, O, Q, U, Z; that of a prefix
  // mark ("A123 BCD") none of I, O, U, Z (a Q stands for a vehicle of unknown age).
  auto year = [](char& letter, const char* never) {
    if (std::strchr(never, letter)) letter = letter == 'Z' ? 'Y' : static_cast<char>(letter + 1);
  };
  const size_t mark = layout.find_first_of(" /");
  if (mark == 3 && layout.compare(0, 3, "LLL") == 0 && layout.back() == 'L' && layout.size() >= 6 &&
      layout.find_first_not_of('D', 4) == layout.size() - 1)
    year(s.back(), "IOQUZ");
  if (mark != std::string::npos && mark >= 2 && layout[0] == 'L' && layout.find_first_not_of('D', 1) == mark &&
      layout.compare(mark + 1, std::string::npos, "LLL") == 0)
    year(s[0], "IOUZ");
  return s;
}

std::vector<std::string> Layouts(const std::string& syntax) {
  std::vector<std::string> out;
  for (size_t at = 0; at <= syntax.size();) {
    const size_t end = std::min(syntax.find(", ", at), syntax.size());
    out.push_back(syntax.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The layouts the automaton accepts, '_' the inserted blank.
const std::vector<std::string> kLayouts = {
    "d_l",      "l_d",      "d_ll",     "dd_l",     "l_dd",     "ll_d",     "d_lll",    "dd_ll",    "ddd_l",
    "l_ddd",    "ll_dd",    "lll_d",    "dd_lll",   "ddd_ll",   "dddd_l",   "l_dddd",   "ld_lll",   "ll_ddd",
    "lll_dd",   "lll_dl",   "ddd_lll",  "dddd_ll",  "ldd_lll",  "ll_dddd",  "lll_ddd",  "lll_ddl",  "dddd_lll",
    "lddd_lll", "lldd_lll", "lll_dddd", "lll_dddl", "ddd_l_dd", "ddd_l_ddd"};

// The class pattern of a walk's reading ("AB51[_]ABC" -> "lldd_lll").
std::string Pattern(const std::string& reading) {
  std::string p;
  for (size_t i = 0; i < reading.size(); ++i) {
    if (reading[i] == '[') {
      p += reading[i + 1];
      i += 2;
    } else {
      p += reading[i] >= 'A' ? 'l' : 'd';
    }
  }
  return p;
}

TEST(GbAutomaton, EveryStylesLayoutsAreAcceptedAndOnlyTheListedLayoutsAre) {
  Module m("GB");
  const CmSyntaxModel& a = *m.Models().syntax;
  EXPECT_EQ(a.class_count, 38);
  const CmCountryInfo& c = *m.Models().country;
  for (int i = 0; i < c.style_count; ++i)
    for (const std::string& layout : Layouts(c.styles[i].syntax)) {
      // The engine reads the characters; the blanks and row breaks are the automaton's inserted marks.
      const std::string text = Sample(layout, i);
      std::string input, expected;
      for (char ch : text)
        if (ch == ' ' || ch == '/') {
          expected += "[_]";
        } else {
          input += ch;
          expected += ch;
        }
      const std::vector<std::string> found = cm_test::Walk(a, input);
      EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << c.styles[i].id << " " << text;
      // One character of the other class: accepted exactly when that makes another listed layout.
      for (size_t k = 0; k < input.size(); ++k) {
        std::string wrong = input;
        wrong[k] = wrong[k] >= 'A' ? '7' : 'K';
        for (const std::string& reading : cm_test::Walk(a, wrong)) {
          const std::string p = Pattern(reading);
          EXPECT_NE(std::find(kLayouts.begin(), kLayouts.end(), p), kLayouts.end()) << wrong << " " << reading;
        }
      }
    }
  // Every listed layout, and nothing else of up to eight characters, is accepted.
  for (const std::string& layout : kLayouts) {
    std::string input;
    for (char ch : layout)
      if (ch != '_') input += ch == 'l' ? 'X' : '4';
    bool listed = false;
    for (const std::string& reading : cm_test::Walk(a, input)) listed = listed || Pattern(reading) == layout;
    EXPECT_TRUE(listed) << layout;
  }
  for (int length = 1; length <= 8; ++length)
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::string input;
      for (int b = 0; b < length; ++b) input += (bits >> b & 1) ? 'M' : '8';
      for (const std::string& reading : cm_test::Walk(a, input))
        EXPECT_NE(std::find(kLayouts.begin(), kLayouts.end(), Pattern(reading)), kLayouts.end()) << reading;
    }
  for (const char* text : {"AB51ABCD", "1", "A", "ABCD1234", "12345ABC", "AB-51ABC", ""})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

// The year letters of the suffix and prefix marks: no I, O, Q, U or Z after the digits, no I,
// O, U or Z before them (Q marks a vehicle of unknown age). So a '0' read as 'O' at the end
// of "LRU 70" has no reading.
TEST(GbAutomaton, YearLettersOfTheSuffixAndPrefixMarks) {
  Module m("GB");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (const char* read : {"LRU70", "ABC123D", "ABC1Y", "ABC12A", "A123BCD", "Q123ABC", "Y12ABC", "LRU7P"})
    EXPECT_FALSE(cm_test::Walk(a, read).empty()) << read;
  for (const char* letter : {"I", "O", "Q", "U", "Z"}) {
    EXPECT_TRUE(cm_test::Walk(a, std::string("LRU7") + letter).empty()) << letter;
    EXPECT_TRUE(cm_test::Walk(a, std::string("ABC123") + letter).empty()) << letter;
    if (std::string(letter) != "Q") {
      EXPECT_TRUE(cm_test::Walk(a, std::string(letter) + "123ABC").empty()) << letter;
    }
  }
}

// ---- Template networks ----

TEST(GbFontModel, NetworksSetsAndTemplateCounts) {
  Module m("GB");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "GB");
  EXPECT_STREQ(f.description,
               "GB model containing the fonts: CHARLESWRIGHT, CHARLESWRIGHTVAR, BIGMWFONT, BLOCKFONT, ROUNDFONT");
  EXPECT_EQ(f.normalised_height, 30);
  ASSERT_EQ(f.network_count, 34);
  ASSERT_EQ(f.set_count, 34);
  ASSERT_EQ(f.range_set_count, 1);
  EXPECT_STREQ(f.range_set_names[0], "DEFAULT_RANGES");
  const std::string characters = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  const std::string counts_of = "0:12 1:6 2:30 3:30 4:24 5:30 A:24 C:24 G:24 H:6 J:24 L:6 M:24 N:12 Q:6 R:30 T:6 "
                                "U:12 V:12 W:30 X:6 Z:6";
  int number = 0;
  for (int n = 0; n < 34; ++n) {
    const char ch = characters[n];
    int expected = 18;
    if (const size_t at = counts_of.find(std::string(1, ch) + ":"); at != std::string::npos &&
                                                                   (at == 0 || counts_of[at - 1] == ' '))
      expected = std::stoi(counts_of.substr(at + 2));
    EXPECT_STREQ(f.networks[n].name, ("MatchGB" + std::string(1, ch)).c_str());
    EXPECT_STREQ(f.sets[n].name, ("Set_" + std::string(1, ch)).c_str());
    ASSERT_EQ(f.sets[n].template_count, expected) << ch;
    for (int k = 0; k < expected; ++k) EXPECT_EQ(f.sets[n].templates[k], number++);
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, expected);
    EXPECT_EQ(d.first_level, 15);
    EXPECT_EQ(d.second_level, 240);
    // Factors ascend; within a factor the typefaces run GB_1, GB_2, ...
    const int fonts = expected / 6;
    const std::regex name(std::string(1, ch) + "_GB_[1-5]_H30(_F[0-9]+)?(_L[0-9]+)?(_R[0-9]+)?_[0-9A-F]{8}");
    for (int k = 0; k < expected; ++k) {
      const CmTemplateInfo& info = d.infos[k];
      EXPECT_EQ(info.character, ch);
      EXPECT_EQ(std::string(info.font_name), "GB_" + std::to_string(k % fonts + 1));
      EXPECT_EQ(info.width_factor, 80 + 10 * (k / fonts));
      EXPECT_EQ(d.heights[k], 30);
      // The template follows its glyph with two columns either side.
      EXPECT_EQ(info.left_margin, 2);
      EXPECT_EQ(info.right_margin, 2);
      EXPECT_GE(d.widths[k], 8);
      EXPECT_LE(d.widths[k], 60);
      EXPECT_TRUE(std::regex_match(d.names[k], name)) << d.names[k];
      if (k >= fonts) {
        EXPECT_GE(d.widths[k], d.widths[k - fonts]) << ch << k;
      }
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 600);
}

glyphs::Grey Character(char c, const char* font, double width_factor) {
  return cm_test::DrawnCharacter(c, font, width_factor, 30);
}

float BestScore(const CmMatchNetwork& network, const glyphs::Grey& image) {
  return cm_test::BestScore(network, image, cm_test::FixedRegion, cm_test::MapSize::kRegion);
}

TEST(GbFontModel, CharactersOfTheTemplateTypefacesMatchTheirOwnNetworkBest) {
  Module m("GB");
  // The plate '1' is the narrow stroke of the typeface's half-width cut, not its tabular digit.
  const auto draw = [](char c) { return Character(c, "LiberationSansNarrow-Bold", c == '1' ? 0.525 : 1.05); };
  cm_test::ExpectOwnNetworksBest(*m.Models().font, "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ", draw, BestScore, 32);
}

// A '1' as narrow as the plates' (14 mm of a 50 mm letter) matches its own templates; the
// tabular '1' of the installed cut, as wide as a digit, is no plate character.
TEST(GbFontModel, ANarrowOneMatchesItsOwnTemplates) {
  Module m("GB");
  const CmFontModel& f = *m.Models().font;
  int one = -1;
  for (int n = 0; n < f.network_count; ++n)
    if (std::string(f.networks[n].name) == "MatchGB1") one = n;
  ASSERT_GE(one, 0);
  for (double factor : {0.45, 0.525, 0.6}) {
    const float own = BestScore(f.networks[one], Character('1', "LiberationSansNarrow-Bold", factor));
    EXPECT_GE(own, 0.9f) << "width factor " << factor;
  }
}

// ---- Readchar with template verification ----

struct Steps : cm_test::ReadcharSteps {
  Steps() : ReadcharSteps("GB") { *r.font_index_slots[0] = 7; }
};

TEST(GbReadchar, RequestsTheSetOfTheNeuralSymbolWithTheDigitsStandingForOAndI) {
  struct Case {
    char symbol;
    const char* set;
  } cases[] = {{'O', "Set_0"}, {'0', "Set_0"}, {'I', "Set_1"}, {'1', "Set_1"}, {'B', "Set_B"}, {'Z', "Set_Z"}};
  for (const Case& c : cases) {
    Steps s;
    s.Step();
    ASSERT_EQ(s.request.operation_count, 1);
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(s.request.operations[0].count, 2);
    EXPECT_STREQ(s.request.operations[0].model_code, "GB");
    s.request.results[0].classes[0] = {c.symbol, 800};
    s.request.results[0].class_count = 1;
    s.Step();
    ASSERT_EQ(s.request.operation_count, 1);
    const CmReadcharOperation& op = s.request.operations[0];
    EXPECT_EQ(op.kind, CM_READCHAR_MATCH);
    EXPECT_EQ(op.count, 1);
    EXPECT_STREQ(op.character_set, c.set) << c.symbol;
    EXPECT_STREQ(op.font_model_code, "GB");
    EXPECT_STREQ(op.range_set, "DEFAULT_RANGES");
    EXPECT_STREQ(op.font_list, "GB_1:GB_2:GB_3:GB_4:GB_5");
  }
}

TEST(GbReadchar, AMatchedDigitAlsoStandsForItsLetter) {
  struct Case {
    std::vector<CmNeuralCandidate> classes;
    std::vector<char> candidates;
    const char* outputs;
  } cases[] = {
      // The second class's values travel with the letter beside a matched digit.
      {{{'O', 700}, {'D', 200}}, {'0'}, "0700 O200 "},
      {{{'O', 812}}, {'0'}, "0812 O812 "},
      {{{'I', 640}, {'T', 100}}, {'1'}, "1640 I100 "},
      {{{'1', 900}, {'7', 50}}, {'1'}, "1900 I50 "},
      {{{'B', 900}, {'8', 50}}, {'B'}, "B900 "},
      {{{'0', 700}, {'D', 200}}, {}, ""},
  };
  for (const Case& c : cases) {
    Steps s;
    s.Classify(c.classes);
    s.Match(c.candidates);
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    ASSERT_EQ(s.request.operation_count, 1);
    EXPECT_EQ(s.Outputs(), c.outputs) << c.classes[0].symbol;
    for (int k = 0; k < s.state.alternative_count; ++k) {
      EXPECT_EQ(s.state.alternatives[k].font_index, 7);
      EXPECT_EQ(s.state.alternatives[k].match.template_number, 40);
      EXPECT_EQ(s.state.alternatives[k].font_model_index, 3);
      EXPECT_STREQ(s.state.alternatives[k].character_set, s.request.operations[0].character_set);
    }
    s.Step();
    EXPECT_EQ(s.request.operation_count, 0);
  }
}

TEST(GbReadchar, NoClassEndsWithoutOutput) {
  Steps s;
  s.Classify({});
  EXPECT_EQ(s.request.operation_count, 0);
  EXPECT_EQ(s.state.alternative_count, 0);
}

// ---- Trained networks ----

TEST(GbNeural, CleanGlyphsAreRead) {
  Module m("GB");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"LiberationSansNarrow-Bold", "OSP-DIN", "RobotoCondensed-Bold"}, 717171, 3);
  EXPECT_TRUE(g.scores_in_range);
  // 'O' and 'I' share the outputs of '0' and '1': reading them as the digit is right.
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!((g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0') || (g.wrong[at - 1] == 'I' && g.wrong[at + 1] == '1')))
      ++misses;
  EXPECT_LE(misses * 100, g.count * 2) << g.wrong;
}

// ---- Syntax rows ----

// A one-line reading laid out by model1a's geometry at 100 box units per millimetre:
// characters 50 mm wide with 5.5 mm either side, '1' and 'I' 14 mm, a blank 22 mm.
std::vector<Item> Plate(const std::string& text, int top = 1000, int height = 7900) {
  std::vector<Item> items;
  int x = 10000;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      items.push_back({'_', false, 0, 0, 0, 0, 0});
      x += 2200;
      continue;
    }
    const int width = c == '1' || c == 'I' ? 1400 : 5000;
    if (i > 0) x += 550;
    items.push_back({c, true, x, x + width, top, top + height, 800});
    x += width + 550;
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items, int two_lines = 2) {
  Reading r(items, two_lines);
  r.area.left_edge = 60;
  r.area.right_edge = 580;
  return m.Models().syntax->check(&r.candidate);
}

TEST(GbSyntax, PlatesOfTheRowsPatternsAreKeptAndAWrongClassIsNot) {
  Module m("GB");
  for (const char* text : {"AB51_ABC", "A123_BCD", "A12_BCD", "ABC_123D", "ABC_12D", "ABC_1234", "AB_1234",
                           "1234_AB", "123_ABC", "AB_12"}) {
    Reading r(Plate(text));
    r.area.left_edge = 60;
    r.area.right_edge = 580;
    EXPECT_EQ(m.Models().syntax->check(&r.candidate), 1) << text;
    EXPECT_EQ(r.Symbols(), text);
    EXPECT_EQ(r.candidate.plate_box[0], 10000) << text;
    EXPECT_EQ(r.candidate.plate_box[2], 1000) << text;
    EXPECT_EQ(r.candidate.plate_box[3], 8900) << text;
  }
  // Diplomatic plates: the mission, a letter and the serial.
  for (const char* text : {"123_D_456", "088_R_75"}) EXPECT_EQ(Check(m, Plate(text)), 1) << text;
  // One character of the class the layout does not allow.
  for (const char* text : {"AB5C_ABC", "A12B_BCD", "ABC_1K3D", "7B51_ABC", "AB51_AB4", "ABCD_1234", "123_4_567",
                           "12A_D_456"})
    EXPECT_EQ(Check(m, Plate(text)), 0) << text;
}

TEST(GbSyntax, TheJoinedAlternativesOfTheTwoLineRowsAreReadApart) {
  Module m("GB");
  // "l/d" and "ll/dddd" fit model5-non_centered_lines-both_edge; "l/dll/dddd" fits nothing.
  auto two_line = [](const std::string& upper, const std::string& lower) {
    std::vector<Item> items;
    int x = 10000;
    for (char c : upper) {
      items.push_back({c, true, x, x + 5000, 1000, 8900, 800});
      x += 6100;
    }
    x = 10000;
    for (char c : lower) {
      items.push_back({c, true, x, x + 5000, 11000, 18900, 800});
      x += 6100;
    }
    return items;
  };
  int kept = 0;
  for (const auto& [u, l] : std::vector<std::pair<std::string, std::string>>{{"A", "2"}, {"AB", "2345"}}) {
    Reading r(two_line(u, l), 1);
    r.area.left_edge = 60;
    r.area.right_edge = 330;
    const int k = m.Models().syntax->check(&r.candidate);
    kept += k;
    if (k) {
      EXPECT_EQ(r.Symbols(), u + "/" + l);
    }
  }
  EXPECT_EQ(kept, 2);
}

// The engine's box of a narrow character reaches into the gaps beside its ink; the plate's
// scale comes from the spans of pairs of characters, so such boxes do not shrink the plate.
TEST(GbSyntax, WideBoxesOfNarrowCharactersDoNotSetTheScale) {
  Module m("GB");
  for (const char* text : {"L_121", "I_1234", "AB_1111", "1234_II", "A1_III"}) {
    std::vector<Item> items = Plate(text);
    for (Item& i : items)
      if (i.boxed && (i.symbol == '1' || i.symbol == 'I')) i.left -= 400, i.right += 400;
    EXPECT_EQ(Check(m, items), 1) << text;
  }
  // A '1' out of its place still rejects the row, and so does an 'I'.
  for (const char* text : {"L_121", "AB_1I11"}) {
    std::vector<Item> items = Plate(text);
    items[3].left += 1200, items[3].right += 1200;
    EXPECT_EQ(Check(m, items), 0) << text;
  }
}

// A square plate as the syntax automaton reads it: the upper group, the blank it inserts
// between the groups (no box), the lower group 98 mm lower (the model's line distance).
std::vector<Item> SquarePlate(const std::string& upper, const std::string& lower) {
  std::vector<Item> items;
  auto line = [&](const std::string& text, int top) {
    int x = 10000;
    for (char c : text) {
      const int width = c == '1' || c == 'I' ? 1400 : 5000;
      items.push_back({c, true, x, x + width, top, top + 7900, 800});
      x += width + 1100;
    }
  };
  line(upper, 1000);
  items.push_back({'_', false, 0, 0, 0, 0, 0});
  line(lower, 10800);
  return items;
}

TEST(GbSyntax, OnATwoLineAreaTheBlankBetweenTheGroupsIsTheRowBreak) {
  Module m("GB");
  const struct {
    const char *upper, *lower;
  } kept[] = {{"AB51", "ABC"}, {"A123", "BCD"}, {"ABC", "123D"}, {"AB", "1234"}};
  for (const auto& k : kept) {
    Reading r(SquarePlate(k.upper, k.lower), 1);
    r.area.left_edge = 60;
    r.area.right_edge = 330;
    EXPECT_EQ(m.Models().syntax->check(&r.candidate), 1) << k.upper << "/" << k.lower;
    // No item is added: the blank itself became the break.
    EXPECT_EQ(r.Symbols(), std::string(k.upper) + "/" + k.lower);
    EXPECT_EQ(r.candidate.list_count, static_cast<int32_t>(std::strlen(k.upper) + std::strlen(k.lower) + 1));
    EXPECT_EQ(r.candidate.plate_box[2], 1000);
    EXPECT_EQ(r.candidate.plate_box[3], 18700);
  }
  // Lines set off centre: the lower line 20 mm to the left. Both ends differ by less than
  // the width of an 'A' (50 mm), so the ends agree.
  {
    std::vector<Item> items = SquarePlate("AB51", "ABC");
    for (size_t i = 5; i < items.size(); ++i) items[i].left -= 2000, items[i].right -= 2000;
    Reading r(items, 1);
    r.area.left_edge = 60;
    r.area.right_edge = 330;
    EXPECT_EQ(m.Models().syntax->check(&r.candidate), 1);
  }
  // On a one-line area the blank stays a blank: the square layouts are not read there.
  Reading one(SquarePlate("AB51", "ABC"), 2);
  one.area.left_edge = 60;
  one.area.right_edge = 330;
  m.Models().syntax->check(&one.candidate);
  EXPECT_EQ(one.Symbols(), "AB51_ABC");
  // A layout of no square row stays dropped.
  Reading wrong(SquarePlate("AB5C", "ABC"), 1);
  wrong.area.left_edge = 60;
  wrong.area.right_edge = 330;
  EXPECT_EQ(m.Models().syntax->check(&wrong.candidate), 0);
}

}  // namespace
