// korvane_cm_FIN as the engine sees it: records, bulk sizes, the automaton, template
// networks, the readchar steps with the partner sets, the trained networks and the
// layout-row check of centre distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

// The version call takes null pointers as well as real ones. Counts are ASSERT where later lines
// index by them, so a list shorter than 11 series or 43 styles ends the test before an entry past
// its end is read.
TEST(FinModule, VersionAndRecords) {
  Module m("FIN");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.0.100 (built on Aug 17 2007 18:06:22)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "100");
  EXPECT_STREQ(description, "Finland and \xC5land country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Finland and \xC5land");
  EXPECT_STREQ(c.module_code, "FIN");
  EXPECT_STREQ(c.plate_country_code, "FIN");
  ASSERT_EQ(c.series_count, 11);
  EXPECT_STREQ(c.series[4].description, "trade plates");
  EXPECT_STREQ(c.series[10].id, "ALAND");
  EXPECT_STREQ(c.series[10].description, "\xC5land series");
  ASSERT_EQ(c.font_count, 1);
  EXPECT_STREQ(c.fonts[0].description, "DUMMY-font1");
  ASSERT_EQ(c.style_count, 43);
  int pictures = 0;
  for (int i = 0; i < 43; ++i) {
    const CmPlateStyle& p = c.styles[i];
    EXPECT_EQ(std::string(p.id), "P" + std::to_string(i + 1));
    // A '/' in the syntax text is a row break, so the text and the stored row count have to agree:
    // LLL/DDD needs 2, LLL-DDD needs 1.
    EXPECT_EQ(p.rows, std::string(p.syntax).find('/') != std::string::npos ? 2 : 1) << p.id;
    EXPECT_EQ(p.images[1], nullptr);
    EXPECT_EQ(p.images[2], nullptr);
    pictures += p.images[0] != nullptr;
  }
  EXPECT_EQ(pictures, 27);
  ASSERT_NE(c.styles[0].images[0], nullptr);
  EXPECT_EQ(c.styles[0].images[0]->rows, 24);
  EXPECT_EQ(c.styles[0].images[0]->columns, 79);
  EXPECT_STREQ(s.neural->description, "Finland default font");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCEFGHIJKLMNOPRSTUVWXYZ");
  EXPECT_STREQ(s.readchar->description, "Finnish model");
  ASSERT_EQ(s.readchar->font_count, 1);
  EXPECT_STREQ(s.readchar->font_names[0], "FIN:NORMAL");
}

TEST(FinModule, BulkSizesAreTheCataloguesSizes) {
  Module m("FIN");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{27, 167356, 29, 41}));
  EXPECT_EQ(m.Models().font->template_count, 204);
}

// ---- Automaton ----

const char* const kLayouts[] = {
    "lll[-]ddd",          "ll>lll[-]ddd",         "lll>ll[-]ddd",          "llll>l[-]ddd",
    "ll>lll>ll[-]ddd",    "ll>llll>l[-]ddd",      "ll_ll>lll[-]ddd",       "lll>lll>l[-]ddd",
    "lll_ll>ll[-]ddd",    "llll_ll>l[-]ddd",      "ll>lll>lll>l[-]ddd",    "ll>lll_ll>ll[-]ddd",
    "ll>llll_ll>l[-]ddd", "ll_ll>lll>ll[-]ddd",   "ll_ll>llll>l[-]ddd",    "lll>lll_ll>l[-]ddd",
    "lll_ll>lll>l[-]ddd", "ll>lll>lll_ll>l[-]ddd", "ll>lll_ll>lll>l[-]ddd", "ll_ll>lll>lll>l[-]ddd",
    "ll_ll>lll_ll>ll[-]ddd", "ll_ll>llll_ll>l[-]ddd", "lll_ll>lll_ll>l[-]ddd", "ll>lll_ll>lll_ll>l[-]ddd",
    "ll_ll>lll>lll_ll>l[-]ddd", "ll_ll>lll_ll>lll>l[-]ddd", "ll_ll>lll_ll>lll_ll>l[-]ddd"};

// Each layout is turned into one input and the one reading expected from it: 'l' becomes a letter
// picked by its position, 'd' becomes '4', '>' and '_' go into both, and the bracketed dash goes
// into the expected text only, because the automaton inserts it. For ll>lll[-]ddd the input is
// AB>DEF444 and the reading AB>DEF[-]444.
TEST(FinAutomaton, AcceptsExactlyItsLayouts) {
  Module m("FIN");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 41);
  for (const std::string layout : kLayouts) {
    std::string input, expected;
    for (size_t i = 0; i < layout.size(); ++i) {
      if (layout[i] == '[') {
        expected += layout.substr(i, 3);
        i += 2;
        continue;
      }
      const char c = layout[i] == 'l' ? static_cast<char>('A' + i % 26) : layout[i] == 'd' ? '4' : layout[i];
      input += c;
      expected += c;
    }
    const std::vector<std::string> found = cm_test::Walk(a, input);
    // Comparing the whole list also fails on a second or repeated reading of the same input.
    EXPECT_EQ(found, std::vector<std::string>{expected}) << layout;
  }
  // The escape ends before 'L' because that is no hexadecimal digit; a letter from A to F right
  // behind it would be drawn into the escape.
  EXPECT_EQ(cm_test::Walk(a, "\xC5LA123"), std::vector<std::string>{"\xC5LA[-]123"});
  // Of the plain letters and digits only three and three are read.
  for (int length = 1; length <= 8; ++length)
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::string input;
      // Bit b picks the character at position b, so length 6 with bits 7 gives KKK555. Over the
      // lengths 1 to 8 that makes 510 strings, and just this one may be read.
      for (int b = 0; b < length; ++b) input += (bits >> b & 1) ? 'K' : '5';
      EXPECT_EQ(cm_test::Walk(a, input).empty(), input != "KKK555") << input;
    }
  // Near misses: two and two letters around '>', a dash given in the input though the layouts
  // insert it, '_' without a '>', a '>' at the end, one small letter.
  for (const char* text : {"AB>CD123", "ABC-123", "AB_CDE123", "ABC123>", "k123"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

// ---- Template networks ----

TEST(FinFontModel, OneTypefaceAtSixFactorsPerCharacter) {
  Module m("FIN");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "FIN");
  EXPECT_STREQ(f.description, "FIN model containing: FIN_NORMAL");
  EXPECT_EQ(f.normalised_height, 30);
  // The list has neither D nor Q: 34 characters at six factors each give the 204 templates counted
  // above.
  cm_test::ExpectOneTypefaceAtSixFactors(f, "FIN", "0123456789ABCEFGHIJKLMNOPRSTUVWXYZ", "FIN_NORMAL");
}

// ---- Readchar ----

struct Steps : cm_test::ReadcharSteps {
  Steps() : ReadcharSteps("FIN") { *r.font_index_slots[0] = 6; }
  // Takes a reading from its start to the open match requests: the first step asks the networks,
  // the answer is written in by hand, and the second step turns it into matches that Answer can
  // fill.
  void Classify(char symbol, int score) {
    Step();
    request.results[0].classes[0] = {symbol, score};
    request.results[0].classes[1] = {'X', 10};
    request.results[0].class_count = 2;
    Step();
  }
  // Writes the answer of match operation op for the next step to read. The number 10 * op + i
  // tells the candidates apart: operation 0 starts at 0, operation 1 at 10.
  void Answer(int op, std::vector<std::pair<char, float>> candidates) {
    CmReadcharResult& res = request.results[op];
    res.candidate_count = static_cast<int32_t>(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
      res.candidates[i] = {2, 0, 20, 29, candidates[i].second, 10 * op + int(i), candidates[i].first};
  }
};

TEST(FinReadchar, ZeroOAndOneIAreMatchedAgainstEachOther) {
  struct Case {
    char symbol;
    const char* sets;
  } cases[] = {{'0', "Set_0 Set_O"}, {'O', "Set_O Set_0"}, {'1', "Set_1 Set_I"}, {'I', "Set_I Set_1"},
               {'K', "Set_K"},       {'X', "Set_X"}};
  for (const Case& c : cases) {
    Steps s;
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(s.request.operations[0].count, 2);
    s.request.results[0].classes[0] = {c.symbol, 700};
    s.request.results[0].class_count = 1;
    s.Step();
    std::string sets;
    for (int i = 0; i < s.request.operation_count; ++i) {
      EXPECT_EQ(s.request.operations[i].kind, CM_READCHAR_MATCH);
      EXPECT_STREQ(s.request.operations[i].font_list, "");
      EXPECT_STREQ(s.request.operations[i].font_model_code, "FIN");
      // The order counts: operation 0 has the set of the symbol itself, operation 1 that of its
      // partner, and the next test answers them in that order.
      sets += (i ? " " : "") + std::string(s.request.operations[i].character_set);
    }
    EXPECT_EQ(sets, c.sets);
  }
}

// The outputs are each symbol followed by 640, the score given to Classify, so the match values
// set the order and do not change the score. O at 0.8 against 0 at 0.71 gives O640 0640; with one
// side empty the other stands alone.
TEST(FinReadchar, TheBetterMatchComesFirst) {
  struct Case {
    char symbol;
    std::vector<std::pair<char, float>> own, partner;
    const char* outputs;
  } cases[] = {
      {'O', {{'O', 0.71f}}, {{'0', 0.71f}}, "0640 O640 "},  // equal: the partner first
      {'O', {{'O', 0.8f}}, {{'0', 0.71f}}, "O640 0640 "},
      {'1', {}, {{'I', 0.8f}}, "I640 "},
      {'1', {{'1', 0.8f}}, {}, "1640 "},
      {'I', {}, {}, ""},
  };
  for (const Case& c : cases) {
    Steps s;
    s.Classify(c.symbol, 640);
    ASSERT_EQ(s.request.operation_count, 2);
    s.Answer(0, c.own);
    s.Answer(1, c.partner);
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    EXPECT_EQ(s.Outputs(), c.outputs) << c.symbol;
    for (int k = 0; k < s.state.alternative_count; ++k) EXPECT_EQ(s.state.alternatives[k].font_index, 6);
    s.Step();
    EXPECT_EQ(s.request.operation_count, 0);
  }
}

// ---- Trained networks ----

TEST(FinNeural, CleanGlyphsAreRead) {
  Module m("FIN");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "LiberationSansNarrow-Bold", "RobotoCondensed-Bold"}, 535353, 3);
  EXPECT_TRUE(g.scores_in_range);
  // 'O' and 'I' share the outputs of '0' and '1': reading them as the digit is right.
  int misses = 0;
  // Each '>' stands between the true character and the one read, as in O>0, so it needs a
  // neighbour on both sides. The ++at steps past it, or find would return the same place forever.
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!((g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0') || (g.wrong[at - 1] == 'I' && g.wrong[at + 1] == '1')))
      ++misses;
  // At most two misses in a hundred, kept in whole numbers: 3 misses pass with 150 glyphs and fail
  // with 149.
  EXPECT_LE(misses * 100, g.count * 2) << g.wrong;
}

// ---- Layout row ----

struct Model {
  // The room left of the glyph, the glyph itself and the room right of it. They add up to 624 or
  // 625 for the characters and 200 for the dash, so a narrow '1' takes about as much room as an
  // 'M'.
  int before, width, after;
};
const std::map<char, Model> kModels = {{'A', {64, 496, 64}}, {'B', {63, 499, 63}}, {'C', {63, 499, 63}},
                                       {'1', {231, 163, 231}}, {'2', {60, 504, 60}}, {'3', {44, 536, 44}},
                                       {'M', {29, 566, 29}},   {'-', {0, 200, 0}}};

// Boxes laid out exactly by the models, one box unit per model unit (W = 100); '-' unboxed.
std::vector<Item> Plate(const std::string& text) {
  // The room before the first glyph and after the last is left out, so the plate starts at 0. In
  // AB the A covers 0 to 496, then 64 and 63 follow, and the B covers 623 to 1122. A character
  // missing from kModels makes at() throw.
  std::vector<Item> items;
  int x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Model m = kModels.at(text[i]);
    if (i > 0) x += m.before;
    items.push_back({text[i], text[i] != '-', x, x + m.width, 100, 1600, 800});
    x += m.width;
    if (i + 1 < text.size()) x += m.after;
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(FinSyntax, TheSpanRunsOverTheDashAndExactPlatesPass) {
  Module m("FIN");
  for (const char* text : {"ABC-123", "MMM-111", "CAB-321"}) {
    Reading r(Plate(text));
    ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1) << text;
    const std::vector<Item> items = Plate(text);
    EXPECT_EQ(r.candidate.plate_box[0], items.front().left);
    EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
    EXPECT_EQ(r.candidate.plate_box[2], 100);
    EXPECT_EQ(r.candidate.plate_box[3], 1600);
  }
  // The dash's 200 model units belong to the nominal span and to the pair across it: the
  // same boxes with the dash's room closed up no longer fit.
  std::vector<Item> closed = Plate("ABC-123");
  for (size_t i = 4; i < closed.size(); ++i) {
    closed[i].left -= 200;
    closed[i].right -= 200;
  }
  EXPECT_EQ(Check(m, closed), 0);
}

TEST(FinSyntax, CentreDistancesWithinSixtyPerCentOfW) {
  Module m("FIN");
  // Moving the second letter by d lengthens pair 0 by d and shortens pair 1 by d.
  for (const auto& [d, kept] : std::vector<std::pair<int, int>>{{60, 1}, {61, 0}, {-60, 1}, {-61, 0}, {30, 1}}) {
    // Built afresh in each round, so that the shifts do not add up. Both edges then move by d,
    // which keeps the width and moves the centre by d; a shift of 60 is still kept, 61 is not.
    std::vector<Item> items = Plate("ABC-123");
    items[1].left += d;
    items[1].right += d;
    EXPECT_EQ(Check(m, items), kept) << d;
  }
}

TEST(FinSyntax, OtherLayoutsAreDroppedUnmeasured) {
  Module m("FIN");
  // The boxes are spaced exactly by the models, so a 0 here comes from the layout and not from a
  // distance.
  for (const char* text : {"AB-123", "ABC-12", "ABC1-23", "A-B"}) EXPECT_EQ(Check(m, Plate(text)), 0) << text;
  std::vector<Item> boxed_dash = Plate("ABC-123");
  boxed_dash[3].boxed = true;  // "llll ddd" with a boxed dash: no row
  EXPECT_EQ(Check(m, boxed_dash), 0);
  EXPECT_EQ(Check(m, {}), 0);
}

}  // namespace

namespace {

TEST(FinAutomaton, EveryStylesSyntaxTextIsALayout) {
  Module m("FIN");
  const CmSyntaxModel& a = *m.Models().syntax;
  const CmCountryInfo& c = *m.Models().country;
  for (int i = 0; i < c.style_count; ++i) {
    // "LLL-DDD" on one row, "LLL/DDD" on two: three letters and three digits, the dash inserted.
    const std::string syntax = c.styles[i].syntax;
    ASSERT_TRUE(syntax == "LLL-DDD" || syntax == "LLL/DDD") << c.styles[i].id << " " << syntax;
    // One input serves both texts, because the row break leaves no character in it.
    EXPECT_EQ(cm_test::Walk(a, "KLM456"), std::vector<std::string>{"KLM[-]456"});
  }
  // A letter turned into a digit, or a digit into a letter, makes no layout.
  for (const char* wrong : {"K7M456", "KLM4R6", "7LM456"}) EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

}  // namespace
