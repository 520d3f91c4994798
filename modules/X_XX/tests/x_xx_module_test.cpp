// korvane_cm_X_XX as the engine sees it: records, bulk sizes, the automaton of 5 to 15
// digits and letters, the readchar scaling of scores, the trained omni-font model and
// the check that keeps every reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(XxxModule, VersionAndRecords) {
  Module m("X_XX");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  // One call returns the full text and also fills the four pointers, which start as null so that
  // one left unset would show in the checks below.
  EXPECT_STREQ(m.version(&major, &minor, &build, &description), "1.1.5 (built on Oct 26 2006 12:05:09)");
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "1");
  EXPECT_STREQ(build, "5");
  EXPECT_STREQ(description, "Complementary country module");
  const CmModelSet& s = m.Models();
  EXPECT_EQ(s.font, nullptr);
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "X_XX");
  EXPECT_STREQ(c.module_code, "X_XX");
  EXPECT_STREQ(c.plate_country_code, "X_XX");
  // The counts are asserted, not just expected, because the lines after them index the arrays and
  // must not run when an entry is absent.
  ASSERT_EQ(c.series_count, 1);
  EXPECT_STREQ(c.series[0].id, "NORMAL");
  ASSERT_EQ(c.font_count, 1);
  EXPECT_STREQ(c.fonts[0].description, "DUMMY-font1");
  ASSERT_EQ(c.style_count, 1);
  const CmPlateStyle& p = c.styles[0];
  EXPECT_STREQ(p.id, "P1");
  EXPECT_STREQ(p.description, "+1standard plate");
  EXPECT_STREQ(p.text_colour, "DARK");
  EXPECT_STREQ(p.background_colour, "LIGHT");
  EXPECT_STREQ(p.mounting, "FRONT_AND_REAR");
  EXPECT_EQ(p.width_mm, 520);
  EXPECT_EQ(p.height_mm, 110);
  EXPECT_EQ(p.rows, 1);
  EXPECT_EQ(p.flag, 0);
  // A reverse search limited to position 0 can match only at the start, so this tests the prefix
  // and leaves the rest of the long text free.
  EXPECT_EQ(std::string(p.syntax).rfind("XXXX, X XXX, XX XX, XXX X, ", 0), 0u);
  ASSERT_NE(p.images[0], nullptr);
  EXPECT_EQ(p.images[0]->rows, 22);
  EXPECT_EQ(p.images[0]->columns, 104);
  // Three bytes for each of 22 * 104 pixels make 6864 bytes after decoding.
  EXPECT_EQ(cm_test::DecodeBase64(p.images[0]->base64).size(), 3u * 22 * 104);
  EXPECT_STREQ(s.neural->code, "X_XX");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(s.readchar->description, "X_XX model");
  ASSERT_EQ(s.readchar->font_count, 1);
  EXPECT_STREQ(s.readchar->font_names[0], "X_XX:NORMAL");
}

TEST(XxxModule, BulkSizesOfTheCatalogue) {
  Module m("X_XX");
  // One picture, its base64 text, 16 states and 36 classes. The 9152 follows from the picture
  // size: 6864 bytes become 6864 / 3 * 4 characters, without padding.
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{1, 9152, 16, 36}));
}

TEST(XxxAutomaton, FiveToFifteenDigitsAndLetters) {
  Module m("X_XX");
  const CmSyntaxModel& a = *m.Models().syntax;
  // One accepting state for each length from 5 to 15.
  EXPECT_EQ(cm_test::AcceptingCount(a), 11);
  const std::string any = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t n = 0; n <= 16; ++n) {
    std::string text;
    // The step of 11 has no common factor with 36, so no character repeats within a text, and the
    // start moves with n. For n = 5 the indexes 35, 10, 21, 32 and 7 give "ZALW7".
    for (size_t i = 0; i < n; ++i) text += any[(n * 7 + i * 11) % any.size()];
    const bool fits = n >= 5 && n <= 15;
    // An accepted text comes back once and unchanged; a refused one gives an empty list. Lengths 4
    // and 16 test both sides of the range.
    EXPECT_EQ(cm_test::Walk(a, text), fits ? std::vector<std::string>{text} : std::vector<std::string>{}) << text;
  }
  // The plate of the style, and the same with one character of no class.
  EXPECT_EQ(cm_test::Walk(a, "ABC1234"), std::vector<std::string>{"ABC1234"});
  // These texts have 7 or 8 characters, a length that is accepted, so the refusal can come only
  // from the dash, the small letter, the blank or the '#'.
  for (const char* wrong : {"ABC-1234", "ABc1234", "ABC 1234", "ABC#234"})
    EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << wrong;
}

TEST(XxxReadchar, ScoresAreOutputAtSevenTenths) {
  Module m("X_XX");
  const CmModelSet& s = m.Models();
  struct Case {
    char symbol;
    // The output is score * 7 / 10, truncated: 999 gives 699 and 9 gives 6, while 1000 gives
    // exactly 700.
    int score, output;
  } cases[] = {{'7', 999, 699}, {'O', 1000, 700}, {'0', 9, 6}, {'Q', 0, 0}};
  for (const Case& c : cases) {
    // The state carries the progress from one step to the next, so each case needs a fresh, zeroed
    // one.
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    // The first step only asks for work. The test then plays the engine and fills in the results,
    // the second step turns them into an alternative, and the third asks for nothing more, which
    // ends the procedure.
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    ASSERT_EQ(request.operation_count, 1);
    EXPECT_EQ(request.operations[0].count, 1);
    request.results[0].classes[0] = {c.symbol, c.score};
    // The runner-up has the same score as the first class, so even a tie must not yield a second
    // alternative or displace the first.
    request.results[0].classes[1] = {'D', c.score};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    ASSERT_EQ(state.alternative_count, 1) << c.symbol;  // never a second alternative
    EXPECT_EQ(state.alternatives[0].output_symbol, c.symbol);
    EXPECT_EQ(state.alternatives[0].score, c.score);
    EXPECT_EQ(state.alternatives[0].output_score, c.output);
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operation_count, 0);
  }
}

TEST(XxxNeural, CleanGlyphsAreRead) {
  Module m("X_XX");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "LiberationSansNarrow-Bold", "URWGothic-Demi", "RobotoCondensed-Bold"}, 515151,
      3);
  // 36 symbols in four fonts, three times each, make 432 glyphs. The 97 per cent demanded below
  // then means at least 420 correct readings.
  ASSERT_EQ(g.count, 36 * 4 * 3);
  EXPECT_TRUE(g.scores_in_range);
  // Only '0' and 'O' may trade places now and then.
  EXPECT_GE(g.correct * 100, g.count * 97) << g.wrong;
}

TEST(XxxSyntax, EveryReadingIsKeptWithItsPlateBox) {
  Module m("X_XX");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    std::vector<Item> items;
    // The order is left, right, top, bottom. In the second case the tops 500 and 501 average to
    // 500 after truncation, and the bottoms 2500 and 2502 to 2501.
    int box[4];
  } cases[] = {
      // Three boxes: left of the first, right of the last, mean top and bottom.
      {{{'A', true, 1000, 1900, 500, 2500, 700}, {'B', true, 2000, 2800, 600, 2600, 650},
        {'7', true, 3000, 3300, 700, 2700, 900}},
       {1000, 3300, 600, 2600}},
      // An unboxed item at either end: the boxed ones serve; means truncate.
      {{{'-', false, 0, 0, 0, 0, 0}, {'A', true, 1000, 1900, 500, 2500, 700}, {'B', true, 2000, 2800, 501, 2502, 650},
        {'-', false, 0, 0, 0, 0, 0}},
       {1000, 2800, 500, 2501}},
      // No box at all: the reading stays, its box is empty.
      {{{'A', false, 0, 0, 0, 0, 0}, {'B', false, 0, 0, 0, 0, 0}}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Reading r(c.items);
    const std::string before = r.Symbols();
    ASSERT_EQ(a.check(&r.candidate), 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.candidate.plate_box[k], c.box[k]) << before << " " << k;
    EXPECT_EQ(r.Symbols(), before);
    // An item without a box has no confidence of its own and reports -1.
    for (size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(r.At(static_cast<int>(i)).confidence, c.items[i].boxed ? c.items[i].confidence : -1);
  }
}

// Characters 3000 wide and 4000 high, 300 apart; a blank in the text widens the gap by 1500.
std::vector<Item> Plate(const std::string& text) {
  std::vector<Item> items;
  int x = 10000;
  for (char c : text) {
    if (c == ' ') {
      x += 1500;
      continue;
    }
    items.push_back({c, true, x, x + 3000, 2000, 6000, 600});
    // The step is the width of 3000 plus the gap of 300. A blank adds no item, only distance: in
    // "GB 123" the 'B' ends at 16300 and the '1' starts at 18100, a gap of 1800.
    x += 3300;
  }
  return items;
}

TEST(XxxSyntax, LookAlikesTakeTheClassOfTheirGroupInTheKeptReading) {
  Module m("X_XX");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* text;
    const char* kept;
  } cases[] = {
      {"AZJ699I", "AZJ6991"},
      {"0KL 08I7", "OKL0817"},
      {"OKV B004", "OKV8004"},
      {"GB 123 B", "GB123B"},
      {"AB12 CDE", "AB12CDE"},
      {"A812", "A812"},
  };
  // The kept texts have no blanks because the groups exist only as wider gaps. In "0KL 08I7" the
  // '0' beside letters becomes 'O', while the 'I' among digits becomes '1'; the lone 'B' of "GB
  // 123 B" stays.
  for (const Case& c : cases) {
    Reading r(Plate(c.text));
    ASSERT_EQ(a.check(&r.candidate), 1) << c.text;
    EXPECT_EQ(r.Symbols(), c.kept) << c.text;
    EXPECT_EQ(r.candidate.plate_box[0], 10000) << c.text;
    EXPECT_EQ(r.candidate.plate_box[2], 2000) << c.text;
    EXPECT_EQ(r.candidate.plate_box[3], 6000) << c.text;
    // Settling a look-alike changes the symbol but must leave the confidence at 600.
    for (int i = 0; i < r.candidate.list_count; ++i) EXPECT_EQ(r.At(i).confidence, 600) << c.text;
  }
}

TEST(XxxSyntax, AnUnsurePieceFarBeforeThePlateIsNotRead) {
  Module m("X_XX");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (int gap : {4000, 2000}) {
    std::vector<Item> items = Plate("TIO 7129");
    // With a gap of 4000 the piece spans 5200 to 6000, with 2000 it spans 7200 to 8000. When it is
    // kept, its left edge becomes that of the plate box.
    items.insert(items.begin(), {'I', true, 10000 - gap - 800, 10000 - gap, 1500, 6500, 250});
    Reading r(items);
    ASSERT_EQ(a.check(&r.candidate), 1);
    // Apart by more than the character height it goes, and the box is the plate's alone.
    EXPECT_EQ(r.Symbols(), gap == 4000 ? "TIO7129" : "ITIO7129") << gap;
    EXPECT_EQ(r.candidate.plate_box[0], gap == 4000 ? 10000 : 10000 - gap - 800) << gap;
  }
}

TEST(XxxSyntax, TheReadingKeepsTheDoubtOfAPieceCutAfterItsLookAlikesAreSettled) {
  Module m("X_XX");
  const CmSyntaxModel& a = *m.Models().syntax;
  // A worn '1' read 'T' at 300, for which the reader also offered '1' at 650; an unsure
  // piece (250) far before the plate.
  std::vector<Item> items = Plate("TIO 7T29");
  // Index 4 is the 'T' between '7' and '2', as the blank made no item. The insertion below moves
  // it to 5, hence boxes[5] further down.
  items[4].confidence = 300;
  items.insert(items.begin(), {'I', true, 5200, 6000, 1500, 6500, 250});
  Reading r(items);
  r.boxes.push_back(r.boxes[5]);
  r.boxes.back().symbol = '1';
  r.boxes.back().confidence = 650;
  // Adding a box may move the vector's storage, so the area needs the new pointer as well as the
  // new count.
  r.area.boxes = r.boxes.data();
  r.area.box_count = static_cast<int32_t>(r.boxes.size());
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "TIO7129");
  int lowest = 1000;
  for (int i = 0; i < r.candidate.list_count; ++i) lowest = std::min(lowest, r.At(i).confidence);
  // The piece at 250 is gone from the text, yet its low confidence must survive in the kept
  // reading; the '1' offered at 650 must not hide it.
  EXPECT_EQ(lowest, 250);
}

TEST(XxxSyntax, BoxIndexesOutsideTheTableAreNotRead) {
  Module m("X_XX");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading r({{'A', true, 1000, 1900, 500, 2500, 700}, {'B', true, 2000, 2800, 600, 2600, 650}});
  r.candidate.positions[1].box_index = 40;  // no such box
  ASSERT_EQ(a.check(&r.candidate), 1);
  // The second item counts as unboxed, so the box is that of 'A' alone: the right edge is 1900,
  // not 2800, and the bottom 2500, not the mean 2550.
  EXPECT_EQ(r.candidate.plate_box[1], 1900);
  EXPECT_EQ(r.candidate.plate_box[3], 2500);
}

}  // namespace
