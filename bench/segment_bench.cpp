// Segment library: SegmentFindCandidates on rendered street scenes (a plate among signs, a
// grille and edges) at 640 x 480, 1280 x 720 and 1920 x 1080 with the default parameters,
// and the stages of one 1280 x 720 search, the vector paths beside their plain references.
// One core; run with --benchmark_counters_tabular=true.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/im_reduce.h"
#include "scene_render.h"
#include "segment/segment.h"
#include "segment/segment_internal.h"

namespace {

ImageArray Scene(int32_t height, int32_t width) {
  scene::Options o;
  o.width = width;
  o.height = height;
  o.plate_width = width / 5;
  o.seed = 7;
  o.clutter_texts = 5;
  return scene::Render(o).image;
}

const ImageArray& Cached(int32_t height, int32_t width) {
  static ImageArray small = Scene(480, 640), medium = Scene(720, 1280), large = Scene(1080, 1920);
  return height == 480 ? small : height == 720 ? medium : large;
}

// Default parameters; the second argument sets the context's score offset and both colours.
void BM_FindCandidates(benchmark::State& state) {
  const ImageArray& image = Cached(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  SegmentParameters* p = nullptr;
  SegmentCreateParameters(&p);
  if (state.range(2) == 1) {
    p->min_score_offset = 30;
    p->plate_colour = 3;
    p->rows_mode = 3;
  }
  int64_t found = 0;
  for (auto _ : state) {
    SegmentCandidateList list{};
    SegmentFindCandidates(image, &list, p);
    found = list.count;
    SegmentFreeCandidates(&list);
  }
  state.counters["candidates"] = static_cast<double>(found);
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(image.width) * image.height * state.iterations() / 1e6,
                         benchmark::Counter::kIsRate);
  SegmentDestroyParameters(p);
}
BENCHMARK(BM_FindCandidates)
    ->Args({480, 640, 0})
    ->Args({720, 1280, 0})
    ->Args({1080, 1920, 0})
    ->Args({720, 1280, 1})
    ->Unit(benchmark::kMillisecond);

// Stroke maps of the full-size level: vector path (0) and the plain loop (1).
void BM_StrokeMaps(benchmark::State& state) {
  const ImageArray& image = Cached(720, 1280);
  std::vector<uint8_t> dark(size_t(image.width) * image.height), light(dark.size());
  for (auto _ : state) {
    if (state.range(0) == 0) segment::StrokeMaps(image, dark.data(), nullptr);
    else segment::StrokeMapsPlain(image, dark.data(), nullptr);
    benchmark::DoNotOptimize(dark.data());
  }
}
BENCHMARK(BM_StrokeMaps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reductions that make levels 1 .. 9 from the pass image.
void BM_LevelImages(benchmark::State& state) {
  const ImageArray& image = Cached(720, 1280);
  for (auto _ : state) {
    for (auto reduce : {ImReduceThreeQuarters, ImReduceTwoThirds, ImReduceByTwo, ImReduceTwoFifths, ImReduceByThree,
                        ImReduceByFour, ImReduceByEight, ImReduceBySixteen}) {
      ImageArray level = reduce(image, nullptr);
      ImFreeArray(&level);
    }
  }
}
BENCHMARK(BM_LevelImages)->Unit(benchmark::kMicrosecond);

// Integral of a level-0 stroke map, the one-row detector map and its blobs.
void BM_DetectLevel0(benchmark::State& state) {
  const ImageArray& image = Cached(720, 1280);
  std::vector<uint8_t> map(size_t(image.width) * image.height);
  segment::StrokeMaps(image, map.data(), nullptr);
  segment::GroupIntegral integral;
  std::vector<uint8_t> detector(size_t(image.height) * ((image.width + 4) / 5));
  const auto which = state.range(0);
  for (auto _ : state) {
    integral.Build(map.data(), image.height, image.width, 44, 16);
    if (which >= 1) segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
    if (which >= 2)
      benchmark::DoNotOptimize(segment::ScoreBlobs(integral, map.data(), image.width, detector.data(),
                                                   segment::kOneRow, 0, 0, 1));
  }
}
BENCHMARK(BM_DetectLevel0)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The detector map and the blob fill of the level-0 one-row search alone: the vector path
// (0) and the plain reference (1).
void BM_DetectorMapAlone(benchmark::State& state) {
  const ImageArray& image = Cached(720, 1280);
  std::vector<uint8_t> map(size_t(image.width) * image.height);
  segment::StrokeMaps(image, map.data(), nullptr);
  segment::GroupIntegral integral;
  integral.Build(map.data(), image.height, image.width, 44, 16);
  std::vector<uint8_t> detector(size_t(image.height) * integral.groups());
  for (auto _ : state) {
    if (state.range(0) == 0) segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
    else segment::DetectorMapPlain(integral, segment::kOneRow, 0, detector.data());
    benchmark::DoNotOptimize(detector.data());
  }
}
BENCHMARK(BM_DetectorMapAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ScoreBlobsAlone(benchmark::State& state) {
  const ImageArray& image = Cached(720, 1280);
  std::vector<uint8_t> map(size_t(image.width) * image.height);
  segment::StrokeMaps(image, map.data(), nullptr);
  segment::GroupIntegral integral;
  integral.Build(map.data(), image.height, image.width, 44, 16);
  std::vector<uint8_t> detector(size_t(image.height) * integral.groups()), labelled(detector.size());
  segment::DetectorMap(integral, segment::kOneRow, 0, detector.data());
  int64_t blobs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    labelled = detector;  // the fill labels the map it reads
    state.ResumeTiming();
    const auto found = state.range(0) == 0
                           ? segment::ScoreBlobs(integral, map.data(), image.width, labelled.data(), segment::kOneRow,
                                                 0, 0, 1, &image)
                           : segment::ScoreBlobsPlain(integral, map.data(), image.width, labelled.data(),
                                                      segment::kOneRow, 0, 0, 1, &image);
    blobs = static_cast<int64_t>(found.size());
  }
  state.counters["blobs"] = static_cast<double>(blobs);
}
BENCHMARK(BM_ScoreBlobsAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
