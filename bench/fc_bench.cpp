// Character finding on a 64 x 280 plate region (seven glyphs about 30 pixels high).
#include <benchmark/benchmark.h>

#include "fc_internal.h"
#include "fc_run.h"
#include "plate_fixture.h"

namespace {

fctest::Plate& SharedPlate() {
  static fctest::Plate plate = fctest::DrawPlate(fctest::PlateLayout{});
  return plate;
}

void BM_FcFindCharacters(benchmark::State& st) {
  fctest::Plate& plate = SharedPlate();
  for (auto _ : st) {
    fctest::FcRun run;
    run.request->min_char_height = static_cast<int32_t>(st.range(0));
    run.request->max_char_height = static_cast<int32_t>(st.range(1));
    int code = run.Find(plate.image);
    if (code != 0) st.SkipWithError("no characters found");
    benchmark::DoNotOptimize(run.state->lattice);
  }
}
BENCHMARK(BM_FcFindCharacters)->Args({20, 40})->Args({12, 30})->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The levels alone, the share of a run they take.
void BM_FcLevels(benchmark::State& st) {
  fctest::Plate& plate = SharedPlate();
  for (auto _ : st) {
    fctest::FcRun run;
    run.request->min_char_height = static_cast<int32_t>(st.range(0));
    run.request->max_char_height = static_cast<int32_t>(st.range(1));
    run.region = plate.image;
    run.state->region = &run.region;
    run.state->left_margin = run.state->right_margin = plate.image.width / 4;
    run.state->top_margin = run.state->bottom_margin = plate.image.height / 3;
    FcEstimateContrast(run.config, run.request, run.state);
    FcBuildLevels(run.config, run.request, run.state);
    FcCreateAccumulators(run.config, run.request, run.state);
    run.config->stack_increment = 0;
    FcRunLevels(run.config, run.request, run.state);
    benchmark::DoNotOptimize(run.state->dark_votes.block);
  }
}
BENCHMARK(BM_FcLevels)->Args({20, 40})->Args({12, 30})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
