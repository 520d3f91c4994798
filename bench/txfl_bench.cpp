// One character per iteration read by the engine's character recognizer with the USA_TX
// (or USA_FL) readchar model, as a recognition reads it: the character's features, the
// module's neural scores, the readchar steps, the template match of the requested set
// (the network run and the search of its maps) and the verified output. Each argument is
// one character of the module's class string, rendered 40 rows high.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "env/du.h"
#include "font/font_library.h"
#include "font/rc.h"
#include "glyph_render.h"
#include "modload/cs.h"
#include "neural/neural_library.h"
#include "sample_set.h"

namespace {

struct Engine {
  Engine() {
    DuInitialize("5", "0");
    CsSetModuleFolder(KORVANE_MODULE_DIR);
    const char* joined = nullptr;
    int32_t count = 0;
    if (CsInitialize("3.1.7", "USA_FL,USA_TX", nullptr) != 0 || (CsGetLoadedCountries(&joined, &count), count != 2)) {
      std::fprintf(stderr, "%s: the USA_FL and USA_TX modules do not load\n", KORVANE_MODULE_DIR);
      std::exit(1);
    }
    PreprocInitialize();
    if (FontInitialize("2.0.0", joined) != 0 || NeuralInitialize("2.0.11", joined) != 0 ||
        RcInitialize("2", "0", joined) != 0) {
      std::fprintf(stderr, "the recognizer does not start\n");
      std::exit(1);
    }
  }
  int32_t Model(const char* code) {
    for (int32_t id = 0; id < RcGetModelCount(); ++id)
      if (std::strcmp(RcGetModelCode(id), code) == 0) return id;
    std::fprintf(stderr, "no readchar model %s\n", code);
    std::exit(1);
  }
};
Engine& TheEngine() {
  static Engine engine;
  return engine;
}

ImageArray Rendered(char c, const char* font) {
  training::Variation clean = training::CleanVariation();
  clean.min_height = clean.max_height = 40;
  glyphs::Renderer renderer;
  const glyphs::Grey grey = training::MakePiece(renderer, glyphs::FontByName(font), static_cast<unsigned char>(c), clean, 11);
  ImageArray image = ImCreateArray(grey.height, grey.width, 1);
  for (int y = 0; y < grey.height; ++y)
    std::memcpy(image.grey8[y], &grey.pixels[static_cast<size_t>(y) * grey.width], grey.width);
  return image;
}

// Reads the image once; returns the first output's symbol.
char Read(const ImageArray& image, int32_t model) {
  RcCharacter* character = nullptr;
  if (RcCreateCharacter(&image, 0, image.height - 1, &character) != 0) return 0;
  RcCharacterOutput outputs[4];
  RcReadResult holder{0, outputs};
  RcReadRequest request;
  RcInitReadRequest(&request);
  request.model_id = model;
  request.max_outputs = 4;
  request.holder = &holder;
  CmCharContext context;
  RcInitCharContext(&context, &image);
  RcReadCharacter(character, &request, &context, &holder, outputs);
  const char symbol = holder.output_count ? outputs[0].symbol : 0;
  RcFreeOutputImages(outputs, &holder);
  RcClearMatchCache(character);
  RcDestroyCharacter(character);
  return symbol;
}

void ReadCharacter(benchmark::State& state, const char* code, const char* classes) {
  Engine& engine = TheEngine();
  const int32_t model = engine.Model(code);
  const char c = classes[state.range(0)];
  ImageArray image = Rendered(c, "LiberationSansNarrow-Bold");
  state.SetLabel(std::string(1, c) + " read as " + std::string(1, Read(image, model)));
  for (auto _ : state) benchmark::DoNotOptimize(Read(image, model));
  ImFreeArray(&image);
}

constexpr char kTexas[] = "0123456789BCDFGHJKLMNPRSTVWXYZ";
constexpr char kFlorida[] = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";

void BM_TexasCharacter(benchmark::State& state) { ReadCharacter(state, "USA_TX", kTexas); }
BENCHMARK(BM_TexasCharacter)->DenseRange(0, 29)->Unit(benchmark::kMicrosecond);

void BM_FloridaCharacter(benchmark::State& state) { ReadCharacter(state, "USA_FL", kFlorida); }
BENCHMARK(BM_FloridaCharacter)->DenseRange(0, 34)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
