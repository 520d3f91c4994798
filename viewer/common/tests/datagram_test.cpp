/*
 * Runs the datagram buffer and the datagram socket against real kernel sockets on the loop-back
 * interface. A typical test opens a CmDatagramSocket on port 0, hands the port that Open returned
 * to a Sender, and reads the arrived bytes out of a CmDatagram. Expected failures go through
 * Caught, which turns the exception into a value whose code, message and nested cause are
 * compared. Several tests take the socket start count before a call and expect it back afterwards,
 * so nothing else may open or close sockets in between. The multicast test runs in a forked child
 * and learns the outcome from its exit status.
 */
#include "NmSocket/DatagramSocket.h"
#include "net_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

using NmSocket::CmDatagram;
using NmSocket::CmDatagramSocket;
using NmSocket::CmSocketError;
using testing::StartsWith;

namespace {

// A UDP sender bound to a loop-back address.
class Sender {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
    // filter test needs that number before anything is sent, so the socket cannot wait for the
    // implicit bind of its first sendto.
    explicit Sender(int family = AF_INET) : m_Family(family) {
        m_Fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length = TestListener::Loopback(family, 0, address);
        bind(m_Fd, reinterpret_cast<sockaddr*>(&address), length);
        // length goes in as the room available and comes out as the size used. The value left from
        // the bind is enough because the bound address has the same family.
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    }
    ~Sender() { close(m_Fd); }
    bool SendTo(unsigned short port, const std::string& bytes) const {
        sockaddr_storage address{};
        socklen_t length = TestListener::Loopback(m_Family, port, address);
        // The size is cast to the signed type so that the -1 of a failed send compares as unequal
        // and gives false.
        return sendto(m_Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), length) ==
               static_cast<ssize_t>(bytes.size());
    }
    unsigned short Port() const { return m_Port; }

private:
    int m_Family;
    int m_Fd;
    unsigned short m_Port = 0;
};

// A timeout gives 0 and a failed poll gives -1, so both read as not readable. Tests use it where a
// plain receive could block for good.
bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Asks the kernel for the port instead of trusting what Open returned, which makes it an
// independent check. sockaddr_storage has room for an address of either family.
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

// Returns a copy, so the code and the nested chain can still be examined after the handler has
// ended. Exceptions of other types pass through and fail the test. When nothing is thrown the
// failure is recorded without leaving the test, and the code -1 makes the caller's comparisons
// fail as well.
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
    // The source string also holds just 100 bytes, so a write that took the requested 150 would
    // read past its end.
    EXPECT_EQ(datagram.Write(bytes.data(), 150, 0), 100);  // capacity bounds the write
    EXPECT_EQ(datagram.GetLength(), 100);
    char buffer[60];
    // Each read goes on where the last one stopped: 60 bytes, then the 40 that are left of 100,
    // then 0 to mark the end.
    EXPECT_EQ(datagram.Read(buffer, 60, 0), 60);
    EXPECT_EQ(datagram.Read(buffer, 60, 0), 40);
    EXPECT_EQ(datagram.Read(buffer, 60, 0), 0);
}

TEST(DatagramSocket, PortZeroBindsBothFamiliesToOnePort) {
    CmDatagramSocket socket;
    // Taken after construction and before Open, so the comparison at the end covers what Open
    // starts and Close gives back.
    const int before = NmSocket::GetSocketStartCount();
    const std::uint16_t port = socket.Open(0, "", 0, false, AF_UNSPEC);
    EXPECT_NE(port, 0);
    std::list<std::int32_t> descriptors;
    socket.GetSocketDescriptors(descriptors);
    ASSERT_FALSE(descriptors.empty());
    for (int fd : descriptors) EXPECT_EQ(BoundPort(fd), port);
    // A machine with one address family yields a single descriptor and skips these checks. With
    // two there is no one descriptor to name, hence the -1.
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
    // first is already open and counted here, and it stays open to the end of the test. The count
    // must therefore return to this value, not to the one before first was opened.
    const int before = NmSocket::GetSocketStartCount();
    CmDatagramSocket second;
    // The outer error names the operation and carries code 2, while the nested one names the
    // failed step and ends in the system's text for the address being in use.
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
    // The kernel queues the datagram until it is read, so sending first lets one thread play both
    // sides without blocking.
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
    // One buffer serves both rounds, so a receive has to replace the old content: "six" followed
    // by "four" must read as "four" with length 4, not as seven bytes. The order also shows that
    // neither socket keeps the other from being served.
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
    // 100 bytes meet a capacity of 50. The receive reports code 12 with EMSGSIZE as its cause and
    // leaves the length at 0, so no caller can mistake the first 50 bytes for a whole datagram.
    const CmSocketError error = Caught([&] { socket.ReceiveDatagram(datagram, nullptr); });
    EXPECT_EQ(error.GetCode(), 12);
    EXPECT_EQ(error.GetMessage(), "Error receiving datagram!");
    auto* nested = dynamic_cast<const NmError::CmSystemError*>(error.GetNested());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetCode(), EMSGSIZE);
    EXPECT_EQ(datagram.GetLength(), 0);
    // The next datagram is received normally.
    ASSERT_TRUE(sender.SendTo(port, "ok"));
    // This also shows that the refused datagram was taken off the queue; otherwise the same 100
    // bytes would fail here again.
    ASSERT_TRUE(socket.ReceiveDatagram(datagram, nullptr));
    EXPECT_EQ(datagram.GetLength(), 2);
}

TEST(DatagramSocket, FilterKeepsTheSendersFamilyAndOnlyItsDatagrams) {
    Sender allowed, other;
    CmDatagramSocket socket;
    // The open asks for both families, but an IPv4 filter address leaves the IPv6 socket without a
    // purpose, so one descriptor remains.
    const std::uint16_t port = socket.Open(0, "127.0.0.1", allowed.Port(), false, AF_UNSPEC);
    const int fd = socket.GetSocketDescriptor();
    ASSERT_NE(fd, -1);  // only the IPv4 socket is left
    EXPECT_EQ(FamilyOf(fd), AF_INET);
    ASSERT_TRUE(other.SendTo(port, "stranger"));
    // Both senders share the loop-back address and differ in port alone, so the filter must
    // compare the port too. The stranger's datagram must not even be queued, which is why poll is
    // asked and not ReceiveDatagram.
    EXPECT_FALSE(Readable(fd, 100));
    ASSERT_TRUE(allowed.SendTo(port, "friend"));
    CmDatagram datagram(100);
    ASSERT_TRUE(socket.ReceiveDatagram(datagram, nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(datagram.GetBuffer()), datagram.GetLength()), "friend");
}

TEST(DatagramSocket, FilterThatFitsNoFamilyFailsTheOpen) {
    CmDatagramSocket socket;
    const int before = NmSocket::GetSocketStartCount();
    // An IPv6 filter address cannot be resolved for a socket restricted to IPv4, so Open fails as
    // a whole and undoes what it had started.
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
    // The group must be given as a numeric address; a host name already fails in the address
    // lookup, before membership is touched.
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
    // Linux doubles the requested size for its own bookkeeping and reports the doubled value, so
    // the check is a lower bound and not an equality.
    EXPECT_GE(size, 200000);
}

// Joins a group and receives its own datagram, inside a network namespace
// of its own with only the loop-back interface: nothing leaves the machine.
static int MulticastRoundTripInPrivateNetwork() {
    // Each step that can fail has its own return value, from 10 to 18, which becomes the child's
    // exit status. Only 10 means that the environment forbids the test; the others are failures.
    if (unshare(CLONE_NEWNET) != 0) return 10;
    // A new network namespace starts with its loop-back interface down and without routes, so a
    // multicast send would have nowhere to go.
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
    // The leading :: is needed because the local variable named socket hides the system function.
    int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(port);
    inet_pton(AF_INET, "239.255.42.7", &group.sin_addr);
    if (sendto(out, "live", 4, 0, reinterpret_cast<sockaddr*>(&group), sizeof group) != 4) return 14;
    // Waiting at most two seconds turns a lost datagram into status 15; going straight to the
    // receive could hang the child and the waiting parent.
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
    // unshare changes the process that calls it, so it runs in a child and the other tests keep
    // their network. _exit ends the child without running the exit handlers or flushing the output
    // buffers copied from the parent.
    if (child == 0) _exit(MulticastRoundTripInPrivateNetwork());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no private network namespace allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}
