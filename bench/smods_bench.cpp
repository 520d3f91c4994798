// S, RCH and USA_VA: one template network run over a character window (the largest set of
// each module), the score of one character and the spacing check of one reading.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cm_abi.h"

namespace {

// Each module opened and initialised once; later calls hand back the same model set.
const CmModelSet* Open(const std::string& code) {
  // Failures are cached as well as successes: a module that does not open is stored as null, so
  // its error is printed once and later benchmarks skip without another attempt.
  static std::map<std::string, const CmModelSet*> opened;
  if (auto it = opened.find(code); it != opened.end()) return it->second;
  const std::string path = std::string(KORVANE_SMODS_DIR) + "/korvane_cm_" + code + ".so";
  // RTLD_NOW makes an unresolved symbol fail here instead of during a timed call, and RTLD_LOCAL
  // keeps one module's symbols from binding in another. The handle stays open because the code
  // reached through the model set is in the module.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    return opened[code] = nullptr;
  }
  // The entry point carries the module's code, so "S" looks up CmInitialize_S.
  auto init = reinterpret_cast<CmInitializeFunction>(dlsym(handle, ("CmInitialize_" + code).c_str()));
  const char* version = nullptr;
  const CmModelSet* models = nullptr;
  // A failing initialisation resets the pointer, so callers need to test only for null, whatever
  // the call left in it.
  if (!init || init(KORVANE_CM_INTERFACE_VERSION, nullptr, &version, &models) != 0) models = nullptr;
  return opened[code] = models;
}

// Exact name search; null when the font model has no such network, which RunNetwork turns into a
// skipped benchmark.
const CmMatchNetwork* Network(const CmModelSet& m, const char* name) {
  for (int n = 0; n < m.font->network_count; ++n)
    if (std::strcmp(m.font->networks[n].name, name) == 0) return &m.font->networks[n];
  return nullptr;
}

// A character image of the model's height: a bar of ink in the middle columns.
void RunNetwork(benchmark::State& state, const char* code, const char* name) {
  const CmModelSet* m = Open(code);
  const CmMatchNetwork* net = m ? Network(*m, name) : nullptr;
  if (!net) {
    state.SkipWithError("module or network missing");
    return;
  }
  // The image takes its height from the module, so the column count follows: 30 rows would give 20
  // columns, with ink in columns 6 to 12.
  const int rows = m->font->normalised_height, columns = rows * 2 / 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(rows) * columns, 255);
  for (int y = 0; y < rows; ++y)
    for (int x = columns / 3; x < 2 * columns / 3; ++x) pixels[static_cast<size_t>(y) * columns + x] = 0;
  CmMatchDescriptor d{};
  // Describing comes first because it fills in the templates that the runs use. The same
  // descriptor then serves every run, and its templates are released only after the loop.
  net->entry(CM_MATCH_DESCRIBE, &d);
  d.pixels = pixels.data();
  d.rows = rows;
  d.columns = columns;
  // Both ends are inclusive and reach past the image, by two rows above and below and five columns
  // at each side. With 30 rows and 20 columns the window is rows -2 to 31 and columns -5 to 24.
  d.top = -2;
  d.bottom = rows + 1;
  d.left = -5;
  d.right = columns + 4;
  for (auto _ : state) {
    net->entry(CM_MATCH_RUN, &d);
    benchmark::DoNotOptimize(d.maps);
    // Each run makes new maps, so they are freed within the iteration; the measured time includes
    // this.
    net->entry(CM_MATCH_FREE_MAPS, &d);
  }
  state.counters["templates"] = d.template_count;
  net->entry(CM_MATCH_FREE_TEMPLATES, &d);
}

void BM_RunSQ(benchmark::State& s) { RunNetwork(s, "S", "MatchSQ"); }
void BM_RunRchA(benchmark::State& s) { RunNetwork(s, "RCH", "MatchRCHA"); }
void BM_RunUsaVaW(benchmark::State& s) { RunNetwork(s, "USA_VA", "MatchUSAVAW"); }
BENCHMARK(BM_RunSQ);
BENCHMARK(BM_RunRchA);
BENCHMARK(BM_RunUsaVaW);

void Score(benchmark::State& state, const char* code) {
  const CmModelSet* m = Open(code);
  if (!m) {
    state.SkipWithError("module missing");
    return;
  }
  // The score function writes one value per class, so the buffer is as long as the class string.
  std::vector<int32_t> f12(48), f13(64), scores(std::strlen(m->neural->class_string));
  // Fixed arithmetic spreads the features over 0 to 4095 and repeats exactly from run to run;
  // index 5 gives 4885 % 4096 = 789.
  for (int i = 0; i < 48; ++i) f12[i] = (i * 977) % 4096;
  for (int i = 0; i < 64; ++i) f13[i] = (i * 613) % 4096;
  for (auto _ : state) {
    m->neural->score(48, f12.data(), 64, f13.data(), nullptr, scores.data());
    benchmark::DoNotOptimize(scores.data());
  }
}
void BM_ScoreS(benchmark::State& s) { Score(s, "S"); }  // two network pairs
void BM_ScoreRch(benchmark::State& s) { Score(s, "RCH"); }
BENCHMARK(BM_ScoreS);
BENCHMARK(BM_ScoreRch);

// A reading of seven boxed characters (and an inserted mark) laid out evenly.
void Check(benchmark::State& state, const char* code, const char* text) {
  const CmModelSet* m = Open(code);
  if (!m) {
    state.SkipWithError("module missing");
    return;
  }
  std::vector<CmCharBox> boxes;
  CmSyntaxCandidate c{};
  CmPlateArea area{};
  int x = 1000;
  for (int i = 0; text[i]; ++i) {
    const bool mark = text[i] == '_' || text[i] == '-' || text[i] == 's' || text[i] == '.';
    c.positions[i].symbol = static_cast<unsigned char>(text[i]);
    // A mark takes a position but no box. In "ABC_123" the '_' gets -1 and the '1' after it gets
    // box 3, the size of the vector before its own box is added.
    c.positions[i].box_index = mark ? -1 : static_cast<int32_t>(boxes.size());
    if (!mark) boxes.push_back({static_cast<unsigned char>(text[i]), 0, 0, 800, x, x + 1000, 100, 1600, {-1, -1}});
    // A character advances by its width of 1000 plus a gap of 250, a mark by 600. In "ABC_123" the
    // '_' stands at 4750 and the '1' starts at 5350.
    x += mark ? 600 : 1250;
    c.list[i] = i;
    c.list_count = c.position_count = i + 1;
  }
  area.box_count = static_cast<int32_t>(boxes.size());
  // The address is taken only after the last box is added, since a growing vector may move its
  // storage.
  area.boxes = boxes.data();
  const CmPlateArea* pointer = &area;
  c.reading = &pointer;
  for (auto _ : state) {
    // The check gets a mutable pointer, so each iteration starts from a fresh copy. The copy is
    // shallow: it still points to the one area and its boxes, which must outlive the loop.
    CmSyntaxCandidate copy = c;
    benchmark::DoNotOptimize(m->syntax->check(&copy));
  }
}
void BM_CheckS(benchmark::State& s) { Check(s, "S", "ABC_123"); }
// Two of the eight positions are marks, the lower-case 's' and the '.', which leaves six boxes.
void BM_CheckRch(benchmark::State& s) { Check(s, "RCH", "ABs12.34"); }
void BM_CheckUsaVa(benchmark::State& s) { Check(s, "USA_VA", "ABC-1234"); }
BENCHMARK(BM_CheckS);
BENCHMARK(BM_CheckRch);
BENCHMARK(BM_CheckUsaVa);

}  // namespace

BENCHMARK_MAIN();
