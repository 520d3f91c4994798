// korvane_cm_USA_FL as the engine sees it: records and bulk sizes, the automaton over the
// styles' layouts, the template networks, the readchar wiring, the trained networks and
// the layout-row check with its polarity rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_render.h"
#include "module_fixture.h"
#include "template_fixture.h"
#include "neural/neural_library.h"
#include "sample_set.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

// The order carries meaning: position n selects network n and template set n in the font tests,
// and it is the label number given to the training samples.
const char kCharacters[] = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";  // the networks' characters: no 'O'

// Cuts a style's syntax text at each comma and blank, so a single blank inside a layout survives.
// The loop runs while at <= size, so an empty text gives one empty string, and a text ending in
// the separator gives an empty last part.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at <= text.size();) {
    const size_t comma = text.find(", ", at);
    out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  return out;
}

TEST(UsaFlModule, VersionAndRecords) {
  Module m("USA_FL");
  // The version call is made first with four null pointers, where only the returned text matters,
  // and then with real ones that receive the parts.
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "5.5.12 (built on May  6 2008 09:57:54)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "5");
  EXPECT_STREQ(minor, "5");
  EXPECT_STREQ(build, "12");
  EXPECT_STREQ(description, "USA - Florida country module");
  EXPECT_NE(m.localized, nullptr);
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "USA - Florida Country Module");
  EXPECT_STREQ(c.module_code, "USA_FL");
  EXPECT_STREQ(c.plate_country_code, "USA_FL");
  ASSERT_EQ(c.series_count, 10);
  EXPECT_STREQ(c.series[1].id, "LEGISLATIVE");
  EXPECT_STREQ(c.series[1].description, "legislative/diplomatic series");
  EXPECT_STREQ(c.series[8].description, "temporary plates");
  ASSERT_EQ(c.font_count, 1);
  EXPECT_STREQ(c.fonts[0].description, "DUMMY-font1");
  ASSERT_EQ(c.style_count, 46);
  // P1 to P6, P8, P10 to P48.
  std::vector<std::string> ids;
  // Leaving out 7 and 9 gives 46 ids, the same number as the styles, so ids[i] stays in range in
  // the loop below.
  for (int i = 1; i <= 48; ++i)
    if (i != 7 && i != 9) ids.push_back("P" + std::to_string(i));
  for (int i = 0; i < 46; ++i) {
    const CmPlateStyle& p = c.styles[i];
    EXPECT_EQ(p.id, ids[i]);
    EXPECT_STREQ(p.country_code, "USA_FL");
    EXPECT_STREQ(p.font_id, "NORMAL");
    EXPECT_STREQ(p.mounting, "REAR");
    EXPECT_STREQ(p.background_colour, "WHITE");
    EXPECT_EQ(p.rows, 1);
    // The description's bracket names the style's own size, colours and mounting.
    std::ostringstream bracket;
    std::string text = p.text_colour;
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    bracket << "[" << p.width_mm << "x" << p.height_mm << " mm, " << text << " on white, rear only]";
    EXPECT_NE(std::string(p.description).find(bracket.str()), std::string::npos) << p.id << ": " << p.description;
    // The width alone decides between the two permitted plate sizes, and the picture size checked
    // below follows from it.
    const bool motorcycle = p.width_mm == 178;
    EXPECT_TRUE(motorcycle ? p.height_mm == 102 : p.width_mm == 305 && p.height_mm == 152) << p.id;
    ASSERT_NE(p.images[0], nullptr) << p.id;
    EXPECT_EQ(p.images[0]->rows, motorcycle ? 26 : 31) << p.id;
    EXPECT_EQ(p.images[0]->columns, motorcycle ? 38 : 61) << p.id;
    // The decoded picture must hold three bytes for each cell: 3 * 31 * 61 = 5673 for a car plate
    // and 3 * 26 * 38 = 2964 for a motorcycle plate.
    EXPECT_EQ(cm_test::DecodeBase64(p.images[0]->base64).size(),
              static_cast<size_t>(3 * p.images[0]->rows * p.images[0]->columns));
    EXPECT_EQ(p.images[1], nullptr);
  }
  EXPECT_STREQ(c.styles[0].description, "+1standard plate [305x152 mm, green on white, rear only]");
  EXPECT_STREQ(c.styles[1].description, "-1standard plate [305x152 mm, green on white, rear only]");
  // One group digit per series, in series order (the tenth is 0); '+' opens a group.
  for (int i = 0; i < 46; ++i) {
    const CmPlateStyle& p = c.styles[i];
    // The search stops at 10 when no series has the style's id, and the assertion after it ends
    // the test before that value is used.
    int series = 0;
    while (series < 10 && std::strcmp(c.series[series].id, p.series_id) != 0) ++series;
    ASSERT_LT(series, 10) << p.id;
    // Series 0 gives '1', series 8 gives '9', and series 9 wraps round to '0'. The next check
    // makes sure that no second digit follows.
    EXPECT_EQ(p.description[1], '0' + (series + 1) % 10) << p.id;
    EXPECT_TRUE(p.description[2] < '0' || p.description[2] > '9') << p.id;
    // Compares with the style before, so the styles of one series must stand together: a series
    // split in two would need a second '+'. The test for i == 0 comes first and keeps the index
    // from reaching -1.
    const bool opens = i == 0 || std::strcmp(c.styles[i - 1].series_id, p.series_id) != 0;
    EXPECT_EQ(p.description[0], opens ? '+' : '-') << p.id;
  }
  EXPECT_STREQ(s.neural->code, "USA_FL");
  EXPECT_STREQ(s.neural->description, "Neural model based on features F12 and F13 for USA_FL:NORMAL font");
  // Look-alikes share one label entry here, "0DQ" and "8B", while class_string lists them singly.
  // That is why there are 33 labels for 36 classes, the '?' being last in both.
  EXPECT_STREQ(s.neural->labels, "0DQ,1,2,3,4,5,6,7,8B,9,A,C,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z,?");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ?");
  EXPECT_STREQ(s.readchar->code, "USA_FL");
  EXPECT_STREQ(s.readchar->description, "USA - Florida readchar model");
  ASSERT_EQ(s.readchar->font_count, 1);
  EXPECT_STREQ(s.readchar->font_names[0], "USA_FL:NORMAL");
}

TEST(UsaFlModule, BulkSizesAreTheCataloguesOwn) {
  Module m("USA_FL");
  const CmModelSet& s = m.Models();
  EXPECT_EQ(cm_test::MeasureBulk(s), (cm_test::BulkSizes{46, 311824, 195, 38}));
  // 33 characters with six templates and 'M' and 'W' with twelve each: 198 + 24 = 222.
  EXPECT_EQ(s.font->template_count, 222);
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), 9);
}

// ---- Automaton ----

// The catalogue's layouts of the automaton.
const std::vector<std::string> kLayouts = {
    "ddddd",     "ddddl",     "dddll",     "ldddd",     "ldddl",     "lddll",     "ldlll",     "llddd",
    "llddl",     "lldll",     "llldd",     "llldl",     "lllld",     "lllll",     "dddddd",    "lldddd",
    "llddddd",   "dddddddd",  "ldlddddd",  "lldddddd",  "lllddddd",  "lllldddd",  "ddd[_]lll", "ldd[_]ddd",
    "ldd[_]ddl", "ldd[_]dll", "ldd[_]lll", "lld[_]ddd", "lld[_]ddl", "lll[_]ddd", "lll[_]ddl"};

TEST(UsaFlModule, AutomatonReadsEveryStylesLayoutsAndRefusesAWrongClass) {
  Module m("USA_FL");
  const CmModelSet& s = m.Models();
  const CmSyntaxModel& a = *s.syntax;
  // Unusable characters come in two forms, class 0 for '-' and -1 for 'O'. Texts with either are
  // refused further down, as "AB1-234" and "ABO123" show.
  EXPECT_EQ(a.char_map[255], 0);
  EXPECT_EQ(a.char_map['-'], 0);
  EXPECT_EQ(a.char_map['O'], -1);
  EXPECT_EQ(a.char_map['_'], 36);
  EXPECT_EQ(a.char_map['w'], 37);
  cm_test::ExpectLayoutsReadAndWrongClassRefused(a, kLayouts, "ABCDEFGHIJKLMNPQRSTUVWXYZ", "0123456789", '4', 'K');
  // Each style's syntax text: its layouts are the automaton's (a blank is the inserted mark).
  for (int i = 0; i < s.country->style_count; ++i) {
    std::vector<std::string> layouts;
    for (const std::string& text : Split(s.country->styles[i].syntax)) {
      std::string layout;
      // Turns "LLL DDD" into "lll[_]ddd". Any other character becomes '?', which is in none of the
      // layouts, so an unexpected symbol in a style fails the search below.
      for (char ch : text) layout += ch == 'L' ? "l" : ch == 'D' ? "d" : ch == ' ' ? "[_]" : std::string(1, '?');
      EXPECT_NE(std::find(kLayouts.begin(), kLayouts.end(), layout), kLayouts.end())
          << s.country->styles[i].id << ": " << text;
      layouts.push_back(layout);
    }
    // Goes through the styles' layouts again with other letters and digits than the call above.
    for (const std::string& layout : layouts)
      cm_test::ExpectReadAndWrongClassRefused(a, kLayouts, layout, "ZYXWVU", "97531", '8', 'T');
  }
  // Covers a letter without a class, texts of four and nine characters, a hyphen, the mark 'w' in
  // front of digits, and the empty text.
  for (const char* text : {"ABO123", "AB12O", "AB12", "ABCD12345", "AB1-234", "w1234", ""})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
  // The blank is not in the input: the walk inserts it, and exactly one reading comes back because
  // no layout has three letters and three digits without it.
  EXPECT_EQ(cm_test::Walk(a, "ABC123"), (std::vector<std::string>{"ABC[_]123"}));
}

// ---- Template networks ----

TEST(UsaFlFontModel, ThirtyFiveSetsOfSixTemplatesFollowingTheGlyph) {
  Module m("USA_FL");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "USA_FL");
  EXPECT_STREQ(f.description, "USA FL font model containing: NORMAL: edge shaped font, O and 0 mapped on 0");
  ASSERT_EQ(f.network_count, 35);
  ASSERT_EQ(f.set_count, 35);
  ASSERT_EQ(f.range_set_count, 1);
  EXPECT_STREQ(f.range_set_names[0], "DEFAULT_RANGES");
  EXPECT_EQ(f.normalised_height, 40);
  const int factors[] = {80, 90, 100, 110, 120, 130};
  // Runs on across the sets, so the template numbers must be consecutive in the order of
  // kCharacters and end at 222.
  int number = 0;
  for (int n = 0; n < 35; ++n) {
    const std::string c(1, kCharacters[n]);
    EXPECT_EQ(f.networks[n].name, "MatchUSAFL" + c);
    EXPECT_EQ(f.sets[n].name, "Set_" + c);
    // 'M' and 'W' fill the plates' pitch: a condensed cut beside the face's own at each factor.
    const int cuts = c == "M" || c == "W" ? 2 : 1;
    ASSERT_EQ(f.sets[n].template_count, 6 * cuts);
    // Starts zeroed and is filled by the describe call; the names, widths and infos read below
    // come from it, so the free call has to wait until the end of the loop body.
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, 6 * cuts);
    // The name must carry the same margins, L2 and R2, that are checked as numbers below; the F
    // part may be absent, and eight hexadecimal digits end it.
    const std::regex name(c + "_USA_FL_NORMAL(_F[0-9]+)?_L2_R2_[0-9A-F]{8}");
    for (int k = 0; k < 6 * cuts; ++k) {
      EXPECT_EQ(f.sets[n].templates[k], number++);
      EXPECT_EQ(d.heights[k], 40);
      EXPECT_EQ(d.infos[k].character, kCharacters[n]);
      EXPECT_STREQ(d.infos[k].font_name, "USA_FL_NORMAL");
      // With two cuts the templates come in pairs for each factor: k = 4 and k = 5 both give
      // factors[2], which is 100.
      EXPECT_EQ(d.infos[k].width_factor, factors[k / cuts]);
      EXPECT_EQ(d.infos[k].left_margin, 2);
      EXPECT_EQ(d.infos[k].right_margin, 2);
      EXPECT_TRUE(std::regex_match(d.names[k], name)) << d.names[k];
      // Looks back by the number of cuts, so a template is compared with the same cut at the next
      // smaller factor. The first factor has nothing to compare with.
      if (k >= cuts) {
        EXPECT_GE(d.widths[k], d.widths[k - cuts]) << c;
      }
      // The odd template of a pair is the condensed cut and must be narrower than 80 per cent of
      // its neighbour. Next to a width of 30, 23 passes (230 < 240) and 24 does not.
      if (cuts == 2 && k % 2 == 1) {
        EXPECT_LT(d.widths[k] * 10, d.widths[k - 1] * 8) << c << k;
      }
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 222);
}

// A character as the engine hands it to a network: cut to its ink, 40 rows high.
glyphs::Grey Character(char c, const char* font, double width_factor) {
  // The height of 40 must equal the font model's normalised_height.
  return cm_test::DrawnCharacter(c, font, width_factor, 40);
}

// Fixes the region and map size, which leaves a function of network and image that can be passed
// on as the scorer.
float BestScore(const CmMatchNetwork& network, const glyphs::Grey& image) {
  return cm_test::BestScore(network, image, cm_test::FixedRegion, cm_test::MapSize::kAtLeastTemplates);
}

TEST(UsaFlFontModel, EachCharacterMatchesItsOwnTemplatesBest) {
  Module m("USA_FL");
  cm_test::ExpectOwnNetworksBest(
      *m.Models().font, kCharacters, [](char c) { return Character(c, "OSP-DIN", 1.05); }, BestScore, 33);
}

// ---- Readchar ----

TEST(UsaFlReadchar, TheModulesStepsFoldTheGroupsAndCarryTheFontSlot) {
  // The test plays the engine: it calls step, reads the requested operation, writes the result by
  // hand and calls step again. The state object carries the progress between the calls, so their
  // order cannot be changed.
  Module m("USA_FL");
  const CmModelSet& s = m.Models();
  *s.readchar->font_index_slots[0] = 9;
  std::vector<uint8_t> pixels(20 * 17, 255);
  std::vector<uint8_t*> rows;
  // The row pointers point into pixels, which must not be resized while the image is in use.
  for (int y = 0; y < 17; ++y) rows.push_back(&pixels[y * 20]);
  CmImageArray image{};
  image.width = 20;
  image.height = 17;
  image.kind = 1;
  image.grey8 = rows.data();
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  context.image = &image;
  s.readchar->step(&state, &context, &request);
  ASSERT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
  EXPECT_STREQ(request.operations[0].model_code, "USA_FL");
  // The network reports 'B', yet the match is asked for in "Set_8", the set that stands for the
  // whole 8 and B group.
  request.results[0].classes[0] = {'B', 901};
  request.results[0].class_count = 1;
  s.readchar->step(&state, &context, &request);
  ASSERT_EQ(request.operations[0].kind, CM_READCHAR_MATCH);
  EXPECT_STREQ(request.operations[0].font_model_code, "USA_FL");
  EXPECT_STREQ(request.operations[0].character_set, "Set_8");
  EXPECT_STREQ(request.operations[0].font_list, "USA_FL_NORMAL");
  request.results[0].candidate_count = 1;
  request.results[0].candidates[0] = {2, 0, 18, 39, 0.88f, 50, '8'};
  s.readchar->step(&state, &context, &request);
  EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
  ASSERT_EQ(state.alternative_count, 2);
  EXPECT_EQ(state.alternatives[0].output_symbol, '8');
  // Both members of the group come out with 450, which is 901 halved and cut to a whole number;
  // the '8' stands first.
  EXPECT_EQ(state.alternatives[0].output_score, 450);
  EXPECT_EQ(state.alternatives[1].output_symbol, 'B');
  EXPECT_EQ(state.alternatives[1].output_score, 450);
  // The 9 was written to the module's font slot before the first step, so finding it here shows
  // that the steps read the slot.
  EXPECT_EQ(state.alternatives[0].font_index, 9);
  EXPECT_EQ(state.alternatives[1].font_index, 9);
  // A step after the verified output asks for nothing more, and an operation count of 0 ends the
  // reading.
  s.readchar->step(&state, &context, &request);
  EXPECT_EQ(request.operation_count, 0);
}

// ---- Trained networks ----

TEST(UsaFlNeural, CleanGlyphsAreReadWithinTheirLabelEntry) {
  Module m("USA_FL");
  const CmNeuralModel& n = *m.Models().neural;
  PreprocInitialize();
  training::Request r;
  r.fonts = {"OSP-DIN", "LiberationSansNarrow-Bold", "RobotoCondensed-Bold"};
  r.characters = kCharacters;
  // The label of a character is its position in kCharacters.
  for (size_t i = 0; i < r.characters.size(); ++i) r.labels.push_back(static_cast<int>(i));
  r.per_character_and_font = 3;
  r.seed = 5060708;
  r.variation = training::CleanVariation();
  const std::string classes = n.class_string, group_0 = "0DQ", group_8 = "8B";
  int count = 0, correct = 0, rejected = 0;
  std::string wrong;
  for (training::Sample sample : training::MakeSamples(r, 4)) {
    std::vector<int32_t> scores(classes.size());
    n.score(48, sample.f12, 64, sample.f13, nullptr, scores.data());
    // The comparison is strict, so on equal scores the earlier class wins; if '0', 'D' and 'Q'
    // tied, the result would be '0'.
    size_t best = 0;
    for (size_t p = 0; p < classes.size(); ++p) {
      ASSERT_GE(scores[p], 0);
      ASSERT_LE(scores[p], 1000);
      if (scores[p] > scores[best]) best = p;
    }
    const char got = classes[best], want = sample.character;
    ++count;
    // A '?' counts here and also as wrong below, because it is in neither group and is never a
    // wanted character.
    rejected += got == '?';
    const bool same_entry = (group_0.find(got) != std::string::npos && group_0.find(want) != std::string::npos) ||
                            (group_8.find(got) != std::string::npos && group_8.find(want) != std::string::npos);
    if (got == want || same_entry)
      ++correct;
    else
      wrong += std::string(1, want) + ">" + got + " ";
  }
  // 35 characters in three fonts with three samples each make 315.
  EXPECT_EQ(count, 35 * 9);
  // In whole numbers, 98 per cent of 315 needs at least 309 correct readings, so six may be wrong;
  // the next line permits three rejections.
  EXPECT_GE(correct * 100, count * 98) << wrong;
  EXPECT_LE(rejected * 100, count) << wrong;
}

// ---- Layout row ----

struct Model {
  int before, width, after;
};
// A narrow character keeps the pitch of a wide one: 220 + 900 + 220 and 170 + 1000 + 170 are both
// 1340. The mark takes two pitches, 2680, with no space of its own.
Model ModelOf(char c) {
  if (c == '1' || c == 'I') return {220, 900, 220};
  if (c == '_') return {0, 2680, 0};
  return {170, 1000, 170};
}

// Boxes laid out exactly by the row's models, one box unit per model unit (W = 100).
std::vector<Item> Layout(const std::string& text) {
  std::vector<Item> items;
  int x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Model m = ModelOf(text[i]);
    // The space before the first character and the one after the last are left out, so the boxes
    // begin at 0 and end at the last right edge. For "AB", A spans 0 to 1000 and B starts at 1000
    // + 170 + 170 = 1340.
    if (i > 0) x += m.before;
    items.push_back({text[i], text[i] != '_', x, x + m.width, 100, 3100, 700});
    x += m.width;
    if (i + 1 < text.size()) x += m.after;
  }
  return items;
}

// The polarity defaults to 2, the class the row asks for, so a test that leaves it out looks at
// the geometry alone.
int Check(Module& m, const std::vector<Item>& items, int polarity = 2) {
  Reading r(items);
  r.area.polarity_class = polarity;
  return m.Models().syntax->check(&r.candidate);
}

// Moves the centre of item i by d, the span's ends kept.
std::vector<Item> Shifted(std::vector<Item> items, size_t i, int d) {
  // Only the left edge moves, by twice d, so the centre moves by d and the width changes: with d =
  // 200 a box of 1000 shrinks to 600. Item 0 must not be used, as its left edge is the start of
  // the span.
  items[i].left += 2 * d;
  return items;
}

TEST(UsaFlSyntax, EveryPatternOfTheRowPassesOnDarkOnLightPlatesOnly) {
  Module m("USA_FL");
  for (const char* text : {"ABC_123", "AB123456", "AB12345", "AB1234", "1I123", "ABCDE"}) {
    Reading r(Layout(text));
    r.area.polarity_class = 2;
    ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1) << text;
    EXPECT_EQ(r.candidate.plate_box[0], 0) << text;
    // The plate box must run from the first left edge to the last right edge; for "AB1234" that is
    // 5 * 1340 + 1000 = 7700.
    EXPECT_EQ(r.candidate.plate_box[1], Layout(text).back().right) << text;
    EXPECT_EQ(r.candidate.plate_box[2], 100);
    EXPECT_EQ(r.candidate.plate_box[3], 3100);
    // The only row asks for polarity class 2: an area of class 1 drops every reading.
    EXPECT_EQ(Check(m, Layout(text), 1), 0) << text;
  }
  // Wrong lengths, and marks in places where the row has none, including one at the very end.
  for (const char* text : {"AB12", "ABC1234567", "AB_1234", "ABCD_12", "ABC123_"}) EXPECT_EQ(Check(m, Layout(text)), 0) << text;
}

TEST(UsaFlSyntax, PairsWithinTwoHundredPerCentOfTheUnitWidth) {
  Module m("USA_FL");
  struct Case {
    const char* text;
    size_t item;
    int d, kept;
  } cases[] = {{"AB1234", 2, 200, 1},  {"AB1234", 2, 201, 0},  {"AB1234", 2, -200, 1}, {"AB1234", 2, -201, 0},
               {"ABC_123", 4, 200, 1}, {"ABC_123", 4, 201, 0}, {"ABC_123", 2, -200, 1}, {"ABC_123", 2, -201, 0},
               {"AB1I3", 3, 150, 1},   {"AB1I3", 4, -201, 0}};
  // The limit is inclusive on both sides: with a unit width of 100, a shift of 200 is kept and 201
  // is dropped. Items 2 and 4 of "ABC_123" are the neighbours of the unboxed mark, so the limit is
  // also tried across the gap.
  for (const Case& c : cases) EXPECT_EQ(Check(m, Shifted(Layout(c.text), c.item, c.d)), c.kept) << c.text << " " << c.d;
}

TEST(UsaFlSyntax, ReadingsThatCannotBeMeasuredAreDropped) {
  Module m("USA_FL");
  // Every box at one place: a unit width of 0.
  std::vector<Item> flat = Layout("AB1234");
  for (Item& i : flat) i.left = i.right = 500;
  EXPECT_EQ(Check(m, flat), 0);
  // An unboxed character where the row wants a boxed one.
  for (size_t k : {size_t{0}, size_t{2}, size_t{5}}) {
    // Built afresh in each round, so exactly one character lacks its box: the first, one in the
    // middle, or the last.
    std::vector<Item> items = Layout("AB1234");
    items[k].boxed = false;
    EXPECT_EQ(Check(m, items), 0) << k;
  }
  // A reading without items must give 0 as well.
  EXPECT_EQ(Check(m, {}), 0);
}

}  // namespace
