// The cleaning of one level of a drawn 64 x 280 plate region at 300 % (192 x 840), and of a
// busy scene of that size (grey noise): flat resolution, component filter, weak vertical runs,
// isolated pixels and the second component filter.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../image/im_resample.h"
#include "fc_internal.h"
#include "fc_levels.h"
#include "plate_fixture.h"

namespace {

ImageArray TernaryOf(const ImageArray& level) {
  ImageArray smoothed = FcMeanFilter3x3(level), gradient = FcGradientMagnitude(smoothed);
  ImageArray mean_gradient = FcMeanFilter3x3(gradient);
  ImageArray t = FcTernaryImage(level, smoothed, mean_gradient, 200, 8);
  ImFreeArray(&smoothed), ImFreeArray(&gradient), ImFreeArray(&mean_gradient);
  return t;
}

struct LevelFixture {
  ImageArray level, ternary;
};

const LevelFixture& Fixture(int busy) {
  static LevelFixture plate = [] {
    fctest::Plate p = fctest::DrawPlate(fctest::PlateLayout{});
    ImageArray level = ImResampleArray(p.image, 192, 840, kImBilinearInt);
    return LevelFixture{level, TernaryOf(level)};
  }();
  static LevelFixture scene = [] {
    ImageArray level = ImCreateArray(192, 840, 1);
    uint32_t seed = 20261220u;
    for (int32_t y = 0; y < level.height; ++y)
      for (int32_t x = 0; x < level.width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        level.grey8[y][x] = static_cast<uint8_t>(seed >> 24);
      }
    return LevelFixture{level, TernaryOf(level)};
  }();
  return busy ? scene : plate;
}

// Argument 0: the drawn plate, 1: the busy scene.
void BM_FcLevelCleaning(benchmark::State& st) {
  const LevelFixture& f = Fixture(static_cast<int>(st.range(0)));
  ImageArray t = ImCopyArray(f.ternary), canvas = ImCopyArray(f.ternary);
  FcRunLabels labels;
  const FcInkLimits limits{18, 30, 0};
  for (auto _ : st) {
    ImCopyArray(&t, f.ternary);
    std::memset(canvas.grey8[0], 255, static_cast<size_t>(canvas.width) * canvas.height);
    FcResolveFlat(t);
    FcComponentFilter(t, canvas, limits, &labels);
    bool erased = false;
    FcWeakVerticalRuns(t, canvas, f.level, &erased);
    erased = FcIsolatedPixels(t, canvas) || erased;
    if (erased) FcComponentFilter(t, canvas, limits, &labels);
    benchmark::DoNotOptimize(t.grey8[0][0]);
  }
  ImFreeArray(&t), ImFreeArray(&canvas);
}
BENCHMARK(BM_FcLevelCleaning)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
