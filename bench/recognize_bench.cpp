// KorvaneRecognize per image on one core with the default settings and one country
// module (BG): rendered scenes of 640 x 480 and 1280 x 720 with one plate, and 1280 x 720
// without one. The JPEG round trip of quality 60 is part of the scene, not of the timing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "korvane.h"
#include "modload/cs.h"
#include "plate_scene.h"

namespace {

// Times recognition through the public interface on rendered scenes. One Engine serves the whole
// process: TheEngine() starts it at the first call and its destructor shuts the library down at
// exit. Recognize() then makes the image, the settings and the data, runs recognition repeatedly
// on that same data, and releases all three; only the recognition call and the reading of the
// plate count are timed.
struct Engine {
  Engine() {
    CsSetModuleFolder(KORVANE_MODULE_DIR "/");
    if (KorvaneInitLibrary("recognize-bench", nullptr, nullptr) != KORVANE_RETURN_OK)
      throw std::runtime_error("the engine does not start");
  }
  ~Engine() { KorvaneFinitLibrary(); }
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

KorvaneImage* SceneImage(int32_t width, int32_t height, int32_t plate_width, bool colour) {
  plate_scene::Options o;
  o.width = width;
  o.height = height;
  o.plate_width = plate_width;
  o.colour = colour;
  o.seed = 5;
  plate_scene::Scene s = plate_scene::Render(o);
  // Width, plate width and colour tell the four scenes apart, for example 640_160g and 640_160c;
  // the height is not part of the name.
  const std::string file = "/tmp/korvane_recognize_bench_" + std::to_string(width) + "_" +
                           std::to_string(plate_width) + (colour ? "c" : "g") + ".jpg";
  plate_scene::WriteJpeg(s.image, file, 60);
  ImFreeArray(&s.image);
  KorvaneImage* image = nullptr;
  KorvaneLoadImage(file.c_str(), 0, &image);
  // The file is only needed for the round trip and goes as soon as the image has been loaded.
  std::remove(file.c_str());
  return image;
}

void Recognize(benchmark::State& state, int32_t width, int32_t height, int32_t plate_width, bool colour) {
  // The engine must be up before SceneImage() loads its picture through the library.
  TheEngine();
  KorvaneImage* image = SceneImage(width, height, plate_width, colour);
  KorvaneSettings settings = nullptr;
  KorvaneCreateSettings("bench", &settings);
  KorvaneSetCountries(settings, "BG");
  KorvaneData data = nullptr;
  KorvaneCreateData(&data);
  KorvaneDataSetImage(data, image);
  int32_t plates = 0;
  for (auto _ : state) {
    if (KorvaneRecognize(settings, data) != KORVANE_RETURN_OK) state.SkipWithError("recognition failed");
    KorvaneGetNumberOfPlates(data, &plates);
  }
  // The count is that of the last iteration.
  state.counters["plates"] = plates;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in KiB, so 204800 gives 200. It is the peak of the whole process and
  // never falls, so it includes the scene rendering and the benchmarks run earlier.
  state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
  // The data goes before the image it was given.
  KorvaneDestroyData(data);
  KorvaneDestroySettings(settings);
  KorvaneDestroyImage(image);
}

void BM_Recognize640x480Plate(benchmark::State& state) { Recognize(state, 640, 480, 160, false); }
void BM_Recognize640x480PlateColour(benchmark::State& state) { Recognize(state, 640, 480, 160, true); }
void BM_Recognize1280x720Plate(benchmark::State& state) { Recognize(state, 1280, 720, 200, false); }
void BM_Recognize1280x720NoPlate(benchmark::State& state) { Recognize(state, 1280, 720, 0, false); }

// Each of the five repetitions calls the function again and so renders the scene anew from the
// same seed; only the statistics over them are printed.
BENCHMARK(BM_Recognize640x480Plate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Recognize640x480PlateColour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Recognize1280x720Plate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Recognize1280x720NoPlate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
