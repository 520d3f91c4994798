// korvane_cm_N as the engine sees it: records, bulk sizes, the automaton, template
// networks, the readchar steps, the trained networks and the syntax rows of the three
// typefaces, where a misplaced pair rejects the row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(NModule, VersionAndRecords) {
  Module m("N");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.4.6 (built on Jan 11 2008 11:56:10)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "4");
  EXPECT_STREQ(build, "6");
  EXPECT_STREQ(description, "Norwegian country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "N");
  EXPECT_STREQ(c.module_code, "N");
  ASSERT_EQ(c.font_count, 3);
  EXPECT_STREQ(c.fonts[2].description, "font since 2001");
  ASSERT_EQ(c.style_count, 2);
  EXPECT_STREQ(c.styles[0].id, "P1");
  EXPECT_STREQ(c.styles[1].id, "P2");
  for (int i = 0; i < 2; ++i)
    for (const CmPlateImage* p : c.styles[i].images) EXPECT_EQ(p, nullptr);
  EXPECT_STREQ(s.neural->description, "Neural N-font model based on features F12 and F13. ");
  EXPECT_STREQ(s.readchar->description, "Norwegian model");
  ASSERT_EQ(s.readchar->font_count, 3);
  EXPECT_STREQ(s.readchar->font_names[0], "N:1");
}

TEST(NModule, BulkSizes) {
  Module m("N");
  // The automaton has a class for 'M' beside the other 33 (see the module's layouts).
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{0, 0, 35, 34}));
  EXPECT_EQ(m.Models().font->template_count, 582);
}

TEST(NAutomaton, TwoLettersABlankAndFourOrFiveDigits) {
  Module m("N");
  const CmSyntaxModel& a = *m.Models().syntax;
  EXPECT_EQ(cm_test::Walk(a, "AB12345"), std::vector<std::string>{"AB[s]12345"});
  EXPECT_EQ(cm_test::Walk(a, "MW1234"), std::vector<std::string>{"MW[s]1234"});
  for (const char* text : {"AB123", "AB123456", "A12345", "ABC12345", "AI12345", "AO1234", "12ABCDE", "AB1234A"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const bool issued = c != 'I' && c != 'O' && c != 'Q';
    EXPECT_EQ(cm_test::Walk(a, std::string(1, c) + "K12345").empty(), !issued) << c;
  }
}

TEST(NFontModel, ThreeTypefacesAndTwoForMAndW) {
  Module m("N");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.description, "N model containing the fonts: since_1971, since_1991, since_2001");
  ASSERT_EQ(f.network_count, 33);
  const std::string characters = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
  int number = 0;
  for (int n = 0; n < 33; ++n) {
    const char ch = characters[n];
    const int fonts = ch == 'M' || ch == 'W' ? 2 : 3;
    EXPECT_EQ(f.networks[n].name, "MatchN" + characters.substr(n, 1));
    ASSERT_EQ(f.sets[n].template_count, 6 * fonts) << ch;
    number += 6 * fonts;
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    for (int k = 0; k < d.template_count; ++k) {
      EXPECT_EQ(std::string(d.infos[k].font_name), "N_" + std::to_string(k % fonts + 1));
      EXPECT_EQ(d.infos[k].width_factor, 80 + 10 * (k / fonts));
      // Templates 40 wide with the glyph centred, or as wide as a wider glyph.
      EXPECT_GE(d.widths[k], 40);
      if (d.widths[k] == 40) {
        EXPECT_LE(std::abs(d.infos[k].left_margin - d.infos[k].right_margin), 1);
      } else {
        EXPECT_EQ(d.infos[k].left_margin + d.infos[k].right_margin, 0);
      }
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 582);
}

TEST(NReadchar, TheMatchedCandidateIsTheOnlyOutput) {
  for (const bool matched : {true, false}) {
    Module m("N");
    const CmReadcharModel& r = *m.Models().readchar;
    *r.font_index_slots[0] = 8;
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    r.step(&state, &context, &request);
    EXPECT_EQ(request.operations[0].count, 2);
    request.results[0].classes[0] = {'M', 820};
    request.results[0].classes[1] = {'N', 90};
    request.results[0].class_count = 2;
    r.step(&state, &context, &request);
    ASSERT_EQ(request.operation_count, 1);
    EXPECT_STREQ(request.operations[0].character_set, "Set_M");
    EXPECT_STREQ(request.operations[0].font_list, "N_1:N_2:N_3");
    request.results[0].candidate_count = matched ? 1 : 0;
    request.results[0].candidates[0] = {1, 0, 30, 29, 0.88f, 77, 'M'};
    r.step(&state, &context, &request);
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    ASSERT_EQ(state.alternative_count, matched ? 1 : 0);
    if (matched) {
      EXPECT_EQ(state.alternatives[0].output_symbol, 'M');
      EXPECT_EQ(state.alternatives[0].output_score, 820);
      EXPECT_EQ(state.alternatives[0].font_index, 8);
      EXPECT_EQ(state.alternatives[0].match.template_number, 77);
    }
    r.step(&state, &context, &request);
    EXPECT_EQ(request.operation_count, 0);
  }
}

TEST(NNeural, CleanGlyphsAreRead) {
  Module m("N");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "LiberationSansNarrow-Bold", "RobotoCondensed-Bold"}, 434343, 3);
  EXPECT_TRUE(g.scores_in_range);
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

// ---- Syntax rows ----

// "AB 12345" laid out by the geometry of font_2001_now at 100 box units per millimetre.
std::vector<Item> Plate2001(int third_digit_shift = 0) {
  const std::map<char, int> widths = {{'A', 5000}, {'B', 4000}, {'1', 2700}, {'2', 4000},
                                      {'3', 4000}, {'4', 4000}, {'5', 4000}};
  std::vector<Item> items;
  int x = 10000;
  for (char c : std::string("AB s12345")) {
    if (c == ' ') continue;
    if (c == 's') {
      items.push_back({'s', false, 0, 0, 0, 0, 0});
      x += 4000;
      continue;
    }
    x += 1000;
    const int shift = c == '3' ? third_digit_shift : 0;
    items.push_back({c, true, x + shift, x + shift + widths.at(c), 1000, 8200, 800});
    x += widths.at(c) + 1000;
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items, std::string* symbols = nullptr) {
  Reading r(items);
  r.area.left_edge = 60;
  r.area.right_edge = 580;
  const int kept = m.Models().syntax->check(&r.candidate);
  if (symbols) *symbols = r.Symbols();
  return kept;
}

TEST(NSyntax, APlateOfItsTypefaceIsKeptAndAMisplacedDigitRejectsTheRow) {
  Module m("N");
  std::string symbols;
  EXPECT_EQ(Check(m, Plate2001(), &symbols), 1);
  EXPECT_EQ(symbols, "ABs12345");
  EXPECT_EQ(Check(m, Plate2001(300)), 1);
  // 10 mm off its model distance from the second digit: no row keeps it.
  EXPECT_EQ(Check(m, Plate2001(1000)), 0);
  EXPECT_EQ(Check(m, Plate2001(-1000)), 0);
}

// The scale comes from the spans of character pairs: boxes cut wider or narrower than the
// characters (the engine's cuts reach into the gaps) leave the plate's distances in place.
TEST(NSyntax, BoxesCutWiderThanTheCharactersKeepTheScale) {
  Module m("N");
  for (const int grow : {300, 500, -300}) {
    std::vector<Item> items = Plate2001();
    for (Item& i : items)
      if (i.boxed) i.left -= grow, i.right += grow;
    EXPECT_EQ(Check(m, items), 1) << grow;
  }
  // Still a misplaced digit rejects the row.
  std::vector<Item> items = Plate2001(1000);
  for (Item& i : items)
    if (i.boxed) i.left -= 500, i.right += 500;
  EXPECT_EQ(Check(m, items), 0);
}

TEST(NSyntax, ReadingsOfNoRowsPatternAreDropped) {
  Module m("N");
  std::vector<Item> three = Plate2001();
  three.pop_back();
  three.pop_back();  // "AB s123": too short for any row
  EXPECT_EQ(Check(m, three), 0);
  std::vector<Item> letter = Plate2001();
  letter[3].symbol = 'K';  // a letter among the digits
  EXPECT_EQ(Check(m, letter), 0);
  std::vector<Item> no_mark = Plate2001();
  no_mark.erase(no_mark.begin() + 2);  // the letters run into the digits
  EXPECT_EQ(Check(m, no_mark), 0);
}

// The four-digit numbers of the small plates pass the same rows, and a misplaced digit
// still rejects them.
TEST(NSyntax, FourDigitNumbersAreKeptUnderTheSameSpacing) {
  Module m("N");
  std::vector<Item> four = Plate2001();
  four.pop_back();  // "AB s1234"
  std::string symbols;
  EXPECT_EQ(Check(m, four, &symbols), 1);
  EXPECT_EQ(symbols, "ABs1234");
  std::vector<Item> shifted = Plate2001(1000);
  shifted.pop_back();
  EXPECT_EQ(Check(m, shifted), 0);
}

}  // namespace

namespace {

TEST(NAutomaton, EveryStylesSyntaxTextIsALayout) {
  Module m("N");
  const CmSyntaxModel& a = *m.Models().syntax;
  const CmCountryInfo& c = *m.Models().country;
  const std::map<std::string, std::pair<std::string, std::string>> samples = {
      {"LL DDDDD", {"EV12345", "EV[s]12345"}}, {"LL DDDD", {"EV1234", "EV[s]1234"}}};
  for (int i = 0; i < c.style_count; ++i) {
    const auto it = samples.find(c.styles[i].syntax);
    ASSERT_NE(it, samples.end()) << c.styles[i].syntax;
    EXPECT_EQ(cm_test::Walk(a, it->second.first), std::vector<std::string>{it->second.second});
    std::string wrong = it->second.first;
    wrong[1] = '7';  // a digit where the second letter stands
    EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
  }
}

}  // namespace
