/*
 * Imitates COM's apartment rules with a mode and a count per thread. The first initialisation
 * fixes the mode, later ones must match it, and each success needs one balancing call on the same
 * thread. The initialiser class turns a refusal into an exception.
 */
#include "NmLibrary/ComInitializer.h"

#include <cstdio>

#include "NmError/Error.h"

namespace NmCom {

namespace {

struct CmApartment {
    int count = 0;
    std::uint32_t mode = 0;
};

thread_local CmApartment t_Apartment;

// Only the concurrency bit decides the apartment kind.
std::uint32_t ModeOf(std::uint32_t flags) { return flags & kApartmentThreaded; }

}  // namespace

std::int32_t InitializeThread(std::uint32_t flags) {
    CmApartment& apartment = t_Apartment;
    if (apartment.count == 0) {
        apartment.mode = ModeOf(flags);
        apartment.count = 1;
        return kOk;
    }
    // A refused call leaves the count alone, so it must not be balanced.
    if (apartment.mode != ModeOf(flags)) return kChangedMode;
    ++apartment.count;
    return kAlreadyInitialized;
}

void UninitializeThread() {
    if (t_Apartment.count > 0) --t_Apartment.count;
}

int ThreadInitializationCount() { return t_Apartment.count; }

}  // namespace NmCom

CmComInitializer::CmComInitializer(std::uint32_t flags, bool initializeNow)
    : m_Flags(flags), m_UninitializeAtEnd(initializeNow) {
    // If this throws, the destructor does not run, so a refused start is never balanced.
    if (initializeNow) Initialize();
}

CmComInitializer::~CmComInitializer() {
    if (m_UninitializeAtEnd) NmCom::UninitializeThread();
}

void CmComInitializer::Initialize() {
    const std::int32_t result = NmCom::InitializeThread(m_Flags);
    // kAlreadyInitialized is positive and passes as success.
    if (result < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(result));
        throw NmError::CmError(NM_LOCATION("CmComInitializer::Initialize"),
                               std::string("Failed to initialize COM, hr=0x") + hex + ".");
    }
}
