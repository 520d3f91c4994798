// korvane_cm_X_EU as the engine sees it: records, bulk sizes, the automaton of 3 to 15
// digits and letters, the readchar alternatives, the trained networks and the geometry
// checks of its two rows with the European variant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(XeuModule, VersionAndRecords) {
  Module m("X_EU");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  EXPECT_STREQ(m.version(&major, &minor, &build, &description), "5.0.6 (built on Jan 15 2009 18:13:32)");
  EXPECT_STREQ(major, "5");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "6");
  EXPECT_STREQ(description, "Complementary country module");
  const CmModelSet& s = m.Models();
  EXPECT_EQ(s.font, nullptr);
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "X_EU");
  EXPECT_STREQ(c.plate_country_code, "X_EU");
  ASSERT_EQ(c.style_count, 2);
  struct Style {
    const char *id, *description;
    int width, height, rows, picture_rows, picture_columns;
  } expected[] = {{"P1", "+1standard plate", 520, 110, 1, 22, 104}, {"P2", "+1square plate", 300, 200, 2, 40, 60}};
  for (int i = 0; i < 2; ++i) {
    const CmPlateStyle& p = c.styles[i];
    EXPECT_STREQ(p.id, expected[i].id);
    EXPECT_STREQ(p.description, expected[i].description);
    EXPECT_STREQ(p.series_id, "NORMAL");
    EXPECT_STREQ(p.font_id, "NORMAL");
    EXPECT_STREQ(p.text_colour, "DARK");
    EXPECT_STREQ(p.background_colour, "LIGHT");
    EXPECT_STREQ(p.mounting, "FRONT_AND_REAR");
    EXPECT_EQ(p.width_mm, expected[i].width);
    EXPECT_EQ(p.height_mm, expected[i].height);
    EXPECT_EQ(p.rows, expected[i].rows);
    EXPECT_EQ(p.flag, 0);
    ASSERT_NE(p.images[0], nullptr);
    EXPECT_EQ(p.images[0]->rows, expected[i].picture_rows);
    EXPECT_EQ(p.images[0]->columns, expected[i].picture_columns);
    EXPECT_EQ(p.images[1], nullptr);
  }
  // The first syntax text holds a line break and is handed out unchanged.
  const std::string p1 = c.styles[0].syntax;
  EXPECT_EQ(p1.rfind("Any string of 5 to 15 characters [0..9,A..Z]\nxxxx, xxxxx, ", 0), 0u) << p1;
  EXPECT_EQ(p1.substr(p1.size() - 17), " xxxxxxxxxxxxxxx,");
  EXPECT_EQ(std::string(c.styles[1].syntax).rfind("x/xxxx, x/xxxxx, ", 0), 0u);
  EXPECT_STREQ(s.neural->labels, "0O,1,2,3,a,4,b,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,Q,R,S,T,U,V,W,X,Y,Z,#");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#");
  EXPECT_STREQ(s.readchar->description, "X_EU model");
  EXPECT_STREQ(s.readchar->font_names[0], "X_EU:NORMAL");
}

TEST(XeuModule, BulkSizesOfTheCatalogue) {
  Module m("X_EU");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{2, 18752, 16, 36}));
}

TEST(XeuAutomaton, ThreeToFifteenDigitsAndLetters) {
  Module m("X_EU");
  const CmSyntaxModel& a = *m.Models().syntax;
  EXPECT_EQ(cm_test::AcceptingCount(a), 13);
  const std::string any = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t n = 0; n <= 16; ++n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += any[(n * 5 + i * 13) % any.size()];
    const bool fits = n >= 3 && n <= 15;
    EXPECT_EQ(cm_test::Walk(a, text), fits ? std::vector<std::string>{text} : std::vector<std::string>{}) << text;
  }
  EXPECT_EQ(cm_test::Walk(a, "ABC1234"), std::vector<std::string>{"ABC1234"});
  for (const char* wrong : {"ABC-1234", "aBC1234", "AB/1234", "ABC#234"})
    EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

TEST(XeuReadchar, SecondAlternativesAndTheLastStep) {
  Module m("X_EU");
  const CmModelSet& s = m.Models();
  struct Case {
    char best;
    int best_score;
    char second;
    int second_score, classes;
    std::string outputs;
  } cases[] = {
      {'I', 640, 'T', 300, 2, "I1"},  // '1' beside an 'I', with the best score
      {'I', 640, 'T', 300, 1, "I1"},  // made from the best class alone
      {'0', 700, 'D', 600, 2, "0D"},
      {'O', 700, 'Q', 600, 2, "OQ"},
      {'O', 700, 'Q', 600, 1, "O"},   // no second class to add
      {'A', 900, '4', 800, 2, "A"},
      {'1', 900, 'I', 800, 2, "1"},
  };
  for (const Case& c : cases) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operations[0].count, 2);
    request.results[0].classes[0] = {c.best, c.best_score};
    request.results[0].classes[1] = {c.second, c.second_score};
    request.results[0].class_count = c.classes;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(state.step, 3);
    std::string outputs;
    for (int k = 0; k < state.alternative_count; ++k) outputs += state.alternatives[k].output_symbol;
    EXPECT_EQ(outputs, c.outputs) << c.best;
    if (c.outputs == "I1") {
      EXPECT_EQ(state.alternatives[1].output_score, c.best_score);
    }
    if (state.alternative_count == 2 && c.outputs != "I1") {
      EXPECT_EQ(state.alternatives[1].output_score, c.second_score);
    }
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operation_count, 0);
  }
}

TEST(XeuNeural, CleanGlyphsAreRead) {
  Module m("X_EU");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "NimbusSansNarrow-Bold", "URWGothic-Demi", "OpenSans-CondBold"}, 616161, 3);
  ASSERT_EQ(g.count, (37 * 4 - 1) * 3);  // OSP-DIN has no '#'
  EXPECT_TRUE(g.scores_in_range);
  // '0' and 'O' share an output, so an 'O' always reads as '0', the first of them.
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << g.wrong;
}

// ---- Geometry ----

// A one-line reading at 100 box units per millimetre: characters 40 mm wide ('1' and
// 'I' 12.5 mm) and 70 mm high, 2 mm apart, from x = 10000.
std::vector<Item> OneLine(const std::string& text, int confidence = 800) {
  std::vector<Item> items;
  int x = 10000;
  for (char c : text) {
    const int w = c == '1' || c == 'I' ? 1250 : 4000;
    items.push_back({c, true, x, x + w, 1000, 8000, confidence});
    x += w + 200;
  }
  return items;
}

std::vector<Item> Widened(std::vector<Item> items, int i, int width) {
  const int centre = (items[i].left + items[i].right) / 2;
  items[i].left = centre - width / 2;
  items[i].right = items[i].left + width;
  return items;
}

void Edges(Reading* r, int left, int right, int left_confidence = 1000, int right_confidence = 1000) {
  r->area.left_edge = left;
  r->area.right_edge = right;
  r->area.left_edge_confidence = left_confidence;
  r->area.right_edge_confidence = right_confidence;
}

TEST(XeuSyntax, ABrazilianPlateIsKeptOnOneLine) {
  Module m("X_EU");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading r(OneLine("ABC1234"));
  Edges(&r, 95, 420);
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "ABC1234");
  EXPECT_EQ(r.candidate.plate_box[0], 10000);
  EXPECT_EQ(r.candidate.plate_box[1], 10000 + 6 * 4000 + 1250 + 6 * 200);
  EXPECT_EQ(r.candidate.plate_box[2], 1000);
  EXPECT_EQ(r.candidate.plate_box[3], 8000);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.At(i).confidence, 800) << i;
}

TEST(XeuSyntax, WideAndNarrowCharactersAreCappedNotRejected) {
  Module m("X_EU");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* text;
    int item, width;
    char symbol;
    int confidence;
  } cases[] = {
      {"ABC1234", 4, 6500, '2', 500},  // more than half too wide: capped, the row stands
      {"ABC1234", 4, 5900, '2', 800},  // within half its width
      {"ABC1234", 4, 8700, '#', 0},    // more than twice as wide: marked
      {"ABC1234", 4, 2600, '2', 500},  // more than a third too narrow
      {"ABC1234", 4, 2700, '2', 800},
      {"ABM1234", 2, 7100, 'M', 650},  // 'M' may be three quarters too wide
      {"ABM1234", 2, 6900, 'M', 800},
      {"ABW1234", 2, 2600, 'W', 650},
      {"ABI1234", 2, 4900, 'I', 800},  // 'I' is as narrow as '1': untested up to four times
      {"ABI1234", 2, 5100, '#', 0},
      {"ABC1234", 3, 3000, '1', 800},
  };
  for (const Case& c : cases) {
    Reading r(Widened(OneLine(c.text), c.item, c.width));
    Edges(&r, 95, 420);
    ASSERT_EQ(a.check(&r.candidate), 1) << c.text << " " << c.width;
    EXPECT_EQ(r.At(c.item).symbol, c.symbol) << c.text << " " << c.width;
    EXPECT_EQ(r.At(c.item).confidence, c.confidence) << c.text << " " << c.width;
  }
}

TEST(XeuSyntax, UncertainEdgesAndAWidePlateCostConfidence) {
  Module m("X_EU");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    int left_confidence, right_confidence, right_edge, expected;
  } cases[] = {
      {899, 1000, 420, 750}, {900, 1000, 420, 800}, {899, 899, 420, 700},
      // 520 mm with both edges found may be 15 % wider: 16 % over costs 200, 14 % nothing.
      {1000, 1000, 662, 600}, {1000, 1000, 651, 800},
  };
  for (const Case& c : cases) {
    Reading r(OneLine("ABC1234"));
    Edges(&r, 60, c.right_edge, c.left_confidence, c.right_confidence);
    ASSERT_EQ(a.check(&r.candidate), 1);
    EXPECT_EQ(r.At(0).confidence, c.expected) << c.left_confidence << " " << c.right_edge;
    EXPECT_EQ(r.At(6).confidence, c.expected);
  }
}

// "AB" over "1234", the lower line starting `shift` box units right of the upper one.
std::vector<Item> Square(int shift) {
  std::vector<Item> items = {{'A', true, 10000, 14000, 1000, 8000, 800}, {'B', true, 14200, 18200, 1000, 8000, 800}};
  int x = 10000 + shift;
  for (char c : std::string("5678")) {
    items.push_back({c, true, x, x + 4000, 9600, 16600, 800});
    x += 4200;
  }
  return items;
}

TEST(XeuSyntax, TwoLinesGetTheirRowBreakAndTheirEndsCompared) {
  Module m("X_EU");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    int shift, kept;
  } cases[] = {
      {0, 1},      // left ends agree
      {1300, 1},   // within a third of the width of 'A' (1333)
      {-2100, 1},  // the lower line encloses the upper one
      {2800, 0},   // neither end agrees and the lower line sticks out on the right
  };
  for (const Case& c : cases) {
    Reading r(Square(c.shift), 1);
    Edges(&r, 95, 280);
    ASSERT_EQ(a.check(&r.candidate), c.kept) << c.shift;
    if (!c.kept) continue;
    EXPECT_EQ(r.Symbols(), "AB/5678");
    EXPECT_EQ(r.candidate.plate_box[2], 1000);
    EXPECT_EQ(r.candidate.plate_box[3], 16600);
  }
}

TEST(XeuSyntax, TheBandBeforeALineIsNotRead) {
  Module m("X_EU");
  const CmSyntaxModel& a = *m.Models().syntax;
  // The band's edge: a narrow piece taller than the characters, 60 mm before them.
  std::vector<Item> items = OneLine("OM609HJ");
  items.insert(items.begin(), {'E', true, 3000, 4000, 0, 9500, 900});
  Reading r(items);
  Edges(&r, 25, 420);
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "OM609HJ");
  // The same piece close to the line is judged as a character of it.
  items[0].left = 8000;
  items[0].right = 9000;
  Reading near(items);
  Edges(&near, 75, 420);
  EXPECT_EQ(a.check(&near.candidate), 1);
  EXPECT_EQ(near.Symbols(), "EOM609HJ");
}

TEST(XeuSyntax, LookAlikesOfAKeptReadingTakeTheClassOfTheirGroup) {
  Module m("X_EU");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* text;
    int gap_after;  // list index after which the gap widens by 30 mm (none: -1)
    const char* kept;
  } cases[] = {
      {"AZJ699I", -1, "AZJ6991"},
      {"0KL08I7", 2, "OKL0817"},
      {"GB123B", 4, "GB123B"},
      {"GB123B", -1, "GB1238"},
      {"AB12CDE", -1, "AB12CDE"},
  };
  for (const Case& c : cases) {
    std::vector<Item> items = OneLine(c.text);
    for (size_t i = c.gap_after + 1; c.gap_after >= 0 && i < items.size(); ++i) {
      items[i].left += 3000;
      items[i].right += 3000;
    }
    Reading r(items);
    Edges(&r, 95, 420);
    ASSERT_EQ(a.check(&r.candidate), 1) << c.text;
    EXPECT_EQ(r.Symbols(), c.kept) << c.text;
  }
  // Two lines: the lower one is a group of its own.
  std::vector<Item> square = Square(0);
  square[3].symbol = 'I';
  Reading two(square, 1);
  Edges(&two, 95, 280);
  ASSERT_EQ(a.check(&two.candidate), 1);
  EXPECT_EQ(two.Symbols(), "AB/5178");
  // A reading the rows refuse stays refused.
  std::vector<Item> outside = Square(2800);
  outside[3].symbol = 'I';
  Reading refused(outside, 1);
  Edges(&refused, 95, 280);
  EXPECT_EQ(a.check(&refused.candidate), 0);
}

}  // namespace
