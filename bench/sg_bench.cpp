// The multi-expert run of one candidate region on one core, with the shipped BG module:
// a drawn plate of 8 characters about 30 pixels high ("CA1234AB"), and a clutter region of
// the same size; each also without its character finding, and character finding alone.
// The readchar share is the time of the character readings of the run's graph (every piece,
// every expert) over the time of the whole run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <set>
#include <vector>

#include "font/rc.h"
#include "image/im_transform.h"
#include "korvane.h"
#include "modload/cs.h"
#include "plate_fixture.h"
#include "readimage/context.h"
#include "readimage/model_table.h"
#include "readimage/na_multi_exp.h"
#include "readimage/result_records.h"
#include "readimage/ri_clock.h"
#include "readimage/sg_graph.h"
#include "fc/fc_records.h"
#include "readimage/sg_dg.h"
#include "readimage/sg_expert.h"
#include "readimage/sg_paths.h"
#include "readimage/sg_prune.h"
#include "readimage/sg_syntax.h"

namespace {

struct Engine {
  RecognitionContext* context = nullptr;
  Engine() {
    CsSetModuleFolder(KORVANE_SG_MODULE_DIR "/");
    KorvaneInitLibrary("bench", "sg", "engine");
    RiCreateContext(&context);
    RiModelTable* table = nullptr;
    RiCreateModelTable("BG", 3, nullptr, &table);
    RiDestroyModelTable(context->model_table);
    context->model_table = table;
    context->char_min = 20;
    context->char_max = 40;
  }
};
Engine& TheEngine() {
  static Engine engine;
  return engine;
}

ImageArray Plate() {
  fctest::PlateLayout layout;
  layout.text = "CA1234AB";
  layout.width = 300;
  layout.font = "LiberationSansNarrow-Bold";
  layout.gap = 3;
  fctest::Plate plate = fctest::DrawPlate(layout);
  // Blank columns between the groups: after the letter and after the digits.
  const ImageArray& a = plate.image;
  std::vector<int> source;
  for (int x = 0; x < a.width; ++x) {
    source.push_back(x);
    for (int g : {1, 5})
      if (x == (plate.glyphs[g].right + plate.glyphs[g + 1].left) / 2)
        for (int i = 0; i < 6; ++i) source.push_back(x);
  }
  ImageArray out = ImCreateArray(a.height, static_cast<int32_t>(source.size()), 1);
  for (int y = 0; y < a.height; ++y)
    for (size_t x = 0; x < source.size(); ++x) out.grey8[y][x] = a.grey8[y][source[x]];
  return out;
}

// Clutter: a row of symbols that are no registration (an advert or a sticker), no frame.
ImageArray Clutter() {
  fctest::PlateLayout layout;
  layout.text = "&%$#@&%";
  layout.width = 312;
  layout.frame = 0;
  layout.font = "DejaVuSansCondensed-Bold";
  layout.noise = 6.0;
  fctest::Plate plate = fctest::DrawPlate(layout);
  return ImCopyArray(plate.image);
}

struct Run {
  RecognitionCandidate c{};
  explicit Run(const ImageArray& image) {
    c.crop = image;
    c.rows = 1;
    c.polarity = 1;
    c.char_height = 30;
    c.bottom = image.height - 1;
    c.right = image.width - 1;
  }
  void Clear() {
    SgDestroyExpertRun(c.graph);
    c.graph = nullptr;
    if (c.frame) ImDestroyTransform(c.frame);
    c.frame = nullptr;
  }
};

// Seconds spent reading every piece of the graph with every expert once more.
double ReadcharSeconds(const SgExpertRun* run) {
  double seconds = 0;
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      for (int32_t p = 0; p < SgPieceCount(h); ++p) {
        SgPiece* piece = SgGetPiece(h, p);
        for (int32_t k = 0; k < run->expert_count; ++k) {
          const auto t0 = std::chrono::steady_clock::now();
          RcCharacter* character = nullptr;
          if (RcCreateCharacter(&piece->image, line->top - piece->top, line->bottom - piece->top, &character)) continue;
          RcCharacterOutput outputs[4];
          RcReadResult holder{0, outputs};
          RcReadRequest request;
          RcInitReadRequest(&request);
          request.model_id = run->model_ids[k];
          request.max_outputs = 4;
          request.holder = &holder;
          CmCharContext context;
          RcInitCharContext(&context, &piece->image);
          RcReadCharacter(character, &request, &context, &holder, outputs);
          RcFreeOutputImages(outputs, &holder);
          RcDestroyCharacter(character);
          seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
      }
    }
  }
  return seconds;
}

void ReadRegion(benchmark::State& state, ImageArray image) {
  Engine& engine = TheEngine();
  Run run(image);
  double total = 0, readchar = 0;
  int64_t readings = 0;
  for (auto _ : state) {
    int32_t widen = 0;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(NaMultiExpert(engine.context, RiClockNow(), &run.c, &widen));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    if (run.c.graph) {
      readchar += ReadcharSeconds(run.c.graph);
      if (run.c.graph->syntax_results) readings += run.c.graph->syntax_results->count;
    }
    run.Clear();
    state.ResumeTiming();
  }
  state.counters["readchar_share"] = total > 0 ? readchar / total : 0;
  state.counters["hits"] = benchmark::Counter(static_cast<double>(readings), benchmark::Counter::kAvgIterations);
  ImFreeArray(&image);
}

// Character finding alone on the same region, with the run's request: the rest of the
// multi-expert run's time is the graph, the experts and the syntax stage.
void FindOnly(benchmark::State& state, ImageArray image) {
  Engine& engine = TheEngine();
  Run run(image);
  int32_t width = image.width;
  for (auto _ : state) {
    FcConfig* config = nullptr;
    FcRequest* request = nullptr;
    FcState* fc = nullptr;
    FcCreateConfig(&config);
    FcCreateRequest(&request);
    FcCreateState(&fc);
    NaFillRequest(engine.context, &run.c, request);
    fc->region = &run.c.crop;
    fc->full_image_width = &width;
    benchmark::DoNotOptimize(FcFindCharacters(config, request, fc));
    FcDestroyState(fc);
    FcDestroyRequest(request);
    FcDestroyConfig(config);
  }
  ImFreeArray(&image);
}

// Everything after character finding, on one finished character-finding state: the graph,
// every expert over every hypothesis, the graph steps, the paths and the syntax stage.
void AfterFinding(benchmark::State& state, ImageArray image) {
  Engine& engine = TheEngine();
  Run run(image);
  int32_t width = image.width;
  FcConfig* config = nullptr;
  FcRequest* request = nullptr;
  FcState* fc = nullptr;
  FcCreateConfig(&config);
  FcCreateRequest(&request);
  FcCreateState(&fc);
  NaFillRequest(engine.context, &run.c, request);
  fc->region = &run.c.crop;
  fc->full_image_width = &width;
  FcFindCharacters(config, request, fc);
  const RiModelTable* table = engine.context->model_table;
  int64_t hits = 0;
  if (!fc->lattice) state.SkipWithError("character finding found no characters: the run ends there");
  for (auto _ : state) {
    SgExpertRun* graph = nullptr;
    SgBuildGraph(fc, table->country_count, table->distinct_ids, table->distinct_count, 1, 1, &graph);
    const int64_t start = RiClockNow();
    SgRecognize(engine.context, graph, start);
    SgSplitFallback(engine.context, graph, start);
    SgTrimMargins(engine.context, graph);
    SgSplitWideUsaFl(engine.context, graph);
    SgSplitWideUsaTx(engine.context, graph);
    SgRejectOverlapped(graph);
    SgRejectInnerPieces(graph);
    SgRejectCoveredWide(graph);
    SgDangerousGoodsLayout(engine.context, graph);
    SgEnumeratePaths(graph);
    SgSyntax(engine.context, start, graph);
    hits += graph->syntax_results ? graph->syntax_results->count : 0;
    SgDestroyExpertRun(graph);
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  FcDestroyState(fc);
  FcDestroyRequest(request);
  FcDestroyConfig(config);
  ImFreeArray(&image);
}

void BM_NaMultiExpertPlate(benchmark::State& state) { ReadRegion(state, Plate()); }
void BM_AfterFindingPlate(benchmark::State& state) { AfterFinding(state, Plate()); }
void BM_AfterFindingClutter(benchmark::State& state) { AfterFinding(state, Clutter()); }
void BM_FindCharactersPlate(benchmark::State& state) { FindOnly(state, Plate()); }
void BM_FindCharactersClutter(benchmark::State& state) { FindOnly(state, Clutter()); }
void BM_NaMultiExpertClutter(benchmark::State& state) { ReadRegion(state, Clutter()); }

BENCHMARK(BM_NaMultiExpertPlate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NaMultiExpertClutter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AfterFindingPlate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AfterFindingClutter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FindCharactersPlate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FindCharactersClutter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
