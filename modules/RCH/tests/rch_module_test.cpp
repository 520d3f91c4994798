// korvane_cm_RCH as the engine sees it: records, bulk sizes, the automaton of the one
// format, template networks of fifteen cuts, the readchar steps that output the neural
// symbol, the trained networks and the fixed-format spacing check.
#include <gtest/gtest.h>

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

TEST(RchModule, VersionAndRecords) {
  Module m("RCH");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.1.2 (built on Dec 16 2005 11:11:59)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "1");
  EXPECT_STREQ(build, "2");
  EXPECT_STREQ(description, "Chilean country module");
  EXPECT_NE(m.localized, nullptr);
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Chile");
  EXPECT_STREQ(c.module_code, "RCH");
  EXPECT_STREQ(c.plate_country_code, "RCH");
  ASSERT_EQ(c.series_count, 1);
  EXPECT_STREQ(c.series[0].id, "NORMAL");
  ASSERT_EQ(c.font_count, 1);
  EXPECT_STREQ(c.fonts[0].description, "RCH-font1");
  ASSERT_EQ(c.style_count, 1);
  const CmPlateStyle& p = c.styles[0];
  EXPECT_STREQ(p.id, "P1");
  EXPECT_STREQ(p.syntax, "LL#DD.DD");
  ASSERT_NE(p.images[0], nullptr);
  ASSERT_NE(p.images[1], nullptr);
  EXPECT_EQ(p.images[2], nullptr);
  EXPECT_EQ(p.images[0]->colour, 1);
  EXPECT_EQ(p.images[1]->colour, 0);  // the second picture is grey
  EXPECT_STREQ(s.neural->description,
               "Chilean neural font model based on features F12 and F13. The networks are taken from exp20.");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHJKLNPRSTUVXYZ");
  EXPECT_STREQ(s.readchar->description, "Chilean model");
  EXPECT_STREQ(s.readchar->font_names[0], "RCH:NORMAL");
}

TEST(RchModule, BulkSizesAreTheCataloguesSizes) {
  Module m("RCH");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{2, 7484, 16, 34}));
  EXPECT_EQ(m.Models().font->template_count, 1395);
  EXPECT_EQ(cm_test::WeightInts(KORVANE_MODULE_DATA "/neural.txt"), 5342);
}

TEST(RchAutomaton, TwoLettersTheShieldTwoDigitsTheDotTwoDigits) {
  Module m("RCH");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 34);
  cm_test::ExpectLayoutsReadAndWrongClassRefused(a, {"ll[s]dd[.]dd"}, "KBXZ", "1234567", '5', 'K');
  EXPECT_EQ(cm_test::Walk(a, "AB1234"), std::vector<std::string>{"AB[s]12[.]34"});
  // The style's syntax text: letters and digits with the shield and the dot inserted.
  const std::string syntax = m.Models().country->styles[0].syntax;
  std::string input;
  for (char ch : syntax) input += ch == 'L' ? "K" : ch == 'D' ? "7" : "";
  EXPECT_EQ(cm_test::Walk(a, input).size(), 1u) << input;
  for (const char* text : {"AB123", "AB12345", "A1234", "ABC1234", "12AB34", "AO1234", "AM1234", "ABs12.34"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

TEST(RchFontModel, FifteenCutsAtThreeFactors) {
  Module m("RCH");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.description, "Chile font model ");
  EXPECT_EQ(f.normalised_height, 27);
  ASSERT_EQ(f.network_count, 31);
  const std::string characters = "0123456789ABCDEFGHJKLNPRSTUVXYZ";
  for (int n = 0; n < 31; ++n) {
    EXPECT_EQ(f.networks[n].name, "MatchRCH" + characters.substr(n, 1));
    EXPECT_EQ(f.sets[n].name, "Set_" + characters.substr(n, 1));
    ASSERT_EQ(f.sets[n].template_count, 45);
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, 45);
    for (int k = 0; k < 45; ++k) {
      EXPECT_EQ(d.infos[k].width_factor, k < 15 ? 80 : k < 30 ? 100 : 130);
      EXPECT_EQ(d.heights[k], 27);
      EXPECT_EQ(d.widths[k], 38);
      EXPECT_EQ(d.infos[k].b_value, 0);
      EXPECT_EQ(d.infos[k].left_margin + d.infos[k].right_margin < 38, true);
      // Names carry the height, no tag.
      const CmTemplateInfo& info = d.infos[k];
      std::string expected = characters.substr(n, 1) + "_" + info.font_name + "_H27";
      if (info.width_factor != 100) expected += "_F" + std::to_string(info.width_factor);
      if (info.left_margin) expected += "_L" + std::to_string(info.left_margin);
      if (info.right_margin) expected += "_R" + std::to_string(info.right_margin);
      EXPECT_EQ(d.names[k], expected);
      EXPECT_EQ(std::string(info.font_name).rfind("RCH_", 0), 0u);
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
}

struct Steps : cm_test::ReadcharSteps {
  Steps() : ReadcharSteps("RCH") { *r.font_index_slots[0] = 6; }
};

TEST(RchReadchar, TheNeuralSymbolIsOutputAndAOneAlsoAsAnI) {
  struct Case {
    char symbol;
    char matched;  // the first candidate's symbol; 0 for none
    const char* outputs;
  } cases[] = {{'1', '1', "1700 I700 "}, {'1', 0, ""}, {'K', 'K', "K700 "}, {'K', 'X', "K700 "}, {'K', 0, ""}};
  for (const Case& c : cases) {
    Steps s;
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(s.request.operations[0].count, 1);
    s.request.results[0].classes[0] = {c.symbol, 700};
    s.request.results[0].classes[1] = {'I', 200};
    s.request.results[0].class_count = 2;
    s.Step();
    ASSERT_EQ(s.request.operation_count, 1);
    EXPECT_EQ(std::string(s.request.operations[0].character_set), std::string("Set_") + c.symbol);
    EXPECT_STREQ(s.request.operations[0].font_list, "");
    s.request.results[0].candidate_count = c.matched != 0;
    s.request.results[0].candidates[0] = {1, 0, 30, 26, 0.9f, 77, c.matched};
    s.Step();
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    std::string outputs;
    for (int k = 0; k < s.state.alternative_count; ++k) {
      const CmReadcharAlternative& a = s.state.alternatives[k];
      outputs += std::string(1, a.output_symbol) + std::to_string(a.output_score) + " ";
      EXPECT_EQ(a.font_index, 6);
      EXPECT_EQ(a.match.template_number, 77);  // verified against the matched template
    }
    EXPECT_EQ(outputs, c.outputs) << c.symbol << " " << c.matched;
    s.Step();
    EXPECT_EQ(s.request.operation_count, 0);
  }
}

TEST(RchNeural, CleanGlyphsAreRead) {
  Module m("RCH");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"LiberationSansNarrow-Bold", "OSP-DIN", "RobotoCondensed-Bold"}, 121605, 3);
  EXPECT_TRUE(g.scores_in_range);
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

// ---- The fixed format ----

// Model (width, space) of a symbol, unit 100, drawn 10 box units per model unit.
std::pair<int, int> Model(char c) {
  switch (c) {
    case '.': return {10, 10};
    case '1': return {52, 30};
    case '4': return {100, 10};
    case 's': return {30, 10};
    default: return c >= '0' && c <= '9' ? std::pair{86, 17} : std::pair{100, 10};
  }
}

// Letters, shield, digits, dot, digits laid out exactly by the models (W = 1000).
std::vector<Item> Plate(const std::string& text) {
  std::vector<Item> items;
  int x = 1000;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto [width, space] = Model(text[i]);
    if (i > 0) x += space * 10;
    const bool boxed = text[i] != 's' && text[i] != '.';
    items.push_back({text[i], boxed, x, x + width * 10, 100, 900, 800});
    x += (width + space) * 10;
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(RchSyntax, TheFormatLaidOutByTheModelsPassesWithItsPlateBox) {
  Module m("RCH");
  for (const char* text : {"ABs12.34", "KLs90.71", "XYs44.44"}) {
    const std::vector<Item> items = Plate(text);
    Reading r(items);
    ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1) << text;
    EXPECT_EQ(r.candidate.plate_box[0], items.front().left);
    EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
    EXPECT_EQ(r.candidate.plate_box[2], 100);
    EXPECT_EQ(r.candidate.plate_box[3], 900);
  }
}

TEST(RchSyntax, EveryMeasureWithinThirtyPerCentOfW) {
  Module m("RCH");
  // The second letter moved right: its gaps change by the move, W does not.
  for (const auto& [d, kept] : std::vector<std::pair<int, int>>{{290, 1}, {310, 0}, {-290, 1}, {-310, 0}}) {
    std::vector<Item> items = Plate("ABs12.34");
    items[1].left += d;
    items[1].right += d;
    EXPECT_EQ(Check(m, items), kept) << d;
  }
  // The gap across the dot.
  for (const auto& [d, kept] : std::vector<std::pair<int, int>>{{280, 1}, {320, 0}}) {
    std::vector<Item> items = Plate("ABs12.34");
    for (size_t k = 6; k < items.size(); ++k) items[k].left += d, items[k].right += d;
    EXPECT_EQ(Check(m, items), kept) << d;
  }
  // A '4' has the letters' width: 600 units wide it fails where a '7' passes.
  for (const auto& [text, kept] : std::vector<std::pair<std::string, int>>{{"ABs12.34", 0}, {"ABs12.37", 1}}) {
    std::vector<Item> items = Plate(text);
    items[7].right = items[7].left + 600;
    EXPECT_EQ(Check(m, items), kept) << text;
  }
}

// A '1' spaced like the other digits, as the engine boxed one on a plate 230 pixels wide
// (1/100 pixel): its gaps fail the '1' model's wide spaces and fit the digits' model.
TEST(RchSyntax, AOneSpacedAsADigitIsMeasuredByTheDigitsModel) {
  Module m("RCH");
  const int boxes[6][2] = {{147, 165}, {165, 185}, {197, 210}, {212, 232}, {238, 257}, {260, 277}};
  auto plate = [&](const std::string& text, int one_shift) {
    std::vector<Item> items;
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
      if (text[i] == 's' || text[i] == '.') {
        items.push_back({text[i], false, 0, 0, 0, 0, 0});
        continue;
      }
      const int shift = text[i] == '1' ? one_shift : 0;
      items.push_back({text[i], true, boxes[k][0] * 100 + shift, boxes[k][1] * 100 + shift, 1400, 4500, 900});
      ++k;
    }
    return items;
  };
  EXPECT_EQ(Check(m, plate("FAs14.29", 0)), 1);
  EXPECT_EQ(Check(m, plate("FAs74.29", 0)), 1);   // a '7' there fits the digits' model too
  EXPECT_EQ(Check(m, plate("FAs14.29", 400)), 0);  // the '1' against the '4': neither model
  // The '1' of its own model still stands without the second measure.
  EXPECT_EQ(Check(m, Plate("ABs12.34")), 1);
}

TEST(RchSyntax, OtherFormatsAndUnboxedCharactersAreDropped) {
  Module m("RCH");
  EXPECT_EQ(Check(m, Plate("ABs12.3")), 0);    // seven items
  EXPECT_EQ(Check(m, Plate("ABs12.345")), 0);  // nine
  EXPECT_EQ(Check(m, Plate("A1s12.34")), 0);   // a digit for a letter
  EXPECT_EQ(Check(m, Plate("ABs1A.34")), 0);   // a letter for a digit
  EXPECT_EQ(Check(m, Plate("AB_12.34")), 0);   // another mark
  EXPECT_EQ(Check(m, {}), 0);
  // A character of the format without a box cannot be measured.
  std::vector<Item> items = Plate("ABs12.34");
  items[4].boxed = false;
  EXPECT_EQ(Check(m, items), 0);
  // Boxes of no width: W is 0.
  items = Plate("ABs12.34");
  for (Item& i : items) i.right = i.left;
  EXPECT_EQ(Check(m, items), 0);
}

}  // namespace
