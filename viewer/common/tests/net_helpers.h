// Loop-back servers for the socket tests.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

// A listening TCP socket on a loop-back address and a free port.
class TestListener {
public:
    // Binds to port 0 so that the system picks a free one. If a step up to listen fails, the
    // descriptor stays at -1 and the port at 0, so check Ok() before relying on the listener.
    explicit TestListener(int family = AF_INET, int backlog = 8) : m_Family(family) {
        m_Fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_Fd < 0) return;
        int one = 1;
        setsockopt(m_Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_storage address{};
        socklen_t length = Loopback(family, 0, address);
        if (bind(m_Fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_Fd, backlog) != 0) {
            close(m_Fd);
            m_Fd = -1;
            return;
        }
        // The address was bound with port 0, so the chosen port has to be read back; it is kept in
        // host byte order.
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    }
    ~TestListener() {
        for (int fd : m_Pending) close(fd);
        if (m_Fd >= 0) close(m_Fd);
    }
    TestListener(const TestListener&) = delete;
    TestListener& operator=(const TestListener&) = delete;

    bool Ok() const { return m_Fd >= 0; }
    unsigned short Port() const { return m_Port; }
    // Blocks until a client connects. The caller owns the returned descriptor and must close it.
    int Accept() const { return accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC); }

    // Fills the accept queue with connections nobody accepts, so further
    // connects stay unanswered.
    void Clog(int connections = 3) {
        for (int i = 0; i < connections; ++i) {
            // Non-blocking, so that connect returns at once even when the queue is full. The
            // descriptors stay open until the destructor, because closing them would give up the
            // attempts.
            int fd = socket(m_Family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_storage address{};
            socklen_t length = Loopback(m_Family, m_Port, address);
            connect(fd, reinterpret_cast<sockaddr*>(&address), length);
            m_Pending.push_back(fd);
        }
        // Gives the system a moment to work through the connects before the test adds its own.
        usleep(50000);
    }

    // Takes the port in host byte order and returns the length that bind and connect need for the
    // family. Families other than AF_INET are filled in as IPv6.
    static socklen_t Loopback(int family, unsigned short port, sockaddr_storage& address) {
        std::memset(&address, 0, sizeof address);
        if (family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return sizeof *v4;
        }
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_loopback;
        return sizeof *v6;
    }

private:
    int m_Family;
    int m_Fd = -1;
    unsigned short m_Port = 0;
    std::vector<int> m_Pending;
};

// A port nobody listens on (bound once, then released).
inline unsigned short ClosedPort(int family = AF_INET) {
    // The listener closes on return, which frees the port. The result is 0 when the family could
    // not be bound.
    TestListener listener(family);
    return listener.Port();
}
