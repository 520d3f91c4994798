// Per-thread COM apartment start-up for the worker threads. There is no COM
// runtime here; each thread keeps the apartment mode and the count of its
// initialisations, so mismatched modes fail as they would under COM.
#pragma once

#include <cstdint>

namespace NmCom {

constexpr std::uint32_t kMultiThreaded = 0;      // COINIT_MULTITHREADED
constexpr std::uint32_t kApartmentThreaded = 2;  // COINIT_APARTMENTTHREADED

constexpr std::int32_t kOk = 0;                                                  // S_OK
constexpr std::int32_t kAlreadyInitialized = 1;                                  // S_FALSE
constexpr std::int32_t kChangedMode = static_cast<std::int32_t>(0x80010106u);    // RPC_E_CHANGED_MODE

// Initialises the calling thread's apartment; a negative result is a failure.
std::int32_t InitializeThread(std::uint32_t flags);
// Balances one successful InitializeThread of the calling thread.
void UninitializeThread();
// How many successful initialisations the calling thread holds.
int ThreadInitializationCount();

}  // namespace NmCom

class CmComInitializer {
public:
    CmComInitializer(std::uint32_t flags, bool initializeNow);
    // Uninitialises once when built with initialize now.
    virtual ~CmComInitializer();
    CmComInitializer(const CmComInitializer&) = delete;
    CmComInitializer& operator=(const CmComInitializer&) = delete;

    // Throws NmError::CmError "Failed to initialize COM, hr=0x<hex>." on failure.
    void Initialize();

private:
    std::uint32_t m_Flags;
    bool m_UninitializeAtEnd;
};
