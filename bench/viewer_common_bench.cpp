/*
 * Times clock stamps, time text, locking, text conversion and a thread's finish notice, one
 * operation per iteration. Inputs are built before the timed loop, and results pass through
 * DoNotOptimize so that the work is not dropped. The stamp and lock cases run with one, two and
 * four threads; those threads share the one lock but each has its own stamp.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "NmCommon/TextConversion.h"
#include "NmThread/Condition.h"
#include "NmThread/CriticalSection.h"
#include "NmThread/Mutex.h"
#include "NmTimeStamp/TimeStamp.h"

namespace {

void BM_SetCurrentTime(benchmark::State& state) {
    NmTimeStamp::CmTimeStamp stamp;
    for (auto _ : state) {
        stamp.SetCurrentTime();
        benchmark::DoNotOptimize(stamp);
    }
}
BENCHMARK(BM_SetCurrentTime)->ThreadRange(1, 4);

void BM_Rfc3339Text(benchmark::State& state) {
    const NmTimeStamp::CmTimeStamp stamp(std::int64_t{1236258429120});
    for (auto _ : state) benchmark::DoNotOptimize(stamp.GetAsRFC3339String(true));
}
BENCHMARK(BM_Rfc3339Text);

void BM_CriticalSection(benchmark::State& state) {
    // Static, so all benchmark threads contend for the same section; a local one would never be
    // contended.
    static NmThread::CmCriticalSection section;
    for (auto _ : state) {
        NmThread::CmScopedLock lock(section);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CriticalSection)->ThreadRange(1, 4);

// Adds whole 16-byte patterns, so no multi-byte character is cut and the text may exceed the
// request: 200 gives 13 patterns, 208 bytes.
std::string PlateText(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "M\xC3\x9C-AB 123 \xF0\x9F\x98\x80 ";
    return text;
}

void BM_ToWideString(benchmark::State& state) {
    const std::string text = PlateText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(NmCommon::ToWideString(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ToWideString)->Arg(16)->Arg(200)->Arg(4096);

void BM_CompareNoCase(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NmCommon::CompareNoCase("m\xC3\xBC-ab-123", "M\xC3\x9C-AB-123"));
}
BENCHMARK(BM_CompareNoCase);

// One finish notice: a managed thread started, noticed by its manager and joined.
class Idle : public NmThread::CmManagedThread {
public:
    using CmManagedThread::CmManagedThread;
    ~Idle() override { Join(); }
};

void BM_FinishNoticeRoundTrip(benchmark::State& state) {
    NmThread::CmThreadManager manager;
    // Declared after the manager, so it is destroyed and joined while the manager's mutex and
    // condition still exist.
    Idle thread(manager.GetMutex(), manager.GetCondition(), manager.GetFinishedThreads());
    for (auto _ : state) {
        thread.Run();
        auto done = manager.TakeFinished(NmTimeStamp::CmTimeSpan());
        for (auto* t : done) t->Join();
    }
}
BENCHMARK(BM_FinishNoticeRoundTrip);

}  // namespace

BENCHMARK_MAIN();
