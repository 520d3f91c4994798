// korvane_cm_UAE_DU as the engine sees it: records, template networks, readchar
// steps with template verification, the trained networks and the layout-row check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "glyph_render.h"
#include "module_fixture.h"
#include "template_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

TEST(UaeDuModule, VersionAndRecords) {
  Module m("UAE_DU");
  // All four output pointers may be null: the call then just returns the full text. The second
  // call below fills them with the separate parts.
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.0.15 (built on May 15 2008 08:48:16)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "0");
  EXPECT_STREQ(build, "15");
  EXPECT_STREQ(description, "United Arabic Emirates - Dubai country module");
  const CmModelSet& s = m.Models();
  EXPECT_STREQ(s.country->name, "UAE_DU");
  EXPECT_STREQ(s.country->module_code, "UAE_DU");
  EXPECT_STREQ(s.country->plate_country_code, "UAE_DU");
  ASSERT_EQ(s.country->style_count, 2);
  // Rows first, then columns. The decoded picture must hold three bytes per pixel, so P0 needs 3 *
  // 31 * 61 = 5673 bytes and P1 needs 3 * 25 * 104 = 7800.
  const int sizes[2][2] = {{31, 61}, {25, 104}};
  for (int i = 0; i < 2; ++i) {
    const CmPlateStyle& p = s.country->styles[i];
    EXPECT_STREQ(p.id, i == 0 ? "P0" : "P1");
    EXPECT_STREQ(p.series_id, "NORMAL");
    EXPECT_STREQ(p.font_id, "NORMAL");
    ASSERT_NE(p.images[0], nullptr);
    EXPECT_EQ(p.images[0]->rows, sizes[i][0]);
    EXPECT_EQ(p.images[0]->columns, sizes[i][1]);
    EXPECT_EQ(cm_test::DecodeBase64(p.images[0]->base64).size(), static_cast<size_t>(3 * sizes[i][0] * sizes[i][1]));
  }
  EXPECT_STREQ(s.neural->code, "UAE_DU");
  EXPECT_STREQ(s.neural->description, "Neural model v1.0.0");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJ");
  EXPECT_STREQ(s.readchar->description, "United Arabic Emirates - Dubai readchar model");
  ASSERT_EQ(s.readchar->font_count, 1);
  EXPECT_STREQ(s.readchar->font_names[0], "UAE_DU:NORMAL");
}

TEST(UaeDuModule, AutomatonAcceptsTheLetterMarkAndDigitLayouts) {
  Module m("UAE_DU");
  const CmSyntaxModel& a = *m.Models().syntax;
  // The twenty characters of the networks' class string and the two marks '=' and '_' make 22
  // classes.
  ASSERT_EQ(a.class_count, 22);
  EXPECT_EQ(cm_test::StateCount(a), 13);
  EXPECT_EQ(cm_test::AcceptingCount(a), 5);
  EXPECT_EQ(a.char_map[255], 0);
  EXPECT_EQ(a.char_map['='], 10);
  EXPECT_EQ(a.char_map['_'], 21);
  // Three, four and five digits are the lengths accepted after the letter. The input holds no
  // mark, so the automaton inserts it, shown in brackets, and returns both possibilities; the
  // vector comparison also fixes their order, '=' before '_'.
  for (const char* digits : {"123", "4567", "89012"}) {
    const std::vector<std::string> found = cm_test::Walk(a, std::string("C") + digits);
    EXPECT_EQ(found, (std::vector<std::string>{std::string("C[=]") + digits, std::string("C[_]") + digits}));
  }
  // In turn: too few digits, too many, a letter beyond J, a digit in front, two letters, a mark
  // given as a read character although it can only be inserted, and no input.
  for (const char* text : {"C12", "C123456", "K1234", "1A234", "CC1234", "C=1234", ""})
    EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

// ---- Template networks ----

TEST(UaeDuFontModel, TablesOfTheModel) {
  Module m("UAE_DU");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "UAE_DU");
  EXPECT_STREQ(f.description, "UAE_DU model containing the fonts: UAE_DU1,UAE_DU2,UAE_DU3");
  EXPECT_EQ(f.template_count, 186);
  ASSERT_EQ(f.network_count, 20);
  ASSERT_EQ(f.set_count, 20);
  ASSERT_EQ(f.range_set_count, 1);
  EXPECT_STREQ(f.range_set_names[0], "DEFAULT_RANGES");
  EXPECT_EQ(f.normalised_height, 30);
  const std::string characters = "0123456789ABCDEFGHIJ";
  // Runs on across the sets: the template numbers are consecutive over the whole model, so each
  // set continues where the one before it ended.
  int number = 0;
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(f.networks[n].name, "MatchUAEDU" + characters.substr(n, 1));
    const CmCharacterSet& set = f.sets[n];
    EXPECT_EQ(set.name, "Set_" + characters.substr(n, 1));
    // '1' has 18 templates, the other digits 12 and the letters 6, which gives 18 + 9 * 12 + 10 *
    // 6 = 186, the total checked above and again after the loop.
    const int expected = n == 1 ? 18 : n < 10 ? 12 : 6;
    ASSERT_EQ(set.template_count, expected) << set.name;
    for (int k = 0; k < expected; ++k) EXPECT_EQ(set.templates[k], number++);
    // The descriptor starts zeroed, the describe call fills it, and the free call has to follow
    // once its contents have been read.
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    EXPECT_EQ(d.template_count, expected);
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 186);
  for (int t = 0; t < 186; ++t) {
    EXPECT_EQ(f.templates[t].link_count, 0);
    EXPECT_EQ(f.templates[t].links, nullptr);
    EXPECT_EQ(std::vector<int>(f.templates[t].ranges, f.templates[t].ranges + 4), (std::vector<int>{2, 2, 3, 3}));
  }
}

TEST(UaeDuFontModel, NetworkJDescribesSixTemplatesOfOneTypeface) {
  Module m("UAE_DU");
  const CmFontModel& f = *m.Models().font;
  CmMatchDescriptor d{};
  f.networks[19].entry(CM_MATCH_DESCRIBE, &d);
  ASSERT_EQ(d.template_count, 6);
  // Describing a network produces no score maps; they come with CM_MATCH_RUN.
  EXPECT_EQ(d.maps, nullptr);
  EXPECT_EQ(d.first_level, 15);
  EXPECT_EQ(d.second_level, 240);
  EXPECT_EQ(d.reserved, 0);
  const std::regex name("J_UAE_DU1_H30(_F[0-9]+)?(_L[0-9]+)?(_R[0-9]+)?_[0-9A-F]{8}");
  const int factors[] = {80, 90, 100, 110, 120, 130};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(d.widths[k], 40);
    EXPECT_EQ(d.heights[k], 30);
    const CmTemplateInfo& info = d.infos[k];
    EXPECT_EQ(info.character, 'J');
    EXPECT_STREQ(info.font_name, "UAE_DU1");
    EXPECT_EQ(info.width_factor, factors[k]);
    EXPECT_EQ(info.b_value, 0);
    EXPECT_TRUE(std::regex_match(d.names[k], name)) << d.names[k];
    // A width factor of 100 is left out of the name, which is why the factor part of the pattern
    // above is optional.
    EXPECT_EQ(std::string(d.names[k]).find("_F100_"), std::string::npos);
    // The glyph fills its box: ink in the first and last rows, none in the margins.
    const uint8_t* t = d.templates[k];
    // Ink has the value 0 and rows are 40 bytes wide, so t[x] runs through the first row and t[29
    // * 40 + x] through the last. One ink pixel in each is enough to show that the glyph uses the
    // full height.
    bool top = false, bottom = false;
    for (int x = 0; x < 40; ++x) {
      top = top || t[x] == 0;
      bottom = bottom || t[29 * 40 + x] == 0;
      for (int y = 0; y < 30; ++y)
        if (x < info.left_margin || x >= 40 - info.right_margin) {
          // Columns below left_margin and from 40 - right_margin on are margin. With a right
          // margin of 5, for example, columns 35 to 39 must be free of ink.
          EXPECT_NE(t[y * 40 + x], 0) << k;
        }
    }
    EXPECT_TRUE(top && bottom) << k;
  }
  // Wider factors leave narrower margins.
  EXPECT_GT(d.infos[0].left_margin + d.infos[0].right_margin, d.infos[5].left_margin + d.infos[5].right_margin);
  f.networks[19].entry(CM_MATCH_FREE_TEMPLATES, &d);
}

// A character as the engine hands it to a network: cut to its ink, 30 rows high.
glyphs::Grey Character(char c, const char* font, double width_factor) {
  // 30 is the normalised height of the font model and the height of its templates, so the drawn
  // character and the templates have the same scale.
  return cm_test::DrawnCharacter(c, font, width_factor, 30);
}

// The search region the engine sets for a network (the largest ranges and margins).

float BestScore(const CmMatchNetwork& network, const glyphs::Grey& image) {
  return cm_test::BestScore(network, image, cm_test::MarginRegion, cm_test::MapSize::kRegion);
}

TEST(UaeDuFontModel, EachCharacterMatchesItsOwnTemplatesBest) {
  Module m("UAE_DU");
  const auto draw = [](char c) { return Character(c, "DejaVuSansCondensed-Bold", 1.05); };
  cm_test::ExpectOwnNetworksBest(*m.Models().font, "0123456789ABCDEFGHIJ", draw, BestScore, 19);
}

TEST(UaeDuFontModel, RunsAreIdenticalOnceOrManyTimesFromOneThreadOrSeveral) {
  Module m("UAE_DU");
  const CmFontModel& f = *m.Models().font;
  const glyphs::Grey image = Character('7', "LiberationSansNarrow-Bold", 1.1);
  // The maps of one run of every network, flattened.
  auto run = [&](int n) {
    // The order matters: describe gives the template sizes, the region is set from them and the
    // image, and only then can the run fill the maps. The cells are copied out before the maps and
    // the templates are freed.
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    cm_test::MarginRegion(&d, image);
    f.networks[n].entry(CM_MATCH_RUN, &d);
    std::vector<float> cells;
    // The region's bounds are inclusive, hence the + 1. A map has one cell for each position at
    // which the template fits: a region of 34 rows and 46 columns with a 30 by 40 template gives 5
    // rows of 7 cells.
    const int rows = d.bottom - d.top + 1, columns = d.right - d.left + 1;
    for (int k = 0; k < d.template_count; ++k)
      for (int r = 0; r <= rows - d.heights[k]; ++r)
        cells.insert(cells.end(), d.maps[k][r], d.maps[k][r] + (columns - d.widths[k] + 1));
    f.networks[n].entry(CM_MATCH_FREE_MAPS, &d);
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
    return cells;
  };
  std::vector<std::vector<float>> once;
  for (int n = 0; n < 20; ++n) once.push_back(run(n));
  // Compares floats for exact equality on purpose: a repeated run must give the same cells to the
  // last bit, with no state left over from the run before.
  for (int n = 0; n < 20; ++n) EXPECT_EQ(run(n), once[n]) << n;
  // Runs of one network serialised by the caller's lock, as the engine does.
  std::mutex lock;
  // One counter per thread, so the threads write to separate elements and need no lock for them.
  // They are read only after all threads have been joined.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // The threads start at networks 0, 7, 14 and 1 and take ten in a row, so their ranges
        // overlap and together reach all twenty.
        const int n = (t * 7 + i) % 20;
        std::vector<float> cells;
        {
          // Held for the whole of run(), from describe to free. The comparison afterwards needs no
          // lock, as cells is local and once is no longer changed.
          std::lock_guard<std::mutex> guard(lock);
          cells = run(n);
        }
        mismatches[t] += cells != once[n];
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// ---- Readchar with template verification ----

TEST(UaeDuReadchar, VerifiesTheNeuralSymbolWithItsCharacterSet) {
  Module m("UAE_DU");
  const CmModelSet& s = m.Models();
  *s.readchar->font_index_slots[0] = 5;
  // The zeroed state marks the start of the dialogue. Each step call reads the results of the
  // operations requested before it and writes the next requests, so the answers must be filled in
  // between the calls.
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  s.readchar->step(&state, &context, &request);
  ASSERT_EQ(request.operation_count, 1);
  EXPECT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
  EXPECT_EQ(request.operations[0].count, 2);
  // The better class comes first and decides the character set: 'E' leads to a request for Set_E
  // alone, and 'F' with its score of 80 is not followed up.
  request.results[0].classes[0] = {'E', 901};
  request.results[0].classes[1] = {'F', 80};
  request.results[0].class_count = 2;
  s.readchar->step(&state, &context, &request);
  ASSERT_EQ(request.operation_count, 1);
  EXPECT_EQ(request.operations[0].kind, CM_READCHAR_MATCH);
  EXPECT_STREQ(request.operations[0].font_model_code, "UAE_DU");
  EXPECT_STREQ(request.operations[0].character_set, "Set_E");
  EXPECT_STREQ(request.operations[0].range_set, "DEFAULT_RANGES");
  EXPECT_EQ(request.operations[0].count, 1);
  CmReadcharResult& r = request.results[0];
  r.candidate_count = 1;
  r.candidates[0] = {4, 0, 22, 29, 0.93f, 130, 'E'};
  r.template_height = 30;
  r.font_model_index = 0;
  s.readchar->step(&state, &context, &request);
  EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
  ASSERT_EQ(state.alternative_count, 1);
  EXPECT_EQ(state.alternatives[0].output_symbol, 'E');
  // The score is that of the neural reading, 901, not the match score of 0.93. The font index is
  // the value 5 put into the slot at the start, and the template number comes from the candidate
  // unchanged.
  EXPECT_EQ(state.alternatives[0].output_score, 901);
  EXPECT_EQ(state.alternatives[0].font_index, 5);
  EXPECT_EQ(state.alternatives[0].match.template_number, 130);
  s.readchar->step(&state, &context, &request);
  // A step that requests no operation ends the dialogue.
  EXPECT_EQ(request.operation_count, 0);
}

// ---- Trained networks ----

TEST(UaeDuNeural, CleanGlyphsAreRead) {
  Module m("UAE_DU");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "NimbusSans-Regular"}, 515151, 3);
  // Twenty classes in three typefaces with three drawings each make 180 glyphs. The count is
  // asserted first, because the percentage below would also hold for an empty run.
  ASSERT_EQ(g.count, static_cast<int>(std::string(m.Models().neural->class_string).size()) * 9);
  EXPECT_TRUE(g.scores_in_range);
  // Multiplied out to stay in integers: 98 % of 180 is 176.4, so at least 177 glyphs must be read
  // correctly.
  EXPECT_GE(g.correct * 100, g.count * 98) << g.wrong;
}

// ---- Layout rows ----

// Character models of the tables (before, width, after); the letters' after grows per row.
struct Model {
  int before, width, after;
};
// Only the characters used in the tests below have a model. The marks take no room of their own;
// the distance they stand for is in the letter's after, which depends on the row: 319 + 1050 =
// 1369 in row 3. The row must be 0 to 4, as it indexes offsets directly.
Model ModelOf(char c, int row) {
  static const std::map<char, Model> models = {{'A', {245, 362, 319}}, {'1', {106, 188, 106}}, {'2', {44, 312, 44}},
                                               {'3', {56, 288, 56}},   {'4', {25, 350, 25}},   {'7', {56, 289, 56}}};
  static const int offsets[] = {0, 240, 900, 1050, 1400};
  auto it = models.find(c);
  if (it == models.end()) return {0, 0, 0};  // '=', '_' and the default
  Model m = it->second;
  if (c == 'A') m.after += offsets[row];
  return m;
}

// Boxes laid out exactly by the row's models, one box unit per model unit (W = 100).
std::vector<Item> Layout(const std::string& text, int row) {
  // In "A=1234" by row 3 the 'A' covers 0 to 362, x moves on by 1369 to 1731, the mark adds
  // nothing, and the '1' starts 106 later at 1837. The centres, 181 and 1931, are then 1750 apart.
  // The first character's before is left out, so the span starts at 0.
  std::vector<Item> items;
  int x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Model m = ModelOf(text[i], row);
    const bool boxed = text[i] != '=' && text[i] != '_';
    if (i > 0) x += m.before;
    items.push_back({text[i], boxed, x, x + m.width, 100, 3100, 700});
    x += m.width;
    if (i + 1 < text.size()) x += m.after;
  }
  return items;
}

// Gives 1 for a reading that is kept and 0 for one that is dropped.
int Check(Module& m, const std::vector<Item>& items) {
  Reading r(items);
  return m.Models().syntax->check(&r.candidate);
}

TEST(UaeDuSyntax, ExactLayoutsPassAndPickTheirRow) {
  Module m("UAE_DU");
  struct Case {
    // The mark and the number of digits name the row: '_' with five or four digits is row 0 or 1,
    // '=' with five, four or three is row 2, 3 or 4.
    const char* text;
    int row;
  } cases[] = {{"A_12341", 0}, {"A_1234", 1}, {"A=12347", 2}, {"A=1234", 3}, {"A=123", 4}};
  for (const Case& c : cases) {
    Reading r(Layout(c.text, c.row));
    ASSERT_EQ(m.Models().syntax->check(&r.candidate), 1) << c.text;
    const std::vector<Item> items = Layout(c.text, c.row);
    EXPECT_EQ(r.candidate.plate_box[0], items.front().left);
    EXPECT_EQ(r.candidate.plate_box[1], items.back().right);
    EXPECT_EQ(r.candidate.plate_box[2], 100);
    EXPECT_EQ(r.candidate.plate_box[3], 3100);
  }
  // Refused for their form: no mark, a single digit, a digit in the letter's place, and two marks.
  for (const char* text : {"A12345", "A=1", "1=2345", "A==1234"}) EXPECT_EQ(Check(m, Layout(text, 0)), 0) << text;
}

// Moves the centre of item i by d, its span end kept, so the unit width stays 100.
std::vector<Item> Shifted(std::vector<Item> items, size_t i, int d) {
  // Moving one edge by 2 * d moves the centre by d. The sign differs between the branches so that
  // a positive d lengthens the distance to the neighbour in both: for the letter with d = 60 the
  // right edge goes from 362 to 242 and the centre from 181 to 121.
  if (i == 0)
    items[i].right -= 2 * d;  // the letter's left end is the span's start
  else
    items[i].left += 2 * d;
  return items;
}

TEST(UaeDuSyntax, TheFirstGapMayDeviateMoreOnTheLongPlates) {
  Module m("UAE_DU");
  // Moving the letter's centre left by d makes pair 0 longer by d.
  struct Case {
    // The cases sit on both sides of each limit, and the limits are inclusive. With '_' the first
    // pair may be off by 60 either way; with '=' and five digits it may be 180 longer or 130
    // shorter.
    const char* text;
    int row, d, kept;
  } cases[] = {{"A_12341", 0, 60, 1},   {"A_12341", 0, 61, 0},  {"A_12341", 0, -60, 1}, {"A_12341", 0, -61, 0},
               {"A_1234", 1, 60, 1},    {"A_1234", 1, 61, 0},   {"A=12347", 2, 180, 1}, {"A=12347", 2, 181, 0},
               {"A=12347", 2, -130, 1}, {"A=12347", 2, -131, 0}, {"A=123", 4, 180, 1},  {"A=123", 4, 181, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Check(m, Shifted(Layout(c.text, c.row), 0, c.d)), c.kept) << c.text << " " << c.d;
}

TEST(UaeDuSyntax, LaterPairsMayComeCloserThanFarther) {
  Module m("UAE_DU");
  // Item 4 is the '3', as the mark counts as an item. Its move changes two pairs at once, but the
  // shortened one stays within the 100 allowed, so the 60 for the lengthened pair decides.
  EXPECT_EQ(Check(m, Shifted(Layout("A=12347", 2), 4, 60)), 1);   // pair 2 longer by 60, pair 3 shorter
  EXPECT_EQ(Check(m, Shifted(Layout("A=12347", 2), 4, 61)), 0);
  EXPECT_EQ(Check(m, Shifted(Layout("A=12347", 2), 6, -100)), 1);  // the last pair shorter by 100
  EXPECT_EQ(Check(m, Shifted(Layout("A=12347", 2), 6, -101)), 0);
}

TEST(UaeDuSyntax, AFinalOneMayNotStandFurtherOffThanTheMiddlePairs) {
  Module m("UAE_DU");
  // Pairs 1 to 3 exact: the limit for pair 4 is 20.
  EXPECT_EQ(Check(m, Shifted(Layout("A=12341", 2), 6, 25)), 0);
  // 20 is still accepted. The 25 refused above is well within the general limit of 60, so the
  // refusal comes from the rule for a final '1'; the same shift of a final '7' below is kept.
  EXPECT_EQ(Check(m, Shifted(Layout("A=12341", 2), 6, 20)), 1);
  EXPECT_EQ(Check(m, Shifted(Layout("A=12347", 2), 6, 25)), 1);
  // On the short plates the rule does not apply.
  EXPECT_EQ(Check(m, Shifted(Layout("A_12341", 0), 6, 25)), 1);
}

}  // namespace
