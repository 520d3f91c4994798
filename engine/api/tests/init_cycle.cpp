// Starts, stops and restarts an engine with good and faulty modules and a log;
// run under valgrind so leaks and invalid accesses fail the test.
#include <cstdio>
#include <string>
#include <vector>

#include "engine_copy.h"

using korvane_test::EngineCopy;

// With no arguments it uses the fixture modules (three of them load); otherwise
// argv[1] is a module folder and the rest are module files that must all load.
int main(int argc, char** argv) {
  std::string folder = KORVANE_FIXTURE_DIR;
  std::vector<std::string> modules = {"korvane_cm_D.so",  "korvane_cm_USA_TX.so", "korvane_cm_XO.so",
                                      "korvane_cm_XV.so", "korvane_cm_XM.so",     "korvane_cm_XF.so",
                                      "korvane_cm_XR.so"};
  int32_t expected_count = 3;
  if (argc > 2) {
    folder = argv[1];
    modules.assign(argv + 2, argv + argc);
    expected_count = argc - 2;
  }
  auto work = korvane_test::MakeTempFolder("korvane-cycle");
  korvane_test::WriteFile(work / "korvane_env.txt", "int LOG_ENABLE 1\nstring LOG_PATH \".\"\nint COUNT 3\n");
  int failures = 0;
  {
    korvane_test::ScopedCurrentFolder cwd(work);
    EngineCopy engine(KORVANE_LIBRARY_FILE, folder, modules);
    for (int round = 0; round < 3; ++round) {
      if (KORVANE_GET(engine, KorvaneInitLibrary)("cycle", nullptr, "x") != KORVANE_RETURN_OK) ++failures;
      if (KORVANE_GET(engine, KorvaneInitLibrary)("again", nullptr, nullptr) != KORVANE_RETURN_OK) ++failures;
      const char *version, *date, *report, *countries;
      int32_t count = 0;
      KORVANE_GET(engine, KorvaneGetLibraryInfo)(&version, &date, &report);
      if (KORVANE_GET(engine, KorvaneGetLibraryCountries)(&countries, &count) != KORVANE_RETURN_OK || count != expected_count)
        ++failures;
      KORVANE_GET(engine, KorvaneEnvSet)("COUNT", "4");
      char value[8];
      int32_t length = sizeof value;
      if (KORVANE_GET(engine, KorvaneEnvGet)("COUNT", value, &length) != KORVANE_RETURN_OK ||
          std::string(value) != "4")
        ++failures;
      if (KORVANE_GET(engine, KorvaneFinitLibrary)() != KORVANE_RETURN_OK) ++failures;
    }
  }
  std::filesystem::remove_all(work);
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
