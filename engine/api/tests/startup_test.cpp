// Start-up, shut-down, the log, the version report and the export frame, seen from outside.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_copy.h"

namespace fs = std::filesystem;
using korvane_test::EngineCopy;
using korvane_test::ReadFile;
using korvane_test::ScopedCurrentFolder;
using korvane_test::WriteFile;

namespace {

// The default set for Engine(): both modules load, so start-up can succeed with it.
const std::vector<std::string> kGoodModules = {"korvane_cm_D.so", "korvane_cm_USA_TX.so"};
// Nine modules, of which D, USA_TX and XO survive start-up and the other six are dropped, each for
// a reason given in the faulty-module test.
const std::vector<std::string> kEveryFixture = {
    "korvane_cm_D.so",  "korvane_cm_USA_TX.so", "korvane_cm_XO.so", "korvane_cm_XV.so", "korvane_cm_XP.so",
    "korvane_cm_XQ.so", "korvane_cm_XM.so",     "korvane_cm_XF.so", "korvane_cm_XR.so"};

// Gives each test a work folder of its own. A test that starts the library first writes
// korvane_env.txt there if it needs one, then makes the folder current, and calls
// KorvaneInitLibrary last, because the environment file is read during that call. Declaring the
// engine after the ScopedCurrentFolder means the engine is closed before the old current folder
// comes back.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override { work_ = korvane_test::MakeTempFolder("korvane-work"); }
  // Runs after the locals of the test body are gone, so the folder is no longer the current one
  // when it is removed.
  void TearDown() override { fs::remove_all(work_); }

  // EngineCopy cannot be copied; returning a temporary builds it directly in the caller's
  // variable, so the library is opened once and closed once.
  EngineCopy Engine(const std::vector<std::string>& modules = kGoodModules) {
    return EngineCopy(KORVANE_LIBRARY_FILE, KORVANE_FIXTURE_DIR, modules);
  }
  // Covers the default file name in the work folder, not a log moved by LOG_PATH or renamed by the
  // process id option. A missing file reads as empty text.
  std::string Log() const { return ReadFile(work_ / "korvane_log.txt"); }

  fs::path work_;
};

// The monitor callback has no user argument, so the test passes its vector through this pointer.
// It must be set before start-up, since Record uses it without a check.
std::vector<std::string>* g_messages = nullptr;
int Record(const char* message) {
  // The text is copied into a std::string, so the comparison after start-up does not depend on how
  // long the engine keeps the message.
  g_messages->push_back(message);
  return 0;
}

// One call of the error handler. The name is held as a copy, and user keeps the raw pointer so
// that its identity can be compared.
struct HandlerCall {
  int code;
  std::string name;
  void* user;
};
// Shared by the tests that install RecordHandler, so each clears it before the calls it wants to
// count.
std::vector<HandlerCall> g_calls;
// Returns normally, unlike the default handler, which ends the process; the failing export can
// therefore still hand its code back to the test.
void RecordHandler(int32_t code, const char* name, void* user) { g_calls.push_back({code, name, user}); }

// Positions of the texts in order; -1 where one is missing or out of order.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
  // Each search begins behind the previous match, so parts cannot overlap: in "ab" the parts "ab"
  // and "b" fail, because the second search starts at position 2. Other text may stand between the
  // parts.
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

TEST_F(Startup, LogOfAFirstAndASecondStart) {
  // Logging has to be switched on in the file before start-up. With no LOG_PATH the log lands in
  // the current folder, where Log() looks for it.
  WriteFile(work_ / "korvane_env.txt", "int LOG_ENABLE 1\n");
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", nullptr, "c"), KORVANE_RETURN_OK);
  std::string log = Log();
  // A null argument appears as "NULL" in the entry line, and the loaded environment is echoed
  // between its begin and end lines.
  EXPECT_TRUE(InOrder(log, {"\n===== ", "--> KorvaneInitLibrary(\"a\",\"NULL\",\"c\")\n",
                            "  loaded korvane_env.txt file\n", "===== begin korvane environment =====\n",
                            "int LOG_ENABLE 1\n", "===== end korvane environment   =====\n",
                            "<-- KorvaneInitLibrary()\n"}))
      << log;

  // A second start is no error: it returns OK and leaves two more lines in the log.
  EXPECT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)(nullptr, "b", nullptr), KORVANE_RETURN_OK);
  // The log is appended to, so cutting off the earlier length leaves just what the second call
  // wrote. That text has no "-->" line for the repeated call.
  std::string after = Log().substr(log.size());
  EXPECT_EQ(after, "  library already initialized (\"NULL\" \"b\" \"NULL\")\n<-- KorvaneInitLibrary()\n");
  EXPECT_EQ(KORVANE_GET(engine, KorvaneFinitLibrary)(), KORVANE_RETURN_OK);
  EXPECT_TRUE(Log().ends_with("--> KorvaneFinitLibrary()\n<-- KorvaneFinitLibrary()\n"));
}

TEST_F(Startup, WithoutEnvironmentFileNothingIsLogged) {
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  KORVANE_GET(engine, KorvaneFinitLibrary)();
  EXPECT_FALSE(fs::exists(work_ / "korvane_log.txt"));
}

TEST_F(Startup, MonitorReceivesProgressInOrder) {
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine(kEveryFixture);
  std::vector<std::string> messages;
  g_messages = &messages;
  // The monitor goes in before KorvaneInitLibrary, because the messages are sent while that call
  // runs.
  KORVANE_GET(engine, KorvaneSetStartupProgressMonitor)(Record);
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  // Modules are loaded in the order of the expanded (sorted) list.
  std::vector<std::string> expected = {"loading country modules"};
  // All nine modules are announced, including the six that are dropped, so this message tells of
  // an attempt and not of a success. The remaining steps are reported after the last module.
  for (const char* code : {"D", "USA_TX", "XF", "XM", "XO", "XP", "XQ", "XR", "XV"})
    expected.push_back(std::string("loading country module \"korvane_cm_") + code + "\"");
  for (const char* text : {"initializing syntax module", "initializing db", "initializing fc module",
                           "initializing feature module", "initializing neural module", "done initializing"})
    expected.push_back(text);
  EXPECT_EQ(messages, expected);
  KORVANE_GET(engine, KorvaneFinitLibrary)();
}

TEST_F(Startup, EveryFaultyModuleIsDroppedAndStartUpGoesOn) {
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine(kEveryFixture);
  // Start-up still returns OK although six of the nine modules fail; a faulty module costs its own
  // country and nothing more.
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  const char* countries = nullptr;
  int32_t count = 0;
  ASSERT_EQ(KORVANE_GET(engine, KorvaneGetLibraryCountries)(&countries, &count), KORVANE_RETURN_OK);
  // XO speaks the older three-argument form and is kept; XV 5.1.0, XP 5.0.1, XQ 4.0.0, XM without
  // a version entry, XF failing initialisation and XR refusing its check are dropped.
  EXPECT_STREQ(countries, "D,USA_TX,XO");
  EXPECT_EQ(count, 3);
  KORVANE_GET(engine, KorvaneFinitLibrary)();
}

TEST_F(Startup, VersionReportListsModulesAndLibraries) {
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  const char *version = nullptr, *date = nullptr, *report = nullptr;
  // This export works before start-up too and then gives an empty report rather than a null
  // pointer.
  ASSERT_EQ(KORVANE_GET(engine, KorvaneGetLibraryInfo)(&version, &date, &report), KORVANE_RETURN_OK);
  EXPECT_STREQ(report, "");
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  KORVANE_GET(engine, KorvaneGetLibraryInfo)(&version, &date, &report);
  EXPECT_STREQ(version, "5.1.18743");
  EXPECT_STREQ(date, "May 14 2009");
  // Canonical form keeps a symbolic link in the path of the temporary folder from making the
  // expected paths differ from resolved ones.
  const std::string folder = fs::canonical(engine.folder()).string();
  const std::string module_version = "1.2.3 (built on Dec 19 2026 10:00:00)";
  // Both tables use a name column of 18 characters. Module names are padded on the right, so
  // korvane_cm_D has 12 characters and 6 blanks; library names are padded on the left, so crypting
  // has 10 blanks and 8 characters.
  std::string expected_head = "Country module versions:\n"
                              "korvane_cm_D      " + module_version + " [" + folder + "/korvane_cm_D.so]\n"
                              "korvane_cm_USA_TX " + module_version + " [" + folder + "/korvane_cm_USA_TX.so]\n"
                              "\nInternal library versions:\n"
                              "          crypting 1.0.7 (built on Apr 14 2009 14:28:06)\n"
                              "                cs 3.1.7 (built on Apr 14 2009 14:52:10)\n";
  EXPECT_EQ(std::string(report).substr(0, expected_head.size()), expected_head);
  // For the rest of the table the order, the padding and the start of each version are pinned. The
  // leading line break in each part ties the name to the start of its line.
  EXPECT_TRUE(InOrder(report, {"\n                du 5.0.6", "\n                ds 2.2.21", "\n                fc 8.0.24",
                               "\n           feature 1.0.6", "\n         fontmodel 2.0.0", "\n             image 7.3.21",
                               "\n         interface 2.0.0 (built on May 14 2009 15:09:25)", "\n             match 2.0.2",
                               "\n            neural 2.0.11", "\n          readchar 2.0.0", "\n         readimage 3.1.3",
                               "\n         readwrite 1.0.6", "\n           segment 4.0.0", "\n            syntax 7.1.12"}))
      << report;

  // The report outlives shut-down and is rebuilt by the next start-up.
  KORVANE_GET(engine, KorvaneFinitLibrary)();
  KORVANE_GET(engine, KorvaneGetLibraryInfo)(&version, &date, &report);
  EXPECT_EQ(std::string(report).substr(0, expected_head.size()), expected_head);
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  KORVANE_GET(engine, KorvaneFinitLibrary)();
}

TEST_F(Startup, NoModuleMeansNoUsableCountries) {
  ScopedCurrentFolder cwd(work_);
  // Both belong to the dropped modules: XV is refused for its version and XF fails its
  // initialisation, so nothing is left to work with.
  EngineCopy engine = Engine({"korvane_cm_XV.so", "korvane_cm_XF.so"});
  EXPECT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_NO_USABLE_COUNTRIES);
  const char* countries = nullptr;
  int32_t count = 0;
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetLibraryCountries)(&countries, &count), KORVANE_RETURN_LIB_NOT_INITIALIZED);
  // A failed start leaves the library uninitialised, so there is nothing to shut down and this
  // call is refused as well.
  EXPECT_EQ(KORVANE_GET(engine, KorvaneFinitLibrary)(), KORVANE_RETURN_LIB_NOT_INITIALIZED);
}

TEST_F(Startup, ExportsBeforeStartUpReachTheHandlerOnce) {
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  // Only the address matters: it must come back unchanged in each handler call.
  int user = 0;
  KORVANE_GET(engine, KorvaneSetErrorHandler)(RecordHandler, &user);
  g_calls.clear();
  const char* text = nullptr;
  int32_t count = 0;
  struct Case {
    const char* name;
    KorvaneReturnCode code;
  };
  // The exports are called while this array is built. A braced list is evaluated from left to
  // right, so the handler calls arrive in row order and g_calls[i] belongs to cases[i].
  const Case cases[] = {
      {"KorvaneGetLibraryCountries", KORVANE_GET(engine, KorvaneGetLibraryCountries)(&text, &count)},
      {"KorvaneEnvSet", KORVANE_GET(engine, KorvaneEnvSet)("A", "1")},
      {"KorvaneEnvGet", KORVANE_GET(engine, KorvaneEnvGet)("A", nullptr, &count)},
      {"KorvaneEnvSave", KORVANE_GET(engine, KorvaneEnvSave)("x.txt")},
      {"KorvaneStoreData", KORVANE_GET(engine, KorvaneStoreData)()},
      {"KorvaneFinitLibrary", KORVANE_GET(engine, KorvaneFinitLibrary)()},
  };
  // Must stop the test on a mismatch, because the loop below indexes g_calls by the position of
  // the case.
  ASSERT_EQ(g_calls.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].code, KORVANE_RETURN_LIB_NOT_INITIALIZED) << cases[i].name;
    EXPECT_EQ(g_calls[i].code, KORVANE_RETURN_LIB_NOT_INITIALIZED);
    EXPECT_EQ(g_calls[i].name, cases[i].name);
    EXPECT_EQ(g_calls[i].user, &user);
  }
  // Success never reaches the handler; these two work before start-up.
  g_calls.clear();
  EXPECT_EQ(KORVANE_GET(engine, KorvanePrintMemoryUsage)(), KORVANE_RETURN_OK);
  const char *v = nullptr, *d = nullptr, *r = nullptr;
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetLibraryInfo)(&v, &d, &r), KORVANE_RETURN_OK);
  EXPECT_TRUE(g_calls.empty());
}

// Calls an export with every argument value-initialised (null handles and pointers, zero numbers).
template <class R, class... A>
R CallWithZeros(R (*f)(A...)) {
  // A{} turns into null for a pointer and 0 for a number, so one template can call exports of
  // quite different signatures.
  return f(A{}...);
}

// Null arguments would be errors in their own right, so getting the not-initialised code from each
// listed export shows that the library state is tested before the arguments.
TEST_F(Startup, EveryFramedExportRefusesBeforeStartUp) {
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  KORVANE_GET(engine, KorvaneSetErrorHandler)(RecordHandler, nullptr);
  struct Case {
    const char* name;
    KorvaneReturnCode (*call)(const EngineCopy&);
  };
// Builds the name and the call from one spelling, so they cannot drift apart. The lambda captures
// nothing and therefore converts to the plain function pointer in Case; the engine comes in as its
// argument.
#define KV_CASE(name) {#name, [](const EngineCopy& e) { return CallWithZeros(KORVANE_GET(e, name)); }}
  const Case cases[] = {
      KV_CASE(KorvaneGetLibraryCountries), KV_CASE(KorvaneEnvSet), KV_CASE(KorvaneEnvGet), KV_CASE(KorvaneEnvSave),
      KV_CASE(KorvaneStoreData), KV_CASE(KorvaneFinitLibrary), KV_CASE(KorvaneCreateImage), KV_CASE(KorvaneShadowImage),
      KV_CASE(KorvaneBitmapToImage), KV_CASE(KorvaneLoadImage), KV_CASE(KorvaneLoadImageFormat),
      KV_CASE(KorvaneSaveImage), KV_CASE(KorvaneDestroyImage), KV_CASE(KorvaneGetImageDimensions),
      KV_CASE(KorvaneGetImageInfo), KV_CASE(KorvaneGetImageData), KV_CASE(KorvaneGetImageDataRef),
      KV_CASE(KorvaneGetImageDataRefWide), KV_CASE(KorvaneCreateResampledImage), KV_CASE(KorvaneCreateClonedImage),
      KV_CASE(KorvaneCreateSettings), KV_CASE(KorvaneCopySettings), KV_CASE(KorvaneDestroySettings),
      KV_CASE(KorvaneSetAreaOfInterest), KV_CASE(KorvaneSetCameraPosition), KV_CASE(KorvaneSetVisibleVehicleSide),
      KV_CASE(KorvaneSetCharacterSize), KV_CASE(KorvaneSetComplexAreaOfInterest), KV_CASE(KorvaneSetCountries),
      KV_CASE(KorvaneSetImageCaptureType), KV_CASE(KorvaneSetImageColorInversion),
      KV_CASE(KorvaneSetImageOrientation), KV_CASE(KorvaneSetImageSize), KV_CASE(KorvaneSetMaxNumberOfPlates),
      KV_CASE(KorvaneSetRecognitionSteps), KV_CASE(KorvaneSetReferenceFrame), KV_CASE(KorvaneSetStoppingCriteria),
      KV_CASE(KorvaneSetSystemComplexity), KV_CASE(KorvaneGetSettingsName), KV_CASE(KorvaneGetAreaOfInterest),
      KV_CASE(KorvaneGetCameraPosition), KV_CASE(KorvaneGetCharacterSize), KV_CASE(KorvaneGetComplexAreaOfInterest),
      KV_CASE(KorvaneGetCountries), KV_CASE(KorvaneGetImageCaptureType), KV_CASE(KorvaneGetImageColorInversion),
      KV_CASE(KorvaneGetImageOrientation), KV_CASE(KorvaneGetImageSize), KV_CASE(KorvaneGetMaxNumberOfPlates),
      KV_CASE(KorvaneGetRecognitionSteps), KV_CASE(KorvaneGetReferenceFrame), KV_CASE(KorvaneGetStoppingCriteria),
      KV_CASE(KorvaneGetVisibleVehicleSide), KV_CASE(KorvaneGetSettings), KV_CASE(KorvaneSaveSettings),
      KV_CASE(KorvaneLoadSettings), KV_CASE(KorvaneLoadBufferSettings), KV_CASE(KorvaneSaveSettingsAsCode),
      KV_CASE(KorvaneCheckPlateRegistrationNumber), KV_CASE(KorvaneGetSyntaxOptions),
      KV_CASE(KorvaneGetModuleDescription), KV_CASE(KorvaneGetNofSupportedPlateStyles),
      KV_CASE(KorvaneGetSupportedPlateStyle),
  };
#undef KV_CASE
  for (const Case& c : cases) {
    g_calls.clear();
    EXPECT_EQ(c.call(engine), KORVANE_RETURN_LIB_NOT_INITIALIZED) << c.name;
    // The wide data-reference export passes on the plain one's result, which reported itself first.
    const bool wide = std::string(c.name) == "KorvaneGetImageDataRefWide";
    // The entries read below must exist, hence the assertion. The wide export yields two calls,
    // the plain export's and then its own, so back() is the outer one in both cases.
    ASSERT_EQ(g_calls.size(), wide ? 2u : 1u) << c.name;
    if (wide) EXPECT_EQ(g_calls[0].name, "KorvaneGetImageDataRef");
    EXPECT_EQ(g_calls.back().code, KORVANE_RETURN_LIB_NOT_INITIALIZED) << c.name;
    EXPECT_EQ(g_calls.back().name, c.name);
  }
}

TEST_F(Startup, NullHandlerInstallsTheDefault) {
  EngineCopy engine = Engine();
  int user = 0;
  KORVANE_GET(engine, KorvaneSetErrorHandler)(nullptr, &user);
  KorvaneErrorHandler handler = nullptr;
  // Starts out non-null so that the null expected below proves the export wrote to it. It also
  // shows that the user pointer given with a null handler is discarded.
  void* got_user = &user;
  ASSERT_EQ(KORVANE_GET(engine, KorvaneGetErrorHandler)(&handler, &got_user), KORVANE_RETURN_OK);
  // The default handler is itself an export, so the address is looked up in this same engine copy;
  // another copy would have its own.
  EXPECT_EQ(reinterpret_cast<void*>(handler), reinterpret_cast<void*>(KORVANE_GET(engine, KorvaneDefaultErrorHandler)));
  EXPECT_EQ(got_user, nullptr);
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetErrorHandler)(nullptr, &got_user), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

TEST_F(Startup, DefaultHandlerPrintsAndEndsTheProcess) {
  // The statement runs in a child process, so the exit made by the default handler does not end
  // the test run. The exit status must be 1, and the message is searched for in the child's error
  // output.
  EXPECT_EXIT(
      {
        EngineCopy engine = Engine();
        KORVANE_GET(engine, KorvaneSetErrorHandler)(nullptr, nullptr);
        KORVANE_GET(engine, KorvaneStoreData)();
      },
      ::testing::ExitedWithCode(1), "Error, KorvaneStoreData returns KORVANE_RETURN_LIB_NOT_INITIALIZED\n");
}

TEST_F(Startup, ErrorTextTableAndInvalidCodes) {
  EngineCopy engine = Engine();
  struct Case {
    KorvaneReturnCode code;
    const char* text;
  };
  // The valid codes have gaps: 2, 9 and 60 lie between known ones, while 0, 70 and 100003 lie just
  // past an edge. An unknown code still returns OK and gets the placeholder text.
  const Case cases[] = {{1, "KORVANE_RETURN_OK"},
                        {3, "KORVANE_RETURN_LIB_NOT_INITIALIZED"},
                        {16, "KORVANE_RETURN_OUT_OF_MEMORY"},
                        {54, "KORVANE_RETURN_INTERNAL_ERROR"},
                        {69, "KORVANE_RETURN_INCOMPATIBLE_PARAMETERS"},
                        {100001, "KORVANE_RETURN_ILLEGAL_VARIABLE_NAME"},
                        {100002, "KORVANE_RETURN_UNDEFINED_VARIABLE"},
                        {0, "<INVALID RETURN CODE>"},
                        {2, "<INVALID RETURN CODE>"},
                        {9, "<INVALID RETURN CODE>"},
                        {60, "<INVALID RETURN CODE>"},
                        {70, "<INVALID RETURN CODE>"},
                        {-1, "<INVALID RETURN CODE>"},
                        {100003, "<INVALID RETURN CODE>"}};
  for (const Case& c : cases) {
    const char* text = nullptr;
    EXPECT_EQ(KORVANE_GET(engine, KorvaneGetErrorText)(c.code, &text), KORVANE_RETURN_OK);
    EXPECT_STREQ(text, c.text) << c.code;
  }
}

TEST_F(Startup, BadEnvironmentFilesFailStartUpCleanly) {
  struct Case {
    const char* what;
    std::string text;
    KorvaneReturnCode code;
  };
  // All rows but the last fail while the file is read; 256, for one, is a single step above the
  // largest byte. The last row is well formed and fails later, when the log is opened, hence its
  // different code.
  const Case cases[] = {
      {"truncated triple", "int LOG_ENABLE\n", KORVANE_RETURN_INTERNAL_ERROR3},
      {"unknown kind", "integer LOG_ENABLE 1\n", KORVANE_RETURN_INTERNAL_ERROR3},
      {"bad name", "int LOG-ENABLE 1\n", KORVANE_RETURN_INTERNAL_ERROR3},
      {"unterminated string", "string LOG_PATH \"abc\n", KORVANE_RETURN_INTERNAL_ERROR3},
      {"byte out of range", "byte B 256\n", KORVANE_RETURN_INTERNAL_ERROR3},
      {"encoded header, no body", "KORVANE_CONFIG_FILE 1.0\n", KORVANE_RETURN_INTERNAL_ERROR3},
      {"log folder missing", "int LOG_ENABLE 1\nstring LOG_PATH \"/nonexistent/korvane\"\n",
       KORVANE_RETURN_CANNOT_OPEN_FILE},
  };
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  for (const Case& c : cases) {
    // Replaces the previous row's file, while the engine copy stays the same, so each start must
    // fail for its own reason and not because of leftovers.
    WriteFile(work_ / "korvane_env.txt", c.text);
    EXPECT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), c.code) << c.what;
    char text[64];
    int32_t length = sizeof text;
    EXPECT_EQ(KORVANE_GET(engine, KorvaneEnvGet)("LOG_PATH", text, &length), KORVANE_RETURN_LIB_NOT_INITIALIZED)
        << c.what;
  }
  // The library stays startable after every failure.
  WriteFile(work_ / "korvane_env.txt", "# nothing\n");
  // A file holding nothing but a comment is valid and defines no variables.
  EXPECT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  KORVANE_GET(engine, KorvaneFinitLibrary)();
}

TEST_F(Startup, LogLevelThreeHidesLevelFourSuccessesButNotFailures) {
  WriteFile(work_ / "korvane_env.txt", "int LOG_ENABLE 1\nint LOG_LEVEL 3\n");
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  // Taken after start-up, so the lines written by KorvaneInitLibrary stay out of the comparison.
  size_t before = Log().size();
  EXPECT_EQ(KORVANE_GET(engine, KorvaneStoreData)(), KORVANE_RETURN_OK);
  char value[16];
  int32_t length = sizeof value;
  EXPECT_EQ(KORVANE_GET(engine, KorvaneEnvGet)("NOPE", value, &length), KORVANE_RETURN_UNDEFINED_VARIABLE);
  // The successful KorvaneStoreData leaves no trace at this level. The failing call leaves its
  // exit line with the name and number of the code, but no entry line.
  EXPECT_EQ(Log().substr(before), "<-- KorvaneEnvGet() - KORVANE_RETURN_UNDEFINED_VARIABLE (100002)\n");
  KORVANE_GET(engine, KorvaneFinitLibrary)();
}

TEST_F(Startup, LogPathAndProcessIdNameTheFile) {
  fs::create_directory(work_ / "logs");
  // The folder works with or without a closing slash, and as a relative path it is resolved
  // against the current folder.
  for (const char* folder : {"logs", "logs/"}) {
    WriteFile(work_ / "korvane_env.txt",
              std::string("int LOG_ENABLE 1\nint LOG_ADD_PID_TO_FILENAME 1\nstring LOG_PATH \"") + folder + "\"\n");
    ScopedCurrentFolder cwd(work_);
    EngineCopy engine = Engine();
    ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
    KORVANE_GET(engine, KorvaneFinitLibrary)();
    // The engine is loaded into the test process, so both see the same process id.
    fs::path expected = work_ / "logs" / ("korvane_log_" + std::to_string(::getpid()) + ".txt");
    EXPECT_TRUE(fs::exists(expected)) << folder;
    // Without this, the second round could pass on the file left by the first.
    fs::remove(expected);
  }
}

TEST_F(Startup, EnvironmentExports) {
  WriteFile(work_ / "korvane_env.txt", "int COUNT 4\nstring NAME \"first value\"\n");
  ScopedCurrentFolder cwd(work_);
  EngineCopy engine = Engine();
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  // These point into the loaded copy, so they can be used only while engine is alive.
  auto get = KORVANE_GET(engine, KorvaneEnvGet);
  auto set = KORVANE_GET(engine, KorvaneEnvSet);
  char value[32];
  int32_t length = sizeof value;
  ASSERT_EQ(get("NAME", value, &length), KORVANE_RETURN_OK);
  EXPECT_STREQ(value, "first value");
  // The length counts the terminator: "first value" has 11 characters, which makes 12.
  EXPECT_EQ(length, 12);
  // The length is still 12, ample for "4", so the refusal comes from the type and not from the
  // buffer size.
  EXPECT_EQ(get("COUNT", value, &length), KORVANE_RETURN_INTERNAL_ERROR);  // an int, not a string
  // Setting replaces the int by a string, which is why the next get succeeds.
  EXPECT_EQ(set("COUNT", "7"), KORVANE_RETURN_OK);
  // The length is both input and output; the earlier get left 12 in it, so the full size is given
  // again.
  length = sizeof value;
  ASSERT_EQ(get("COUNT", value, &length), KORVANE_RETURN_OK);
  EXPECT_STREQ(value, "7");
  EXPECT_EQ(set("BAD-NAME", "x"), KORVANE_RETURN_ILLEGAL_VARIABLE_NAME);
  // The name is checked before the lookup: a malformed name is reported as illegal, a well-formed
  // but absent one as undefined.
  EXPECT_EQ(get("BAD-NAME", value, &length), KORVANE_RETURN_ILLEGAL_VARIABLE_NAME);
  EXPECT_EQ(get("MISSING", value, &length), KORVANE_RETURN_UNDEFINED_VARIABLE);
  // The value is copied into the caller's buffer, which must hold it with its terminator.
  length = 0;
  // A null buffer asks for the size alone: the call succeeds and stores the bytes needed.
  ASSERT_EQ(get("NAME", nullptr, &length), KORVANE_RETURN_OK);
  EXPECT_EQ(length, 12);
  std::strcpy(value, "untouched");
  // One byte short: 11 would hold the characters but not the terminator. The call reports the 12
  // it needs and leaves the buffer as it was.
  length = 11;
  EXPECT_EQ(get("NAME", value, &length), KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL);
  EXPECT_EQ(length, 12);
  EXPECT_STREQ(value, "untouched");
  length = 12;
  ASSERT_EQ(get("NAME", value, &length), KORVANE_RETURN_OK);
  EXPECT_EQ(set("NAME", "second value, longer than the first"), KORVANE_RETURN_OK);
  // The caller's buffer is a copy, so setting the variable afterwards does not change it.
  EXPECT_STREQ(value, "first value");
  length = sizeof value;
  EXPECT_EQ(get(nullptr, value, &length), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(get("NAME", value, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(set(nullptr, "x"), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(set("NAME", nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  // An empty name is refused as a file name, while a path in a missing folder is a failure to
  // open.
  EXPECT_EQ(KORVANE_GET(engine, KorvaneEnvSave)(""), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KORVANE_GET(engine, KorvaneEnvSave)("/nonexistent/env.txt"), KORVANE_RETURN_CANNOT_OPEN_FILE);
  ASSERT_EQ(KORVANE_GET(engine, KorvaneEnvSave)("saved.txt"), KORVANE_RETURN_OK);
  // COUNT is saved as a string because of the set above, and NAME comes first although the loaded
  // file had COUNT first.
  EXPECT_EQ(ReadFile(work_ / "saved.txt"),
            "string NAME \"second value, longer than the first\"\nstring COUNT \"7\"\n");
  KORVANE_GET(engine, KorvaneFinitLibrary)();
}

}  // namespace
