// RiRankAreas over a frame's areas of X_XX readings, half laid out like registrations and half
// lettering, and one reading's layout test alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korvane.h"
#include "modload/cs.h"
#include "readimage/context.h"
#include "readimage/read_image.h"
#include "readimage/reading_layout.h"
#include "readimage/result_records.h"
#include "syntax/syntax.h"

namespace {

// Times the ranking of a frame's worth of made-up areas, and the layout test on one reading by
// itself. Readings are assembled directly instead of being recognized from an image, and their
// characters point into this one table, which the engine object fills when it is first asked for.
// Each benchmark therefore asks for the engine before it builds a reading.
SyntaxOrderedSymbol g_positions[16];

// Characters 20 x 30 px in cells of 24, a blank widening the gap by a cell.
PlateReading Reading(const char* text, int32_t confidence, int32_t country, int32_t place) {
  PlateReading r{};
  std::string symbols;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') symbols += *p;
  r.text = strdup(symbols.c_str());
  r.symbols = strdup(symbols.c_str());
  r.confidence = confidence;
  r.country = country;
  r.position_count = static_cast<int32_t>(symbols.size());
  r.characters = static_cast<PlateCharacter*>(std::calloc(symbols.size(), sizeof(PlateCharacter)));
  int32_t x = place * 400, k = 0;
  for (const char* p = text; *p; ++p, x += 24) {
    if (*p == ' ') continue;
    PlateCharacter& c = r.characters[k];
    c.symbol = *p;
    // k counts symbols without blanks, so a text may hold at most 16 of them before this runs past
    // the table.
    c.position = &g_positions[k++];
    // Corners are in hundredths of a pixel: the 1 of "ABC 1234" sits in the fifth cell, so at
    // place 0 it spans 96 to 116 px, stored as 9600 to 11600.
    c.quad = ImQuadrangle{0, x * 100, 0, (x + 20) * 100, 3000, (x + 20) * 100, 3000, x * 100};
  }
  r.location = ImageComponent{0, 200, 30, place * 400, 0, place * 400 + 199, 29, nullptr};
  return r;
}

struct Engine {
  Engine() {
    for (int32_t i = 0; i < 16; ++i) g_positions[i] = SyntaxOrderedSymbol{i, i, 0, 0, {-1, -1, -1, -1}};
    CsSetModuleFolder(KORVANE_MODULE_DIR);
    ok = KorvaneInitLibrary("bench", "bench", "engine") == KORVANE_RETURN_OK;
    CsCountryIndex("X_XX", &country);
  }
  ~Engine() {
    if (ok) KorvaneFinitLibrary();
  }
  bool ok = false;
  int32_t country = -1;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

void BM_RankComplementaryAreas(benchmark::State& state) {
  Engine& e = TheEngine();
  if (!e.ok || e.country < 0) {
    state.SkipWithError("no X_XX module");
    return;
  }
  RecognitionContext* context = nullptr;
  RiCreateContext(&context);
  const int32_t n = static_cast<int32_t>(state.range(0));
  const char* texts[] = {"ABC 1234", "ROEFB3DGN", "TIO 7129", "D71EG9AY"};
  for (auto _ : state) {
    // Building and freeing stay off the clock, and each pass gets fresh areas because the ranking
    // receives them through a writable pointer.
    state.PauseTiming();
    std::vector<RecognitionArea> areas(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      RecognitionArea& a = areas[static_cast<size_t>(i)];
      a = RecognitionArea{};
      a.reading_count = 1;
      a.readings = static_cast<PlateReading*>(std::calloc(1, sizeof(PlateReading)));
      // Even areas get the spaced texts and odd ones the lettering; confidences stay within 300 to
      // 699, for example 307 at i = 11 (407 % 400 = 7).
      a.readings[0] = Reading(texts[i % 4], 300 + (i * 37) % 400, e.country, i);
    }
    state.ResumeTiming();
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.data(), n, context, &plates, &recognized);
    benchmark::DoNotOptimize(plates);
    state.PauseTiming();
    for (auto& a : areas) RiFreeAreaReadings(&a);
    state.ResumeTiming();
  }
  RiDestroyContext(context);
}
BENCHMARK(BM_RankComplementaryAreas)->Arg(10)->Arg(40);

void BM_LaidOutLikeAPlate(benchmark::State& state) {
  // Called only for its side effect of filling the position table.
  TheEngine();
  PlateReading r = Reading("ABC 1234", 600, -1, 0);
  for (auto _ : state) benchmark::DoNotOptimize(RiLaidOutLikeAPlate(&r));
  RiFreeReading(&r);
}
BENCHMARK(BM_LaidOutLikeAPlate);

}  // namespace

BENCHMARK_MAIN();
