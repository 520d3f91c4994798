// After one recognition of the sample picture: building the intermediate XML text, and
// making the rectified plate, the area-and-plate overview and the character image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "api/data_object.h"
#include "korvane.h"
#include "modload/cs.h"
#include "readimage/ri_xml.h"

namespace {

// Runs the whole recognition once: library, picture, settings, data, then the read. It throws
// unless at least one plate is found, because the benchmarks ask for plate 0.
struct Recognised {
  KorvaneImage* image = nullptr;
  KorvaneSettings settings = nullptr;
  KorvaneData data = nullptr;
  Recognised() {
    CsSetModuleFolder(KORVANE_MODULE_DIR "/");
    if (KorvaneInitLibrary("xres-bench", nullptr, nullptr) != KORVANE_RETURN_OK ||
        KorvaneLoadImage(KORVANE_SAMPLE_PICTURE, 0, &image) != KORVANE_RETURN_OK)
      throw std::runtime_error("the engine or the picture does not load");
    KorvaneCreateSettings("bench", &settings);
    KorvaneSetCountries(settings, "BG");
    KorvaneCreateData(&data);
    KorvaneDataSetImage(data, image);
    int32_t plates = 0;
    if (KorvaneRecognize(settings, data) != KORVANE_RETURN_OK || KorvaneGetNumberOfPlates(data, &plates) != KORVANE_RETURN_OK ||
        plates < 1)
      throw std::runtime_error("no plate read");
  }
};

// The function-local static is built on first use, so all benchmarks here share one recognition
// and its cost stays out of their loops.
Recognised& Sample() {
  static Recognised r;
  return r;
}

void BM_IntermediateXml(benchmark::State& state) {
  Recognised& r = Sample();
  size_t bytes = 0;
  for (auto _ : state) {
    char* text = nullptr;
    if (RiWriteResultsXml(r.data->result, &text) != 0) state.SkipWithError("no text");
    bytes = text ? std::strlen(text) : 0;
    // The text is a new allocation on each pass and belongs to the caller.
    std::free(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_IntermediateXml)->Unit(benchmark::kMicrosecond);

// Times making an image together with destroying it, since both happen on each pass. The pointer
// starts as null each time, so no handle from an earlier pass is destroyed twice.
template <class F>
void MakeImage(benchmark::State& state, F make) {
  Recognised& r = Sample();
  for (auto _ : state) {
    KorvaneImage* out = nullptr;
    if (make(r.data, &out) != KORVANE_RETURN_OK) state.SkipWithError("no image");
    KorvaneDestroyImage(out);
  }
}

void BM_RectifiedPlate1000(benchmark::State& state) {
  // Size 1000 gives an image 520 wide and 110 high.
  MakeImage(state, [](KorvaneData d, KorvaneImage** out) { return KorvaneCreateRectifiedPlateImage(d, 0, 1000, out); });
}
BENCHMARK(BM_RectifiedPlate1000)->Unit(benchmark::kMicrosecond);

void BM_AreasAndPlatesFullSize(benchmark::State& state) {
  MakeImage(state, [](KorvaneData d, KorvaneImage** out) {
    // Height and width 0 take the source picture's own size. Colours have red in the low byte, so
    // 0x0000FF is red.
    return KorvaneCreateAreasAndPlatesImage(d, 0, 0, 0x0000FF, 50, 0x00FF00, 30, out);
  });
}
BENCHMARK(BM_AreasAndPlatesFullSize)->Unit(benchmark::kMicrosecond);

void BM_CharacterImage200x400(benchmark::State& state) {
  MakeImage(state, [](KorvaneData d, KorvaneImage** out) {
    return KorvaneCreateCharacterImage2(d, 0, 0, 200, 400, 0x0000FF, 0x00FF00, 0xFFFFFF, 10, out);
  });
}
BENCHMARK(BM_CharacterImage200x400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
