// Platform half of the event condition: a flag under a mutex with a condition
// variable on the monotonic clock, so clock changes do not stretch time-outs.
#include "NmThread/Condition.h"

#include <cerrno>
#include <ctime>

namespace NmThread {

namespace {

// Holds the event's mutex for one operation; the error of a failed lock is
// left to the caller.
class CmEventLock {
public:
    explicit CmEventLock(pthread_mutex_t& mutex) : m_Mutex(mutex), m_Result(pthread_mutex_lock(&mutex)) {}
    ~CmEventLock() {
        // A lock that failed was never held, so it must not be released. This also runs while an
        // exception from Set or Wait unwinds.
        if (m_Result == 0) pthread_mutex_unlock(&m_Mutex);
    }
    int Result() const { return m_Result; }

private:
    pthread_mutex_t& m_Mutex;
    int m_Result;
};

}  // namespace

// The first failing step leaves its code in rc and skips the later ones. The mutex is destroyed
// before the throw because the destructor does not run for an object whose constructor threw.
CmCondition::CmCondition(bool initiallySet, bool autoReset) : m_Set(initiallySet), m_AutoReset(autoReset) {
    const std::string location = NM_LOCATION("NmThread::CmCondition::CmCondition");
    int rc = pthread_mutex_init(&m_Mutex, nullptr);
    if (rc == 0) {
        pthread_condattr_t attributes;
        rc = pthread_condattr_init(&attributes);
        if (rc == 0) {
            // Wait computes its deadline from CLOCK_MONOTONIC, so the condition variable must
            // compare against that clock. Under the default real-time clock such a deadline would
            // normally lie far in the past and expire at once.
            rc = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
            if (rc == 0) rc = pthread_cond_init(&m_Cond, &attributes);
            pthread_condattr_destroy(&attributes);
        }
        if (rc != 0) pthread_mutex_destroy(&m_Mutex);
    }
    if (rc != 0) {
        throw CmConditionVariableError(location, "Error initializing condition!", 5,
                                       NmError::CmSystemError(location, "Creating event handle failed!", rc));
    }
}

// No thread may still be using the event: POSIX leaves destroying a condition variable with
// waiters, or a locked mutex, undefined.
CmCondition::~CmCondition() {
    // A destructor that threw would end the process; nothing here is worth that.
    pthread_cond_destroy(&m_Cond);
    pthread_mutex_destroy(&m_Mutex);
}

// The flag remembers the event: with nobody waiting, the next Wait returns at once, and two calls
// before a Wait count as one.
void CmCondition::Set() {
    CmEventLock lock(m_Mutex);
    int rc = lock.Result();
    if (rc == 0) {
        m_Set = true;
        // An auto-reset event is consumed by one waiter, so waking one is enough; a manual one
        // stays set and must let every waiter through.
        rc = m_AutoReset ? pthread_cond_signal(&m_Cond) : pthread_cond_broadcast(&m_Cond);
    }
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmCondition::Set");
        throw CmConditionVariableError(location, "Error setting condition!", 7,
                                       NmError::CmSystemError(location, "Error setting event!", rc));
    }
}

void CmCondition::Reset() {
    CmEventLock lock(m_Mutex);
    if (lock.Result() != 0) {
        const std::string location = NM_LOCATION("NmThread::CmCondition::Reset");
        throw CmConditionVariableError(location, "Error resetting condition!", 8,
                                       NmError::CmSystemError(location, "Error resetting event!", lock.Result()));
    }
    m_Set = false;
}

// Returns true once the event is set and false when the time runs out; a zero span waits without
// limit.
bool CmCondition::Wait(const NmTimeStamp::CmTimeSpan& timeout) {
    const std::string location = NM_LOCATION("NmThread::CmCondition::Wait");
    if (timeout.GetValue() < 0) {
        // A negative span would otherwise wrap to a wait of weeks.
        throw CmConditionVariableError(
            location, "Error waiting for condition!", 9,
            NmError::CmIntegrityError(location, "Negative time-out given!",
                                      NmError::CmIntegrityErrorCode::kArgumentOutOfRange));
    }
    const std::int64_t milliseconds = timeout.GetAsMilliseconds();
    timespec deadline{};
    if (milliseconds != 0) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
        // Example: 2500 ms added to 10 s and 700000000 ns gives 12 s and 1200000000 ns, which the
        // carry below turns into 13 s and 200000000 ns. A timed wait rejects nanoseconds of
        // 1000000000 or more.
        deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
    }
    CmEventLock lock(m_Mutex);
    int rc = lock.Result();
    // A wait can end without a signal, and another thread can take an auto-reset event first, so
    // only the flag decides. The absolute deadline lets the loop wait again without adding time.
    while (rc == 0 && !m_Set) {
        rc = milliseconds == 0 ? pthread_cond_wait(&m_Cond, &m_Mutex)
                               : pthread_cond_timedwait(&m_Cond, &m_Mutex, &deadline);
        if (rc == ETIMEDOUT) {
            // The event may be set between the time-out and this thread getting the mutex back;
            // that counts as success, which is why the error check below lets ETIMEDOUT through.
            if (m_Set) break;
            return false;
        }
    }
    if (rc != 0 && rc != ETIMEDOUT) {
        throw CmConditionVariableError(location, "Error waiting for condition!", 9,
                                       NmError::CmSystemError(location, "Error waiting for event!", rc));
    }
    // Cleared under the same hold of the mutex that saw it set, so no second waiter can take the
    // same event.
    if (m_AutoReset) m_Set = false;
    return true;
}

}  // namespace NmThread

#include "NmThread/Mutex.h"

namespace NmThread {

CmConditionVariable::CmConditionVariable() {
    pthread_condattr_t attributes;
    int rc = pthread_condattr_init(&attributes);
    if (rc == 0) {
        rc = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (rc == 0) rc = pthread_cond_init(&m_Cond, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmConditionVariable::CmConditionVariable");
        throw CmConditionVariableError(location, "Error initializing condition!", 5,
                                       NmError::CmSystemError(location, "", rc));
    }
}

CmConditionVariable::~CmConditionVariable() { pthread_cond_destroy(&m_Cond); }

// Nothing is remembered here: unlike CmCondition::Set, a signal with no thread waiting is lost.
void CmConditionVariable::Signal() {
    const int rc = pthread_cond_signal(&m_Cond);
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmConditionVariable::Signal");
        throw CmConditionVariableError(location, "Error signaling condition variable!", 3,
                                       NmError::CmSystemError(location, "", rc));
    }
}

void CmConditionVariable::Broadcast() {
    const int rc = pthread_cond_broadcast(&m_Cond);
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmConditionVariable::Broadcast");
        throw CmConditionVariableError(location, "Error signaling condition variable!", 3,
                                       NmError::CmSystemError(location, "", rc));
    }
}

// The caller must hold the mutex and test its own condition in a loop, since the wait can return
// without a signal.
void CmConditionVariable::Wait(CmMutex& mutex) {
    const int rc = pthread_cond_wait(&m_Cond, &mutex.m_Mutex);
    // The previous owner died holding the mutex: CheckAcquired releases it and throws, so the
    // caller no longer holds it afterwards.
    if (rc == EOWNERDEAD) mutex.CheckAcquired(rc, "NmThread::CmConditionVariable::Wait");
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmConditionVariable::Wait");
        throw CmConditionVariableError(location, "Error waiting for condition!", 9,
                                       NmError::CmSystemError(location, "", rc));
    }
}

// Yields an absolute time, so a caller can repeat WaitUntil without stretching the time-out. A
// zero span gives the current time, not an endless wait as in CmCondition::Wait.
timespec CmConditionVariable::Deadline(const NmTimeStamp::CmTimeSpan& timeout) const {
    if (timeout.GetValue() < 0) {
        const std::string location = NM_LOCATION("NmThread::CmConditionVariable::Wait");
        throw CmConditionVariableError(
            location, "Error waiting for condition!", 9,
            NmError::CmIntegrityError(location, "Negative time-out given!",
                                      NmError::CmIntegrityErrorCode::kArgumentOutOfRange));
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const std::int64_t ticks = timeout.GetValue();  // 100 ns
    deadline.tv_sec += static_cast<time_t>(ticks / 10000000);
    // Example: 15000000 ticks add 1 s and 5000000 * 100 = 500000000 ns.
    deadline.tv_nsec += static_cast<long>(ticks % 10000000) * 100;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    return deadline;
}

// False means the deadline passed, true that the wait ended, possibly without a signal; the mutex
// is held again in both cases.
bool CmConditionVariable::WaitUntil(CmMutex& mutex, const timespec& deadline) {
    const int rc = pthread_cond_timedwait(&m_Cond, &mutex.m_Mutex, &deadline);
    if (rc == ETIMEDOUT) return false;
    if (rc == EOWNERDEAD) mutex.CheckAcquired(rc, "NmThread::CmConditionVariable::Wait");
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmConditionVariable::Wait");
        throw CmConditionVariableError(location, "Error waiting for condition!", 9,
                                       NmError::CmSystemError(location, "", rc));
    }
    return true;
}

}  // namespace NmThread
