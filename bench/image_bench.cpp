// Image library: JPEG loading against libjpeg-turbo's own decode, every resampling method,
// and the warp of a plate quadrangle. One core; run with --benchmark_counters_tabular=true.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/im_draw.h"
#include "image/im_files.h"
#include "image/im_library.h"
#include "image/im_reduce.h"
#include "image/im_resample.h"
#include "image/im_transform.h"

namespace {

constexpr int32_t kHeight = 1080, kWidth = 1920;

// A camera-like picture: smooth shading, edges and a little noise, so JPEG has work to do.
ImageArray Picture(int kind) {
  ImageArray a = ImCreateArray(kHeight, kWidth, kind);
  uint32_t noise = 12345;
  for (int32_t r = 0; r < kHeight; ++r)
    for (int32_t c = 0; c < kWidth; ++c) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>((noise >> 16) & 15);
      const int base = ((r / 40 + c / 60) % 2 ? 160 : 70) + (r * 60) / kHeight + n;
      a.grey8[r][c] = static_cast<uint8_t>(base);
      if (kind == 2) {
        a.red8[r][c] = static_cast<uint8_t>(base + (c * 40) / kWidth);
        a.blue8[r][c] = static_cast<uint8_t>(255 - base);
      }
    }
  return a;
}

const std::string& JpegFile() {
  static const std::string name = [] {
    ImInitialize("7.3.21");
    std::string path = "/tmp/korvane_bench_" + std::to_string(getpid()) + ".jpg";
    ImageArray a = Picture(2);
    ImSaveArray(path.c_str(), a, nullptr);
    ImFreeArray(&a);
    return path;
  }();
  return name;
}

void BM_LoadJpegGrey(benchmark::State& state) {
  const std::string& file = JpegFile();
  for (auto _ : state) {
    ImageArray a = kImInvalidArray;
    if (ImLoadArray(file.c_str(), 1, &a) != kImFileOk) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(a.block);
    ImFreeArray(&a);
  }
  state.SetItemsProcessed(state.iterations() * kHeight * kWidth);
}
BENCHMARK(BM_LoadJpegGrey)->Unit(benchmark::kMillisecond);

// The reference: libjpeg-turbo decoding the same file to grey into one buffer.
void BM_LibjpegTurboDecodeGrey(benchmark::State& state) {
  const std::string& file = JpegFile();
  std::vector<JSAMPLE> pixels(static_cast<size_t>(kHeight) * kWidth);
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kHeight * kWidth);
}
BENCHMARK(BM_LibjpegTurboDecodeGrey)->Unit(benchmark::kMillisecond);

void BM_LoadJpegColour(benchmark::State& state) {
  const std::string& file = JpegFile();
  for (auto _ : state) {
    ImageArray a = kImInvalidArray;
    if (ImLoadArray(file.c_str(), 0, &a) != kImFileOk) state.SkipWithError("load failed");
    ImFreeArray(&a);
  }
  state.SetItemsProcessed(state.iterations() * kHeight * kWidth);
}
BENCHMARK(BM_LoadJpegColour)->Unit(benchmark::kMillisecond);

const ImageArray& GreyPicture() {
  static const ImageArray picture = Picture(1);
  return picture;
}

// Resampling 1920 x 1080 grey to the size in the arguments; items are target pixels.
void BM_Resample(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const int32_t h = static_cast<int32_t>(state.range(1)), w = static_cast<int32_t>(state.range(2));
  for (auto _ : state) {
    ImageArray a = ImResampleArray(GreyPicture(), h, w, method);
    benchmark::DoNotOptimize(a.block);
    ImFreeArray(&a);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{h} * w);
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(h) * w / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Resample)
    ->ArgNames({"method", "height", "width"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {720}, {1280}})
    ->Args({1, 2160, 3840})
    ->Args({2, 2160, 3840})
    ->Args({9, 2160, 3840})
    ->Args({11, 2160, 3840})
    ->Unit(benchmark::kMillisecond);

// A plate-sized region (56 x 212) enlarged by the percentage in the argument with the integer
// bilinear method, as character finding makes its levels; items are target pixels.
void BM_ResampleRegionUp(benchmark::State& state) {
  static const ImageArray region = ImCropArray(GreyPicture(), 500, 800, 56, 212);
  const int64_t percent = state.range(0);
  const int32_t h = static_cast<int32_t>((56 * percent + 50) / 100), w = static_cast<int32_t>((212 * percent + 50) / 100);
  for (auto _ : state) {
    ImageArray a = ImResampleArray(region, h, w, kImBilinearInt);
    benchmark::DoNotOptimize(a.block);
    ImFreeArray(&a);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{h} * w);
}
BENCHMARK(BM_ResampleRegionUp)->Arg(120)->Arg(250)->Arg(420)->Unit(benchmark::kMicrosecond);

// The fixed-ratio reductions of the candidate search on the 1920 x 1080 grey picture:
// 3/4, 2/3, 1/3, 2/5 and 1/2; items are source pixels.
void BM_Reduce(benchmark::State& state) {
  using Reduction = ImageArray (*)(const ImageArray&, const ImageArray*);
  static const Reduction kReductions[] = {ImReduceThreeQuarters, ImReduceTwoThirds, ImReduceByThree,
                                          ImReduceTwoFifths, ImReduceByTwo};
  const Reduction reduce = kReductions[state.range(0)];
  for (auto _ : state) {
    ImageArray a = reduce(GreyPicture(), nullptr);
    benchmark::DoNotOptimize(a.block);
    ImFreeArray(&a);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kHeight} * kWidth);
}
BENCHMARK(BM_Reduce)->ArgName("ratio")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The candidate search's levels of the 1920 x 1080 grey picture (3/4 down to 1/16): with
// argument 0 each made from the picture, with 1 the fifth, eighth and sixteenth made from the
// half and quarter as the search does; the same samples. Items are source pixels.
void BM_ReducePyramid(benchmark::State& state) {
  using Reduction = ImageArray (*)(const ImageArray&, const ImageArray*);
  const bool shared = state.range(0) != 0;
  const ImageArray& s = GreyPicture();
  for (auto _ : state) {
    for (Reduction r : {ImReduceThreeQuarters, ImReduceTwoThirds, ImReduceTwoFifths, ImReduceByThree}) {
      ImageArray a = r(s, nullptr);
      benchmark::DoNotOptimize(a.block);
      ImFreeArray(&a);
    }
    ImageArray half = ImReduceByTwo(s), quarter = ImReduceByFour(s);
    ImageArray fifth = shared ? ImReduceTwoFifths(half) : ImReduceByFive(s);
    ImageArray eighth = shared ? ImReduceByTwo(quarter) : ImReduceByEight(s);
    ImageArray sixteenth = shared ? ImReduceByFour(quarter) : ImReduceBySixteen(s);
    for (ImageArray* a : {&half, &quarter, &fifth, &eighth, &sixteenth}) {
      benchmark::DoNotOptimize(a->block);
      ImFreeArray(a);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kHeight} * kWidth);
}
BENCHMARK(BM_ReducePyramid)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A plate seen at an angle, rectified to 200 x 50.
void BM_WarpPlate(benchmark::State& state) {
  const double x[4] = {800, 1010, 1005, 795}, y[4] = {500, 520, 570, 548};
  for (auto _ : state) {
    ImTransform* t = ImCreateTransform(x, y, kWidth, kHeight, 200, 50, 0, 0, 0, 0, 2, 0);
    ImageArray a = ImWarpArray(t, GreyPicture(), nullptr);
    benchmark::DoNotOptimize(a.block);
    ImFreeArray(&a);
    ImDestroyTransform(t);
  }
  state.SetItemsProcessed(state.iterations() * 200 * 50);
}
BENCHMARK(BM_WarpPlate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(JpegFile().c_str());
  return 0;
}
