// UDP: one socket per address family on one port, an optional sender filter,
// multicast membership, one datagram at a time.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "NmCommon/Stream.h"
#include "NmSocket/Socket.h"

namespace NmSocket {

// One datagram's bytes, readable and writable as a stream.
class CmDatagram : public NmCommon::ImInputOutputStream {
public:
    explicit CmDatagram(int capacity);

    std::int32_t Read(void* buffer, int size, int mode) override;
    std::int32_t Write(const void* data, int size, int mode) override;
    void Flush() override {}

    const std::uint8_t* GetBuffer() const { return m_Buffer.data(); }
    std::int32_t GetLength() const { return m_Length; }
    std::int32_t GetCapacity() const { return static_cast<std::int32_t>(m_Buffer.size()); }

private:
    friend class CmDatagramSocket;
    void SetReceived(std::int32_t length);

    std::int32_t m_Length = 0;
    std::int32_t m_ReadPosition = 0;
    std::int32_t m_WritePosition = 0;
    std::vector<std::uint8_t> m_Buffer;
};

class CmDatagramSocket : public ImSocket {
public:
    CmDatagramSocket() = default;
    ~CmDatagramSocket() override;
    CmDatagramSocket(const CmDatagramSocket&) = delete;
    CmDatagramSocket& operator=(const CmDatagramSocket&) = delete;

    // Binds every family (or the one given: AF_INET, AF_INET6) to the port,
    // 0 for one the system picks, free in both families; then applies the
    // sender filter when one is given. Returns the port in use.
    std::uint16_t Open(std::uint16_t port, const std::string& filterHost, std::uint16_t filterPort, bool reuse,
                       int family);
    void Close();
    bool IsOpened() const { return m_Opened; }

    void SetReceiveBufferSize(int size);
    // The group as a numeric address; afterwards only its family's socket is open.
    void JoinMulticastGroup(const std::string& group);
    // One datagram; false when the receive was interrupted or would block.
    // A datagram longer than the buffer is an error, never cut silently.
    bool ReceiveDatagram(CmDatagram& datagram, sockaddr_storage* sender);

    // The one open socket; -1 when none or both are open.
    std::int32_t GetSocketDescriptor() override;
    void GetSocketDescriptors(std::list<std::int32_t>& descriptors) override;

private:
    std::uint16_t CreateDatagramSocket(std::uint16_t port, bool reuse, int family);
    std::uint16_t DoOpen(const addrinfo& address, int slot, std::uint16_t port, bool reuse);
    void ApplyFilter(const std::string& host, std::uint16_t port);
    void CloseSlot(int slot);
    void CloseSlots();

    bool m_Opened = false;
    bool m_Filtered = false;
    int m_Sockets[2] = {-1, -1};
    int m_Families[2] = {0, 0};
    int m_RequestedFamily = 0;
};

}  // namespace NmSocket
