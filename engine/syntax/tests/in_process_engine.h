// Starts the engine linked into a test program over the syntax fixture modules
// (D, P, XA, XB, XC in KORVANE_SYNTAX_FIXTURE_DIR), once for the whole program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "korvane.h"
#include "modload/cs.h"

namespace korvane_test {

class InProcessEngine : public testing::Environment {
 public:
  explicit InProcessEngine(const char* fixture_dir) : folder_(std::string(fixture_dir) + "/") {}
  void SetUp() override {
    CsSetModuleFolder(folder_.c_str());
    ASSERT_EQ(KorvaneInitLibrary("in-process", "test", "engine"), KORVANE_RETURN_OK);
  }
  void TearDown() override { KorvaneFinitLibrary(); }

 private:
  std::string folder_;
};

}  // namespace korvane_test
