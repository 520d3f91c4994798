// korvane_cm_USA_CA as the engine sees it: records, bulk sizes, the automaton, template
// networks, the readchar steps over the look-alike sets, the trained networks and the
// spacing check of one character model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"
#include "../../USA_shape/tests/drawn_letters.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(UsaCaModule, VersionAndRecords) {
  Module m("USA_CA");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.1.11 (built on Jun  2 2008 11:58:32)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "1");
  EXPECT_STREQ(build, "11");
  EXPECT_STREQ(description, "USA - California country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "USA - California Country Module");
  EXPECT_STREQ(c.module_code, "USA_CA");
  ASSERT_EQ(c.series_count, 8);
  EXPECT_STREQ(c.series[5].description, "special interest and personalized series");
  ASSERT_EQ(c.style_count, 70);
  // P1 to P46, P48 to P57, P59 to P72.
  std::vector<int> ids;
  for (int i = 1; i <= 72; ++i)
    if (i != 47 && i != 58) ids.push_back(i);
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(std::string(c.styles[i].id), "P" + std::to_string(ids[i]));
    ASSERT_NE(c.styles[i].images[0], nullptr);
  }
  EXPECT_STREQ(s.readchar->description, "USA - California readchar model");
  EXPECT_STREQ(s.readchar->font_names[0], "USA_CA:NORMAL");
  EXPECT_STREQ(s.neural->description, "Networks from USA_CA_01");
}

TEST(UsaCaModule, BulkSizesAreTheCataloguesSizes) {
  Module m("USA_CA");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{70, 460760, 29, 49}));
  EXPECT_EQ(m.Models().font->template_count, 228);
}

TEST(UsaCaAutomaton, SevenCharactersADigitFirst) {
  Module m("USA_CA");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 49);
  for (const char* text : {"1234567", "1A23456", "1AB2345", "7ABC123"})
    EXPECT_EQ(cm_test::Walk(a, text), std::vector<std::string>{text}) << text;
  for (const char* text : {"A123456", "1ABCD12", "123456", "12345678", "1A2B345", "12AB345"})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
  // Every style's layouts are read.
  const CmCountryInfo& c = *m.Models().country;
  for (int i = 0; i < c.style_count; ++i) {
    const std::string syntax = c.styles[i].syntax;
    for (size_t at = 0; at <= syntax.size();) {
      const size_t end = std::min(syntax.find(", ", at), syntax.size());
      std::string input;
      for (char ch : syntax.substr(at, end - at)) input += ch == 'L' ? 'K' : '5';
      EXPECT_EQ(cm_test::Walk(a, input).size(), 1u) << c.styles[i].id << " " << input;
      at = end + 2;
    }
  }
}

TEST(UsaCaFontModel, OneTypefaceAtSixFactorsAndNarrowMAndW) {
  Module m("USA_CA");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.description, "USA California font model");
  const std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  ASSERT_EQ(f.network_count, 36);
  ASSERT_EQ(f.set_count, 36);
  int number = 0;
  for (int n = 0; n < 36; ++n) {
    const char c = characters[n];
    EXPECT_EQ(f.networks[n].name, "MatchUSACA" + std::string(1, c));
    EXPECT_EQ(f.sets[n].name, "Set_" + std::string(1, c));
    // 'M' and 'W' fill the plates' pitch: a condensed cut beside the face's own at each factor.
    const int cuts = c == 'M' || c == 'W' ? 2 : 1;
    const int count = c == 'M' || c == 'W' ? 12 : 6;
    ASSERT_EQ(f.sets[n].template_count, count) << c;
    for (int k = 0; k < count; ++k) EXPECT_EQ(f.sets[n].templates[k], number++);
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, count) << c;
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(d.infos[k].character, c);
      EXPECT_STREQ(d.infos[k].font_name, "USA_CA_NORMAL");
      EXPECT_EQ(d.infos[k].width_factor, 80 + 10 * (k / cuts));
      EXPECT_EQ(d.infos[k].left_margin, 2);
      EXPECT_EQ(d.infos[k].right_margin, 2);
      EXPECT_EQ(d.heights[k], 30);
    }
    // The condensed letter at a factor is well under the face's own, near a digit's width.
    for (int k = 1; cuts == 2 && k < count; k += 2) EXPECT_LT(d.widths[k] * 10, d.widths[k - 1] * 7) << c << k;
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 228);
}

TEST(UsaCaReadchar, LookAlikesAreMatchedAndOrderedByTemplateScore) {
  struct Case {
    char symbol;
    const char* sets;
    std::vector<float> scores;  // first-candidate score per operation, 0 for none
    const char* outputs;
  } cases[] = {{'Q', "Set_0 Set_O Set_Q", {0.7f, 0.9f, 0.8f}, "O640 Q640 0640 "},
               {'O', "Set_0 Set_O Set_Q", {0.8f, 0.8f, 0.f}, "0640 O640 "},  // equal: operation order
               {'1', "Set_1 Set_I", {0.6f, 0.7f}, "I640 1640 "},
               {'I', "Set_I Set_1", {0.f, 0.7f}, "1640 "},
               {'K', "Set_K", {0.9f}, "K640 "},
               {'K', "Set_K", {0.f}, ""}};
  for (const Case& c : cases) {
    Module m("USA_CA");
    const CmReadcharModel& r = *m.Models().readchar;
    *r.font_index_slots[0] = 4;
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    r.step(&state, &context, &request);
    EXPECT_EQ(request.operations[0].count, 1);
    request.results[0].classes[0] = {c.symbol, 640};
    request.results[0].class_count = 1;
    r.step(&state, &context, &request);
    std::string sets;
    for (int i = 0; i < request.operation_count; ++i) {
      EXPECT_STREQ(request.operations[i].font_list, "USA_CA_NORMAL");
      sets += (i ? " " : "") + std::string(request.operations[i].character_set);
    }
    ASSERT_EQ(sets, c.sets);
    for (int i = 0; i < request.operation_count; ++i) {
      request.results[i].candidate_count = c.scores[i] > 0;
      request.results[i].candidates[0] = {0, 0, 20, 29, c.scores[i], i, request.operations[i].character_set[4]};
    }
    r.step(&state, &context, &request);
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    std::string outputs;
    for (int k = 0; k < state.alternative_count; ++k) {
      outputs += std::string(1, state.alternatives[k].output_symbol) +
                 std::to_string(state.alternatives[k].output_score) + " ";
      EXPECT_EQ(state.alternatives[k].font_index, 4);
      EXPECT_EQ(state.alternatives[k].character_set[4], state.alternatives[k].output_symbol);
    }
    EXPECT_EQ(outputs, c.outputs) << c.symbol;
  }
}

TEST(UsaCaReadchar, TheTailOfTheCharacterImageRanksTheQ) {
  // Template scores of Set_0, Set_O, Set_Q; the image decides where its tail is clear.
  struct Case {
    bool tail;
    std::vector<float> scores;
    const char* order;
  } cases[] = {{false, {0.7f, 0.8f, 0.9f}, "O0Q"},  // ranked Q O 0 by the templates: Q goes last
               {false, {0.9f, 0.7f, 0.8f}, "0OQ"},
               {true, {0.9f, 0.8f, 0.7f}, "Q0O"},  // ranked 0 O Q: Q comes first
               {true, {0.9f, 0.f, 0.7f}, "Q0"}};
  for (const Case& c : cases) {
    Module m("USA_CA");
    const CmReadcharModel& r = *m.Models().readchar;
    *r.font_index_slots[0] = 4;
    usa_shape_test::Image image = usa_shape_test::Letter(0.1, c.tail);
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    context.image = &image.array;
    r.step(&state, &context, &request);
    request.results[0].classes[0] = {'0', 640};
    request.results[0].class_count = 1;
    r.step(&state, &context, &request);
    ASSERT_EQ(request.operation_count, 3);
    for (int i = 0; i < 3; ++i) {
      request.results[i].candidate_count = c.scores[i] > 0;
      request.results[i].candidates[0] = {0, 0, 20, 29, c.scores[i], i, request.operations[i].character_set[4]};
    }
    r.step(&state, &context, &request);
    std::string order;
    for (int k = 0; k < state.alternative_count; ++k) order += state.alternatives[k].output_symbol;
    EXPECT_EQ(order, c.order) << c.tail;
  }
}

TEST(UsaCaNeural, CleanGlyphsAreRead) {
  Module m("USA_CA");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"LiberationSansNarrow-Bold", "OSP-DIN", "RobotoCondensed-Bold"}, 818181, 3);
  EXPECT_TRUE(g.scores_in_range);
  // '0' and 'O' share their shapes in these fonts; any other miss counts.
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!((g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0') || (g.wrong[at - 1] == '0' && g.wrong[at + 1] == 'O')))
      ++misses;
  EXPECT_LE(misses * 100, g.count * 2) << g.wrong;
}

// Seven boxes of width 100 with gaps of 26 (the model's nominal values at W = 100).
std::vector<Item> Plate(const std::string& text, int gap = 26) {
  std::vector<Item> items;
  int x = 500;
  for (char ch : text) {
    items.push_back({ch, true, x, x + 100, 50, 250, 800});
    x += 100 + gap;
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(UsaCaSyntax, WidthsAndGapsWithinFiftyPerCent) {
  Module m("USA_CA");
  Reading r(Plate("7ABC123"));
  ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 500);
  EXPECT_EQ(r.candidate.plate_box[1], 500 + 7 * 100 + 6 * 26);
  EXPECT_EQ(r.candidate.plate_box[2], 50);
  EXPECT_EQ(r.candidate.plate_box[3], 250);
  EXPECT_EQ(Check(m, Plate("7ABC123", 70)), 1);   // 44 % over the nominal gap
  EXPECT_EQ(Check(m, Plate("7ABC123", 80)), 0);   // 54 %
  std::vector<Item> wide = Plate("7ABC123");
  wide[3].right += 80;  // one character 80 % wider (W grows by about 11)
  for (size_t i = 4; i < wide.size(); ++i) {
    wide[i].left += 80;
    wide[i].right += 80;
  }
  EXPECT_EQ(Check(m, wide), 0);
  EXPECT_EQ(Check(m, {}), 0);
}

// The bare-stroke 'I' is measured with a narrow model, the flagged '1' with the digits': a
// stroke read as '1' and a digit-wide box read as 'I' both fall outside.
TEST(UsaCaSyntax, TheNarrowIAndTheWideOneAreToldApartByWidth) {
  Module m("USA_CA");
  struct Case {
    const char* text;
    int at;     // the box made narrow
    int width;  // its width, centred in its cell of 100
    int kept;
  };
  for (const Case& k : {Case{"8IUU126", 1, 45, 1}, Case{"3MI7446", 2, 40, 1}, Case{"3MI7446", 2, 55, 1},
                        Case{"81UU126", 1, 40, 0}, Case{"3M17446", 2, 40, 0}, Case{"8IUU126", 1, 100, 0},
                        Case{"4YI7119", 2, 100, 0}, Case{"4Y17119", 2, 100, 1}}) {
    std::vector<Item> items = Plate(k.text);
    const int margin = (100 - k.width) / 2;
    items[k.at].left += margin;
    items[k.at].right = items[k.at].left + k.width;
    EXPECT_EQ(Check(m, items), k.kept) << k.text << " " << k.width;
  }
  // A box may be a pixel off (here 6 units a pixel, as a 17-pixel digit): a '1' as wide as
  // the digits read as 'I' is still refused, and read as '1' it stands.
  std::vector<Item> items = Plate("4YI7119");
  Reading r(items);
  r.area.context0 = 6;
  EXPECT_EQ(m.Models().syntax->check(&r.candidate), 0);
  items[2].symbol = '1';
  Reading one(items);
  one.area.context0 = 6;
  EXPECT_EQ(m.Models().syntax->check(&one.candidate), 1);
}

}  // namespace
