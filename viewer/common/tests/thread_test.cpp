/*
 * These tests cover the thread class, the condition, the recursive lock with its two holders, and
 * the reference counter. The thread tests derive small classes whose hooks return, throw or block
 * on demand, then compare the result of Join, the finished condition and the printed errors. A
 * thread counts as running from Run until a successful Join, even when its work is already done.
 * Threads that block are held at a condition which the test opens, so most orderings are forced
 * and not left to timing. Short sleeps serve mainly to show that something does not happen.
 */
#include "NmCommon/ReferenceCounter.h"
#include "NmThread/Condition.h"
#include "NmThread/CriticalSection.h"
#include "NmThread/Thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using NmThread::CmCondition;
using NmThread::CmCriticalSection;
using NmThread::CmThread;
using NmTimeStamp::CmTimeSpan;
using testing::StartsWith;

namespace {

// The fifth constructor argument is milliseconds. Ms(0) would be a zero span, which Wait treats as
// no limit, so it cannot be used to poll a condition.
CmTimeSpan Ms(std::int64_t ms) { return CmTimeSpan(0, 0, 0, 0, ms); }

// Whether another thread can take the section right now.
bool FreeForOthers(CmCriticalSection& section) {
    bool taken = false;
    // The attempt needs a thread of its own: the section is recursive, so the holder's own TryLock
    // would succeed. The same thread also unlocks, and the join comes before the result is read.
    std::thread([&] {
        taken = section.TryLock();
        if (taken) section.Unlock();
    }).join();
    return taken;
}

// What a hook of RecordingThread is told to do. kReturnFalse makes a difference in Execute only,
// because the other two hooks drop the result of Do.
enum class Step { kReturn, kReturnFalse, kThrowError, kThrowStd };

// A thread whose three hooks follow a script and count their calls. Set the steps before Run,
// since the new thread reads them without a lock; the counters are atomic.
class RecordingThread : public CmThread {
public:
    Step initialize = Step::kReturn;
    Step execute = Step::kReturn;
    Step finalize = Step::kReturn;
    std::atomic<int> initialized{0}, executed{0}, finalized{0};
    // Joining has to happen in this destructor. By the time the base destructor runs, the members
    // used by the hooks are gone and virtual calls no longer reach this class.
    ~RecordingThread() override { Join(); }

protected:
    static bool Do(Step step, const char* name) {
        switch (step) {
            case Step::kReturnFalse: return false;
            case Step::kThrowError: {
                // A two-level error, so the output shows whether nested errors are printed too.
                // The code 9999 has no system text, which is why the expected chain ends in the
                // fallback description.
                const NmError::CmSystemError cause("Test::Cause (line t, 1)", "Cause failed!", 9999);
                throw NmError::CmError("Test::Step (line t, 2)", std::string(name) + " failed!", cause);
            }
            case Step::kThrowStd: throw std::runtime_error(name);
            case Step::kReturn: break;
        }
        return true;
    }
    void Initialize(void*) override {
        ++initialized;
        Do(initialize, "Initialize");
    }
    bool Execute(void*) override {
        ++executed;
        return Do(execute, "Execute");
    }
    void Finalize(void*) override {
        ++finalized;
        Do(finalize, "Finalize");
    }
};

}  // namespace

TEST(Thread, JoinWithoutRunIsTrue) {
    CmThread thread;
    EXPECT_FALSE(thread.IsRunning());
    // With no thread held there is nothing to wait for, and Join reports success and does not
    // throw.
    EXPECT_TRUE(thread.Join());
}

TEST(Thread, ExitCodesZeroAndStillActiveReadAsFalse) {
    EXPECT_FALSE(NmThread::CmThreadOS::IsSuccessExitCode(0));
    // 259 is the value Windows reports for a thread that is still active, so it must not pass for
    // a success; 0 is plain failure.
    EXPECT_FALSE(NmThread::CmThreadOS::IsSuccessExitCode(259));
    EXPECT_TRUE(NmThread::CmThreadOS::IsSuccessExitCode(1));
    EXPECT_TRUE(NmThread::CmThreadOS::IsSuccessExitCode(2));
}

// One script with its expected outcome: the three steps, the result of Join, and how often Execute
// and Finalize were called. Initialize has no count because it runs once in each case.
struct OutcomeCase {
    Step initialize, execute, finalize;
    bool result;
    int executed, finalized;
    const char* printed;  // the error chain the entry prints, one line per error
};

class ThreadOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(ThreadOutcome, JoinGivesTheResultAndPrintsTheChain) {
    const OutcomeCase& c = GetParam();
    RecordingThread thread;
    thread.initialize = c.initialize;
    thread.execute = c.execute;
    thread.finalize = c.finalize;
    // Capturing starts before Run and ends after Join, because the entry function prints on the
    // new thread and a line could otherwise be missed.
    testing::internal::CaptureStderr();
    thread.Run();
    // The finished condition is set by the thread itself, without help from Join. IsRunning still
    // gives true afterwards because it reflects the held handle, which Join releases.
    EXPECT_TRUE(thread.GetFinishedCondition().Wait(Ms(5000)));
    EXPECT_TRUE(thread.IsRunning());  // done but not joined
    const bool result = thread.Join();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.initialized, 1);
    EXPECT_EQ(thread.executed, c.executed);
    EXPECT_EQ(thread.finalized, c.finalized);
    EXPECT_EQ(printed, c.printed);
}

// Outermost error first, then its cause, each with its location in front.
const char* const kExecuteChain =
    "Test::Step (line t, 2): Execute failed!\n"
    "Test::Cause (line t, 1): Cause failed! : Further error description unavaliable!\n";

// In the lines for standard exceptions the first word after ThreadEntry is the hook and the second
// is the exception's own text; Do throws the hook's name, so they look doubled. An Execute that
// returns false fails the thread without printing anything.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ThreadOutcome,
    testing::Values(
        OutcomeCase{Step::kReturn, Step::kReturn, Step::kReturn, true, 1, 1, ""},
        OutcomeCase{Step::kReturn, Step::kReturnFalse, Step::kReturn, false, 1, 1, ""},
        OutcomeCase{Step::kReturn, Step::kThrowError, Step::kReturn, false, 1, 1, kExecuteChain},
        OutcomeCase{Step::kReturn, Step::kThrowStd, Step::kReturn, false, 1, 1,
                    "NmThread::CmThreadOS::ThreadEntry: Execute: Execute\n"},
        // An Initialize that throws ends the thread before any work.
        OutcomeCase{Step::kThrowError, Step::kReturn, Step::kReturn, false, 0, 0,
                    "Test::Step (line t, 2): Initialize failed!\n"
                    "Test::Cause (line t, 1): Cause failed! : Further error description unavaliable!\n"},
        OutcomeCase{Step::kThrowStd, Step::kReturn, Step::kReturn, false, 0, 0,
                    "NmThread::CmThreadOS::ThreadEntry: Initialize: Initialize\n"},
        // A failing Finalize changes nothing.
        OutcomeCase{Step::kReturn, Step::kReturn, Step::kThrowError, true, 1, 1,
                    "Test::Step (line t, 2): Finalize failed!\n"
                    "Test::Cause (line t, 1): Cause failed! : Further error description unavaliable!\n"},
        OutcomeCase{Step::kReturn, Step::kReturnFalse, Step::kThrowStd, false, 1, 1,
                    "NmThread::CmThreadOS::ThreadEntry: Finalize: Finalize\n"}));

namespace {

// A thread that stays inside Execute until its gate is opened, and counts the passes. The
// destructor opens the gate before joining; without that, a test that ends early would wait
// forever.
class GatedThread : public CmThread {
public:
    // Starts closed and closes again after one wait, so each Set lets exactly one run through.
    CmCondition gate{false, true};
    std::atomic<int> runs{0};
    ~GatedThread() override {
        gate.Set();
        Join();
    }

protected:
    bool Execute(void*) override {
        // A default span is zero, which means wait without limit.
        gate.Wait(CmTimeSpan());
        return ++runs > 0;
    }
};

}  // namespace

TEST(Thread, RunsAgainAfterJoinAndReportsOnlyTheNewRun) {
    GatedThread thread;
    // Opened ahead of Run: the first run consumes this Set, so the second run finds the gate
    // closed again.
    thread.gate.Set();
    thread.Run();
    ASSERT_TRUE(thread.Join());
    EXPECT_TRUE(thread.GetFinishedCondition().Wait(Ms(1)));  // manual reset: stays set

    thread.Run();
    EXPECT_TRUE(thread.IsRunning());
    // The condition was still set from the first run, so a timeout here shows that Run has cleared
    // it.
    EXPECT_FALSE(thread.GetFinishedCondition().Wait(Ms(30)));
    thread.gate.Set();
    EXPECT_TRUE(thread.GetFinishedCondition().Wait(Ms(5000)));
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(thread.runs, 2);
}

TEST(Thread, RunOverAHeldThreadIsRefusedAndLeavesItJoinable) {
    GatedThread thread;
    thread.Run();
    try {
        // The gate is still closed, so the first run is certainly alive and its handle held. Had
        // the second call replaced the handle, the first thread could no longer be joined.
        thread.Run();
        ADD_FAILURE() << "second Run accepted";
    } catch (const NmThread::CmThreadError& error) {
        EXPECT_EQ(error.GetCode(), 0);
        EXPECT_EQ(error.GetMessage(), "Error running thread!");
        EXPECT_THAT(error.GetLocation(), StartsWith("NmThread::CmThread::Run (line posix/Thread-OSD.cpp, "));
    }
    EXPECT_TRUE(thread.IsRunning());
    thread.gate.Set();
    EXPECT_TRUE(thread.Join());
    // A count of one shows that the refused call started nothing.
    EXPECT_EQ(thread.runs, 1);
}

namespace {

// A thread that tries to join itself, which the system refuses as a deadlock, and notes what it
// caught. The plain members are written on the thread and read by the test only after its own
// Join, so they need no lock.
class SelfJoiningThread : public CmThread {
public:
    CmCondition started{false, false};  // set once Run has returned and the handle is stored
    std::string description;
    int code = -1;
    int systemCode = -1;
    bool stillRunning = false;

protected:
    bool Execute(void*) override {
        // Without this wait Execute could call Join before Run has stored the handle, and there
        // would be nothing to join.
        started.Wait(CmTimeSpan());
        try {
            Join();
        } catch (const NmThread::CmThreadError& error) {
            code = error.GetCode();
            description = error.GetDescription();
            if (auto* nested = dynamic_cast<const NmError::CmSystemError*>(error.GetNested()))
                systemCode = nested->GetCode();
            stillRunning = IsRunning();
        }
        return true;
    }
};

}  // namespace

TEST(Thread, FailedJoinKeepsTheHandleAndNestsTheSystemError) {
    SelfJoiningThread thread;
    thread.Run();
    thread.started.Set();
    // Join from outside still succeeds after the failed one inside, so the failure did not give up
    // the handle.
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(thread.code, 4);
    EXPECT_EQ(thread.systemCode, EDEADLK);
    EXPECT_TRUE(thread.stillRunning);
    EXPECT_THAT(thread.description, StartsWith("NmThread::CmThread::Join (line posix/Thread-OSD.cpp, "));
    // The description joins the outer error and the nested one with a line break. Line numbers are
    // left out of the expected text so that edits to the source do not fail the test.
    EXPECT_THAT(thread.description, testing::HasSubstr("): Error joining thread!\nNmThread::CmThread::Join (line "));
    EXPECT_THAT(thread.description, testing::HasSubstr("):  : "));  // empty message, then the system text
}

TEST(Thread, DestroyingAHeldThreadJoinsIt) {
    // A std::thread destroyed unjoined would end the process.
    auto thread = std::make_unique<CmThread>();
    thread->Run();
    thread.reset();
    // Getting this far is the result, since a handle destroyed without a join would have ended the
    // process.
    SUCCEED();
}

TEST(Condition, ManualResetStaysSetAutoResetIsClearedByTheWait) {
    // The first argument is the initial state, the second selects automatic reset. A manual
    // condition satisfies any number of waits until Reset; an automatic one that starts set
    // satisfies just the first.
    CmCondition manual(false, false);
    manual.Set();
    EXPECT_TRUE(manual.Wait(Ms(10)));
    EXPECT_TRUE(manual.Wait(Ms(10)));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(Ms(10)));

    CmCondition automatic(true, true);
    EXPECT_TRUE(automatic.Wait(Ms(10)));
    EXPECT_FALSE(automatic.Wait(Ms(10)));
}

TEST(Condition, TimedWaitRunsOutAfterItsSpan) {
    CmCondition condition(false, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.Wait(Ms(20)));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower limit is exact because a wait must not end early; the upper one is wide so that a
    // busy machine does not fail the test.
    EXPECT_GE(elapsed, 20ms);
    EXPECT_LT(elapsed, 5s);
}

TEST(Condition, ZeroAndSubMillisecondSpansWaitUntilSet) {
    // A tick is 100 ns, so 5000 ticks are 0.5 ms and come to 0 whole milliseconds. Such a span
    // therefore behaves like zero: no limit, not an immediate return.
    for (const CmTimeSpan span : {CmTimeSpan(), CmTimeSpan::FromValue(5000)}) {
        CmCondition condition(false, true);
        std::atomic<bool> returned{false};
        bool result = false;
        std::thread waiter([&] {
            result = condition.Wait(span);
            returned = true;
        });
        std::this_thread::sleep_for(60ms);
        EXPECT_FALSE(returned) << span.GetValue();
        condition.Set();
        // The plain result is read only after this join; during the wait the test looks at the
        // atomic flag alone.
        waiter.join();
        EXPECT_TRUE(result);
    }
}

TEST(Condition, NegativeSpansAreRefusedAtOnce) {
    CmCondition condition(false, false);
    // -5000 ticks is -0.5 ms, which would truncate to 0 and wait forever. It is refused like the
    // others, so the sign has to be checked before the span is cut to milliseconds.
    for (const CmTimeSpan span : {Ms(-1), Ms(-1000), CmTimeSpan::FromValue(-5000)}) {
        const auto start = std::chrono::steady_clock::now();
        try {
            condition.Wait(span);
            ADD_FAILURE() << span.GetValue() << " accepted";
        } catch (const NmThread::CmConditionVariableError& error) {
            EXPECT_EQ(error.GetCode(), 9);
            EXPECT_EQ(error.GetMessage(), "Error waiting for condition!");
            EXPECT_THAT(error.GetLocation(),
                        StartsWith("NmThread::CmCondition::Wait (line posix/ThreadCondition-OSD.cpp, "));
            auto* nested = dynamic_cast<const NmError::CmIntegrityError*>(error.GetNested());
            ASSERT_NE(nested, nullptr);
            EXPECT_EQ(nested->GetErrorCode(), 2);
        }
        // A refusal must come at once, without waiting for the length of the span first.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    }
}

TEST(Condition, OneSetOfAnAutoResetEventReleasesOneWaiter) {
    CmCondition condition(false, true);
    std::atomic<int> released{0};
    std::thread a([&] { released += condition.Wait(Ms(5000)); });
    std::thread b([&] { released += condition.Wait(Ms(5000)); });
    std::this_thread::sleep_for(30ms);
    condition.Set();
    // Polls for up to five seconds until one waiter is through. Each successful wait adds 1 and a
    // timeout adds 0.
    for (int i = 0; i < 500 && released == 0; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);  // room for a wrong second release
    EXPECT_EQ(released, 1);
    // Set again only after the first release was seen, so this one is left for the remaining
    // waiter.
    condition.Set();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

TEST(CriticalSection, IsRecursive) {
    CmCriticalSection section;
    section.Lock();
    section.Lock();
    section.Unlock();
    // Two locks need two unlocks: after the first unlock the section is still closed to other
    // threads.
    EXPECT_FALSE(FreeForOthers(section));
    section.Unlock();
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(CriticalSection, ScopedLockFalseReleasesInsideAndRetakesAfter) {
    CmCriticalSection section;
    {
        NmThread::CmScopedLock held(section);
        EXPECT_FALSE(FreeForOthers(section));
        {
            // With false the holder works in reverse: it unlocks on entry and locks again on exit.
            // The section must be held exactly once here, as a second level of recursion would
            // keep it closed to others.
            NmThread::CmScopedLock released(section, false);
            EXPECT_TRUE(FreeForOthers(section));
        }
        EXPECT_FALSE(FreeForOthers(section));
    }
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(CriticalSection, LockHolderWithoutReleaseLeavesTheLastLockInPlace) {
    CmCriticalSection section;
    {
        // The second argument says whether to lock at construction, the third whether to unlock at
        // destruction. With both false the lock taken by hand outlives the holder, so the test has
        // to release it itself.
        NmThread::CmLockHolder holder(section, false, false);
        EXPECT_TRUE(FreeForOthers(section));
        holder.Lock();
    }
    EXPECT_FALSE(FreeForOthers(section));
    section.Unlock();
    EXPECT_TRUE(FreeForOthers(section));

    {
        NmThread::CmLockHolder holder(section, true, true);
        holder.Unlock();
        EXPECT_TRUE(FreeForOthers(section));
        // Locked again by hand after the manual unlock, so that the holder has a lock to release
        // at the end of its scope.
        holder.Lock();
        EXPECT_FALSE(FreeForOthers(section));
    }
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(ReferenceCounter, LastDecrementTellsTheOwner) {
    // A new counter already stands at one for its creator. One increment makes two, so the second
    // decrement is the one that reaches zero and returns true.
    NmCommon::CmReferenceCounter counter;
    counter.Increment();
    EXPECT_FALSE(counter.Decrement());
    EXPECT_TRUE(counter.Decrement());
}

TEST(ReferenceCounter, ExactlyOneOwnerSeesZeroAcrossThreads) {
    NmCommon::CmReferenceCounter counter;
    constexpr int kThreads = 8, kCopies = 20000;
    // 8 x 20000 = 160000 increments on top of the initial one. The threads take away exactly
    // 160000, so none of them may see zero; a lost update would show as an early true or as a
    // false at the end.
    for (int i = 0; i < kThreads * kCopies; ++i) counter.Increment();
    std::atomic<int> lastOwners{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kCopies; ++i) lastOwners += counter.Decrement();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(lastOwners, 0);
    EXPECT_TRUE(counter.Decrement());
}
