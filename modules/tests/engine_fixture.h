// The engine started in a work folder of its own, with a chosen set of module files beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine_copy.h"

namespace cm_test {

// The files of the modules: korvane_cm_<code>.so.
inline std::vector<std::string> ModuleFiles(const std::vector<std::string>& codes) {
  std::vector<std::string> files;
  for (const std::string& code : codes) files.push_back("korvane_cm_" + code + ".so");
  return files;
}

// Gives each test an engine of its own; a derived fixture only chooses the folder name and the
// module files.
class EngineWithModuleFiles : public ::testing::Test {
 protected:
  EngineWithModuleFiles(std::string folder, std::vector<std::string> files)
      : folder_(std::move(folder)), files_(std::move(files)) {}
  void SetUp() override {
    // The work folder is current before the engine is created and initialised, so relative paths
    // used from then on resolve inside it.
    work_ = korvane_test::MakeTempFolder(folder_.c_str());
    cwd_ = std::make_unique<korvane_test::ScopedCurrentFolder>(work_);
    engine_ = std::make_unique<korvane_test::EngineCopy>(KORVANE_LIBRARY_FILE, KORVANE_MODULE_DIR, files_);
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  }
  void TearDown() override {
    // The library is shut down through engine_, so this must come before the reset. The folder on
    // disk goes last, after the engine and the scoped folder are released.
    KORVANE_GET(*engine_, KorvaneFinitLibrary)();
    engine_.reset();
    cwd_.reset();
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(work_, ignored);
  }
  std::string folder_;
  std::vector<std::string> files_;
  std::filesystem::path work_;
  std::unique_ptr<korvane_test::ScopedCurrentFolder> cwd_;
  std::unique_ptr<korvane_test::EngineCopy> engine_;
};

}  // namespace cm_test
