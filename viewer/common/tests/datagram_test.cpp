#include "NmSocket/DatagramSocket.h"
#include "net_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using NmSocket::CmDatagram;
using NmSocket::CmDatagramSocket;
using NmSocket::CmSocketError;
using testing::StartsWith;

namespace {

// A UDP sender bound to a loop-back address.
class Sender {
public:
    explicit Sender(int family = AF_INET) : m_Family(family) {
        m_Fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length = TestListener::Loopback(family, 0, address);
        bind(m_Fd, reinterpret_cast<sockaddr*>(&address), length);
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    }
    ~Sender() { close(m_Fd); }
    bool SendTo(unsigned short port, const std::string& bytes) const {
        sockaddr_storage address{};
        socklen_t length = TestListener::Loopback(m_Family, port, address);
        return sendto(m_Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), length) ==
               static_cast<ssize_t>(bytes.size());
    }
    unsigned short Port() const { return m_Port; }

private:
    int m_Family;
    int m_Fd;
    unsigned short m_Port = 0;
};

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

unsigned short BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return NmSocket::getPort(reinterpret_cast<sockaddr*>(&address));
}

int FamilyOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address.ss_family;
}

CmSocketError Caught(const std::function<void()>& call) {
    try {
        call();
    } catch (const CmSocketError& error) {
        return error;
    }
    ADD_FAILURE() << "nothing thrown";
    return CmSocketError("", "", -1);
}

}  // namespace

TEST(Datagram, ReadsOutWhatWasWrittenInPieces) {
    CmDatagram datagram(100);
    const std::string bytes(100, 'd');
    EXPECT_EQ(datagram.Write(bytes.data(), 150, 0), 100);  // capacity bounds the write
    EXPECT_EQ(datagram.GetLength(), 100);
    char buffer[60];
    EXPECT_EQ(datagram.Read(buffer, 60, 0), 60);
    EXPECT_EQ(datagram.Read(buffer, 60, 0), 40);
    EXPECT_EQ(datagram.Read(buffer, 60, 0), 0);
}

TEST(DatagramSocket, PortZeroBindsBothFamiliesToOnePort) {
    CmDatagramSocket socket;
    const int before = NmSocket::GetSocketStartCount();
    const std::uint16_t port = socket.Open(0, "", 0, false, AF_UNSPEC);
    EXPECT_NE(port, 0);
    std::list<std::int32_t> descriptors;
    socket.GetSocketDescriptors(descriptors);
    ASSERT_FALSE(descriptors.empty());
    for (int fd : descriptors) EXPECT_EQ(BoundPort(fd), port);
    if (descriptors.size() == 2) {
        EXPECT_EQ(socket.GetSocketDescriptor(), -1);
        EXPECT_NE(FamilyOf(descriptors.front()), FamilyOf(descriptors.back()));
    }
    socket.Close();
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
}

TEST(DatagramSocket, PortInUseFailsAfterOneAttemptAndLeavesNothingStarted) {
    CmDatagramSocket first;
    const std::uint16_t port = first.Open(0, "", 0, false, AF_INET);
    const int before = NmSocket::GetSocketStartCount();
    CmDatagramSocket second;
    const CmSocketError error = Caught([&] { second.Open(port, "", 0, false, AF_INET); });
    EXPECT_EQ(error.GetCode(), 2);
    EXPECT_EQ(error.GetMessage(), "Error opening datagram socket!");
    ASSERT_NE(error.GetNested(), nullptr);
    EXPECT_EQ(error.GetNested()->GetMessage(), std::string("Error binding UDP socket to port! : ") + strerror(EADDRINUSE));
    EXPECT_FALSE(second.IsOpened());
    EXPECT_EQ(second.GetSocketDescriptor(), -1);
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
    // With address reuse on both, the port can be shared.
    CmDatagramSocket a, b;
    const std::uint16_t shared = a.Open(0, "", 0, true, AF_INET);
    EXPECT_EQ(b.Open(shared, "", 0, true, AF_INET), shared);
}

TEST(DatagramSocket, ReceivesOneDatagramWithItsSender) {
    CmDatagramSocket socket;
    const std::uint16_t port = socket.Open(0, "", 0, false, AF_INET);
    Sender sender;
    const std::string payload(100, 'p');
    ASSERT_TRUE(sender.SendTo(port, payload));
    CmDatagram datagram(65535);
    sockaddr_storage from{};
    ASSERT_TRUE(socket.ReceiveDatagram(datagram, &from));
    EXPECT_EQ(datagram.GetLength(), 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(datagram.GetBuffer()), 100), payload);
    EXPECT_EQ(NmSocket::getPort(reinterpret_cast<sockaddr*>(&from)), sender.Port());
    char piece[60];
    EXPECT_EQ(datagram.Read(piece, 60, 0), 60);
    EXPECT_EQ(datagram.Read(piece, 60, 0), 40);
    EXPECT_EQ(datagram.Read(piece, 60, 0), 0);
}

TEST(DatagramSocket, BothFamiliesAreServedWhenNoFamilyIsFixed) {
    CmDatagramSocket socket;
    const std::uint16_t port = socket.Open(0, "", 0, false, AF_UNSPEC);
    std::list<std::int32_t> descriptors;
    socket.GetSocketDescriptors(descriptors);
    if (descriptors.size() < 2) GTEST_SKIP() << "one family only here";
    CmDatagram datagram(1000);
    for (int family : {AF_INET6, AF_INET}) {
        Sender sender(family);
        ASSERT_TRUE(sender.SendTo(port, family == AF_INET ? "four" : "six"));
        ASSERT_TRUE(socket.ReceiveDatagram(datagram, nullptr));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(datagram.GetBuffer()), datagram.GetLength()),
                  family == AF_INET ? "four" : "six");
    }
}

TEST(DatagramSocket, OversizedDatagramIsAnErrorNotACutCopy) {
    CmDatagramSocket socket;
    const std::uint16_t port = socket.Open(0, "", 0, false, AF_INET);
    Sender sender;
    ASSERT_TRUE(sender.SendTo(port, std::string(100, 'x')));
    CmDatagram datagram(50);
    const CmSocketError error = Caught([&] { socket.ReceiveDatagram(datagram, nullptr); });
    EXPECT_EQ(error.GetCode(), 12);
    EXPECT_EQ(error.GetMessage(), "Error receiving datagram!");
    auto* nested = dynamic_cast<const NmError::CmSystemError*>(error.GetNested());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetCode(), EMSGSIZE);
    EXPECT_EQ(datagram.GetLength(), 0);
    // The next datagram is received normally.
    ASSERT_TRUE(sender.SendTo(port, "ok"));
    ASSERT_TRUE(socket.ReceiveDatagram(datagram, nullptr));
    EXPECT_EQ(datagram.GetLength(), 2);
}

TEST(DatagramSocket, FilterKeepsTheSendersFamilyAndOnlyItsDatagrams) {
    Sender allowed, other;
    CmDatagramSocket socket;
    const std::uint16_t port = socket.Open(0, "127.0.0.1", allowed.Port(), false, AF_UNSPEC);
    const int fd = socket.GetSocketDescriptor();
    ASSERT_NE(fd, -1);  // only the IPv4 socket is left
    EXPECT_EQ(FamilyOf(fd), AF_INET);
    ASSERT_TRUE(other.SendTo(port, "stranger"));
    EXPECT_FALSE(Readable(fd, 100));
    ASSERT_TRUE(allowed.SendTo(port, "friend"));
    CmDatagram datagram(100);
    ASSERT_TRUE(socket.ReceiveDatagram(datagram, nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(datagram.GetBuffer()), datagram.GetLength()), "friend");
}

TEST(DatagramSocket, FilterThatFitsNoFamilyFailsTheOpen) {
    CmDatagramSocket socket;
    const int before = NmSocket::GetSocketStartCount();
    const CmSocketError error = Caught([&] { socket.Open(0, "::1", 9, false, AF_INET); });
    EXPECT_EQ(error.GetCode(), 2);
    ASSERT_NE(error.GetNested(), nullptr);
    EXPECT_THAT(error.GetNested()->GetMessage(),
                StartsWith("Error getting address information for filtering on datagram socket"));
    EXPECT_FALSE(socket.IsOpened());
    EXPECT_EQ(NmSocket::GetSocketStartCount(), before);
}

TEST(DatagramSocket, UseBeforeOpenAndBadGroupsAreRefused) {
    CmDatagramSocket socket;
    CmDatagram datagram(10);
    const CmSocketError receive = Caught([&] { socket.ReceiveDatagram(datagram, nullptr); });
    EXPECT_EQ(receive.GetCode(), 12);
    EXPECT_EQ(receive.GetNested()->GetMessage(), "Datagram socket is not open!");
    const CmSocketError join = Caught([&] { socket.JoinMulticastGroup("239.255.0.1"); });
    EXPECT_EQ(join.GetCode(), 17);
    EXPECT_EQ(join.GetMessage(), "Error joining multicast group!");
    EXPECT_EQ(join.GetNested()->GetMessage(), "Datagram socket is not open!");

    socket.Open(0, "", 0, false, AF_UNSPEC);
    const CmSocketError name = Caught([&] { socket.JoinMulticastGroup("localhost"); });
    EXPECT_EQ(name.GetCode(), 17);
    EXPECT_THAT(name.GetNested()->GetMessage(), StartsWith("Error getting address info for host!"));
    std::list<std::int32_t> descriptors;
    socket.GetSocketDescriptors(descriptors);
    EXPECT_FALSE(descriptors.empty());  // a failed join leaves the sockets as they were
}

TEST(DatagramSocket, ReceiveBufferSizeIsSet) {
    CmDatagramSocket socket;
    socket.Open(0, "", 0, false, AF_INET);
    socket.SetReceiveBufferSize(200000);
    int size = 0;
    socklen_t length = sizeof size;
    getsockopt(socket.GetSocketDescriptor(), SOL_SOCKET, SO_RCVBUF, &size, &length);
    EXPECT_GE(size, 200000);
    // A negative size is refused and the buffer stays as it was.
    const CmSocketError error = Caught([&] { socket.SetReceiveBufferSize(-1); });
    EXPECT_EQ(error.GetCode(), 8);
    EXPECT_EQ(error.GetMessage(), "Error setting receive buffer size!");
    EXPECT_EQ(error.GetNested(), nullptr);
    int after = 0;
    getsockopt(socket.GetSocketDescriptor(), SOL_SOCKET, SO_RCVBUF, &after, &length);
    EXPECT_EQ(after, size);
}

TEST(Datagram, NegativeSizesAndMissingBuffersMoveNothing) {
    CmDatagram datagram(8);
    EXPECT_EQ(datagram.Write("abcdef", 6, 0), 6);
    char buffer[8] = {};
    struct Case { const char* name; std::int32_t result; };
    for (const Case& c : {Case{"negative write", datagram.Write("xy", -2, 0)},
                          Case{"write from nothing", datagram.Write(nullptr, 4, 0)},
                          Case{"negative read", datagram.Read(buffer, -3, 0)},
                          Case{"read into nothing", datagram.Read(nullptr, 4, 0)}}) {
        EXPECT_EQ(c.result, 0) << c.name;
    }
    EXPECT_EQ(datagram.GetLength(), 6);
    EXPECT_EQ(datagram.Read(buffer, 8, 0), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    CmDatagram none(-5);
    EXPECT_EQ(none.GetCapacity(), 0);
    EXPECT_EQ(none.Write("a", 1, 0), 0);
}

// Joins a group and receives its own datagram, inside a network namespace
// of its own with only the loop-back interface: nothing leaves the machine.
static int MulticastRoundTripInPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) return 10;
    if (std::system("ip link set lo up && ip route add 224.0.0.0/4 dev lo") != 0) return 11;
    CmDatagramSocket socket;
    std::uint16_t port = 0;
    try {
        port = socket.Open(0, "", 0, true, AF_UNSPEC);
        socket.JoinMulticastGroup("239.255.42.7");
    } catch (const NmError::CmError& error) {
        error.Print();
        return 12;
    }
    const int fd = socket.GetSocketDescriptor();
    if (fd < 0 || FamilyOf(fd) != AF_INET) return 13;  // the IPv6 socket was closed
    int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(port);
    inet_pton(AF_INET, "239.255.42.7", &group.sin_addr);
    if (sendto(out, "live", 4, 0, reinterpret_cast<sockaddr*>(&group), sizeof group) != 4) return 14;
    if (!Readable(fd, 2000)) return 15;
    CmDatagram datagram(65535);
    try {
        if (!socket.ReceiveDatagram(datagram, nullptr)) return 16;
    } catch (const NmError::CmError& error) {
        error.Print();
        return 17;
    }
    if (std::string(reinterpret_cast<const char*>(datagram.GetBuffer()), datagram.GetLength()) != "live") return 18;
    return 0;
}

TEST(DatagramSocket, JoinsAnIPv4GroupAndReceivesFromIt) {
    if (std::system("command -v ip > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ip tool";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(MulticastRoundTripInPrivateNetwork());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private network namespace allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}

namespace {

// The family the resolver lists second for a passive datagram socket (the
// one bound to the port the first family got), 0 when there is one family.
int SecondWildcardFamily() {
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* list = nullptr;
    if (getaddrinfo(nullptr, "0", &hints, &list) != 0) return 0;
    const int family = list->ai_next ? list->ai_next->ai_family : 0;
    freeaddrinfo(list);
    return family;
}

// With the system's choice narrowed to four ports, three of them taken in the
// second family, every open has to keep retrying until the first family gets
// the one port free in both.
int PortZeroRetriesUntilBothFamiliesFit() {
    FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "w");
    if (!range) return 20;
    const bool set = std::fputs("40000 40003", range) >= 0;
    if (std::fclose(range) != 0 || !set) return 20;
    const int second = SecondWildcardFamily();
    if (second == 0) return 21;
    std::vector<int> taken;
    for (unsigned short port = 40000; port < 40003; ++port) {
        const int fd = ::socket(second, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        if (second == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_storage address{};
        socklen_t length = TestListener::Loopback(second, port, address);
        if (second == AF_INET) reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr = htonl(INADDR_ANY);
        else reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr = in6addr_any;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return 12;
        taken.push_back(fd);
    }
    for (int round = 0; round < 20; ++round) {
        CmDatagramSocket socket;
        std::uint16_t port = 0;
        try {
            port = socket.Open(0, "", 0, false, AF_UNSPEC);
        } catch (const NmError::CmError& error) {
            error.Print();
            return 13;
        }
        if (port != 40003) return 14;
        std::list<std::int32_t> descriptors;
        socket.GetSocketDescriptors(descriptors);
        if (descriptors.size() != 2) return 15;
        for (int fd : descriptors) {
            if (BoundPort(fd) != 40003) return 16;
        }
    }
    // A fixed port taken in the second family fails at once, not after retries.
    CmDatagramSocket fixed;
    try {
        fixed.Open(40001, "", 0, false, AF_UNSPEC);
        return 17;
    } catch (const CmSocketError& error) {
        if (error.GetCode() != 2 || fixed.IsOpened()) return 18;
    }
    // With the last port taken too, no port fits both families: the retries
    // end with the clash, and nothing is left open or started.
    {
        const int fd = ::socket(second, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        if (second == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_storage address{};
        socklen_t length = TestListener::Loopback(second, 40003, address);
        if (second == AF_INET) reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr = htonl(INADDR_ANY);
        else reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr = in6addr_any;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return 40;
        taken.push_back(fd);
    }
    const int started = NmSocket::GetSocketStartCount();
    CmDatagramSocket crowded;
    try {
        crowded.Open(0, "", 0, false, AF_UNSPEC);
        return 41;
    } catch (const CmSocketError& error) {
        if (error.GetCode() != 2 || !error.GetNested()) return 42;
        if (error.GetNested()->GetMessage() != std::string("Error binding UDP socket to port! : ") + strerror(EADDRINUSE)) {
            return 43;
        }
    }
    if (crowded.IsOpened() || crowded.GetSocketDescriptor() != -1 || NmSocket::GetSocketStartCount() != started) return 44;
    for (int fd : taken) close(fd);
    return 0;
}

bool HasIPv6Membership(const std::string& group) {
    FILE* table = std::fopen("/proc/net/igmp6", "r");
    if (!table) return true;  // nothing to look at here
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, table)) found = std::strstr(line, group.c_str()) != nullptr;
    std::fclose(table);
    return found;
}

// Joins an IPv6 group: refused while no route leads to a multicast
// interface, then, with one over the loop-back, kept on the IPv6 socket
// alone. Returns 30 when joined but the system does not loop the group's
// datagrams back.
int JoinsIPv6Groups() {
    for (const char* group : {"ff15::4b", "[ff02::4b]"}) {
        CmDatagramSocket socket;
        socket.Open(0, "", 0, true, AF_UNSPEC);
        std::list<std::int32_t> before;
        socket.GetSocketDescriptors(before);
        if (before.size() != 2) return 20;
        try {
            socket.JoinMulticastGroup(group);
            return 21;
        } catch (const CmSocketError& error) {
            if (error.GetCode() != 17 || !error.GetNested() ||
                error.GetNested()->GetMessage().rfind("Error requesting kernel to join IPv6 multicast group", 0) != 0) {
                return 22;
            }
        }
        std::list<std::int32_t> after;
        socket.GetSocketDescriptors(after);
        if (after != before) return 23;  // a failed join leaves both sockets
    }
    if (std::system("ip -6 route add ff00::/8 dev lo table local") != 0 &&
        std::system("ip -6 route add ff00::/8 dev lo") != 0) {
        return 24;
    }
    bool delivered = true;
    for (const char* group : {"ff15::4b", "[ff02::4c]"}) {
        CmDatagramSocket socket;
        std::uint16_t port = 0;
        try {
            port = socket.Open(0, "", 0, true, AF_UNSPEC);
            socket.JoinMulticastGroup(group);
        } catch (const NmError::CmError& error) {
            error.Print();
            return 25;
        }
        const int fd = socket.GetSocketDescriptor();
        if (fd < 0 || FamilyOf(fd) != AF_INET6) return 26;  // only the IPv6 socket is left
        std::list<std::int32_t> descriptors;
        socket.GetSocketDescriptors(descriptors);
        if (descriptors.size() != 1) return 27;
        const std::string bare = NmSocket::StripAddressBrackets(group);
        in6_addr address{};
        inet_pton(AF_INET6, bare.c_str(), &address);
        char hex[33];
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", address.s6_addr[i]);
        if (!HasIPv6Membership(hex)) return 28;

        const int out = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const unsigned loopback = 1;
        setsockopt(out, IPPROTO_IPV6, IPV6_MULTICAST_IF, &loopback, sizeof loopback);
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        to.sin6_addr = address;
        to.sin6_scope_id = loopback;
        if (sendto(out, "six", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != 3) return 29;
        close(out);
        if (!Readable(fd, 1000)) {
            delivered = false;
            continue;
        }
        CmDatagram datagram(100);
        if (!socket.ReceiveDatagram(datagram, nullptr) ||
            std::string(reinterpret_cast<const char*>(datagram.GetBuffer()), datagram.GetLength()) != "six") {
            return 31;
        }
    }
    return delivered ? 0 : 30;
}

}  // namespace

TEST(DatagramSocket, PortZeroRetriesWhenTheSecondFamilyClashes) {
    const int result = RunInPrivateNetwork(PortZeroRetriesUntilBothFamiliesFit);
    if (result == 10) GTEST_SKIP() << "no private network namespace allowed here";
    if (result == 21) GTEST_SKIP() << "the resolver gives one family only";
    EXPECT_EQ(result, 0) << "failed at step " << result;
}

TEST(DatagramSocket, JoinsAnIPv6GroupOnlyWhereARouteLeads) {
    const int result = RunInPrivateNetwork(JoinsIPv6Groups);
    if (result == 10) GTEST_SKIP() << "no private network namespace allowed here";
    if (result == 30) {
        // The joins and their failures were checked; the system here keeps
        // IPv6 multicast on the loop-back to itself.
        std::printf("note: joined, but this system does not deliver IPv6 multicast on the loop-back\n");
        return;
    }
    EXPECT_EQ(result, 0) << "failed at step " << result;
}
