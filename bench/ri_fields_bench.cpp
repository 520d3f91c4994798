// Lining up the fields of a combed candidate region of the size a plate about 300 pixels wide
// is cut out at (420 x 112), its odd rows shifted by 1 or 3 pixels, and a plain region the
// combing tests turn away; and the probe of a frame's region for combing, which a frame read
// doubtfully pays for up to six regions (it should stay far below a millisecond for all six);
// the two comb measures of such a region; and one field of a 1280 x 720 frame at the full
// height, upright and turned a quarter, as an interlaced capture or a combed frame's retry
// makes its working image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "image/im_geometry.h"
#include "image/image_array.h"
#include "readimage/ri_combing.h"
#include "readimage/ri_fields.h"

namespace {

// Soft dark strokes on a light plate, every odd row `shift` columns to the right.
ImageArray Region(int32_t shift) {
  ImageArray a = ImCreateArray(112, 420, 1);
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      const int32_t at = y % 2 ? x - shift : x;
      const int32_t cell = ((at % 28) + 28) % 28;
      const bool ink = y > 20 && y < 92 && cell >= 6 && cell < 12;
      a.grey8[y][x] = static_cast<uint8_t>(ink ? 50 + (cell - 6) * 10 : 205);
    }
  return a;
}

void BM_UndoFieldMotion(benchmark::State& state) {
  const ImageArray source = Region(static_cast<int32_t>(state.range(0)));
  ImageArray work = ImCopyArray(source);
  for (auto _ : state) {
    for (int32_t y = 0; y < source.height; ++y) std::copy(source.grey8[y], source.grey8[y] + source.width, work.grey8[y]);
    benchmark::DoNotOptimize(RiUndoFieldMotion(work));
  }
  ImFreeArray(&work);
  ImageArray copy = source;
  ImFreeArray(&copy);
}
BENCHMARK(BM_UndoFieldMotion)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// A region as large as the segment library's widest ones on a 1280 x 720 frame.
void BM_RegionLooksCombed(benchmark::State& state) {
  const ImageArray one = Region(static_cast<int32_t>(state.range(0)));
  ImageArray frame = ImCreateArray(448, 1260, 1);
  for (int32_t y = 0; y < frame.height; ++y)
    for (int32_t x = 0; x < frame.width; ++x) frame.grey8[y][x] = one.grey8[y % one.height][x % one.width];
  for (auto _ : state) benchmark::DoNotOptimize(RiRegionLooksCombed(frame, 0, 0, frame.height - 1, frame.width - 1));
  ImFreeArray(&frame);
  ImageArray copy = one;
  ImFreeArray(&copy);
}
BENCHMARK(BM_RegionLooksCombed)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FieldWorkingImage(benchmark::State& state) {
  const int orientation = static_cast<int>(state.range(0));
  ImageArray frame = ImCreateArray(720, 1280, 1);
  for (int32_t y = 0; y < frame.height; ++y)
    for (int32_t x = 0; x < frame.width; ++x) frame.grey8[y][x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
  for (auto _ : state) {
    ImageArray out = kImInvalidArray;
    benchmark::DoNotOptimize(ImNormalizeArray(frame, kImCaptureInterlacedFull, orientation, 1, 1, &out));
    ImFreeArray(&out);
  }
  ImFreeArray(&frame);
}
BENCHMARK(BM_FieldWorkingImage)->ArgName("orientation")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CombingShare(benchmark::State& state) {
  ImageArray region = Region(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RiCombingShare(region));
  ImFreeArray(&region);
}
BENCHMARK(BM_CombingShare)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CombAlternation(benchmark::State& state) {
  ImageArray region = Region(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RiCombAlternation(region));
  ImFreeArray(&region);
}
BENCHMARK(BM_CombAlternation)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
