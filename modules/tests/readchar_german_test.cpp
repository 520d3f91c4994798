// The German reading driven step by step, the test playing the engine: the combined
// set of '0', 'O' and 'Q', the umlaut test by height ratio and by the gap above the
// letter body, the umlaut alternatives of short images, the font index by template.
#include "readchar_german.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

CmFontModel kFontModel = {"D", "test fonts", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 30};
const char* const kFontNames[] = {"D:DIN_1451_M", "D:DIN_1451_E", "D:FE_M", "D:FE_E"};

CmModuleDesc Desc() {
  CmModuleDesc d{};
  d.code = "D";
  d.neural.code = "D";
  d.readchar.code = "D";
  d.readchar.font_names = kFontNames;
  d.readchar.font_count = 4;
  d.readchar.procedure = CmReadcharGerman;
  d.readchar.neural_count = 1;
  d.readchar.font_list = "D_DIN_1451M:D_DIN_1451E:D_FE";  // longer than the field
  d.font_model = &kFontModel;
  return d;
}

CmModuleState State() {
  CmModuleState s{};
  s.readchar.font_count = 4;
  for (int i = 0; i < 4; ++i) s.font_slots[i] = 11 + i;
  return s;
}

// A character image: ink rows and blank rows as given, `width` columns.
struct Image {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray array{};
  Image(int height, int width, const std::vector<std::pair<int, int>>& blank_rows) {
    pixels.assign(height, std::vector<uint8_t>(width, 0));
    for (const auto& [from, to] : blank_rows)
      for (int y = from; y <= to; ++y) pixels[y].assign(width, 255);
    for (auto& r : pixels) rows.push_back(r.data());
    array.width = width;
    array.height = height;
    array.kind = 1;
    array.grey8 = rows.data();
  }
};

struct Reading {
  CmModuleDesc desc = Desc();
  CmModuleState state = State();
  CmReadcharState s;
  CmReadcharRequest request;
  CmCharContext context{};
  Reading() {
    std::memset(&s, 0xA5, sizeof s);
    std::memset(&request, 0x5A, sizeof request);
    s.step = 0;
  }
  int Step() { return CmReadcharGerman(desc, state, &s, &context, &request); }
  void Classify(char symbol, int score) {
    ASSERT_EQ(Step(), 0);
    ASSERT_EQ(request.operation_count, 1);
    ASSERT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
    ASSERT_EQ(request.operations[0].count, 1);
    ASSERT_STREQ(request.operations[0].model_code, "D");
    request.results[0].classes[0] = {symbol, score};
    request.results[0].class_count = 1;
    ASSERT_EQ(Step(), 0);
  }
  void Match(const std::string& symbols, std::vector<int> templates = {}) {
    CmReadcharResult& r = request.results[0];
    r.candidate_count = static_cast<int32_t>(symbols.size());
    for (size_t i = 0; i < symbols.size(); ++i)
      r.candidates[i] = {1, 0, 20, 29, 0.9f, templates.empty() ? 2 * int(i) : templates[i], symbols[i]};
    r.template_height = 30;
    r.font_model_index = 2;
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    EXPECT_EQ(request.operation_count, 1);
  }
  std::string Outputs() const {
    std::string out;
    for (int k = 0; k < s.alternative_count; ++k)
      out += std::string(1, s.alternatives[k].output_symbol) + std::to_string(s.alternatives[k].output_score) + " ";
    return out;
  }
};

const std::string kAe = "\xC4", kOe = "\xD6", kUe = "\xDC";

TEST(GermanReadchar, ZeroAndOShareOneSetAndTheRequestFitsItsFields) {
  struct Case {
    char symbol;
    const char* set;
  } cases[] = {{'O', "Set_O0"}, {'0', "Set_O0"}, {'Q', "Set_Q"}, {'B', "Set_B"}, {'\xD6', "Set_\xD6"}};
  for (const Case& c : cases) {
    Reading r;
    r.Classify(c.symbol, 812);
    ASSERT_EQ(r.request.operation_count, 1);
    const CmReadcharOperation& op = r.request.operations[0];
    EXPECT_EQ(op.kind, CM_READCHAR_MATCH);
    EXPECT_EQ(op.count, 4);
    EXPECT_STREQ(op.character_set, c.set);
    EXPECT_STREQ(op.font_model_code, "D");
    EXPECT_STREQ(op.range_set, "DEFAULT_RANGES");
    // The list does not fit the field; the empty list selects the same typefaces.
    EXPECT_STREQ(op.font_list, "");
    ASSERT_EQ(r.s.alternative_count, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.s.alternatives[k].symbol, c.symbol);
      EXPECT_EQ(r.s.alternatives[k].score, 812);
    }
  }
  Reading fits;
  fits.desc.readchar.font_list = "D_FE";
  fits.Classify('B', 500);
  EXPECT_STREQ(fits.request.operations[0].font_list, "D_FE");
}

TEST(GermanReadchar, WithoutAReferenceHeightTheCandidatesAreTheOutputs) {
  Reading r;
  r.Classify('O', 812);
  r.Match("O0Q");
  EXPECT_EQ(r.Outputs(), "O812 0812 Q812 ");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r.s.alternatives[k].symbol, 'O');  // the neural symbol stays
    EXPECT_STREQ(r.s.alternatives[k].character_set, "Set_O0");
    EXPECT_EQ(r.s.alternatives[k].font_model_index, 2);
  }
  ASSERT_EQ(r.Step(), 0);
  EXPECT_EQ(r.request.operation_count, 0);
  Reading b;
  b.Classify('B', 700);
  b.Match("B");
  EXPECT_EQ(b.Outputs(), "B700 ");
}

TEST(GermanReadchar, AnImageShortForItsReferenceIsAnUmlaut) {
  // 40 rows against 50: ratio 0.8, t = 0.9 (single precision), (900 + 800) / 2 truncated.
  Image image(40, 20, {});
  Reading r;
  r.context.reference_height = 50;
  r.context.image = &image.array;
  r.Classify('O', 800);
  r.Match("O0");
  EXPECT_EQ(r.Outputs(), kOe + "849 ");
  EXPECT_EQ(r.s.alternatives[0].symbol, kOe[0]);
  EXPECT_FLOAT_EQ(r.s.alternatives[0].match.score, static_cast<float>((0.9f + static_cast<double>(0.9f)) * 0.5));
  // Only the letter bodies of umlauts are tested; a later one is found too.
  for (const auto& [candidates, out] : std::vector<std::pair<std::string, std::string>>{
           {"U", kUe + "849 "}, {"A", kAe + "849 "}, {"Q", kOe + "849 "}, {"B", "B800 "}}) {
    Reading k;
    k.context.reference_height = 50;
    k.context.image = &image.array;
    k.Classify(candidates[0], 800);
    k.Match(candidates);
    EXPECT_EQ(k.Outputs(), out) << candidates;
  }
}

TEST(GermanReadchar, TheGapAboveTheBodyDecidesByTheLastBlankRowScanned) {
  // 40 rows against 40: ratio 1, so the gap decides. Rows 12 down to 5 are scanned;
  // rows 7 to 12 are blank, the last one scanned is row 7: t = 0.9 - |33/40 - 0.8| = 0.875.
  Image gap(40, 20, {{7, 12}});
  double t = 0;
  EXPECT_EQ(CmUmlautGapRows(gap.array, 40, &t), 6);
  EXPECT_NEAR(t, 0.875, 1e-6);
  Reading r;
  r.context.reference_height = 40;
  r.context.image = &gap.array;
  r.Classify('A', 800);
  r.Match("A");
  EXPECT_EQ(r.Outputs(), kAe + "837 ");
  // One blank row is not a gap; an image of 1.0 the reference gets no umlaut alternative.
  Image one(40, 20, {{10, 10}});
  EXPECT_EQ(CmUmlautGapRows(one.array, 40, &t), 1);
  Reading no;
  no.context.reference_height = 40;
  no.context.image = &one.array;
  no.Classify('A', 800);
  no.Match("A");
  EXPECT_EQ(no.Outputs(), "A800 ");
  // Dots a pixel thin vanish in the opening, so the rows they stand in count as blank.
  Image thin(40, 20, {{0, 12}});
  for (int x = 4; x < 16; x += 3) thin.pixels[8][x] = 0;
  EXPECT_EQ(CmUmlautGapRows(thin.array, 40, &t), 8);
}

TEST(GermanReadchar, ShortImagesWithoutDotsGetOneUmlautAlternative) {
  // 30 rows against 50: ratio 0.6, no gap (all ink), below 0.9: the first umlaut body
  // gets its umlaut beside it, once.
  Image solid(30, 20, {});
  struct Case {
    const char* candidates;
    std::string outputs;
  } cases[] = {{"A", "A700 " + kAe + "700 "},
               {"O0Q", "O700 " + kOe + "700 0700 Q700 "},
               {"B", "B700 "}};
  for (const Case& c : cases) {
    Reading r;
    r.context.reference_height = 50;
    r.context.image = &solid.array;
    r.Classify(c.candidates[0], 700);
    r.Match(c.candidates);
    EXPECT_EQ(r.Outputs(), c.outputs) << c.candidates;
  }
}

TEST(GermanReadchar, TheFontIndexFollowsTheTemplateNumbersParity) {
  Reading r;
  r.Classify('O', 600);
  r.Match("O0Q", {4, 7, -3});
  ASSERT_EQ(r.s.alternative_count, 3);
  EXPECT_EQ(r.s.alternatives[0].font_index, 14);  // even: FE_E
  EXPECT_EQ(r.s.alternatives[1].font_index, 13);  // odd: FE_M
  EXPECT_EQ(r.s.alternatives[2].font_index, 13);  // a negative odd number is odd
}

TEST(GermanReadchar, NoClassOrNoCandidateEndsWithoutOutput) {
  Reading none;
  ASSERT_EQ(none.Step(), 0);
  none.request.results[0].class_count = 0;
  ASSERT_EQ(none.Step(), 0);
  EXPECT_EQ(none.request.operation_count, 0);
  EXPECT_EQ(none.s.alternative_count, 0);
  Reading empty;
  empty.Classify('B', 700);
  empty.Match("");
  EXPECT_EQ(empty.s.alternative_count, 0);
}

}  // namespace
