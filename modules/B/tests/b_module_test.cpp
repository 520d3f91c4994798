// korvane_cm_B as the engine sees it: records, bulk sizes, the automaton, template
// networks, the readchar steps with the partner sets, the trained networks and the
// layout rows of widths and gaps.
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

TEST(BModule, VersionAndRecords) {
  Module m("B");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "5.0.12 (built on Feb  5 2009 13:48:43)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "5");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "12");
  EXPECT_STREQ(description, "Belgian country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Belgium");
  ASSERT_EQ(c.series_count, 10);
  EXPECT_STREQ(c.series[9].id, "OFFICIAL");
  ASSERT_EQ(c.font_count, 2);
  EXPECT_STREQ(c.fonts[1].description, "B-font-EUROSTYLE");
  ASSERT_EQ(c.style_count, 24);
  EXPECT_STREQ(c.styles[0].id, "Passenger_standard_1");
  EXPECT_STREQ(c.styles[21].id, "Motorcycle_standard_1");
  EXPECT_STREQ(c.styles[23].id, "Military_trailer_1");
  for (int i = 0; i < 24; ++i) {
    const CmPlateStyle& p = c.styles[i];
    ASSERT_NE(p.images[0], nullptr) << p.id;
    EXPECT_EQ(p.images[1], nullptr);
    // Descriptions carry the style id between colons.
    EXPECT_EQ(std::string(p.description).rfind(":" + std::string(p.id) + ":", 0), 0u) << p.description;
  }
  EXPECT_EQ(c.styles[21].images[0]->rows, 35);
  EXPECT_EQ(c.styles[21].images[0]->columns, 28);
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ");
  EXPECT_STREQ(s.readchar->description, "Belgian model");
  ASSERT_EQ(s.readchar->font_count, 3);
  EXPECT_STREQ(s.readchar->font_names[2], "B:FRONT_MS");
}

TEST(BModule, BulkSizesAreTheCataloguesSizes) {
  Module m("B");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{24, 141992, 47, 38}));
  EXPECT_EQ(m.Models().font->template_count, 474);
}

// ---- Automaton ----

const std::vector<std::string> kLayouts = {"dddddd",   "ddd.ll",   "dddd.l",   "l.dddd",  "ll.ddd",
                                           "ddd-lll",  "lll-ddd",  "d.l.ddd",  "d.ll.dd", "dd.l.dd",
                                           "dd.ll.d",  "ddd.l.d",  "l.ddd.l"};


TEST(BAutomaton, AcceptsExactlyItsLayouts) {
  Module m("B");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 38);
  cm_test::ExpectAcceptsExactlyLayouts(a, 'G', '6', 8, kLayouts);
  // A plate's syntax text reads: every style's layouts are accepted.
  const CmCountryInfo& c = *m.Models().country;
  for (int i = 0; i < c.style_count; ++i) {
    const std::string syntax = c.styles[i].syntax;
    for (size_t at = 0; at <= syntax.size();) {
      const size_t end = std::min(syntax.find(", ", at), syntax.size());
      std::string layout = syntax.substr(at, end - at), input;
      std::replace(layout.begin(), layout.end(), '/', '.');
      for (char ch : layout)
        if (ch == 'l' || ch == 'd') input += ch == 'l' ? 'K' : '3';
      bool found = false;
      for (const std::string& reading : cm_test::Walk(a, input))
        found = found || cm_test::LayoutPattern(reading) == layout;
      EXPECT_TRUE(found) << c.styles[i].id << " " << layout;
      at = end + 2;
    }
  }
}

// ---- Template networks ----

TEST(BFontModel, TwoTypefacesThreeForTheWideDigitsAndLettersFourForH) {
  Module m("B");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.description, "B model containing: B_NORMAL");
  ASSERT_EQ(f.network_count, 36);
  const std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int number = 0;
  for (int n = 0; n < 36; ++n) {
    const char ch = characters[n];
    const int fonts = ch == 'H' ? 4 : std::string("345MW").find(ch) != std::string::npos ? 3 : 2;
    EXPECT_EQ(f.networks[n].name, "MatchB" + characters.substr(n, 1));
    ASSERT_EQ(f.sets[n].template_count, 6 * fonts) << ch;
    number += 6 * fonts;
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    const char* names[] = {"B_NORMAL", "B_EUROSTYLE", "B_FRONT_MS", "B_NORMAL_H"};
    for (int k = 0; k < d.template_count; ++k) {
      EXPECT_STREQ(d.infos[k].font_name, names[k % fonts]);
      EXPECT_EQ(d.infos[k].width_factor, 80 + 10 * (k / fonts));
      EXPECT_GE(d.widths[k], 40);
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 474);
}

// ---- Readchar ----

TEST(BReadchar, SixAndGAreMatchedAgainstEachOtherWithTheWholeModel) {
  struct Case {
    char symbol;
    const char* sets;
    std::vector<std::pair<char, float>> own, partner;
    const char* outputs;
  } cases[] = {{'6', "Set_6 Set_G", {{'6', 0.7f}}, {{'G', 0.8f}}, "G700 6700 "},
               {'G', "Set_G Set_6", {{'G', 0.8f}}, {}, "G700 "},
               {'G', "Set_G Set_6", {}, {{'6', 0.8f}}, "6700 "},
               {'B', "Set_B", {{'B', 0.8f}}, {}, "B700 "}};
  for (const Case& c : cases) {
    Module m("B");
    const CmReadcharModel& r = *m.Models().readchar;
    *r.font_index_slots[0] = 2;
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    r.step(&state, &context, &request);
    EXPECT_EQ(request.operations[0].count, 1);
    request.results[0].classes[0] = {c.symbol, 700};
    request.results[0].class_count = 1;
    r.step(&state, &context, &request);
    std::string sets;
    for (int i = 0; i < request.operation_count; ++i) {
      // The typeface list is longer than the field; the empty list selects the same templates.
      EXPECT_STREQ(request.operations[i].font_list, "");
      sets += (i ? " " : "") + std::string(request.operations[i].character_set);
    }
    EXPECT_EQ(sets, c.sets);
    for (int op = 0; op < 2; ++op) {
      const auto& found = op == 0 ? c.own : c.partner;
      request.results[op].candidate_count = static_cast<int32_t>(found.size());
      for (size_t i = 0; i < found.size(); ++i)
        request.results[op].candidates[i] = {0, 0, 20, 29, found[i].second, op, found[i].first};
    }
    r.step(&state, &context, &request);
    std::string outputs;
    for (int k = 0; k < state.alternative_count; ++k) {
      outputs += std::string(1, state.alternatives[k].output_symbol) +
                 std::to_string(state.alternatives[k].output_score) + " ";
      EXPECT_EQ(state.alternatives[k].font_index, 2);
    }
    EXPECT_EQ(outputs, c.outputs) << c.symbol;
  }
}

TEST(BNeural, CleanGlyphsAreRead) {
  Module m("B");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "LiberationSansNarrow-Bold", "RobotoCondensed-Bold"}, 313131, 3);
  EXPECT_TRUE(g.scores_in_range);
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

// ---- Layout rows ----

// A reading laid out by widths and gaps in box units: each character `width` wide
// ('1' as given), `close` between neighbours, `spaced` across a mark.
std::vector<Item> Plate(const std::string& text, int width, int close, int spaced, int second_close = -1) {
  std::vector<Item> items;
  int x = 1000, closes = 0;
  bool after_mark = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '-' || ch == '.') {
      items.push_back({ch, false, 0, 0, 0, 0, 0});
      after_mark = true;
      continue;
    }
    if (i > 0) {
      if (after_mark)
        x += spaced;
      else
        x += ++closes == 2 && second_close >= 0 ? second_close : close;
    }
    after_mark = false;
    items.push_back({ch, true, x, x + width, 100, 900, 800});
    x += width;
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(BSyntax, ARowThatFailsHandsOnToTheNextFittingRow) {
  Module m("B");
  // Table 3 at W = 100: close gaps 150 nominal, 300 across the point. Row 3 allows
  // -30 % .. 30 % on close gaps, row 4 -50 % .. 35 %.
  EXPECT_EQ(Check(m, Plate("ABC.234", 350, 150, 300)), 1);
  EXPECT_EQ(Check(m, Plate("ABC.234", 350, 100, 300)), 1);  // -33 %: only row 4
  EXPECT_EQ(Check(m, Plate("ABC.234", 350, 70, 300)), 0);   // -53 %: neither
  EXPECT_EQ(Check(m, Plate("ABC.234", 350, 210, 300)), 0);  // +40 %: neither
  Reading r(Plate("ABC.234", 350, 150, 300));
  ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 1000);
  EXPECT_EQ(r.candidate.plate_box[1], 1000 + 6 * 350 + 4 * 150 + 300);
  EXPECT_EQ(r.candidate.plate_box[2], 100);
  EXPECT_EQ(r.candidate.plate_box[3], 900);
}

TEST(BSyntax, AGInThirdPlaceMayNotStandFarFromItsNeighbour) {
  Module m("B");
  // Table 1 at W = 100: close gaps 232 nominal, -120 % .. 120 %; both gaps in range.
  EXPECT_EQ(Check(m, Plate("ABC-234", 450, 200, 465, 320)), 1);
  EXPECT_EQ(Check(m, Plate("ABG-234", 450, 200, 465, 320)), 0);  // 320 > 1.5 x 200
  EXPECT_EQ(Check(m, Plate("ABG-234", 450, 200, 465, 300)), 1);  // 300 = 1.5 x 200
}

// The '1' of the narrow model is a bare stroke; the flagged '1' of other cuts is as wide as
// a digit. A reading that fails with the narrow model is measured with its '1' as a digit.
TEST(BSyntax, AOneAsWideAsADigitIsMeasuredAsADigit) {
  Module m("B");
  // Table 1 at W = 100: letters and digits 450, '1' 255 with 85 before and 110 after it.
  // Close gaps at the row's model: 232 on the passenger rows, 150 on the six digits.
  auto with_ones = [](const std::string& text, int one_width) {
    std::vector<Item> items = Plate(text, 450, text.size() == 6 ? 150 : 232, 465);
    int shift = 0;
    for (Item& i : items) {
      if (!i.boxed) continue;
      i.left += shift, i.right += shift;
      if (i.symbol == '1') {
        shift += one_width - 450;
        i.right = i.left + one_width;
      }
    }
    return items;
  };
  struct Case {
    std::string text;
    int one_width;
    int kept;
  } cases[] = {
      {"ABC-123", 450, 1}, {"314-AUP", 450, 1}, {"ABC-111", 450, 1}, {"708817", 450, 1},
      {"ABC-123", 255, 1},  // the narrow '1' still stands
      {"ABC-123", 700, 0},  // wider than a digit: neither model
      {"ABC-234", 450, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(m, with_ones(c.text, c.one_width)), c.kept) << c.text << " " << c.one_width;
  // A letter measured as a digit gains nothing: a narrow 'B' fails with or without a '1'.
  std::vector<Item> narrow = with_ones("ABC-123", 450);
  narrow[1].right = narrow[1].left + 200;
  EXPECT_EQ(Check(m, narrow), 0);
}

// The motorcycle plate: a letter over four digits, the point inserted between the lines.
TEST(BSyntax, AMotorcycleLetterStandsOverItsFourDigits) {
  Module m("B");
  // Digits 450 wide, 150 apart (the six digits' close model), 1000 to 1800 high; the
  // letter 500 wide over the middle of their span.
  auto plate = [](int letter_left, int letter_top, int letter_bottom, int gap) {
    std::vector<Item> items = {{'H', true, letter_left, letter_left + 500, letter_top, letter_bottom, 800},
                               {'.', false, 0, 0, 0, 0, 0}};
    int x = 1000;
    for (char d : std::string("5438")) {
      items.push_back({d, true, x, x + 450, 1000, 1800, 800});
      x += 450 + gap;
    }
    return items;
  };
  struct Case {
    const char* what;
    int letter_left, letter_top, letter_bottom, gap, kept;
  } cases[] = {
      {"letter over the digits", 1800, 100, 900, 150, 1},
      {"close digits", 1700, 100, 900, 20, 1},
      {"letter over the first digit", 1000, 100, 900, 150, 1},
      {"letter touching the digits' rows", 1800, 200, 1000, 150, 0},
      {"letter beside the digits", 3200, 100, 900, 150, 0},
      {"letter half the digits' height", 1800, 500, 900, 150, 0},
      {"letter half as tall again", 1800, -300, 900, 150, 0},
      {"digits far apart", 1800, 100, 900, 400, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Check(m, plate(c.letter_left, c.letter_top, c.letter_bottom, c.gap)), c.kept) << c.what;
  Reading r(plate(1800, 100, 900, 150), 1);
  ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 1000);
  EXPECT_EQ(r.candidate.plate_box[1], 1000 + 4 * 450 + 3 * 150);
  EXPECT_EQ(r.candidate.plate_box[2], 100);
  EXPECT_EQ(r.candidate.plate_box[3], 1800);
  // Without the inserted point, or with a fifth digit, no row holds the reading.
  std::vector<Item> unmarked = plate(1800, 100, 900, 150);
  unmarked.erase(unmarked.begin() + 1);
  EXPECT_EQ(Check(m, unmarked), 0);
  std::vector<Item> five = plate(1800, 100, 900, 150);
  five.push_back({'2', true, 3400, 3850, 1000, 1800, 800});
  EXPECT_EQ(Check(m, five), 0);
}

TEST(BSyntax, OtherLayoutsAndUnmeasurableReadingsAreDropped) {
  Module m("B");
  EXPECT_EQ(Check(m, Plate("234567", 450, 150, 0)), 1);
  EXPECT_EQ(Check(m, Plate("234.567", 450, 150, 300)), 0);  // six digits with a mark: no row
  EXPECT_EQ(Check(m, Plate("AB-234", 450, 150, 465)), 0);
  EXPECT_EQ(Check(m, {}), 0);
  // A boxed dash has model width 0; with nothing else boxed there is no W.
  std::vector<Item> dash = {{'-', true, 100, 150, 100, 900, 800}};
  EXPECT_EQ(Check(m, dash), 0);
}

}  // namespace
