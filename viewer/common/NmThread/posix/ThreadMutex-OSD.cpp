// Platform half of the plug-in's mutex: a robust, error-checking pthread
// mutex, so an owner that died and an unlock by a stranger are both seen.
#include "NmThread/Mutex.h"

#include <cerrno>

namespace NmThread {

CmMutex::CmMutex() {
    pthread_mutexattr_t attributes;
    int rc = pthread_mutexattr_init(&attributes);
    if (rc == 0) {
        rc = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
        if (rc == 0) rc = pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        if (rc == 0) rc = pthread_mutex_init(&m_Mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmMutex::CmMutex");
        throw CmMutexError(location, "Error initializing mutex!", 1, NmError::CmSystemError(location, "", rc));
    }
}

CmMutex::~CmMutex() { pthread_mutex_destroy(&m_Mutex); }

void CmMutex::CheckAcquired(int rc, const char* method) {
    if (rc == 0) return;
    if (rc == EOWNERDEAD) {
        // Left inconsistent on purpose: releasing it without marking it
        // consistent makes every later lock fail as well.
        pthread_mutex_unlock(&m_Mutex);
    }
    const std::string location = NM_LOCATION(method);
    throw CmMutexError(location, "Error locking mutex!", 2, NmError::CmSystemError(location, "", rc));
}

void CmMutex::Lock() { CheckAcquired(pthread_mutex_lock(&m_Mutex), "NmThread::CmMutex::Lock"); }

bool CmMutex::TryLock() {
    const int rc = pthread_mutex_trylock(&m_Mutex);
    if (rc == EBUSY) return false;
    CheckAcquired(rc, "NmThread::CmMutex::TryLock");
    return true;
}

void CmMutex::Unlock() {
    const int rc = pthread_mutex_unlock(&m_Mutex);
    if (rc != 0) {
        const std::string location = NM_LOCATION("NmThread::CmMutex::Unlock");
        throw CmMutexError(location, "Error unlocking mutex!", 3, NmError::CmSystemError(location, "", rc));
    }
}

CmScopedMutexLock::CmScopedMutexLock(CmMutex& mutex, bool lock) : m_Mutex(mutex), m_Lock(lock) {
    if (m_Lock) m_Mutex.Lock();
    else m_Mutex.Unlock();
}

CmScopedMutexLock::~CmScopedMutexLock() {
    try {
        if (m_Lock) m_Mutex.Unlock();
        else m_Mutex.Lock();
    } catch (const NmError::CmError& error) {
        error.Print();
    }
}

}  // namespace NmThread
