// The plug-in's mutex and condition variable, and the thread base that tells
// its manager when it has finished.
#pragma once

#include <pthread.h>

#include <list>
#include <memory>

#include "NmError/LibraryErrors.h"
#include "NmThread/Thread.h"
#include "NmTimeStamp/TimeStamp.h"

namespace NmThread {

// Not recursive. A mutex whose owner ended while holding it is not taken:
// what it guarded may be half-written, so Lock reports the abandonment (and
// every later Lock fails) instead of handing it over as if nothing happened.
class CmMutex {
public:
    CmMutex();
    ~CmMutex();
    CmMutex(const CmMutex&) = delete;
    CmMutex& operator=(const CmMutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    friend class CmConditionVariable;
    // Called with the result of a lock; throws unless it acquired cleanly.
    void CheckAcquired(int result, const char* method);

    pthread_mutex_t m_Mutex;
};

// With lock true: locks now, unlocks at the end of the scope; with false:
// unlocks now and locks again at the end.
class CmScopedMutexLock {
public:
    explicit CmScopedMutexLock(CmMutex& mutex, bool lock = true);
    // Errors of the closing step are printed, never thrown from here.
    ~CmScopedMutexLock();
    CmScopedMutexLock(const CmScopedMutexLock&) = delete;
    CmScopedMutexLock& operator=(const CmScopedMutexLock&) = delete;

private:
    CmMutex& m_Mutex;
    bool m_Lock;
};

// A condition over a CmMutex. Wake-ups are never lost as long as the state
// waited for is changed under the mutex and waits test it in a loop, which
// the predicate forms do.
class CmConditionVariable {
public:
    CmConditionVariable();
    virtual ~CmConditionVariable();
    CmConditionVariable(const CmConditionVariable&) = delete;
    CmConditionVariable& operator=(const CmConditionVariable&) = delete;

    // Wakes one waiting thread, if any.
    virtual void Signal();
    void Broadcast();

    // The caller holds the mutex; one wait, which may also end spuriously.
    void Wait(CmMutex& mutex);
    template <class Predicate>
    void Wait(CmMutex& mutex, Predicate ready) {
        while (!ready()) Wait(mutex);
    }
    // False when the span ran out before the predicate held; a zero span
    // waits without limit, a negative one is refused.
    template <class Predicate>
    bool Wait(CmMutex& mutex, const NmTimeStamp::CmTimeSpan& timeout, Predicate ready) {
        if (timeout.IsZero()) {
            Wait(mutex, ready);
            return true;
        }
        const timespec deadline = Deadline(timeout);
        while (!ready()) {
            if (!WaitUntil(mutex, deadline)) return ready();
        }
        return true;
    }

private:
    timespec Deadline(const NmTimeStamp::CmTimeSpan& timeout) const;
    bool WaitUntil(CmMutex& mutex, const timespec& deadline);

    pthread_cond_t m_Cond;
};

// A thread that, when its work has ended, puts itself on its manager's list
// of finished threads and signals the manager when the list was empty.
class CmManagedThread : public CmThread {
public:
    CmManagedThread(CmMutex& managerMutex, CmConditionVariable& managerCondition,
                    std::list<CmThread*>& finishedThreads)
        : m_ManagerMutex(managerMutex), m_ManagerCondition(managerCondition), m_FinishedThreads(finishedThreads) {}

protected:
    // The finish notice. Its errors are printed and do not escape, so the
    // thread still ends and can be joined.
    void Finalize(void* argument) override;

private:
    CmMutex& m_ManagerMutex;
    CmConditionVariable& m_ManagerCondition;
    std::list<CmThread*>& m_FinishedThreads;
};

// The manager side: the mutex, condition and list its threads share.
class CmThreadManager {
public:
    CmMutex& GetMutex() { return m_Mutex; }
    CmConditionVariable& GetCondition() { return *m_Condition; }
    std::list<CmThread*>& GetFinishedThreads() { return m_Finished; }

    // Every thread that has finished, after waiting for the first one up to
    // the span (zero: without limit); empty when the span ran out. The
    // caller joins and deletes them.
    std::list<CmThread*> TakeFinished(const NmTimeStamp::CmTimeSpan& timeout);

    // For a condition of the caller's (one that counts its signals, say).
    explicit CmThreadManager(std::unique_ptr<CmConditionVariable> condition = nullptr)
        : m_Condition(condition ? std::move(condition) : std::make_unique<CmConditionVariable>()) {}

private:
    CmMutex m_Mutex;
    std::unique_ptr<CmConditionVariable> m_Condition;
    std::list<CmThread*> m_Finished;
};

}  // namespace NmThread
