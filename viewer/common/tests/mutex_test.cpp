/*
 * Tests the mutex, its scoped lock, the condition variable and the managed threads that report
 * their end to a manager. Ownership is probed from second threads, because the answer depends on
 * who asks. Workers share the manager's mutex, condition and finished list: a worker that ends
 * puts itself on the list, and TakeFinished waits for entries and hands them over. The last test
 * recycles a few workers through many rounds to show that no such notice is lost.
 */
#include "NmThread/Mutex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using NmThread::CmConditionVariable;
using NmThread::CmMutex;
using NmThread::CmMutexError;
using NmTimeStamp::CmTimeSpan;
using testing::StartsWith;

namespace {

CmTimeSpan Ms(std::int64_t ms) { return CmTimeSpan(0, 0, 0, 0, ms); }

// Tries the lock from a new thread, as the caller may be the holder. The same thread unlocks
// again, because a mutex must be released by its owner, and the join makes the result safe to
// read.
bool FreeForOthers(CmMutex& mutex) {
    bool taken = false;
    std::thread([&] {
        taken = mutex.TryLock();
        if (taken) mutex.Unlock();
    }).join();
    return taken;
}

// Expects the call to throw a CmMutexError that wraps a CmSystemError. The outer error has the
// class's own code and message, the nested one the system's error number and its text, and both
// give the same method as their location.
void ExpectMutexError(const std::function<void()>& call, int code, const char* message, const char* method,
                      int systemCode) {
    try {
        call();
        ADD_FAILURE() << method << " did not throw";
    } catch (const CmMutexError& error) {
        const std::string location = std::string(method) + " (line posix/ThreadMutex-OSD.cpp, ";
        EXPECT_EQ(error.GetCode(), code);
        EXPECT_EQ(error.GetMessage(), message);
        EXPECT_THAT(error.GetLocation(), StartsWith(location));
        auto* nested = dynamic_cast<const NmError::CmSystemError*>(error.GetNested());
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->GetCode(), systemCode);
        // The nested message has no text before the colon, hence the leading " : ".
        EXPECT_EQ(nested->GetMessage(), std::string(" : ") + std::strerror(systemCode));
        EXPECT_THAT(nested->GetLocation(), StartsWith(location));
    }
}

}  // namespace

TEST(Mutex, ExcludesOtherThreads) {
    CmMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    // The counter is a plain long, so overlapping increments would lose some. 8 threads of 5000
    // rounds must give exactly 40000.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                NmThread::CmScopedMutexLock lock(mutex);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(Mutex, ScopedLockFalseReleasesInsideAndRetakesAfter) {
    CmMutex mutex;
    {
        NmThread::CmScopedMutexLock held(mutex);
        EXPECT_FALSE(FreeForOthers(mutex));
        {
            // With false the scoped lock works in reverse: it unlocks on construction and locks
            // again on destruction. The calling thread must therefore hold the mutex already, as
            // it does here through held.
            NmThread::CmScopedMutexLock released(mutex, false);
            EXPECT_TRUE(FreeForOthers(mutex));
        }
        EXPECT_FALSE(FreeForOthers(mutex));
    }
    EXPECT_TRUE(FreeForOthers(mutex));
}

TEST(Mutex, AbandonedMutexIsReportedNotHandedOver) {
    CmMutex mutex;
    std::thread([&] { mutex.Lock(); }).join();  // ends while holding it
    // The system reports a dead owner once, with EOWNERDEAD. As the state is not declared
    // consistent before the mutex is let go, it becomes permanently unusable, and the next attempt
    // gets ENOTRECOVERABLE.
    ExpectMutexError([&] { mutex.Lock(); }, 2, "Error locking mutex!", "NmThread::CmMutex::Lock", EOWNERDEAD);
    // What it guarded stays suspect: later locks fail too instead of succeeding.
    ExpectMutexError([&] { mutex.Lock(); }, 2, "Error locking mutex!", "NmThread::CmMutex::Lock", ENOTRECOVERABLE);
}

TEST(Mutex, UnlockByAStrangerFails) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer reports the misuse this test makes on purpose";
#endif
    CmMutex mutex;
    // Nobody holds the mutex here, and further down another thread does not own it; both give
    // EPERM.
    ExpectMutexError([&] { mutex.Unlock(); }, 3, "Error unlocking mutex!", "NmThread::CmMutex::Unlock", EPERM);
    mutex.Lock();
    std::thread([&] {
        ExpectMutexError([&] { mutex.Unlock(); }, 3, "Error unlocking mutex!", "NmThread::CmMutex::Unlock", EPERM);
    }).join();
    // The stranger's refused unlock changed nothing, so the owner can still release the mutex.
    mutex.Unlock();
}

TEST(ConditionVariable, SignalWithoutWaiterIsHarmlessAndTimedWaitRunsOut) {
    CmMutex mutex;
    CmConditionVariable condition;
    // A signal is not stored. The wait below must run its full time although this one came first.
    condition.Signal();
    bool ready = false;
    NmThread::CmScopedMutexLock lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    // The wait returns what the predicate says at the end: false after at least 20 ms while ready
    // is unset, true once it is set.
    EXPECT_FALSE(condition.Wait(mutex, Ms(20), [&] { return ready; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    ready = true;
    EXPECT_TRUE(condition.Wait(mutex, Ms(20), [&] { return ready; }));
    // A negative span is rejected with an exception rather than treated as a wait that has already
    // run out.
    EXPECT_THROW(condition.Wait(mutex, Ms(-1), [&] { return false; }), NmThread::CmConditionVariableError);
}

TEST(ConditionVariable, WaiterWakesForAStateChangedUnderTheMutex) {
    CmMutex mutex;
    CmConditionVariable condition;
    bool ready = false;
    std::thread setter([&] {
        // The pause makes it likely that the main thread is waiting by the time of the signal. The
        // predicate covers the other order too: if ready is set first, the wait has nothing to
        // wait for.
        std::this_thread::sleep_for(20ms);
        NmThread::CmScopedMutexLock lock(mutex);
        ready = true;
        condition.Signal();
    });
    {
        NmThread::CmScopedMutexLock lock(mutex);
        EXPECT_TRUE(condition.Wait(mutex, Ms(5000), [&] { return ready; }));
    }
    setter.join();
}

namespace {

class CountingCondition : public CmConditionVariable {
public:
    std::atomic<int> signals{0};
    // Counts the call and passes it on, so waiters are still woken.
    void Signal() override {
        ++signals;
        CmConditionVariable::Signal();
    }
};

class Worker : public NmThread::CmManagedThread {
public:
    using CmManagedThread::CmManagedThread;
    // Left null, the worker does nothing and simply finishes.
    std::atomic<int>* work = nullptr;
    // The join belongs in this destructor and not in a base class: by the time a base destructor
    // runs, the Worker part that Execute uses is already gone.
    ~Worker() override { Join(); }

protected:
    bool Execute(void*) override {
        if (work) ++*work;
        return true;
    }
};

}  // namespace

TEST(ManagedThread, TwoFinishersBeforeTheManagerRunsGiveOneSignal) {
    auto counting = std::make_unique<CountingCondition>();
    // The reference is taken before ownership moves to the manager, and stays valid as long as the
    // manager keeps the object.
    CountingCondition& condition = *counting;
    NmThread::CmThreadManager manager(std::move(counting));
    Worker a(manager.GetMutex(), manager.GetCondition(), manager.GetFinishedThreads());
    Worker b(manager.GetMutex(), manager.GetCondition(), manager.GetFinishedThreads());
    // Running and joining one after the other fixes the order of the notices, so the list must
    // read a, b.
    a.Run();
    EXPECT_TRUE(a.Join());
    b.Run();
    EXPECT_TRUE(b.Join());
    // A signal is given when the list goes from empty to filled. Worker b finds a already listed
    // and adds itself without a second one.
    EXPECT_EQ(condition.signals, 1);

    // The notices were given before anybody waited; they are not lost.
    const auto start = std::chrono::steady_clock::now();
    const std::list<NmThread::CmThread*> finished = manager.TakeFinished(Ms(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(finished, (std::list<NmThread::CmThread*>{&a, &b}));

    a.Run();
    EXPECT_TRUE(a.Join());
    EXPECT_EQ(condition.signals, 2);  // the list was empty again
    EXPECT_EQ(manager.TakeFinished(Ms(10)), (std::list<NmThread::CmThread*>{&a}));
    EXPECT_TRUE(manager.TakeFinished(Ms(10)).empty());
}

TEST(ManagedThread, FinishNoticeThatCannotLockStillLeavesTheThreadJoinable) {
    NmThread::CmThreadManager manager;
    std::thread([&] { manager.GetMutex().Lock(); }).join();  // the manager's mutex is abandoned
    Worker worker(manager.GetMutex(), manager.GetCondition(), manager.GetFinishedThreads());
    // Capturing starts before the worker runs, because the failed notice is printed from the
    // worker's own thread.
    testing::internal::CaptureStderr();
    worker.Run();
    // The worker's own finished condition does not depend on the manager's abandoned mutex, so it
    // is still set.
    EXPECT_TRUE(worker.GetFinishedCondition().Wait(Ms(5000)));
    EXPECT_TRUE(worker.Join());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_THAT(printed, StartsWith("NmThread::CmMutex::Lock (line posix/ThreadMutex-OSD.cpp, "));
    EXPECT_THAT(printed, testing::HasSubstr("): Error locking mutex!\n"));
    EXPECT_FALSE(worker.IsRunning());
}

TEST(ManagedThread, ManagerMissesNoNoticeOverManyRounds) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 10000;
    NmThread::CmThreadManager manager;
    std::atomic<int> work{0};
    // Declared after the manager and the counter, so the workers are destroyed and joined first,
    // even when a failed assertion leaves the test early.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < kThreads; ++i) {
        workers.push_back(std::make_unique<Worker>(manager.GetMutex(), manager.GetCondition(),
                                                   manager.GetFinishedThreads()));
        workers.back()->work = &work;
    }
    int started = 0, finished = 0;
    for (auto& worker : workers) {
        worker->Run();
        ++started;
    }
    while (finished < kRounds) {
        // A lost wake-up shows as a wait that runs out with threads outstanding.
        const std::list<NmThread::CmThread*> done = manager.TakeFinished(Ms(10000));
        ASSERT_FALSE(done.empty()) << "no notice after " << finished << " of " << kRounds;
        for (NmThread::CmThread* thread : done) {
            // A notice may arrive while the thread is still on its way out, so it is joined before
            // it is run again.
            ASSERT_TRUE(thread->Join());
            ++finished;
            // Eight starts come from the loop above and 9992 from here. The last eight finishers
            // are not restarted, so both counts end at 10000.
            if (started < kRounds) {
                thread->Run();
                ++started;
            }
        }
    }
    EXPECT_EQ(finished, kRounds);
    EXPECT_EQ(work, kRounds);
    EXPECT_TRUE(manager.TakeFinished(Ms(1)).empty());
}
