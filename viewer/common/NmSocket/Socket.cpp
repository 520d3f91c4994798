/*
 * Keeps the process-wide start count of the socket layer and turns host names and ports into
 * address lists. A lookup goes from GetHostAddressList, which brackets it with a start and a stop,
 * through GetAddressInfo into a CmAddressList that owns the resolver's chunks. Callers walk the
 * flat view from Records, whose pointers last only as long as the list that gave them. The start
 * count is the one piece of shared state and is atomic.
 */
#include "NmSocket/Socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <atomic>

namespace NmSocket {

namespace {
std::atomic<int> g_StartCount{0};
}  // namespace

void InitializeSockets() { ++g_StartCount; }

// Check and decrement are one atomic step. With a count of 1 and two threads stopping, one swaps 1
// for 0; the other's exchange fails, reloads 0 into count and throws, so the count cannot drop
// below zero.
void DeinitializeSockets() {
    int count = g_StartCount.load();
    do {
        if (count <= 0) {
            throw NmError::CmError(NM_LOCATION("NmSocket::DeinitializeSockets"), "Error deinitializing windows sockets!");
        }
    } while (!g_StartCount.compare_exchange_weak(count, count - 1));
}

int GetSocketStartCount() { return g_StartCount.load(); }

CmAddressList& CmAddressList::operator=(CmAddressList&& other) noexcept {
    if (this != &other) {
        Clear();
        m_Chunks = std::move(other.m_Chunks);
        // The source must end up empty, or both lists would free the same chunks.
        other.m_Chunks.clear();
    }
    return *this;
}

// Ownership passes in at the call: if the vector cannot grow, the chunk is freed here before the
// exception goes on. Null is ignored.
void CmAddressList::Append(addrinfo* chunk) {
    if (!chunk) return;
    try {
        m_Chunks.push_back(chunk);
    } catch (...) {
        freeaddrinfo(chunk);
        throw;
    }
}

void CmAddressList::Clear() {
    for (addrinfo* chunk : m_Chunks) freeaddrinfo(chunk);
    m_Chunks.clear();
}

std::vector<const addrinfo*> CmAddressList::Records() const {
    std::vector<const addrinfo*> records;
    for (const addrinfo* chunk : m_Chunks) {
        for (const addrinfo* record = chunk; record; record = record->ai_next) records.push_back(record);
    }
    return records;
}

int GetAddressInfo(const char* host, const char* service, addrinfo& hints, CmAddressList& result) {
    result.Clear();
    // The resolver takes a null service as "no port given", while an empty string would be looked
    // up as a name.
    if (service && !*service) service = nullptr;
    addrinfo* chunk = nullptr;
    if (hints.ai_family == AF_UNSPEC && host && strcasecmp(host, "localhost") == 0) {
        const int status = getaddrinfo(host, service, &hints, &chunk);
        if (status != 0) return status;
        result.Append(chunk);
        // Only the first lookup decides the status; a family that fails here just adds nothing.
        // Addresses may therefore appear twice in the list. The caller's hints are borrowed for
        // this and get AF_UNSPEC back.
        for (int family : {AF_INET, AF_INET6}) {
            hints.ai_family = family;
            chunk = nullptr;
            if (getaddrinfo(host, service, &hints, &chunk) == 0) result.Append(chunk);
        }
        hints.ai_family = AF_UNSPEC;
        return status;
    }
    const int status = getaddrinfo(host, service, &hints, &chunk);
    if (status == 0) result.Append(chunk);
    return status;
}

CmAddressList GetHostAddressList(const std::string& host, std::uint16_t port, int socketType, int family) {
    InitializeSockets();
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = socketType;
    CmAddressList list;
    const std::string service = std::to_string(port);
    const int status = GetAddressInfo(host.c_str(), service.c_str(), hints, list);
    // Stops before the status check, so a failed lookup leaves the start count balanced too.
    DeinitializeSockets();
    if (status != 0) {
        throw NmError::CmError(NM_LOCATION("NmSocket::GetHostAddressList"),
                               "Error getting host address list from host name and port number!");
    }
    return list;
}

std::string StripAddressBrackets(const std::string& text) {
    if (text.size() > 1 && text.front() == '[' && text.back() == ']') return text.substr(1, text.size() - 2);
    return text;
}

std::uint16_t getPort(const sockaddr* address) {
    if (address && address->sa_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    }
    if (address && address->sa_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    }
    throw NmError::CmError(NM_LOCATION("NmSocket::getPort"), "Error getting port number in use by socket file descriptor!");
}

}  // namespace NmSocket
