// One German reading per iteration, the benchmark playing the engine: classification,
// the match request, the umlaut test and the verified output. The engine's template
// match itself is not part of it (its candidates are given).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "readchar_german.h"

namespace {

CmFontModel kFontModel = {"D", "D fonts", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 30};
const char* const kFontNames[] = {"D:DIN_1451_M", "D:DIN_1451_E", "D:FE_M", "D:FE_E"};

struct Fixture {
  CmModuleDesc desc{};
  CmModuleState state{};
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray image{};
  // A letter body 40 rows high under two dots, the gap between them in rows 7 to 12.
  Fixture() {
    desc.code = "D";
    desc.neural.code = "D";
    desc.readchar.code = "D";
    desc.readchar.font_names = kFontNames;
    desc.readchar.font_count = 4;
    desc.readchar.neural_count = 1;
    desc.readchar.font_list = "D_DIN_1451M:D_DIN_1451E:D_FE";
    desc.font_model = &kFontModel;
    state.readchar.font_count = 4;
    pixels.assign(40, std::vector<uint8_t>(30, 255));
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool dots = y < 7 && ((x >= 6 && x < 11) || (x >= 19 && x < 24));
        const bool body = y > 12 && (x < 6 || x >= 24 || y > 35 || (y > 22 && y < 27));
        if (dots || body) pixels[y][x] = 0;
      }
    for (auto& r : pixels) rows.push_back(r.data());
    image.width = 30;
    image.height = 40;
    image.kind = 1;
    image.grey8 = rows.data();
  }
  int Read(int32_t reference_height) {
    CmReadcharState s{};
    CmReadcharRequest request{};
    CmCharContext context{};
    context.reference_height = reference_height;
    context.image = &image;
    CmReadcharGerman(desc, state, &s, &context, &request);
    request.results[0].classes[0] = {'A', 800};
    request.results[0].class_count = 1;
    CmReadcharGerman(desc, state, &s, &context, &request);
    request.results[0].candidate_count = 1;
    request.results[0].candidates[0] = {1, 0, 28, 39, 0.9f, 6, 'A'};
    CmReadcharGerman(desc, state, &s, &context, &request);
    CmReadcharGerman(desc, state, &s, &context, &request);
    return s.alternatives[0].output_symbol;
  }
};

// The engine's recognizer passes no reference height: no umlaut test.
void BM_GermanReadchar_NoReference(benchmark::State& st) {
  Fixture f;
  for (auto _ : st) benchmark::DoNotOptimize(f.Read(0));
}
BENCHMARK(BM_GermanReadchar_NoReference);

// A reference height the ratio does not settle: the ink is opened and the gap scanned.
void BM_GermanReadchar_GapScan(benchmark::State& st) {
  Fixture f;
  if (f.Read(40) != static_cast<char>(0xC4)) st.SkipWithError("the umlaut was not found");
  for (auto _ : st) benchmark::DoNotOptimize(f.Read(40));
}
BENCHMARK(BM_GermanReadchar_GapScan);

}  // namespace

BENCHMARK_MAIN();
