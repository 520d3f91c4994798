// KorvaneInitLibrary with every built country module beside the engine: loading the
// modules, their records, the syntax tables, the font models and the neural table; and
// the shut-down that releases them. One engine copy serves all iterations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine_copy.h"

namespace {

using korvane_test::EngineCopy;

// Returns bare file names without the folder, which EngineCopy receives separately. The order is
// whatever the directory iterator yields.
std::vector<std::string> BuiltModules() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(KORVANE_MODULE_DIR)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the extension check then drops other files with that prefix.
    if (name.rfind("korvane_cm_", 0) == 0 && entry.path().extension() == ".so") files.push_back(name);
  }
  return files;
}

// Member order matters: the copy needs the module list, and the current folder needs the copy's
// folder. Destruction runs the other way round.
struct Engine {
  std::vector<std::string> modules = BuiltModules();
  EngineCopy copy{KORVANE_LIBRARY_FILE, KORVANE_MODULE_DIR, modules};
  std::unique_ptr<korvane_test::ScopedCurrentFolder> cwd;  // no environment file of the caller's
  Engine() : cwd(std::make_unique<korvane_test::ScopedCurrentFolder>(copy.folder())) {}
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

void BM_StartUpWithEveryModule(benchmark::State& state) {
  // The first call builds the engine copy, so it stays outside the timed loop.
  Engine& e = TheEngine();
  auto init = KORVANE_GET(e.copy, KorvaneInitLibrary);
  auto finit = KORVANE_GET(e.copy, KorvaneFinitLibrary);
  auto countries = KORVANE_GET(e.copy, KorvaneGetLibraryCountries);
  int32_t loaded = 0;
  for (auto _ : state) {
    if (init("bench", "bench", "bench") != KORVANE_RETURN_OK) {
      state.SkipWithError("the engine does not start");
      break;
    }
    // Only initialisation is timed. The country list must be read before the shut-down, which in
    // turn lets the next iteration start from an unloaded engine.
    state.PauseTiming();
    const char* list = nullptr;
    countries(&list, &loaded);
    finit();
    state.ResumeTiming();
  }
  state.counters["modules"] = static_cast<double>(loaded);
  state.counters["module_files"] = static_cast<double>(e.modules.size());
}
// The iteration count is fixed, so the library does not repeat this slow start until a minimum
// time is reached.
BENCHMARK(BM_StartUpWithEveryModule)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartUpAndShutDownWithEveryModule(benchmark::State& state) {
  Engine& e = TheEngine();
  auto init = KORVANE_GET(e.copy, KorvaneInitLibrary);
  auto finit = KORVANE_GET(e.copy, KorvaneFinitLibrary);
  for (auto _ : state) {
    if (init("bench", "bench", "bench") != KORVANE_RETURN_OK) {
      state.SkipWithError("the engine does not start");
      break;
    }
    // Here the shut-down stays inside the timing, so the difference from the benchmark above is
    // roughly its cost.
    finit();
  }
}
BENCHMARK(BM_StartUpAndShutDownWithEveryModule)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
