// The 40 x 32 network input of character pieces of several sizes, through the direct path and
// through the general resampler and ink centring it stands in for; and the decoding of a
// module's 300 x 60 plate picture, as every start-up does for all of them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "env/du.h"
#include "image/im_components.h"
#include "image/im_resample.h"
#include "image/image_array.h"
#include "modload/cs.h"
#include "neural/neural_library.h"

namespace {

// A dark bar with a bowl, the size of a piece cut from a plate `rows` pixels high.
ImageArray Piece(int32_t rows) {
  const int32_t columns = rows * 5 / 9;
  ImageArray a = ImCreateArray(rows, columns, 1);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x) {
      const bool bar = x >= columns / 5 && x < columns / 5 + rows / 7;
      const int32_t dx = x - columns / 2, dy = y - rows / 3;
      const bool bowl = dx * dx + dy * dy < rows * rows / 12 && dx * dx + dy * dy > rows * rows / 30;
      a.grey8[y][x] = static_cast<uint8_t>(bar || bowl ? 30 + (x + y) % 20 : 220 - (x * y) % 25);
    }
  return a;
}

void BM_CharacterInput(benchmark::State& state) {
  ImageArray piece = Piece(static_cast<int32_t>(state.range(0)));
  const bool general = state.range(1) != 0;
  alignas(16) uint8_t pixels[kNeuralInputRows][kNeuralInputColumns];
  uint8_t* rows[kNeuralInputRows];
  for (int32_t y = 0; y < kNeuralInputRows; ++y) rows[y] = pixels[y];
  for (auto _ : state) {
    if (general) {
      ImageArray resampled = ImResampleArray(piece, kNeuralInputRows, 25, kImBilinearInt);
      ImageArray input = ImInkCentroid(resampled, kNeuralInputColumns, 255);
      benchmark::DoNotOptimize(input.grey8[20][16]);
      ImFreeArray(&input);
      ImFreeArray(&resampled);
    } else {
      benchmark::DoNotOptimize(NeuralPrepareInputInto(piece, rows));
      benchmark::DoNotOptimize(pixels[20][16]);
    }
  }
  ImFreeArray(&piece);
}
BENCHMARK(BM_CharacterInput)
    ->ArgNames({"rows", "general"})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({90, 0})
    ->Args({90, 1});

void BM_PlatePicture(benchmark::State& state) {
  const int32_t rows = 60, columns = 300;
  std::string bytes(static_cast<size_t>(rows) * columns, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37) % 251);
  char* text = DuBase64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  const CmPlateImage picture = {rows, columns, 0, text};
  for (auto _ : state) {
    ImageArray a = CsUnpackPlateImage(&picture);
    benchmark::DoNotOptimize(a.grey8[30][150]);
    ImFreeArray(&a);
  }
  std::free(text);
}
BENCHMARK(BM_PlatePicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
