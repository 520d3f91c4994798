// The Texas reading and its merged networks over a description of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "neural_net.h"
#include "usa_tx.h"

namespace {

CmFontModel kFontModel = {"USA_TX", "", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 40};
const char* const kFontNames[] = {"USA_TX:NORMAL"};

struct Reader {
  CmModuleDesc desc{};
  CmModuleState state{};
  CmReadcharState s{};
  CmReadcharRequest request{};
  CmCharContext context{};
  Reader() {
    desc.code = "USA_TX";
    desc.neural.code = "USA_TX";
    desc.font_model = &kFontModel;
    desc.readchar.font_names = kFontNames;
    desc.readchar.font_count = 1;
    desc.readchar.font_list = "";
    state.readchar.font_count = 1;
    // A value that no default gives, so the tests can tell that font_index was taken from this
    // slot.
    state.font_slots[0] = 11;
  }
  void Step() { EXPECT_EQ(UsaTxReadchar(desc, state, &s, &context, &request), 0); }
  // Runs the first two steps: the procedure asks for one classification and gets this symbol and
  // score as the single class. On return, request holds what it wants next.
  void Classify(char symbol, int score) {
    Step();
    EXPECT_EQ(request.operation_count, 1);
    EXPECT_EQ(request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(request.operations[0].count, 1);
    EXPECT_STREQ(request.operations[0].model_code, "USA_TX");
    request.results[0].classes[0] = {symbol, score};
    request.results[0].class_count = 1;
    Step();
  }
};

TEST(UsaTxReadchar, TheWheelchairAndTheEAreOutputAtOnceWithTheModulesFont) {
  // Neither has templates to verify it against.
  for (const char symbol : {'w', 'E'}) {
    SCOPED_TRACE(symbol);
    Reader r;
    // A font index the step must overwrite, not leave as it was.
    r.s.alternatives[0].font_index = -77;
    r.Classify(symbol, 812);
    ASSERT_EQ(r.request.operation_count, 1);
    EXPECT_EQ(r.request.operations[0].kind, CM_READCHAR_OUTPUT);
    ASSERT_EQ(r.s.alternative_count, 1);
    EXPECT_EQ(r.s.alternatives[0].output_symbol, symbol);
    EXPECT_EQ(r.s.alternatives[0].output_score, 812);
    EXPECT_EQ(r.s.alternatives[0].font_index, 11);
    EXPECT_STREQ(r.s.alternatives[0].model_code, "USA_TX");
    EXPECT_EQ(r.s.step, 3);
    r.Step();
    EXPECT_EQ(r.request.operation_count, 0);
  }
}

TEST(UsaTxReadchar, OtherSymbolsAreVerifiedAgainstTheirOwnSet) {
  // With 0 candidates the match has found nothing: the verified output is still requested, but
  // there is no alternative to give. Three candidates still make one alternative, taken from the
  // first.
  struct Case {
    char neural;
    int candidates;
    char matched;
    int alternatives;
  } cases[] = {{'K', 1, 'K', 1}, {'8', 1, '8', 1}, {'B', 0, 0, 0}, {'7', 3, '7', 1}};
  for (const Case& c : cases) {
    Reader r;
    r.Classify(c.neural, 640);
    ASSERT_EQ(r.request.operation_count, 1);
    const CmReadcharOperation& op = r.request.operations[0];
    EXPECT_EQ(op.kind, CM_READCHAR_MATCH);
    EXPECT_EQ(op.count, 1);
    EXPECT_STREQ(op.font_model_code, "USA_TX");
    EXPECT_STREQ(op.range_set, "DEFAULT_RANGES");
    EXPECT_EQ(std::string(op.character_set), std::string("Set_") + c.neural);
    EXPECT_STREQ(op.font_list, "");
    CmReadcharResult& res = r.request.results[0];
    res.candidate_count = c.candidates;
    res.candidates[0] = {3, 0, 27, 39, 0.87f, 412, c.matched};
    res.template_height = 40;
    res.font_model_index = 2;
    r.Step();
    EXPECT_EQ(r.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
    ASSERT_EQ(r.s.alternative_count, c.alternatives) << c.neural;
    if (c.alternatives) {
      const CmReadcharAlternative& a = r.s.alternatives[0];
      EXPECT_EQ(a.output_symbol, c.matched);
      // The output score stays the neural 640; the match result travels beside it in a.match.
      EXPECT_EQ(a.output_score, 640);
      EXPECT_EQ(a.font_index, 11);
      EXPECT_EQ(a.match.template_number, 412);
      EXPECT_EQ(a.template_height, 40);
      EXPECT_EQ(std::string(a.character_set), std::string("Set_") + c.neural);
    }
    r.Step();
    EXPECT_EQ(r.request.operation_count, 0);
  }
}

TEST(UsaTxReadchar, AnEmptyClassificationEndsTheReading) {
  Reader r;
  r.Step();
  // Without a class there is no symbol to output or to verify, so the second step already asks for
  // nothing.
  r.request.results[0].class_count = 0;
  r.Step();
  EXPECT_EQ(r.request.operation_count, 0);
  EXPECT_EQ(r.s.alternative_count, 0);
}

// Networks whose outputs are their biases: -92160 gives 0, +92160 gives 1024 (variant B).
std::vector<int32_t> Net(int inputs, int outputs, const std::vector<int>& high) {
  // The array holds 30 hidden biases, the output biases, then 30 weights per input and 30 per
  // output: 48 inputs and 31 outputs give 30 + 31 + 1440 + 930 = 2431. All weights stay 0, so an
  // output depends on its own bias, and the output biases start at index 30.
  std::vector<int32_t> w(30 + outputs + 30 * inputs + 30 * outputs, 0);
  for (int k = 0; k < outputs; ++k) w[30 + k] = -92160;
  for (int k : high) w[30 + k] = 92160;
  return w;
}

TEST(UsaTxNeural, MergedOutputsTakeDigitsAndLettersFromTheWideNetwork) {
  const std::vector<int32_t> features(48, 0);
  struct Case {
    std::vector<int> narrow_high, wide_high;
    std::vector<int> merged_high;
  } cases[] = {
      {{}, {}, {}},
      // 'B' is output 10 of the narrow network and 11 of the wide one; 'w' only the narrow
      // one has (its output 30, merged 31).
      {{10, 30}, {}, {31}},
      {{}, {11}, {10}},
      {{}, {10, 18, 24, 26, 30}, {}},  // A, I, O, Q, U are no class of the module
      {{}, {14}, {13}},                // 'E', only the wide network has
      {{}, {35, 0}, {30, 0}},          // 'Z' and '0'
      {{5}, {22}, {20}},               // 'M': wide 22, merged 20
  };
  for (const Case& c : cases) {
    // The network records below hold pointers into these vectors, so both have to live until the
    // evaluation is done.
    const std::vector<int32_t> n = Net(48, 31, c.narrow_high), w = Net(48, 36, c.wide_high);
    const CmTableNetwork narrow = {48, 31, CmNetVariant::kB, n.data()};
    const CmTableNetwork wide = {48, 36, CmNetVariant::kB, w.data()};
    int32_t out[50];
    UsaTxEvaluateMergedNetwork(narrow, wide, features.data(), out);
    for (int k = 0; k < 32; ++k) {
      const bool high = std::find(c.merged_high.begin(), c.merged_high.end(), k) != c.merged_high.end();
      EXPECT_EQ(out[k], high ? 1024 : 0) << k;
    }
  }
}

}  // namespace
