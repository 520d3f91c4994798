#include "NmOpenSSL/SslUtils.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "NmError/Error.h"
#include "NmSocket/StreamSocket.h"

namespace NmOpenSSL {

CmOpenSSL::CmOpenSSL() {
    // OpenSSL 3 locks and seeds itself; what is left is the start-up and the
    // index of the per-session data record.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    m_DataIndex = SSL_get_ex_new_index(0, const_cast<char*>("CmSocket data index"), nullptr, nullptr, nullptr);
}

CmOpenSSL& CmOpenSSL::GetInstance() {
    static CmOpenSSL instance;  // made once, under the run time's own lock
    return instance;
}

std::string CmOpenSSL::GetErrorText(ssl_st* session) const {
    char buffer[256] = "";
    const unsigned long code = ERR_get_error();
    if (code != 0) ERR_error_string_n(code, buffer, sizeof buffer);
    const auto* data =
        session ? static_cast<const NmSocket::CmTLSData*>(SSL_get_ex_data(session, m_DataIndex)) : nullptr;
    if (data) return data->text + "\r\n\t" + buffer;
    return buffer;
}

long CmOpenSSL::Post_connection_check(ssl_st* session, const std::string& host, bool strictValidity,
                                      bool checkCommonName) {
    X509* certificate = SSL_get1_peer_certificate(session);
    if (!certificate) {
        throw NmError::CmError(NM_LOCATION("NmOpenSSL::CmOpenSSL::Post_connection_check"), "Error reading certificate");
    }
    // The host must be named by the certificate: a subjectAltName entry, or
    // the common name when asked and no DNS entry exists. An IP literal is
    // matched against the certificate's IP entries.
    bool matched = false;
    if (!host.empty()) {
        unsigned char ip[16];
        if (inet_pton(AF_INET, host.c_str(), ip) == 1 || inet_pton(AF_INET6, host.c_str(), ip) == 1) {
            matched = X509_check_ip_asc(certificate, host.c_str(), 0) == 1;
        } else {
            unsigned flags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;
            if (!checkCommonName) flags |= X509_CHECK_FLAG_NEVER_CHECK_SUBJECT;
            matched = X509_check_host(certificate, host.data(), host.size(), flags, nullptr) == 1;
        }
    }
    X509_free(certificate);
    if (!matched) return X509_V_ERR_APPLICATION_VERIFICATION;
    // The chain must verify, validity dates included: a relaxed check would
    // accept any self-made certificate for the host.
    (void)strictValidity;
    return SSL_get_verify_result(session);
}

}  // namespace NmOpenSSL
