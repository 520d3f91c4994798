/*
 * Runs the socket client against small servers on the loop-back, each on its own thread, and
 * checks which certificates the client accepts and how failures reach the caller. Each table row
 * makes a certificate, serves it, and connects with a client set up from that row; a refused row
 * is expected to end in the catch block. Two further tests meet a peer that does not speak TLS and
 * one that closes right after the handshake. The client gets its context and checking options
 * before Connect, since the handshake takes place inside that call.
 */
#include "NmOpenSSL/SslUtils.h"
#include "NmSocket/StreamSocket.h"
#include "net_helpers.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using NmSocket::CmSocketError;
using NmSocket::CmStreamSocketClient;
using NmSocket::CmStreamSocketConnection;
using NmTimeStamp::CmTimeSpan;

namespace {

// Owns both handles and frees them once, so it is passed by pointer or reference; a copy would
// free them a second time.
struct Certificate {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~Certificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// A self-signed certificate made here, so the test needs no files.
std::unique_ptr<Certificate> MakeCertificate(const char* commonName, const char* altNames, long notBefore,
                                             long notAfter) {
    auto c = std::make_unique<Certificate>();
    c->key = EVP_EC_gen("P-256");
    c->cert = X509_new();
    // The version field counts from zero: 2 means X.509 version 3, the version that allows
    // extensions.
    X509_set_version(c->cert, 2);
    static int serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(c->cert), serial++);
    // Both bounds are offsets in seconds from now. The pair -7200 and -3600 gives a certificate
    // that ran out an hour ago.
    X509_gmtime_adj(X509_getm_notBefore(c->cert), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(c->cert), notAfter);
    X509_set_pubkey(c->cert, c->key);
    X509_NAME* name = X509_get_subject_name(c->cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(c->cert, name);
    // With null altNames the certificate carries no alternative names and the host can be found
    // only in its common name.
    if (altNames) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, c->cert, c->cert, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, altNames);
        // The certificate stores its own copy of the extension, so this one still has to be freed.
        X509_add_ext(c->cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers every field set above; a later change would
    // make it invalid.
    X509_sign(c->cert, c->key, EVP_sha256());
    return c;
}

// A TLS server for one connection on the IPv4 loop-back: answers "pong" to "ping".
class TlsServer {
public:
    explicit TlsServer(const Certificate& certificate, bool hangUpAfterHandshake = false)
        : m_HangUp(hangUpAfterHandshake) {
        m_Context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_Context, certificate.cert);
        SSL_CTX_use_PrivateKey(m_Context, certificate.key);
        // Started last, because Serve reads the context, the listener and the hang-up flag from
        // the new thread.
        m_Thread = std::thread([this] { Serve(); });
    }
    // Joining first keeps the context alive while Serve uses it. Once the destructor returns, the
    // accepted socket is closed too, which the hang-up test relies on.
    ~TlsServer() {
        m_Thread.join();
        SSL_CTX_free(m_Context);
    }
    unsigned short Port() const { return m_Listener.Port(); }

private:
    void Serve() {
        // A client that refuses the certificate closes at once; no SIGPIPE for the test process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask covers this thread alone. The client runs on the test's own thread and gets no
        // shelter from it.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const int fd = m_Listener.Accept();
        if (fd < 0) return;
        // A silent client makes a single receive or send give up after five seconds, so the join
        // in the destructor is not held up without end.
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL* session = SSL_new(m_Context);
        SSL_set_fd(session, fd);
        // A finished handshake with m_HangUp set goes straight to the cleanup, with no TLS closing
        // message. A failed handshake has no finished session and also skips the exchange.
        if (SSL_accept(session) == 1 && m_HangUp) {
            // Gone without a goodbye.
        } else if (SSL_is_init_finished(session)) {
            char buffer[16];
            const int got = SSL_read(session, buffer, sizeof buffer);
            // The length is tested first, because the buffer has no terminator and may hold fewer
            // than four bytes.
            if (got == 4 && std::string(buffer, 4) == "ping") SSL_write(session, "pong", 4);
            SSL_shutdown(session);
        }
        // SSL_set_fd leaves the descriptor with its caller, so freeing the session does not close
        // it.
        SSL_free(session);
        close(fd);
    }

    bool m_HangUp;
    TestListener m_Listener;
    SSL_CTX* m_Context = nullptr;
    std::thread m_Thread;
};

// The caller owns the returned context. A self-signed certificate has no other issuer, so it
// verifies only if it is itself in the store; with null the store stays empty and the certificate
// cannot verify.
SSL_CTX* ClientContextTrusting(const Certificate* trusted) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (trusted) X509_STORE_add_cert(SSL_CTX_get_cert_store(context), trusted->cert);
    return context;
}

struct TlsCase {
    const char* name;
    const char* commonName;
    const char* altNames;
    long notBefore, notAfter;  // seconds from now
    bool trusted;
    const char* host;          // the host connected to, or the certificate override
    bool checkCommonName;
    bool strictValidity;
    bool accepted;
};

class TlsConnect : public testing::TestWithParam<TlsCase> {};

}  // namespace

TEST_P(TlsConnect, PeerIsAcceptedOnlyWhenItsCertificateNamesTheHostAndVerifies) {
    const TlsCase& c = GetParam();
    const auto certificate = MakeCertificate(c.commonName, c.altNames, c.notBefore, c.notAfter);
    TlsServer server(*certificate);
    SSL_CTX* context = ClientContextTrusting(c.trusted ? certificate.get() : nullptr);
    CmStreamSocketClient client;
    client.SetTLSContext(context);
    SSL_CTX_free(context);  // the client holds its own reference
    client.SetCheckCommonName(c.checkCommonName);
    client.SetStrictValidity(c.strictValidity);
    const bool byAddress = std::string(c.host) == "127.0.0.1";
    if (!byAddress) client.SetCertificateHostOverride(c.host);
    try {
        CmStreamSocketConnection* connection = client.Connect(server.Port(), "127.0.0.1", CmTimeSpan(0, 0, 0, 5, 0), nullptr);
        // A row that should be refused but connects stops here.
        ASSERT_TRUE(c.accepted) << c.name << ": accepted";
        ASSERT_NE(connection, nullptr);
        EXPECT_TRUE(connection->HasTLSSession());
        EXPECT_EQ(connection->Write("ping", 4, 0), 4);
        char buffer[8] = {};
        int got = 0;
        // A readable socket need not hold application data, since TLS 1.3 session tickets arrive
        // there as well. A read of zero bytes therefore goes round again, up to 50 times.
        for (int i = 0; i < 50 && got == 0; ++i) {
            bool readable = true, writable = false, failed = false;
            connection->Wait(readable, writable, failed, CmTimeSpan(0, 0, 0, 0, 100));
            if (readable) got = connection->Read(buffer, sizeof buffer, 0);
        }
        EXPECT_EQ(std::string(buffer, got), "pong");
        client.CloseConnection(connection);
    } catch (const CmSocketError& error) {
        // Every refusal must give the same code and message, whatever was wrong with the
        // certificate, and must leave no connection counted in the client.
        EXPECT_FALSE(c.accepted) << c.name << ": " << error.GetDescription();
        EXPECT_EQ(error.GetCode(), 22) << error.GetDescription();
        EXPECT_EQ(error.GetMessage(), "Invalid certificate") << c.name;
        EXPECT_EQ(client.GetConnectionCount(), 0u);
    }
}

// AltNameMismatch has the right common name but is refused: alternative names, when present,
// decide alone. CommonNameOnly and CommonNameNotAsked differ just in checkCommonName and have
// opposite results. In WildcardIsNotPartial, "k*.test" would fit the host if a star could stand
// for part of a label. ExpiredRelaxed and NotYetValid show that turning strict validity off still
// does not admit a certificate outside its period. The row names become test names, so they must
// be unique.
INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsConnect,
    testing::Values(
        TlsCase{"AltNameMatch", "other.test", "DNS:korvane.test", -60, 3600, true, "korvane.test", true, true, true},
        TlsCase{"AddressMatch", "korvane.test", "IP:127.0.0.1", -60, 3600, true, "127.0.0.1", true, true, true},
        TlsCase{"AltNameMismatch", "korvane.test", "DNS:other.test", -60, 3600, true, "korvane.test", true, true, false},
        TlsCase{"CommonNameOnly", "korvane.test", nullptr, -60, 3600, true, "korvane.test", true, true, true},
        TlsCase{"CommonNameNotAsked", "korvane.test", nullptr, -60, 3600, true, "korvane.test", false, true, false},
        TlsCase{"CommonNameMismatch", "other.test", nullptr, -60, 3600, true, "korvane.test", true, true, false},
        TlsCase{"WildcardIsNotPartial", "x", "DNS:k*.test", -60, 3600, true, "korvane.test", true, true, false},
        TlsCase{"Untrusted", "korvane.test", "DNS:korvane.test", -60, 3600, false, "korvane.test", true, true, false},
        TlsCase{"Expired", "korvane.test", "DNS:korvane.test", -7200, -3600, true, "korvane.test", true, true, false},
        TlsCase{"ExpiredRelaxed", "korvane.test", "DNS:korvane.test", -7200, -3600, true, "korvane.test", true, false,
                false},
        TlsCase{"NotYetValid", "korvane.test", "DNS:korvane.test", 3600, 7200, true, "korvane.test", true, false, false}),
    [](const testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

TEST(TlsConnect, HandshakeWithAPlainServerFails) {
    TestListener server;
    std::thread peer([&] {
        const int fd = server.Accept();
        const char junk[] = "HTTP/1.0 400 not tls\r\n\r\n";
        // The size leaves out the terminating zero. These bytes form no TLS record, so the client
        // fails before any certificate is exchanged, and its empty trust store plays no part.
        send(fd, junk, sizeof junk - 1, MSG_NOSIGNAL);
        close(fd);
    });
    SSL_CTX* context = ClientContextTrusting(nullptr);
    CmStreamSocketClient client;
    client.SetTLSContext(context);
    SSL_CTX_free(context);
    try {
        client.Connect(server.Port(), "127.0.0.1", CmTimeSpan(0, 0, 0, 5, 0), nullptr);
        ADD_FAILURE() << "connected";
    } catch (const CmSocketError& error) {
        EXPECT_EQ(error.GetCode(), 22);
        EXPECT_THAT(error.GetMessage(), testing::StartsWith("SSL handshake failed! '"));
    }
    peer.join();
    EXPECT_EQ(client.GetConnectionCount(), 0u);
}

// A write to a closed socket raises SIGPIPE, which by default ends the process, so reaching the
// checks at all is part of the result.
TEST(TlsConnect, WritingToAPeerThatHungUpIsAnErrorNotTheEndOfTheProcess) {
    const auto certificate = MakeCertificate("korvane.test", "DNS:korvane.test", -60, 3600);
    std::unique_ptr<TlsServer> server = std::make_unique<TlsServer>(*certificate, true);
    SSL_CTX* context = ClientContextTrusting(certificate.get());
    CmStreamSocketClient client;
    client.SetTLSContext(context);
    SSL_CTX_free(context);
    client.SetCertificateHostOverride("korvane.test");
    CmStreamSocketConnection* connection = client.Connect(server->Port(), "127.0.0.1", CmTimeSpan(0, 0, 0, 5, 0), nullptr);
    ASSERT_NE(connection, nullptr);
    // This waits for the server thread, so the close has happened before the first write.
    server.reset();  // the peer has closed its socket
    bool failed = false;
    const std::string block(16384, 'b');
    // The first writes may still succeed, because the kernel buffers them before the peer's reset
    // arrives. The loop allows 1000 blocks of 16384 bytes, about 16 MB, for the error to show.
    for (int i = 0; i < 1000 && !failed; ++i) {
        try {
            connection->Write(block.data(), static_cast<int>(block.size()), 0);
        } catch (const CmSocketError& error) {
            failed = true;
            EXPECT_EQ(error.GetCode(), 13);
            // The outer error holds the general code; the TLS detail is in the nested one.
            ASSERT_NE(error.GetNested(), nullptr);
            EXPECT_THAT(error.GetNested()->GetMessage(), testing::StartsWith("Error sending data to SSL stream socket! ("));
        }
    }
    EXPECT_TRUE(failed);
    client.CloseConnection(connection);
}
