// Lining up the fields of a combed candidate region of the size a plate about 300 pixels wide
// is cut out at (420 x 112), its odd rows shifted by 1 or 3 pixels, and a plain region the
// combing tests turn away.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "image/image_array.h"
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

}  // namespace

BENCHMARK_MAIN();
