// Shared owning handle over a heap object: packets and responses cross
// threads in it. Every handle owns a counter, also one that holds no object;
// the handle that drops the last reference deletes the object.
#pragma once

#include "NmCommon/ReferenceCounter.h"

namespace NmCommon {

template <class T>
class CmCountedPointer {
public:
    CmCountedPointer() : m_Counter(new CmReferenceCounter) {}
    explicit CmCountedPointer(T* object) : m_Counter(new CmReferenceCounter), m_Object(object) {}
    CmCountedPointer(const CmCountedPointer& other) : m_Counter(other.m_Counter), m_Object(other.m_Object) {
        m_Counter->Increment();
    }
    CmCountedPointer& operator=(const CmCountedPointer& other) {
        if (m_Counter == other.m_Counter) return *this;
        other.m_Counter->Increment();
        Drop();
        m_Counter = other.m_Counter;
        m_Object = other.m_Object;
        return *this;
    }
    ~CmCountedPointer() { Drop(); }

    // Releases this handle's reference and starts over without an object.
    void Reset() {
        Drop();
        m_Counter = new CmReferenceCounter;
        m_Object = nullptr;
    }

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    std::int32_t GetReferenceCount() const { return m_Counter->GetCount(); }

private:
    void Drop() {
        if (m_Counter->Decrement()) {
            delete m_Object;
            delete m_Counter;
        }
        m_Counter = nullptr;
        m_Object = nullptr;
    }

    CmReferenceCounter* m_Counter;
    T* m_Object = nullptr;
};

}  // namespace NmCommon
