// Splitting and parsing every network unit of a 1080p high-profile stream of 60 frames,
// in bytes per second on one core. The stream is made with ffmpeg and libx264 on the first
// run (noisy test pattern at 20 Mbit/s, so the frames are of camera size) and kept.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "annexb_splitter.h"
#include "video_parser_h264.h"

using namespace NmMediaProcessing;

namespace {

// Times the Annex B splitter alone, then the splitter together with the H.264 parser, over the
// same bytes in memory. Stream() finds or makes the file once per process and both benchmarks read
// its result, so the gap between their rates is the cost of parsing. A stream that could not be
// read comes back empty, and both then skip instead of reporting a rate.
const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string path = KORVANE_H264_BENCH_STREAM;
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      // At 20 Mbit/s and 30 frames a second the 60 frames last two seconds and come to about 5 MB;
      // four slices a frame ask for 240 slice units besides the parameter sets.
      const std::string command =
          "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 "
          "-frames:v 60 -vf noise=alls=12:allf=t -pix_fmt yuv420p -c:v libx264 -profile:v high -preset veryfast "
          "-b:v 20M -maxrate 20M -bufsize 20M -x264-params slices=4 -f h264 '" + path + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "h264_bench: could not make %s\n", path.c_str());
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_SplitAnnexB(benchmark::State& state) {
  const auto& s = Stream();
  if (s.empty()) return state.SkipWithError("no stream");
  for (auto _ : state) {
    auto chunks = SplitAnnexB(s.data(), s.size());
    benchmark::DoNotOptimize(chunks.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_SplitAnnexB);

void BM_SplitAndParseEveryUnit(benchmark::State& state) {
  const auto& s = Stream();
  if (s.empty()) return state.SkipWithError("no stream");
  size_t units = 0, accepted = 0;
  for (auto _ : state) {
    // A new parser for each pass keeps nothing from the pass before, so the passes do equal work.
    CmVideoParserH264 parser;
    CmVideoParserParameters p;
    p.m_mode = static_cast<uint32_t>(state.range(0));
    p.m_report_picture_size = true;
    parser.SetParameters(p);
    CmParsedUnitInfo info;
    const auto chunks = SplitAnnexB(s.data(), s.size());
    for (const auto& c : chunks) {
      const CmByteSource src(s.data() + c.m_offset, c.m_size);
      accepted += parser.ParseUnit(src, info);
    }
    units += chunks.size();
  }
  // Compared once, outside the timed loop: a single refused unit in any pass makes the two counts
  // differ and voids the result.
  if (accepted != units) state.SkipWithError("a unit was refused");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
  state.counters["units"] = static_cast<double>(units) / static_cast<double>(state.iterations());
  state.counters["stream_bytes"] = static_cast<double>(s.size());
}
BENCHMARK(BM_SplitAndParseEveryUnit)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
