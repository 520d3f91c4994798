#include "NmSocket/Socket.h"
#include "NmSocket/StreamSocket.h"
#include "net_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>

#include <atomic>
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

std::vector<int> Families(const NmSocket::CmAddressList& list) {
    std::vector<int> families;
    for (const addrinfo* record : list.Records()) families.push_back(record->ai_family);
    return families;
}

// What the system resolver answers by itself, for comparison.
std::vector<int> SystemFamilies(const char* host, int family) {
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
    for (const Case& c : {Case{"[::1]", "::1"}, Case{"[", "["}, Case{"[::1", "[::1"}, Case{"::1]", "::1]"},
                          Case{"[]", ""}, Case{"host", "host"}, Case{"", ""}, Case{"[[::1]]", "[::1]"}}) {
        EXPECT_EQ(NmSocket::StripAddressBrackets(c.in), c.out) << c.in;
    }
}

TEST(SocketAddress, PortOfBothFamiliesAndOfNothing) {
    for (int family : {AF_INET, AF_INET6}) {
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
    EXPECT_EQ(hints.ai_family, AF_UNSPEC);
    std::vector<int> expected = SystemFamilies("localhost", AF_UNSPEC);
    for (int family : SystemFamilies("localhost", AF_INET)) expected.push_back(family);
    for (int family : SystemFamilies("localhost", AF_INET6)) expected.push_back(family);
    EXPECT_EQ(Families(list), expected);

    hints.ai_family = AF_INET;
    ASSERT_EQ(NmSocket::GetAddressInfo("localhost", "80", hints, list), 0);
    EXPECT_EQ(Families(list), SystemFamilies("localhost", AF_INET));
}

TEST(SocketAddress, NullHostIsResolvedOnceToTheWildcard) {
    addrinfo hints{};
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
    const int before = NmSocket::GetSocketStartCount();
    EXPECT_FALSE(NmSocket::GetHostAddressList("127.0.0.1", 80, SOCK_STREAM, AF_UNSPEC).IsEmpty());
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
    const NmError::CmError error = Caught<NmError::CmError>(
        [] { NmSocket::GetHostAddressList("127.0.0.1", 80, 12345 /* no such socket type */, AF_INET); });
    EXPECT_EQ(error.GetMessage(), "Error getting host address list from host name and port number!");
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
}

// Resolution keeps no shared result buffer: threads resolving different
// addresses at once each get their own answer.
TEST(SocketAddress, ConcurrentResolutionsKeepTheirOwnAnswers) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                const std::string host = "127.0." + std::to_string(t) + "." + std::to_string(i % 250 + 1);
                const NmSocket::CmAddressList list =
                    NmSocket::GetHostAddressList(host, static_cast<std::uint16_t>(1000 + t), SOCK_STREAM, AF_UNSPEC);
                const auto records = list.Records();
                char text[INET_ADDRSTRLEN] = "";
                if (records.size() != 1 || records[0]->ai_family != AF_INET ||
                    !inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(records[0]->ai_addr)->sin_addr, text,
                               sizeof text) ||
                    host != text || NmSocket::getPort(records[0]->ai_addr) != 1000 + t) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SocketStartup, StopsAreCountedAgainstStarts) {
    const int before = NmSocket::GetSocketStartCount();
    NmSocket::InitializeSockets();
    NmSocket::DeinitializeSockets();
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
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
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "127.0.0.1", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(m_Client.GetConnectionCount(), 1u);
    EXPECT_EQ(connection->GetMode(), 1);
    EXPECT_TRUE(IsBlocking(connection->GetSocketDescriptor()));
    linger value{};
    socklen_t length = sizeof value;
    getsockopt(connection->GetSocketDescriptor(), SOL_SOCKET, SO_LINGER, &value, &length);
    EXPECT_EQ(value.l_onoff, 1);
    EXPECT_EQ(value.l_linger, 5);
    std::list<std::int32_t> descriptors{99, 98};
    connection->GetSocketDescriptors(descriptors);
    EXPECT_EQ(descriptors, (std::list<std::int32_t>{connection->GetSocketDescriptor()}));

    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(connection->Write("request", 7, 0), 7);
    char buffer[64] = {};
    EXPECT_EQ(recv(peer, buffer, sizeof buffer, 0), 7);
    EXPECT_STREQ(buffer, "request");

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
    const CmSocketError error = Caught([&] { connection->Read(buffer, sizeof buffer, 0); });
    EXPECT_EQ(error.GetCode(), 12);
    EXPECT_EQ(error.GetMessage(), "Error reading data from stream socket!");
    auto* nested = dynamic_cast<const CmSocketError*>(error.GetNested());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetCode(), 1);
    EXPECT_EQ(nested->GetMessage(), "Disconnected by other end!");

    // Writing to the closed peer fails with an error, not a signal that ends the process.
    bool writeFailed = false;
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

TEST_F(StreamSocketTest, LocalhostReachesAServerOnIPv4) {
    TestListener server;
    ASSERT_TRUE(server.Ok());
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "LocalHost", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    const int peer = server.Accept();
    EXPECT_EQ(connection->Write("v4", 2, 0), 2);
    char buffer[2];
    EXPECT_EQ(recv(peer, buffer, 2, 0), 2);
    close(peer);
}

TEST_F(StreamSocketTest, LocalhostReachesAServerOnIPv6Only) {
    bool hasIPv6 = false;
    for (int family : SystemFamilies("localhost", AF_INET6)) hasIPv6 |= family == AF_INET6;
    TestListener server(AF_INET6);
    if (!hasIPv6 || !server.Ok()) GTEST_SKIP() << "localhost has no IPv6 address here";
    // Nothing listens on the IPv4 loop-back at that port (most likely): those
    // records are refused, the IPv6 one answers.
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "localhost", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    getpeername(connection->GetSocketDescriptor(), reinterpret_cast<sockaddr*>(&peer), &length);
    EXPECT_EQ(peer.ss_family, AF_INET6);
}

TEST_F(StreamSocketTest, RefusedLastAddressThrowsTheConnectErrorWithTheRefusal) {
    struct Case { int family; const char* host; const char* shown; };
    for (const Case& c : {Case{AF_INET, "127.0.0.1", "127.0.0.1"}, Case{AF_INET6, "[::1]", "::1"}}) {
        const unsigned short port = ClosedPort(c.family);
        if (port == 0) continue;
        const CmSocketError error = Caught([&] { m_Client.Connect(port, c.host, Ms(2000), nullptr); });
        EXPECT_EQ(error.GetCode(), 5);
        EXPECT_EQ(error.GetMessage(), "Error connecting to port " + std::to_string(port) + " on server " + c.shown + "!");
        EXPECT_THAT(error.GetLocation(), StartsWith("NmSocket::CmStreamSocketClient::Connect (line posix/Socket-OSD.cpp, "));
        ASSERT_NE(error.GetNested(), nullptr);
        EXPECT_EQ(error.GetNested()->GetMessage(),
                  "Establishing connection using non-blocking socket failed! (" + std::to_string(ECONNREFUSED) + ")");
        EXPECT_EQ(m_Client.GetConnectionCount(), 0u);
    }
}

TEST_F(StreamSocketTest, UnansweredConnectTimesOutWithNull) {
    TestListener server(AF_INET, 0);
    ASSERT_TRUE(server.Ok());
    server.Clog();
    for (const CmTimeSpan& span : {Ms(200), CmTimeSpan()}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(m_Client.Connect(server.Port(), "127.0.0.1", span, nullptr), nullptr) << span.GetValue();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed, std::chrono::milliseconds(span.GetAsMilliseconds()));
        EXPECT_LT(elapsed, 3s);
    }
    EXPECT_EQ(m_Client.GetConnectionCount(), 0u);
}

TEST_F(StreamSocketTest, NegativeSpanStillConnects) {
    TestListener server;
    ASSERT_TRUE(server.Ok());
    EXPECT_NE(m_Client.Connect(server.Port(), "127.0.0.1", CmTimeSpan(0, 0, 0, -1, 0), nullptr), nullptr);
}

TEST_F(StreamSocketTest, CancelEndsAWaitingConnect) {
    TestListener server(AF_INET, 0);
    ASSERT_TRUE(server.Ok());
    server.Clog();
    NmSocket::CmSocketCancelObjectOS cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel.RequestCancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_Client.Connect(server.Port(), "127.0.0.1", Ms(10000), &cancel), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(cancel.IsCancelled());
    canceller.join();

    NmSocket::CmSocketCancelObjectOS throwing(true);
    throwing.RequestCancel();
    const CmSocketError error = Caught([&] { m_Client.Connect(server.Port(), "127.0.0.1", Ms(100), &throwing); });
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_EQ(error.GetMessage(), "Operation has been canceled!");
}

// "localhost" gives several addresses: a cancel that throws while the first
// is being tried ends the whole connect instead of moving to the next one.
TEST_F(StreamSocketTest, ThrowingCancelEndsAConnectOverSeveralAddresses) {
    TestListener server(AF_INET, 0);
    ASSERT_TRUE(server.Ok());
    server.Clog();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    NmSocket::CmAddressList list;
    ASSERT_EQ(NmSocket::GetAddressInfo("localhost", "80", hints, list), 0);
    ASSERT_GE(list.Records().size(), 2u);
    NmSocket::CmSocketCancelObjectOS throwing(true);
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        throwing.RequestCancel();
    });
    const CmSocketError error = Caught([&] { m_Client.Connect(server.Port(), "localhost", Ms(3000), &throwing); });
    canceller.join();
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_EQ(error.GetMessage(), "Operation has been canceled!");
    EXPECT_EQ(m_Client.GetConnectionCount(), 0u);
}

TEST(StreamSocketConnection, ArgumentAndStateErrors) {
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
    readable = writable = failed = false;
    const CmSocketError none = Caught([&] { connection->Wait(readable, writable, failed, Ms(10)); });
    EXPECT_EQ(none.GetCode(), 11);
    EXPECT_EQ(none.GetMessage(), "Error waiting for activity on stream socket!");
    auto* integrity = dynamic_cast<const NmError::CmIntegrityError*>(none.GetNested());
    ASSERT_NE(integrity, nullptr);
    EXPECT_EQ(integrity->GetErrorCode(), 2);
    EXPECT_EQ(integrity->GetMessage(), "No activity specified to wait for!");

    const CmSocketError mode = Caught([&] { connection->SetMode(3); });
    EXPECT_EQ(mode.GetCode(), 7);
    auto* modeCause = dynamic_cast<const NmError::CmIntegrityError*>(mode.GetNested());
    ASSERT_NE(modeCause, nullptr);
    EXPECT_EQ(modeCause->GetErrorCode(), 1);
    EXPECT_EQ(connection->GetMode(), 1);

    CmStreamSocketConnection stranger;
    client.CloseConnection(&stranger);
    EXPECT_EQ(client.GetConnectionCount(), 1u);
    client.Open();
    client.Close();
    EXPECT_EQ(client.GetConnectionCount(), 0u);
    EXPECT_FALSE(client.IsOpened());
}

TEST_F(StreamSocketTest, EmptyReadsAreNoDisconnectAndBadSizesAreRefused) {
    TestListener server;
    ASSERT_TRUE(server.Ok());
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "127.0.0.1", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    char buffer[16];
    // Nothing asked: nothing read, nothing sent, and the connection lives on.
    EXPECT_EQ(connection->Read(buffer, 0, 0), 0);
    EXPECT_EQ(connection->Read(nullptr, 0, 2), 0);
    EXPECT_EQ(connection->Write(buffer, 0, 0), 0);
    struct Case { const char* name; std::function<void()> call; int code; };
    for (const Case& c : {Case{"negative read", [&] { connection->Read(buffer, -1, 0); }, 12},
                          Case{"read into nothing", [&] { connection->Read(nullptr, 4, 0); }, 12},
                          Case{"negative write", [&] { connection->Write(buffer, -5, 0); }, 13},
                          Case{"write from nothing", [&] { connection->Write(nullptr, 4, 0); }, 13}}) {
        const CmSocketError error = Caught([&] { c.call(); });
        EXPECT_EQ(error.GetCode(), c.code) << c.name;
        auto* cause = dynamic_cast<const NmError::CmIntegrityError*>(error.GetNested());
        ASSERT_NE(cause, nullptr) << c.name;
        EXPECT_EQ(cause->GetErrorCode(), 2) << c.name;
    }
    EXPECT_EQ(connection->GetMode(), 1);
    ASSERT_EQ(send(peer, "still", 5, 0), 5);
    EXPECT_EQ(connection->Read(buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "still");
    close(peer);
}

// The image-server client's reader: waits of 20 ms for readability, then
// reads at most the free part of a 30,000-byte buffer, mode 0, while another
// thread writes on the same connection.
TEST_F(StreamSocketTest, ReaderWithShortWaitsGetsAStreamIntactAlongsideAWriter) {
    TestListener server;
    ASSERT_TRUE(server.Ok());
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "127.0.0.1", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    std::string sent(250000, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 131 + i / 251);
    std::thread serverSide([&] {
        for (std::size_t at = 0; at < sent.size();) {
            const std::size_t piece = std::min<std::size_t>(7001 + at % 5000, sent.size() - at);
            const ssize_t n = send(peer, sent.data() + at, piece, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
            if (at % 3 == 0) std::this_thread::sleep_for(1ms);
        }
        // Drains what the client's writer sends, then closes.
        char sink[4096];
        std::size_t drained = 0;
        while (drained < 100 * 1000) {
            const ssize_t n = recv(peer, sink, sizeof sink, 0);
            if (n <= 0) break;
            drained += static_cast<std::size_t>(n);
        }
        shutdown(peer, SHUT_RDWR);
    });
    std::thread writer([&] {
        const std::string request(1000, 'w');
        for (int i = 0; i < 100; ++i) {
            for (std::size_t at = 0; at < request.size();) at += connection->Write(request.data() + at, int(request.size() - at), 0);
        }
    });
    std::string received;
    std::vector<char> buffer(30000);
    int used = 0;
    int waits = 0;
    try {
        while (waits < 2000) {
            bool readable = true, writable = false, failed = false;
            connection->Wait(readable, writable, failed, Ms(20));
            ++waits;
            if (!readable) continue;
            const std::int32_t got = connection->Read(buffer.data() + used, 30000 - used, 0);
            EXPECT_GT(got, 0);  // readable, so there is data or the peer has closed
            used += got;
            if (used > 20000) {  // the consumer takes the buffer's content
                received.append(buffer.data(), used);
                used = 0;
            }
        }
    } catch (const CmSocketError& error) {
        EXPECT_EQ(error.GetCode(), 12);
        ASSERT_NE(error.GetNested(), nullptr);
        EXPECT_EQ(error.GetNested()->GetMessage(), "Disconnected by other end!");
    }
    received.append(buffer.data(), used);
    writer.join();
    serverSide.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    close(peer);
}

namespace {

// Inside a namespace whose host file names localhost for both loop-backs:
// the list holds the system's answer, then IPv4, then IPv6, and a server on
// either loop-back alone is reached through "localhost".
int LocalhostWithBothLoopbacks() {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 20;
    char path[] = "/tmp/socket_test_hosts_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 21;
    const std::string hosts = "127.0.0.1 localhost\n::1 localhost\n";
    const bool written = write(fd, hosts.data(), hosts.size()) == static_cast<ssize_t>(hosts.size());
    close(fd);
    const bool mounted = written && mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    unlink(path);
    if (!mounted) return 22;

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    NmSocket::CmAddressList list;
    if (NmSocket::GetAddressInfo("localhost", "80", hints, list) != 0) return 23;
    std::vector<int> expected = SystemFamilies("localhost", AF_UNSPEC);
    for (int family : SystemFamilies("localhost", AF_INET)) expected.push_back(family);
    const std::vector<int> six = SystemFamilies("localhost", AF_INET6);
    if (six != std::vector<int>{AF_INET6}) return 24;
    expected.push_back(AF_INET6);
    if (Families(list) != expected) return 25;
    const addrinfo* last = list.Records().back();
    if (!IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(last->ai_addr)->sin6_addr)) return 26;

    for (int family : {AF_INET6, AF_INET}) {
        TestListener server(family);
        if (!server.Ok()) return 27;
        CmStreamSocketClient client;
        CmStreamSocketConnection* connection = nullptr;
        try {
            connection = client.Connect(server.Port(), "localhost", Ms(2000), nullptr);
        } catch (const NmError::CmError& error) {
            error.Print();
            return 28;
        }
        if (!connection) return 29;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        getpeername(connection->GetSocketDescriptor(), reinterpret_cast<sockaddr*>(&peer), &length);
        if (peer.ss_family != family) return 30;
    }
    return 0;
}

}  // namespace

TEST(SocketAddress, LocalhostTriesBothLoopbacksWhereTheHostFileNamesThem) {
    const int result = RunInPrivateNetwork(LocalhostWithBothLoopbacks, true);
    if (result == 10) GTEST_SKIP() << "no private namespaces allowed here";
    EXPECT_EQ(result, 0) << "failed at step " << result;
}

namespace {
void IgnoreSignal(int) {}
}  // namespace

// Signals that interrupt a wait do not start its time-out again: a wait of
// 100 ms under a signal every 10 ms still ends long before the signals do.
TEST_F(StreamSocketTest, WaitEndsOnTimeUnderSignals) {
    TestListener server;
    ASSERT_TRUE(server.Ok());
    CmStreamSocketConnection* connection = m_Client.Connect(server.Port(), "127.0.0.1", Ms(2000), nullptr);
    ASSERT_NE(connection, nullptr);
    struct sigaction action{}, old{};
    action.sa_handler = &IgnoreSignal;  // no SA_RESTART: poll sees EINTR
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    const pthread_t waiter = pthread_self();
    std::atomic<bool> waited{false};
    std::atomic<int> sent{0};
    std::thread signaller([&] {
        while (!waited && sent < 500) {  // 5 s of signals at most
            pthread_kill(waiter, SIGUSR1);
            ++sent;
            std::this_thread::sleep_for(10ms);
        }
    });
    bool readable = true, writable = false, failed = false;
    connection->Wait(readable, writable, failed, Ms(100));
    waited = true;
    signaller.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_FALSE(readable);
    EXPECT_LT(sent.load(), 500) << "the wait lasted as long as the signals";
}
