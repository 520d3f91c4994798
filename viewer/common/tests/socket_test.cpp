/*
 * Tests the address helpers, the counted socket startup and the stream client with its
 * connections, against loop-back servers inside the process. The client creates and keeps the
 * connections that Connect returns; CloseConnection or Close takes them away again. Connect has
 * three outcomes to tell apart: a connection, null after a time-out or a plain cancel, and an
 * exception after a refusal. Expected name lookups are taken from the system resolver at run time,
 * so they fit the host the tests run on.
 */
#include "NmSocket/Socket.h"
#include "NmSocket/StreamSocket.h"
#include "net_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <thread>

using namespace std::chrono_literals;
using NmSocket::CmSocketError;
using NmSocket::CmStreamSocketClient;
using NmSocket::CmStreamSocketConnection;
using NmTimeStamp::CmTimeSpan;
using testing::StartsWith;

namespace {

CmTimeSpan Ms(std::int64_t ms) { return CmTimeSpan(0, 0, 0, 0, ms); }

// Keeps the order of the records, which is part of what the tests compare.
std::vector<int> Families(const NmSocket::CmAddressList& list) {
    std::vector<int> families;
    for (const addrinfo* record : list.Records()) families.push_back(record->ai_family);
    return families;
}

// What the system resolver answers by itself, for comparison.
std::vector<int> SystemFamilies(const char* host, int family) {
    // A failed lookup gives an empty vector, so a host without addresses of one family adds
    // nothing to the expected list.
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::vector<int> families;
    if (getaddrinfo(host, "80", &hints, &list) != 0) return families;
    for (addrinfo* r = list; r; r = r->ai_next) families.push_back(r->ai_family);
    freeaddrinfo(list);
    return families;
}

bool IsBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }

// Returns the exception by value so that the test can examine it after the catch block. If nothing
// is thrown, the failure is recorded and a placeholder returned, with code -1 where the type has
// one, so the remaining checks still run. Exceptions of other types pass through to the test
// framework.
template <class Error = CmSocketError>
Error Caught(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "nothing thrown";
    if constexpr (std::is_same_v<Error, NmError::CmError>) return Error("", "");
    else return Error("", "", -1);
}

}  // namespace

TEST(SocketAddress, StripsOnePairOfBrackets) {
    struct Case { const char* in; const char* out; };
    // Brackets go only as a pair and only once: [[::1]] becomes [::1], while [::1 and ::1] stay as
    // they are.
    for (const Case& c : {Case{"[::1]", "::1"}, Case{"[", "["}, Case{"[::1", "[::1"}, Case{"::1]", "::1]"},
                          Case{"[]", ""}, Case{"host", "host"}, Case{"", ""}, Case{"[[::1]]", "[::1]"}}) {
        EXPECT_EQ(NmSocket::StripAddressBrackets(c.in), c.out) << c.in;
    }
}

TEST(SocketAddress, PortOfBothFamiliesAndOfNothing) {
    for (int family : {AF_INET, AF_INET6}) {
        // sockaddr_storage is large enough for both families. Loopback stores 8080 in network byte
        // order, and getPort must give it back in host order.
        sockaddr_storage address{};
        TestListener::Loopback(family, 8080, address);
        EXPECT_EQ(NmSocket::getPort(reinterpret_cast<sockaddr*>(&address)), 8080);
    }
    const NmError::CmError error = Caught<NmError::CmError>([] { NmSocket::getPort(nullptr); });
    EXPECT_EQ(error.GetMessage(), "Error getting port number in use by socket file descriptor!");
    EXPECT_THAT(error.GetLocation(), StartsWith("NmSocket::getPort (line Socket.cpp, "));
}

TEST(SocketAddress, LocalhostGivesTheUnspecifiedThenIPv4ThenIPv6Answers) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    NmSocket::CmAddressList list;
    ASSERT_EQ(NmSocket::GetAddressInfo("LOCALHOST", "80", hints, list), 0);
    // The lookup goes through several families, but the caller's hints must come back unchanged.
    EXPECT_EQ(hints.ai_family, AF_UNSPEC);
    // The three answers are simply appended, so addresses may appear twice: once from the
    // unspecified lookup and again from that of their own family. The upper-case host must be
    // recognised as localhost for this to match.
    std::vector<int> expected = SystemFamilies("localhost", AF_UNSPEC);
    for (int family : SystemFamilies("localhost", AF_INET)) expected.push_back(family);
    for (int family : SystemFamilies("localhost", AF_INET6)) expected.push_back(family);
    EXPECT_EQ(Families(list), expected);

    // A fixed family asks for a single lookup. The list is used again to show that the new answer
    // replaces the old records instead of joining them.
    hints.ai_family = AF_INET;
    ASSERT_EQ(NmSocket::GetAddressInfo("localhost", "80", hints, list), 0);
    EXPECT_EQ(Families(list), SystemFamilies("localhost", AF_INET));
}

TEST(SocketAddress, NullHostIsResolvedOnceToTheWildcard) {
    addrinfo hints{};
    // With a null host, AI_PASSIVE asks for the wildcard address, which is what a server binds to.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    NmSocket::CmAddressList list;
    ASSERT_EQ(NmSocket::GetAddressInfo(nullptr, "4000", hints, list), 0);
    const auto records = list.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(records[0]->ai_addr)->sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(NmSocket::getPort(records[0]->ai_addr), 4000);
}

TEST(SocketAddress, HostListLeavesTheStartCountAsItWas) {
    // Compared with the value found here and not with zero, since earlier users of the sockets may
    // still be counted.
    const int before = NmSocket::GetSocketStartCount();
    EXPECT_FALSE(NmSocket::GetHostAddressList("127.0.0.1", 80, SOCK_STREAM, AF_UNSPEC).IsEmpty());
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
    // The count must also be restored when the lookup fails and an exception leaves the function.
    const NmError::CmError error = Caught<NmError::CmError>(
        [] { NmSocket::GetHostAddressList("127.0.0.1", 80, 12345 /* no such socket type */, AF_INET); });
    EXPECT_EQ(error.GetMessage(), "Error getting host address list from host name and port number!");
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
}

TEST(SocketStartup, StopsAreCountedAgainstStarts) {
    const int before = NmSocket::GetSocketStartCount();
    NmSocket::InitializeSockets();
    NmSocket::DeinitializeSockets();
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
    // An extra stop is an error only when no start is outstanding. With a higher count it would
    // succeed and take away somebody else's start. After the refusal the count must be 0, not
    // negative.
    if (before == 0) {
        const NmError::CmError error = Caught<NmError::CmError>([] { NmSocket::DeinitializeSockets(); });
        EXPECT_EQ(error.GetMessage(), "Error deinitializing windows sockets!");
        EXPECT_EQ(NmSocket::GetSocketStartCount(), 0);
    }
}

class StreamSocketTest : public testing::Test {
protected:
    void SetUp() override { m_Client.Open(); }
    CmStreamSocketClient m_Client;
};

TEST_F(StreamSocketTest, ConnectsReadsAndWritesOverIPv4) {
    TestListener server;
    ASSERT_TRUE(server.Ok());
    // The returned pointer refers to a connection the client keeps and counts, so it is given back
    // through CloseConnection and not deleted.
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "127.0.0.1", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(m_Client.GetConnectionCount(), 1u);
    EXPECT_EQ(connection->GetMode(), 1);
    // The connection is established on a non-blocking socket, so the descriptor itself is checked
    // too: mode 1 must mean that it was switched back to blocking.
    EXPECT_TRUE(IsBlocking(connection->GetSocketDescriptor()));
    linger value{};
    socklen_t length = sizeof value;
    getsockopt(connection->GetSocketDescriptor(), SOL_SOCKET, SO_LINGER, &value, &length);
    // A new connection has lingering switched on, with a limit of 5 seconds.
    EXPECT_EQ(value.l_onoff, 1);
    EXPECT_EQ(value.l_linger, 5);
    // Filled with stray values to show that the call replaces the content of the list instead of
    // adding to it.
    std::list<std::int32_t> descriptors{99, 98};
    connection->GetSocketDescriptors(descriptors);
    EXPECT_EQ(descriptors, (std::list<std::int32_t>{connection->GetSocketDescriptor()}));

    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(connection->Write("request", 7, 0), 7);
    char buffer[64] = {};
    EXPECT_EQ(recv(peer, buffer, sizeof buffer, 0), 7);
    EXPECT_STREQ(buffer, "request");

    // The flags work both ways: set before the call they choose what to wait for, and afterwards
    // they tell what happened. A time-out clears readable, which is why it is set again before the
    // second wait.
    bool readable = true, writable = false, failed = false;
    connection->Wait(readable, writable, failed, Ms(20));
    EXPECT_FALSE(readable);  // nothing sent yet: the wait runs out
    send(peer, "answer", 6, 0);
    readable = true;
    connection->Wait(readable, writable, failed, Ms(2000));
    EXPECT_TRUE(readable);
    EXPECT_FALSE(writable);
    EXPECT_EQ(connection->Read(buffer, sizeof buffer, 0), 6);
    EXPECT_EQ(std::string(buffer, 6), "answer");
    EXPECT_EQ(connection->GetRemoteHostname().empty(), false);

    // Non-blocking for one call: nothing there gives 0, and the mode stays blocking.
    EXPECT_EQ(connection->Read(buffer, sizeof buffer, 2), 0);
    EXPECT_EQ(connection->GetMode(), 1);
    EXPECT_TRUE(IsBlocking(connection->GetSocketDescriptor()));

    close(peer);
    // A closed peer is an error, unlike the 0 above for no data yet. Code 12 is the failed read,
    // and the nested code 1 gives the disconnection as its cause.
    const CmSocketError error = Caught([&] { connection->Read(buffer, sizeof buffer, 0); });
    EXPECT_EQ(error.GetCode(), 12);
    EXPECT_EQ(error.GetMessage(), "Error reading data from stream socket!");
    auto* nested = dynamic_cast<const CmSocketError*>(error.GetNested());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetCode(), 1);
    EXPECT_EQ(nested->GetMessage(), "Disconnected by other end!");

    // Writing to the closed peer fails with an error, not a signal that ends the process.
    bool writeFailed = false;
    // The first writes may still succeed, because the system accepts the byte before it learns
    // that the peer has gone. The loop goes on until a write fails with code 13.
    for (int i = 0; i < 1000 && !writeFailed; ++i) {
        try {
            connection->Write("x", 1, 0);
        } catch (const CmSocketError& e) {
            writeFailed = e.GetCode() == 13;
        }
    }
    EXPECT_TRUE(writeFailed);

    m_Client.CloseConnection(connection);
    EXPECT_EQ(m_Client.GetConnectionCount(), 0u);
}

TEST_F(StreamSocketTest, BracketedIPv6LiteralConnectsLikeTheBareOne) {
    TestListener server(AF_INET6);
    if (!server.Ok()) GTEST_SKIP() << "no IPv6 loop-back";
    // One listener serves both spellings, so a difference can come only from how the host text is
    // treated.
    for (const char* host : {"[::1]", "::1"}) {
        CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), host, Ms(2000), nullptr);
        ASSERT_NE(connection, nullptr) << host;
        const int peer = server.Accept();
        EXPECT_EQ(connection->Write("6", 1, 0), 1);
        char c = 0;
        EXPECT_EQ(recv(peer, &c, 1, 0), 1);
        close(peer);
        m_Client.CloseConnection(connection);
    }
}

TEST_F(StreamSocketTest, LocalhostReachesAServerOnIPv6Only) {
    // The resolver may answer the IPv6 query for localhost with no IPv6 record, so the records are
    // checked and not just the listener.
    bool hasIPv6 = false;
    for (int family : SystemFamilies("localhost", AF_INET6)) hasIPv6 |= family == AF_INET6;
    TestListener server(AF_INET6);
    if (!hasIPv6 || !server.Ok()) GTEST_SKIP() << "localhost has no IPv6 address here";
    // Nothing listens on the IPv4 loop-back at that port (most likely): those
    // records are refused, the IPv6 one answers.
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "localhost", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    // The peer address shows which of the tried records led to the connection.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    getpeername(connection->GetSocketDescriptor(), reinterpret_cast<sockaddr*>(&peer), &length);
    EXPECT_EQ(peer.ss_family, AF_INET6);
}

TEST_F(StreamSocketTest, RefusedLastAddressThrowsTheConnectErrorWithTheRefusal) {
    struct Case { int family; const char* host; const char* shown; };
    // The error message shows the host without its brackets, as it was used for the connect.
    for (const Case& c : {Case{AF_INET, "127.0.0.1", "127.0.0.1"}, Case{AF_INET6, "[::1]", "::1"}}) {
        const unsigned short port = ClosedPort(c.family);
        // Port 0 means that the loop-back address of this family could not be bound here, so the
        // case is left out.
        if (port == 0) continue;
        const CmSocketError error = Caught([&] { m_Client.Connect(port, c.host, Ms(2000), nullptr); });
        EXPECT_EQ(error.GetCode(), 5);
        EXPECT_EQ(error.GetMessage(), "Error connecting to port " + std::to_string(port) + " on server " + c.shown + "!");
        EXPECT_THAT(error.GetLocation(), StartsWith("NmSocket::CmStreamSocketClient::Connect (line posix/Socket-OSD.cpp, "));
        ASSERT_NE(error.GetNested(), nullptr);
        // The refusal is kept as the nested error, with the system's error number in parentheses.
        EXPECT_EQ(error.GetNested()->GetMessage(),
                  "Establishing connection using non-blocking socket failed! (" + std::to_string(ECONNREFUSED) + ")");
        // A failed attempt must leave no half-made connection with the client.
        EXPECT_EQ(m_Client.GetConnectionCount(), 0u);
    }
}

TEST_F(StreamSocketTest, UnansweredConnectTimesOutWithNull) {
    // A backlog of 0 leaves very little room in the queue, and Clog uses it up. The client's
    // request then gets neither an answer nor a refusal.
    TestListener server(AF_INET, 0);
    ASSERT_TRUE(server.Ok());
    server.Clog();
    for (const CmTimeSpan& span : {Ms(200), CmTimeSpan()}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(m_Client.Connect(server.Port(), "127.0.0.1", span, nullptr), nullptr) << span.GetValue();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The lower limit follows the span, so Ms(200) must last at least 200 ms. The fixed limit
        // of 3 seconds shows that the span ended the wait and not the system's own, much longer
        // connect time-out.
        EXPECT_GE(elapsed, std::chrono::milliseconds(span.GetAsMilliseconds()));
        EXPECT_LT(elapsed, 3s);
    }
    EXPECT_EQ(m_Client.GetConnectionCount(), 0u);
}

TEST_F(StreamSocketTest, NegativeSpanStillConnects) {
    TestListener server;
    ASSERT_TRUE(server.Ok());
    // A negative span must not count as already expired, or a reachable server would look like a
    // time-out.
    EXPECT_NE(m_Client.Connect(server.Port(), "127.0.0.1", CmTimeSpan(0, 0, 0, -1, 0), nullptr), nullptr);
}

TEST_F(StreamSocketTest, CancelEndsAWaitingConnect) {
    TestListener server(AF_INET, 0);
    ASSERT_TRUE(server.Ok());
    server.Clog();
    // Declared before the thread that refers to it, and the thread is joined before the object
    // goes out of scope.
    NmSocket::CmSocketCancelObjectOS cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel.RequestCancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_Client.Connect(server.Port(), "127.0.0.1", Ms(10000), &cancel), nullptr);
    // The span allows 10 seconds and the cancel comes after about 100 ms, so ending within 5
    // seconds shows that the request broke off the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Connect gives null for a cancel as well as for a time-out; this flag tells them apart.
    EXPECT_TRUE(cancel.IsCancelled());
    canceller.join();

    // Constructed with true, the cancel object makes Connect throw error 0 instead of returning
    // null. The request is made before the connect starts and must still be noticed.
    NmSocket::CmSocketCancelObjectOS throwing(true);
    throwing.RequestCancel();
    const CmSocketError error = Caught([&] { m_Client.Connect(server.Port(), "127.0.0.1", Ms(100), &throwing); });
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_EQ(error.GetMessage(), "Operation has been canceled!");
}

TEST(StreamSocketConnection, ArgumentAndStateErrors) {
    // Never connected. Waiting on it throws code 11 directly, with no nested error.
    CmStreamSocketConnection closed;
    bool readable = true, writable = false, failed = false;
    const CmSocketError direct = Caught([&] { closed.Wait(readable, writable, failed, Ms(10)); });
    EXPECT_EQ(direct.GetCode(), 11);
    EXPECT_EQ(direct.GetMessage(), "Cannot wait for activity on a closed stream socket!");
    EXPECT_EQ(direct.GetNested(), nullptr);

    TestListener server;
    CmStreamSocketClient client;
    CmStreamSocketConnection* connection = client.Connect(server.Port(), "127.0.0.1", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    // With no flag set there is nothing to wait for. The code is 11 again, but this time the cause
    // is nested as an integrity error with code 2.
    readable = writable = failed = false;
    const CmSocketError none = Caught([&] { connection->Wait(readable, writable, failed, Ms(10)); });
    EXPECT_EQ(none.GetCode(), 11);
    EXPECT_EQ(none.GetMessage(), "Error waiting for activity on stream socket!");
    auto* integrity = dynamic_cast<const NmError::CmIntegrityError*>(none.GetNested());
    ASSERT_NE(integrity, nullptr);
    EXPECT_EQ(integrity->GetErrorCode(), 2);
    EXPECT_EQ(integrity->GetMessage(), "No activity specified to wait for!");

    // An unknown mode is refused before anything changes, so the connection still reports mode 1
    // afterwards.
    const CmSocketError mode = Caught([&] { connection->SetMode(3); });
    EXPECT_EQ(mode.GetCode(), 7);
    auto* modeCause = dynamic_cast<const NmError::CmIntegrityError*>(mode.GetNested());
    ASSERT_NE(modeCause, nullptr);
    EXPECT_EQ(modeCause->GetErrorCode(), 1);
    EXPECT_EQ(connection->GetMode(), 1);

    // This connection does not come from the client and lives on the stack. CloseConnection must
    // leave it alone and keep the count at 1.
    CmStreamSocketConnection stranger;
    client.CloseConnection(&stranger);
    EXPECT_EQ(client.GetConnectionCount(), 1u);
    client.Open();
    // Close also drops connections nobody closed one by one, so the count falls from 1 to 0 and
    // the earlier pointer must not be used again.
    client.Close();
    EXPECT_EQ(client.GetConnectionCount(), 0u);
    EXPECT_FALSE(client.IsOpened());
}
