// The engine starts with the modules of template networks beside it: their countries,
// versions and plate styles are reachable through its exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_copy.h"

namespace {

using korvane_test::EngineCopy;

const std::vector<std::string> kModules = {"B",  "D",      "FIN",    "GB",     "MEX",   "N",
                                            "NL", "RCH",    "S",      "USA_CA", "USA_FL", "USA_TX",
                                            "USA_VA"};

class EngineWithTemplateModules : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = korvane_test::MakeTempFolder("korvane-template-modules");
    cwd_ = std::make_unique<korvane_test::ScopedCurrentFolder>(work_);
    std::vector<std::string> files;
    for (const std::string& code : kModules) files.push_back("korvane_cm_" + code + ".so");
    engine_ = std::make_unique<EngineCopy>(KORVANE_LIBRARY_FILE, KORVANE_MODULE_DIR, files);
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  }
  void TearDown() override {
    KORVANE_GET(*engine_, KorvaneFinitLibrary)();
    engine_.reset();
    cwd_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }
  std::filesystem::path work_;
  std::unique_ptr<korvane_test::ScopedCurrentFolder> cwd_;
  std::unique_ptr<EngineCopy> engine_;
};

TEST_F(EngineWithTemplateModules, EveryModuleIsLoadedWithItsVersionAndStyles) {
  const char* countries = nullptr;
  int32_t count = 0;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryCountries)(&countries, &count), KORVANE_RETURN_OK);
  EXPECT_EQ(std::string(countries), "B,D,FIN,GB,MEX,N,NL,RCH,S,USA_CA,USA_FL,USA_TX,USA_VA");
  EXPECT_EQ(count, 13);
  const char *version = nullptr, *date = nullptr, *report = nullptr;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryInfo)(&version, &date, &report), KORVANE_RETURN_OK);
  for (const char* v : {"5.0.12 (built on Feb  5 2009 13:48:43)", "1.0.100 (built on Aug 17 2007 18:06:22)", "3.0.43 (built on Dec  5 2007 08:59:41)", "5.0.4 (built on Jul  8 2008 10:38:30)",
                        "1.4.6 (built on Jan 11 2008 11:56:10)", "2.0.4 (built on Apr  4 2007 14:24:57)",
                        "1.1.11 (built on Jun  2 2008 11:58:32)", "1.1.2 (built on Dec 16 2005 11:11:59)",
                        "1.2.15 (built on Jul 16 2007 15:45:13)", "1.1.5 (built on Oct 26 2005 11:38:06)",
                        "1.1.15 (built on Sep 24 2007 12:05:49)", "5.5.12 (built on May  6 2008 09:57:54)",
                        "2.1.2 (built on Jan 23 2008 16:41:50)"})
    EXPECT_NE(std::string(report).find(v), std::string::npos) << v << "\n" << report;
  const std::pair<const char*, int> styles[] = {{"B", 24}, {"FIN", 43}, {"GB", 36}, {"MEX", 32}, {"N", 2}, {"NL", 31}, {"RCH", 1}, {"S", 17}, {"USA_CA", 70}, {"USA_VA", 35},
                                                {"D", 157},   {"USA_FL", 46}, {"USA_TX", 40}};
  for (const auto& [code, n] : styles) {
    int32_t styles_count = 0;
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetNofSupportedPlateStyles)(code, &styles_count), KORVANE_RETURN_OK);
    EXPECT_EQ(styles_count, n) << code;
  }
}

}  // namespace
