// korvane_cm_BG as the engine sees it: exports, records, automaton, readchar steps,
// the trained networks and the syntax-row check.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(BgModule, ExportsOnlyItsFourEntries) {
  Module m("BG");
  EXPECT_NE(m.initialize, nullptr);
  EXPECT_NE(m.finalize, nullptr);
  EXPECT_NE(m.version, nullptr);
  EXPECT_NE(m.localized, nullptr);
  for (const char* hidden : {"CmModuleInitialize", "CmCheckSyntaxRows", "_ZN12_GLOBAL__N_110g_cm_stateE"})
    EXPECT_EQ(::dlsym(m.handle(), hidden), nullptr) << hidden;
}

TEST(BgModule, VersionTextAndParts) {
  Module m("BG");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "5.0.8 (built on Mar 10 2009 17:37:52)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "5");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "8");
  EXPECT_STREQ(description, "Bulgaria country module");
}

TEST(BgModule, TwoInitialisationsInARowBothSucceed) {
  Module m("BG");
  const char* version = nullptr;
  const CmModelSet* models = nullptr;
  ASSERT_EQ(m.initialize("5.0.0", nullptr, &version, &models), 0);
  EXPECT_STREQ(version, "5.0.0");
  ASSERT_NE(models, nullptr);
  const char* version2 = "mine";
  const CmModelSet* models2 = nullptr;
  EXPECT_EQ(m.initialize("5.0.0", nullptr, &version2, &models2), 0);
  EXPECT_STREQ(version2, "mine");
  EXPECT_EQ(models2, nullptr);
  // After finalising, the same block at the same address comes back.
  EXPECT_EQ(m.finalize(), 0);
  ASSERT_EQ(m.initialize("anything", nullptr, &version2, &models2), 0);
  EXPECT_EQ(models2, models);
}

TEST(BgModule, LocalizedCharacters) {
  Module m("BG");
  uint16_t out = 0;
  EXPECT_EQ(m.localized('A', &out), 0);
  EXPECT_EQ(out, 0x41);
  EXPECT_EQ(m.localized(196, &out), 0);
  EXPECT_EQ(out, 0xC4);
  EXPECT_EQ(m.localized(0x1C4, &out), 0);
  EXPECT_EQ(out, 0xC4);
  EXPECT_EQ(m.localized('A', nullptr), 2);
}

TEST(BgModule, CountryRecordAndPlateStyles) {
  Module m("BG");
  const CmModelSet& s = m.Models();
  EXPECT_EQ(s.font, nullptr);
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "BG");
  EXPECT_STREQ(c.module_code, "BG");
  EXPECT_STREQ(c.plate_country_code, "BG");
  ASSERT_EQ(c.series_count, 1);
  EXPECT_STREQ(c.series[0].id, "NORMAL");
  EXPECT_STREQ(c.series[0].description, "normal series");
  ASSERT_EQ(c.font_count, 1);
  EXPECT_STREQ(c.fonts[0].id, "NORMAL");
  EXPECT_STREQ(c.fonts[0].description, "DUMMY-font1");
  struct Style {
    const char *id, *text, *background, *syntax;
    int width, height, rows, flag, picture_rows, picture_columns;
  } expected[] = {
      {"Passenger_standard_1", "BLACK", "WHITE", "ll_dddd_ll", 520, 110, 1, 1, 22, 98},
      {"Passenger_twoline_1", "BLACK", "WHITE", "ll_ll/dddd", 280, 200, 2, 1, 40, 56},
      {"Motorcycle_standard_1", "BLACK", "WHITE", "ll_ldddd", 199, 154, 2, 1, 31, 40},
      {"Trailer_standard_1", "BLACK", "WHITE", "ll_ll/dddd", 280, 200, 2, 1, 40, 56},
      {"Transit_standard_1", "BLACK", "WHITE", "ddd_l_ddd", 520, 110, 1, 0, 22, 98},
      {"Temporary_standard_1", "WHITE", "BLUE", "ll_dddd", -1, -1, 1, 1, 22, 98},
      {"Diplomatic_standard_1", "WHITE", "BLUE", "ll_dddd", 520, 110, 1, 1, 22, 98},
      {"Military_standard_1", "RED", "WHITE", "ll_ddddd", -1, -1, 1, 1, 22, 98},
      {"Military_twoline_1", "RED", "WHITE", "ll_ddddd", -1, -1, 2, 1, 40, 56},
  };
  ASSERT_EQ(c.style_count, 9);
  for (int i = 0; i < 9; ++i) {
    const CmPlateStyle& p = c.styles[i];
    const Style& e = expected[i];
    EXPECT_STREQ(p.id, e.id);
    EXPECT_EQ(std::string(p.description).rfind(std::string(":") + e.id + ":", 0), 0u) << p.description;
    EXPECT_STREQ(p.country_code, "BG");
    EXPECT_STREQ(p.series_id, "NORMAL");
    EXPECT_STREQ(p.font_id, "NORMAL");
    EXPECT_STREQ(p.text_colour, e.text);
    EXPECT_STREQ(p.background_colour, e.background);
    EXPECT_STREQ(p.syntax, e.syntax);
    EXPECT_STREQ(p.mounting, "FRONT_AND_REAR");
    EXPECT_EQ(p.width_mm, e.width);
    EXPECT_EQ(p.height_mm, e.height);
    EXPECT_EQ(p.rows, e.rows);
    EXPECT_EQ(p.flag, e.flag);
    ASSERT_NE(p.images[0], nullptr);
    EXPECT_EQ(p.images[1], nullptr);
    EXPECT_EQ(p.images[2], nullptr);
    const CmPlateImage& picture = *p.images[0];
    EXPECT_EQ(picture.rows, e.picture_rows);
    EXPECT_EQ(picture.columns, e.picture_columns);
    EXPECT_NE(picture.colour, 0);
    const std::vector<uint8_t> bytes = cm_test::DecodeBase64(picture.base64);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(3 * picture.rows * picture.columns));
  }
  EXPECT_STREQ(c.styles[0].description, ":Passenger_standard_1:Standard passenger plate");
  EXPECT_STREQ(c.styles[8].description,
               ":Military_twoline_1:-Military vehicle plate - two-line plate with irregular shape");
}

TEST(BgModule, NeuralAndReadcharRecords) {
  Module m("BG");
  const CmModelSet& s = m.Models();
  EXPECT_STREQ(s.neural->code, "BG");
  EXPECT_STREQ(s.neural->description,
               "Neural omni-font model based on features F12 and F13. The networks are trained on characters from "
               "B/D/NL.");
  EXPECT_STREQ(s.neural->labels, "0,1,2,3,4,5,6,7,8,9,A,B,C,E,H,K,M,O,P,T,X,Y");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCEHKMOPTXY");
  EXPECT_STREQ(s.readchar->code, "BG");
  EXPECT_STREQ(s.readchar->description, " readchar model");
  ASSERT_EQ(s.readchar->font_count, 1);
  EXPECT_STREQ(s.readchar->font_names[0], "BG:NORMAL");
  ASSERT_NE(s.readchar->font_index_slots[0], nullptr);
}

TEST(BgModule, ReadcharIsSinglePassWithTheEnginesFontIndex) {
  Module m("BG");
  const CmModelSet& s = m.Models();
  *s.readchar->font_index_slots[0] = 41;  // as the engine registers the font name
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  ASSERT_EQ(request.operation_count, 1);
  EXPECT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
  EXPECT_EQ(request.operations[0].count, 1);
  EXPECT_STREQ(request.operations[0].model_code, s.neural->code);
  request.results[0].classes[0] = {'K', 777};
  request.results[0].class_count = 1;
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT);
  ASSERT_EQ(state.alternative_count, 1);
  EXPECT_EQ(state.alternatives[0].output_symbol, 'K');
  EXPECT_EQ(state.alternatives[0].output_score, 777);
  EXPECT_EQ(state.alternatives[0].font_index, 41);
  ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
  EXPECT_EQ(request.operation_count, 0);
}

// The letter 'O' of the plates has the digit's shape: a '0' is also offered as 'O' with the
// same score; no other class gets a second output.
TEST(BgModule, AZeroIsAlsoOfferedAsTheLetterO) {
  const struct {
    char best, second;
    const char* outputs;
  } cases[] = {{'0', 'D', "0O"}, {'O', '0', "O"}, {'8', '0', "8"}, {'C', 'O', "C"}};
  for (const auto& k : cases) {
    Module m("BG");
    const CmModelSet& s = m.Models();
    *s.readchar->font_index_slots[0] = 3;
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    request.results[0].classes[0] = {k.best, 870};
    request.results[0].classes[1] = {k.second, 120};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    std::string outputs;
    for (int i = 0; i < state.alternative_count; ++i) {
      outputs += static_cast<char>(state.alternatives[i].output_symbol);
      EXPECT_EQ(state.alternatives[i].output_score, 870) << k.best;
      EXPECT_EQ(state.alternatives[i].font_index, 3) << k.best;
    }
    EXPECT_EQ(outputs, k.outputs) << k.best;
  }
}

// ---- Syntax automaton ----

TEST(BgAutomaton, SizesAndCharacterMap) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  EXPECT_EQ(a.reserved0, 0);
  EXPECT_EQ(a.reserved1, 0);
  ASSERT_EQ(a.class_count, 24);
  EXPECT_EQ(cm_test::StateCount(a), 40);
  EXPECT_EQ(cm_test::AcceptingCount(a), 2);
  const std::string alphabet = "-0123456789ABCEHKMOPTXY_";  // ascending codes
  for (int code = 0; code < 256; ++code) {
    const size_t at = alphabet.find(static_cast<char>(code));
    const int expected = code == 255 ? 0 : (code != 0 && at != std::string::npos) ? static_cast<int>(at) : -1;
    EXPECT_EQ(a.char_map[code], expected) << code;
  }
  // Cells: unread words as the tables hold them; empty cells fully empty.
  for (int i = 0; i < 40 * 24; ++i) {
    const CmSyntaxTransition& t = a.transitions[i];
    EXPECT_EQ(t.unused[0], -1);
    EXPECT_EQ(t.unused[1], 77);
    EXPECT_EQ(t.value, -1);
    if (t.next_state < 0) {
      EXPECT_EQ(t.consumes, -1);
      EXPECT_EQ(t.kind, -1);
      EXPECT_EQ(t.weight, 0);
    } else {
      EXPECT_TRUE(t.kind == 2 || t.kind == 4);
    }
  }
}

TEST(BgAutomaton, EveryLayoutIsAcceptedWithItsInsertedMarks) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  const std::vector<std::string> one = {"A", "B", "C", "E", "H", "K", "M", "P", "T", "X", "Y"};
  const std::vector<std::string> two = {"BH", "BP", "BT", "CA", "CC", "CH", "CM", "CO", "CT",
                                        "EB", "EH", "KH", "OB", "PA", "PB", "PK", "PP", "TX"};
  const std::string letters = "ABCEHKMOPTXY";
  int checked = 0;
  for (const auto* prefixes : {&one, &two})
    for (const std::string& prefix : *prefixes)
      for (size_t i = 0; i < letters.size(); ++i) {
        const std::string digits = std::to_string(1000 + 739 * (checked % 12));
        const std::string series1(1, letters[i]);
        const std::string series2 = series1 + letters[(i * 5 + 3) % letters.size()];
        const char mark = prefix.size() == 1 ? '-' : '_';
        for (const std::string& series : {series1, series2}) {
          const std::vector<std::string> found = cm_test::Walk(a, prefix + digits + series);
          const std::string expected =
              prefix + "[" + mark + "]" + digits + "[" + (series.size() == 1 ? '-' : '_') + "]" + series;
          ASSERT_EQ(found, std::vector<std::string>{expected}) << prefix + digits + series;
          ++checked;
        }
      }
  EXPECT_EQ(checked, 29 * 12 * 2);
}

TEST(BgAutomaton, NearMissesAreRejected) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (const char* text : {"", "CA", "CA123", "CA123AB", "CA12345AB", "CA1234ABC", "OA1234AB", "O1234AB",
                           "CA1234A1", "CA1234AD", "Q1234AB", "CAB1234A", "1234CAAB", "CA-1234-AB", "ca1234ab",
                           "BB1234AB", "TT1234A", "OA1234", "CAABC1234", "CAAB123", "CAAB12345", "12A3456",
                           "123AB456", "123Q456", "1234A567", "CA12345",
                           "BA123456", "BA1234A"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

// The square plates read their upper line (prefix and series) before the digits; the
// prefix-and-number plates and the transit plates read as they stand. Three letters over
// the digits part either way (a prefix of one or two letters), and so does a prefix of two
// letters before the digits alone.
TEST(BgAutomaton, SquareShortAndTransitLayouts) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  const struct {
    const char* text;
    std::set<std::string> walked;
  } cases[] = {{"CAAB1234", {"CA[_]AB1234"}},
               {"CAB1234", {"CA[-]B1234", "C[-]AB1234"}},
               {"PEK5678", {"P[-]EK5678"}},
               {"AX0001", {"A[-]X0001"}},
               {"CT1234", {"CT[_]1234", "C[-]T1234"}},
               {"EB1234", {"EB[_]1234", "E[-]B1234"}},
               {"C1234", {"C[-]1234"}},
               {"123T456", {"123T456"}},
               {"900O000", {"900O000"}},
               {"BA12345", {"BA[_]12345", "BA12345"}}};
  for (const auto& k : cases) {
    const std::vector<std::string> found = cm_test::Walk(a, k.text);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), k.walked) << k.text;
    EXPECT_EQ(found.size(), k.walked.size()) << k.text;
  }
}

// ---- Trained networks ----

TEST(BgNeural, CleanGlyphsAreRead) {
  Module m("BG");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "LiberationSans-Bold"}, 424242, 3);
  ASSERT_EQ(g.count, static_cast<int>(std::string(m.Models().neural->class_string).size()) * 9);
  EXPECT_TRUE(g.scores_in_range);
  // Only '0' and 'O' may trade places now and then.
  EXPECT_GE(g.correct * 100, g.count * 97) << g.wrong;
}

// ---- Syntax rows and geometry ----

// A one-line reading of "CA 1234 AB" laid out exactly as row 0's model, at 100 box
// units per millimetre, left edge of the characters at 10000.
std::vector<Item> StandardPlate(int confidence = 800) {
  const int top = 1000, bottom = 8500;
  return {{'C', true, 10000, 14700, top, bottom, confidence},  {'A', true, 15400, 20100, top, bottom, confidence},
          {'_', false, 0, 0, 0, 0, 0},                         {'1', true, 23400, 25700, top, bottom, confidence},
          {'2', true, 27400, 31700, top, bottom, confidence},  {'3', true, 32400, 36700, top, bottom, confidence},
          {'4', true, 37400, 41700, top, bottom, confidence},  {'_', false, 0, 0, 0, 0, 0},
          {'A', true, 44000, 48700, top, bottom, confidence},  {'B', true, 49400, 54100, top, bottom, confidence}};
}

void Edges(Reading* r, int left, int right, int left_confidence = 1000, int right_confidence = 1000) {
  r->area.left_edge = left;
  r->area.right_edge = right;
  r->area.left_edge_confidence = left_confidence;
  r->area.right_edge_confidence = right_confidence;
}

// Widens item i about its centre.
std::vector<Item> Widened(std::vector<Item> items, int i, int width) {
  const int centre = (items[i].left + items[i].right) / 2;
  items[i].left = centre - width / 2;
  items[i].right = items[i].left + width;
  return items;
}

TEST(BgSyntax, AStandardPlateIsKeptWithItsPlateBox) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading r(StandardPlate());
  Edges(&r, 60, 580);
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 10000);
  EXPECT_EQ(r.candidate.plate_box[1], 54100);
  EXPECT_EQ(r.candidate.plate_box[2], 1000);
  EXPECT_EQ(r.candidate.plate_box[3], 8500);
  EXPECT_EQ(r.Symbols(), "CA_1234_AB");
  for (int i : {0, 1, 3, 4, 5, 6, 8, 9}) EXPECT_EQ(r.At(i).confidence, 800) << i;
  EXPECT_EQ(r.At(2).confidence, 0);  // items without a box end at 0
}

TEST(BgSyntax, WideCharacters) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  struct Case {
    int item, width;
    int kept;
    char symbol;
  } cases[] = {
      {4, 6500, 0, '2'},   // more than half a digit too wide: the row fails
      {4, 8700, 1, '#'},   // more than twice as wide: marked, the row stands
      {3, 8970, 1, '1'},   // a '1' 3.9 times its width passes unmarked
      {3, 9430, 1, '#'},   // at 4.1 times it is marked
  };
  for (const Case& c : cases) {
    Reading r(Widened(StandardPlate(), c.item, c.width));
    Edges(&r, 60, 580);
    ASSERT_EQ(a.check(&r.candidate), c.kept) << c.width;
    if (!c.kept) continue;
    EXPECT_EQ(r.At(c.item).symbol, c.symbol) << c.width;
    if (c.symbol == '#') {
      EXPECT_EQ(r.At(c.item).confidence, 0);
    }
  }
}

TEST(BgSyntax, AnUncertainPlateEdgeCostsEveryCharacterFifty) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (int confidence : {899, 900}) {
    Reading r(StandardPlate());
    Edges(&r, 60, 580, confidence, 1000);
    ASSERT_EQ(a.check(&r.candidate), 1);
    EXPECT_EQ(r.At(0).confidence, confidence < 900 ? 750 : 800);
    EXPECT_EQ(r.At(9).confidence, confidence < 900 ? 750 : 800);
    EXPECT_EQ(r.At(7).confidence, 0);
  }
}

TEST(BgSyntax, APlateWiderThanItsStyleLosesTwoHundred) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  // With both edges found the plate may be 15 % wider than 520 mm: 598 mm.
  for (auto [right_edge, expected] : {std::pair{662, 600}, std::pair{651, 800}}) {
    Reading r(StandardPlate());
    Edges(&r, 60, right_edge);
    ASSERT_EQ(a.check(&r.candidate), 1);
    EXPECT_EQ(r.At(4).confidence, expected) << right_edge;
  }
}

TEST(BgSyntax, AMisplacedCharacterLosesAPenaltyWithItsNeighbour) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  std::vector<Item> items = StandardPlate();
  items[5].left += 1000;  // '3' 10 mm to the right of its model place
  items[5].right += 1000;
  Reading r(items);
  Edges(&r, 60, 580);
  ASSERT_EQ(a.check(&r.candidate), 1);
  // Ten list items: 1000 / 10 = 100 off each side of both pairs the '3' belongs to.
  EXPECT_EQ(r.At(5).confidence, 600);
  EXPECT_EQ(r.At(4).confidence, 700);
  EXPECT_EQ(r.At(6).confidence, 700);
  EXPECT_EQ(r.At(0).confidence, 800);
}

TEST(BgSyntax, ReadingsOfNoRowAreDropped) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  std::vector<Item> items = StandardPlate();
  items[9].symbol = '7';  // "CA_1234_A7"
  Reading r(items);
  Edges(&r, 60, 580);
  EXPECT_EQ(a.check(&r.candidate), 0);
}

TEST(BgSyntax, ListItemsOutsideThePositionsOrBoxesCountAsMissing) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading stray_position(StandardPlate());
  Edges(&stray_position, 60, 580);
  stray_position.candidate.list[2] = 60;  // no such position
  EXPECT_EQ(a.check(&stray_position.candidate), 0);
  Reading stray_box(StandardPlate());
  Edges(&stray_box, 60, 580);
  stray_box.candidate.positions[0].box_index = 99;  // no such box: 'C' reads as an unboxed mark
  EXPECT_EQ(a.check(&stray_box.candidate), 0);
}

// "CA AB" over "1234", laid out as row 2's model (two lines, 280 mm).
// "CA AB" over "1234": the digits in places of 56.5 mm (6.75 mm either side), the '1' centred
// in its place; `one_shift` moves the '1' left, away from the digit after it.
std::vector<Item> SquarePlate(int one_shift = 0) {
  return {{'C', true, 10000, 14700, 1000, 8500, 800},
          {'A', true, 15200, 19900, 1000, 8500, 800},
          {'_', false, 0, 0, 0, 0, 0},
          {'A', true, 21400, 26100, 1000, 8500, 800},
          {'B', true, 26600, 31300, 1000, 8500, 800},
          {'1', true, 11000 - one_shift, 13300 - one_shift, 16000, 23500, 800},
          {'2', true, 15650, 19950, 16000, 23500, 800},
          {'3', true, 21300, 25600, 16000, 23500, 800},
          {'4', true, 26950, 31250, 16000, 23500, 800}};
}

// "BA 12345" on one line as the standard plates, and "BA" centred over "12345" as the square
// plates set their lines.
std::vector<Item> MilitaryPlate(bool two_lines) {
  if (!two_lines)
    return {{'B', true, 10000, 14700, 1000, 8500, 800}, {'A', true, 15400, 20100, 1000, 8500, 800},
            {'_', false, 0, 0, 0, 0, 0},                {'1', true, 23400, 25700, 1000, 8500, 800},
            {'2', true, 27400, 31700, 1000, 8500, 800}, {'3', true, 32400, 36700, 1000, 8500, 800},
            {'4', true, 37400, 41700, 1000, 8500, 800}, {'5', true, 42400, 46700, 1000, 8500, 800}};
  return {{'B', true, 19000, 23700, 1000, 8500, 800},   {'A', true, 24200, 28900, 1000, 8500, 800},
          {'1', true, 11000, 13300, 16000, 23500, 800}, {'2', true, 15650, 19950, 16000, 23500, 800},
          {'3', true, 21300, 25600, 16000, 23500, 800}, {'4', true, 26950, 31250, 16000, 23500, 800},
          {'5', true, 32600, 36900, 16000, 23500, 800}};
}

// Five digits after the letters: kept on the plate of their lines, as "BA_12345" or
// "BA/12345"; the one-line reading on a two-line area finds no lower line, the two-line
// reading on a one-line area fits no row, and a misplaced '1' still rejects.
TEST(BgSyntax, MilitaryPlatesOfOneAndTwoLines) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  const struct {
    bool two_line_plate;
    int area_rows;  // 1: a two-line area, 2: one line
    int one_shift;
    int kept;
    const char* symbols;
  } cases[] = {{false, 2, 0, 1, "BA_12345"}, {true, 1, 0, 1, "BA/12345"}, {false, 1, 0, 0, nullptr},
               {true, 2, 0, 0, nullptr},     {false, 2, 1500, 0, nullptr}, {true, 1, 1500, 0, nullptr}};
  for (const auto& k : cases) {
    std::vector<Item> items = MilitaryPlate(k.two_line_plate);
    for (Item& i : items)
      if (i.symbol == '1') i.left -= k.one_shift, i.right -= k.one_shift;
    Reading r(items, k.area_rows);
    Edges(&r, 60, k.two_line_plate ? 380 : 480);
    EXPECT_EQ(a.check(&r.candidate), k.kept) << k.two_line_plate << " " << k.area_rows << " " << k.one_shift;
    if (k.symbols) EXPECT_EQ(r.Symbols(), k.symbols);
  }
}

// A '1' stands in a digit's place: one set 10 mm or more off it rejects the row ('1' pairs are
// rigid), one set in a 90 mm place (16.75 mm off) as well.
TEST(BgSyntax, ASquarePlatesOneStandsInADigitsPlace) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  for (const auto& [shift, kept] : {std::pair{0, 1}, {300, 1}, {-300, 1}, {1000, 0}, {1675, 0}}) {
    Reading r(SquarePlate(shift), 1);
    Edges(&r, 60, 330);
    EXPECT_EQ(a.check(&r.candidate), kept) << shift;
  }
}

TEST(BgSyntax, ATwoLinePlateGetsARowBreakBeforeItsLowerLine) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading r(SquarePlate(), 1);
  Edges(&r, 60, 330);
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.Symbols(), "CA_AB/1234");
  EXPECT_EQ(r.candidate.position_count, 10);
  EXPECT_EQ(r.At(5).box_index, -1);
  EXPECT_EQ(r.candidate.plate_box[0], 10000);
  EXPECT_EQ(r.candidate.plate_box[1], 31300);
  EXPECT_EQ(r.candidate.plate_box[2], 1000);
  EXPECT_EQ(r.candidate.plate_box[3], 23500);
}

TEST(BgSyntax, TwoLineAreasWithoutALowerLineOrWithoutRoomAreDropped) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading one_line(StandardPlate(), 1);
  Edges(&one_line, 60, 580);
  EXPECT_EQ(a.check(&one_line.candidate), 0);
  std::vector<Item> many;
  for (int i = 0; i < 20; ++i)
    many.push_back({i < 10 ? 'A' : '1', true, 1000 * i, 1000 * i + 800, i < 10 ? 0 : 9000, i < 10 ? 8000 : 17000, 800});
  Reading full(many, 1);
  EXPECT_EQ(a.check(&full.candidate), 0);
  EXPECT_EQ(full.candidate.list_count, 20);
  // On a one-line area the same square reading has no row break and fits no row.
  Reading flat(SquarePlate(), 2);
  EXPECT_EQ(a.check(&flat.candidate), 0);
}

// The small two-line plate's row reads "ll-l/dddd|l-l/dddd": its second alternative is one
// two-line layout, not the two fragments "l-l" and "dddd". Four digits laid out as that row's
// model, on one line, fit no row.
TEST(BgSyntax, TheSmallTwoLineRowHoldsNoFragments) {
  Module m("BG");
  const CmSyntaxModel& a = *m.Models().syntax;
  std::vector<Item> digits;
  for (int i = 0; i < 4; ++i) digits.push_back({static_cast<char>('2' + i), true, 10000 + 2320 * i, 11720 + 2320 * i, 1000, 4000, 800});
  Reading r(digits);
  Edges(&r, 97, 190);
  EXPECT_EQ(a.check(&r.candidate), 0);
  Reading pair({{'A', true, 10000, 11880, 1000, 4000, 800}, {'-', false, 0, 0, 0, 0, 0},
                {'B', true, 15560, 17440, 1000, 4000, 800}});
  Edges(&pair, 97, 175);
  EXPECT_EQ(a.check(&pair.candidate), 0);
}

}  // namespace
