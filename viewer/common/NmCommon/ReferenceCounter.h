// Shared count of the reference-counting handles; copies may be made and
// dropped on different threads.
#pragma once

#include <atomic>
#include <cstdint>

namespace NmCommon {

class CmReferenceCounter {
public:
    CmReferenceCounter() = default;
    CmReferenceCounter(const CmReferenceCounter&) = delete;
    CmReferenceCounter& operator=(const CmReferenceCounter&) = delete;

    void Increment() { m_Count.fetch_add(1, std::memory_order_relaxed); }
    // True for the owner that dropped the last reference; it alone frees the
    // shared object (acquire-release, so the other owners' writes are visible).
    bool Decrement() { return m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    std::int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_Count{1};
};

}  // namespace NmCommon
