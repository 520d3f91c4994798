/*
 * Times socket throughput over the loop-back interface and the XML wrapper's parsing and lookup.
 * The stream case writes to a Sink, whose own thread drains the connection so that the writer does
 * not stall on a full buffer. The datagram case sends and receives on one thread, one datagram at
 * a time. The XML cases build their document before the loop, and count bytes only for parsing.
 */
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DomWrapper/DomWrapper.h"
#include "NmSocket/DatagramSocket.h"
#include "NmSocket/StreamSocket.h"

namespace {

// A loop-back peer that swallows everything it receives.
class Sink {
public:
    // The address has port 0, so the system picks a free port on bind and getsockname reads it
    // back. Listening starts before the constructor returns, so a client can connect before the
    // thread reaches accept.
    Sink() {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_Listen, 1);
        socklen_t length = sizeof address;
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] {
            const int fd = accept(m_Listen, nullptr, nullptr);
            std::vector<char> buffer(1 << 16);
            while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
            }
            close(fd);
        });
    }
    // The thread leaves its loop when recv returns 0 or an error, so the join waits until the
    // client has closed its connection.
    ~Sink() {
        m_Thread.join();
        close(m_Listen);
    }
    unsigned short Port() const { return m_Port; }

private:
    int m_Listen;
    unsigned short m_Port;
    std::thread m_Thread;
};

void BM_StreamWrite(benchmark::State& state) {
    Sink sink;
    NmSocket::CmStreamSocketClient client;
    auto* connection = client.Connect(sink.Port(), "127.0.0.1", NmTimeStamp::CmTimeSpan(0, 0, 0, 2, 0), nullptr);
    const std::string block(static_cast<std::size_t>(state.range(0)), 'v');
    for (auto _ : state) {
        // A write may take only part of the block. The offset is size minus left: with 30000 bytes
        // and 20000 left, the next write starts at byte 10000.
        int left = static_cast<int>(block.size());
        while (left > 0) left -= connection->Write(block.data() + block.size() - left, left, 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
    // Closes the peer's connection before the sink is destroyed; its destructor would otherwise
    // wait in join.
    client.CloseConnection(connection);
}
BENCHMARK(BM_StreamWrite)->Arg(1500)->Arg(30000);

void BM_DatagramReceive(benchmark::State& state) {
    NmSocket::CmDatagramSocket receiver;
    // Asks for port 0 and sends to the port that Open returns.
    const std::uint16_t port = receiver.Open(0, "", 0, false, AF_INET);
    receiver.SetReceiveBufferSize(1000000);
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string payload(1400, 'm');
    NmSocket::CmDatagram datagram(65535);
    for (auto _ : state) {
        sendto(out, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        receiver.ReceiveDatagram(datagram, nullptr);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
    close(out);
}
BENCHMARK(BM_DatagramReceive);

void BM_XPathOverResponse(benchmark::State& state) {
    std::string xml = "<response>";
    for (int i = 0; i < 200; ++i) xml += "<camera id=\"" + std::to_string(i) + "\"><title>Camera</title></camera>";
    xml += "</response>";
    CmDomWrapperBase dom;
    // Parsed once outside the loop, so only the path search and the attribute read are timed.
    const CmXmlDocument doc = dom.LoadXml(xml);
    for (auto _ : state) benchmark::DoNotOptimize(dom.GetAttribute(dom.SelectNode(doc, "//camera[@id='150']", 0), "id"));
}
BENCHMARK(BM_XPathOverResponse);

void BM_LoadXml(benchmark::State& state) {
    std::string xml = "<response>";
    for (int i = 0; i < 200; ++i) xml += "<camera id=\"" + std::to_string(i) + "\"><title>Camera</title></camera>";
    xml += "</response>";
    CmDomWrapperBase dom;
    for (auto _ : state) benchmark::DoNotOptimize(dom.LoadXml(xml));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_LoadXml);

}  // namespace

BENCHMARK_MAIN();
