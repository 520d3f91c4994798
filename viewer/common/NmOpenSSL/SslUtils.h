// Process-wide OpenSSL set-up and the check of a peer's certificate.
#pragma once

#include <string>

#include "NmThread/CriticalSection.h"

struct ssl_st;

namespace NmOpenSSL {

class CmOpenSSL : public NmThread::CmCriticalSection {
public:
    static CmOpenSSL& GetInstance();

    // 0 when the peer's certificate names the host and its chain verified,
    // else an OpenSSL verification code (50: the host does not match).
    // Throws NmError::CmError "Error reading certificate" without one.
    long Post_connection_check(ssl_st* session, const std::string& host, bool strictValidity, bool checkCommonName);

    int GetDataIndex() const { return m_DataIndex; }
    // The first queued OpenSSL error, after the session's data text when it has one.
    std::string GetErrorText(ssl_st* session) const;

private:
    CmOpenSSL();
    int m_DataIndex = -1;
};

}  // namespace NmOpenSSL
