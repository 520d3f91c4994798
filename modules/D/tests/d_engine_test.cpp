// The engine starts with korvane_cm_D beside it: the country, its version and its 157
// plate styles are reachable through the engine's exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_copy.h"

namespace {

using korvane_test::EngineCopy;

// Runs one engine session in a temporary folder: initialise, query the countries, the library info
// and the style count, then finalise. The folder is removed only after the inner block has ended.
TEST(DEngine, TheEngineLoadsDWithItsVersionAndStyles) {
  const std::filesystem::path work = korvane_test::MakeTempFolder("korvane-d-engine");
  {
    // Declared before the engine and so destroyed after it; both are gone before the folder is
    // deleted.
    korvane_test::ScopedCurrentFolder cwd(work);
    EngineCopy engine(KORVANE_LIBRARY_FILE, KORVANE_MODULE_DIR, {"korvane_cm_D.so"});
    ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
    const char* countries = nullptr;
    int32_t count = 0;
    // Fatal on failure, because countries could still be null and std::string must not be built
    // from null.
    ASSERT_EQ(KORVANE_GET(engine, KorvaneGetLibraryCountries)(&countries, &count), KORVANE_RETURN_OK);
    EXPECT_EQ(std::string(countries), "D");
    EXPECT_EQ(count, 1);
    const char *version = nullptr, *date = nullptr, *report = nullptr;
    ASSERT_EQ(KORVANE_GET(engine, KorvaneGetLibraryInfo)(&version, &date, &report), KORVANE_RETURN_OK);
    EXPECT_NE(std::string(report).find("1.1.15 (built on Sep 24 2007 12:05:49)"), std::string::npos) << report;
    int32_t styles = 0;
    ASSERT_EQ(KORVANE_GET(engine, KorvaneGetNofSupportedPlateStyles)("D", &styles), KORVANE_RETURN_OK);
    EXPECT_EQ(styles, 157);
    KORVANE_GET(engine, KorvaneFinitLibrary)();
  }
  std::error_code ignored;
  // The error_code overload does not throw on a filesystem error, so a failed removal leaves the
  // test result alone.
  std::filesystem::remove_all(work, ignored);
}

}  // namespace
