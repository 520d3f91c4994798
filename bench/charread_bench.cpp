// Character reading per character on one core: feature sets 12 and 13, the two table networks
// of a neural model (the test fixture's and the module framework's evaluator on the same
// weights), the scorer of the shipped BG module on a rendered character, the whole neural path
// of one character image, and one run of a template network of 30-row templates up to 26
// columns wide over a 33 x 30 window.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture_neural.h"
#include "fixture_network.h"
#include "neural/neural_library.h"
#include "neural/preproc.h"
#include "neural_net.h"
#include "sample_set.h"

namespace {

// A 'D'-like glyph: a bowl with a stem.
ImageArray Glyph(int32_t rows, int32_t columns) {
  ImageArray a = ImCreateArray(rows, columns, 1);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x) {
      const bool stem = x < columns / 5;
      const double dy = (y - rows / 2.0) / (rows / 2.0), dx = x / static_cast<double>(columns);
      const double r = dx * dx + dy * dy;
      a.grey8[y][x] = (stem || (r > 0.6 && r < 1.0)) ? 0 : 255;
    }
  return a;
}

// Two networks of a D-sized model: 34 outputs, variant B.
struct Networks {
  std::vector<int32_t> w1, w2;
  FixtureTableNet net1, net2;
  Networks() : w1(FixtureWeightCount(48, 34)), w2(FixtureWeightCount(64, 34)) {
    FixtureMakeWeights(48, 34, 1u, 300, 2000, w1.data());
    FixtureMakeWeights(64, 34, 2u, 400, 2000, w2.data());
    net1 = {48, 34, 2, w1.data()};
    net2 = {64, 34, 2, w2.data()};
  }
};
Networks* g_networks = nullptr;

int Score(int32_t, const int32_t* f12, int32_t, const int32_t* f13, CmCharContext*, int32_t* scores) {
  int32_t o1[34], o2[34];
  FixtureEvaluateTableNet(&g_networks->net1, f12, o1);
  FixtureEvaluateTableNet(&g_networks->net2, f13, o2);
  for (int k = 0; k < 34; ++k) scores[k] = ((o1[k] + o2[k]) * 1000) / 2048;
  return 0;
}

// state.range(0): 12, 13, or 0 for both.
void BM_Features(benchmark::State& state) {
  PreprocInitialize();
  ImageArray input = Glyph(40, 32);
  PreprocRequest request;
  PreprocClearRequest(&request);
  request.image = &input;
  const int64_t which = state.range(0);
  for (auto _ : state) {
    if (which != 13) {
      request.feature_id = 12;
      PreprocMain(&request);
      benchmark::DoNotOptimize(request.values[0]);
    }
    if (which != 12) {
      request.feature_id = 13;
      PreprocMain(&request);
      benchmark::DoNotOptimize(request.values[0]);
    }
  }
  ImFreeArray(&input);
  PreprocFinalize();
}
BENCHMARK(BM_Features)->Arg(12)->Arg(13)->Arg(0);

void BM_TwoTableNetworks(benchmark::State& state) {
  Networks networks;
  std::vector<int32_t> f12(48), f13(64);
  for (int i = 0; i < 48; ++i) f12[i] = (i * 97) % 1021;
  for (int i = 0; i < 64; ++i) f13[i] = (i * 53) % 700;
  int32_t o1[34], o2[34];
  for (auto _ : state) {
    FixtureEvaluateTableNet(&networks.net1, f12.data(), o1);
    FixtureEvaluateTableNet(&networks.net2, f13.data(), o2);
    benchmark::DoNotOptimize(o1[0] + o2[0]);
  }
}
BENCHMARK(BM_TwoTableNetworks);

// The module framework's evaluator on the fixture's weights (variant B, 34 outputs).
void BM_TwoFrameworkNetworks(benchmark::State& state) {
  Networks networks;
  const CmTableNetwork net1{48, 34, CmNetVariant::kB, networks.w1.data()};
  const CmTableNetwork net2{64, 34, CmNetVariant::kB, networks.w2.data()};
  std::vector<int32_t> f12(48), f13(64);
  for (int i = 0; i < 48; ++i) f12[i] = (i * 97) % 1021;
  for (int i = 0; i < 64; ++i) f13[i] = (i * 53) % 700;
  int32_t o1[34], o2[34];
  for (auto _ : state) {
    CmEvaluateTableNetwork(net1, f12.data(), o1);
    CmEvaluateTableNetwork(net2, f13.data(), o2);
    benchmark::DoNotOptimize(o1[0] + o2[0]);
  }
}
BENCHMARK(BM_TwoFrameworkNetworks);

// The shipped BG module, loaded as the engine loads it, and the prepared 40 x 32 input of a
// rendered 'B' (28 rows, OSP-DIN, clean).
struct ShippedModule {
  void* handle = nullptr;
  const CmNeuralModel* model = nullptr;
  ImageArray piece = kImInvalidArray;
  ImageArray input = kImInvalidArray;
  ShippedModule() {
    handle = dlopen(KORVANE_BG_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto initialize = handle ? reinterpret_cast<CmInitializeFunction>(dlsym(handle, "CmInitialize_BG")) : nullptr;
    const char* version = nullptr;
    const CmModelSet* models = nullptr;
    if (!initialize || initialize(KORVANE_CM_INTERFACE_VERSION, nullptr, &version, &models) != 0 || !models ||
        !models->neural) {
      std::fprintf(stderr, "%s: the BG module does not load\n", KORVANE_BG_MODULE);
      std::exit(1);
    }
    model = models->neural;
    training::Variation clean = training::CleanVariation();
    clean.min_height = clean.max_height = 28;
    glyphs::Renderer renderer;
    const glyphs::Grey grey = training::MakePiece(renderer, glyphs::FontByName("OSP-DIN"), 'B', clean, 7);
    piece = ImCreateArray(grey.height, grey.width, 1);
    for (int y = 0; y < grey.height; ++y)
      std::memcpy(piece.grey8[y], &grey.pixels[static_cast<size_t>(y) * grey.width], grey.width);
    input = NeuralPrepareInput(piece);
    if (!ImArrayValid(input)) {
      std::fprintf(stderr, "the rendered character gives no network input\n");
      std::exit(1);
    }
  }
  ~ShippedModule() {
    ImFreeArray(&input);
    ImFreeArray(&piece);
  }
};
ShippedModule& Shipped() {
  static ShippedModule module;
  return module;
}

// The rendered character's features and the module's scores, one step at a time.
class ShippedCharacter {
 public:
  ShippedCharacter() {
    PreprocInitialize();
    PreprocClearRequest(&request_);
    request_.image = &module_.input;
  }
  ~ShippedCharacter() { PreprocFinalize(); }
  void Features() {
    request_.feature_id = 12;
    PreprocMain(&request_);
    std::memcpy(f12_, request_.values, sizeof f12_);
    request_.feature_id = 13;
    PreprocMain(&request_);
    std::memcpy(f13_, request_.values, sizeof f13_);
    benchmark::DoNotOptimize(f13_[0]);
  }
  void Score() {
    module_.model->score(48, f12_, 64, f13_, nullptr, scores_);
    benchmark::DoNotOptimize(scores_[0]);
  }

 private:
  ShippedModule& module_ = Shipped();
  PreprocRequest request_;
  int32_t f12_[48], f13_[64], scores_[kCmMaxClasses];
};

// CmScoreCharacter of the BG module (two 22-output networks, variant A).
void BM_ShippedModuleScore(benchmark::State& state) {
  ShippedCharacter c;
  c.Features();
  for (auto _ : state) c.Score();
}
BENCHMARK(BM_ShippedModuleScore);

// Features 12 and 13 of the rendered character's prepared input.
void BM_ShippedModuleFeatures(benchmark::State& state) {
  ShippedCharacter c;
  for (auto _ : state) c.Features();
}
BENCHMARK(BM_ShippedModuleFeatures);

// Per character with the shipped module: features 12 and 13 of the prepared input, then its scorer.
void BM_ShippedModuleCharacter(benchmark::State& state) {
  ShippedCharacter c;
  for (auto _ : state) {
    c.Features();
    c.Score();
  }
}
BENCHMARK(BM_ShippedModuleCharacter);

// One character through the neural module: features, one scorer call, the best two classes.
void NeuralPathOnce(const ImageArray& image) {
  CharacterFeatures* features = nullptr;
  NeuralComputeFeatures(image, &features);
  CmNeuralCandidate best[2];
  int32_t count = 0;
  NeuralEvaluate(features, 0, nullptr, 2, 2, &count, best);
  benchmark::DoNotOptimize(best[0].score);
  NeuralFreeFeatures(features);
}

// Features 12 and 13 plus the model's two networks for one character image, as the recognizer
// does it: prepared input, features, one scorer call, the best two classes.
void BM_CharacterNeuralPath(benchmark::State& state) {
  Networks networks;
  g_networks = &networks;
  PreprocInitialize();
  NeuralAddModel(Score, "0123456789ABCDEFGHIJKLMNPRSTUVWXYZ", "B34", "bench");
  ImageArray image = Glyph(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(0)) * 3 / 5);
  for (auto _ : state) NeuralPathOnce(image);
  ImFreeArray(&image);
  NeuralFinalize();
  PreprocFinalize();
  g_networks = nullptr;
}
BENCHMARK(BM_CharacterNeuralPath)->Arg(30)->Arg(60);

// The same path over 256 pieces that differ in one pixel each, more than a thread keeps the
// features of: every piece is prepared and measured (above, one piece again and again is
// answered from the thread's memo after its first time).
void BM_CharacterNeuralPathNewPieces(benchmark::State& state) {
  Networks networks;
  g_networks = &networks;
  PreprocInitialize();
  NeuralAddModel(Score, "0123456789ABCDEFGHIJKLMNPRSTUVWXYZ", "B34", "bench");
  const int32_t rows = static_cast<int32_t>(state.range(0)), columns = rows * 3 / 5;
  ImageArray glyph = Glyph(rows, columns);
  std::vector<ImageArray> pieces;
  for (int32_t i = 0; i < 256; ++i) {
    pieces.push_back(ImCopyArray(glyph));
    uint8_t& pixel = pieces.back().grey8[i % rows][(i / rows) % columns];
    pixel = static_cast<uint8_t>(pixel ^ 0x80);
  }
  size_t next = 0;
  for (auto _ : state) NeuralPathOnce(pieces[next++ % pieces.size()]);
  for (ImageArray& piece : pieces) ImFreeArray(&piece);
  ImFreeArray(&glyph);
  NeuralFinalize();
  PreprocFinalize();
  g_networks = nullptr;
}
BENCHMARK(BM_CharacterNeuralPathNewPieces)->Arg(30)->Arg(60);

// The same path with the shipped module's scorer on the rendered character.
void BM_ShippedModuleNeuralPath(benchmark::State& state) {
  ShippedModule& m = Shipped();
  PreprocInitialize();
  NeuralAddModel(m.model->score, m.model->class_string, "BG", "bench");
  for (auto _ : state) NeuralPathOnce(m.piece);
  NeuralFinalize();
  PreprocFinalize();
}
BENCHMARK(BM_ShippedModuleNeuralPath);

// 18 templates 30 rows high and 14 to 26 columns wide (a ring with margins of 2 and
// don't-care pixels along its edges), as in a network of the German model.
struct TemplateNetwork {
  std::vector<std::string> pictures;
  std::vector<const char*> picture_ptrs, names;
  std::vector<int32_t> widths, heights;
  std::vector<CmTemplateInfo> infos;
  FixtureNetwork net{};
  TemplateNetwork() {
    for (int k = 0; k < 18; ++k) {
      const int w = 14 + (k * 12) / 17;
      std::string p;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < w; ++x) {
          const bool inside = x >= 2 && x < w - 2;
          const bool stroke = inside && (y < 4 || y >= 26 || x < 6 || x >= w - 6);
          const bool edge = inside && (y == 4 || y == 25 || x == 6 || x == w - 7);
          p += stroke ? '*' : edge ? '?' : '.';
        }
      pictures.push_back(p);
      widths.push_back(w);
      heights.push_back(30);
      infos.push_back({'0', "BENCH", 0, 80 + 10 * (k / 3), {0, 0}, 0, 2, 2});
    }
    for (const auto& p : pictures) picture_ptrs.push_back(p.c_str());
    names.assign(18, "0_BENCH");
    net = {18, widths.data(), heights.data(), picture_ptrs.data(), names.data(), infos.data(), nullptr, 0};
  }
};

void BM_TemplateNetworkRun(benchmark::State& state) {
  TemplateNetwork t;
  CmMatchDescriptor d{};
  FixtureNetworkEntry(&t.net, CM_MATCH_DESCRIBE, &d);
  // A scaled character of 29 x 20 widened by the ranges (2, 2, 3, 3) and margins 2: 33 x 30.
  ImageArray image = Glyph(29, 20);
  std::vector<uint8_t> pixels(29 * 20);
  for (int y = 0; y < 29; ++y) std::memcpy(&pixels[y * 20], image.grey8[y], 20);
  d.pixels = pixels.data();
  d.rows = 29;
  d.columns = 20;
  d.top = -2;
  d.bottom = 30;
  d.left = -5;
  d.right = 24;
  for (auto _ : state) {
    FixtureNetworkEntry(&t.net, CM_MATCH_RUN, &d);
    benchmark::DoNotOptimize(d.maps[0][0][0]);
    FixtureNetworkEntry(&t.net, CM_MATCH_FREE_MAPS, &d);
  }
  FixtureNetworkEntry(&t.net, CM_MATCH_FREE_TEMPLATES, &d);
  ImFreeArray(&image);
}
BENCHMARK(BM_TemplateNetworkRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
