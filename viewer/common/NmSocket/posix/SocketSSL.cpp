// TLS sessions on TCP connections.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <arpa/inet.h>
#include <signal.h>
#include <time.h>

#include "NmOpenSSL/SslUtils.h"
#include "NmSocket/StreamSocket.h"

namespace NmSocket {

namespace {

// OpenSSL writes to the socket itself, without MSG_NOSIGNAL: a peer that has
// gone would raise SIGPIPE and end the host process. The signal is held back
// for the calling thread during each session call and a pending one taken.
class CmSigPipeGuard {
public:
    // Noting a SIGPIPE that was already pending lets the destructor leave that one alone.
    CmSigPipeGuard() {
        sigemptyset(&m_Set);
        sigaddset(&m_Set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_WasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_Set, &m_Old);
    }
    ~CmSigPipeGuard() {
        if (!m_WasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                // The zero time-out keeps this from blocking. The signal must be taken before the
                // mask is restored, or it would be delivered then.
                const timespec none{0, 0};
                sigtimedwait(&m_Set, nullptr, &none);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_Old, nullptr);
    }

private:
    sigset_t m_Set;
    sigset_t m_Old;
    bool m_WasPending = false;
};

bool IsAddressLiteral(const std::string& host) {
    unsigned char ip[16];
    return inet_pton(AF_INET, host.c_str(), ip) == 1 || inet_pton(AF_INET6, host.c_str(), ip) == 1;
}

}  // namespace

// Counts decrypted bytes already held by the session, which a poll on the socket does not show.
bool CmStreamSocketConnection::HasBufferedTLSData() const { return m_Session && SSL_pending(m_Session) > 0; }

// Stores the address of this object's own member, so the session's pointer is valid only while the
// object stays in place.
void CmStreamSocketConnection::BindTLSData() {
    if (m_Session) SSL_set_ex_data(m_Session, NmOpenSSL::CmOpenSSL::GetInstance().GetDataIndex(), &m_TLSData);
}

// SSL_shutdown is called once, without waiting for the peer's answer, and its result is ignored.
// Clearing the pointer makes a second call return at once.
void CmStreamSocketConnection::EndTLSSession() {
    if (!m_Session) return;
    CmSigPipeGuard guard;
    SSL_shutdown(m_Session);
    SSL_free(m_Session);
    m_Session = nullptr;
}

// A null context leaves the connection without a session. After SSL_new, a throw leaves the
// session in m_Session until EndTLSSession frees it.
void CmStreamSocketConnection::InitializeSSL(ssl_ctx_st* context, const std::string& host, bool strictValidity,
                                             bool checkCommonName) {
    if (!context) return;
    const std::string location = NM_LOCATION("NmSocket::CmStreamSocketConnection::InitializeSSL");
    NmOpenSSL::CmOpenSSL& openssl = NmOpenSSL::CmOpenSSL::GetInstance();
    // SSL_get_error also looks at this thread's error queue, where an old entry could make a mere
    // retry look like a failure.
    ERR_clear_error();
    m_Session = SSL_new(context);
    if (!m_Session) throw CmSocketError(location, "Error creating SSL object!", 22);
    BindTLSData();
    m_ExpectedHost = host;
    m_StrictValidity = strictValidity;
    m_CheckCommonName = checkCommonName;
    // Without blocking, the handshake calls return when they would wait, so the loop below can
    // bound the time.
    SetMode(kNonBlocking);
    SSL_set_fd(m_Session, m_Socket);
    // The server name extension carries DNS names only, so an address is not sent.
    if (!m_Accepted && !host.empty() && !IsAddressLiteral(host)) SSL_set_tlsext_host_name(m_Session, host.c_str());

    int retries = 0;
    while (true) {
        int rc;
        {
            CmSigPipeGuard guard;
            rc = m_Accepted ? SSL_accept(m_Session) : SSL_connect(m_Session);
        }
        if (rc == 1) break;
        const int reason = SSL_get_error(m_Session, rc);
        pollfd fd{m_Socket, 0, 0};
        if (reason == SSL_ERROR_WANT_READ) fd.events = POLLIN;
        else if (reason == SSL_ERROR_WANT_WRITE) fd.events = POLLOUT;
        // Any reason but the two waits leaves events at 0 and fails at once. Otherwise ten polls
        // of at most one second allow eleven attempts, about ten seconds for a silent peer. Quick
        // rounds use up retries too.
        if (fd.events == 0 || retries >= 10) {
            // An unfinished handshake is a failed one; no certificate check could pass it.
            throw CmSocketError(location,
                                "SSL handshake failed! '" + std::to_string(reason) + "'\r\n\t" +
                                    openssl.GetErrorText(m_Session),
                                22);
        }
        ++retries;
        poll(&fd, 1, 1000);
    }

    if (!m_Accepted) {
        const std::string expected = m_ExpectedHost.empty() ? GetRemoteHostname() : m_ExpectedHost;
        if (openssl.Post_connection_check(m_Session, expected, m_StrictValidity, m_CheckCommonName) != X509_V_OK) {
            throw CmSocketError(location, "Invalid certificate", 22);
        }
    }
    // SSL_get1_peer_certificate hands over a reference, so the certificate is freed before the
    // throw. An accepted connection whose client sent none skips this block.
    if (X509* certificate = SSL_get1_peer_certificate(m_Session)) {
        char* subject = X509_NAME_oneline(X509_get_subject_name(certificate), nullptr, 0);
        char* issuer = X509_NAME_oneline(X509_get_issuer_name(certificate), nullptr, 0);
        const bool readable = subject && issuer;
        OPENSSL_free(subject);
        OPENSSL_free(issuer);
        X509_free(certificate);
        if (!readable) throw CmSocketError(location, "Invalid certificate!", 22);
    }
}

// Returns 0 for no data yet, not for the end of the stream: the peer's close notice is thrown as
// an error.
std::int32_t CmStreamSocketConnection::TLSRead(void* buffer, int size) {
    ERR_clear_error();
    int got;
    {
        CmSigPipeGuard guard;
        got = SSL_read(m_Session, buffer, size);
    }
    if (got > 0) return got;
    const int reason = SSL_get_error(m_Session, got);
    const std::string location = NM_LOCATION("NmSocket::CmStreamSocketConnection::Read");
    if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) return 0;
    if (reason == SSL_ERROR_ZERO_RETURN) throw CmSocketError(location, "Disconnected by other end!", 1);
    throw NmError::CmSystemError(location,
                                 "Error receiving data from SSL stream socket! (" + std::to_string(reason) + ")");
}

// A result of 0 means nothing was accepted yet; OpenSSL by default expects the retry to pass the
// same buffer and length.
std::int32_t CmStreamSocketConnection::TLSWrite(const void* data, int size) {
    ERR_clear_error();
    int sent;
    {
        CmSigPipeGuard guard;
        sent = SSL_write(m_Session, data, size);
    }
    if (sent > 0) return sent;
    const int reason = SSL_get_error(m_Session, sent);
    if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) return 0;
    throw NmError::CmSystemError(NM_LOCATION("NmSocket::CmStreamSocketConnection::Write"),
                                 "Error sending data to SSL stream socket! (" + std::to_string(reason) + ")");
}

void CmStreamSocketClient::SetTLSContext(ssl_ctx_st* context) {
    // Taking the new reference first matters when the same context is set again: a count of 1 goes
    // to 2 and back to 1, where freeing first would destroy it.
    if (context) SSL_CTX_up_ref(context);
    if (m_Context) SSL_CTX_free(m_Context);
    m_Context = context;
}

}  // namespace NmSocket
