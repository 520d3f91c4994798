// Socket start-up and address resolution shared by the TCP and UDP sockets.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "NmError/LibraryErrors.h"

namespace NmSocket {

// Counted start and stop of the socket layer; POSIX sockets need no start-up,
// the count keeps every user's start paired with its stop.
void InitializeSockets();
void DeinitializeSockets();
int GetSocketStartCount();

// Address records in resolution order. Lists of several resolutions are kept
// as separate chunks, each freed by the resolver's own release.
class CmAddressList {
public:
    CmAddressList() = default;
    CmAddressList(CmAddressList&& other) noexcept : m_Chunks(std::move(other.m_Chunks)) { other.m_Chunks.clear(); }
    CmAddressList& operator=(CmAddressList&& other) noexcept;
    CmAddressList(const CmAddressList&) = delete;
    CmAddressList& operator=(const CmAddressList&) = delete;
    ~CmAddressList() { Clear(); }

    void Append(addrinfo* chunk);
    void Clear();
    std::vector<const addrinfo*> Records() const;
    bool IsEmpty() const { return Records().empty(); }

private:
    std::vector<addrinfo*> m_Chunks;
};

// Resolves with the system resolver; "localhost" with the unspecified family
// gives the unspecified answer, then the IPv4 one, then the IPv6 one, so both
// loop-back addresses are always tried. Returns the resolver's status.
int GetAddressInfo(const char* host, const char* service, addrinfo& hints, CmAddressList& result);
// Throws CmError when the name does not resolve.
CmAddressList GetHostAddressList(const std::string& host, std::uint16_t port, int socketType, int family);
// "[::1]" -> "::1"; anything not enclosed in one pair of brackets unchanged.
std::string StripAddressBrackets(const std::string& text);
// The port of an IPv4 or IPv6 address in host order.
std::uint16_t getPort(const sockaddr* address);

// The socket interface of connections and datagram sockets.
class ImSocket {
public:
    virtual ~ImSocket() = default;
    // -1 when there is none (or, for a datagram socket, more than one).
    virtual std::int32_t GetSocketDescriptor() = 0;
    virtual void GetSocketDescriptors(std::list<std::int32_t>& descriptors) = 0;
};

}  // namespace NmSocket
