// Worker-thread base: a subclass overrides Initialize, Execute and Finalize,
// which run in that order on a thread of their own; errors become a false
// result, never an exception leaving the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "NmError/LibraryErrors.h"
#include "NmThread/Condition.h"

namespace NmThread {

class CmThread;

class CmThreadOS {
public:
    virtual ~CmThreadOS() = default;

    // Exit code a thread reports while it is still active.
    static constexpr std::uint32_t kStillActive = 259;
    // The result a joined thread's exit code stands for.
    static bool IsSuccessExitCode(std::uint32_t exitCode) { return exitCode != 0 && exitCode != kStillActive; }

protected:
    struct CmStartRecord {
        void* argument = nullptr;
        CmThread* owner = nullptr;
    };
    static void ThreadEntry(CmStartRecord* record);
};

class CmThread : public CmThreadOS {
public:
    CmThread();
    // Joins a thread that is still held. A subclass whose Execute loops must
    // stop it (and should join) in its own destructor, before its members go.
    ~CmThread() override;
    CmThread(const CmThread&) = delete;
    CmThread& operator=(const CmThread&) = delete;

    // Starts the thread; refused while a thread is held (running or not yet joined).
    void Run(void* argument = nullptr);
    // Waits for the thread; true when Execute succeeded. True at once when
    // no thread is held.
    bool Join();
    // From a successful Run to a successful Join.
    bool IsRunning() const { return m_Thread != nullptr; }

    // Set when the three operations of the current run are done.
    CmCondition& GetFinishedCondition() { return m_Finished; }

protected:
    virtual void Initialize(void* argument) {}
    virtual void Finalize(void* argument) {}
    virtual bool Execute(void* argument) { return true; }

private:
    friend class CmThreadOS;

    std::unique_ptr<std::thread> m_Thread;
    CmStartRecord m_Start;
    std::atomic<std::uint32_t> m_ExitCode{kStillActive};
    CmCondition m_Finished{false, false};
};

}  // namespace NmThread
