// The interface layer over a small description of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_module.h"
#include "neural_net.h"
#include "readchar.h"

namespace {

// The length adds up what a network of 48 inputs, 30 middle terms and 3 outputs takes: 30 + 3 +
// 1440 + 90 = 1563 values. It must follow the {48, 3} that Desc gives with it; change one and the
// other has to change too.
const int32_t kWeights12[30 + 3 + 30 * 48 + 30 * 3] = {};
const int32_t kWeights13[30 + 3 + 30 * 64 + 30 * 3] = {};
const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
const CmFontEntry kFonts[] = {{"NORMAL", "font"}};
const CmCountryInfo kCountry = {"Testland", "XT", "XT", 1, kSeries, 1, kFonts, 0, nullptr};
const int32_t kMap[256] = {};
const CmSyntaxTransition kCells[1] = {{-1, -1, -1, {-1, 77}, -1, 0}};
const int32_t kAccepting[] = {0, -1};
const char* const kFontNames[] = {"XT:NORMAL", "XT:OTHER"};

// Has the description's form of a check. The model carries ThunkCheck instead, so the two
// functions must stay distinct for the first test to tell which was installed.
int CheckNothing(const CmModuleDesc&, CmSyntaxCandidate*) { return 1; }

// Returns a new value on each call, so a test may alter its neural fields without touching another
// test. The tables it points to are file constants and outlive it. The label list "0O,1,2" has
// three comma-separated groups for the three outputs, while "012O" lists four classes, because '0'
// and 'O' share an output.
CmModuleDesc Desc() {
  CmModuleDesc d{};
  d.code = "XT";
  d.version_text = "2.3.4 (built on Jan  2 2009 03:04:05)";
  d.version_major = "2";
  d.version_minor = "3";
  d.version_build = "4";
  d.version_description = "Test country module";
  d.country = &kCountry;
  d.syntax = {kMap, kCells, 1, kAccepting, CheckNothing, nullptr, 2, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, nullptr};
  d.neural = {"XT", "test model", "0O,1,2", "012O", 3, {48, 3, CmNetVariant::kA, kWeights12},
              {64, 3, CmNetVariant::kB, kWeights13}, nullptr};
  d.score = CmScoreStandard;
  d.readchar = {"XT", "test readchar", kFontNames, 2, CmReadcharSinglePass, 1, 1, "", CmSecondAlternative::kNone, 0, 0};
  return d;
}

int ThunkCheck(CmSyntaxCandidate*) { return 1; }
int ThunkScore(int32_t, const int32_t*, int32_t, const int32_t*, CmCharContext*, int32_t*) { return 0; }
int ThunkStep(CmReadcharState*, CmCharContext*, CmReadcharRequest*) { return 0; }
const CmCallbacks kCallbacks = {ThunkCheck, ThunkScore, ThunkStep};

TEST(ModuleInterface, InitialisationFillsEveryRecordInOrderOfTheSlots) {
  const CmModuleDesc desc = Desc();
  CmModuleState state{};
  const char* version = nullptr;
  const CmModelSet* set = nullptr;
  ASSERT_EQ(CmModuleInitialize(desc, kCallbacks, &state, &version, &set), 0);
  // This is not the description's own "2.3.4" text, which CmModuleVersion returns.
  EXPECT_STREQ(version, "5.0.0");
  // The delivered set lies inside the caller's state, so it is usable only as long as that state
  // lives.
  ASSERT_EQ(set, &state.set);
  EXPECT_STREQ(set->country->name, "Testland");
  EXPECT_EQ(set->font, nullptr);
  EXPECT_EQ(set->syntax->check, ThunkCheck);
  EXPECT_EQ(set->syntax->char_map, kMap);
  EXPECT_EQ(set->syntax->reserved0, 0);
  EXPECT_STREQ(set->neural->class_string, "012O");
  EXPECT_STREQ(set->neural->labels, "0O,1,2");
  EXPECT_EQ(set->neural->score, ThunkScore);
  EXPECT_EQ(state.class_count, 4);
  // Class 3 of "012O" is 'O', and the first label group "0O" puts it on output 0 together with
  // '0'.
  EXPECT_EQ(state.output_map[3], 0);
  ASSERT_EQ(set->readchar->font_count, 2);
  EXPECT_STREQ(set->readchar->font_names[1], "XT:OTHER");
  // The engine writes the global font indexes through the slots; the module reads them.
  *set->readchar->font_index_slots[1] = 7;
  EXPECT_EQ(state.font_slots[1], 7);
  EXPECT_EQ(set->readchar->step, ThunkStep);
}

// A repeated call on an initialised state reports success but writes neither result, so a caller
// must keep the pointers from the first call.
TEST(ModuleInterface, ASecondInitialisationDeliversNothing) {
  const CmModuleDesc desc = Desc();
  CmModuleState state{};
  const char* version = nullptr;
  const CmModelSet* set = nullptr;
  ASSERT_EQ(CmModuleInitialize(desc, kCallbacks, &state, &version, &set), 0);
  const char* version2 = "untouched";
  // A marker address that is only compared, never followed; any write by the call would replace
  // it.
  const CmModelSet* set2 = reinterpret_cast<const CmModelSet*>(0x1);
  EXPECT_EQ(CmModuleInitialize(desc, kCallbacks, &state, &version2, &set2), 0);
  EXPECT_STREQ(version2, "untouched");
  EXPECT_EQ(set2, reinterpret_cast<const CmModelSet*>(0x1));
}

TEST(ModuleInterface, FinaliseThenInitialiseGivesTheSameBlock) {
  const CmModuleDesc desc = Desc();
  CmModuleState state{};
  const char* version = nullptr;
  const CmModelSet* first = nullptr;
  const CmModelSet* second = nullptr;
  ASSERT_EQ(CmModuleInitialize(desc, kCallbacks, &state, &version, &first), 0);
  // Copied by value, since first points into the state that the next calls work on.
  const CmModelSet copy = *first;
  EXPECT_EQ(CmModuleFinalize(&state), 0);
  // Finalising a state that is already finalised also returns 0.
  EXPECT_EQ(CmModuleFinalize(&state), 0);
  ASSERT_EQ(CmModuleInitialize(desc, kCallbacks, &state, &version, &second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::memcmp(&copy, second, sizeof copy), 0);
}

TEST(ModuleInterface, ABadLabelListFailsWithFiveAndDeliversNoBlock) {
  CmModuleDesc desc = Desc();
  desc.neural.declared_outputs = 51;
  CmModuleState state{};
  const char* version = nullptr;
  const CmModelSet* set = reinterpret_cast<const CmModelSet*>(0x1);
  EXPECT_EQ(CmModuleInitialize(desc, kCallbacks, &state, &version, &set), 5);
  // The version is delivered even though the call fails, so only the return value tells success.
  EXPECT_STREQ(version, "5.0.0");
  EXPECT_EQ(set, reinterpret_cast<const CmModelSet*>(0x1));
  EXPECT_EQ(state.initialised, 0);
  // The builders before the neural one have run; a later initialisation starts again.
  EXPECT_NE(state.set.syntax, nullptr);
  // The same state is used again with no finalise between; a failed call leaves it ready for
  // another try.
  desc.neural.declared_outputs = 3;
  EXPECT_EQ(CmModuleInitialize(desc, kCallbacks, &state, &version, &set), 0);
  EXPECT_EQ(set, &state.set);
}

TEST(ModuleInterface, AMapThatTheNetworksCannotServeIsRefused) {
  CmModuleDesc desc = Desc();
  desc.neural.net13.outputs = 2;  // the label list names three outputs
  CmModuleState state{};
  const CmModelSet* set = nullptr;
  // A null version pointer is accepted; the result 5 comes from the networks, not from the missing
  // argument.
  EXPECT_EQ(CmModuleInitialize(desc, kCallbacks, &state, nullptr, &set), 5);
  EXPECT_EQ(set, nullptr);
}

const int32_t kPair12[30 + 2 + 30 * 48 + 30 * 2] = {};
const int32_t kPair13[30 + 2 + 30 * 64 + 30 * 2] = {};

// Each row after the first spoils one thing in a pair that is accepted: "0O" names two classes for
// two outputs, and both occur in the module's "012O". Description and state are built anew for
// each row, so a refusal cannot affect the next one.
TEST(ModuleInterface, ASecondPairMustNameOneClassPerOutput) {
  struct Case {
    const int32_t* w12;
    const int32_t* w13;
    int32_t outputs12, outputs13;
    const char* classes;
    int expected;
  } cases[] = {
      {kPair12, kPair13, 2, 2, "0O", 0},
      {kPair12, kPair13, 2, 2, "0", 5},        // fewer classes than outputs
      {kPair12, kPair13, 2, 2, "0X", 5},       // 'X' is no class of the module
      {kPair12, kPair13, 2, 3, "0O", 5},       // the two networks disagree
      {kPair12, nullptr, 2, 2, "0O", 5},       // half a pair
      {kPair12, kPair13, 2, 2, nullptr, 5},    // no classes
  };
  for (const Case& c : cases) {
    CmModuleDesc desc = Desc();
    desc.neural.pair12 = {48, c.outputs12, CmNetVariant::kB, c.w12};
    desc.neural.pair13 = {64, c.outputs13, CmNetVariant::kA, c.w13};
    desc.neural.pair_classes = c.classes;
    CmModuleState state{};
    const CmModelSet* set = nullptr;
    EXPECT_EQ(CmModuleInitialize(desc, kCallbacks, &state, nullptr, &set), c.expected) << (c.classes ? c.classes : "-");
  }
}

TEST(ModuleInterface, ReadcharBuilderRefusesAMissingSlot) {
  const CmModuleDesc desc = Desc();
  CmModuleState state{};
  // A null destination gives 2, as in CmModuleLocalizedChar, whereas unusable network data gives
  // 5.
  EXPECT_EQ(CmBuildReadcharModel(desc, kCallbacks, &state, nullptr), 2);
}

TEST(ModuleInterface, VersionTextAndParts) {
  const CmModuleDesc desc = Desc();
  // All four part pointers may be null; the full text is returned regardless.
  EXPECT_STREQ(CmModuleVersion(desc, nullptr, nullptr, nullptr, nullptr), "2.3.4 (built on Jan  2 2009 03:04:05)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  CmModuleVersion(desc, &major, &minor, &build, &description);
  EXPECT_STREQ(major, "2");
  EXPECT_STREQ(minor, "3");
  EXPECT_STREQ(build, "4");
  EXPECT_STREQ(description, "Test country module");
}

// Only the low eight bits count: 0x1C4 loses its high bit and becomes 0xC4, and -60 wraps to 256 -
// 60 = 196, also 0xC4.
TEST(ModuleInterface, LocalizedCharactersAreTheirLatin1CodePoints) {
  struct Case {
    int32_t character;
    uint16_t expected;
  } cases[] = {{'A', 0x0041}, {196, 0x00C4}, {197, 0x00C5}, {0x1C4, 0x00C4}, {-60, 0x00C4}, {0, 0}, {255, 0x00FF}};
  for (const Case& c : cases) {
    // No row expects 0xFFFF, so a call that wrote nothing would fail even for character 0.
    uint16_t out = 0xFFFF;
    EXPECT_EQ(CmModuleLocalizedChar(c.character, &out), 0);
    EXPECT_EQ(out, c.expected) << c.character;
  }
  EXPECT_EQ(CmModuleLocalizedChar('A', nullptr), 2);
}

}  // namespace
