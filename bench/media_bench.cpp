// Speed of the media core on one 1920 x 1080 frame, in Mpixel/s on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#ifdef MEDIA_BENCH_TURBOJPEG
#include <turbojpeg.h>
#endif

#include "media/ImageCodecJPEG.h"
#include "media/ImageColorFormatConvert.h"
#include "media/ImageTransformations.h"

using namespace NmMediaProcessing;
using namespace NmGenericJPEGCodec;

namespace {

// Times colour conversion, resizing and JPEG coding on one synthetic frame. Frame() is the root:
// PlanarFrame() converts it and FrameJpeg() compresses it, each made once at first use and then
// only read. The benchmarks keep their converter or codec and their output outside the loop and
// end in Rate(), which counts the pixels of the full frame, so their figures can be compared.
constexpr std::uint32_t kWidth = 1920, kHeight = 1080;

// A camera-like frame: smooth shading, edges and sensor noise.
const CmImage& Frame() {
    static const CmImage frame = [] {
        CmImage image;
        image.Allocate(kWidth, kHeight, 1);
        CmPlane p = image.Allocator().GetWriteablePlane(0);
        // The fixed seed gives the same noise on each run with the same standard library, so
        // timings stay comparable.
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> noise(-4, 4);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                // The step between rows comes from the plane instead of assuming 1920 * 3 = 5760
                // bytes, so padded rows are filled correctly too.
                std::uint8_t* d = p.m_Data + std::size_t{y} * p.m_RowStride + x * 3;
                // The wave swings up to 120 either way around 60 and every other 160 x 120 cell
                // adds 40, so the sums below can leave the byte range. At x = 160, y = 0 base is
                // 60 + 119 + 40 = 219, and 219 + 60 + 4 = 283 would wrap to 27 without the clamp.
                const int base = 60 + int(120 * std::sin(x * 0.01) * std::cos(y * 0.013)) + ((x / 160 + y / 120) % 2) * 40;
                d[0] = static_cast<std::uint8_t>(std::clamp(base + 30 + noise(rng), 0, 255));
                d[1] = static_cast<std::uint8_t>(std::clamp(base + noise(rng), 0, 255));
                d[2] = static_cast<std::uint8_t>(std::clamp(base + 60 - int(y / 20) + noise(rng), 0, 255));
            }
        }
        image.Allocator().FinishWriting();
        return image;
    }();
    return frame;
}

const CmImage& PlanarFrame() {
    static const CmImage planar = [] {
        CmImage out;
        // These are the converter arguments of BM_ConvertBGRTo420, so what that benchmark produces
        // is what BM_Convert420ToBGR reads.
        CmImageColorFormatConvert(4, 0).Execute(Frame(), out);
        return out;
    }();
    return planar;
}

const std::vector<std::uint8_t>& FrameJpeg() {
    static const std::vector<std::uint8_t> jpeg = [] {
        const CmPlane p = Frame().Allocator().GetPlane(0);
        CmImageCodecJPEG codec;
        CmGenericVideoByteDataBlock block;
        codec.Encode(block, 75, p.m_Data, static_cast<std::uint32_t>(p.GetSize()), kWidth, kHeight, 3,
                     static_cast<std::uint32_t>(p.m_RowStride), true, false);
        // The bytes are copied out before the block is cleared, so the kept JPEG does not depend
        // on it.
        std::vector<std::uint8_t> bytes(block.GetData(), block.GetData() + block.GetDataSize());
        block.Clear();
        return bytes;
    }();
    return jpeg;
}

void Rate(benchmark::State& state) {
    // Called after the loop, when the iteration count is final. A frame is 2.0736 Mpixel, so 100
    // iterations in 0.5 s give 414.72 Mpixel/s.
    state.counters["Mpixel/s"] = benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_Convert420ToBGR(benchmark::State& state) {
    CmImageColorFormatConvert convert(1, 0);
    CmImage out;
    for (auto _ : state) {
        convert.Execute(PlanarFrame(), out);
        benchmark::DoNotOptimize(out.Allocator().GetPlane(0).m_Data);
    }
    Rate(state);
}
BENCHMARK(BM_Convert420ToBGR)->Unit(benchmark::kMillisecond);

void BM_ConvertBGRTo420(benchmark::State& state) {
    CmImageColorFormatConvert convert(4, 0);
    CmImage out;
    for (auto _ : state) {
        convert.Execute(Frame(), out);
        benchmark::DoNotOptimize(out.Allocator().GetPlane(0).m_Data);
    }
    Rate(state);
}
BENCHMARK(BM_ConvertBGRTo420)->Unit(benchmark::kMillisecond);

void BM_ResizeTo640x360(benchmark::State& state) {
    CmImageResize resize(640, 360, false);
    // Argument 0 keeps the default options. Both sides shrink by exactly 3, so averaging has 9
    // source pixels for each target pixel; the rate still counts source pixels.
    if (state.range(0)) resize.SetOptions(kResizeForQuality);  // area averaging
    CmImage out;
    for (auto _ : state) {
        resize.Execute(Frame(), out);
        benchmark::DoNotOptimize(out.Allocator().GetPlane(0).m_Data);
    }
    Rate(state);
}
BENCHMARK(BM_ResizeTo640x360)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JpegDecode(benchmark::State& state) {
    const std::vector<std::uint8_t>& jpeg = FrameJpeg();
    const CmGenericByteData packet(static_cast<const void*>(jpeg.data()), static_cast<std::uint32_t>(jpeg.size()));
    CmImageCodecJPEG codec;
    std::vector<std::uint8_t> out(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        // The buffer is handed over before each Decode, inside the timing; it holds 1920 * 1080 *
        // 3 = 6220800 bytes.
        codec.SetOutputBuffer(out.data(), static_cast<std::uint32_t>(out.size()));
        if (!codec.Decode(packet, true, true)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    Rate(state);
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

#ifdef MEDIA_BENCH_TURBOJPEG
void BM_TjDecompress2(benchmark::State& state) {
    const std::vector<std::uint8_t>& jpeg = FrameJpeg();
    tjhandle handle = tjInitDecompress();
    std::vector<std::uint8_t> out(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        // The reference decode of the same JPEG into a buffer of equal size: BGR, rows 5760 bytes
        // apart without padding, the bottom row of the picture first. Zero means success.
        if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), out.data(), kWidth, kWidth * 3,
                          kHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
            state.SkipWithError("tjDecompress2 failed");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(handle);
    Rate(state);
}
BENCHMARK(BM_TjDecompress2)->Unit(benchmark::kMillisecond);
#endif

void BM_JpegEncodeQuality75(benchmark::State& state) {
    // The plane belongs to the static frame, so its pointer stays valid for the whole loop.
    const CmPlane p = Frame().Allocator().GetPlane(0);
    CmImageCodecJPEG codec;
    CmGenericVideoByteDataBlock block;
    for (auto _ : state) {
        if (!codec.Encode(block, 75, p.m_Data, static_cast<std::uint32_t>(p.GetSize()), kWidth, kHeight, 3,
                          static_cast<std::uint32_t>(p.m_RowStride), true, false))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(block.GetData());
    }
    block.Clear();
    Rate(state);
}
BENCHMARK(BM_JpegEncodeQuality75)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
