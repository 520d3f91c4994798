// The shape measures of one character image (a ring with a stem), narrow to wide: the widths
// below sixteen samples take the per-sample path, the others the sixteen-at-a-time one.
#include <benchmark/benchmark.h>

#include "font/rc.h"
#include "image/image_array.h"

namespace {

void BM_MeasureShape(benchmark::State& state) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = 40;
  ImageArray image = ImCreateArray(h, w, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool ring = y < 4 || y >= h - 4 || x < 3 || x >= w - 3;
      image.grey8[y][x] = ring ? 0 : (x + y) % 7 == 0 ? 128 : 255;
    }
  RcCharacter* character = nullptr;
  if (RcCreateCharacter(&image, 0, h - 1, &character) != 0) {
    state.SkipWithError("no character");
    ImFreeArray(&image);
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(RcMeasureShape(*character));
  state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
  RcDestroyCharacter(character);
  ImFreeArray(&image);
}
BENCHMARK(BM_MeasureShape)->ArgName("width")->Arg(12)->Arg(20)->Arg(31)->Arg(48);

}  // namespace

BENCHMARK_MAIN();
