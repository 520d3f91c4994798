// A text in the plug-in's UTF-8 and in the XML library's 16-bit form, and the
// readers of names, values and texts of settings-document nodes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLException.hpp>

namespace NmXerces {

class XMLStr {
public:
    // Converts to the 16-bit form; a text that does not convert becomes "???"
    // and the failure is logged.
    explicit XMLStr(const std::string& utf8);
    // Borrows the 16-bit text (null reads as empty); unrepresentable
    // characters become the replacement character.
    explicit XMLStr(const XMLCh* wide);
    XMLStr(const XMLStr&) = delete;
    XMLStr& operator=(const XMLStr&) = delete;
    ~XMLStr();

    const std::string& GetNarrow() const { return m_Narrow; }
    const XMLCh* GetWide() const { return m_Owned ? m_Owned.get() : m_Borrowed; }

private:
    std::string m_Narrow;
    std::unique_ptr<XMLCh[]> m_Owned;
    const XMLCh* m_Borrowed = nullptr;
};

// Where failed conversions are reported; standard error until set. The
// plug-in points it at the host's log.
void SetConversionLogger(std::function<void(const std::string&)> logger);

// Malformed settings; handlers of XML errors catch it too. Its text is
// GetMessage (UTF-8); the XML library's own message table has no entry for it.
class XMLExceptionUtils : public xercesc::XMLException {
public:
    XMLExceptionUtils(const char* srcFile, XMLFileLoc srcLine, std::string message);
    XMLExceptionUtils(const XMLExceptionUtils& other);
    const XMLCh* getType() const override;
    const std::string& GetMessage() const { return m_Message; }

private:
    std::shared_ptr<XMLStr> m_Type;
    std::string m_Message;
};

std::string GetNodeName(const xercesc::DOMNode* node);
std::string GetNodeValue(const xercesc::DOMNode* node);
// Empty for a node without children, else the value of its first text child.
std::string GetNodeText(const xercesc::DOMNode* node);

}  // namespace NmXerces
