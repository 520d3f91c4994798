// Platform half of the datagram socket, over BSD sockets.
#include "NmSocket/DatagramSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace NmSocket {

// ---- datagram buffer ----

CmDatagram::CmDatagram(int capacity) : m_Buffer(static_cast<std::size_t>(std::max(capacity, 0))) {}

// Copies from the read position up to the stored length and moves on. With 10 bytes stored and 7
// read, asking for 8 gives 3, and the next call gives 0. A negative size also gives 0. The mode is
// ignored, since a buffer has nothing to wait for.
std::int32_t CmDatagram::Read(void* buffer, int size, int) {
    const std::int32_t count = std::max(0, std::min(size, m_Length - m_ReadPosition));
    if (count > 0) std::memcpy(buffer, m_Buffer.data() + m_ReadPosition, static_cast<std::size_t>(count));
    m_ReadPosition += count;
    return count;
}

// Writes only what still fits: with capacity 16 and 12 bytes written, a write of 10 stores 4 and
// returns 4, so callers must check the count. The length only grows here; writing 5 bytes over a
// received datagram of 20 leaves the length at 20.
std::int32_t CmDatagram::Write(const void* data, int size, int) {
    const std::int32_t count = std::max(0, std::min(size, GetCapacity() - m_WritePosition));
    if (count > 0) std::memcpy(m_Buffer.data() + m_WritePosition, data, static_cast<std::size_t>(count));
    m_WritePosition += count;
    m_Length = std::max(m_Length, m_WritePosition);
    return count;
}

// For bytes put straight into the buffer, as ReceiveDatagram does. Both positions go back to the
// start, so the next Read begins with the first byte of the new datagram.
void CmDatagram::SetReceived(std::int32_t length) {
    m_Length = length;
    m_ReadPosition = 0;
    m_WritePosition = 0;
}

// ---- socket ----

namespace {

// Expects the host without brackets, as inet_pton does not accept them; Open strips them before
// the filter gets here. An empty host is not numeric.
bool IsNumericHost(const std::string& host) {
    unsigned char ip[16];
    return inet_pton(AF_INET, host.c_str(), ip) == 1 || inet_pton(AF_INET6, host.c_str(), ip) == 1;
}

// An error built before the socket goes, so it carries the failed call's number.
[[noreturn]] void ThrowAfterClosing(int& fd, NmError::CmSystemError error) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    close(fd);
    // fd refers to the slot in m_Sockets, so the later CloseSlots sees -1 and does not close the
    // same number a second time.
    fd = -1;
    throw error;
}

}  // namespace

// DeinitializeSockets can throw, and an exception must not leave a destructor.
CmDatagramSocket::~CmDatagramSocket() {
    try {
        Close();
    } catch (const NmError::CmError&) {
    }
}

// Leaves m_Opened alone. A failed filter or a join can close one slot while the socket as a whole
// stays open, so the other methods must test each slot for -1 themselves.
void CmDatagramSocket::CloseSlot(int slot) {
    if (m_Sockets[slot] < 0) return;
    const int flags = fcntl(m_Sockets[slot], F_GETFL);
    if (flags >= 0) fcntl(m_Sockets[slot], F_SETFL, flags & ~O_NONBLOCK);
    close(m_Sockets[slot]);
    m_Sockets[slot] = -1;
}

// Does not touch the start count; the matching DeinitializeSockets belongs to the callers that
// made the start.
void CmDatagramSocket::CloseSlots() {
    CloseSlot(0);
    CloseSlot(1);
    m_Opened = false;
}

void CmDatagramSocket::Close() {
    // CloseSlots clears m_Opened, so a second Close stops here and does not lower the start count
    // twice.
    if (!m_Opened) return;
    CloseSlots();
    DeinitializeSockets();
}

std::int32_t CmDatagramSocket::GetSocketDescriptor() {
    const bool first = m_Sockets[0] >= 0, second = m_Sockets[1] >= 0;
    // Equal means both open or both closed, and neither case has a single descriptor to give.
    // Slots {5, -1} give 5, slots {5, 6} give -1.
    if (first == second) return -1;
    return first ? m_Sockets[0] : m_Sockets[1];
}

void CmDatagramSocket::GetSocketDescriptors(std::list<std::int32_t>& descriptors) {
    descriptors.clear();
    for (int fd : m_Sockets) {
        if (fd >= 0) descriptors.push_back(fd);
    }
}

std::uint16_t CmDatagramSocket::Open(std::uint16_t port, const std::string& rawFilterHost, std::uint16_t filterPort,
                                     bool reuse, int family) {
    const std::string location = NM_LOCATION("NmSocket::CmDatagramSocket::Open");
    const std::string filterHost = StripAddressBrackets(rawFilterHost);
    bool started = false;
    try {
        if (!m_Opened) {
            InitializeSockets();
            started = true;
            m_RequestedFamily = family;
            m_Filtered = false;
            // With port 0 the system picks a number for the first socket and the second family has
            // to bind the same one. If it gets 50000 and 50000 is taken in the other family, both
            // sockets are dropped and another number is tried; port is still 0 here because it is
            // assigned on success only. A fixed port would meet the same conflict again, so it
            // gets one attempt.
            const int attempts = port == 0 ? 1000 : 1;
            for (int attempt = 1;; ++attempt) {
                try {
                    port = CreateDatagramSocket(port, reuse, family);
                    break;
                } catch (const NmError::CmError& error) {
                    if (attempt >= attempts) throw NmError::CmError(error);
                }
            }
        }
        // Either a host or a port is enough to ask for a filter. ApplyFilter relies on at least
        // one of them being set, because the resolver refuses a lookup with neither.
        if (m_Opened && !m_Filtered && (filterPort != 0 || !filterHost.empty())) ApplyFilter(filterHost, filterPort);
        return port;
    } catch (const NmError::CmError& error) {
        CloseSlots();
        if (started) {
            // A failure to stop must not replace the error that made the open fail, which is the
            // one reported below.
            try {
                DeinitializeSockets();
            } catch (const NmError::CmError&) {
            }
        }
        throw CmSocketError(location, "Error opening datagram socket!", 2, error);
    }
}

// Opens one socket for each of the first two resolved records, normally one per family when the
// family is unspecified. It is all or nothing: m_Opened is set only after each of them is bound.
std::uint16_t CmDatagramSocket::CreateDatagramSocket(std::uint16_t port, bool reuse, int family) {
    const std::string location = NM_LOCATION("NmSocket::CmDatagramSocket::CreateDatagramSocket");
    addrinfo hints{};
    // Passive with a null host yields the wildcard addresses, so the sockets receive on every
    // local interface.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    m_Sockets[0] = m_Sockets[1] = -1;
    CmAddressList list;
    const std::string service = std::to_string(port);
    const int status = GetAddressInfo(nullptr, service.c_str(), hints, list);
    if (status != 0) throw NmError::CmSystemError(location, "Error getting address info for host!", status, gai_strerror(status));
    const std::vector<const addrinfo*> records = list.Records();
    try {
        for (std::size_t slot = 0; slot < records.size() && slot < 2; ++slot) {
            // The port is carried from slot to slot: a request for 0 turns into the number chosen
            // for slot 0, and slot 1 is then bound to that same number.
            port = DoOpen(*records[slot], static_cast<int>(slot), port, reuse);
        }
    } catch (...) {
        // When slot 1 fails, slot 0 is already bound and would keep its port busy for the next
        // attempt.
        CloseSlots();
        throw;
    }
    m_Opened = true;
    return port;
}

std::uint16_t CmDatagramSocket::DoOpen(const addrinfo& address, int slot, std::uint16_t port, bool reuse) {
    const std::string location = NM_LOCATION("NmSocket::CmDatagramSocket::DoOpen");
    int& fd = m_Sockets[slot];
    fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) throw NmError::CmSystemError(location, "Error creating new UDP socket!");
    // JoinMulticastGroup uses this to match a group address to the socket of its family.
    m_Families[slot] = address.ai_family;
    const int one = 1;
    // Must come before bind, which is where the port conflict is decided.
    if (reuse && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        ThrowAfterClosing(fd, NmError::CmSystemError(location, "Error enabling mutiple sockets to use the same port number"));
    }
    // One socket per family: the IPv6 one must not take the IPv4 port too.
    if (address.ai_family == AF_INET6 && setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) {
        ThrowAfterClosing(fd, NmError::CmSystemError(location, "Error binding UDP socket to port!"));
    }
    sockaddr_storage bound{};
    // The record is read-only and may hold another port than the one wanted: it was resolved for
    // port 0, while slot 1 needs the number slot 0 received. The port is therefore patched in a
    // copy.
    std::memcpy(&bound, address.ai_addr, std::min<std::size_t>(address.ai_addrlen, sizeof bound));
    if (address.ai_family == AF_INET) reinterpret_cast<sockaddr_in*>(&bound)->sin_port = htons(port);
    else reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&bound), address.ai_addrlen) != 0) {
        ThrowAfterClosing(fd, NmError::CmSystemError(location, "Error binding UDP socket to port!"));
    }
    if (port == 0) {
        socklen_t length = sizeof bound;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            // The descriptor stays in its slot here; CreateDatagramSocket closes it when the
            // exception passes through.
            throw NmError::CmSystemError(location, "Error getting socket name!");
        }
        port = getPort(reinterpret_cast<const sockaddr*>(&bound));
    }
    return port;
}

// Connecting a datagram socket makes the system deliver only what comes from that peer. A slot
// that cannot be connected is closed, as it would go on receiving from anyone. One connected slot
// is enough: for an IPv4 literal the IPv4 socket connects, the IPv6 lookup fails and that socket
// goes.
void CmDatagramSocket::ApplyFilter(const std::string& host, std::uint16_t port) {
    const std::string location = NM_LOCATION("NmSocket::CmDatagramSocket::Open");
    std::unique_ptr<NmError::CmError> kept;
    for (int slot = 0; slot < 2; ++slot) {
        if (m_Sockets[slot] < 0) continue;
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (getsockname(m_Sockets[slot], reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            kept = std::make_unique<NmError::CmSystemError>(location,
                                                            "Error retrieving socket name for filtering on datagram socket");
            CloseSlot(slot);
            continue;
        }
        addrinfo hints{};
        // The peer is looked up in the socket's own family, since a socket cannot connect to an
        // address of the other one.
        hints.ai_family = bound.ss_family;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
        // Literals never go to the name service, whichever family they are.
        if (IsNumericHost(host)) hints.ai_flags = AI_NUMERICHOST;
        CmAddressList list;
        const std::string service = port ? std::to_string(port) : std::string();
        // Without a host the resolver gives the loop-back address, so a filter on a port alone
        // accepts local senders only. An empty service becomes null inside GetAddressInfo.
        const int status = GetAddressInfo(host.empty() ? nullptr : host.c_str(), service.c_str(), hints, list);
        const std::vector<const addrinfo*> records = list.Records();
        if (status != 0 || records.empty()) {
            kept = std::make_unique<NmError::CmSystemError>(
                location, "Error getting address information for filtering on datagram socket", status,
                status ? gai_strerror(status) : "");
            CloseSlot(slot);
            continue;
        }
        if (connect(m_Sockets[slot], records[0]->ai_addr, records[0]->ai_addrlen) != 0) {
            kept = std::make_unique<NmError::CmSystemError>(location, "Error connecting for filtering on datagram socket");
            CloseSlot(slot);
            continue;
        }
        m_Filtered = true;
    }
    if (m_Filtered) return;
    // The error of the last slot that failed; errors are dropped when the other slot could be
    // connected.
    if (kept) throw NmError::CmError(*kept);
    // Each failing slot leaves an error in kept, so this is reached only when no slot was open to
    // begin with.
    throw CmSocketError(location, "Unexpected error filtering on datagram socket", 7);
}

// Applies to each open socket and stops at the first failure, so slot 0 may already have the new
// size when slot 1 is refused.
void CmDatagramSocket::SetReceiveBufferSize(int size) {
    for (int fd : m_Sockets) {
        if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
            throw CmSocketError(NM_LOCATION("NmSocket::CmDatagramSocket::SetReceiveBufferSize"),
                                "Error setting receive buffer size!", 8);
        }
    }
}

void CmDatagramSocket::JoinMulticastGroup(const std::string& rawGroup) {
    const std::string location = NM_LOCATION("NmSocket::CmDatagramSocket::JoinMulticastGroup");
    try {
        if (!m_Opened) throw NmError::CmError(location, "Datagram socket is not open!");
        const std::string group = StripAddressBrackets(rawGroup);
        addrinfo hints{};
        hints.ai_flags = AI_NUMERICHOST;
        // Uses the family given to Open: on a socket opened for one family, a group of the other
        // fails in the lookup.
        hints.ai_family = m_RequestedFamily;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
        CmAddressList list;
        const int status = GetAddressInfo(group.c_str(), nullptr, hints, list);
        if (status != 0) {
            throw NmError::CmSystemError(location, "Error getting address info for host!", status, gai_strerror(status));
        }
        std::unique_ptr<NmError::CmError> kept;
        for (const addrinfo* record : list.Records()) {
            for (int slot = 0; slot < 2; ++slot) {
                if (m_Sockets[slot] < 0 || m_Families[slot] != record->ai_family) continue;
                int rc;
                if (record->ai_family == AF_INET) {
                    ip_mreq request{};
                    request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(record->ai_addr)->sin_addr;
                    // Leaves the choice of the interface to the system, as the index 0 does for
                    // IPv6 below.
                    request.imr_interface.s_addr = htonl(INADDR_ANY);
                    rc = setsockopt(m_Sockets[slot], IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
                    if (rc != 0) {
                        kept = std::make_unique<NmError::CmSystemError>(
                            location, "Error requesting kernel to join IPv4 multicast group");
                    }
                } else {
                    ipv6_mreq request{};
                    request.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(record->ai_addr)->sin6_addr;
                    request.ipv6mr_interface = 0;
                    rc = setsockopt(m_Sockets[slot], IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request);
                    if (rc != 0) {
                        kept = std::make_unique<NmError::CmSystemError>(
                            location, "Error requesting kernel to join IPv6 multicast group");
                    }
                }
                if (rc == 0) {
                    // A group has one family, so the other socket could only bring unrelated
                    // datagrams. With one slot left, GetSocketDescriptor has a single descriptor
                    // to return.
                    CloseSlot(1 - slot);
                    return;
                }
            }
        }
        if (kept) throw NmError::CmError(*kept);
        // Reached when no open socket has the family of the group, so no join was even attempted.
        throw CmSocketError(location, "Unexpected error joining specified multicast group", 17);
    } catch (const NmError::CmError& error) {
        throw CmSocketError(location, "Error joining multicast group!", 17, error);
    }
}

bool CmDatagramSocket::ReceiveDatagram(CmDatagram& datagram, sockaddr_storage* sender) {
    const std::string location = NM_LOCATION("NmSocket::CmDatagramSocket::ReceiveDatagram");
    try {
        if (!m_Opened) throw NmError::CmError(location, "Datagram socket is not open!");
        int fd = -1;
        // A socket opened for one family can go straight to recvfrom. With both families, a
        // blocking receive on one would miss datagrams on the other, so poll waits on the open
        // ones together, without a time limit.
        if (m_RequestedFamily != 0) {
            fd = m_Sockets[0] >= 0 ? m_Sockets[0] : m_Sockets[1];
        } else {
            pollfd fds[2];
            nfds_t count = 0;
            for (int s : m_Sockets) {
                if (s >= 0) fds[count++] = pollfd{s, POLLIN, 0};
            }
            if (count > 0) {
                int ready;
                do {
                    ready = poll(fds, count, -1);
                } while (ready < 0 && errno == EINTR);
                if (ready < 0) throw NmError::CmSystemError(location, "Error receiving datagram!");
                for (nfds_t i = 0; i < count && fd < 0; ++i) {
                    // Slot 0 wins when both are ready; the other datagram stays queued for the
                    // next call. Any event counts, errors included, because recvfrom then reports
                    // them.
                    if (fds[i].revents != 0) fd = fds[i].fd;
                }
            }
        }
        // Every socket was closed (by a filter or join that failed): there is
        // nothing to receive on, which the caller must hear about.
        if (fd < 0) throw NmError::CmError(location, "No open datagram socket to receive on!");
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        // MSG_TRUNC makes the call return the datagram's full length even when the buffer is
        // smaller. With a capacity of 1500, a datagram of 2000 returns 2000, which is how the
        // check below notices the cut.
        const ssize_t got = recvfrom(fd, const_cast<std::uint8_t*>(datagram.GetBuffer()),
                                     static_cast<std::size_t>(datagram.GetCapacity()), MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) {
            // Poll can report a socket that then has nothing to give. False means "no datagram
            // this time", with the caller's buffer and sender left as they were. An empty
            // datagram, in contrast, is a true result with length 0.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return false;
            throw NmError::CmSystemError(location, "Error receiving datagram!");
        }
        if (got > datagram.GetCapacity()) {
            // The system cut the datagram to the buffer; a part is not the datagram.
            datagram.SetReceived(0);
            throw NmError::CmSystemError(location, "Error receiving datagram!", EMSGSIZE);
        }
        datagram.SetReceived(static_cast<std::int32_t>(got));
        if (sender) *sender = from;
        return true;
    } catch (const NmError::CmError& error) {
        throw CmSocketError(location, "Error receiving datagram!", 12, error);
    }
}

}  // namespace NmSocket
