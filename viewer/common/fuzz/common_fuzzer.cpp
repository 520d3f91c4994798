// libFuzzer target over the two readers of outside bytes in the common
// libraries: the XML document wrapper and the datagram socket's receive into
// a CmDatagram. The first input byte chooses the reader.
//
// XML: a document that loads must serialise, load again and serialise to the
// same text; every element's texts and attributes are read and the document is
// copied into a new one. Entity declarations are always refused.
// Datagram: the rest of the input is sent over the IPv4 loop-back to an open
// datagram socket and received into a buffer whose capacity the input picks;
// what is read back must be exactly what was sent, and a datagram too large
// for the buffer must be refused with code 12 and an empty buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <libxml/tree.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DomWrapper/DomWrapper.h"
#include "NmSocket/DatagramSocket.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void FuzzXml(const std::uint8_t* data, std::size_t size) {
    // An optional XPath before the first line break, the document after it.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string xpath = "//*";
    std::string text = input;
    const std::size_t newline = input.find('\n');
    if (newline != std::string::npos && newline < 64 && !input.empty() && input[0] == '/') {
        xpath = input.substr(0, newline);
        text = input.substr(newline + 1);
    }
    CmDomWrapperBase dom;
    const CmXmlDocument doc = dom.LoadXml(text);
    if (!doc) {
        if (dom.GetErrorText().empty()) Fail("a refused document left no reason");
        return;
    }
    const xmlDtdPtr dtd = doc.Get()->intSubset;
    if (dtd && (dtd->entities || dtd->pentities || dtd->ExternalID || dtd->SystemID)) Fail("an entity or external DTD was accepted");

    const std::string first = dom.GetNodeXmlUtf8(doc);
    const CmXmlDocument again = dom.LoadXml(first);
    if (!again) Fail("the serialised document does not load again");
    if (dom.GetNodeXmlUtf8(again) != first) Fail("the document does not round-trip");

    const CmXmlNodeList nodes = dom.SelectNodes(doc, xpath);
    const CmXmlDocument copy = dom.CreateDocument("copy");
    const CmXmlNode copyRoot = dom.SelectNode(copy, "/copy", 0);
    if (!copyRoot) Fail("a new document has no root");
    for (std::size_t i = 0; nodes && i < nodes.GetLength() && i < 64; ++i) {
        const CmXmlNode& node = nodes.GetItem(i);
        (void)dom.GetNodeText(node);
        (void)dom.GetAttribute(node, "id");
        (void)dom.GetNodeXml(node);
        const CmXmlNode copied = dom.AppendNodeCopy(copyRoot, node);
        if (copied) (void)dom.GetNodeXmlUtf8(copied);
    }
    if (nodes && dom.GetNodeCount(doc, xpath) != static_cast<long>(nodes.GetLength())) Fail("count and list differ");
    if (nodes && dom.SelectNode(doc, xpath, static_cast<long>(nodes.GetLength()))) Fail("index at the count gave a node");
    const CmXmlNode root = dom.SelectNode(doc, "/*", 0);
    if (root) {
        const std::string value(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 32));
        if (dom.SetNodeText(root, value) && dom.GetNodeCount(root, "node()") != 1) Fail("more than one child after SetNodeText");
    }
}

struct Loopback {
    NmSocket::CmDatagramSocket receiver;
    int sender = -1;
    sockaddr_in to{};
    Loopback() {
        const std::uint16_t port = receiver.Open(0, "", 0, false, AF_INET);
        receiver.SetReceiveBufferSize(1 << 20);
        sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
};

void FuzzDatagram(const std::uint8_t* data, std::size_t size) {
    static Loopback loop;
    if (size < 3) return;
    const int capacity = (data[0] << 8 | data[1]) % 4097;
    const int piece = data[2] % 97 + 1;
    const std::uint8_t* payload = data + 3;
    const std::size_t length = std::min<std::size_t>(size - 3, 65507);
    if (sendto(loop.sender, payload, length, 0, reinterpret_cast<const sockaddr*>(&loop.to), sizeof loop.to) !=
        static_cast<ssize_t>(length)) {
        return;
    }
    NmSocket::CmDatagram datagram(capacity);
    sockaddr_storage from{};
    bool received = false;
    try {
        received = loop.receiver.ReceiveDatagram(datagram, &from);
    } catch (const NmSocket::CmSocketError& error) {
        if (error.GetCode() != 12) Fail("a receive failed with a code other than 12");
        if (static_cast<int>(length) <= capacity) Fail("a datagram that fits was refused");
        if (datagram.GetLength() != 0) Fail("a refused datagram left bytes behind");
        return;
    }
    if (!received) Fail("a datagram waiting on a blocking socket was not received");
    if (static_cast<int>(length) > capacity) Fail("a datagram larger than the buffer was accepted");
    if (datagram.GetLength() != static_cast<std::int32_t>(length)) Fail("wrong length");
    std::string out;
    char buffer[97];
    for (std::int32_t got; (got = datagram.Read(buffer, piece, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
    if (out.size() != length || std::memcmp(out.data(), payload, length) != 0) Fail("read back differs from what was sent");
    if (datagram.Read(buffer, -piece, 0) != 0) Fail("a negative read gave bytes");
    // Writing over the received bytes stays inside the buffer.
    const std::int32_t written = datagram.Write(payload, static_cast<int>(length), 0);
    if (written != std::min<std::int32_t>(static_cast<std::int32_t>(length), capacity)) Fail("write count");
    if (datagram.Write(payload, -1, 0) != 0) Fail("a negative write took bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    try {
        if (data[0] & 1) FuzzDatagram(data + 1, size - 1);
        else FuzzXml(data + 1, size - 1);
    } catch (const NmError::CmError& error) {
        error.Print();
        Fail("an error escaped");
    }
    return 0;
}
