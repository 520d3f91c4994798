// The engine starts with the modules of template networks beside it: their countries,
// versions and plate styles are reachable through its exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"

namespace {

// Starts the engine with thirteen module files and checks what it reports of them: the country
// list, the version texts and the number of plate styles. The list supplies the file names, while
// the expected answers are written out separately in the test. A module added here therefore needs
// its code in the country string, a higher count, a version text and a style count.
const std::vector<std::string> kModules = {"B",  "D",      "FIN",    "GB",     "MEX",   "N",
                                            "NL", "RCH",    "S",      "USA_CA", "USA_FL", "USA_TX",
                                            "USA_VA"};

class EngineWithTemplateModules : public cm_test::EngineWithModuleFiles {
 protected:
  EngineWithTemplateModules() : EngineWithModuleFiles("korvane-template-modules", cm_test::ModuleFiles(kModules)) {}
};

TEST_F(EngineWithTemplateModules, EveryModuleIsLoadedWithItsVersionAndStyles) {
  const char* countries = nullptr;
  int32_t count = 0;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryCountries)(&countries, &count), KORVANE_RETURN_OK);
  // Written out in full, so the order in which the engine lists the countries is checked too.
  EXPECT_EQ(std::string(countries), "B,D,FIN,GB,MEX,N,NL,RCH,S,USA_CA,USA_FL,USA_TX,USA_VA");
  EXPECT_EQ(count, 13);
  const char *version = nullptr, *date = nullptr, *report = nullptr;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryInfo)(&version, &date, &report), KORVANE_RETURN_OK);
  // Days below ten are padded with a second space, as in "Feb  5"; the search is exact, so that
  // space must stay. The order of the strings is free, as each is looked for in the whole report.
  for (const char* v : {"5.0.12 (built on Feb  5 2009 13:48:43)", "1.0.100 (built on Aug 17 2007 18:06:22)", "3.0.43 (built on Dec  5 2007 08:59:41)", "5.0.4 (built on Jul  8 2008 10:38:30)",
                        "1.4.6 (built on Jan 11 2008 11:56:10)", "2.0.4 (built on Apr  4 2007 14:24:57)",
                        "1.1.11 (built on Jun  2 2008 11:58:32)", "1.1.2 (built on Dec 16 2005 11:11:59)",
                        "1.2.15 (built on Jul 16 2007 15:45:13)", "1.1.5 (built on Oct 26 2005 11:38:06)",
                        "1.1.15 (built on Sep 24 2007 12:05:49)", "5.5.12 (built on May  6 2008 09:57:54)",
                        "2.1.2 (built on Jan 23 2008 16:41:50)"})
    EXPECT_NE(std::string(report).find(v), std::string::npos) << v << "\n" << report;
  // Each count is asked for by its code, so these pairs need not follow the order of kModules.
  const std::pair<const char*, int> styles[] = {{"B", 24}, {"FIN", 43}, {"GB", 36}, {"MEX", 32}, {"N", 2}, {"NL", 31}, {"RCH", 1}, {"S", 17}, {"USA_CA", 70}, {"USA_VA", 35},
                                                {"D", 157},   {"USA_FL", 46}, {"USA_TX", 40}};
  for (const auto& [code, n] : styles) {
    int32_t styles_count = 0;
    // Fatal, so a code the engine refuses ends the test here; a wrong count below is only noted
    // with its code and the loop goes on.
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetNofSupportedPlateStyles)(code, &styles_count), KORVANE_RETURN_OK);
    EXPECT_EQ(styles_count, n) << code;
  }
}

}  // namespace
