// The character recognizer driven by readchar procedures registered in-process, so each test
// scripts exactly what the module asks and what it hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "env/du.h"
#include "font/rc.h"
#include "fixture_templates.h"
#include "test_images.h"

namespace {

// Exercises the character recognizer from end to end with a module whose behaviour each test
// writes as a lambda. The fixture registers a neural model, two font models and one readchar
// model; Read builds a character from an image and runs it, the recognizer calls Step, and Step
// forwards to g_procedure. A procedure asks for neural or match operations in one step, finds
// their results in the request at the next, and ends by setting operation_count to zero. Tests
// then check the outputs and the global call counters, so g_procedure must be set before any Read
// that reaches the module.
ImageArray Filled(int32_t rows, int32_t columns, int32_t ink_from = 0, int32_t ink_to = -1) {
  if (ink_to < 0) ink_to = rows - 1;
  std::vector<std::string> r(rows, std::string(columns, '.'));
  for (int32_t y = ink_from; y <= ink_to; ++y) r[y] = std::string(columns, '*');
  return Picture(r);
}

// The procedure of the current test; the registered step forwards to it.
std::function<int(CmReadcharState*, CmCharContext*, CmReadcharRequest*)> g_procedure;
// Counts module calls since SetUp. A value still at zero after a Read proves the answer came from
// the image's shape alone.
int g_steps = 0;
// The model table takes a plain function, which cannot capture anything. Forwarding to a
// std::function lets each test bind its own local variables.
int Step(CmReadcharState* s, CmCharContext* c, CmReadcharRequest* r) {
  ++g_steps;
  return g_procedure(s, c, r);
}

// Scores of the test's neural model "TN" (classes "ABC").
int32_t g_scores[3] = {100, 900, 500};
int g_score_calls = 0;
// Ignores the image and copies g_scores, so the classes "ABC" always rank B (900), C (500), A
// (100). The neural tests expect exactly that order.
int Score(int32_t, const int32_t*, int32_t, const int32_t*, CmCharContext*, int32_t* scores) {
  ++g_score_calls;
  std::memcpy(scores, g_scores, sizeof g_scores);
  return 0;
}

// A font model "DT" whose two 'I'-shaped templates carry German font names.
const CmTemplateInfo kGermanInfos[] = {{'J', "D_FE", 0, 100, {0, 0}, 0, 1, 1},
                                       {'2', "D_DIN_1451E", 0, 100, {0, 0}, 0, 1, 1}};
const int32_t kGermanWidths[] = {5, 5}, kGermanHeights[] = {10, 10};
const char* const kGermanPictures[] = {kI, kI};
const char* const kGermanNames[] = {"J", "2"};
// Both templates use the same picture, so the image alone cannot tell them apart. The character
// set named in the request decides which one matches: Set_J holds template 0 and Set_2 holds
// template 1.
FixtureNetwork g_german = {2, kGermanWidths, kGermanHeights, kGermanPictures, kGermanNames, kGermanInfos, nullptr, 0};
// The network callback receives no user pointer, so this wrapper ties it to g_german.
void MatchDT(uint32_t op, CmMatchDescriptor* d) { FixtureNetworkEntry(&g_german, op, d); }
const CmMatchNetwork kGermanNetworks[] = {{MatchDT, "MatchDT"}};
const int32_t kSetJ[] = {0}, kSet2[] = {1};
const CmCharacterSet kGermanSets[] = {{"Set_J", 1, kSetJ}, {"Set_2", 1, kSet2}};
const CmTemplateEntry kGermanTemplates[] = {{0, nullptr, kRangesOf}, {0, nullptr, kRangesOf}};
const CmFontModel kGermanModel = {"DT", "german names", 2, kGermanTemplates, 1, kGermanNetworks, 2, kGermanSets,
                                  1, kFixtureRangeSets, 10};

// Owns the image, character and outputs of the latest Read and keeps them until the next Read or
// TearDown, so a test can inspect them after the call.
class Readchar : public ::testing::Test {
 protected:
  // The checked return values differ in kind: each FontAddTemplates call must report 1, while
  // RcAddModel returns the row of the new model, here 0. Read relies on that row.
  void SetUp() override {
    DuInitialize("5", "0");
    ASSERT_EQ(NeuralAddModel(Score, "ABC", "TN", "test model"), 0);
    ASSERT_EQ(FontAddTemplates(&kFixtureFontModel), 1);
    ASSERT_EQ(FontAddTemplates(&kGermanModel), 1);
    // The order fixes the font indices the tests compare against: "T:A" is 0, "D:FE_M" 1, "D:FE_E"
    // 2, "D:DIN_1451_M" 3 and "D:DIN_1451_E" 4.
    static const char* const fonts[] = {"T:A", "D:FE_M", "D:FE_E", "D:DIN_1451_M", "D:DIN_1451_E"};
    // Registration writes each font's index through its slot. Static storage keeps the addresses
    // valid after SetUp returns.
    static int32_t s0, s1, s2, s3, s4;
    static int32_t* const slots[] = {&s0, &s1, &s2, &s3, &s4};
    static const CmReadcharModel model = {"RCB", "scripted", fonts, 5, slots, Step};
    ASSERT_EQ(RcAddModel(&model), 0);
    g_steps = 0;
    g_score_calls = 0;
  }
  // Results go first, then the image they were made from, then the libraries. DuEnvClear keeps one
  // test's settings out of the next, and emptying g_procedure drops captured references to locals
  // of the test body that has just ended.
  void TearDown() override {
    RcFreeOutputImages(outputs_, &holder_);
    RcDestroyCharacter(character_);
    ImFreeArray(&image_);
    RcFinalize();
    FontFreeTemplates();
    NeuralFinalize();
    DuEnvClear();
    g_procedure = nullptr;
  }
  // Reads the image with the scripted procedure, the line being the whole image unless given.
  void Read(ImageArray image, int32_t max_outputs = 4, int32_t line_top = 0, int32_t line_bottom = -1) {
    // Releasing the previous read first lets a test call Read several times. The helper takes
    // ownership of the image passed in, so callers must not free it.
    RcFreeOutputImages(outputs_, &holder_);
    RcDestroyCharacter(character_);
    ImFreeArray(&image_);
    image_ = image;
    character_ = nullptr;
    ASSERT_EQ(RcCreateCharacter(&image_, line_top, line_bottom < 0 ? image_.height - 1 : line_bottom, &character_), 0);
    RcReadRequest request;
    RcInitReadRequest(&request);
    // The default model is the row that lists "NL_B1", which the scripted model does not, so its
    // row has to be set by hand.
    request.model_id = 0;
    request.max_outputs = max_outputs;
    request.holder = &holder_;
    CmCharContext context;
    RcInitCharContext(&context, &image_);
    // outputs_ has eight elements, so max_outputs must not exceed 8.
    holder_.output_count = 0;
    holder_.outputs = outputs_;
    RcReadCharacter(character_, &request, &context, &holder_, outputs_);
  }
  std::string Symbols() const {
    std::string s;
    for (int32_t i = 0; i < holder_.output_count; ++i) s += outputs_[i].symbol;
    return s;
  }

  ImageArray image_ = kImInvalidArray;
  RcCharacter* character_ = nullptr;
  RcReadResult holder_{0, nullptr};
  RcCharacterOutput outputs_[8];
};

// Procedures used by several tests.
void AskNeural(CmReadcharRequest* r, const char* code, int32_t count) {
  // Fills only the first operation. A test that wants several copies this one into the other
  // places.
  r->operations[0].kind = CM_READCHAR_NEURAL;
  r->operations[0].count = count;
  r->operations[0].model_code = code;
  r->operation_count = 1;
}

// The alternatives go into the state while the operation that emits them goes into the request, so
// both must be filled in the same step. Every symbol gets the same score and font index 7.
void Output(CmReadcharState* s, CmReadcharRequest* r, const std::string& symbols, int32_t score, int kind) {
  s->alternative_count = static_cast<int32_t>(symbols.size());
  for (size_t i = 0; i < symbols.size(); ++i) {
    s->alternatives[i].output_symbol = symbols[i];
    s->alternatives[i].output_score = score;
    s->alternatives[i].font_index = 7;
  }
  r->operations[0].kind = kind;
  r->operation_count = 1;
}

// The names are copied with strcpy into the operation's own arrays, so each must fit there with
// its terminator. A count above what the result holds is allowed and gets cut.
void AskMatch(CmReadcharRequest* r, const char* code, const char* set, int32_t count, const char* fonts = "") {
  CmReadcharOperation& op = r->operations[0];
  op.kind = CM_READCHAR_MATCH;
  op.count = count;
  std::strcpy(op.font_model_code, code);
  std::strcpy(op.range_set, "DEFAULT_RANGES");
  std::strcpy(op.character_set, set);
  std::strcpy(op.font_list, fonts);
  r->operation_count = 1;
}

// Outputs the symbols as they are, then ends.
std::function<int(CmReadcharState*, CmCharContext*, CmReadcharRequest*)> OutputOnce(const std::string& symbols,
                                                                                   int32_t score) {
  // Captures by value, because the returned function outlives the arguments of OutputOnce. The
  // step counter in the state starts at 0 for each character, so a normal read takes two steps:
  // one to output, one to end.
  return [=](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    if (s->step++ == 0)
      Output(s, r, symbols, score, CM_READCHAR_OUTPUT);
    else
      r->operation_count = 0;
    return 0;
  };
}
const auto OutputX = OutputOnce("X", 800);

TEST_F(Readchar, FourPixelWideImage_ReadsDashWithoutTheModule) {
  g_procedure = OutputX;
  // Four columns is the widest image still read as a dash by default; the five-column image below
  // reaches the module.
  Read(Filled(20, 4));
  EXPECT_EQ(Symbols(), "-");
  EXPECT_EQ(outputs_[0].score, 1000);
  EXPECT_EQ(outputs_[0].font_index, 0);
  // An answer the recognizer makes itself carries the request's holder, while one from the module
  // leaves the field null, as the second read shows.
  EXPECT_EQ(outputs_[0].holder, &holder_);
  EXPECT_EQ(g_steps, 0);
  Read(Filled(20, 5));
  EXPECT_EQ(Symbols(), "X");
  EXPECT_EQ(outputs_[0].holder, nullptr);
}

TEST_F(Readchar, SmallSymbolWidthComesFromTheEnvironment) {
  g_procedure = OutputX;
  // The limit is inclusive and is looked up after registration: with 6 set, six columns still give
  // a dash and seven go to the module.
  DuEnvSetInt("ENV_READCHAR_SMALL_SYMBOL_WIDTH", 6);
  Read(Filled(20, 6));
  EXPECT_EQ(Symbols(), "-");
  Read(Filled(20, 7));
  EXPECT_EQ(Symbols(), "X");
}

TEST_F(Readchar, BlankMiddleThird_ReadsHash) {
  g_procedure = OutputX;
  std::vector<std::string> rows(30, std::string(12, '*'));
  // Blanks rows 10 to 19 of 30, exactly the middle third. At twelve columns the image is too wide
  // for the dash rule, so the hash can only come from the gap.
  for (int y = 10; y < 20; ++y) rows[y] = std::string(12, '.');
  Read(Picture(rows));
  EXPECT_EQ(Symbols(), "#");
  EXPECT_EQ(outputs_[0].score, 1000);
  EXPECT_EQ(g_steps, 0);
}

// Calls the measuring and deciding functions directly, without running a procedure, so a failure
// points at the shape rules and not at the reading loop.
TEST_F(Readchar, ShapeTestTable) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    bool passes;
  };
  auto rows = [](int height, int width, int from, int to) {
    std::vector<std::string> r(height, std::string(width, '.'));
    for (int y = from; y <= to; ++y) r[y] = std::string(width, '*');
    return r;
  };
  // In the passing second case rows 4 to 15 are inked, 12 of 20, with 20 % blank at each end.
  // Moving to rows 5 to 14 raises each margin to 25 % and fails, and so does a dense image with 25
  // % blank at only one end.
  const std::vector<Case> cases = {
      {"full", rows(20, 10, 0, 19), true},
      {"a fifth blank above and below", rows(20, 10, 4, 15), true},
      {"half the rows inked, a quarter blank above and dense", rows(20, 10, 5, 14), false},
      {"under half the rows inked", rows(20, 10, 6, 14), false},
      {"a third blank on top", rows(30, 10, 10, 29), false},
      {"a quarter blank on top, dense", rows(20, 10, 5, 19), false},
      {"a quarter blank on the bottom, dense", rows(20, 10, 0, 14), false},
  };
  for (const Case& c : cases) {
    ImageArray image = Picture(c.rows);
    RcCharacter* character = nullptr;
    ASSERT_EQ(RcCreateCharacter(&image, 0, image.height - 1, &character), 0);
    EXPECT_EQ(RcShapeTestPasses(RcMeasureShape(*character), image.width, 4), c.passes) << c.what;
    RcDestroyCharacter(character);
    ImFreeArray(&image);
  }
  // A quarter blank on top passes when the ink is one thin band.
  std::vector<std::string> sparse(20, std::string(10, '.'));
  // Two inked columns over rows 5 to 19 give 30 ink pixels. Density is taken over the 15 rows
  // between the blank margins, 150 pixels, hence 20 %, and the top margin is 5 of 20 rows, hence
  // 25 %.
  for (int y = 5; y < 20; ++y) sparse[y][4] = sparse[y][5] = '*';
  ImageArray image = Picture(sparse);
  RcCharacter* character = nullptr;
  ASSERT_EQ(RcCreateCharacter(&image, 0, 19, &character), 0);
  const RcShape shape = RcMeasureShape(*character);
  EXPECT_EQ(shape.top_percent, 25);
  EXPECT_EQ(shape.ink_bands, 1);
  EXPECT_EQ(shape.density, 20);
  EXPECT_TRUE(RcShapeTestPasses(shape, 10, 4));
  RcDestroyCharacter(character);
  ImFreeArray(&image);
}

TEST_F(Readchar, ShapeMeasuresOfWideRowsCountEachSampleOnce) {
  // Widths around sixteen-sample steps, ink in the last column (a row's leftover) and in the
  // middle (read twice where the leftover overlaps the steps): zeros are counted once and a
  // grey sample is ink for the bands though not a zero.
  for (int32_t w : {6, 15, 16, 17, 31, 32, 33, 40}) {
    std::vector<std::string> rows(10, std::string(w, '.'));
    // The two inked columns are distinct at every width tested, so rows 3 to 8 hold exactly twelve
    // zeros. Counting an overlapped sample twice would raise the density.
    for (int y = 3; y <= 8; ++y) rows[y][w / 2] = rows[y][w - 1] = '*';
    ImageArray image = Picture(rows);
    image.grey8[1][w - 1] = 128;  // a band of its own: row 2 is blank
    RcCharacter* character = nullptr;
    ASSERT_EQ(RcCreateCharacter(&image, 0, 9, &character), 0);
    const RcShape shape = RcMeasureShape(*character);
    // The margin is still 3 although row 1 holds a grey sample: blank rows are judged by zeros,
    // bands by any ink.
    EXPECT_EQ(shape.top_blank, 3) << w;
    EXPECT_EQ(shape.bottom_blank, 1) << w;
    EXPECT_EQ(shape.ink_bands, 2) << w;
    // For example, width 6 gives 1200 / 36 = 33 and width 40 gives 1200 / 240 = 5, both by integer
    // division.
    EXPECT_EQ(shape.density, 100 * 12 / (w * 6)) << w;  // twelve zeros over six rows
    RcDestroyCharacter(character);
    ImFreeArray(&image);
  }
}

// With the setting at 1 the module runs even for a three-column image. Its symbol replaces the
// dash only if it is in the list, so '1' stands with "1I" and gives way to the dash with "I".
TEST_F(Readchar, RecognizeFirst_ListedSymbolStandsThoughTheShapeFails) {
  g_procedure = OutputOnce("1", 900);
  DuEnvSetInt("ENV_READCHAR_RECOGNIZE_FIRST", 1);
  DuEnvSetString("ENV_READCHAR_RECOGNIZE_ONLY_SYMBOLS", "1I");
  Read(Filled(20, 3));
  EXPECT_EQ(Symbols(), "1");
  EXPECT_EQ(outputs_[0].score, 900);
  DuEnvSetString("ENV_READCHAR_RECOGNIZE_ONLY_SYMBOLS", "I");
  Read(Filled(20, 3));
  EXPECT_EQ(Symbols(), "-");
  DuEnvSetInt("ENV_READCHAR_RECOGNIZE_FIRST", 2);  // on only when exactly 1
  // The two reads above ran the module, so the counter has to be cleared before it can show that
  // this read does not.
  g_steps = 0;
  Read(Filled(20, 3));
  EXPECT_EQ(Symbols(), "-");
  EXPECT_EQ(g_steps, 0);
}

TEST_F(Readchar, RecognizeFirst_SymbolListBeyondFifteenIsCut) {
  g_procedure = OutputOnce("Z", 900);
  DuEnvSetInt("ENV_READCHAR_RECOGNIZE_FIRST", 1);
  // Only the first fifteen letters, A to O, are kept, so 'Z' counts as unlisted and the dash from
  // the shape test wins.
  DuEnvSetString("ENV_READCHAR_RECOGNIZE_ONLY_SYMBOLS", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  Read(Filled(20, 3));
  EXPECT_EQ(Symbols(), "-");  // 'Z' lies beyond the fifteen symbols the list holds
}

TEST_F(Readchar, NoOutput_FallsBackByProportions) {
  g_procedure = [](CmReadcharState*, CmCharContext*, CmReadcharRequest* r) {
    r->operation_count = 0;
    return 0;
  };
  // The height of 40 exceeds 7 * 5 = 35, which gives the dash. Five columns is just wide enough to
  // pass the narrow-image rule, so the module is asked first.
  Read(Filled(40, 5));  // taller than seven widths
  EXPECT_EQ(Symbols(), "-");
  EXPECT_EQ(outputs_[0].score, 1000);
  Read(Filled(20, 15));  // more than 90 % of the rows inked
  EXPECT_EQ(Symbols(), "?");
  EXPECT_EQ(outputs_[0].score, 0);
  // Rows 2 to 17 are 16 of 20, or 80 %, which is below the limit for '?' and leaves the hash as
  // the last choice.
  Read(Filled(20, 15, 2, 17));
  EXPECT_EQ(Symbols(), "#");
  EXPECT_EQ(outputs_[0].holder, &holder_);
  // One step per read: a first step that asks for nothing ends the character at once.
  EXPECT_EQ(g_steps, 3);
}

// An invalid operation in the second step stops the reading but does not undo the first step's
// output. A procedure that fails in its first step leaves nothing, so the fallback by proportions
// answers.
TEST_F(Readchar, FailingProcedure_KeepsOutputsMadeSoFar) {
  g_procedure = [](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    if (s->step++ == 0)
      Output(s, r, "XY", 600, CM_READCHAR_OUTPUT);
    else
      r->operations[0].kind = 7;  // not an operation
    return 0;
  };
  Read(Filled(20, 15));
  EXPECT_EQ(Symbols(), "XY");
  g_procedure = [](CmReadcharState*, CmCharContext*, CmReadcharRequest*) { return 3; };
  Read(Filled(20, 15, 2, 17));
  EXPECT_EQ(Symbols(), "#");
}

TEST_F(Readchar, EndlessProcedure_IsStopped) {
  g_procedure = [](CmReadcharState*, CmCharContext*, CmReadcharRequest* r) {
    AskNeural(r, "TN", 1);
    return 0;
  };
  Read(Filled(20, 15, 2, 17));
  EXPECT_EQ(Symbols(), "#");
  // The recognizer gives up after 64 steps and then treats the character as one without output.
  EXPECT_EQ(g_steps, 64);
  EXPECT_EQ(g_score_calls, 1);  // the scores stay cached for the character
}

TEST_F(Readchar, NeuralOperation_BestClassesIntoTheResultsRoom) {
  // Holds, for each operation, the symbols returned and the best score, with -1 when there are
  // none. The procedure writes to it by reference while Read runs.
  std::vector<std::pair<std::string, int32_t>> seen;
  g_procedure = [&seen](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    switch (s->step++) {
      case 0:
        for (int i = 0; i < 4; ++i) {
          r->operations[i].kind = CM_READCHAR_NEURAL;
          r->operations[i].model_code = i == 3 ? "NONE" : "TN";
          // Plants a marker in the second class of each result. It must never show up: a count of
          // 1 hides it, and larger requests overwrite it with 'C'.
          r->results[i].classes[1].symbol = '~';
        }
        r->operations[0].count = 1;
        r->operations[1].count = 50;  // more than the record holds
        // A negative count acts like one that is too large: both give the two classes a result can
        // hold.
        r->operations[2].count = -1;
        r->operations[3].count = 1;
        r->operation_count = 4;
        return 0;
      case 1:
        for (int i = 0; i < 4; ++i) {
          std::string symbols;
          for (int k = 0; k < r->results[i].class_count; ++k) symbols += r->results[i].classes[k].symbol;
          seen.emplace_back(symbols, r->results[i].class_count ? r->results[i].classes[0].score : -1);
        }
        r->operation_count = 0;
        return 0;
    }
    return 1;
  };
  // The unknown model code "NONE" prints a message, so capture has to start before the read. That
  // operation yields an empty result without stopping the others.
  testing::internal::CaptureStdout();
  Read(Filled(20, 15, 2, 17));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error wrong model -1 (1)\n");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("B"), 900));
  EXPECT_EQ(seen[1], std::make_pair(std::string("BC"), 900));
  EXPECT_EQ(seen[2], std::make_pair(std::string("BC"), 900));
  EXPECT_EQ(seen[3], std::make_pair(std::string(""), -1));
  // Three operations name the same model, yet it is scored once per character.
  EXPECT_EQ(g_score_calls, 1);
}

TEST_F(Readchar, OperationCountAndAlternativeCountAreClamped) {
  int results_seen = 0;
  g_procedure = [&results_seen](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    switch (s->step++) {
      case 0:
        // AskNeural rewrites operation 0 each time round, and the copy fills place i, so all four
        // places end up valid.
        for (int i = 0; i < 4; ++i) AskNeural(r, "TN", 1), r->operations[i] = r->operations[0];
        r->operation_count = 9;  // the record has room for four
        return 0;
      case 1:
        for (int i = 0; i < 4; ++i) results_seen += r->results[i].class_count;
        Output(s, r, "ABCDEF", 500, CM_READCHAR_OUTPUT);
        // Overrides the count of six that Output has just set, to test the upper limit.
        s->alternative_count = 99;
        return 0;
      default:
        r->operation_count = 0;
        return 0;
    }
  };
  Read(Filled(20, 15), 8);
  // Four operations ran with one class each, although nine were announced. The check must come
  // before the second read, because the procedure keeps adding to the same counter.
  EXPECT_EQ(results_seen, 4);
  EXPECT_EQ(Symbols(), "ABCDEF");  // six alternatives at most, though the caller has room for eight
  Read(Filled(20, 15), 2);
  EXPECT_EQ(Symbols(), "AB");
}

TEST_F(Readchar, NegativeAlternativeCount_GivesNoOutputs) {
  g_procedure = [](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    if (s->step++ == 0) {
      Output(s, r, "A", 500, CM_READCHAR_OUTPUT);
      // A count below zero is treated as no alternatives. The fully inked image then falls back to
      // '?'.
      s->alternative_count = -5;
    } else {
      r->operation_count = 0;
    }
    return 0;
  };
  Read(Filled(20, 15));
  EXPECT_EQ(Symbols(), "?");
}

TEST_F(Readchar, MatchOperation_UnterminatedNamesAndLargeCountsStayInTheRecord) {
  std::vector<int32_t> counts, models;
  g_procedure = [&](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    switch (s->step++) {
      case 0:
        AskMatch(r, "RCB", "Set_O0", 100);
        // Copying the valid operation first leaves the two names filled below as the only
        // difference between them.
        r->operations[1] = r->operations[0];
        // Fills the whole array so that no terminator is left. The lookup must stop at the array's
        // end and report no model: index -1 and no candidates.
        std::memset(r->operations[1].font_model_code, 'R', sizeof r->operations[1].font_model_code);
        std::memset(r->operations[1].font_list, 'F', sizeof r->operations[1].font_list);
        r->operation_count = 2;
        return 0;
      case 1:
        for (int i = 0; i < 2; ++i) {
          counts.push_back(r->results[i].candidate_count);
          models.push_back(r->results[i].font_model_index);
        }
        r->operation_count = 0;
        return 0;
    }
    return 1;
  };
  Read(FromTemplate(kO90, 8, 10));
  // The first operation asks for 100 candidates and gets two.
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(models, (std::vector<int32_t>{0, -1}));
}

// Matches the given set, then outputs every candidate verified, with the neural score given.
void MatchThenVerify(const char* code, const char* set, int32_t score, CmMatchCandidate* forced = nullptr) {
  // The forced pointer is captured, not the candidate, so the candidate must stay alive through
  // every Read that follows.
  g_procedure = [=](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    switch (s->step++) {
      case 0:
        // Asks for no more than six candidates, the number of alternatives that can be output.
        AskMatch(r, code, set, 6);
        return 0;
      case 1: {
        const CmReadcharResult& res = r->results[0];
        s->alternative_count = res.candidate_count;
        for (int i = 0; i < res.candidate_count; ++i) {
          CmReadcharAlternative& a = s->alternatives[i];
          // A forced candidate replaces the match data but not the count, font model or template
          // height. These still come from the real match, which therefore has to find at least one
          // candidate.
          a.match = forced ? *forced : res.candidates[i];
          a.font_model_index = res.font_model_index;
          a.template_height = res.template_height;
          a.font_index = 3;
          a.output_symbol = a.match.symbol;
          a.output_score = score;
        }
        r->operations[0].kind = CM_READCHAR_OUTPUT_VERIFIED;
        r->operation_count = 1;
        return 0;
      }
      default:
        r->operation_count = 0;
        return 0;
    }
  };
}

TEST_F(Readchar, VerifiedOutput_ExactTemplate) {
  MatchThenVerify("RCB", "Set_I", 800);
  Read(FromTemplate(kI, 5, 10));
  ASSERT_EQ(Symbols(), "I");
  const RcCharacterOutput& o = outputs_[0];
  EXPECT_EQ(o.score, 800);
  EXPECT_EQ(o.font_index, 3);
  EXPECT_STREQ(o.template_font, "RCB_A");
  EXPECT_EQ(o.width_factor, 100);
  // Box edges are in hundredths of a pixel, with right and bottom exclusive: the bar covers
  // columns 1 to 3 and rows 0 to 9, giving 100, 400 and 1000.
  EXPECT_EQ(o.box_top, 0);
  EXPECT_EQ(o.box_left, 100);
  EXPECT_EQ(o.box_bottom, 1000);
  EXPECT_EQ(o.box_right, 400);
  EXPECT_EQ(o.template_agreement, 1000);
  // Three of five columns lie inside the box, 600 per thousand.
  EXPECT_EQ(o.column_coverage, 600);
  EXPECT_EQ(o.outside_ink, 1000);
  ASSERT_TRUE(ImArrayValid(o.template_image));
  EXPECT_EQ(o.template_image.height, 10);
  EXPECT_EQ(o.template_image.width, 3);
  EXPECT_EQ(o.template_image.grey8[5][1], 0);
}

TEST_F(Readchar, VerifiedOutput_BoxAndTemplateImageFollowTheScale) {
  MatchThenVerify("RCB", "Set_I", 800);
  // The 'I' at twice its size; the line is 20 rows, so the scale is 2.
  std::vector<std::string> rows;
  // Ink in columns 2 to 7 gives the edges 200 and 800. The box is measured in image pixels, and
  // the template image is enlarged to the same 6 by 20.
  for (int y = 0; y < 20; ++y) rows.push_back("..******..");
  Read(Picture(rows));
  ASSERT_EQ(Symbols(), "I");
  const RcCharacterOutput& o = outputs_[0];
  EXPECT_EQ(o.box_left, 200);
  EXPECT_EQ(o.box_right, 800);
  EXPECT_EQ(o.box_bottom, 2000);
  EXPECT_EQ(o.template_image.height, 20);
  EXPECT_EQ(o.template_image.width, 6);
}

TEST_F(Readchar, VerifiedOutput_OutsideInkAndCoverage) {
  MatchThenVerify("RCB", "Set_I", 800);
  // The bar with two ink columns of noise at the right: n = 20 pixels beside the box.
  std::vector<std::string> rows(10, ".***...**");
  Read(Picture(rows));
  ASSERT_GE(holder_.output_count, 1);
  const RcCharacterOutput& o = outputs_[0];
  EXPECT_EQ(o.box_left, 100);
  // The twenty noise pixels cost 200 of the 1000 points, leaving 800.
  EXPECT_EQ(o.outside_ink, 1000 - 100 * 20 / 10);
  // The box leaves one column free on the left and five on the right, so 3 of 9 columns are
  // covered, 333 per thousand.
  EXPECT_EQ(o.column_coverage, 1000 * (9 - 5 - 1) / 9);
}

TEST_F(Readchar, VerifiedOutput_LowScoreAndPoorAgreementBecomesUndecided) {
  // A fixed candidate on columns 1 to 3 and rows 0 to 9 keeps the box in place while ink is
  // removed, so agreement depends only on the number of white pixels.
  CmMatchCandidate exact{1, 0, 3, 9, 1.0f, 3, 'I'};
  struct Case {
    int removed;  // ink pixels of the 30 of the bar left white
    int32_t score;
    char symbol;
    int32_t agreement;
  };
  // Nine of 30 pixels missing leave 21 / 30 = 700, ten leave 666. Only the low score of 350
  // together with 666 turns the symbol into '?' with score 0; either one alone keeps the 'I'.
  for (const Case c : {Case{9, 350, 'I', 700}, Case{10, 350, '?', 666}, Case{10, 400, 'I', 666}}) {
    MatchThenVerify("RCB", "Set_I", c.score, &exact);
    std::vector<std::string> rows(10, ".***.");
    // Whitens the bar's left column from the top down. Ten removals clear that column completely.
    for (int i = 0; i < c.removed; ++i) rows[i % 10][1 + i / 10] = '.';
    Read(Picture(rows));
    ASSERT_GE(holder_.output_count, 1) << c.removed;
    EXPECT_EQ(outputs_[0].template_agreement, c.agreement) << c.removed;
    EXPECT_EQ(outputs_[0].symbol, c.symbol) << c.removed;
    EXPECT_EQ(outputs_[0].score, c.symbol == '?' ? 0 : c.score) << c.removed;
  }
}

TEST_F(Readchar, VerifiedOutput_WithoutMatchDataOrTemplate_StaysUnverified) {
  // Neither case runs a match step, so there is nothing to verify against, whichever template
  // number the candidate names. The symbol is still output, with the verification fields left
  // unset.
  for (int32_t number : {3, 99}) {
    g_procedure = [number](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
      if (s->step++ == 0) {
        Output(s, r, "I", 800, CM_READCHAR_OUTPUT_VERIFIED);
        s->alternatives[0].font_model_index = 0;  // no match of it ran for this character
        s->alternatives[0].match = {1, 0, 3, 9, 1.0f, number, 'I'};
      } else {
        r->operation_count = 0;
      }
      return 0;
    };
    Read(FromTemplate(kI, 5, 10));
    ASSERT_EQ(Symbols(), "I");
    EXPECT_EQ(outputs_[0].template_font, nullptr);
    EXPECT_EQ(outputs_[0].box_left, -1);
    EXPECT_EQ(outputs_[0].template_agreement, -1);
    EXPECT_FALSE(ImArrayValid(outputs_[0].template_image));
  }
}

// The procedure sets font index 3, but the expected indices are 1 and 4. The reported font must
// therefore come from the matched template's font name and not from the alternative.
TEST_F(Readchar, VerifiedOutput_GermanTemplatesReportTheStrokeFamily) {
  for (const auto& [set, font] : {std::pair<const char*, const char*>{"Set_J", "D:FE_M"}, {"Set_2", "D:DIN_1451_E"}}) {
    MatchThenVerify("DT", set, 800);
    Read(FromTemplate(kI, 5, 10));
    ASSERT_EQ(holder_.output_count, 1) << set;
    EXPECT_EQ(outputs_[0].font_index, RcGetFontIndex(font)) << set;
  }
}

TEST_F(Readchar, LaterOutputReplacesEarlier) {
  g_procedure = [](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    switch (s->step++) {
      case 0:
        AskMatch(r, "RCB", "Set_I", 1);
        return 0;
      case 1:
        s->alternative_count = 1;
        s->alternatives[0].match = r->results[0].candidates[0];
        s->alternatives[0].font_model_index = r->results[0].font_model_index;
        s->alternatives[0].output_symbol = 'I';
        s->alternatives[0].output_score = 700;
        // Both operations emit the same alternative within one step. The plain one runs second and
        // replaces the whole output, including the agreement and template image that verification
        // had filled in.
        r->operations[0].kind = CM_READCHAR_OUTPUT_VERIFIED;
        r->operations[1].kind = CM_READCHAR_OUTPUT;
        r->operation_count = 2;
        return 0;
      default:
        r->operation_count = 0;
        return 0;
    }
  };
  Read(FromTemplate(kI, 5, 10));
  ASSERT_EQ(Symbols(), "I");
  EXPECT_EQ(outputs_[0].template_agreement, -1);  // the plain output came last
  EXPECT_FALSE(ImArrayValid(outputs_[0].template_image));
}

TEST_F(Readchar, WidthFactorFromTheEnvironment_OverridesTheRequest) {
  MatchThenVerify("RCB", "Set_O", 800);
  Read(FromTemplate(kO110, 10, 10));
  ASSERT_EQ(holder_.output_count, 1);
  EXPECT_EQ(outputs_[0].width_factor, 110);
  // The value 100 lies ten away from both 90 and 110, so this exercises the tie. Setting -1
  // afterwards removes the restriction, and 110 is found again.
  DuEnvSetLong("readchar.wh_factor", 100);
  Read(FromTemplate(kO110, 10, 10));
  ASSERT_EQ(holder_.output_count, 1);
  EXPECT_EQ(outputs_[0].width_factor, 90);  // the nearer factor, the smaller on a tie
  DuEnvSetLong("readchar.wh_factor", -1);
  Read(FromTemplate(kO110, 10, 10));
  EXPECT_EQ(outputs_[0].width_factor, 110);
}

TEST_F(Readchar, MatchDataIsBuiltOncePerFontModelAndCleared) {
  // The counters are global and keep growing across tests, so only differences from these starting
  // values mean anything.
  const int runs = fixture_network_runs, frees = fixture_network_frees;
  g_procedure = [](CmReadcharState* s, CmCharContext*, CmReadcharRequest* r) {
    // Asks for the same font model in three successive steps. The network must still run once,
    // because the first run's match data is kept with the character.
    if (s->step++ < 3) {
      AskMatch(r, "RCB", "Set_O", 1);
      return 0;
    }
    r->operation_count = 0;
    return 0;
  };
  Read(FromTemplate(kO90, 8, 10));
  EXPECT_EQ(fixture_network_runs - runs, 1);
  EXPECT_EQ(character_->match_data.size(), 1u);
  RcClearMatchCache(character_);
  EXPECT_TRUE(character_->match_data.empty());
  // Clearing the cache must also release the network's own data, once for the one run.
  EXPECT_EQ(fixture_network_frees - frees, 1);
}

TEST_F(Readchar, ModelTableAndFontIndex) {
  static const char* const fonts[] = {"U:X", "NL_B1", "D:FE_E"};
  static int32_t s0 = -1, s1 = -1;
  // A null slot is accepted: the third font is registered without its index being written
  // anywhere.
  static int32_t* const slots[] = {&s0, &s1, nullptr};
  static const CmReadcharModel second = {"U", "second", fonts, 3, slots, Step};
  EXPECT_EQ(RcAddModel(&second), 1);
  // The five fonts from SetUp hold indices 0 to 4, so the new model's fonts continue at 5.
  // Starting the slots at -1 shows that registration really wrote them.
  EXPECT_EQ(s0, 5);
  EXPECT_EQ(s1, 6);
  EXPECT_EQ(RcGetFontIndex("D:FE_E"), 2);  // the first occurrence
  EXPECT_EQ(RcGetFontIndex("nothing"), -1);
  // Two models now list this font, and the earlier row wins.
  EXPECT_EQ(RcFindModelByFont("D:FE_E"), 0);
  EXPECT_EQ(RcFindModelByFont("U:X"), 1);
  EXPECT_STREQ(RcGetModelCode(1), "U");
  EXPECT_EQ(RcGetModelCode(2), nullptr);
  RcReadRequest request;
  RcInitReadRequest(&request);
  EXPECT_EQ(request.model_id, 1);  // the row that lists "NL_B1"
  EXPECT_EQ(request.max_outputs, 1);
  EXPECT_EQ(request.min_width_factor, -1);
  EXPECT_EQ(request.holder, nullptr);
}

// Uses no fixture, so no model is registered here and the library starts uninitialised.
TEST(ReadcharLibrary, VersionAndInitialize) {
  const char *major, *minor, *build, *name;
  EXPECT_STREQ(RcGetVersion(&major, &minor, &build, &name), "2.0.0 (built on May 14 2009 15:09:06)");
  EXPECT_STREQ(name, "RC 2.0.0: character recognizer");
  // Version 2.0 is accepted, while another minor or major number, or a null one, is refused with
  // 4. A refusal leaves the library uninitialised, so the valid call further down still succeeds.
  EXPECT_EQ(RcInitialize("2", "1", ""), 4);
  EXPECT_EQ(RcInitialize("3", "0", ""), 4);
  EXPECT_EQ(RcInitialize(nullptr, "0", ""), 4);
  EXPECT_EQ(RcInitialize("2", "0", ""), 0);
  // Once initialised, the call returns 0 without checking the version.
  EXPECT_EQ(RcInitialize("9", "9", ""), 0);  // already initialised
  EXPECT_EQ(RcFinalize(), 0);
  RcReadRequest request;
  RcInitReadRequest(&request);
  // With an empty model table no row lists "NL_B1", so the default is -1.
  EXPECT_EQ(request.model_id, -1);
}

}  // namespace
