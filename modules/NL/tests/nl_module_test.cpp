// korvane_cm_NL as the engine sees it: records, bulk sizes, the automaton, template
// networks, the readchar steps with the partner sets and the hole count, the trained
// networks and the character-model spacing check.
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

TEST(NlModule, VersionAndRecords) {
  Module m("NL");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "2.0.4 (built on Apr  4 2007 14:24:57)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "2");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "4");
  EXPECT_STREQ(description, "Dutch country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Netherlands");
  EXPECT_STREQ(c.module_code, "NL");
  EXPECT_STREQ(c.plate_country_code, "NL");
  ASSERT_EQ(c.series_count, 9);
  EXPECT_STREQ(c.series[2].id, "TRAILER");
  EXPECT_STREQ(c.series[2].description, "trailer sereis");  // as published
  EXPECT_STREQ(c.series[8].id, "MILITARY");
  ASSERT_EQ(c.font_count, 4);
  EXPECT_STREQ(c.fonts[2].id, "C1");
  EXPECT_STREQ(c.fonts[2].description, "font3");
  ASSERT_EQ(c.style_count, 31);
  EXPECT_STREQ(c.styles[0].id, "NL_NORMALSERIES_GAIK");
  // Two ids stand twice in the published table, and stay so.
  EXPECT_STREQ(c.styles[5].id, "NL_TRAILERWHITE_GAIKSQR");
  EXPECT_STREQ(c.styles[6].id, "NL_TRAILERWHITE_GAIKSQR");
  EXPECT_STREQ(c.styles[8].id, "NL_DEALERPLATE_GAIKSQR");
  EXPECT_STREQ(c.styles[9].id, "NL_DEALERPLATE_GAIKSQR");
  EXPECT_STREQ(c.styles[30].id, "NL_EXPORT_GAIKMTR");
  // The normal plate has three pictures, the second and third grey.
  const CmPlateStyle& normal = c.styles[0];
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(normal.images[k], nullptr);
    EXPECT_EQ(normal.images[k]->rows, 22);
    EXPECT_EQ(normal.images[k]->columns, 104);
    EXPECT_EQ(normal.images[k]->colour, k == 0 ? 1 : 0);
  }
  ASSERT_NE(c.styles[2].images[0], nullptr);
  EXPECT_EQ(c.styles[2].images[0]->rows, 29);
  EXPECT_EQ(c.styles[2].images[0]->columns, 42);
  for (int i = 0; i < 31; ++i) {
    const CmPlateStyle& p = c.styles[i];
    EXPECT_EQ(p.rows, std::string(p.syntax).find('/') != std::string::npos ? 2 : 1) << p.id;
    EXPECT_STREQ(p.country_code, "NL");
  }
  EXPECT_STREQ(s.neural->code, "NL");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHJKLMNOPRSTUVWXYZ");
  EXPECT_STREQ(s.readchar->description, "Dutch model");
  ASSERT_EQ(s.readchar->font_count, 4);
  EXPECT_STREQ(s.readchar->font_names[0], "NL:B1");
  EXPECT_STREQ(s.readchar->font_names[3], "NL:C2");
}

TEST(NlModule, BulkSizesAreTheCataloguesSizes) {
  Module m("NL");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{10, 75040, 262, 48}));
  EXPECT_EQ(m.Models().font->template_count, 216);
}

// ---- Automaton ----

std::string Pattern(const std::string& reading) {
  std::string p;
  for (size_t i = 0; i < reading.size(); ++i) {
    if (reading[i] == '[') {
      p += reading[i + 1];
      i += 2;
    } else if (reading[i] >= 'A' && reading[i] <= 'Z') {
      p += 'l';
    } else if (reading[i] >= '0' && reading[i] <= '9') {
      p += 'd';
    } else {
      p += reading[i];
    }
  }
  return p;
}

const std::vector<std::string> kLayouts = {"dd-l-d",   "dd-ll-d",  "dd-dd-ll", "dd-ll-dd",
                                           "dd-ll-ll", "dd-lll-d", "ll-dd-dd", "ll-dd-ll",
                                           "ll-ll-dd", "civil_defense", "civil_defense>ll-dd-dd"};

TEST(NlAutomaton, AcceptsExactlyItsLayouts) {
  Module m("NL");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 48);
  for (const std::string& layout : kLayouts) {
    // The civil defence mark is read as it stands; after it, and elsewhere, 'l' and 'd' are classes.
    const size_t classes_from = layout.rfind('>') == std::string::npos ? (layout[0] == 'c' ? layout.size() : 0)
                                                                       : layout.rfind('>') + 1;
    std::string input;
    for (size_t i = 0; i < layout.size(); ++i) {
      const char c = layout[i];
      if (i < classes_from)
        input += c;
      else if (c != '-')
        input += c == 'l' ? 'X' : '7';
    }
    bool found = false;
    for (const std::string& reading : cm_test::Walk(a, input)) found = found || Pattern(reading) == layout;
    EXPECT_TRUE(found) << layout << " " << input;
  }
  // Every reading of letters and digits up to seven characters is of a listed layout.
  for (int length = 1; length <= 7; ++length)
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::string input;
      for (int b = 0; b < length; ++b) input += (bits >> b & 1) ? 'K' : '5';
      for (const std::string& reading : cm_test::Walk(a, input))
        EXPECT_NE(std::find(kLayouts.begin(), kLayouts.end(), Pattern(reading)), kLayouts.end()) << reading;
    }
  for (const char* text : {"12AB34", "AB1234", "12ABC3", "AB12CD"}) EXPECT_FALSE(cm_test::Walk(a, text).empty());
  for (const char* text : {"12A3B4", "1234", "civil", "civil_defense>", "civil_defense>12AB34", "ABC123", "A12345"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

// ---- Template networks ----

TEST(NlFontModel, OneTypefaceAtSixFactorsPerCharacter) {
  Module m("NL");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "NL");
  EXPECT_STREQ(f.description, "NL model containing: NL_C1");
  EXPECT_EQ(f.normalised_height, 30);
  cm_test::ExpectOneTypefaceAtSixFactors(
      f, "NL", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", "NL_C1", [](const CmMatchDescriptor& d) {
        for (int k = 0; k < 6; ++k) {
          EXPECT_EQ(d.heights[k], 30);
          if (k > 0) EXPECT_GE(d.widths[k], d.widths[k - 1]);
        }
      });
}

// ---- Readchar ----

// A character image of `rows` x 10: an ink frame, with a middle bar when two holes are wanted.
struct Image {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray array{};
  explicit Image(int holes, int height = 20) {
    pixels.assign(height, std::vector<uint8_t>(10, 255));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool frame = y < 2 || y >= height - 2 || x < 2 || x >= 8;
        const bool bar = holes == 2 && (y == height / 2 || y == height / 2 - 1);
        if (frame || bar) pixels[y][x] = 0;
      }
    for (auto& r : pixels) rows.push_back(r.data());
    array.width = 10;
    array.height = height;
    array.kind = 1;
    array.grey8 = rows.data();
  }
};

struct Steps : cm_test::ReadcharSteps {
  Steps() : ReadcharSteps("NL") { *r.font_index_slots[0] = 4; }
  void Classify(char symbol, int score) {
    Step();
    request.results[0].classes[0] = {symbol, score};
    request.results[0].class_count = 1;
    Step();
  }
  void Answer(int op, std::vector<std::pair<char, float>> candidates) {
    CmReadcharResult& res = request.results[op];
    res.candidate_count = static_cast<int32_t>(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
      res.candidates[i] = {2, 0, 20, 29, candidates[i].second, 10 * op + int(i), candidates[i].first};
    res.template_height = 30;
  }
};

TEST(NlReadchar, ThePartnersSetIsMatchedToo) {
  struct Case {
    char symbol;
    const char* sets;
  } cases[] = {{'0', "Set_0 Set_O"}, {'O', "Set_O Set_0"}, {'K', "Set_K Set_X"}, {'X', "Set_X Set_K"},
               {'Y', "Set_Y Set_V"}, {'V', "Set_V Set_Y"}, {'B', "Set_B"},       {'8', "Set_8"}};
  for (const Case& c : cases) {
    Steps s;
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(s.request.operations[0].count, 1);
    s.request.results[0].classes[0] = {c.symbol, 700};
    s.request.results[0].class_count = 1;
    s.Step();
    std::string sets;
    for (int i = 0; i < s.request.operation_count; ++i) {
      EXPECT_EQ(s.request.operations[i].kind, CM_READCHAR_MATCH);
      EXPECT_STREQ(s.request.operations[i].font_list, "NL_B1:NL_C1");
      EXPECT_STREQ(s.request.operations[i].font_model_code, "NL");
      sets += (i ? " " : "") + std::string(s.request.operations[i].character_set);
    }
    EXPECT_EQ(sets, c.sets);
  }
}

TEST(NlReadchar, TheBetterMatchComesFirstAndAMissingOneLeavesTheOther) {
  struct Case {
    char symbol;
    std::vector<std::pair<char, float>> own, partner;
    const char* outputs;
  } cases[] = {
      {'K', {}, {{'X', 0.8f}}, "X900 "},
      {'K', {{'K', 0.9f}}, {{'X', 0.8f}}, "K900 X720 "},
      {'K', {{'K', 0.7f}}, {{'X', 0.8f}}, "X900 K720 "},
      {'O', {{'O', 0.71f}}, {{'0', 0.71f}}, "0900 O720 "},  // equal scores: the partner first
      {'O', {{'O', 0.71f}}, {}, "O900 "},
      {'O', {}, {}, ""},
  };
  for (const Case& c : cases) {
    Steps s;
    s.Classify(c.symbol, 900);
    ASSERT_EQ(s.request.operation_count, 2);
    s.Answer(0, c.own);
    s.Answer(1, c.partner);
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    EXPECT_EQ(s.request.operation_count, 1);
    EXPECT_EQ(s.Outputs(), c.outputs) << c.symbol;
    for (int k = 0; k < s.state.alternative_count; ++k) {
      EXPECT_EQ(s.state.alternatives[k].font_index, 4);
      // Each alternative carries the names of the operation that matched it.
      const std::string set = std::string("Set_") + s.state.alternatives[k].output_symbol;
      EXPECT_EQ(s.state.alternatives[k].character_set, set);
    }
    s.Step();
    EXPECT_EQ(s.request.operation_count, 0);
  }
}

TEST(NlReadchar, ABWithoutItsTwoHolesLosesAFifth) {
  struct Case {
    int holes;
    int candidates;
    const char* outputs;
  } cases[] = {{2, 1, "B900 "}, {1, 1, "B720 "}, {0, 1, "B720 "}, {2, 2, "B900 B720 "}, {1, 2, "B720 B576 "}};
  for (const Case& c : cases) {
    Image image(c.holes);
    Steps s;
    s.context.image = &image.array;
    s.Classify('B', 900);
    ASSERT_EQ(s.request.operation_count, 1);
    std::vector<std::pair<char, float>> found(c.candidates, {'B', 0.9f});
    s.Answer(0, found);
    s.Step();
    EXPECT_EQ(s.Outputs(), c.outputs) << c.holes << " " << c.candidates;
  }
  // A region touching the border or as small as a third of the rows is no hole.
  Image small(2, 8);  // holes of 6 x 2 pixels: 12 > 8 / 3, still holes
  Steps s;
  s.context.image = &small.array;
  s.Classify('B', 500);
  s.Answer(0, {{'B', 0.9f}});
  s.Step();
  EXPECT_EQ(s.Outputs(), "B500 ");
  Image open(2);
  for (int y = 0; y < 20; ++y) open.pixels[y][0] = open.pixels[y][1] = 255;  // the left side missing
  for (int y = 3; y < 17; ++y) open.pixels[y][2] = 255;
  open.pixels[9][2] = open.pixels[10][2] = 255;
  Steps t;
  t.context.image = &open.array;
  t.Classify('B', 500);
  t.Answer(0, {{'B', 0.9f}});
  t.Step();
  EXPECT_EQ(t.Outputs(), "B400 ");
}

// ---- Trained networks ----

TEST(NlNeural, CleanGlyphsAreRead) {
  Module m("NL");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "LiberationSansNarrow-Bold", "RobotoCondensed-Bold"}, 626262, 3);
  EXPECT_TRUE(g.scores_in_range);
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

// ---- Character-model spacing ----

struct ModelOf {
  int width, before, after;
};
const std::map<char, ModelOf> kModels = {{'1', {190, 75, 100}}, {'2', {435, 75, 65}}, {'3', {425, 40, 65}},
                                         {'4', {485, 40, 70}},  {'A', {570, 45, 45}}, {'B', {445, 100, 70}},
                                         {'X', {490, 50, 50}},  {'-', {200, 40, 40}}, {'M', {595, 100, 100}}};

// A reading laid out exactly by the character models, 1 box unit per 1/10 mm; the
// dashes are unboxed marks.
std::vector<Item> Plate(const std::string& text, int top = 100, int height = 700) {
  std::vector<Item> items;
  int x = 1000;
  for (size_t i = 0; i < text.size(); ++i) {
    const ModelOf m = kModels.at(text[i]);
    if (i > 0) x += m.before;
    const bool boxed = text[i] != '-';
    items.push_back({text[i], boxed, x, x + m.width, top, top + height, 800});
    x += m.width + m.after;
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(NlSyntax, ReadingsLaidOutByTheModelsPassWithTheirPlateBox) {
  Module m("NL");
  for (const char* text : {"12-AB-34", "AB-12-XX", "41-MM-2", "XX-12-34"}) {
    Reading r(Plate(text));
    ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1) << text;
    const std::vector<Item> items = Plate(text);
    EXPECT_EQ(r.candidate.plate_box[0], items.front().left);
    EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
    EXPECT_EQ(r.candidate.plate_box[2], 100);
    EXPECT_EQ(r.candidate.plate_box[3], 800);
    EXPECT_EQ(r.Symbols(), text);
  }
}

// Moves item i and everything after it by d box units.
std::vector<Item> Moved(std::vector<Item> items, size_t i, int d) {
  for (size_t k = i; k < items.size(); ++k)
    if (items[k].boxed) {
      items[k].left += d;
      items[k].right += d;
    }
  return items;
}

TEST(NlSyntax, WidthsCloseGapsAndGapsAcrossAMarkWithin35PerCent) {
  Module m("NL");
  // W is close to 450 units; 35 % of it about 157.
  struct Case {
    size_t item;
    int d;
    int kept;
  } cases[] = {
      {1, 140, 1}, {1, 170, 0}, {1, -140, 1}, {1, -170, 0},  // the close pair '1' '2' (75 + 100 units nominal)
      {3, 140, 1}, {3, 170, 0}, {3, -140, 1}, {3, -170, 0},  // across the first dash
  };
  for (const Case& c : cases) EXPECT_EQ(Check(m, Moved(Plate("12-AB-34"), c.item, c.d)), c.kept) << c.item << " " << c.d;
  // One character 100 units wider passes; 300 wider fails (W grows with it).
  for (const auto& [grow, kept] : std::vector<std::pair<int, int>>{{100, 1}, {300, 0}}) {
    std::vector<Item> items = Plate("12-AB-34");
    items[3].right += grow;
    items = Moved(items, 4, grow);
    EXPECT_EQ(Check(m, items), kept) << grow;
  }
}

TEST(NlSyntax, TwoLinePlatesHaveNoGapAcrossTheirLineBreak) {
  Module m("NL");
  // "12-AB" over "34", the lower line back at the left; the dash at the break is unboxed.
  for (const auto& [down, kept] : std::vector<std::pair<int, int>>{{800, 1}, {701, 1}, {700, 0}, {300, 0}}) {
    std::vector<Item> items = Plate("12-AB");
    items.push_back({'-', false, 0, 0, 0, 0, 0});
    for (Item i : Plate("34", 100 + down)) items.push_back(i);
    EXPECT_EQ(Check(m, items), kept) << down;
    // A lower line whose own gap is far off still fails.
    items.back().left += 300, items.back().right += 300;
    EXPECT_EQ(Check(m, items), 0) << down;
  }
}

TEST(NlSyntax, ASingleCharacterOnlyHasItsWidthTested) {
  Module m("NL");
  EXPECT_EQ(Check(m, {{'A', true, 5000, 5570, 100, 800, 800}}), 1);
  EXPECT_EQ(Check(m, {{'-', false, 0, 0, 0, 0, 0}, {'A', true, 5000, 5570, 100, 800, 800}}), 1);
  // Against its own width a single character always fits.
  EXPECT_EQ(Check(m, {{'A', true, 5000, 9000, 100, 800, 800}}), 1);
}

TEST(NlSyntax, SymbolsWithoutAModelAndUnmeasurableReadingsAreDropped) {
  Module m("NL");
  // 'I' has no model: its width counts toward W but its nominal width is 0.
  std::vector<Item> items = Plate("12-AB-34");
  items[3].symbol = 'I';
  EXPECT_EQ(Check(m, items), 0);
  // Only symbols without a model, or no box at all: nothing to measure against.
  EXPECT_EQ(Check(m, {{'I', true, 100, 300, 0, 700, 800}, {'Q', true, 400, 900, 0, 700, 800}}), 0);
  EXPECT_EQ(Check(m, {{'-', false, 0, 0, 0, 0, 0}}), 0);
  EXPECT_EQ(Check(m, {}), 0);
  // Boxes of no width give a unit width of 0.
  EXPECT_EQ(Check(m, {{'A', true, 100, 100, 0, 700, 800}, {'B', true, 200, 200, 0, 700, 800}}), 0);
}

}  // namespace

namespace {

// Every style's syntax text reads: each layout of letters and digits is accepted with its
// dashes inserted, and a letter turned into a digit makes no layout of the module.
TEST(NlAutomaton, EveryStylesSyntaxTextIsALayout) {
  Module m("NL");
  const CmSyntaxModel& a = *m.Models().syntax;
  const CmCountryInfo& c = *m.Models().country;
  int checked = 0;
  for (int i = 0; i < c.style_count; ++i) {
    const std::string syntax = c.styles[i].syntax;
    for (size_t at = 0; at <= syntax.size();) {
      const size_t end = std::min(syntax.find(", ", at), syntax.size());
      const std::string text = syntax.substr(at, end - at);
      at = end + 2;
      if (text.find('#') != std::string::npos) continue;  // the civil defence mark stands on the plate
      std::string layout, input;
      for (char ch : text) {
        const char cls = ch == 'L' ? 'l' : ch == 'D' ? 'd' : '-';
        layout += cls;
        if (cls != '-') input += cls == 'l' ? 'X' : '7';
      }
      bool found = false;
      for (const std::string& reading : cm_test::Walk(a, input)) found = found || Pattern(reading) == layout;
      EXPECT_TRUE(found) << c.styles[i].id << " " << text;
      const size_t letter = input.find('X');
      std::string wrong = input;
      wrong[letter] = '7';
      for (const std::string& reading : cm_test::Walk(a, wrong))
        EXPECT_NE(Pattern(reading), layout) << wrong;
      ++checked;
    }
  }
  EXPECT_GT(checked, 31);
}

// Dutch registrations issue no vowel but the royal A and no Q, so an 'O' read in a letter
// place cannot stand: "KF-94-OO" must go to the digits, while its issued neighbours pass.
TEST(NlAutomaton, LettersNeverIssuedMakeNoReading) {
  Module m("NL");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (const char* text : {"KF94OO", "KF94EE", "KF94UU", "KF94II", "KF94QQ", "OO9400", "12OK34"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
  for (const char* text : {"KF9400", "KF94BB", "AA1234", "CD1234", "WX9400", "12ZK34", "88JGTG", "98L7"})
    EXPECT_FALSE(cm_test::Walk(a, text).empty()) << text;
}

}  // namespace
