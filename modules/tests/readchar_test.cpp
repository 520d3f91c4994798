// The readchar procedures driven step by step, the test playing the engine.
#include "readchar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each procedure call takes in the answers to the request before it, updates the reading's state
// and writes the next request, so the tests alternate calls with results filled in by hand. The
// single-pass procedure goes from a neural request to an output request and then to an empty one;
// the paired-set procedure puts a template match between the first two. The description and module
// state are fixed inputs, while state, context and request must be the same objects through all
// calls of one reading. An operation count of zero marks its end. The last test covers the cutting
// of names to their fields.
CmFontModel kFontModel = {"XT", "test fonts", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 30};

// The neural code "XTN" differs from the module and font model code "XT", so a request that took
// its model code from the wrong place would fail the comparison.
CmModuleDesc Desc(CmStepProcedure procedure, int32_t neural_count) {
  CmModuleDesc d{};
  d.code = "XT";
  d.neural.code = "XTN";
  d.readchar.procedure = procedure;
  // Slot 1 is the second entry of the state's font slots, so the expected font index is 9; a
  // procedure that took the first slot would give 3.
  d.readchar.font_slot = 1;
  d.readchar.neural_count = neural_count;
  d.readchar.font_list = "";
  d.font_model = &kFontModel;
  return d;
}

CmModuleState State() {
  CmModuleState s{};
  s.readchar.font_count = 2;
  s.font_slots[0] = 3;
  s.font_slots[1] = 9;
  return s;
}

struct Reading {
  CmReadcharState state;
  CmReadcharRequest request;
  CmCharContext context{};
  Reading() {
    // Everything but the step is undefined at the first call.
    std::memset(&state, 0xA5, sizeof state);
    // The counts in the request hold filler until a call or the test writes them, so an expected
    // operation count of 0 or 1 proves that the procedure set it.
    std::memset(&request, 0x5A, sizeof request);
    // This must follow the fill, which would otherwise leave a non-zero step and keep the first
    // call from starting the reading.
    state.step = 0;
  }
  // Plays the engine's answer to a neural request, best class first. The count is written for an
  // empty list too; without that, the procedure would read whatever the request held before.
  void AnswerClasses(std::initializer_list<CmNeuralCandidate> classes) {
    int n = 0;
    for (const CmNeuralCandidate& c : classes) request.results[0].classes[n++] = c;
    request.results[0].class_count = n;
  }
};

TEST(SinglePass, ClassifiesOnceAndOutputsTheBestClassAsItIs) {
  const CmModuleDesc desc = Desc(CmReadcharSinglePass, 1);
  const CmModuleState state = State();
  Reading r;
  ASSERT_EQ(CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request), 0);
  ASSERT_EQ(r.request.operation_count, 1);
  EXPECT_EQ(r.request.operations[0].kind, CM_READCHAR_NEURAL);
  EXPECT_EQ(r.request.operations[0].count, 1);
  EXPECT_STREQ(r.request.operations[0].model_code, "XTN");
  EXPECT_EQ(r.state.step, 1);

  r.AnswerClasses({{'7', 812}});
  ASSERT_EQ(CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request), 0);
  ASSERT_EQ(r.request.operation_count, 1);
  EXPECT_EQ(r.request.operations[0].kind, CM_READCHAR_OUTPUT);
  ASSERT_EQ(r.state.alternative_count, 1);
  const CmReadcharAlternative& a = r.state.alternatives[0];
  EXPECT_STREQ(a.model_code, "XTN");
  EXPECT_EQ(a.symbol, '7');
  EXPECT_EQ(a.score, 812);
  EXPECT_EQ(a.output_symbol, '7');
  EXPECT_EQ(a.output_score, 812);
  EXPECT_EQ(a.font_index, 9);  // the slot the description names
  EXPECT_EQ(r.state.step, 2);

  // The end shows in the operation count alone: the return value is 0 here as in the calls before.
  ASSERT_EQ(CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request), 0);
  EXPECT_EQ(r.request.operation_count, 0);
}

// With no class the procedure still asks for its output step, with zero alternatives, and ends one
// call later, so the number of calls does not depend on the answer.
TEST(SinglePass, AnEmptyClassificationOutputsNothing) {
  const CmModuleDesc desc = Desc(CmReadcharSinglePass, 1);
  const CmModuleState state = State();
  Reading r;
  CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request);
  r.AnswerClasses({});
  CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.state.alternative_count, 0);
  EXPECT_EQ(r.request.operation_count, 1);
  CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.request.operation_count, 0);
}

// The outputs of a single-pass reading for the engine's answer of up to two classes.
std::string Outputs(const CmModuleDesc& desc, std::initializer_list<CmNeuralCandidate> classes, int* last_step) {
  const CmModuleState state = State();
  Reading r;
  CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request);
  r.AnswerClasses(classes);
  CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request);
  *last_step = r.state.step;
  std::string out;
  for (int k = 0; k < r.state.alternative_count; ++k) {
    const CmReadcharAlternative& a = r.state.alternatives[k];
    // The std::string on the left makes the symbol append as a character. Symbol and score run
    // together: '0' with 700 reads "0700", and a following 'D' with 200 gives "0700 D200".
    out += std::string(k ? " " : "") + a.output_symbol + std::to_string(a.output_score);
  }
  // The caller's step was taken before this call, so it is the step of the output request. This
  // call checks that the reading ends after it, whether that step is 2 or 3.
  CmReadcharSinglePass(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.request.operation_count, 0);
  return out;
}

// The rules differ in where the second symbol and score come from. For kZeroOAndIOne, 'I' 640 with
// 'T' 100 gives '1' with the first score, 640, but 'O' with '0' 500 keeps the second score. For
// kConfusablePair, 'Z' and '2' 290 apart are both output and 310 apart only 'Z', yet 'Q' and '0'
// pass at 890 apart. For kOneIZeroQ, after 'O' the second score picks the symbol: 357 gives 'Q',
// 356 gives '0', though the class was 'C'.
TEST(SinglePass, SecondAlternativesLastStepsAndScoreFactorsOfTheVariants) {
  using R = CmSecondAlternative;
  struct Case {
    R rule;
    // A last_step of 0 leaves the output step at 2, and 3 makes it 3. A tenths value of 0 leaves
    // scores unchanged; 7 turns 999 into 6993 / 10, cut to 699.
    int neural_count, last_step, tenths;
    std::initializer_list<CmNeuralCandidate> classes;
    const char* expected;
    int step;
  } cases[] = {
      {R::kNone, 1, 0, 0, {{'O', 700}}, "O700", 2},
      {R::kNone, 1, 3, 0, {{'A', 600}}, "A600", 3},                // a last step numbered 3
      {R::kNone, 1, 0, 7, {{'7', 999}}, "7699", 2},                // 7 x 999 / 10
      {R::kZeroOrO, 2, 0, 0, {{'0', 700}, {'D', 200}}, "0700 D200", 2},
      {R::kZeroOrO, 2, 0, 0, {{'0', 700}}, "0700", 2},             // no second class
      {R::kZeroOrO, 2, 0, 0, {{'B', 700}, {'8', 600}}, "B700", 2},
      {R::kZeroOneIO, 2, 0, 0, {{'I', 700}, {'1', 600}}, "I700 1600", 2},
      {R::kZeroOAndIOne, 2, 3, 0, {{'I', 640}, {'T', 100}}, "I640 1640", 3},
      {R::kZeroOAndIOne, 2, 3, 0, {{'O', 640}, {'0', 500}}, "O640 0500", 3},
      {R::kZeroAsO, 1, 0, 0, {{'0', 810}}, "0810 O810", 2},
      {R::kZeroAsO, 1, 0, 0, {{'O', 810}}, "O810", 2},
      {R::kConfusablePair, 2, 0, 0, {{'Z', 620}, {'2', 330}}, "Z620 2330", 2},
      {R::kConfusablePair, 2, 0, 0, {{'Z', 640}, {'2', 330}}, "Z640", 2},  // 310 apart
      {R::kConfusablePair, 2, 0, 0, {{'Q', 900}, {'0', 10}}, "Q900 010", 2},
      {R::kConfusablePair, 2, 0, 0, {{'Z', 620}, {'7', 330}}, "Z620", 2},
      {R::kOneIZeroQ, 2, 0, 0, {{'O', 700}, {'C', 357}}, "O700 Q357", 2},
      {R::kOneIZeroQ, 2, 0, 0, {{'O', 700}, {'C', 356}}, "O700 0356", 2},
      {R::kOneIZeroQ, 2, 0, 0, {{'1', 700}, {'I', 356}}, "1700 I356", 2},
      {R::kOneIZeroQ, 2, 0, 0, {{'7', 700}, {'1', 356}}, "7700", 2},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one row's settings cannot carry over into the next.
    CmModuleDesc desc = Desc(CmReadcharSinglePass, c.neural_count);
    desc.readchar.second_alternative = c.rule;
    desc.readchar.last_step = c.last_step;
    desc.readchar.score_tenths = c.tenths;
    int step = 0;
    EXPECT_EQ(Outputs(desc, c.classes, &step), c.expected);
    EXPECT_EQ(step, c.step) << c.expected;
  }
}

// The box is the same for every candidate; the tests tell candidates apart by symbol, score and
// template number.
CmMatchCandidate Candidate(char symbol, float score, int32_t number) {
  CmMatchCandidate c{};
  c.left = 4;
  c.top = 0;
  c.right = 20;
  c.bottom = 29;
  c.score = score;
  c.template_number = number;
  c.symbol = symbol;
  return c;
}

TEST(PairedSet, MatchesTheBestSymbolsSetAndOutputsTheMatchedCandidate) {
  const CmModuleDesc desc = Desc(CmReadcharPairedSet, 2);
  const CmModuleState state = State();
  Reading r;
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.request.operations[0].kind, CM_READCHAR_NEURAL);
  EXPECT_EQ(r.request.operations[0].count, 2);

  // Only the best class counts: 'B' names the set to match, and the '8' appears neither in the
  // request nor in the alternatives.
  r.AnswerClasses({{'B', 640}, {'8', 300}});
  ASSERT_EQ(CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request), 0);
  ASSERT_EQ(r.request.operation_count, 1);
  const CmReadcharOperation& op = r.request.operations[0];
  EXPECT_EQ(op.kind, CM_READCHAR_MATCH);
  EXPECT_EQ(op.count, 1);
  EXPECT_STREQ(op.font_model_code, "XT");
  EXPECT_STREQ(op.range_set, "DEFAULT_RANGES");
  EXPECT_STREQ(op.character_set, "Set_B");
  EXPECT_STREQ(op.font_list, "");
  // Both alternatives are filled with the best class before the match is answered. The next call
  // adds the match data to them and cuts their number to the candidates found, here from two to
  // one.
  EXPECT_EQ(r.state.alternative_count, 2);
  EXPECT_EQ(r.state.alternatives[1].symbol, 'B');
  EXPECT_EQ(r.state.step, 2);

  CmReadcharResult& result = r.request.results[0];
  result.candidates[0] = Candidate('B', 0.91f, 17);
  result.candidate_count = 1;
  result.template_height = 30;
  result.font_model_index = 2;
  ASSERT_EQ(CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request), 0);
  EXPECT_EQ(r.request.operation_count, 1);
  EXPECT_EQ(r.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
  ASSERT_EQ(r.state.alternative_count, 1);
  const CmReadcharAlternative& a = r.state.alternatives[0];
  EXPECT_EQ(a.symbol, 'B');  // the class copy stays
  EXPECT_EQ(a.score, 640);
  EXPECT_STREQ(a.character_set, "Set_B");
  EXPECT_STREQ(a.font_model_code, "XT");
  EXPECT_EQ(a.template_height, 30);
  EXPECT_EQ(a.font_model_index, 2);
  EXPECT_EQ(a.match.template_number, 17);
  EXPECT_FLOAT_EQ(a.match.score, 0.91f);
  EXPECT_EQ(a.output_symbol, 'B');
  // The output score is the neural 640, not derived from the match score of 0.91.
  EXPECT_EQ(a.output_score, 640);
  EXPECT_EQ(a.font_index, 9);
  EXPECT_EQ(r.state.step, 3);

  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.request.operation_count, 0);
}

TEST(PairedSet, TheMatchSymbolIsWhatIsOutput) {
  const CmModuleDesc desc = Desc(CmReadcharPairedSet, 2);
  const CmModuleState state = State();
  Reading r;
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  r.AnswerClasses({{'0', 700}});
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  // The matched symbol differs from the class '0' on purpose: the output takes 'D' from the match
  // but keeps the class score of 700.
  r.request.results[0].candidates[0] = Candidate('D', 0.8f, 3);
  r.request.results[0].candidate_count = 1;
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  ASSERT_EQ(r.state.alternative_count, 1);
  EXPECT_EQ(r.state.alternatives[0].output_symbol, 'D');
  EXPECT_EQ(r.state.alternatives[0].output_score, 700);
}

// The alternatives prepared for the match are dropped when it finds nothing, but the verified
// output is still requested before the reading ends.
TEST(PairedSet, NoCandidateMeansNoOutput) {
  const CmModuleDesc desc = Desc(CmReadcharPairedSet, 2);
  const CmModuleState state = State();
  Reading r;
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  r.AnswerClasses({{'A', 500}});
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  r.request.results[0].candidate_count = 0;
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.state.alternative_count, 0);
  EXPECT_EQ(r.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.request.operation_count, 0);
}

TEST(PairedSet, CandidateCountsBeyondTheRecordAreNotFollowed) {
  const CmModuleDesc desc = Desc(CmReadcharPairedSet, 2);
  const CmModuleState state = State();
  Reading r;
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  r.AnswerClasses({{'A', 500}});
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  for (int k = 0; k < CM_READCHAR_MAX_CANDIDATES; ++k) r.request.results[0].candidates[k] = Candidate('A', 0.5f, k);
  // The count claims far more than the array holds, while every real slot has a valid candidate.
  // Two alternatives result, as many as the description's neural count, and both carry the 500 of
  // the single class answered.
  r.request.results[0].candidate_count = 1000;
  CmReadcharPairedSet(desc, state, &r.state, &r.context, &r.request);
  EXPECT_EQ(r.state.alternative_count, 2);
  EXPECT_EQ(r.state.alternatives[1].score, 500);
}

TEST(CopyName, NamesAreCutToTheirField) {
  char field[10];
  // Ten bytes hold nine characters and the terminator, so the twelve-character name loses its last
  // three.
  CmCopyName(field, sizeof field, "Set_Hflipped");
  EXPECT_STREQ(field, "Set_Hflip");
  // A null name gives an empty string, so the text of the previous copy does not remain.
  CmCopyName(field, sizeof field, nullptr);
  EXPECT_STREQ(field, "");
}

}  // namespace
