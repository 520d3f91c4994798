// korvane_cm_S as the engine sees it: records, bulk sizes, the automaton, template
// networks with the sticker and taxi-sign sets, the readchar steps with the partner rule,
// the two trained network pairs and the character-model spacing check with its second
// chances.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(SModule, VersionAndRecords) {
  Module m("S");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.2.15 (built on Jul 16 2007 15:45:13)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "2");
  EXPECT_STREQ(build, "15");
  EXPECT_STREQ(description, "Swedish country module");
  // The Swedish module has no localized-character export.
  EXPECT_EQ(m.localized, nullptr);
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Sweden");
  EXPECT_STREQ(c.module_code, "S");
  ASSERT_EQ(c.series_count, 6);
  EXPECT_STREQ(c.series[1].id, "TAXI");
  EXPECT_STREQ(c.series[1].description, "taxi plates");
  ASSERT_EQ(c.font_count, 3);
  EXPECT_STREQ(c.fonts[2].id, "2002");
  EXPECT_STREQ(c.fonts[2].description, "S-2002");
  ASSERT_EQ(c.style_count, 17);
  for (int i = 0; i < 17; ++i) {
    const CmPlateStyle& p = c.styles[i];
    EXPECT_EQ(std::string(p.id), "P" + std::to_string(i + 1));
    EXPECT_EQ(p.rows, std::string(p.syntax).find('/') != std::string::npos ? 2 : 1) << p.id;
    EXPECT_STREQ(p.country_code, "S");
  }
  EXPECT_STREQ(c.styles[6].text_colour, "BLACK");
  EXPECT_STREQ(c.styles[6].background_colour, "YELLOW");
  EXPECT_STREQ(s.neural->description, "Original model + I");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNOPRSTUWXYZ");
  EXPECT_STREQ(s.readchar->description, "Swedish model");
  ASSERT_EQ(s.readchar->font_count, 3);
  EXPECT_STREQ(s.readchar->font_names[0], "S:1972");
  EXPECT_STREQ(s.readchar->font_names[2], "S:2002");
}

TEST(SModule, BulkSizesAreTheCataloguesSizes) {
  Module m("S");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{11, 85444, 46, 37}));
  EXPECT_EQ(m.Models().font->template_count, 750);
  EXPECT_EQ(cm_test::WeightInts(KORVANE_S_DATA "/neural.txt") +
                cm_test::WeightInts(KORVANE_S_DATA "/neural_second.txt"),
            10870);
}

// ---- Automaton ----

const std::vector<std::string> kLayouts = {"lldddl",    "llldddt",   "d[_]llll",  "llll[_]d",  "dd[_]llll",
                                           "lll[_]ddd", "lll[s]ddd", "llll[_]dd", "ddd[_]llll", "llll[_]ddd"};

TEST(SAutomaton, AcceptsExactlyItsLayouts) {
  Module m("S");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 37);
  cm_test::ExpectLayoutsReadAndWrongClassRefused(a, kLayouts, "KMABXZ", "1234567", '5', 'K');
  // Every reading of letters and digits up to seven characters is of a listed layout.
  for (int length = 1; length <= 7; ++length)
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::string input;
      for (int b = 0; b < length; ++b) input += (bits >> b & 1) ? 'K' : '5';
      for (std::string reading : cm_test::Walk(a, input)) {
        std::string layout;
        for (char ch : reading) layout += ch == 'K' ? 'l' : ch == '5' ? 'd' : ch;
        EXPECT_NE(std::find(kLayouts.begin(), kLayouts.end(), layout), kLayouts.end()) << reading;
      }
    }
  // 'Q' and 'V' are no classes of the automaton; the taxi sign is read only last.
  for (const char* text : {"ABQ123", "ABV123", "ABC123T", "ABCt123", "AB12345", "ABCDE12"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

// The reading of a syntax text: letters and digits in turn, a '#' at the end is the read
// taxi sign, blanks, '/' and a '#' between the groups are inserted marks.
std::string Input(const std::string& text, std::string* wrong) {
  std::string input;
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == 'L') input += "KMABXZ"[n++ % 6];
    else if (ch == 'D') input += "1234567"[n++ % 7];
    else if (ch == '#' && i + 1 == text.size()) input += 't';
  }
  *wrong = input;
  const size_t at = wrong->find_first_of("KMABXZ");
  (*wrong)[at] = '5';
  return input;
}

TEST(SAutomaton, EveryStylesSyntaxTextIsReadAndAWrongClassIsNot) {
  Module m("S");
  const CmSyntaxModel& a = *m.Models().syntax;
  const CmCountryInfo& c = *m.Models().country;
  int checked = 0;
  for (int i = 0; i < c.style_count; ++i) {
    const std::string syntax = c.styles[i].syntax;
    for (size_t at = 0; at <= syntax.size();) {
      const size_t end = std::min(syntax.find(", ", at), syntax.size());
      std::string wrong;
      const std::string input = Input(syntax.substr(at, end - at), &wrong);
      EXPECT_FALSE(cm_test::Walk(a, input).empty()) << c.styles[i].id << " " << input;
      // A digit for the first letter fits no layout.
      EXPECT_TRUE(cm_test::Walk(a, wrong).empty()) << c.styles[i].id << " " << wrong;
      at = end + 2;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 22);  // seventeen styles, the personalised one with six layouts
}

// ---- Template networks ----

TEST(SFontModel, ThreeTypefacesAndTheStickerAndTaxiSignSets) {
  Module m("S");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "S");
  EXPECT_STREQ(f.description, "Swedish font model ");
  EXPECT_EQ(f.normalised_height, 30);
  ASSERT_EQ(f.network_count, 36);
  ASSERT_EQ(f.set_count, 36);
  const std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int number = 0;
  for (int n = 0; n < 36; ++n) {
    const char ch = characters[n];
    EXPECT_EQ(f.networks[n].name, "MatchS" + characters.substr(n, 1));
    EXPECT_EQ(f.sets[n].name, "Set_" + characters.substr(n, 1));
    const int k = ch == 'I' ? 6 : ch == 'M' ? 24 : ch == 'Q' ? 102 : ch == 'V' ? 42 : 18;
    ASSERT_EQ(f.sets[n].template_count, k) << ch;
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, k);
    const int faces = k / 6;
    for (int t = 0; t < k; ++t) {
      EXPECT_EQ(f.sets[n].templates[t], number++);
      const CmTemplateInfo& info = d.infos[t];
      EXPECT_EQ(info.character, ch);
      EXPECT_EQ(info.b_value, 40);
      EXPECT_EQ(info.width_factor, 80 + 10 * (t / faces));  // factors ascending, faces within
      EXPECT_EQ(d.heights[t], 30);
      const std::string name = d.names[t];
      EXPECT_NE(name.find("_H30_"), std::string::npos) << name;
      EXPECT_NE(name.find("_b40_L2_R2_"), std::string::npos) << name;
      const std::string font = info.font_name;
      if (ch == 'Q' || ch == 'V') {
        EXPECT_EQ(font, (t % faces < 10 ? "V0" : "V1") + std::to_string(t % faces % 10)) << ch;
      } else if (ch == 'I') {
        EXPECT_EQ(font, "S_2002");
      } else {
        const char* faces_of[] = {"S_1972", "S_1994", "S_2002", "V00"};
        EXPECT_EQ(font, faces_of[t % faces]) << ch;
      }
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 750);
}

// ---- Readchar ----

struct Steps : cm_test::ReadcharSteps {
  Steps() : ReadcharSteps("S") {
    for (int k = 0; k < 3; ++k) *r.font_index_slots[k] = 10 + k;
  }
  std::string Classify(char symbol, int score) {
    Step();
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(request.operations[0].count, 2);
    EXPECT_STREQ(request.operations[0].model_code, "S");
    request.results[0].classes[0] = {symbol, score};
    request.results[0].classes[1] = {'8', 100};
    request.results[0].class_count = 2;
    Step();
    std::string sets;
    for (int i = 0; i < request.operation_count; ++i) {
      EXPECT_EQ(request.operations[i].kind, CM_READCHAR_MATCH);
      EXPECT_STREQ(request.operations[i].font_list, "");
      EXPECT_STREQ(request.operations[i].range_set, "DEFAULT_RANGES");
      sets += (i ? " " : "") + std::string(request.operations[i].character_set);
    }
    return sets;
  }
  void Answer(int op, char symbol, float score) {
    CmReadcharResult& res = request.results[op];
    res.candidate_count = score > 0;
    res.candidates[0] = {2, 0, 20, 29, score, 100 + op, symbol};
    res.template_height = 30;
  }
  std::string Outputs() {
    Step();
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    std::string s;
    for (int k = 0; k < state.alternative_count; ++k) {
      EXPECT_EQ(state.alternatives[k].font_index, 12);  // "S:2002"
      s += std::string(1, state.alternatives[k].output_symbol) + std::to_string(state.alternatives[k].output_score) +
           " ";
    }
    Step();
    EXPECT_EQ(request.operation_count, 0);
    return s;
  }
};

TEST(SReadchar, PartnersByTheSymbolAndTheScore) {
  struct Case {
    char symbol;
    int score;
    const char* sets;
  } cases[] = {{'O', 640, "Set_O Set_0"}, {'0', 900, "Set_0 Set_O"}, {'T', 900, "Set_T Set_V"},
               {'T', 500, "Set_T Set_V"}, {'K', 900, "Set_K"},       {'K', 751, "Set_K"},
               {'K', 750, "Set_K Set_Q"}, {'K', 700, "Set_K Set_Q"}, {'1', 300, "Set_1 Set_Q"}};
  for (const Case& c : cases) {
    Steps s;
    EXPECT_EQ(s.Classify(c.symbol, c.score), c.sets) << c.symbol << " " << c.score;
  }
}

TEST(SReadchar, TheBetterMatchFirstTheStickerAsSAndTheTaxiSignAsT) {
  struct Case {
    char symbol;
    int score;
    float own, partner;
    const char* outputs;
  } cases[] = {
      {'O', 640, 0.71f, 0.71f, "0640 O640 "},  // equal scores: the partner first
      {'O', 640, 0.80f, 0.71f, "O640 0640 "},
      {'K', 700, 0.60f, 0.90f, "s700 K700 "},  // a winning sticker template is output as 's'
      {'K', 700, 0.90f, 0.60f, "K700 s700 "},
      {'K', 700, 0.f, 0.90f, "s700 "},
      {'T', 820, 0.70f, 0.80f, "t820 T820 "},  // the taxi sign's templates stand for 't'
      {'K', 900, 0.90f, 0.f, "K900 "},
      {'K', 900, 0.f, 0.f, ""},
  };
  for (const Case& c : cases) {
    Steps s;
    const std::string sets = s.Classify(c.symbol, c.score);
    s.Answer(0, s.request.operations[0].character_set[4], c.own);
    if (s.request.operation_count == 2) s.Answer(1, s.request.operations[1].character_set[4], c.partner);
    EXPECT_EQ(s.Outputs(), c.outputs) << c.symbol << " " << sets;
  }
}

// ---- Trained networks ----

TEST(SNeural, CleanGlyphsAreReadTheIFromTheFirstPair) {
  Module m("S");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "LiberationSansNarrow-Bold", "RobotoCondensed-Bold"}, 717171, 3);
  EXPECT_TRUE(g.scores_in_range);
  // '0' and 'O' share one output; any other miss counts.
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!((g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0') || (g.wrong[at - 1] == '0' && g.wrong[at + 1] == 'O')))
      ++misses;
  EXPECT_LE(misses * 100, g.count * 2) << g.wrong;
  // The second pair has no output for 'I': its reading comes from the first pair.
  EXPECT_EQ(g.wrong.find("I>"), std::string::npos) << g.wrong;
}

// ---- Character-model spacing ----

// Model of a symbol in 1/10 mm: width, before, after.
struct ModelOf {
  int width, before, after;
};
ModelOf Model(char c) {
  switch (c) {
    case '1': return {200, 125, 175};
    case 'I': return {200, 150, 150};
    case 's': return {200, 170, 170};
    case 't': return {300, 170, 0};
    default: return {450, 60, 60};
  }
}

// A reading laid out exactly by the models, 1 box unit per 1/10 mm; '_' and 's' are unboxed
// marks unless listed in `boxed`.
std::vector<Item> Plate(const std::string& text, const std::string& boxed = "") {
  std::vector<Item> items;
  int x = 1000;
  for (size_t i = 0; i < text.size(); ++i) {
    const ModelOf m = Model(text[i]);
    if (i > 0) x += m.before;
    const bool box = (text[i] != '_' && text[i] != 's') || boxed.find(text[i]) != std::string::npos;
    items.push_back({text[i], box, x, x + m.width, 100, 800, 800});
    x += m.width + m.after;
  }
  return items;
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

int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(SSyntax, ReadingsLaidOutByTheModelsPassWithTheirPlateBox) {
  Module m("S");
  for (const char* text : {"ABC_123", "ABCs123", "AB123C", "ABC123t", "ABCD_12", "1_ABCD", "II1_111"}) {
    const std::vector<Item> items = Plate(text, "t");
    Reading r(items);
    ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1) << text;
    EXPECT_EQ(r.candidate.plate_box[0], items.front().left);
    EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
    EXPECT_EQ(r.candidate.plate_box[2], 100);
    EXPECT_EQ(r.candidate.plate_box[3], 800);
    EXPECT_EQ(r.Symbols(), text);
  }
  // An unboxed last item: the right end is the last box.
  std::vector<Item> items = Plate("ABC_123_");
  Reading r(items);
  ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[1], items[6].right);
}

TEST(SSyntax, WidthsCloseGapsAndGapsAcrossAMarkWithinTheirRanges) {
  Module m("S");
  // W is 450 units: close gaps -30 .. 35 % (nominal 117), across the mark -30 .. 60 % (688).
  struct Case {
    size_t item;
    int d;
    int kept;
  } cases[] = {{1, 140, 1}, {1, 170, 0}, {1, -100, 1}, {1, -160, 0},
               {4, 250, 1}, {4, 290, 0}, {4, -120, 1}, {4, -160, 0}};
  for (const Case& c : cases) EXPECT_EQ(Check(m, Moved(Plate("ABC_123"), c.item, c.d)), c.kept) << c.item << " " << c.d;
  // One character 150 units wider passes; 300 wider fails (W grows with it).
  for (const auto& [grow, kept] : std::vector<std::pair<int, int>>{{150, 1}, {300, 0}}) {
    std::vector<Item> items = Plate("ABCD_12");
    items[2].right += grow;
    EXPECT_EQ(Check(m, Moved(items, 3, grow)), kept) << grow;
  }
}

// Close gaps 90 units (20 % of W) narrower and the gap across the mark 225 (50 %) narrower.
std::vector<Item> Compressed(const std::string& text) {
  std::vector<Item> items = Plate(text);
  int shift = 0;
  for (size_t i = 1; i < items.size(); ++i) {
    if (!items[i].boxed) continue;
    shift += items[i - 1].boxed ? 90 : 225;
    items[i].left -= shift;
    items[i].right -= shift;
  }
  return items;
}

TEST(SSyntax, ThreeLettersAndThreeDigitsSetCloseHaveASecondChance) {
  Module m("S");
  EXPECT_EQ(Check(m, Compressed("ABC_123")), 1);
  // Whatever the widths: one character 300 units wider still passes.
  std::vector<Item> wide = Compressed("ABC_123");
  wide[2].right += 300;
  EXPECT_EQ(Check(m, Moved(wide, 3, 300)), 1);
  // Another layout set as close gets no second chance.
  EXPECT_EQ(Check(m, Compressed("ABCD_12")), 0);
  EXPECT_EQ(Check(m, Compressed("AB_1234")), 0);
  // Across the mark 80 % narrower is too close even for the second chance.
  std::vector<Item> closer = Compressed("ABC_123");
  EXPECT_EQ(Check(m, Moved(closer, 4, -135)), 0);
}

TEST(SSyntax, AReadingHoldingMabiPassesOnceMeasured) {
  Module m("S");
  EXPECT_EQ(Check(m, Moved(Plate("MABI_12"), 5, 900)), 1);
  EXPECT_EQ(Check(m, Moved(Plate("MABX_12"), 5, 900)), 0);
  // Boxes of no width cannot be measured: dropped, MABI or not.
  EXPECT_EQ(Check(m, {{'M', true, 100, 100, 0, 700, 800}, {'A', true, 200, 200, 0, 700, 800},
                      {'B', true, 300, 300, 0, 700, 800}, {'I', true, 400, 400, 0, 700, 800}}),
            0);
}

TEST(SSyntax, OnlyTheFirstOfTwoMarksEntersTheGap) {
  Module m("S");
  // Across 's' then '_': 60 + 170 + 200 + 170 + 60 = 660 tenths nominal (657 units at W 450).
  std::vector<Item> items = Plate("ABC123");
  items = Moved(items, 3, 700 - 120);
  items.insert(items.begin() + 3, {'s', false, 0, 0, 0, 0, 0});
  items.insert(items.begin() + 4, {'_', false, 0, 0, 0, 0, 0});
  EXPECT_EQ(Check(m, items), 1);
  // At the gap both marks' models would ask for (about 1230) it is too wide.
  EXPECT_EQ(Check(m, Moved(items, 5, 1230 - 700)), 0);
}

TEST(SSyntax, SingleCharactersAndUnmeasurableReadings) {
  Module m("S");
  EXPECT_EQ(Check(m, {{'A', true, 5000, 9000, 100, 800, 800}}), 1);  // only its width, against itself
  EXPECT_EQ(Check(m, {}), 0);
  EXPECT_EQ(Check(m, {{'_', false, 0, 0, 0, 0, 0}}), 0);
  EXPECT_EQ(Check(m, {{'A', true, 100, 100, 0, 700, 800}, {'B', true, 200, 200, 0, 700, 800}}), 0);
}

}  // namespace
