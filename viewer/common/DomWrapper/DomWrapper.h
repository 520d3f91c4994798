// The viewer's one way to XML: parse and build documents, select nodes by
// XPath, read texts and attributes, serialise. Failures give empty or null
// results and leave a last-error text; nothing throws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "NmThread/CriticalSection.h"

struct _xmlDoc;
struct _xmlNode;

// A document; copies share it. Null when an operation failed.
class CmXmlDocument {
public:
    CmXmlDocument() = default;
    explicit operator bool() const { return m_Doc != nullptr; }
    _xmlDoc* Get() const { return m_Doc.get(); }

private:
    friend class CmXmlNode;
    friend class CmDomWrapperBase;
    explicit CmXmlDocument(std::shared_ptr<_xmlDoc> doc) : m_Doc(std::move(doc)) {}
    std::shared_ptr<_xmlDoc> m_Doc;
};

// A node that keeps its document alive. Null when an operation failed.
class CmXmlNode {
public:
    CmXmlNode() = default;
    // The document node of a document.
    CmXmlNode(const CmXmlDocument& document);  // NOLINT: a document is a node
    explicit operator bool() const { return m_Node != nullptr; }
    _xmlNode* Get() const { return m_Node; }
    friend bool operator==(const CmXmlNode& a, const CmXmlNode& b) { return a.m_Node == b.m_Node; }

private:
    friend class CmDomWrapperBase;
    CmXmlNode(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : m_Doc(std::move(doc)), m_Node(node) {}
    std::shared_ptr<_xmlDoc> m_Doc;
    _xmlNode* m_Node = nullptr;
};

// The result of a selection, in document order.
class CmXmlNodeList {
public:
    CmXmlNodeList() = default;
    explicit operator bool() const { return m_Valid; }
    std::size_t GetLength() const { return m_Nodes.size(); }
    const CmXmlNode& GetItem(std::size_t index) const { return m_Nodes.at(index); }

private:
    friend class CmDomWrapperBase;
    bool m_Valid = false;
    std::vector<CmXmlNode> m_Nodes;
};

class CmDomWrapperBase {
public:
    CmDomWrapperBase();
    virtual ~CmDomWrapperBase() = default;

    // Parses without loading any DTD and without expanding entities; a
    // document that declares entities or an external DTD is refused.
    CmXmlDocument LoadXml(const std::string& text);
    // With a root element of that name when one is given.
    CmXmlDocument CreateDocument(const char* rootName);

    CmXmlNodeList SelectNodes(const CmXmlNode& context, const std::string& xpath);
    long GetNodeCount(const CmXmlNode& context, const std::string& xpath);
    // The index-th match (0-based); null when there are not that many.
    CmXmlNode SelectNode(const CmXmlNode& context, const std::string& xpath, long index);

    // The text of an element node; empty for any other node.
    std::string GetNodeText(const CmXmlNode& node);
    std::string GetAttribute(const CmXmlNode& node, const std::string& name);
    // The node serialised. Texts are UTF-8 throughout, which is also the
    // system's code page, so both forms are the same bytes.
    std::string GetNodeXml(const CmXmlNode& node);
    std::string GetNodeXmlUtf8(const CmXmlNode& node);

    CmXmlNode AddChildElement(const CmXmlNode& parent, const std::string& name);
    CmXmlNode AppendNodeCopy(const CmXmlNode& parent, const CmXmlNode& node);
    // Replaces the node's content by one text node.
    bool SetNodeText(const CmXmlNode& node, const std::string& text);
    bool AddChildElementWithText(const CmXmlNode& parent, const std::string& name, const std::string& text);

    std::string GetErrorText();
    void SetErrorText(const std::string& text);
    // "Exception: " and the description.
    void HandleComError(const std::string& description);
    void HandleParseError(const std::string& reason);

private:
    void HandleLibraryError(const char* fallback);

    std::string m_ErrorText;
    NmThread::CmCriticalSection m_ErrorLock;
};
