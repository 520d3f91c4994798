// A recognition pass over a test's image that frees its candidates with it, and a region's
// best reading as the letters and digits a plate shows.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

#include "readimage/area_readings.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"
#include "syntax/syntax.h"

namespace korvane_test {

struct OwnedPass {
  RecognitionPass pass{};
  OwnedPass(RecognitionContext* context, const ImageArray* image) {
    pass.context = context;
    pass.source8 = image;
    pass.image = image;
    pass.working = kImInvalidArray;
  }
  OwnedPass(const OwnedPass&) = delete;
  OwnedPass& operator=(const OwnedPass&) = delete;
  ~OwnedPass() {
    for (int32_t i = 0; i < pass.candidate_count; ++i) RiFreeCandidate(&pass.candidates[i]);
    std::free(pass.candidates);
  }
};

inline std::string BestText(const RecognitionCandidate& c) {
  const SyntaxResultEntry* best = nullptr;
  int32_t hit = -1;
  if (c.graph) RiSelectBestReading(nullptr, 0, c.graph, &best, &hit);
  if (!best) return "";
  std::string out;
  for (const char* p = best->text; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) out += *p;
  return out;
}

}  // namespace korvane_test
