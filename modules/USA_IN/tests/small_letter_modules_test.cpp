// korvane_cm_USA_IL and korvane_cm_USA_IN as the engine sees them: records and bulk sizes, the
// automata of their layouts, a plate of every style read and measured by its layout row, the
// readchar steps, and the second network pair of the small letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"
#include "training_plan.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

struct Model {
  char symbol;  // 0: the default; 'd' every digit
  int before, width, after;
};

const Model& Find(const std::vector<Model>& models, char c) {
  for (const Model& m : models)
    if (m.symbol == c || (m.symbol == 'd' && c >= '0' && c <= '9') || m.symbol == 0) return m;
  return models.back();
}

// The plate laid out exactly by the models, one box unit per model unit; '_' and '.' are the
// marks the automata insert, without a box.
std::vector<Item> LayOut(const std::string& text, const std::vector<Model>& models) {
  std::vector<Item> items;
  int x = 10000;
  for (size_t i = 0; i < text.size(); ++i) {
    const Model& m = Find(models, text[i]);
    const int left = i == 0 ? x : x + Find(models, text[i - 1]).after + m.before;
    const bool mark = text[i] == '_' || text[i] == '.';
    items.push_back({text[i], !mark, left, left + m.width, 1000, 7000, 800});
    x = left + m.width;
  }
  return items;
}

// The automaton's reading of a plate: marks in brackets, found from the text without them.
std::string Bracketed(const std::string& plate) {
  std::string out;
  for (char c : plate) out += (c == '_' || c == '.') ? std::string("[") + c + "]" : std::string(1, c);
  return out;
}

std::string Unmarked(const std::string& plate) {
  std::string out;
  for (char c : plate)
    if (c != '_' && c != '.') out += c;
  return out;
}

// Whether a plate reads as one of a style's syntax texts ("LDD DDDD, LL DDDD"; a blank
// stands for an inserted mark, '#' for the stacked symbol).
bool FitsSyntaxText(const std::string& syntax, const std::string& plate) {
  size_t start = 0;
  while (start <= syntax.size()) {
    size_t end = syntax.find(", ", start);
    if (end == std::string::npos) end = syntax.size();
    const std::string text = syntax.substr(start, end - start);
    bool fits = text.size() == plate.size();
    for (size_t i = 0; fits && i < text.size(); ++i) {
      const char p = plate[i], t = text[i];
      fits = t == 'L' ? (p >= 'A' && p <= 'Z') : t == 'D' ? (p >= '0' && p <= '9') : t == ' ' ? (p == '_' || p == '.')
             : t == '#' ? p == 's' : p == t;
    }
    if (fits) return true;
    start = end + 2;
  }
  return false;
}

struct Plate {
  const char* style;
  std::string plate;         // with the automaton's marks
  std::vector<Model> row;    // the models of the layout row that measures it
  int polarity;              // the area's polarity class the row asks for (1 when either)
  std::string wrong;         // one character of another class
};

const std::vector<Model> kIl1 = {{'I', 763, 2360, 763}, {'_', 0, 3750, 0}, {0, 443, 3000, 443}};
const std::vector<Model> kIl2 = {{'I', 790, 2360, 790}, {'_', 0, 3582, 0}, {0, 470, 3000, 470}};
const std::vector<Model> kIl3 = {{'I', 702, 2360, 702}, {'s', 235, 3294, 235}, {'_', 0, 3647, 0}, {0, 382, 3000, 382}};
const std::vector<Model> kIl4 = {{'I', 886, 2360, 886}, {'_', 0, 3666, 0}, {'.', 0, 2200, 0}, {0, 566, 3000, 566}};
const std::vector<Model> kIl6 = {{'I', 820, 2360, 820}, {'_', 0, 3772, 0}, {0, 500, 3000, 500}};
const std::vector<Model> kIl7 = {{'_', 0, 3300, 0}, {0, 523, 3000, 523}};

const std::vector<Plate> kIlPlates = {
    {"passenger_0", "A12_3456", kIl2, 1, "A1B_3456"},    {"passenger_1", "123_4567", kIl2, 1, "12A_4567"},
    {"passenger_2", "AB_1234", kIl6, 1, "AB_12C4"},      {"passenger_3", "ABC_123", kIl1, 1, "AB7_1C3"},
    {"motorcycle", "M12_345", kIl1, 1, "M1B_345"},       {"moped", "123M456", kIl1, 1, "123M45B"},
    {"amateur_radio", "K90_123", kIl1, 1, "K9A_123"},    {"taxi", "123456.T", kIl4, 1, "12345A.T"},
    {"taxi_chicago", "12_345.T", kIl4, 1, "12_3A5.T"},   {"livery", "23_456.L", kIl4, 1, "2B_456.L"},
    {"ambulance", "12_345s", kIl3, 1, "12_34Ss"},        {"funeral_home", "123_456s", kIl3, 1, "123_45Ms"},
    {"handicapped", "PD_1234", kIl6, 1, "PD_12E4"},      {"b_truck", "123456.B", kIl4, 1, "12345B.B"},
    {"d_truck", "12_345.D", kIl4, 1, "12_345.9"},        {"f_truck", "234567.F", kIl4, 1, "2345A7.F"},
    {"h_truck", "345678.H", kIl4, 1, "3456C8.H"},        {"a_trialer", "T123_456", kIl7, 1, "T12D_456"},
    {"b_trialer", "P123456", kIl7, 1, "P12345Z"},
};

const std::vector<Model> kInSmall1 = {{'d', 500, 2300, 500}, {'_', 0, 3000, 0}, {'.', 0, 1800, 0}, {0, 650, 2000, 650}};
const std::vector<Model> kInSmall2 = {{'d', 500, 2300, 500}, {'_', 0, 3000, 0}, {'.', 0, 3000, 0}, {0, 650, 2000, 650}};
const std::vector<Model> kInSmall3 = {{'d', 500, 2300, 500}, {'_', 0, 3000, 0}, {'.', 800, 2000, 800}, {0, 650, 2000, 650}};
const std::vector<Model> kInSmall5 = {{'d', 500, 2300, 500}, {'_', 0, 2500, 0}, {'.', 0, 2500, 0}, {0, 500, 2000, 500}};
const std::vector<Model> kInThick = {{'_', 0, 0, 0}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};
const std::vector<Model> kInTruck1 = {{'L', 650, 2000, 650}, {'_', 0, 0, 0}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};
const std::vector<Model> kInTruck2 = {{'d', 500, 2300, 500}, {'_', 0, 1800, 0}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};
const std::vector<Model> kInTruck3 = {{'d', 500, 2300, 500}, {'_', 300, 2800, 300}, {'.', 0, 0, 0}, {0, 500, 2300, 500}};

const std::vector<Plate> kInPlates = {
    {"passenger", "49_A.1234", kInSmall1, 2, "49_A.12B4"},     {"disabled", "4_D.1234", kInSmall2, 2, "4_D.12C4"},
    {"motorcycle", "49_M.123", kInSmall3, 2, "49_M.1C3"},      {"truck", "123456_T", kInTruck2, 2, "12345A_T"},
    {"apportioned_power", "12345_A", kInTruck3, 2, "1234C_A"}, {"apportioned_semi_trailer", "123456Z", kInTruck1, 2, "12345ZZ"},
    {"bus_commercial", "12345B", kInTruck1, 2, "12A45B"},      {"specialty", "12S345", kInThick, 2, "12SS45"},
    {"vanity", "4_AB.123", kInSmall5, 2, "4_AB.1C3"},          {"InGodWeTrust", "2G3456", kInThick, 2, "2G34E6"},
};

struct SmallLetterModule {
  const char* code;
  const char* name;
  const char* version;
  const char* description;
  int style_count;
  cm_test::BulkSizes bulk;
  int accepting;
  std::string second_after;  // best classes that bring the second class
  const std::vector<Plate>* plates;
  int tolerance;
};

void PrintTo(const SmallLetterModule& m, std::ostream* out) { *out << m.code; }

const SmallLetterModule kModules[] = {
    {"USA_IL", "USA_IL", "5.0.17 (built on Sep 25 2008 16:47:28)", "USA - Illinois country module", 19,
     {19, 130200, 56, 39}, 2, "0O", &kIlPlates, 800},
    {"USA_IN", "USA_IN", "5.0.11 (built on Sep 25 2008 16:48:59)", "USA - Indiana country module", 10,
     {9, 61440, 56, 43}, 11, "", &kInPlates, 660},
};

class SmallLetterModules : public ::testing::TestWithParam<SmallLetterModule> {};

TEST_P(SmallLetterModules, VersionRecordsAndBulkSizes) {
  const SmallLetterModule& k = GetParam();
  Module m(k.code);
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), k.version);
  EXPECT_STREQ(description, k.description);
  const CmModelSet& s = m.Models();
  EXPECT_EQ(s.font, nullptr);
  EXPECT_STREQ(s.country->name, k.name);
  EXPECT_STREQ(s.country->module_code, k.code);
  ASSERT_EQ(s.country->style_count, k.style_count);
  ASSERT_EQ(k.plates->size(), static_cast<size_t>(k.style_count));
  for (int i = 0; i < k.style_count; ++i) {
    EXPECT_STREQ(s.country->styles[i].id, (*k.plates)[i].style);
    EXPECT_NE(std::string(s.country->styles[i].description).find(" mm, "), std::string::npos);
  }
  EXPECT_EQ(cm_test::MeasureBulk(s), k.bulk);
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), k.accepting);
}

TEST_P(SmallLetterModules, APlateOfEveryStyleIsReadAndMeasuredAndAWrongClassIsNot) {
  const SmallLetterModule& k = GetParam();
  Module m(k.code);
  const CmModelSet& s = m.Models();
  const CmSyntaxModel& a = *s.syntax;
  for (size_t i = 0; i < k.plates->size(); ++i) {
    const Plate& p = (*k.plates)[i];
    EXPECT_TRUE(FitsSyntaxText(s.country->styles[i].syntax, p.plate)) << p.style << " " << s.country->styles[i].syntax;
    const std::vector<std::string> read = cm_test::Walk(a, Unmarked(p.plate));
    EXPECT_NE(std::find(read.begin(), read.end(), Bracketed(p.plate)), read.end()) << p.style;
    Reading r(LayOut(p.plate, p.row));
    r.area.polarity_class = p.polarity;
    EXPECT_EQ(a.check(&r.candidate), 1) << p.style;
    EXPECT_EQ(r.candidate.plate_box[0], 10000) << p.style;
    // The wrong character: the automaton reads no layout, and no row measures it.
    EXPECT_TRUE(cm_test::Walk(a, Unmarked(p.wrong)).empty()) << p.wrong;
    Reading w(LayOut(p.wrong, p.row));
    w.area.polarity_class = p.polarity;
    EXPECT_EQ(a.check(&w.candidate), 0) << p.wrong;
  }
}

TEST_P(SmallLetterModules, PairDeviationsUpToTheTolerancePass) {
  const SmallLetterModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  const Plate& p = k.plates->front();
  // The second character moved: its two pairs deviate by the move (W stays 1 box unit per unit).
  for (auto [shift, kept] : {std::pair{k.tolerance, 1}, std::pair{-k.tolerance, 1}, std::pair{k.tolerance + 1, 0},
                             std::pair{-k.tolerance - 1, 0}}) {
    std::vector<Item> items = LayOut(p.plate, p.row);
    items[1].left += shift;
    items[1].right += shift;
    Reading r(items);
    r.area.polarity_class = p.polarity;
    EXPECT_EQ(a.check(&r.candidate), kept) << k.code << " " << shift;
  }
}

TEST_P(SmallLetterModules, ReadcharOutputsTheBestClassAndItsSecondWhereTheModuleSays) {
  const SmallLetterModule& k = GetParam();
  Module m(k.code);
  const CmModelSet& s = m.Models();
  for (char best : std::string("0OI1A")) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operations[0].count, k.second_after.empty() ? 1 : 2);
    request.results[0].classes[0] = {best, 800};
    request.results[0].classes[1] = {'D', 300};
    request.results[0].class_count = k.second_after.empty() ? 1 : 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    ASSERT_EQ(state.alternative_count, k.second_after.find(best) != std::string::npos ? 2 : 1) << k.code << best;
    EXPECT_EQ(state.alternatives[0].output_symbol, best);
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operation_count, 0);
  }
}

// A character image: the glyph's ink in the middle rows, `blank` rows above and below.
struct Image {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray array{};
  Image(int height, int blank) : pixels(static_cast<size_t>(height) * 12, 255) {
    for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + y * 12);
    for (int y = blank; y < height - blank; ++y)
      for (int x = 2; x < 10; ++x) rows[y][x] = 0;
    array.width = 12;
    array.height = height;
    array.kind = 1;
    array.grey8 = rows.data();
  }
};

TEST_P(SmallLetterModules, CleanGlyphsAreReadAndSmallLettersTakeTheSecondPair) {
  const SmallLetterModule& k = GetParam();
  Module m(k.code);
  const CmNeuralModel& n = *m.Models().neural;
  const std::vector<std::pair<char, uint32_t>> symbols = {{'s', 0x2261}};
  Image tall(14, 0);
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(n, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 717171, 3, symbols);
  EXPECT_TRUE(g.scores_in_range);
  EXPECT_GT(g.count, 0);
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!((g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0') || (g.wrong[at - 1] == '0' && g.wrong[at + 1] == 'O')))
      ++misses;
  EXPECT_LE(misses * 100, g.count * 3) << k.code << ": " << g.wrong;

  // Small letters amid blank rows, as the engine hands them: the second pair scores the
  // letters and reads them; the digits, 'O' and the symbol keep their first scores. The same
  // features with a tall image (no blank rows) keep every first-pass score.
  PreprocInitialize();
  const std::string classes = n.class_string;
  const std::string letters = "ABEKMRX", digits = "27";
  glyphs::Renderer renderer;
  int changed = 0, shown = 0, right = 0;
  uint64_t seed = 818181;
  for (const char* font : {"DejaVuSansCondensed-Bold", "OSP-DIN", "LiberationSansNarrow-Bold"})
    for (char c : letters + digits)
      for (int i = 0; i < 3; ++i) {
        const glyphs::Grey piece = training::MakePiece(renderer, glyphs::FontByName(font), static_cast<unsigned char>(c),
                                                       training::PaddedVariation(training::CleanVariation()), ++seed);
        int32_t f12[48], f13[64];
        ASSERT_TRUE(training::Features(piece, f12, f13));
        std::vector<uint8_t> pixels = piece.pixels;
        std::vector<uint8_t*> rows;
        for (int y = 0; y < piece.height; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * piece.width);
        CmImageArray image{};
        image.width = piece.width;
        image.height = piece.height;
        image.kind = 1;
        image.grey8 = rows.data();
        std::vector<int32_t> first(classes.size()), second(classes.size()), kept(classes.size());
        CmCharContext context{};
        n.score(48, f12, 64, f13, nullptr, first.data());
        context.image = &tall.array;
        n.score(48, f12, 64, f13, &context, kept.data());
        EXPECT_EQ(kept, first);
        context.image = &image;
        n.score(48, f12, 64, f13, &context, second.data());
        for (size_t p = 0; p < classes.size(); ++p) {
          const bool letter = classes[p] >= 'A' && classes[p] <= 'Z' && classes[p] != 'O';
          if (!letter) EXPECT_EQ(second[p], first[p]) << classes[p];
          changed += letter && second[p] != first[p];
        }
        if (letters.find(c) == std::string::npos) continue;
        ++shown;
        size_t best = 0;
        for (size_t p = 0; p < classes.size(); ++p)
          if (classes[p] >= 'A' && classes[p] <= 'Z' && second[p] > second[best]) best = p;
        right += classes[best] == c;
      }
  EXPECT_GT(changed, 0);
  EXPECT_GE(right * 100, shown * 90) << right << " of " << shown;
}

// The trailer plates carry any series letter before their digits, not only the catalogue
// pictures' 'T' and 'P'.
TEST(SmallLetterModulesIl, TrailerNumbersOfEverySeriesLetterAreMeasured) {
  Module m("USA_IL");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    const char* plate;
    int kept;
  };
  for (const Case& k : {Case{"T123_456", 1}, Case{"E320_744", 1}, Case{"Z905_118", 1}, Case{"P123456", 1},
                        Case{"D035744", 1}, Case{"K700001", 1}, Case{"7320_744", 0}, Case{"ED35744", 0}}) {
    if (k.kept) {
      const std::vector<std::string> read = cm_test::Walk(a, Unmarked(k.plate));
      EXPECT_NE(std::find(read.begin(), read.end(), Bracketed(k.plate)), read.end()) << k.plate;
    }
    Reading r(LayOut(k.plate, kIl7));
    EXPECT_EQ(a.check(&r.candidate), k.kept) << k.plate;
    if (k.kept) {
      EXPECT_EQ(r.Symbols(), k.plate);
    }
  }
  // A trailer number with a group moved past the tolerance is still refused.
  std::vector<Item> moved = LayOut("E320_744", kIl7);
  for (size_t i = 5; i < moved.size(); ++i) moved[i].left += 1500, moved[i].right += 1500;
  Reading r(moved);
  EXPECT_EQ(a.check(&r.candidate), 0);
}

TEST(SmallLetterModulesIn, ThePlateBoxStartsAtTheFirstBoxAndEitherPolarityFitsTheOpenRows) {
  Module m("USA_IN");
  const CmModelSet& s = m.Models();
  // "$sdddd" (polarity class 3) with the symbol unboxed: the box starts at the first digit.
  std::vector<Item> items = LayOut("s2345", {{'d', 500, 2300, 500}, {0, 650, 2000, 650}});
  items[0].boxed = false;
  for (int polarity : {1, 2}) {
    Reading r(items);
    r.area.polarity_class = polarity;
    ASSERT_EQ(s.syntax->check(&r.candidate), 1) << polarity;
    EXPECT_EQ(r.candidate.plate_box[0], items[1].left);
    EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
    EXPECT_EQ(r.candidate.plate_box[2], 1000);
    EXPECT_EQ(r.candidate.plate_box[3], 7000);
  }
  // "@@@dddd" with boxed symbols fits on either polarity; with the symbols unboxed the span
  // has no box at its start, and the reading cannot be measured: it is dropped.
  const std::vector<Model> god = {{'@', 0, 2300, 1400}, {0, 500, 2300, 500}};
  for (bool boxed : {true, false}) {
    std::vector<Item> trust = LayOut("@@@2345", god);
    for (int i = 0; i < 3; ++i) trust[i].boxed = boxed;
    Reading r(trust);
    r.area.polarity_class = 1;
    EXPECT_EQ(s.syntax->check(&r.candidate), boxed ? 1 : 0) << boxed;
  }
  // A row of class 2 drops the plate of a class-1 area.
  Reading other(LayOut("49_A.1234", kInSmall1));
  other.area.polarity_class = 1;
  EXPECT_EQ(s.syntax->check(&other.candidate), 0);
  // The motorcycle style carries the plate code of New Jersey, as catalogued.
  EXPECT_STREQ(s.country->styles[2].id, "motorcycle");
  EXPECT_STREQ(s.country->styles[2].country_code, "USA_NJ");
  EXPECT_STREQ(s.country->styles[0].country_code, "USA_IN");
}

INSTANTIATE_TEST_SUITE_P(Modules, SmallLetterModules, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<SmallLetterModule>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace
