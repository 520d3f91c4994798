#include <exception>
#include <iostream>

#include "NmThread/Mutex.h"

namespace NmThread {

void CmManagedThread::Finalize(void*) {
    try {
        // The list changes and the signal is given under the manager's mutex,
        // so a manager that tests the list under it cannot miss the notice.
        CmScopedMutexLock lock(m_ManagerMutex);
        m_FinishedThreads.push_back(this);
        // The manager takes every finished thread once woken: one signal per
        // empty-to-non-empty step is enough.
        if (m_FinishedThreads.size() == 1) m_ManagerCondition.Signal();
    } catch (const NmError::CmError& error) {
        error.Print();
    } catch (const std::exception& error) {
        std::cerr << "NmThread::CmManagedThread::Finalize: " << error.what() << '\n' << std::flush;
    }
}

std::list<CmThread*> CmThreadManager::TakeFinished(const NmTimeStamp::CmTimeSpan& timeout) {
    std::list<CmThread*> taken;
    CmScopedMutexLock lock(m_Mutex);
    if (m_Condition->Wait(m_Mutex, timeout, [this] { return !m_Finished.empty(); })) taken.swap(m_Finished);
    return taken;
}

}  // namespace NmThread
