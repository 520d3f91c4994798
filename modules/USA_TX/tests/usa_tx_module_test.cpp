// korvane_cm_USA_TX as the engine sees it: records handed out as the catalogue gives
// them, bulk sizes, the automaton, the template networks, the readchar wiring, the trained
// merged networks and the layout-row check.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// Loads the built Texas module, compares the records it hands out with tables and sizes written
// down here, and then runs its code on made-up input: the automaton, the template networks, the
// readchar steps, the neural networks and the row check. Each test makes its own Module and takes
// the model set from Models(); drawing, walking and scoring come from the shared cm_test helpers.
// kCharacters lists the 30 characters that have templates, in network order, so a position in it
// is also the index of a network and of its set.
const char kCharacters[] = "0123456789BCDFGHJKLMNPRSTVWXYZ";

// What the test expects of one plate style. Values that are the same for all 40 styles (country
// code, font, white background, one row, flag 0) have no field and are compared with literals. The
// field order is not that of the module's own table: here the series comes before the description,
// and the mounting before the sizes and the syntax.
struct StyleRow {
  const char *id, *series, *description, *text_colour, *mounting;
  int width, height;
  const char* syntax;
  int picture_rows, picture_columns;  // 0: no picture
};

// The catalogue's rows; P31, the classic motorcycle plate, has the size its description
// and its picture give (192 x 130 mm), not the 307 x 154 of its size column.
const StyleRow kStyles[] = {
    {"P1", "NORMAL", "+1standard plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "DLL#LDD, LDD#LLL, DDL#LLD, DDD#DLL, DDD#LLL, LLL#DDL, LLL#DDD, LLD#DDD, DDD#DDD", 31, 61},
    {"P1", "NORMAL", "-1standard plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXX#XXX", 31, 61},
    {"P2", "COMMERCIAL", "-2trailer plate [307x154 mm, blue on white, front and rear]", "BLUE", "REAR", 307, 154, "XXX#XXX", 0, 0},
    {"P3", "COMMERCIAL", "-2apportioned plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXX#XXX", 31, 61},
    {"P4", "COMMERCIAL", "-2truck plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXX#XXX", 31, 61},
    {"P5", "COMMERCIAL", "-2log loader plate", "BLUE", "FRONT_AND_REAR", 307, 154, "", 0, 0},
    {"P6", "COMMERCIAL", "-2forestry vehicle plate", "BLUE", "FRONT_AND_REAR", 307, 154, "", 0, 0},
    {"P7", "COMMERCIAL", "-2farm vehicle (truck, trailer) plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXX#XXX", 31, 61},
    {"P8", "COMMERCIAL", "-2fertilizer truck plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXX#XXX", 31, 61},
    {"P9", "GOVERNMENT", "-3standard Texas exempt plate", "BLUE", "FRONT_AND_REAR", 307, 154, "", 0, 0},
    {"P10", "GOVERNMENT", "-3honorary consul plate", "BLUE", "FRONT_AND_REAR", 307, 154, "", 0, 0},
    {"P11", "GOVERNMENT", "-3senate plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "D, DL", 0, 0},
    {"P12", "RECOGNITION", "-4standard military/veterans plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "X, XX, X.X, XX#, -XX, X X, XXX, ..., X.XX-X, XXX#XX, X XX X, XXXXXX", 31, 61},
    {"P13", "RECOGNITION", "-4standard military/veterans motorcycle plate [192x130 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 192, 130, "X, XX, X.X, XX#, -XX, X X, XXX, ..., XXXX", 26, 38},
    {"P14", "RECOGNITION", "-4texas guard plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXX#XXX", 31, 61},
    {"P15", "RECOGNITION", "-4left hand military symbol plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXXX", 31, 61},
    {"P16", "RECOGNITION", "-4left hand military image plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", 31, 61},
    {"P17", "RECOGNITION", "-4airborne parachutists plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", 31, 61},
    {"P18", "RECOGNITION", "-4airborne parachutists motorcycle plate [192x130 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 192, 130, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X. X, #X-#X, ..., #XXXX", 26, 38},
    {"P19", "RECOGNITION", "-4legion of valor plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#XXXX", 31, 61},
    {"P20", "RECOGNITION", "-4congressional medal of honor plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#*D, #*DD", 31, 61},
    {"P21", "RECOGNITION", "-4disabled veteran/former prisoner of war plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "LL#DDDD", 31, 61},
    {"P22", "RECOGNITION", "-4old style military plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX", 31, 61},
    {"P23", "SPECIAL", "-5collegiate plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXXX", 31, 61},
    {"P24", "SPECIAL", "-5organization plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", 31, 61},
    {"P25", "SPECIAL", "-5organization trailer plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", 31, 61},
    {"P26", "SPECIAL", "-5organization motorcycle plate [192x130 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 192, 130, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X. X, #X-#X, ..., #XXXX", 26, 38},
    {"P27", "SPECIAL", "-5professional sports team plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", 31, 61},
    {"P28", "SPECIAL", "-5state capitol plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXXX", 31, 61},
    {"P29", "OTHER", "-6antique plate [307x154 mm, red on white, front and rear]", "RED", "FRONT_AND_REAR", 307, 154, "XX#XX", 31, 61},
    {"P30", "OTHER", "-6classic vehicle plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX, X XXX-XX, XXX.X-X, X#XX.XXX", 31, 61},
    {"P31", "OTHER", "-6classic motorcycle plate [192x130 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 192, 130, "LDDDDL, X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX, X XXX-XX, XXX.X-X, X#XX.XXX", 26, 38},
    {"P32", "OTHER", "-6emergency medical service personnel plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX", 31, 61},
    {"P33", "OTHER", "-6former military vehicle plate [192x130 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 192, 130, "LDDDDL", 26, 38},
    {"P34", "OTHER", "-6parade vehicle plate [307x154 mm, red on white, front and rear]", "RED", "FRONT_AND_REAR", 307, 154, "DD#LLL", 31, 61},
    {"P35", "OTHER", "-6peace officer plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X.X X, #XX-#X, ..., #XXXX", 31, 61},
    {"P36", "OTHER", "-6radio operator plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXXXX", 31, 61},
    {"P37", "OTHER", "-6personalized plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX, X XXX-XX, XXX.X-X, X#XX.XXX", 31, 61},
    {"P38", "OTHER", "-6texas constable plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "XXX#XXX, X, XX, X-X, X.X, X X, X#X, X.X X, XX-#X, ..., XXXXXX", 31, 61},
    {"P39", "OTHER", "-6volunteer firefighter plate [307x154 mm, blue on white, front and rear]", "BLUE", "FRONT_AND_REAR", 307, 154, "#XXXXXX", 31, 61},
};

TEST(UsaTxModule, VersionRecordsAndNoLocalizedCharacters) {
  Module m("USA_TX");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "2.1.2 (built on Jan 23 2008 16:41:50)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "2");
  EXPECT_STREQ(minor, "1");
  EXPECT_STREQ(build, "2");
  EXPECT_STREQ(description, "USA - Texas country module");
  EXPECT_EQ(m.localized, nullptr);
  // Besides the null pointer in the fixture, the symbol itself must be absent from the library.
  EXPECT_EQ(dlsym(m.handle(), "CmGetLocalizedChar_USA_TX"), nullptr);
  const CmModelSet& s = m.Models();
  EXPECT_STREQ(s.country->name, "USA - Texas Country Module");
  EXPECT_STREQ(s.country->module_code, "USA_TX");
  EXPECT_STREQ(s.country->plate_country_code, "USA_TX");
  ASSERT_EQ(s.country->series_count, 6);
  EXPECT_STREQ(s.country->series[3].id, "RECOGNITION");
  EXPECT_STREQ(s.country->series[3].description, "military recognition series");
  ASSERT_EQ(s.country->font_count, 1);
  EXPECT_STREQ(s.country->fonts[0].id, "NORMAL");
  EXPECT_STREQ(s.neural->code, "USA_TX");
  EXPECT_STREQ(s.neural->description,
               "Neural model based on features F12 and F13. The networks are trained on characters 00118+wheelchair (w)");
  // The 'E' of the "1E" series has a class of its own: the syntax accepts it.
  EXPECT_STREQ(s.neural->labels, "0,1,2,3,4,5,6,7,8,9,B,C,D,E,F,G,H,J,K,L,M,N,P,R,S,T,V,W,X,Y,Z,w");
  // The same 32 classes as the labels, in the same order: a character's position is its output
  // number, so 'B' is 10, 'E' is 13 and 'w' is 31.
  EXPECT_STREQ(s.neural->class_string, "0123456789BCDEFGHJKLMNPRSTVWXYZw");
  EXPECT_STREQ(s.readchar->description, "USA - Texas readchar model");
  ASSERT_EQ(s.readchar->font_count, 1);
  EXPECT_STREQ(s.readchar->font_names[0], "USA_TX:NORMAL");
}

TEST(UsaTxModule, StylesAreHandedOutAsTheCatalogueWritesThem) {
  Module m("USA_TX");
  const CmCountryInfo& c = *m.Models().country;
  // The loop below indexes both arrays up to 39, so a wrong count has to stop the test here.
  ASSERT_EQ(c.style_count, 40);
  for (int i = 0; i < 40; ++i) {
    const CmPlateStyle& p = c.styles[i];
    const StyleRow& e = kStyles[i];
    EXPECT_STREQ(p.id, e.id) << i;
    EXPECT_STREQ(p.description, e.description) << i;
    EXPECT_STREQ(p.country_code, "USA_TX") << i;
    EXPECT_STREQ(p.series_id, e.series) << i;
    EXPECT_STREQ(p.font_id, "NORMAL") << i;
    EXPECT_STREQ(p.text_colour, e.text_colour) << i;
    EXPECT_STREQ(p.background_colour, "WHITE") << i;
    EXPECT_STREQ(p.syntax, e.syntax) << i;
    EXPECT_STREQ(p.mounting, e.mounting) << i;
    EXPECT_EQ(p.width_mm, e.width) << i;
    EXPECT_EQ(p.height_mm, e.height) << i;
    EXPECT_EQ(p.rows, 1) << i;
    EXPECT_EQ(p.flag, 0) << i;
    if (e.picture_rows) {
      ASSERT_NE(p.images[0], nullptr) << i;
      EXPECT_EQ(p.images[0]->rows, e.picture_rows) << i;
      EXPECT_EQ(p.images[0]->columns, e.picture_columns) << i;
      // Three bytes per picture point: 31 x 61 gives 5673 bytes once decoded, 26 x 38 gives 2964.
      EXPECT_EQ(cm_test::DecodeBase64(p.images[0]->base64).size(), static_cast<size_t>(3 * e.picture_rows * e.picture_columns));
    } else {
      EXPECT_EQ(p.images[0], nullptr) << i;
    }
    EXPECT_EQ(p.images[1], nullptr) << i;
    EXPECT_EQ(p.images[2], nullptr) << i;
  }
  // Two styles share the id P1; texts keep their own spelling ("#X. X").
  EXPECT_STREQ(c.styles[0].id, c.styles[1].id);
  EXPECT_NE(std::string(c.styles[18].syntax).find("#X. X, #X-#X"), std::string::npos);
  EXPECT_STREQ(c.styles[31].description, "-6classic motorcycle plate [192x130 mm, blue on white, front and rear]");
}

TEST(UsaTxModule, BulkSizesAreTheCataloguesOwn) {
  Module m("USA_TX");
  const CmModelSet& s = m.Models();
  // 34 is the number of kStyles rows with a picture: 40 less the six that give 0 x 0.
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{34, 239116, 53, 40}));
  EXPECT_EQ(s.font->template_count, 1090);
}

// ---- Automaton ----


const std::vector<std::string> kLayouts = {"dllwll",    "ddd[t]ddd", "ddd[t]dll", "ddd[t]lll", "ddl[t]lld", "dld[t]ddd",
                                           "dll[t]ldd", "ldd[t]lll", "ldl[t]ddd", "lld[t]ddd", "lll[t]ddd", "lll[t]ddl"};

TEST(UsaTxModule, AutomatonReadsTheTwelveLayoutsAndRefusesAWrongClass) {
  Module m("USA_TX");
  const CmModelSet& s = m.Models();
  const CmSyntaxModel& a = *s.syntax;
  EXPECT_EQ(a.char_map[255], 0);
  EXPECT_EQ(a.char_map['-'], 0);
  EXPECT_EQ(a.char_map['.'], 1);
  // The automaton has 40 character classes, so 39 is the last one; -1 marks a character that has
  // no class.
  EXPECT_EQ(a.char_map['w'], 39);
  EXPECT_EQ(a.char_map['I'], -1);
  EXPECT_EQ(a.char_map['O'], -1);
  cm_test::ExpectLayoutsReadAndWrongClassRefused(a, kLayouts, "BCDFGHJKLMNPRSTVWXYZ", "0123456789", '4', 'K');
  // The standard plate's texts ('#' the mark between the groups) are its layouts.
  for (const char* text : {"DLL#LDD", "LDD#LLL", "DDL#LLD", "DDD#DLL", "DDD#LLL", "LLL#DDL", "LLL#DDD", "LLD#DDD",
                           "DDD#DDD"}) {
    // Rewrites a catalogue text in the form of kLayouts: "DLL#LDD" becomes "dll[t]ldd". The nine
    // texts cover nine of the twelve layouts; "dllwll", "dld[t]ddd" and "ldl[t]ddd" are not among
    // them.
    std::string layout;
    for (const char* p = text; *p; ++p) layout += *p == 'L' ? "l" : *p == 'D' ? "d" : "[t]";
    EXPECT_NE(std::find(kLayouts.begin(), kLayouts.end(), layout), kLayouts.end()) << text;
    cm_test::ExpectReadAndWrongClassRefused(a, kLayouts, layout, "ZYXWV", "86420", '1', 'P');
  }
  // 'E' only second after a first '1' and before a digit; 'A' nowhere.
  EXPECT_EQ(cm_test::Walk(a, "1E2345"), (std::vector<std::string>{"1E2[t]345"}));
  // Refused in turn: an 'E' after a '2', before a letter and after a letter; an 'A' in second and
  // in first place; too few and too many characters; a wheelchair text cut short and one without
  // its leading digit; no character at all.
  for (const char* text : {"2E2345", "1EB345", "BE2345", "1A2345", "ABC123", "BCD12", "BCD1234", "1BCwD", "BCwDFG", ""})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
  EXPECT_EQ(cm_test::Walk(a, "1BCwDF"), (std::vector<std::string>{"1BCwDF"}));
}

// ---- Template networks ----

TEST(UsaTxFontModel, SetsHoldTheFirstVariantsAtTenWidthFactors) {
  Module m("USA_TX");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "USA_TX");
  EXPECT_STREQ(f.description, "USA Texas font model");
  ASSERT_EQ(f.network_count, 30);
  ASSERT_EQ(f.set_count, 30);
  EXPECT_EQ(f.normalised_height, 40);
  const std::map<char, int> exceptions = {{'0', 50}, {'2', 60}, {'3', 60}, {'5', 50}, {'7', 10}, {'8', 50}, {'B', 10},
                                          {'C', 50}, {'D', 20}, {'F', 10}, {'G', 20}, {'J', 20}, {'K', 90}, {'L', 50},
                                          {'M', 90}, {'N', 70}, {'R', 10}, {'V', 20}, {'W', 30}, {'X', 20}};
  // Template numbers run on from one set to the next without a gap, so this counter ends at the
  // font model's total.
  int number = 0;
  for (int n = 0; n < 30; ++n) {
    const char ch = kCharacters[n];
    const std::string c(1, ch);
    EXPECT_EQ(f.networks[n].name, "MatchUSATX" + c);
    EXPECT_EQ(f.sets[n].name, "Set_" + c);
    // The 20 characters listed above have 790 templates together and the other ten have 30 each:
    // 790 + 300 = 1090.
    const int k_expected = exceptions.count(ch) ? exceptions.at(ch) : 30;
    ASSERT_EQ(f.sets[n].template_count, k_expected) << c;
    CmMatchDescriptor d{};
    // Fills d with the network's template arrays. The CM_MATCH_FREE_TEMPLATES call at the end of
    // the round takes the same d, so every read of it has to come before that.
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, k_expected);
    // Each variant is stored at ten width factors, 100 to 145 in steps of 5. 'K' with 90 templates
    // has 9 variants, so templates 0 to 8 are at factor 100, 9 to 17 at 105 and 81 to 89 at 145.
    const int variants = k_expected / 10;
    // No character has more than nine variants, hence V00 to V08. The _F, _L and _R parts may be
    // absent; eight hexadecimal digits close the name.
    const std::regex name(c + "_V0[0-8](_F1[0-4][05])?(_L[0-9]+)?(_R[0-9]+)?_[0-9A-F]{8}");
    for (int k = 0; k < k_expected; ++k) {
      EXPECT_EQ(f.sets[n].templates[k], number++);
      const CmTemplateInfo& info = d.infos[k];
      EXPECT_EQ(info.character, ch);
      // Factors ascending, and within one factor the variants V00, V01, ... in order.
      EXPECT_EQ(info.width_factor, 100 + 5 * (k / variants)) << c << k;
      // 'M' and 'W' end with a cut condensed to the plates' pitch, reported as V00: narrower
      // ink than V00 at the same factor.
      const bool narrow = (ch == 'M' || ch == 'W') && k % variants == variants - 1;
      EXPECT_EQ(std::string(info.font_name), narrow ? "V00" : "V0" + std::to_string(k % variants)) << c << k;
      if (narrow) {
        // Steps back to the first variant at the same factor: for 'W', k = 5 gives 5 - 3 + 1 = 3,
        // which is V00 at 105.
        const int wide = k - variants + 1;
        // Ink width is the template width less both margins. The factors 10 and 8 ask for less
        // than 80 percent while staying in whole numbers.
        EXPECT_LT((d.widths[k] - info.left_margin - info.right_margin) * 10,
                  (d.widths[wide] - d.infos[wide].left_margin - d.infos[wide].right_margin) * 8)
            << d.names[k];
      }
      EXPECT_EQ(d.heights[k], 40);
      // 31 columns; a glyph too wide for them has margins 0 and a template of its own width.
      EXPECT_GE(d.widths[k], 31) << d.names[k];
      if (d.widths[k] > 31) {
        EXPECT_EQ(info.left_margin + info.right_margin, 0) << d.names[k];
      }
      // The glyph sits centred.
      EXPECT_LE(std::abs(info.left_margin - info.right_margin), 1) << d.names[k];
      EXPECT_TRUE(std::regex_match(d.names[k], name)) << d.names[k];
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 1090);
}

// 40 is the font model's normalised height, so a drawn character is as high as the templates.
glyphs::Grey Character(char c, const char* font, double width_factor) {
  return cm_test::DrawnCharacter(c, font, width_factor, 40);
}

// Gives the shared scorer the form ExpectOwnNetworksBest takes, with the region and map size fixed
// for this module.
float BestScore(const CmMatchNetwork& network, const glyphs::Grey& image) {
  return cm_test::BestScore(network, image, cm_test::MarginRegion, cm_test::MapSize::kAtLeastTemplates);
}

TEST(UsaTxFontModel, EachCharacterMatchesItsOwnTemplatesBest) {
  Module m("USA_TX");
  cm_test::ExpectOwnNetworksBest(
      *m.Models().font, kCharacters, [](char c) { return Character(c, "OSP-DIN", 1.2); }, BestScore, 28);
}

// ---- Readchar ----

TEST(UsaTxReadchar, TheModulesStepsOutputTheWheelchairWithTheModulesFont) {
  Module m("USA_TX");
  const CmModelSet& s = m.Models();
  *s.readchar->font_index_slots[0] = 4;
  // The test plays the engine: it calls step, reads the operation asked for, writes the answer
  // into request.results and calls step again with the same state.
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  // Neither 0 nor the slot's 4, so the 4 found below must have been written by the step.
  state.alternatives[0].font_index = 99;
  s.readchar->step(&state, &context, &request);
  ASSERT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
  request.results[0].classes[0] = {'w', 777};
  request.results[0].class_count = 1;
  // The 'w' has no templates, so this step outputs it at once instead of asking for a match.
  s.readchar->step(&state, &context, &request);
  EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT);
  ASSERT_EQ(state.alternative_count, 1);
  EXPECT_EQ(state.alternatives[0].output_symbol, 'w');
  EXPECT_EQ(state.alternatives[0].font_index, 4);
  s.readchar->step(&state, &context, &request);
  EXPECT_EQ(request.operation_count, 0);
}

// ---- Trained networks ----

TEST(UsaTxNeural, CleanGlyphsAndTheWheelchairAreRead) {
  Module m("USA_TX");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"DejaVuSansCondensed-Bold", "LiberationSansNarrow-Bold", "RobotoCondensed-Bold"}, 616263, 3,
      {{'w', 0x267F}});
  // 31 characters in three fonts, three times each, make 279; with the three wheelchairs there are
  // 282.
  EXPECT_EQ(g.count, 31 * 9 + 3);  // of the three, only DejaVu has a wheelchair glyph
  EXPECT_TRUE(g.scores_in_range);
  // Of 282 glyphs 277 must be right: 277 x 100 = 27700 reaches 282 x 98 = 27636, while 276 x 100 =
  // 27600 does not.
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

// ---- Layout row ----

// Boxes 3150 wide at the given centres; 't' items are unboxed marks.
std::vector<Item> AtCentres(const std::string& text, const std::vector<int>& centres) {
  std::vector<Item> items;
  // c moves on for boxed items alone: "BCDt123" has seven characters but six centres. The caller
  // has to give one centre for each character other than 't'.
  for (size_t i = 0, c = 0; i < text.size(); ++i) {
    if (text[i] == 't') {
      // The mark keeps its place in the sequence, so that a layout pattern can find it, but it has
      // no box to measure.
      items.push_back({'t', false, 0, 0, 0, 0, 0});
      continue;
    }
    // The wheelchair's box is 6300 wide, twice that of another character, which matches its width
    // in the layout row.
    const int half = text[i] == 'w' ? 3150 : 1575;
    items.push_back({text[i], true, centres[c] - half, centres[c] + half, 100, 4100, 700});
    ++c;
  }
  return items;
}

// Returns 1 when the row check keeps the reading and 0 when it drops it. A test that looks at the
// plate box builds its own Reading, since this one is gone on return.
int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(UsaTxSyntax, TheMarkAddsItsWidthToTheDistanceAcrossIt) {
  Module m("USA_TX");
  // Close pairs 525 + 3150 + 525 = 4200 apart, the pair across 't' 6650: W = 100.
  const std::vector<int> exact = {0, 4200, 8400, 15050, 19250, 23450};
  Reading r(AtCentres("BCDt123", exact));
  ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1);
  // A kept reading gets a plate box from the left edge of the first box to the right edge of the
  // last, each half a width (1575) outside its centre; top and bottom are those of the boxes.
  EXPECT_EQ(r.candidate.plate_box[0], -1575);
  EXPECT_EQ(r.candidate.plate_box[1], 23450 + 1575);
  EXPECT_EQ(r.candidate.plate_box[2], 100);
  EXPECT_EQ(r.candidate.plate_box[3], 4100);
  // The third box moved: its pair with the second shorter, the pair across the mark longer.
  struct Case {
    int d, kept;
  } cases[] = {{300, 1}, {301, 0}, {-300, 1}, {-301, 0}};
  for (const Case& c : cases) {
    std::vector<int> moved = exact;
    // With d = 300 the centre goes from 8400 to 8100: the pair before it is 3900 instead of 4200
    // and the pair across the mark 6950 instead of 6650. Both are off by exactly the tolerance of
    // 300, which still passes; 301 does not. The outer boxes stay, so the length of the row is
    // unchanged.
    moved[2] -= c.d;
    EXPECT_EQ(Check(m, AtCentres("BCDt123", moved)), c.kept) << c.d;
  }
  // Spaced as close pairs throughout, the pair across the mark is 2450 short.
  EXPECT_EQ(Check(m, AtCentres("BCDt123", {0, 4200, 8400, 12600, 16800, 21000})), 0);
}

TEST(UsaTxSyntax, TheWheelchairRowAndWhatFitsNoRow) {
  Module m("USA_TX");
  // Default to 'w': 525 + (3150 + 6300) / 2 + 2100 = 7350.
  EXPECT_EQ(Check(m, AtCentres("1BCwDF", {0, 4200, 8400, 15750, 23100, 27300})), 1);
  // Spaced as plain characters should be, so the refusal comes from the pattern: a '5' in the
  // fourth place fits neither "dllwll" nor "xxxtxxx".
  EXPECT_EQ(Check(m, AtCentres("1BC5DF", {0, 4200, 8400, 12600, 16800, 21000})), 0);
  EXPECT_EQ(Check(m, AtCentres("BCD123", {0, 4200, 8400, 12600, 16800, 21000})), 0);
  EXPECT_EQ(Check(m, AtCentres("BCDt12", {0, 4200, 8400, 15050, 19250})), 0);
}

TEST(UsaTxSyntax, ReadingsThatCannotBeMeasuredAreDropped) {
  Module m("USA_TX");
  // The boxes all end up with width 0 at one place, which leaves neither a distance nor a width to
  // take a scale from.
  std::vector<Item> flat = AtCentres("BCDt123", {0, 0, 0, 0, 0, 0});
  for (Item& i : flat)
    if (i.boxed) i.left = i.right = 0;
  EXPECT_EQ(Check(m, flat), 0);
  // Items 0, 4 and 6 are the first character, the one after the mark and the last one. Taking away
  // a single box drops the reading although the others stand at their exact places.
  for (size_t k : {size_t{0}, size_t{4}, size_t{6}}) {
    std::vector<Item> items = AtCentres("BCDt123", {0, 4200, 8400, 15050, 19250, 23450});
    items[k].boxed = false;
    EXPECT_EQ(Check(m, items), 0) << k;
  }
}

}  // namespace
