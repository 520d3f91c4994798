// A 640 x 480 recognition pass with one candidate at rows 100..149, columns 200..399, whose
// area is built from a graph the test owns.
#pragma once

#include <cstdlib>

#include "readimage/area_readings.h"
#include "readimage/context.h"
#include "readimage/read_image.h"

namespace korvane_test {

struct AreaPass {
  ImageArray source = ImCreateClearedArray(480, 640, 1);
  RecognitionContext* context = nullptr;
  RecognitionPass pass{};
  RecognitionArea area{};
  AreaPass() {
    RiCreateContext(&context);
    pass.context = context;
    pass.source8 = &source;
    pass.image = &source;
    pass.working = kImInvalidArray;
    RiInsertCandidate(&pass, -1, context, 100, 149, 200, 399, 300, 20, 1, 1, 0);
  }
  AreaPass(const AreaPass&) = delete;
  AreaPass& operator=(const AreaPass&) = delete;
  RecognitionCandidate& candidate() { return pass.candidates[0]; }
  void Build(SgExpertRun* graph) {
    RiFreeAreaReadings(&area);
    candidate().graph = graph;
    RiBuildArea(&pass, 0, 0, &candidate(), &area, context);
  }
  ~AreaPass() {
    RiFreeAreaReadings(&area);
    candidate().graph = nullptr;  // the graph is the test's own
    RiFreeCandidate(&candidate());
    std::free(pass.candidates);
    RiDestroyContext(context);
    ImFreeArray(&source);
  }
};

}  // namespace korvane_test
