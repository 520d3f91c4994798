// korvane_cm_USA_VA as the engine sees it: records, bulk sizes, the automaton, template
// networks with the two look-alike sets, the compacting readchar steps, the trained
// networks and the spacing check of the Virginia character models.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

// The version function is called once with four null pointers, where only the returned text
// counts, and once with places for the parts. The records are then read through the pointers of
// CmModelSet, as a caller of the module would get them.
TEST(UsaVaModule, VersionAndRecords) {
  Module m("USA_VA");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.1.5 (built on Oct 26 2005 11:38:06)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "1");
  EXPECT_STREQ(build, "5");
  EXPECT_STREQ(description, "USA - Virginia country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "USA - Virginia");
  EXPECT_STREQ(c.module_code, "USA_VA");
  ASSERT_EQ(c.series_count, 5);
  EXPECT_STREQ(c.series[3].description, "special interest series");
  EXPECT_STREQ(c.fonts[0].description, "USA_VA-font1");
  ASSERT_EQ(c.style_count, 35);
  for (int i = 0; i < 35; ++i) {
    // The ids run without a gap, so index i holds "P" and i + 1: styles[0] is P1 and styles[34] is
    // P35. A row inserted in the middle of the table has to renumber the ones after it.
    EXPECT_EQ(std::string(c.styles[i].id), "P" + std::to_string(i + 1));
    ASSERT_NE(c.styles[i].images[0], nullptr);
    EXPECT_EQ(c.styles[i].images[1] != nullptr, i == 0);  // P1 has a second, grey picture
  }
  EXPECT_EQ(c.styles[0].images[1]->colour, 0);
  // There are 35 classes and not 36, because 'O' is left out: the first label of the networks is
  // "0O", one output for both.
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ");
  EXPECT_STREQ(s.readchar->description, "USA - Virginia model");
  EXPECT_STREQ(s.readchar->font_names[0], "USA_VA:NORMAL");
}

// The 380 templates are 34 networks of ten and two, 'M' and 'W', of twenty: 340 + 40. These
// figures pin the generated data, so they change only together with it.
TEST(UsaVaModule, BulkSizesAreTheCataloguesSizes) {
  Module m("USA_VA");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{36, 245592, 39, 39}));
  EXPECT_EQ(m.Models().font->template_count, 380);
  EXPECT_EQ(cm_test::WeightInts(KORVANE_MODULE_DATA "/neural.txt"), 5590);
  EXPECT_EQ(cm_test::AcceptingCount(*m.Models().syntax), 17);
}

// ---- Automaton ----

const std::vector<std::string> kLayouts = {
    "lll[-]dddd", "lll[-]ddd", "ddd[-]lll", "ll[-]dddd", "dd[-]ddddd", "wddddd", "dddddw", "x[_]xxx", "ll[_]ddd",
    "x", "xx", "xxx", "xxxx", "xxxxx", "xxxxxx", "xxxxxxx", "x&x", "xx&x", "x&xx", "xx&xx"};

// The inputs hold characters only. Walk returns the readings the automaton finds, with each
// inserted mark in square brackets, and an empty list when the text is refused.
TEST(UsaVaAutomaton, LettersDigitsAndTheirMarks) {
  Module m("USA_VA");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 39);
  for (const char* text : {"ABC1234", "ABC123", "123ABC", "AB1234", "1234567", "w12345", "12345w", "A1B2",
                           "AB123", "K", "A&B", "AB&CD"})
    EXPECT_FALSE(cm_test::Walk(a, text).empty()) << text;
  for (const auto& [text, reading] : std::vector<std::pair<std::string, std::string>>{
           {"ABC1234", "ABC[-]1234"}, {"1234567", "12[-]34567"}, {"AB123", "AB[_]123"}, {"123ABC", "123[-]ABC"}}) {
    const std::vector<std::string> found = cm_test::Walk(a, text);
    // Seven digits fit both "dd[-]ddddd" and "xxxxxxx" of kLayouts, so the wanted reading is
    // looked for among those found and is not required to be the only one.
    EXPECT_NE(std::find(found.begin(), found.end(), reading), found.end()) << text;
  }
  // No 'O', no eighth character, the wheelchair only at an end,
  // the '&' only between groups of one or two.
  for (const char* text : {"ABO1234", "ABCD1234", "1w2345", "w1234", "ABC&D", "&AB", "AB&", "ABCDEFGH", "12345678"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
  // Every reading is of a listed layout ('x' a letter or a digit).
  for (int length = 1; length <= 8; ++length)
    for (int bits = 0; bits < (1 << length); ++bits) {
      // Each bit picks a letter or a digit, which gives every mix of the two kinds for lengths 1
      // to 8, 510 inputs in all. One letter and one digit stand for their kinds here; the layouts
      // with 'w' or '&' are not reached by this loop.
      std::string input;
      for (int b = 0; b < length; ++b) input += (bits >> b & 1) ? 'K' : '5';
      for (const std::string& reading : cm_test::Walk(a, input)) {
        bool listed = false;
        for (const std::string& layout : kLayouts) {
          // Both lengths include the brackets and the mark, so "lll[-]ddd" counts as 9. Equal
          // lengths also keep reading[i] inside the string below.
          if (layout.size() != reading.size()) continue;
          bool fits = true;
          for (size_t i = 0; i < layout.size() && fits; ++i) {
            const char l = layout[i], r = reading[i];
            // Brackets, marks, 'w' and '&' fall through to the last comparison and must match
            // exactly, so a '-' does not pass for a '_'.
            fits = l == 'x' ? (r == 'K' || r == '5') : l == 'l' ? r == 'K' : l == 'd' ? r == '5' : l == r;
          }
          listed = listed || fits;
        }
        EXPECT_TRUE(listed) << reading;
      }
    }
}

TEST(UsaVaAutomaton, EveryStylesSyntaxTextIsReadAndAWrongClassIsNot) {
  Module m("USA_VA");
  const CmSyntaxModel& a = *m.Models().syntax;
  const CmCountryInfo& c = *m.Models().country;
  int checked = 0;
  for (int i = 0; i < c.style_count; ++i) {
    const std::string syntax = c.styles[i].syntax;
    for (size_t at = 0; at <= syntax.size();) {
      // For the last text find returns npos, which min cuts to the length. With "LLL-DDDD,
      // LLL-DDD", 17 long, the ends are 8 and 17; at then becomes 10 and 19, and 19 ends the loop.
      const size_t end = std::min(syntax.find(", ", at), syntax.size());
      const std::string text = syntax.substr(at, end - at);
      at = end + 2;
      // L a letter, D a digit, X either, '#' the wheelchair, '&' itself; '-' and blanks are inserted.
      std::string input, wrong;
      int n = 0;
      for (char ch : text) {
        // One counter serves all three kinds and is not reset between groups, so the characters
        // vary: "LLL-DDDD" becomes "KMA4567" and "X XXX" becomes "K5K5".
        if (ch == 'L') input += "KMABXZ"[n++ % 6];
        else if (ch == 'D') input += "1234567"[n++ % 7];
        else if (ch == 'X') input += "K5"[n++ % 2];
        else if (ch == '#') input += 'w';
        else if (ch == '&') input += '&';
      }
      EXPECT_FALSE(cm_test::Walk(a, input).empty()) << c.styles[i].id << " " << text << " " << input;
      ++checked;
      // A mark of the wrong kind: an 'O' (no letter of the plates) or a '&' for a digit.
      wrong = input;
      // A text without a letter must hold a digit, or the index in the else branch would be npos.
      // "#DDDDD" gives "w12345" and is spoilt to "w&2345"; "KMA4567" becomes "OMA4567".
      const size_t letter = wrong.find_first_of("KMABXZ");
      if (letter != std::string::npos) wrong[letter] = 'O';
      else wrong[wrong.find_first_of("1234567")] = '&';
      EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << c.styles[i].id << " " << wrong;
    }
  }
  // Some styles list several texts, so the total has to exceed the 35 styles. This fails if the
  // split at the commas stops after the first text.
  EXPECT_GT(checked, 35);
}

// ---- Template networks ----

TEST(UsaVaFontModel, OneTypefaceAtTenFactorsAndTwoLookAlikeSets) {
  Module m("USA_VA");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.description, "USA Virginia font model");
  EXPECT_EQ(f.normalised_height, 40);
  ASSERT_EQ(f.network_count, 36);
  ASSERT_EQ(f.set_count, 38);
  const std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int number = 0;
  // Template numbers run on through the networks, so the first number of each has to be
  // remembered. 'M' starts at 220 and takes twenty, which puts 'N' at 240 and everything after it
  // ten higher than its index times ten.
  std::vector<int> first(36);
  for (int n = 0; n < 36; ++n) {
    const char ch = characters[n];
    // 'M' and 'W' fill the plates' pitch: a cut condensed further beside V00 at each factor.
    const int cuts = ch == 'M' || ch == 'W' ? 2 : 1;
    first[n] = number;
    EXPECT_EQ(f.networks[n].name, "MatchUSAVA" + characters.substr(n, 1));
    EXPECT_EQ(f.sets[n].name, "Set_" + characters.substr(n, 1));
    ASSERT_EQ(f.sets[n].template_count, 10 * cuts);
    CmMatchDescriptor d{};
    // The describe call fills d with the template data of this network. The same d goes back with
    // CM_MATCH_FREE_TEMPLATES at the end of the loop body, so nothing may read its arrays after
    // that.
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, 10 * cuts);
    for (int k = 0; k < 10 * cuts; ++k) {
      EXPECT_EQ(f.sets[n].templates[k], number++);
      EXPECT_STREQ(d.infos[k].font_name, "V00");
      // The integer division gives both cuts of a factor the same value: for 'M', templates 0 and
      // 1 are at 100 and 18 and 19 at 145. With one cut, template 9 is at 145.
      EXPECT_EQ(d.infos[k].width_factor, 100 + 5 * (k / cuts));
      EXPECT_EQ(d.heights[k], 40);
      if (ch != 'W' || k % cuts == 1) {
        EXPECT_EQ(d.widths[k], 27) << ch << k;
      }
      if (k % cuts == 1) {
        // The narrow cut's ink, inside the 27 columns, is well under V00's.
        const int ink = d.widths[k] - d.infos[k].left_margin - d.infos[k].right_margin;
        // Template k - 1 is the V00 cut at the same factor, as the cuts alternate. The limit is 80
        // % in whole numbers: beside 25 columns of ink the narrow cut may have 19 but not 20.
        const int wide = d.widths[k - 1] - d.infos[k - 1].left_margin - d.infos[k - 1].right_margin;
        EXPECT_LT(ink * 10, wide * 8) << ch << k;
      }
      // Names: character, typeface, factor, margins, tag; no height.
      const std::string name = d.names[k];
      // rfind with position 0 can only match at the start, so this is a prefix test. Factor 100
      // must not be written in the name, and the last part is an underscore and eight characters.
      EXPECT_EQ(name.rfind(characters.substr(n, 1) + "_V00", 0), 0u) << name;
      EXPECT_EQ(name.find("_H"), std::string::npos) << name;
      EXPECT_EQ(name.find("_F100"), std::string::npos) << name;
      EXPECT_EQ(name.size() - name.rfind('_'), 9u) << name;
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 380);
  // The look-alike sets: 'Q' with '0', 'I' with '1'.
  EXPECT_STREQ(f.sets[36].name, "Set_Q0");
  EXPECT_STREQ(f.sets[37].name, "Set_I1");
  ASSERT_EQ(f.sets[36].template_count, 20);
  ASSERT_EQ(f.sets[37].template_count, 20);
  // 'Q' has index 26 but starts at 270, because the second cut of 'M' lies before it; 'I' starts
  // at 180. Each joined set lists its letter first, then the digit's templates, 0 to 9 or 10 to
  // 19.
  const int q = first[characters.find('Q')], i = first[characters.find('I')];
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(f.sets[36].templates[k], q + k);
    EXPECT_EQ(f.sets[36].templates[10 + k], k);
    EXPECT_EQ(f.sets[37].templates[k], i + k);
    EXPECT_EQ(f.sets[37].templates[10 + k], 10 + k);
  }
}

// ---- Readchar ----

struct Steps : cm_test::ReadcharSteps {
  // The module's font slot is 0. The value 3 put there must come back as the font index of every
  // alternative, which shows that it is read from the slot.
  Steps() : ReadcharSteps("USA_VA") { *r.font_index_slots[0] = 3; }
};

// Each case plays the engine for three steps: the neural request is answered with classes, the
// match requests with candidates, and the alternatives left at the end are compared as symbol and
// score.
TEST(UsaVaReadchar, EveryAlternativeIsVerifiedAgainstItsOwnSet) {
  struct Case {
    std::vector<CmNeuralCandidate> classes;
    const char* sets;
    std::vector<char> matched;  // first candidate per operation, 0 for none
    const char* outputs;
  } cases[] = {
      {{{'1', 700}, {'I', 250}}, "Set_1 Set_I", {'1', 'I'}, "1700 I250 "},
      {{{'1', 700}, {'I', 250}}, "Set_1 Set_I", {0, 'I'}, "1700 "},  // verified against the 'I' template
      {{{'I', 600}, {'1', 300}}, "Set_I Set_1", {'I', '1'}, "I600 1300 "},
      {{{'1', 700}}, "Set_1", {'1'}, "1700 "},
      {{{'K', 800}, {'X', 100}}, "Set_K", {'X'}, "K800 "},  // the neural symbol is output
      {{{'K', 800}, {'X', 100}}, "Set_K", {0}, ""},
  };
  for (const Case& c : cases) {
    Steps s;
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(s.request.operations[0].count, 2);
    for (size_t i = 0; i < c.classes.size(); ++i) s.request.results[0].classes[i] = c.classes[i];
    s.request.results[0].class_count = static_cast<int32_t>(c.classes.size());
    s.Step();
    std::string sets;
    for (int i = 0; i < s.request.operation_count; ++i)
      sets += (i ? " " : "") + std::string(s.request.operations[i].character_set);
    // The assertion also guards the loop below, which takes one entry of matched for each
    // operation; a wrong number of requests stops the test here.
    ASSERT_EQ(sets, c.sets);
    for (int i = 0; i < s.request.operation_count; ++i) {
      // The comparison yields 1 or 0, so a 0 in matched means that this set found nothing,
      // whatever stands in candidates[0].
      s.request.results[i].candidate_count = c.matched[i] != 0;
      s.request.results[i].candidates[0] = {0, 0, 20, 39, 0.8f, 50 + i, c.matched[i]};
    }
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    std::string outputs;
    for (int k = 0; k < s.state.alternative_count; ++k) {
      const CmReadcharAlternative& a = s.state.alternatives[k];
      outputs += std::string(1, a.output_symbol) + std::to_string(a.output_score) + " ";
      EXPECT_EQ(a.font_index, 3);
    }
    EXPECT_EQ(outputs, c.outputs) << sets;
    // In this case only the 'I' operation found a template. The first alternative keeps its '1'
    // and its 700 but carries the candidate, and so the set name, of the second operation.
    if (std::string(c.outputs) == "1700 " && c.matched[0] == 0) {
      EXPECT_STREQ(s.state.alternatives[0].character_set, "Set_I");
    }
  }
}

TEST(UsaVaNeural, CleanGlyphsAreRead) {
  Module m("USA_VA");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"LiberationSansNarrow-Bold", "OSP-DIN", "RobotoCondensed-Bold"}, 102605, 3);
  EXPECT_TRUE(g.scores_in_range);
  // The share is compared in whole numbers: at least 98 % must be right, so a single miss is
  // allowed only from fifty glyphs on.
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

// ---- Character-model spacing ----

struct ModelOf {
  // The order is width, before, after, while the module's kModel has before, width, after; figures
  // copied from there have to be rearranged.
  int width, before, after;
};
// Plate looks characters up with at(), which throws for one not listed, so test texts may use only
// these. 'w' has no entry of its own in kModel and takes the figures of the closing 0 entry.
const std::map<char, ModelOf> kModels = {{'-', {50, 14, 14}},  {'_', {100, 14, 14}}, {'1', {72, 45, 33}},
                                         {'2', {108, 24, 11}}, {'3', {109, 24, 14}}, {'4', {107, 27, 12}},
                                         {'A', {102, 13, 27}}, {'B', {109, 15, 29}}, {'C', {112, 11, 30}},
                                         {'W', {129, 9, 40}},  {'w', {100, 84, 84}}};

// A reading laid out by the models, 8 box units per model unit (W close to 1000); '-'
// and '_' are unboxed marks.
std::vector<Item> Plate(const std::string& text) {
  // For "AB", 'A' spans 1000 to 1816 (102 * 8) and x moves on to 2032 with its after margin; the
  // before margin of 'B', 120, puts its left edge at 2152. A mark gets no box but still moves x by
  // its model.
  std::vector<Item> items;
  int x = 1000;
  for (size_t i = 0; i < text.size(); ++i) {
    const ModelOf m = kModels.at(text[i]);
    if (i > 0) x += m.before * 8;
    const bool boxed = text[i] != '-' && text[i] != '_';
    items.push_back({text[i], boxed, x, x + m.width * 8, 100, 1100, 800});
    x += (m.width + m.after) * 8;
  }
  return items;
}

// Moving item i and all later ones by the same amount changes a single gap, the one before item i.
// Unboxed marks keep their zeros.
std::vector<Item> Moved(std::vector<Item> items, size_t i, int d) {
  for (size_t k = i; k < items.size(); ++k)
    if (items[k].boxed) items[k].left += d, items[k].right += d;
  return items;
}

int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(UsaVaSyntax, ReadingsLaidOutByTheModelsPassWithTheirPlateBox) {
  Module m("USA_VA");
  for (const char* text : {"ABC-1234", "W12-3", "-ABC_123", "w12341", "BA_BW-1"}) {
    // The texts cover a plain dash, a leading mark, both marks in one reading and a 'w'. All end
    // in a boxed character, which the comparison with items.back() relies on.
    const std::vector<Item> items = Plate(text);
    Reading r(items);
    ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1) << text;
    const auto first = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.boxed; });
    EXPECT_EQ(r.candidate.plate_box[0], first->left) << text;  // a leading mark has no box
    EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
    EXPECT_EQ(r.candidate.plate_box[2], 100);
    EXPECT_EQ(r.candidate.plate_box[3], 1100);
  }
}

TEST(UsaVaSyntax, WidthsAndCloseGapsWithinFiftyGapsAcrossMarksWithinAHundred) {
  Module m("USA_VA");
  struct Case {
    size_t item;
    int d;
    int kept;
  } cases[] = {{1, 450, 1}, {1, 560, 0}, {1, -450, 1}, {1, -560, 0},     // close pair A, B
               {4, 950, 1}, {4, 1060, 0}, {4, -500, 1}};                  // across the dash
  // With W near 1000 the shifts read as tenths of a percent: 450 is 45 %. The nominal gap from 'A'
  // to 'B' is 336, so a shift of -450 makes the boxes overlap by 114 and still passes. Item 4 is
  // the '1' after the dash.
  for (const Case& c : cases) EXPECT_EQ(Check(m, Moved(Plate("ABC-1234"), c.item, c.d)), c.kept) << c.item << " " << c.d;
  // A character 40 % wider passes, 80 % wider fails (W grows with it).
  for (const auto& [grow, kept] : std::vector<std::pair<int, int>>{{400, 1}, {900, 0}}) {
    std::vector<Item> items = Plate("ABC-1234");
    items[2].right += grow;
    // The characters after 'C' move along with its right edge, so the gap behind it stays nominal
    // and only the width is put to the test.
    EXPECT_EQ(Check(m, Moved(items, 3, grow)), kept) << grow;
  }
}

TEST(UsaVaSyntax, OnlyTheFirstOfTwoMarksEntersTheGap) {
  Module m("USA_VA");
  // 'C' then '-' and '_', then '1': 30 + 14 + 50 + 14 + 45 = 153 model units, about 1224 box units.
  std::vector<Item> items = Plate("ABC-1234");
  items.insert(items.begin() + 4, {'_', false, 0, 0, 0, 0, 0});
  EXPECT_EQ(Check(m, items), 1);
  // 110 % of W beyond it fails; with the second mark's model counted too it would pass.
  EXPECT_EQ(Check(m, Moved(items, 5, 1100)), 0);
}

TEST(UsaVaSyntax, SingleCharactersAndUnmeasurableReadings) {
  Module m("USA_VA");
  // One boxed character has no neighbour to be compared with and passes even at 8900 wide and 1000
  // high, with or without a mark in front. A reading without a box, or with boxes of zero width,
  // is refused.
  EXPECT_EQ(Check(m, {{'A', true, 100, 9000, 100, 1100, 800}}), 1);
  EXPECT_EQ(Check(m, {{'-', false, 0, 0, 0, 0, 0}, {'A', true, 100, 900, 100, 1100, 800}}), 1);
  EXPECT_EQ(Check(m, {}), 0);
  EXPECT_EQ(Check(m, {{'-', false, 0, 0, 0, 0, 0}}), 0);
  EXPECT_EQ(Check(m, {{'A', true, 100, 100, 0, 700, 800}, {'B', true, 200, 200, 0, 700, 800}}), 0);
}

}  // namespace
