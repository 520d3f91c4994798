// Platform half of the worker thread, over std::thread.
#include "NmThread/Thread.h"

#include <cerrno>
#include <exception>
#include <iostream>
#include <system_error>

namespace NmThread {

namespace {

void Report(const NmError::CmError& error) { error.Print(); }

void Report(const std::exception& error, const char* step) {
    std::cerr << "NmThread::CmThreadOS::ThreadEntry: " << step << ": " << error.what() << '\n' << std::flush;
}

}  // namespace

// The record lies inside the CmThread, so that object must outlive the run. When Initialize
// throws, the run ends with exit code 0 and the event set, without Execute or Finalize.
void CmThreadOS::ThreadEntry(CmStartRecord* record) {
    CmThread& owner = *record->owner;
    void* const argument = record->argument;
    // Errors of the error family end the step that threw; other exceptions
    // are taken as failures too, since one leaving a thread ends the process.
    try {
        owner.Initialize(argument);
    } catch (const NmError::CmError& error) {
        Report(error);
        owner.m_ExitCode = 0;
        owner.m_Finished.Set();
        return;
    } catch (const std::exception& error) {
        Report(error, "Initialize");
        owner.m_ExitCode = 0;
        owner.m_Finished.Set();
        return;
    } catch (...) {
        owner.m_ExitCode = 0;
        owner.m_Finished.Set();
        return;
    }
    // Stays false when Execute throws; Finalize still runs.
    bool result = false;
    try {
        result = owner.Execute(argument);
    } catch (const NmError::CmError& error) {
        Report(error);
    } catch (const std::exception& error) {
        Report(error, "Execute");
    } catch (...) {
    }
    try {
        owner.Finalize(argument);
    } catch (const NmError::CmError& error) {
        Report(error);
    } catch (const std::exception& error) {
        Report(error, "Finalize");
    } catch (...) {
    }
    // A throwing Finalize does not change the result: after a true Execute the code is still 1. It
    // is stored before the event is set, so a thread woken by the event finds the run's result in
    // place.
    owner.m_ExitCode = result ? 1 : 0;
    try {
        owner.m_Finished.Set();
    } catch (const NmError::CmError& error) {
        Report(error);
    }
}

CmThread::CmThread() = default;

CmThread::~CmThread() {
    if (m_Thread) {
        try {
            Join();
        } catch (const NmError::CmError&) {
        }
    }
}

void CmThread::Run(void* argument) {
    const std::string location = NM_LOCATION("NmThread::CmThread::Run");
    if (m_Thread) {
        // A second thread would orphan the first one's handle.
        throw CmThreadError(location, "Error running thread!", 0,
                            NmError::CmIntegrityError(location, "Thread has not been joined yet!",
                                                      NmError::CmIntegrityErrorCode::kInvalidState));
    }
    // The new thread reads the record at once, so everything is prepared before it is created. A
    // Reset after that point could wipe out the finish of a short run.
    m_Start.argument = argument;
    m_Start.owner = this;
    m_Finished.Reset();
    m_ExitCode = kStillActive;
    try {
        m_Thread = std::make_unique<std::thread>(&CmThreadOS::ThreadEntry, &m_Start);
    } catch (const std::exception&) {
        // With no handle held, IsRunning is false and Run can be tried again.
        m_Thread.reset();
        throw CmThreadError(location, "Error running thread!", 0);
    }
}

// The result is given once: after a failed run the first Join returns false and a second one, with
// no thread held, returns true.
bool CmThread::Join() {
    if (!m_Thread) return true;
    const std::string location = NM_LOCATION("NmThread::CmThread::Join");
    try {
        // The inner block turns a std::system_error into the error family, so the outer one wraps
        // both causes alike.
        try {
            // A thread waiting for itself would wait forever.
            if (m_Thread->get_id() == std::this_thread::get_id()) throw NmError::CmSystemError(location, "", EDEADLK);
            m_Thread->join();
        } catch (const std::system_error& error) {
            throw NmError::CmSystemError(location, "", error.code().value());
        }
    } catch (const NmError::CmError& error) {
        // The handle stays, so the object still counts as running.
        throw CmThreadError(location, "Error joining thread!", 4, error);
    }
    // Dropped only after a completed join, since destroying a joinable std::thread ends the
    // process.
    m_Thread.reset();
    return IsSuccessExitCode(m_ExitCode.load());
}

}  // namespace NmThread
