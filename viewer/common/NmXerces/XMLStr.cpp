/*
 * Converts between UTF-8 and the XML library's UTF-16 strings and reads names, values and text
 * from DOM nodes. A string built from UTF-8 owns its wide copy; one built from wide text borrows
 * that pointer and makes a narrow copy, which is what the node readers return. Invalid UTF-8 does
 * not throw but leaves a placeholder and a log entry, while a null or unsuitable node throws
 * XMLExceptionUtils. The logger is shared by the whole process under one lock.
 */
#include "NmXerces/XMLStr.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include <iostream>
#include <mutex>

#include "NmCommon/TextConversion.h"

namespace NmXerces {

namespace {

// The XML library's services must be up before its transcoders are made;
// its start-up is counted, so this share of it does not disturb the host's.
void EnsurePlatform() {
    struct CmPlatform {
        CmPlatform() { xercesc::XMLPlatformUtils::Initialize(); }
        ~CmPlatform() { xercesc::XMLPlatformUtils::Terminate(); }
    };
    // Started by the first call and ended during the destruction of statics; later calls cost only
    // the check.
    static CmPlatform platform;
}

std::mutex g_LoggerLock;
std::function<void(const std::string&)> g_Logger;

void LogConversionFailure(const std::string& text) {
    std::function<void(const std::string&)> logger;
    {
        std::lock_guard<std::mutex> guard(g_LoggerLock);
        // Copied under the lock but called outside it, so a logger that itself triggers a failed
        // conversion or replaces the logger does not deadlock.
        logger = g_Logger;
    }
    if (logger) logger(text);
    else std::cerr << text << '\n' << std::flush;
}

// Keeps log lines in printable ASCII: the bytes C3 A9 become \xC3\xA9. The backslash is escaped
// too, so an escape cannot be confused with literal text.
std::string Escaped(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
        }
    }
    return text;
}

const char16_t kUnconvertible[] = u"???";

}  // namespace

// An empty function sends the messages back to standard error.
void SetConversionLogger(std::function<void(const std::string&)> logger) {
    std::lock_guard<std::mutex> guard(g_LoggerLock);
    g_Logger = std::move(logger);
}

// The narrow form keeps the original bytes even when the conversion fails; only the wide form is
// replaced.
XMLStr::XMLStr(const std::string& utf8) : m_Narrow(utf8) {
    EnsurePlatform();
    try {
        xercesc::TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "UTF-8");
        // The transcoder and its buffer end with the try block, so the text is copied, with room
        // for the terminating zero.
        m_Owned.reset(new XMLCh[wide.length() + 1]);
        std::copy(wide.str(), wide.str() + wide.length(), m_Owned.get());
        m_Owned[wide.length()] = 0;
    } catch (const xercesc::XMLException& error) {
        // The text stands in as "???"; say so instead of hiding the loss.
        char* reason = xercesc::XMLString::transcode(error.getMessage());
        LogConversionFailure("NmXerces::XMLStr::XMLStr: text '" + Escaped(utf8) +
                             "' could not be converted from UTF-8 and reads as '\?\?\?': " + (reason ? reason : ""));
        xercesc::XMLString::release(&reason);
        m_Owned.reset(new XMLCh[4]);
        // Four characters: three question marks and the terminator.
        std::copy(kUnconvertible, kUnconvertible + 4, m_Owned.get());
    }
}

// The wide text is not copied and must outlive this object. A null pointer gives an empty narrow
// string.
XMLStr::XMLStr(const XMLCh* wide) : m_Borrowed(wide) {
    if (!wide) return;
    // Through ICU: the XML library writes a lone surrogate as bytes that are
    // no UTF-8, ICU substitutes the replacement character.
    m_Narrow = NmCommon::ToUTF8String(std::u16string(wide));
}

XMLStr::~XMLStr() = default;

// The type name is held by shared pointer, so copies made while throwing share one string and the
// pointer from getType stays valid as long as one of them lives.
XMLExceptionUtils::XMLExceptionUtils(const char* srcFile, XMLFileLoc srcLine, std::string message)
    : xercesc::XMLException(srcFile, srcLine),
      m_Type(std::make_shared<XMLStr>(std::string("XMLExceptionUtils"))),
      m_Message(std::move(message)) {}

XMLExceptionUtils::XMLExceptionUtils(const XMLExceptionUtils& other) = default;

const XMLCh* XMLExceptionUtils::getType() const { return m_Type->GetWide(); }

std::string GetNodeName(const xercesc::DOMNode* node) {
    if (!node) throw XMLExceptionUtils(__FILE__, __LINE__, "Error getting node name. Invalid DOM tree node given!");
    return XMLStr(node->getNodeName()).GetNarrow();
}

std::string GetNodeValue(const xercesc::DOMNode* node) {
    if (!node) throw XMLExceptionUtils(__FILE__, __LINE__, "Error getting node value. Invalid DOM tree node given!");
    // Elements have no value in the DOM; their null pointer comes out as an empty string.
    return XMLStr(node->getNodeValue()).GetNarrow();
}

// Returns the first text child only, passing over other nodes such as comments. No children at all
// means an empty string, but children without any text node are an error.
std::string GetNodeText(const xercesc::DOMNode* node) {
    const char* const unexpected = "Error reading string. Unexpected DOM tree node found!";
    if (!node) throw XMLExceptionUtils(__FILE__, __LINE__, unexpected);
    const xercesc::DOMNode* child = node->getFirstChild();
    if (!child) return {};
    for (; child; child = child->getNextSibling()) {
        if (child->getNodeType() == xercesc::DOMNode::TEXT_NODE) return XMLStr(child->getNodeValue()).GetNarrow();
    }
    throw XMLExceptionUtils(__FILE__, __LINE__, unexpected);
}

}  // namespace NmXerces
