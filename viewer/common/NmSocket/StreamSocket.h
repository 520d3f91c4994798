// TCP client: connects with a time-out over every resolved address, and the
// connections it hands out, read and written through the stream interfaces.
#pragma once

#include <sys/socket.h>

#include <list>
#include <string>

#include "NmCommon/Stream.h"
#include "NmSocket/Socket.h"
#include "NmThread/CriticalSection.h"
#include "NmTimeStamp/TimeStamp.h"

struct ssl_st;
struct ssl_ctx_st;

namespace NmSocket {

// Lets another thread cancel a connect in progress.
class CmSocketCancelObjectOS {
public:
    explicit CmSocketCancelObjectOS(bool throwOnCancel = false) : m_ThrowOnCancel(throwOnCancel) {}
    virtual ~CmSocketCancelObjectOS();
    CmSocketCancelObjectOS(const CmSocketCancelObjectOS&) = delete;
    CmSocketCancelObjectOS& operator=(const CmSocketCancelObjectOS&) = delete;

    // Asks a connect to stop: takes the lock, so it lands while the connect
    // waits or between its attempts.
    void RequestCancel();
    // Handles a pending request: true (or CmSocketError 0 with throw on
    // cancel) when there was one.
    bool HandleCancelSignal();
    // A descriptor that becomes readable when a cancel is requested.
    int GetCancelEvent();
    NmThread::CmCriticalSection& GetLock() { return m_Lock; }
    bool IsCancelled() const { return m_Cancelled; }

private:
    bool m_CancelRequested = false;
    bool m_Cancelled = false;
    bool m_ThrowOnCancel;
    int m_Event = -1;
    NmThread::CmCriticalSection m_Lock;
};

// The TLS data record attached to a session.
struct CmTLSData {
    std::int32_t values[3] = {0, 0, 0};
    std::string text;
};

class CmStreamSocketConnection : public ImSocket, public NmCommon::ImInputOutputStream {
public:
    CmStreamSocketConnection();
    // Copies every field, the descriptor included; never closes the socket
    // (the client does).
    CmStreamSocketConnection(const CmStreamSocketConnection&) = default;
    CmStreamSocketConnection& operator=(const CmStreamSocketConnection&) = default;
    ~CmStreamSocketConnection() override = default;

    // At most size bytes; 0 when nothing is there in non-blocking mode.
    // Mode 0 keeps the socket's mode, 1 and 2 apply for this call only.
    std::int32_t Read(void* buffer, int size, int mode) override;
    std::int32_t Write(const void* data, int size, int mode) override;
    void Flush() override {}

    void SetMode(int mode);
    int GetMode() const { return m_Mode; }
    // Each flag asks for a kind of activity and reports whether it is there.
    void Wait(bool& readable, bool& writable, bool& failed, const NmTimeStamp::CmTimeSpan& timeout);
    void SetLingerValue(bool on, const NmTimeStamp::CmTimeSpan& time);
    std::string GetRemoteHostname();

    std::int32_t GetSocketDescriptor() override { return m_Socket; }
    void GetSocketDescriptors(std::list<std::int32_t>& descriptors) override;

    // Starts a TLS session on the connected socket and checks the peer;
    // nothing happens without a context.
    void InitializeSSL(ssl_ctx_st* context, const std::string& host, bool strictValidity, bool checkCommonName);
    bool HasTLSSession() const { return m_Session != nullptr; }

private:
    friend class CmStreamSocketClient;

    void CloseSocket();  // blocking mode first, then close; marks it closed
    std::int32_t PlainRead(void* buffer, int size);
    std::int32_t PlainWrite(const void* data, int size);
    std::int32_t TLSRead(void* buffer, int size);
    std::int32_t TLSWrite(const void* data, int size);
    void EndTLSSession();
    bool HasBufferedTLSData() const;
    void BindTLSData();  // after a copy: the session's data record is this object's

    int m_Mode = kBlocking;
    int m_Socket = -1;
    sockaddr_storage m_PeerAddress{};
    socklen_t m_PeerLength = 0;
    ssl_st* m_Session = nullptr;
    bool m_Accepted = true;
    std::string m_ExpectedHost;
    bool m_CheckCommonName = true;
    bool m_StrictValidity = true;
    CmTLSData m_TLSData;
};

class CmStreamSocketClient {
public:
    // Negative spans, and spans beyond this, wait this long for a connect.
    static const NmTimeStamp::CmTimeSpan kLongestConnectTimeout;

    CmStreamSocketClient() = default;
    ~CmStreamSocketClient();
    CmStreamSocketClient(const CmStreamSocketClient&) = delete;
    CmStreamSocketClient& operator=(const CmStreamSocketClient&) = delete;

    void Open();
    void Close();
    bool IsOpened() const { return m_Opened; }

    // The new connection (owned by the client, blocking, linger 5 s on), or
    // null when no address answered within the time-out or the connect was
    // cancelled. A zero span does not wait at all.
    CmStreamSocketConnection* Connect(unsigned short port, const std::string& host,
                                      const NmTimeStamp::CmTimeSpan& timeout, CmSocketCancelObjectOS* cancel);
    // A pointer the client does not hold is ignored.
    void CloseConnection(CmStreamSocketConnection* connection);
    std::size_t GetConnectionCount() const { return m_Connections.size(); }

    // TLS on every later connection; the client takes one reference of the context.
    void SetTLSContext(ssl_ctx_st* context);
    void SetCertificateHostOverride(const std::string& host) { m_CertificateHost = host; }
    void SetCheckCommonName(bool check) { m_CheckCommonName = check; }
    void SetStrictValidity(bool strict) { m_StrictValidity = strict; }

private:
    bool DoConnect(const addrinfo& address, CmStreamSocketConnection& connection, const std::string& host,
                   const NmTimeStamp::CmTimeSpan& timeout, CmSocketCancelObjectOS* cancel);

    bool m_Opened = false;
    std::list<CmStreamSocketConnection> m_Connections;
    ssl_ctx_st* m_Context = nullptr;
    std::string m_CertificateHost;
    bool m_CheckCommonName = true;
    bool m_StrictValidity = true;
};

}  // namespace NmSocket
