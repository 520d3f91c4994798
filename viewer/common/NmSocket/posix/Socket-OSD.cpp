// Platform half of the TCP client: BSD sockets, a non-blocking connect whose
// completion is awaited with poll, the cancel request as an eventfd.
#include "NmSocket/StreamSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace NmSocket {

namespace {

using NmError::CmIntegrityError;
using NmError::CmIntegrityErrorCode;

// Poll takes an int, so longer spans are capped: 30 days are 2592000000 ms and become 2147483647.
// Callers must keep negative spans out, because poll would take them as waiting without end;
// Connect replaces them and Wait rejects them.
int TimeoutMilliseconds(const NmTimeStamp::CmTimeSpan& span) {
    const std::int64_t ms = span.GetAsMilliseconds();
    return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

}  // namespace

const NmTimeStamp::CmTimeSpan CmStreamSocketClient::kLongestConnectTimeout(0, 0, 0, 30, 0);

// ---- cancel object ----

CmSocketCancelObjectOS::~CmSocketCancelObjectOS() {
    if (m_Event >= 0) close(m_Event);
}

// Creates the event on first use and returns the same descriptor afterwards, still owned by this
// object. A connect calls this with the lock already held by its own thread, so the lock has to be
// one its owner can enter again. Non-blocking keeps the read in HandleCancelSignal from hanging.
int CmSocketCancelObjectOS::GetCancelEvent() {
    NmThread::CmScopedLock lock(m_Lock);
    if (m_Event < 0) {
        m_Event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_Event < 0) {
            throw CmSocketError(NM_LOCATION("NmSocket::CmSocketCancelObjectOS::GetCancelEvent"),
                                "Error initializing cancel event!", 2);
        }
    }
    return m_Event;
}

void CmSocketCancelObjectOS::RequestCancel() {
    const int event = GetCancelEvent();
    NmThread::CmScopedLock lock(m_Lock);
    // The flag is the request itself; the write only wakes a poll. Both change under the lock, so
    // a connect that wakes up finds the flag set.
    m_CancelRequested = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(event, &one, sizeof one);
}

bool CmSocketCancelObjectOS::HandleCancelSignal() {
    NmThread::CmScopedLock lock(m_Lock);
    if (!m_CancelRequested) {
        // No request also clears the result of an earlier cancel, so IsCancelled speaks of the
        // latest check. Connect depends on this to tell a cancelled attempt from a timed-out one.
        m_Cancelled = false;
        return false;
    }
    if (m_Event >= 0) {
        std::uint64_t count = 0;
        // One read resets the event to zero however many requests were written, so two quick
        // requests count as one cancel and the next wait does not wake for an old one.
        [[maybe_unused]] ssize_t got = read(m_Event, &count, sizeof count);
    }
    // State is settled before the throw, so the request is used up in both ways of reporting it
    // and the object can serve another connect.
    m_CancelRequested = false;
    m_Cancelled = true;
    if (m_ThrowOnCancel) {
        throw CmSocketError(NM_LOCATION("NmSocket::CmSocketCancelObjectOS::HandleCancelSignal"),
                            "Operation has been canceled!", 0);
    }
    return true;
}

// ---- connection ----

CmStreamSocketConnection::CmStreamSocketConnection() = default;

void CmStreamSocketConnection::GetSocketDescriptors(std::list<std::int32_t>& descriptors) {
    descriptors.clear();
    if (m_Socket >= 0) descriptors.push_back(m_Socket);
}

void CmStreamSocketConnection::CloseSocket() {
    if (m_Socket < 0) return;
    const int flags = fcntl(m_Socket, F_GETFL);
    if (flags >= 0) fcntl(m_Socket, F_SETFL, flags & ~O_NONBLOCK);
    close(m_Socket);
    // Makes a second call do nothing; otherwise it could close a number the system has meanwhile
    // given to another file. Connect also reads -1 as "not connected".
    m_Socket = -1;
    m_Mode = kBlocking;
}

// Changes the socket first and m_Mode last, so the field keeps matching the socket when this
// throws. A closed socket ends in the error path because fcntl fails on -1. kKeepMode passes the
// range check and selects blocking here; keeping the mode is the work of CmModeForCall.
void CmStreamSocketConnection::SetMode(int mode) {
    const std::string location = NM_LOCATION("NmSocket::CmStreamSocketConnection::SetMode");
    try {
        if (mode < kKeepMode || mode > kNonBlocking) {
            throw CmIntegrityError(location, "Unexpected mode specified! Must be blocking or non-blocking!",
                                   CmIntegrityErrorCode::kInvalidState);
        }
        const int flags = fcntl(m_Socket, F_GETFL);
        const int wanted = mode == kNonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (flags < 0 || fcntl(m_Socket, F_SETFL, wanted) != 0) {
            throw NmError::CmSystemError(location, "Error setting i/o mode of socket!");
        }
    } catch (const NmError::CmError& error) {
        throw CmSocketError(location, "Error setting mode of stream socket!", 7, error);
    }
    m_Mode = mode == kNonBlocking ? kNonBlocking : kBlocking;
}

namespace {

// Switches to the mode a call asks for and back on every way out.
class CmModeForCall {
public:
    CmModeForCall(CmStreamSocketConnection& connection, int mode) : m_Connection(connection) {
        m_Saved = connection.GetMode();
        // Compares with the stored mode, so a call that asks for the present mode costs no system
        // call. On a blocking connection a read with mode 2 switches to non-blocking, and the
        // destructor finds 2 instead of 1 and switches back.
        if (mode != NmCommon::ImStreamTypes::kKeepMode && mode != m_Saved) connection.SetMode(mode);
    }
    ~CmModeForCall() {
        if (m_Connection.GetMode() != m_Saved) {
            // This can run while an error from the read or write is already on its way; a second
            // exception would end the process, so the failure is only printed.
            try {
                m_Connection.SetMode(m_Saved);
            } catch (const NmError::CmError& error) {
                error.Print();
            }
        }
    }

private:
    CmStreamSocketConnection& m_Connection;
    int m_Saved;
};

}  // namespace

// Returns as soon as some bytes are there, perhaps fewer than asked for. Needs a size above zero,
// which Read ensures, since 0 from recv is taken as the peer's orderly close and thrown. A
// returned 0 therefore only means nothing to read yet.
std::int32_t CmStreamSocketConnection::PlainRead(void* buffer, int size) {
    while (true) {
        const ssize_t got = recv(m_Socket, buffer, static_cast<size_t>(size), 0);
        if (got > 0) return static_cast<std::int32_t>(got);
        if (got == 0) {
            throw CmSocketError(NM_LOCATION("NmSocket::CmStreamSocketConnection::Read"), "Disconnected by other end!", 1);
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        throw NmError::CmSystemError(NM_LOCATION("NmSocket::CmStreamSocketConnection::Read"),
                                     "Error receiving data from stream socket!");
    }
}

// May send only part of the data: callers go on from the returned count. 0 means that the send
// buffer is full in non-blocking mode.
std::int32_t CmStreamSocketConnection::PlainWrite(const void* data, int size) {
    while (true) {
        // No SIGPIPE: a peer that went away is an error of this call, not the end of the process.
        const ssize_t sent = send(m_Socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<std::int32_t>(sent);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        throw NmError::CmSystemError(NM_LOCATION("NmSocket::CmStreamSocketConnection::Write"),
                                     "Error sending data to stream socket!");
    }
}

std::int32_t CmStreamSocketConnection::Read(void* buffer, int size, int mode) {
    const std::string location = NM_LOCATION("NmSocket::CmStreamSocketConnection::Read");
    try {
        if (size < 0 || (size > 0 && !buffer)) {
            throw CmIntegrityError(location, "Invalid read buffer given!", CmIntegrityErrorCode::kArgumentOutOfRange);
        }
        // An empty read would look like the peer closing.
        if (size == 0) return 0;
        // Lives until the return or the throw is through, so the old mode is back before the
        // handler below wraps the error.
        CmModeForCall call(*this, mode);
        return m_Session ? TLSRead(buffer, size) : PlainRead(buffer, size);
    } catch (const NmError::CmError& error) {
        throw CmSocketError(location, "Error reading data from stream socket!", 12, error);
    }
}

std::int32_t CmStreamSocketConnection::Write(const void* data, int size, int mode) {
    const std::string location = NM_LOCATION("NmSocket::CmStreamSocketConnection::Write");
    try {
        if (size < 0 || (size > 0 && !data)) {
            throw CmIntegrityError(location, "Invalid write data given!", CmIntegrityErrorCode::kArgumentOutOfRange);
        }
        if (size == 0) return 0;
        CmModeForCall call(*this, mode);
        return m_Session ? TLSWrite(data, size) : PlainWrite(data, size);
    } catch (const NmError::CmError& error) {
        throw CmSocketError(location, "Error writing data to stream socket!", 13, error);
    }
}

void CmStreamSocketConnection::SetLingerValue(bool on, const NmTimeStamp::CmTimeSpan& time) {
    linger value{};
    // With lingering on, close waits up to this many seconds for unsent data to go out. On with
    // zero seconds makes close drop that data and reset the connection.
    value.l_onoff = on ? 1 : 0;
    value.l_linger = static_cast<std::uint16_t>(time.GetAsSeconds());
    if (setsockopt(m_Socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) {
        throw CmSocketError(NM_LOCATION("NmSocket::CmStreamSocketConnection::SetLingerValue"),
                            "Error setting linger value!", 10);
    }
}

std::string CmStreamSocketConnection::GetRemoteHostname() {
    char host[1025];
    char service[32];
    // Uses the address DoConnect stored, not the socket, and asks the name service, so it can take
    // time. When the address has no name, the result is its numeric text. The numeric service flag
    // avoids a lookup for a value that is not used.
    if (m_Socket < 0 || getnameinfo(reinterpret_cast<const sockaddr*>(&m_PeerAddress), m_PeerLength, host, sizeof host,
                                    service, sizeof service, NI_NUMERICSERV) != 0) {
        throw CmSocketError(NM_LOCATION("NmSocket::CmStreamSocketConnection::GetRemoteHostname"),
                            "Error getting remote hostname!", 14);
    }
    return host;
}

// ---- client ----

CmStreamSocketClient::~CmStreamSocketClient() {
    // Connect does not require Open, so connections can exist on a client that is not opened; the
    // loop after Close catches those. Nothing may be thrown out of here.
    try {
        if (m_Opened) Close();
        while (!m_Connections.empty()) CloseConnection(&m_Connections.front());
    } catch (const NmError::CmError&) {
    }
    // Comes last, once the sessions made from the context have ended.
    SetTLSContext(nullptr);
}

void CmStreamSocketClient::Open() {
    if (m_Opened) return;
    try {
        InitializeSockets();
    } catch (const NmError::CmError& error) {
        throw CmSocketError(NM_LOCATION("NmSocket::CmStreamSocketClient::Open"), "Error opening stream socket client!", 2,
                            error);
    }
    m_Opened = true;
}

void CmStreamSocketClient::Close() {
    if (!m_Opened) return;
    // Each CloseConnection removes the front element, which is what ends the loop. If something
    // throws, m_Opened stays true and Close can be called again.
    try {
        while (!m_Connections.empty()) CloseConnection(&m_Connections.front());
        DeinitializeSockets();
    } catch (const NmError::CmError& error) {
        throw CmSocketError(NM_LOCATION("NmSocket::CmStreamSocketClient::Close"), "Error closing stream socket client!",
                            3, error);
    }
    m_Opened = false;
}

void CmStreamSocketClient::CloseConnection(CmStreamSocketConnection* connection) {
    // Only addresses are compared and the pointer is not followed, so null or a pointer from
    // another client matches nothing. The list keeps its elements in place, so closing one
    // connection leaves the callers' pointers to the others valid.
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it) {
        if (&*it == connection) {
            // The TLS session ends while its socket is still open. After the erase the caller's
            // pointer is dangling.
            it->EndTLSSession();
            it->CloseSocket();
            m_Connections.erase(it);
            return;
        }
    }
}

// Tries the resolved addresses in order until one connects, working on a local object that enters
// the list only when it is ready. The span applies to each address, not to the whole call: three
// silent addresses with 30 s each can take 90 s.
CmStreamSocketConnection* CmStreamSocketClient::Connect(unsigned short port, const std::string& rawHost,
                                                        const NmTimeStamp::CmTimeSpan& timeout,
                                                        CmSocketCancelObjectOS* cancel) {
    CmStreamSocketConnection local;
    std::unique_ptr<NmThread::CmScopedLock> cancelLock;
    // Held until the method returns, except while DoConnect waits in poll. A request made during
    // the name lookup therefore waits for the lock and is noticed in that poll.
    if (cancel) cancelLock = std::make_unique<NmThread::CmScopedLock>(cancel->GetLock());
    const std::string host = StripAddressBrackets(rawHost);
    // A connect without an end would hold its thread for weeks: negative and
    // very long spans are bounded.
    NmTimeStamp::CmTimeSpan span = timeout;
    if (span.GetValue() < 0 || span > kLongestConnectTimeout) span = kLongestConnectTimeout;
    try {
        // A request made before the call counts as well and stops it before the name lookup.
        if (cancel && cancel->HandleCancelSignal()) return nullptr;
        const CmAddressList addresses = GetHostAddressList(host, port, SOCK_STREAM, AF_UNSPEC);
        const std::vector<const addrinfo*> records = addresses.Records();
        for (std::size_t i = 0; i < records.size(); ++i) {
            try {
                if (DoConnect(*records[i], local, host, span, cancel)) break;
                // DoConnect returns false for a time-out and for a cancel alike. A time-out goes
                // on to the next address, a cancel ends the call.
                if (cancel && cancel->IsCancelled()) return nullptr;
            } catch (...) {
                // An error counts only on the last address. With three records, a refusal at i = 0
                // or 1 moves on, and at i = 2 it is rethrown, because 2 + 1 equals the size.
                if (i + 1 == records.size()) throw;
                local.CloseSocket();
            }
        }
        // No address connected and the last one timed out, or the list was empty. Errors of
        // earlier addresses are not reported then.
        if (local.m_Socket < 0) return nullptr;
        // DoConnect leaves the socket non-blocking after its wait, while callers are promised a
        // blocking one.
        local.SetMode(NmCommon::ImStreamTypes::kBlocking);
        local.SetLingerValue(true, NmTimeStamp::CmTimeSpan(0, 0, 0, 5, 0));
        // The copy shares the descriptor and the TLS session with local. That works because a
        // connection's destructor closes nothing; one that did would cut off the stored copy when
        // this method returns.
        m_Connections.push_back(local);
        // The session still refers to the data record inside local, which is about to go; it has
        // to point at the stored copy's record.
        m_Connections.back().BindTLSData();
        // These errors already have their own code, such as 0 for a cancel, and pass unchanged.
        // Other library errors are wrapped with code 5 below. Both ways clean up local first,
        // since its destructor would not.
        return &m_Connections.back();
    } catch (const CmSocketError&) {
        local.EndTLSSession();
        local.CloseSocket();
        throw;
    } catch (const NmError::CmError& error) {
        local.EndTLSSession();
        local.CloseSocket();
        throw CmSocketError(NM_LOCATION("NmSocket::CmStreamSocketClient::Connect"),
                            "Error connecting to port " + std::to_string(port) + " on server " + host + "!", 5, error);
    }
}

// Makes one attempt on one address. True means connected, with TLS set up if there is a context.
// False means timed out or cancelled, with the socket closed. Other failures throw, also with the
// socket closed, so the caller can use the connection object for the next address.
bool CmStreamSocketClient::DoConnect(const addrinfo& address, CmStreamSocketConnection& connection,
                                     const std::string& host, const NmTimeStamp::CmTimeSpan& timeout,
                                     CmSocketCancelObjectOS* cancel) {
    const std::string location = NM_LOCATION("NmSocket::CmStreamSocketClient::DoConnect");
    try {
        if (cancel && cancel->HandleCancelSignal()) return false;
        connection.m_Socket = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
        if (connection.m_Socket < 0) throw NmError::CmSystemError(location, "Error creating socket file descriptor!");
        connection.m_Mode = NmCommon::ImStreamTypes::kBlocking;
        // Non-blocking before connect, or connect itself would wait for the system's own time-out
        // and neither the span nor a cancel could end it.
        connection.SetMode(NmCommon::ImStreamTypes::kNonBlocking);

        // Holds 0 when connected, -1 while in progress, and otherwise the error number of the
        // failed connect. An interrupted connect goes on in the background, so EINTR counts as in
        // progress.
        int pending = 0;
        if (connect(connection.m_Socket, address.ai_addr, address.ai_addrlen) != 0) {
            if (errno == ECONNREFUSED) {
                // Refused at once (loop-back): reported like a refusal seen on completion.
                pending = ECONNREFUSED;
            } else if (errno != EINPROGRESS && errno != EINTR) {
                throw NmError::CmError(location, "Error initialing connection on socket!");
            } else {
                pending = -1;  // in progress
            }
        }
        // Cleared first because the object is reused for each address: after an IPv6 attempt of 28
        // bytes, an IPv4 address fills only 16 and the rest would be left over. GetRemoteHostname
        // reads this later.
        std::memset(&connection.m_PeerAddress, 0, sizeof connection.m_PeerAddress);
        std::memcpy(&connection.m_PeerAddress, address.ai_addr,
                    std::min<std::size_t>(address.ai_addrlen, sizeof connection.m_PeerAddress));
        connection.m_PeerLength = address.ai_addrlen;

        if (pending == -1) {
            // A fixed end on the steady clock: signals and early wake-ups make the loop go round,
            // but do not lengthen the wait, and changes of the system time do not matter.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMilliseconds(timeout));
            while (true) {
                pollfd fds[2] = {{connection.m_Socket, POLLOUT, 0}, {-1, POLLIN, 0}};
                nfds_t count = 1;
                if (cancel) {
                    fds[1].fd = cancel->GetCancelEvent();
                    count = 2;
                }
                // Rounds up to whole milliseconds. With 1.2 ms left, adding 0.999 gives 2.199 and
                // so 2; cutting to 1 would wake too soon and then spin with waits of 0 until the
                // deadline.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now() + std::chrono::microseconds(999)).count();
                int ready;
                {
                    std::unique_ptr<NmThread::CmScopedLock> released;
                    // Gives up the lock taken in Connect just for the poll, so RequestCancel can
                    // get in. The inner block ends before the results are looked at, so the lock
                    // is held again for HandleCancelSignal.
                    if (cancel) released = std::make_unique<NmThread::CmScopedLock>(cancel->GetLock(), false);
                    ready = poll(fds, count, left > 0 ? static_cast<int>(left) : 0);
                }
                if (ready < 0 && errno == EINTR) continue;
                if (ready < 0) {
                    throw CmIntegrityError(location, "Error waiting for activity occur. Something unexpected happened!",
                                           CmIntegrityErrorCode::kInvalidState);
                }
                // Poll may wake a little early: the time-out is the deadline's.
                if (ready == 0 && std::chrono::steady_clock::now() < deadline) continue;
                if (ready == 0) {
                    connection.CloseSocket();
                    return false;
                }
                // Checked before the cancel event, so a connect that has finished is judged by its
                // result even when a cancel arrives at the same moment.
                if (fds[0].revents != 0) {
                    socklen_t length = sizeof pending;
                    // Writable only says that the connect has ended. SO_ERROR tells how: it
                    // replaces the -1 in pending with 0 for success or with the error number.
                    if (getsockopt(connection.m_Socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
                        throw NmError::CmError(location, "Error getting error code of non-blocking connection!");
                    }
                    break;
                }
                // The event only wakes the loop; the flag decides. If no request is pending any
                // more, the wait goes on with the time that is left.
                if (cancel && fds[1].revents != 0 && cancel->HandleCancelSignal()) {
                    connection.CloseSocket();
                    return false;
                }
            }
        }
        if (pending != 0) {
            throw NmError::CmError(location, "Establishing connection using non-blocking socket failed! (" +
                                                 std::to_string(pending) + ")");
        }
        connection.m_Accepted = false;
        // The peer is checked against the override name when one is set, otherwise against the
        // host as given, without brackets. This runs before the connection is handed out, and a
        // failure closes the socket like any other error here.
        connection.InitializeSSL(m_Context, m_CertificateHost.empty() ? host : m_CertificateHost, m_StrictValidity,
                                 m_CheckCommonName);
        return true;
    } catch (const NmError::CmError&) {
        // Session first, then socket. The -1 this leaves is what Connect tests after its loop.
        connection.EndTLSSession();
        connection.CloseSocket();
        throw;
    }
}

void CmStreamSocketConnection::Wait(bool& readable, bool& writable, bool& failed,
                                    const NmTimeStamp::CmTimeSpan& timeout) {
    const std::string location = NM_LOCATION("NmSocket::CmStreamSocketConnection::Wait");
    if (m_Socket < 0) throw CmSocketError(location, "Cannot wait for activity on a closed stream socket!", 11);
    try {
        // The flags are request and answer in one, so the wishes are saved before they are
        // cleared. Errors from here on leave all three false.
        const bool wantRead = readable, wantWrite = writable, wantFailure = failed;
        readable = writable = failed = false;
        if (!wantRead && !wantWrite && !wantFailure) {
            throw CmIntegrityError(location, "No activity specified to wait for!",
                                   CmIntegrityErrorCode::kArgumentOutOfRange);
        }
        if (timeout.GetValue() < 0) {
            throw CmIntegrityError(location, "Negative time-out given!", CmIntegrityErrorCode::kArgumentOutOfRange);
        }
        // Data the TLS session has already decrypted is there to read.
        const bool buffered = wantRead && HasBufferedTLSData();
        // Poll sees only the socket and not what the session holds, so waiting for POLLIN could
        // block although there is data to read. If other activity is wanted too, poll still runs,
        // but with a time-out of 0 just to take a look.
        if (buffered && !wantWrite && !wantFailure) {
            readable = true;
            return;
        }
        pollfd fd{m_Socket, 0, 0};
        if (wantRead && !buffered) fd.events |= POLLIN;
        if (wantWrite) fd.events |= POLLOUT;
        if (wantFailure) fd.events |= POLLPRI;
        const int ms = TimeoutMilliseconds(timeout);
        int ready;
        do {
            ready = poll(&fd, 1, buffered ? 0 : ms);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) throw NmError::CmSystemError(location, "Error waiting for socket file descriptors to change status!");
        // A closed or failed connection counts as readable (the read reports
        // it) and writable, as with select.
        const short broken = POLLERR | POLLHUP;
        // Poll reports errors and hang-ups without being asked, hence the test of each wish. After
        // a time-out revents is 0, and all flags stay false. A hang-up alone does not set failed.
        readable = buffered || (wantRead && (fd.revents & (POLLIN | broken)));
        writable = wantWrite && (fd.revents & (POLLOUT | broken));
        failed = wantFailure && (fd.revents & (POLLPRI | POLLERR));
    } catch (const NmError::CmError& error) {
        throw CmSocketError(location, "Error waiting for activity on stream socket!", 11, error);
    }
}

}  // namespace NmSocket
