// The modules that judge a reading by one layout row chosen by the pattern language and
// one pair tolerance (USA_TN, USA_AL, USA_PA, USA_NJ, USA_NY, DK, USA_DE), one table row each:
// records, bulk sizes of the catalogue, the layouts their automata accept, readchar,
// trained networks, and plates laid out by their character models.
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

// Spacing of one character in model units. The gap between two neighbours is the left one's
// `after` plus the right one's `before`. In the USA_TN row '1' takes 844 + 2280 + 844 = 3968, the
// same cell as the default's 504 + 2960 + 504.
struct Model {
  char symbol;  // 0: the default
  int before, width, after;
};

// The first match wins and symbol 0 matches everything, so the default entry has to stand last: a
// model listed after it would never be found. The list must not be empty, because the fallback
// takes its last element.
const Model& Find(const std::vector<Model>& models, char c) {
  for (const Model& m : models)
    if (m.symbol == c || m.symbol == 0) return m;
  return models.back();
}

// The plate laid out exactly by the models at one box unit per model unit; `unboxed`
// symbols are marks the automaton inserts.
std::vector<Item> LayOut(const std::string& text, const std::vector<Model>& models, const std::string& unboxed) {
  std::vector<Item> items;
  // x is the right edge of the previous symbol, except before the first one, where it is the
  // plate's left edge. The plate_box checks below expect this same 10000.
  int x = 10000;
  for (size_t i = 0; i < text.size(); ++i) {
    const Model& m = Find(models, text[i]);
    // USA_TN as an example: 'A' spans 10000 to 12960, so 'B' starts at 12960 + 504 + 504 = 13968.
    // An unboxed mark advances x as well, which leaves 504 + 4031 + 504 = 5039 between 'C' and '2'
    // in "ABC_234".
    const int left = i == 0 ? x : x + Find(models, text[i - 1]).after + m.before;
    items.push_back({text[i], unboxed.find(text[i]) == std::string::npos, left, left + m.width, 1000, 8000, 800});
    x = left + m.width;
  }
  return items;
}

struct LayoutRowModule {
  const char* code;
  const char* name;
  const char* version;
  const char* description;
  int style_count;
  // Pictures, base64 characters, states and classes, in that order. The picture count is separate
  // from style_count: the DK row has 49 styles and 20 pictures.
  cm_test::BulkSizes bulk;
  int accepting;
  // 'l' is a letter, 'd' a digit, "[c]" a mark the automaton inserts without reading input; any
  // other character stands for itself.
  std::vector<std::string> layouts;
  const char* letters;
  // Best classes after which readchar keeps the runner-up as a second alternative; empty when it
  // keeps only the best.
  std::string second_after;
  std::vector<std::pair<char, uint32_t>> symbols;
  std::vector<Model> models;
  std::string plate;
  // In model units, which equal box units in LayOut, so a test can add it directly to box
  // coordinates.
  int tolerance;
  int polarity;       // the row's class: 3 either
  std::string wrong;  // the plate with one character of a wrong class: no row fits
};

// gtest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const LayoutRowModule& m, std::ostream* out) { *out << m.code; }

// Every plate here needs a boxed second character that is not the last, since the tolerance tests
// move items[1] and rely on the ends staying put. The last character must be boxed too, because
// its right edge is the expected end of plate_box.
const LayoutRowModule kModules[] = {
    {"USA_TN", "USA_TN", "1.0.2 (built on Jan 23 2008 16:39:44)", "USA - Tennessee country module", 16,
     {16, 103800, 14, 38}, 1, {"ddd[=]lll", "lll[_]ddd"}, "ABZ", "", {},
     {{'1', 844, 2280, 844}, {'_', 0, 4031, 0}, {'=', 0, 7300, 0}, {0, 504, 2960, 504}}, "ABC_234", 500, 3, "7BC_234"},
    {"USA_AL", "USA_AL", "1.0.2 (built on Jan 23 2008 16:02:24)", "USA - Alabama country module", 27,
     {27, 180808, 18, 37}, 1, {"dldddl", "dldldl", "ddldddl", "ddldldl", "dlddddl", "ddlddddl"}, "ABZ", "", {},
     {{'1', 892, 1540, 1292}, {0, 362, 3000, 362}}, "2A3456B", 500, 3, "KA3456B"},
    {"USA_PA", "USA_PA", "1.0.2 (built on Jan 23 2008 16:38:29)", "USA - Pennsylvania country module country module",
     40, {40, 292800, 34, 43}, 1, {"ll[.]ddddd", "lll[.]dddd"}, "ABZ", "", {{'w', 0x267F}},
     {{'1', 875, 1700, 875}, {'I', 170, 2040, 705}, {'.', 0, 2200, 0}, {0, 345, 2760, 345}}, "ABC.2345", 500, 3, "7BC.2345"},
    {"USA_NJ", "USA - New Jersey", "5.1.10 (built on Jan 26 2009 15:53:12)", "USA - New Jersey country module", 11,
     {11, 76080, 125, 38}, 2,
     {"lldddd", "llddddd", "llddddl", "llldddd", "dddl[-]ld", "l[-]ddddl", "ld[-]lddd", "ldd[-]ldd", "ldd[-]ldl",
      "lddd[-]ll", "ldl[-]ddd", "ll[-]dddd", "ll[-]dddl", "ll[-]ddll", "ll[-]lddd", "lll[-]ddl"},
     "ABZ", "0O1I", {}, {{'1', 1104, 1600, 1104}, {'-', 0, 1794, 0}, {0, 454, 2900, 454}}, "ABC-23D", 300, 3, "7BC-23D"},
    {"USA_NY", "USA - New York", "5.2.6 (built on Jan 26 2009 15:45:41)", "USA - New York country module", 29,
     {27, 190176, 33, 38}, 1, {"lddddddl", "ldd[-]dll", "ddddd[-]ll", "ll[-]ddddd", "lll[-]dddd"}, "ABZ", "0O1I", {},
     {{'1', 667, 1220, 1239}, {'5', 163, 2800, 163}, {'-', 0, 3505, 0}, {0, 343, 2440, 343}}, "ABC-2346", 400, 2, "7BC-2346"},
    {"DK", "Denmark", "5.0.21 (built on Feb  5 2009 12:40:15)", "Danish country module", 49, {20, 191592, 10, 51}, 2,
     {"ll[_]ddd", "ll[_]dd[.]dd", "ll[_]dd[.]ddd"}, "ABZ", "0O", {},
     {{'1', 1825, 2350, 1825}, {'5', 750, 4500, 750}, {'0', 500, 5000, 500}, {'2', 500, 5000, 500},
      {'3', 500, 5000, 500}, {'4', 500, 5000, 500}, {'6', 500, 5000, 500}, {'7', 500, 5000, 500},
      {'8', 500, 5000, 500}, {'9', 500, 5000, 500}, {'_', 0, 2000, 0}, {'.', 0, 2000, 0}, {'J', 1000, 4500, 1000},
      {'L', 900, 4700, 900}, {0, 500, 5500, 500}},
     "AB_12.345", 1500, 3, "7B_12.345"},
    {"USA_DE", "USA_DE", "5.0.4 (built on Jan 26 2009 15:49:21)", "USA Delaware country module", 21,
     {21, 139008, 48, 41}, 6,
     {"ddddd", "ldddd", "cddddd", "dddddd", "lddddd", "ldddddd", "pdddddd", "dd[.]ddd", "ld[.]ddd", "pd[.]ddd"},
     "ABE", "", {{'c', 0x25CF}, {'p', 0x2663}, {'w', 0x267F}},
     {{'1', 1049, 2439, 1050}, {'.', 0, 2439, 0}, {0, 439, 3659, 440}}, "22.345", 1200, 1, "2A.345"},
};

class LayoutRowModules : public ::testing::TestWithParam<LayoutRowModule> {};

TEST_P(LayoutRowModules, VersionRecordsAndBulkSizes) {
  const LayoutRowModule& k = GetParam();
  Module m(k.code);
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), k.version);
  EXPECT_STREQ(description, k.description);
  const CmModelSet& s = m.Models();
  EXPECT_EQ(s.font, nullptr);
  EXPECT_STREQ(s.country->name, k.name);
  EXPECT_STREQ(s.country->module_code, k.code);
  // Fatal on a mismatch, because the loop below indexes styles up to the expected count.
  ASSERT_EQ(s.country->style_count, k.style_count);
  for (int i = 0; i < k.style_count; ++i)
    EXPECT_NE(std::string(s.country->styles[i].description).find(" mm, "), std::string::npos);
  EXPECT_EQ(cm_test::MeasureBulk(s), k.bulk);
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), k.accepting);
}

TEST_P(LayoutRowModules, EveryLayoutIsAcceptedAndAWrongClassIsNot) {
  const LayoutRowModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  // Letters and digits are dealt in turn from one shared counter, and only the first is turned to
  // the other class. A turned text that fits another layout is skipped: for USA_DE "ddddd" becomes
  // 24682, and its turned form K4682 is a valid "ldddd".
  cm_test::ExpectLayoutsReadAndWrongClassRefused(a, k.layouts, k.letters, "2468", '7', 'K');
}

TEST_P(LayoutRowModules, ReadcharOutputsTheBestClassAndItsSecondWhereTheModuleSays) {
  const LayoutRowModule& k = GetParam();
  Module m(k.code);
  const CmModelSet& s = m.Models();
  // The std::string keeps the literal's terminating zero out of the loop. 'A' is in no row's
  // second_after, so it checks the single alternative for each module.
  for (char best : std::string("0OI1A")) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    // The request goes out before the best class is known, so a module that ever wants a second
    // class has to ask for two every time.
    EXPECT_EQ(request.operations[0].count, k.second_after.empty() ? 1 : 2);
    request.results[0].classes[0] = {best, 800};
    // A second class is supplied even to modules that asked for one; they must still end up with a
    // single alternative.
    request.results[0].classes[1] = {'D', 300};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    const bool second = k.second_after.find(best) != std::string::npos;
    ASSERT_EQ(state.alternative_count, second ? 2 : 1) << k.code << " " << best;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    // No further operations means the character is finished after the network's answer.
    EXPECT_EQ(request.operation_count, 0);
  }
}

TEST_P(LayoutRowModules, CleanGlyphsAreRead) {
  const LayoutRowModule& k = GetParam();
  Module m(k.code);
  const CmNeuralModel& n = *m.Models().neural;
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(n, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 939393, 3, k.symbols);
  EXPECT_TRUE(g.scores_in_range);
  const std::string labels = n.labels;
  int misses = 0;
  // Each '>' in g.wrong needs a character on both sides. The ++at steps past the mark just
  // handled; without it find would return the same one forever.
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at) {
    const std::string pair = std::string(1, g.wrong[at + 1]) + g.wrong[at - 1];
    // A confusion is excused when its two characters stand side by side in this order in the
    // network's labels, or when it is between zero and 'O', in either direction.
    if (labels.find(pair) == std::string::npos && pair != "0O" && pair != "O0") ++misses;
  }
  // Without this an empty run would pass the next check as 0 <= 0.
  EXPECT_GT(g.count, 0);
  // At most 3 % misses, in whole numbers: of 200 glyphs 6 may be missed (600 <= 600), a seventh
  // fails.
  EXPECT_LE(misses * 100, g.count * 3) << k.code << ": " << g.wrong;
}

TEST_P(LayoutRowModules, APlateOfTheModelsPassesAndAMisplacedCharacterFails) {
  const LayoutRowModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  // The second character moved: its two pairs deviate by the move, W stays (same span).
  for (auto [shift, kept] : {std::pair{0, 1}, std::pair{k.tolerance - 5, 1}, std::pair{-(k.tolerance - 5), 1},
                             std::pair{k.tolerance + 5, 0}, std::pair{-(k.tolerance + 5), 0}}) {
    std::vector<Item> items = LayOut(k.plate, k.models, "_=.-");
    items[1].left += shift;
    items[1].right += shift;
    // Built after the move, because Reading copies the coordinates into its own boxes.
    Reading r(items);
    // Setting the class afterwards still works, since the candidate points at this area. A row
    // that takes either class is tried with 1.
    r.area.polarity_class = k.polarity == 3 ? 1 : k.polarity;
    EXPECT_EQ(a.check(&r.candidate), kept) << k.code << " " << shift;
    if (kept) {
      EXPECT_EQ(r.candidate.plate_box[0], 10000);
      EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
      EXPECT_EQ(r.Symbols(), k.plate);
    }
  }
  // A row of one polarity class drops plates of the other.
  if (k.polarity != 3) {
    Reading other(LayOut(k.plate, k.models, "_=.-"));
    // Swaps the classes 1 and 2.
    other.area.polarity_class = 3 - k.polarity;
    EXPECT_EQ(a.check(&other.candidate), 0);
  }
  // One character of a wrong class fits no row.
  Reading w(LayOut(k.wrong, k.models, "_=.-"));
  // The polarity is one the row accepts, so the wrong character is left as the only reason for
  // refusal.
  w.area.polarity_class = k.polarity == 3 ? 1 : k.polarity;
  EXPECT_EQ(a.check(&w.candidate), 0);
}

TEST_P(LayoutRowModules, AtTheScaleOfAStraightenedPlateTheToleranceHoldsToo) {
  const LayoutRowModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  // Straightened plates come at W of about 35 to 65; at 38.9 a W rounded to 38 would
  // shorten every nominal distance by 2.3 %, a hundred model units on a close pair. The
  // margin of 20 covers the rounding of the box coordinates to whole units.
  for (double scale : {0.389, 0.455, 0.617}) {
    for (auto [shift, kept] : {std::pair{0, 1}, std::pair{k.tolerance - 20, 1}, std::pair{-(k.tolerance - 20), 1},
                               std::pair{k.tolerance + 20, 0}, std::pair{-(k.tolerance + 20), 0}}) {
      std::vector<Item> items = LayOut(k.plate, k.models, "_=.-");
      items[1].left += shift;
      items[1].right += shift;
      // Scaling follows the move, so the shift stays in model units: 480 of USA_TN's 500 becomes
      // about 187 box units at 0.389. Rounding errs by up to half a box unit per edge, about 1.3
      // model units at that scale.
      for (Item& i : items)
        if (i.boxed) {
          i.left = static_cast<int>(i.left * scale + 0.5);
          i.right = static_cast<int>(i.right * scale + 0.5);
        }
      Reading r(items);
      r.area.polarity_class = k.polarity == 3 ? 1 : k.polarity;
      EXPECT_EQ(a.check(&r.candidate), kept) << k.code << " " << scale << " " << shift;
    }
  }
}

TEST(LayoutRowModulesNy, AStyleIdEndingInABlankKeepsItAndItsSecondPicture) {
  Module m("USA_NY");
  const CmCountryInfo& c = *m.Models().country;
  // Fatal, as are the picture checks below, because the lines after them index or dereference what
  // was checked.
  ASSERT_EQ(c.style_count, 29);
  const CmPlateStyle& military = c.styles[26];
  EXPECT_STREQ(military.id, "Passenger_special_military_1 ");
  ASSERT_NE(military.images[0], nullptr);
  ASSERT_NE(military.images[1], nullptr);
  EXPECT_EQ(military.images[1]->rows, 31);
  EXPECT_EQ(military.images[2], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modules, LayoutRowModules, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<LayoutRowModule>& info) {
                           // gtest allows only letters, digits and underscores in these names and
                           // wants them unique. The codes qualify; a name such as "USA - New York"
                           // would not.
                           return std::string(info.param.code);
                         });

}  // namespace
