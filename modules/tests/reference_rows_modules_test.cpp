// The modules that run BG's syntax-row check with tables of their own (TR, HKJ and
// USA_KS), one table row each checked here: records, bulk sizes of the catalogue, the layouts their
// automata accept, readchar, trained networks, and plates laid out by their rows.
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

// One geometry entry (1/100 mm); the last entry, character 0, is the default.
struct Entry {
  char symbol;
  int before, width, after, height;
};

const Entry& Find(const std::vector<Entry>& table, char c) {
  for (const Entry& e : table)
    if (e.symbol == c || e.symbol == 0) return e;
  return table.back();
}

// A plate laid out exactly as the row's model at 100 box units per millimetre: '/'
// starts the next line under the first, `unboxed` symbols are inserted marks.
std::vector<Item> LayOut(const std::string& text, const std::vector<Entry>& table, const std::string& unboxed,
                         int confidence = 800) {
  std::vector<Item> items;
  int x = 10000, top = 1000;
  char previous = 0;
  for (char c : text) {
    const Entry& e = Find(table, c);
    if (c == '/') {
      items.push_back({'/', false, 0, 0, 0, 0, 0});
      top += Find(table, text[0]).height + e.height;
      previous = 0;
      continue;
    }
    const int left = previous ? x + Find(table, previous).after + e.before : 10000;
    const bool boxed = unboxed.find(c) == std::string::npos;
    items.push_back({c, boxed, left, left + e.width, top, top + e.height, confidence});
    x = left + e.width;
    previous = c;
  }
  return items;
}

struct ReferenceModule {
  const char* code;
  const char* name;
  const char* version;
  const char* description;
  std::vector<std::string> series;
  int style_count;
  cm_test::BulkSizes bulk;
  int accepting;
  std::vector<std::string> layouts;
  const char* letters;
  bool zero_as_o;
  std::vector<Entry> geometry;  // of the one-line row
  std::string plate, wrong;     // a one-line plate of that row, and one character of a wrong class
  int left_edge, right_edge;    // pixels, 1 mm each
};

std::vector<Entry> TrGeometry() {
  std::vector<Entry> t = {{'1', 1350, 2300, 1350, 7500}, {'_', 0, 2300, 0, 7500}};
  for (char d : std::string("023456789")) t.push_back({d, 350, 4300, 350, 7500});
  t.push_back({0, 350, 4700, 350, 7500});
  return t;
}

const ReferenceModule kModules[] = {
    {"TR", "Turkey", "5.0.6 (built on Jul  2 2008 08:47:51)", "Turkish country module",
     {"NORMAL", "OFFICIAL", "DIPLOMATIC", "DELIVERY", "TEMPORARY", "MILITARY"}, 19, {17, 157712, 25, 37}, 3,
     {"dd[_]ldddd", "dd[_]llddd", "dd[_]llldd", "dd[_]lldddd", "dd[_]l[_]dddd", "dd[_]ll[_]ddd", "dd[_]lll[_]dd",
      "dd[_]ll[_]dddd"},
     "ABZ", false, TrGeometry(), "34_AB_123", "34_A8_123", 60, 580},
    {"HKJ", "HKJ", "5.0.4 (built on Jul  2 2008 08:37:09)", "Jordan country module", {"NORMAL"}, 9,
     {7, 51240, 32, 12}, 2,
     {"dddddd", "ddddddd", "d[_]dddd", "d[-]ddddd", "dd[_]dddd", "dd[-]ddddd", "d[-][_]dddd", "dd[-][_]dddd"}, "",
     false,
     {{'1', 2169, 1112, 2169, 7500}, {'-', 0, 3500, 0, 7500}, {'_', 0, 5550, 0, 7500}, {0, 500, 4450, 500, 7500}},
     "12-_3456", "12-_34A6", 60, 580},
    {"USA_KS", "USA_KS", "5.0.2 (built on Jun 30 2008 11:42:41)", "USA Kansas country module", {"NORMAL"}, 19,
     {19, 125760, 13, 39}, 3, {"dddd", "ddddd", "dddddd", "lll[_]ddd"}, "KSA", true,
     {{'1', 1350, 1000, 1350, 7000}, {'_', 0, 4500, 0, 7000}, {0, 400, 3000, 400, 7000}}, "ABC_123", "AB7_123", 60,
     400},
};

void PrintTo(const ReferenceModule& m, std::ostream* out) { *out << m.code; }

class ReferenceRows : public ::testing::TestWithParam<ReferenceModule> {};

TEST_P(ReferenceRows, VersionRecordsAndBulkSizes) {
  const ReferenceModule& k = GetParam();
  Module m(k.code);
  const char* description = nullptr;
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, &description), k.version);
  EXPECT_STREQ(description, k.description);
  const CmModelSet& s = m.Models();
  EXPECT_EQ(s.font, nullptr);
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, k.name);
  EXPECT_STREQ(c.module_code, k.code);
  ASSERT_EQ(c.series_count, static_cast<int>(k.series.size()));
  for (int i = 0; i < c.series_count; ++i) EXPECT_EQ(c.series[i].id, k.series[i]);
  ASSERT_EQ(c.style_count, k.style_count);
  for (int i = 0; i < c.style_count; ++i) {
    const std::string series = c.styles[i].series_id;
    EXPECT_NE(std::find(k.series.begin(), k.series.end(), series), k.series.end()) << c.styles[i].id;
    EXPECT_NE(std::string(c.styles[i].description).find(" mm, "), std::string::npos);
  }
  EXPECT_EQ(cm_test::MeasureBulk(s), k.bulk);
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), k.accepting);
}

TEST_P(ReferenceRows, EveryLayoutIsAcceptedAndAWrongClassIsNot) {
  const ReferenceModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  cm_test::ExpectLayoutsReadAndWrongClassRefused(a, k.layouts, k.letters, "3815", '4', 'K');
}

TEST_P(ReferenceRows, ReadcharOutputsTheBestClass) {
  const ReferenceModule& k = GetParam();
  Module m(k.code);
  const CmModelSet& s = m.Models();
  for (char best : std::string("0O5")) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operations[0].count, 1);
    request.results[0].classes[0] = {best, 640};
    request.results[0].class_count = 1;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    // USA_KS adds an 'O' with the score of a best '0'.
    const bool o = k.zero_as_o && best == '0';
    ASSERT_EQ(state.alternative_count, o ? 2 : 1) << k.code << " " << best;
    EXPECT_EQ(state.alternatives[0].output_symbol, best);
    if (o) {
      EXPECT_EQ(state.alternatives[1].output_symbol, 'O');
      EXPECT_EQ(state.alternatives[1].output_score, 640);
    }
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operation_count, 0);
  }
}

TEST_P(ReferenceRows, CleanGlyphsAreRead) {
  const ReferenceModule& k = GetParam();
  Module m(k.code);
  const CmNeuralModel& n = *m.Models().neural;
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(n, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 818181, 3);
  EXPECT_TRUE(g.scores_in_range);
  const std::string labels = n.labels;
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at) {
    const std::string pair = std::string(1, g.wrong[at + 1]) + g.wrong[at - 1];
    if (labels.find(pair) == std::string::npos && pair != "0O" && pair != "O0") ++misses;
  }
  EXPECT_GT(g.count, 0);
  EXPECT_LE(misses * 100, g.count * 3) << k.code << ": " << g.wrong;
}

TEST_P(ReferenceRows, APlateLaidOutByItsRowIsKeptAndAWrongClassDropped) {
  const ReferenceModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  for (const std::string& text : {k.plate, k.wrong}) {
    Reading r(LayOut(text, k.geometry, "_-"));
    r.area.left_edge = k.left_edge;
    r.area.right_edge = k.right_edge;
    const int kept = a.check(&r.candidate);
    EXPECT_EQ(kept, text == k.plate ? 1 : 0) << text;
    if (!kept) continue;
    EXPECT_EQ(r.Symbols(), text);
    for (int i = 0; i < r.candidate.list_count; ++i)
      EXPECT_EQ(r.At(i).confidence, r.At(i).box_index >= 0 ? 800 : 0) << text << " " << i;
    EXPECT_EQ(r.candidate.plate_box[0], 10000);
    EXPECT_EQ(r.candidate.plate_box[2], 1000);
  }
}

TEST(ReferenceRowsTr, ASquarePlateIsKeptOnItsTwoLines) {
  Module m("TR");
  const CmSyntaxModel& a = *m.Models().syntax;
  // "34 AB" over "123", the lower line centred under the upper one, 150 mm lower
  // (the default height and the line gap of the default row); the row checks the
  // line ends (its flags hold no centring).
  std::vector<Item> items = LayOut("34_AB", TrGeometry(), "_");
  const int upper_centre = ((items[0].left + items[0].right) / 2 + (items[4].left + items[4].right) / 2) / 2;
  std::vector<Item> lower = LayOut("123", TrGeometry(), "");
  const int lower_centre = ((lower[0].left + lower[0].right) / 2 + (lower[2].left + lower[2].right) / 2) / 2;
  for (Item& i : lower) {
    i.left += upper_centre - lower_centre;
    i.right += upper_centre - lower_centre;
    i.top += 15000;
    i.bottom += 15000;
  }
  items.insert(items.end(), lower.begin(), lower.end());
  Reading r(items, 1);
  r.area.left_edge = 60;
  r.area.right_edge = 380;
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "34_AB/123");
  EXPECT_EQ(r.candidate.plate_box[3], 16000 + 7500);
  // Moved 65 mm to the right, the lower line sticks out on the right: neither of its
  // ends is within a third of the width of '8' of the upper line's, and no line
  // encloses the other.
  Reading moved(items, 1);
  for (int i = 4; i < 7; ++i) {  // the boxes of the lower line
    moved.boxes[i].left += 6500;
    moved.boxes[i].right += 6500;
  }
  moved.area.left_edge = 60;
  moved.area.right_edge = 380;
  EXPECT_EQ(a.check(&moved.candidate), 0);
}

// A Turkish 'I' drawn as a bare stroke (11 mm) and spaced as a letter stands, as does the
// serif 'I' of a letter's width; any other letter drawn as narrow does not.
TEST(ReferenceRowsTr, AnIIsKeptAsAStrokeOrAsAWholeLetter) {
  Module m("TR");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    std::string text;
    char stroke;  // the letter laid out 11 mm wide, 0 none
    int kept;
  } cases[] = {
      {"08_GI_306", 'I', 1}, {"08_GI_306", 0, 1}, {"12_I_7228", 'I', 1},
      {"12_I_7228", 0, 1},   {"08_GA_306", 0, 1}, {"08_GA_306", 'A', 0}, {"12_A_7228", 'A', 0},
  };
  for (const Case& c : cases) {
    std::vector<Entry> table = TrGeometry();
    if (c.stroke) table.insert(table.begin(), {c.stroke, 350, 1100, 350, 7500});
    Reading r(LayOut(c.text, table, "_"));
    r.area.left_edge = 60;
    r.area.right_edge = 580;
    EXPECT_EQ(a.check(&r.candidate), c.kept) << c.text << " " << c.stroke;
    if (c.kept) {
      EXPECT_EQ(r.Symbols(), c.text);
    }
  }
}

// Jordan's army and air force numbers (six or seven digits) and civil defence plates (a code,
// a blank, four digits) are read by the automaton and kept by a row of their own.
TEST(ReferenceRowsHkj, DigitsWithoutADashAreKept) {
  Module m("HKJ");
  const CmSyntaxModel& a = *m.Models().syntax;
  const std::vector<Entry> table = {
      {'1', 2169, 1112, 2169, 7500}, {'-', 0, 3500, 0, 7500}, {'_', 0, 5550, 0, 7500}, {0, 500, 4450, 500, 7500}};
  for (const std::string text : {"6121811", "708817", "48_1711", "4_1711", "12-_3456"}) {
    Reading r(LayOut(text, table, "_-"));
    r.area.left_edge = 60;
    r.area.right_edge = 580;
    EXPECT_EQ(a.check(&r.candidate), 1) << text;
    EXPECT_EQ(r.Symbols(), text);
  }
  // A digit far out of its place still fails.
  std::vector<Item> items = LayOut("6121811", table, "_-");
  for (size_t i = 4; i < items.size(); ++i) items[i].left += 3000, items[i].right += 3000;
  Reading r(items);
  r.area.left_edge = 60;
  r.area.right_edge = 580;
  EXPECT_EQ(a.check(&r.candidate), 0);
}

// The lower line of a square plate alone (five evenly spaced digits) is no civil defence
// number, whose blank is a gap a character wide: taken as one, it would end the search
// before the region around both lines is read.
TEST(ReferenceRowsHkj, FiveEvenlySpacedDigitsAreNoNumberWithABlank) {
  Module m("HKJ");
  const CmSyntaxModel& a = *m.Models().syntax;
  const std::vector<Entry> table = {
      {'1', 2169, 1112, 2169, 7500}, {'-', 0, 3500, 0, 7500}, {'_', 0, 5550, 0, 7500}, {0, 500, 4450, 500, 7500}};
  struct Case {
    const char* laid_out;  // as the boxes stand
    size_t blank_at;       // where the reading puts its blank
    bool kept;
  };
  const Case cases[] = {
      {"69306", 1, false},   // the lower line alone
      {"123456", 2, false},  // six digits, one blank made up between them
      {"6_9306", 1, true},   // a real gap
      {"62_7362", 2, true},
  };
  for (const Case& c : cases) {
    std::vector<Item> items = LayOut(c.laid_out, table, "_");
    const bool has_blank = std::string(c.laid_out).find('_') != std::string::npos;
    if (!has_blank) items.insert(items.begin() + static_cast<std::ptrdiff_t>(c.blank_at), Item{'_', false, 0, 0, 0, 0, 0});
    Reading r(items);
    r.area.left_edge = 60;
    r.area.right_edge = 580;
    EXPECT_EQ(a.check(&r.candidate), c.kept ? 1 : 0) << c.laid_out;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ReferenceRows, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ReferenceModule>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace
