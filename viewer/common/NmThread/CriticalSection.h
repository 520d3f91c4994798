// The viewer's lock: recursive, without time-out, with two scope guards.
#pragma once

#include <mutex>

namespace NmThread {

class CmCriticalSectionOS {
public:
    virtual ~CmCriticalSectionOS() = default;
};

class CmCriticalSection : public CmCriticalSectionOS {
public:
    CmCriticalSection() = default;
    CmCriticalSection(const CmCriticalSection&) = delete;
    CmCriticalSection& operator=(const CmCriticalSection&) = delete;

    void Lock() { m_Mutex.lock(); }
    void Unlock() { m_Mutex.unlock(); }
    // Takes the section only when no other thread holds it.
    bool TryLock() { return m_Mutex.try_lock(); }

private:
    std::recursive_mutex m_Mutex;
};

// With lock true: locks now, unlocks at the end of the scope. With false:
// unlocks now and locks again at the end, to release a held section around
// a blocking wait.
class CmScopedLock {
public:
    explicit CmScopedLock(CmCriticalSection& section, bool lock = true) : m_Section(&section), m_Lock(lock) {
        if (m_Lock) m_Section->Lock();
        else m_Section->Unlock();
    }
    ~CmScopedLock() {
        if (m_Lock) m_Section->Unlock();
        else m_Section->Lock();
    }
    CmScopedLock(const CmScopedLock&) = delete;
    CmScopedLock& operator=(const CmScopedLock&) = delete;

private:
    CmCriticalSection* m_Section;
    bool m_Lock;
};

// A lock that can be taken and released several times in one scope; with
// release at end false, a lock taken last outlives the holder.
class CmLockHolder {
public:
    CmLockHolder(CmCriticalSection& section, bool lockNow, bool releaseAtEnd)
        : m_Section(&section), m_ReleaseAtEnd(releaseAtEnd) {
        if (lockNow) Lock();
    }
    ~CmLockHolder() {
        if (m_Locked && m_ReleaseAtEnd) m_Section->Unlock();
    }
    CmLockHolder(const CmLockHolder&) = delete;
    CmLockHolder& operator=(const CmLockHolder&) = delete;

    void Lock() {
        m_Section->Lock();
        m_Locked = true;
    }
    void Unlock() {
        m_Section->Unlock();
        m_Locked = false;
    }
    bool IsLocked() const { return m_Locked; }

private:
    CmCriticalSection* m_Section;
    bool m_Locked = false;
    bool m_ReleaseAtEnd;
};

}  // namespace NmThread
