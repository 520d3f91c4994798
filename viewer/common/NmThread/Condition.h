// An event: set, reset and waited on with a time-out, manual or auto reset.
#pragma once

#include <pthread.h>

#include "NmError/LibraryErrors.h"
#include "NmTimeStamp/TimeStamp.h"

namespace NmThread {

class CmConditionOS {
public:
    virtual ~CmConditionOS() = default;
};

class CmCondition : public CmConditionOS {
public:
    CmCondition(bool initiallySet, bool autoReset);
    // Never throws: a failure to release the event is ignored.
    ~CmCondition() override;
    CmCondition(const CmCondition&) = delete;
    CmCondition& operator=(const CmCondition&) = delete;

    void Set();
    void Reset();
    // True when the event was set, false when the time-out ran out. A span
    // under one millisecond (zero included) waits without limit; a negative
    // span is refused.
    bool Wait(const NmTimeStamp::CmTimeSpan& timeout);

private:
    pthread_mutex_t m_Mutex;
    pthread_cond_t m_Cond;
    bool m_Set;
    bool m_AutoReset;
};

}  // namespace NmThread
