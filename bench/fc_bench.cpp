// Character finding on a 64 x 280 plate region (seven glyphs about 30 pixels high).
#include <benchmark/benchmark.h>

#include "../image/im_resample.h"
#include "../image/im_transform.h"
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

// Per-pixel loops of one level on a level-sized image of the drawn plate (its region at 300 %).
ImageArray& LevelImage() {
  static ImageArray level = ImResampleArray(SharedPlate().image, 192, 840, kImBilinearInt);
  return level;
}

void BM_FcMeanFilter(benchmark::State& st) {
  ImageArray out = ImCreateArray(LevelImage().height, LevelImage().width, 1);
  for (auto _ : st) benchmark::DoNotOptimize(FcMeanFilter3x3(LevelImage(), &out).block);
  ImFreeArray(&out);
}
BENCHMARK(BM_FcMeanFilter)->Unit(benchmark::kMicrosecond);

void BM_FcGradient(benchmark::State& st) {
  ImageArray out = ImCreateArray(LevelImage().height, LevelImage().width, 1);
  for (auto _ : st) benchmark::DoNotOptimize(FcGradientMagnitude(LevelImage(), &out).block);
  ImFreeArray(&out);
}
BENCHMARK(BM_FcGradient)->Unit(benchmark::kMicrosecond);

// Ink, flat and light from the level's grey bands, for the labelling and the cleaning.
ImageArray& LevelTernary() {
  static ImageArray t = [] {
    const ImageArray& l = LevelImage();
    ImageArray a = ImCreateArray(l.height, l.width, 1);
    for (int32_t y = 0; y < l.height; ++y)
      for (int32_t x = 0; x < l.width; ++x) {
        const int g = l.grey8[y][x];
        a.grey8[y][x] = static_cast<uint8_t>(g < 100 ? 0 : g < 180 ? 127 : 255);
      }
    return a;
  }();
  return t;
}

void BM_FcTernary(benchmark::State& st) {
  const ImageArray& l = LevelImage();
  ImageArray smoothed = FcMeanFilter3x3(l), gradient = FcGradientMagnitude(smoothed);
  ImageArray out = ImCreateArray(l.height, l.width, 1);
  for (auto _ : st) benchmark::DoNotOptimize(FcTernaryImage(l, smoothed, gradient, 200, 8, &out).block);
  ImFreeArray(&smoothed), ImFreeArray(&gradient), ImFreeArray(&out);
}
BENCHMARK(BM_FcTernary)->Unit(benchmark::kMicrosecond);

// A level's ternary, canvas and raw images to a stack frame of 112 rows (wider and narrower).
void BM_FcResampleToStackFrame(benchmark::State& st) {
  const ImageArray& l = LevelImage();
  const int32_t width = static_cast<int32_t>(st.range(0));
  const ImageArray* sources[] = {&l, &l};
  for (auto _ : st) {
    ImageArray a = kImInvalidArray, b = kImInvalidArray, c = kImInvalidArray;
    ImageArray* one[] = {&a};
    ImageArray* two[] = {&b, &c};
    FcResampleNearest(sources, one, 1, 112, width);
    FcResampleNearest(sources, two, 2, 112, width);
    benchmark::DoNotOptimize(a.block);
    ImFreeArray(&a), ImFreeArray(&b), ImFreeArray(&c);
  }
}
BENCHMARK(BM_FcResampleToStackFrame)->Arg(490)->Arg(840)->Arg(1200)->Unit(benchmark::kMicrosecond);

void BM_FcLabelInk(benchmark::State& st) {
  FcRunLabels labels;
  for (auto _ : st) benchmark::DoNotOptimize(FcComponentRunBoxes(LevelTernary(), 0, &labels));
}
BENCHMARK(BM_FcLabelInk)->Unit(benchmark::kMicrosecond);

// A busy scene behind a plate (foliage, gravel, grilles) gives ternary images of many short
// runs: fixed-seed grey noise, smoothed once, in the same three bands.
ImageArray& TexturedTernary() {
  static ImageArray t = [] {
    const int32_t h = 192, w = 840;
    ImageArray noise = ImCreateArray(h, w, 1);
    uint32_t seed = 20261219u;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        seed = seed * 1664525u + 1013904223u;
        noise.grey8[y][x] = static_cast<uint8_t>(seed >> 24);
      }
    ImageArray smooth = FcMeanFilter3x3(noise);
    ImageArray a = ImCreateArray(h, w, 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int g = smooth.grey8[y][x];
        a.grey8[y][x] = static_cast<uint8_t>(g < 118 ? 0 : g < 136 ? 127 : 255);
      }
    ImFreeArray(&noise);
    ImFreeArray(&smooth);
    return a;
  }();
  return t;
}

void BM_FcLabelTextured(benchmark::State& st) {
  FcRunLabels labels;
  const int value = static_cast<int>(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(FcComponentRunBoxes(TexturedTernary(), value, &labels));
  st.counters["runs"] = static_cast<double>(labels.runs.size());
}
BENCHMARK(BM_FcLabelTextured)->Arg(0)->Arg(127)->Unit(benchmark::kMicrosecond);

// The labelling of a level on the ternary image the level steps make (mean filter, gradient,
// ternary bands as BM_FcTernary takes them): its flat regions twice (growth, resolution) and
// its ink once, as a level labels them. First argument 0: the drawn plate's level image; 1: a
// busy scene (grey noise at the plate level's size). Second argument 0: every pass fills whole
// boxes; 1: each pass fills only the box fields its step reads (extents, counts, extents).
ImageArray LevelStepsTernary(const ImageArray& level) {
  ImageArray smoothed = FcMeanFilter3x3(level), gradient = FcGradientMagnitude(smoothed);
  ImageArray mean_gradient = FcMeanFilter3x3(gradient);
  ImageArray t = FcTernaryImage(level, smoothed, mean_gradient, 200, 8);
  ImFreeArray(&smoothed), ImFreeArray(&gradient), ImFreeArray(&mean_gradient);
  return t;
}

const ImageArray& LevelLabelImage(int busy) {
  static ImageArray plate = LevelStepsTernary(LevelImage());
  static ImageArray scene = [] {
    const ImageArray& l = LevelImage();
    ImageArray noise = ImCreateArray(l.height, l.width, 1);
    uint32_t seed = 20261220u;
    for (int32_t y = 0; y < l.height; ++y)
      for (int32_t x = 0; x < l.width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        noise.grey8[y][x] = static_cast<uint8_t>(seed >> 24);
      }
    ImageArray t = LevelStepsTernary(noise);
    ImFreeArray(&noise);
    return t;
  }();
  return busy ? scene : plate;
}

void BM_FcLabelLevel(benchmark::State& st) {
  const ImageArray& t = LevelLabelImage(static_cast<int>(st.range(0)));
  const bool fields = st.range(1) != 0;
  FcRunLabels labels;
  size_t runs = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(fields ? FcComponentRunExtents(t, 127, &labels) : FcComponentRunBoxes(t, 127, &labels));
    benchmark::DoNotOptimize(fields ? FcComponentRunCounts(t, 127, &labels) : FcComponentRunBoxes(t, 127, &labels));
    runs = 2 * labels.runs.size();
    benchmark::DoNotOptimize(fields ? FcComponentRunExtents(t, 0, &labels) : FcComponentRunBoxes(t, 0, &labels));
  }
  st.counters["runs"] = static_cast<double>(runs + labels.runs.size());
}
BENCHMARK(BM_FcLabelLevel)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

void BM_FcWeakVerticalRuns(benchmark::State& st) {
  ImageArray t = ImCopyArray(LevelTernary()), canvas = ImCopyArray(LevelTernary());
  for (auto _ : st) {
    st.PauseTiming();
    ImCopyArray(&t, LevelTernary());
    st.ResumeTiming();
    FcWeakVerticalRuns(t, canvas, LevelImage());
  }
  ImFreeArray(&t), ImFreeArray(&canvas);
}
BENCHMARK(BM_FcWeakVerticalRuns)->Unit(benchmark::kMicrosecond);

// The rectified frame of a turned plate: the region's grey image and its three stack images
// warped through one transform, as the warp stage takes them (4 of one size, or 1).
void BM_FcWarpSeveral(benchmark::State& st) {
  const ImageArray& region = SharedPlate().image;
  const double x[4] = {6, region.width - 4.0, region.width - 10.0, 2};
  const double y[4] = {4, 9, region.height - 5.0, region.height - 11.0};
  ImTransform* t = ImCreateTransform(x, y, region.width, region.height, region.width - 12, region.height - 16, 4, 6,
                                     4, 6, kImWarpBilinearNoTables, 0);
  if (!t) {
    st.SkipWithError("no transform");
    return;
  }
  const int count = static_cast<int>(st.range(0));
  const ImageArray* in[] = {&region, &region, &region, &region};
  ImageArray warped[4] = {kImInvalidArray, kImInvalidArray, kImInvalidArray, kImInvalidArray};
  ImageArray* out[] = {&warped[0], &warped[1], &warped[2], &warped[3]};
  for (auto _ : st) {
    if (FcWarpSeveral(t, in, out, count) != 0) st.SkipWithError("warp failed");
    benchmark::DoNotOptimize(warped[0].grey8);
    st.PauseTiming();
    for (int k = 0; k < count; ++k) ImFreeArray(&warped[k]);
    st.ResumeTiming();
  }
  ImDestroyTransform(t);
}
BENCHMARK(BM_FcWarpSeveral)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
