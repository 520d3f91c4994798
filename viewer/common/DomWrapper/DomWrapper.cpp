/*
 * Wraps the libxml2 tree in handles that share ownership of a document, so a node stays usable
 * after the caller drops the document it came from. LoadXml and CreateDocument produce the
 * documents; the select, read and edit methods then work on raw node pointers and hand back new
 * handles carrying the same shared document. Counting, single selection and element-with-text
 * creation are built on SelectNodes, AddChildElement and SetNodeText. The error text is the
 * wrapper's own state and sits behind a lock; the trees have no lock here.
 */
#include "DomWrapper/DomWrapper.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <climits>
#include <mutex>

namespace {

// The library reports through the calling thread's last error; its printing
// to the standard error stream is switched off.
void Silence(void*, xmlErrorPtr) {}

// Parser initialisation is needed once per process, but libxml2 keeps the error handler per
// thread, hence one process-wide flag and one thread-local flag.
void PrepareLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    thread_local bool silenced = false;
    if (!silenced) {
        xmlSetStructuredErrorFunc(nullptr, &Silence);
        silenced = true;
    }
}

std::string Trimmed(const char* text) {
    std::string result = text ? text : "";
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) result.pop_back();
    return result;
}

// The pointer is borrowed from the string and is valid only while that string lives unchanged.
const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// Takes ownership of a string allocated by libxml2: it is copied and then freed, and null becomes
// an empty string.
std::string FromXml(xmlChar* text) {
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

// Document and node handles share this one owner, so the tree is freed when the last of them goes.
std::shared_ptr<_xmlDoc> Owned(xmlDocPtr doc) { return std::shared_ptr<_xmlDoc>(doc, [](xmlDocPtr d) { xmlFreeDoc(d); }); }

// Set on a parser that met an entity declaration or an external DTD.
int g_RefusedMark;

// The parser stops at the first declaration of an entity (so no entity is
// ever expanded) and at a document type naming an external DTD (so nothing
// is fetched); the document is then refused.
void StopAtEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    // The address is the mark, not the value; LoadXml compares the pointer once parsing has ended.
    parser->_private = &g_RefusedMark;
    xmlStopParser(parser);
}

// Called for a document type declaration. One that names "a.dtd" as its system identifier stops
// the parser, while one with just a name or an internal subset goes on to the default handler,
// which records it in the tree.
void StopAtExternalSubset(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (externalId || systemId) {
        parser->_private = &g_RefusedMark;
        xmlStopParser(parser);
        return;
    }
    xmlSAX2InternalSubset(context, name, externalId, systemId);
}

// Looks at the finished tree instead of parser events, so it also covers a declaration that
// reached the tree without setting the mark.
bool DeclaresEntitiesOrExternalDtd(xmlDocPtr doc) {
    const xmlDtdPtr dtd = doc->intSubset;
    if (!dtd) return false;
    return dtd->entities != nullptr || dtd->pentities != nullptr || dtd->ExternalID != nullptr ||
           dtd->SystemID != nullptr;
}

}  // namespace

// The cast works because a libxml2 document starts with the same fields as a node, including type,
// children and doc. A null document gives a null node.
CmXmlNode::CmXmlNode(const CmXmlDocument& document)
    : m_Doc(document.m_Doc), m_Node(reinterpret_cast<xmlNodePtr>(document.m_Doc.get())) {}

CmDomWrapperBase::CmDomWrapperBase() { PrepareLibrary(); }

// Returns a copy made under the lock. Successful calls do not clear the text, and null arguments
// give empty results without setting it, so test the result of a call before reading this.
std::string CmDomWrapperBase::GetErrorText() {
    NmThread::CmScopedLock lock(m_ErrorLock);
    return m_ErrorText;
}

void CmDomWrapperBase::SetErrorText(const std::string& text) {
    NmThread::CmScopedLock lock(m_ErrorLock);
    m_ErrorText = text;
}

void CmDomWrapperBase::HandleComError(const std::string& description) { SetErrorText("Exception: " + description); }

void CmDomWrapperBase::HandleParseError(const std::string& reason) { SetErrorText(reason); }

// Reads the calling thread's last libxml2 error, so call it right after the failing call. The
// fallback is used when no message is recorded.
void CmDomWrapperBase::HandleLibraryError(const char* fallback) {
    const xmlError* error = xmlGetLastError();
    HandleComError(error && error->message ? Trimmed(error->message) : fallback);
}

CmXmlDocument CmDomWrapperBase::LoadXml(const std::string& text) {
    // Repeated here because the object may be used on a thread other than the one that constructed
    // it.
    PrepareLibrary();
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) {
        SetErrorText("Failed to load MSXML2 Document 4.0");
        return {};
    }
    // The parser takes its length as an int; with 32 bits, 3,000,000,000 bytes would turn negative
    // in the cast below.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        xmlFreeParserCtxt(parser);
        HandleParseError("The document is too large");
        return {};
    }
    // Only these two handlers are replaced, and only for this parser; the others keep building the
    // tree.
    parser->sax->entityDecl = &StopAtEntity;
    parser->sax->internalSubset = &StopAtExternalSubset;
    // No network, no DTD loading, no entity substitution; blank-only text
    // between elements is dropped, as the viewer's documents expect.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), nullptr, nullptr, options);
    // Tested before the null check, because a stopped parse can also yield no document and would
    // then be reported with a general parse message.
    if (parser->_private == &g_RefusedMark) {
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(parser);
        HandleParseError("Documents that declare entities or an external DTD are not accepted");
        return {};
    }
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(parser);
        // The message belongs to the parser, so it must be copied before the parser is freed.
        HandleParseError(error && error->message ? Trimmed(error->message) : "The document could not be parsed");
        xmlFreeParserCtxt(parser);
        return {};
    }
    xmlFreeParserCtxt(parser);
    if (DeclaresEntitiesOrExternalDtd(doc)) {
        xmlFreeDoc(doc);
        HandleParseError("Documents that declare entities or an external DTD are not accepted");
        return {};
    }
    return CmXmlDocument(Owned(doc));
}

CmXmlDocument CmDomWrapperBase::CreateDocument(const char* rootName) {
    PrepareLibrary();
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!doc) {
        SetErrorText("Failed to load MSXML2 Document 4.0");
        return {};
    }
    // Owned from here on, so the early return below frees the document.
    CmXmlDocument document(Owned(doc));
    if (rootName) {
        xmlNodePtr root = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(rootName), nullptr);
        if (!root) {
            HandleLibraryError("Error creating the root element");
            return {};
        }
        xmlDocSetRootElement(doc, root);
    }
    return document;
}

// A valid list may be empty; an invalid one means a null context or a failed evaluation. From an
// element, "item" finds its child elements, while "/a/item" starts at the document.
CmXmlNodeList CmDomWrapperBase::SelectNodes(const CmXmlNode& context, const std::string& xpath) {
    CmXmlNodeList list;
    if (!context) return list;
    xmlNodePtr node = context.m_Node;
    xmlDocPtr doc = node->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(node) : node->doc;
    xmlXPathContextPtr xpathContext = xmlXPathNewContext(doc);
    if (!xpathContext) {
        HandleLibraryError("Error creating the XPath context");
        return list;
    }
    // Relative expressions need this starting node, which a new context does not have.
    xpathContext->node = node;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(xpath), xpathContext);
    if (!result) {
        HandleLibraryError("Invalid XPath expression");
    } else if (result->type != XPATH_NODESET) {
        // An expression such as "count(item)" evaluates to a number and ends here.
        HandleComError("Expression does not return a DOM node");
    } else {
        list.m_Valid = true;
        if (result->nodesetval) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                list.m_Nodes.push_back(CmXmlNode(context.m_Doc, result->nodesetval->nodeTab[i]));
            }
        }
    }
    // Frees the result set, not the document's nodes it points to.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(xpathContext);
    return list;
}

// Zero stands for both no match and a failed selection.
long CmDomWrapperBase::GetNodeCount(const CmXmlNode& context, const std::string& xpath) {
    const CmXmlNodeList list = SelectNodes(context, xpath);
    return list ? static_cast<long>(list.GetLength()) : 0;
}

// With three matches, index 2 gives the third and index 3 gives null. Each call evaluates the
// expression again, so loops are cheaper over one SelectNodes result.
CmXmlNode CmDomWrapperBase::SelectNode(const CmXmlNode& context, const std::string& xpath, long index) {
    const CmXmlNodeList list = SelectNodes(context, xpath);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list.GetLength()) return {};
    return list.GetItem(static_cast<std::size_t>(index));
}

std::string CmDomWrapperBase::GetNodeText(const CmXmlNode& node) {
    if (!node || node.m_Node->type != XML_ELEMENT_NODE) return {};
    return FromXml(xmlNodeGetContent(node.m_Node));
}

// A missing attribute and an empty one both give an empty string.
std::string CmDomWrapperBase::GetAttribute(const CmXmlNode& node, const std::string& name) {
    if (!node || node.m_Node->type != XML_ELEMENT_NODE) return {};
    xmlAttrPtr attribute = xmlHasProp(node.m_Node, X(name));
    if (!attribute) return {};
    return FromXml(xmlNodeListGetString(node.m_Node->doc, attribute->children, 1));
}

std::string CmDomWrapperBase::GetNodeXmlUtf8(const CmXmlNode& node) {
    if (!node) return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) {
        HandleLibraryError("Error creating the output buffer");
        return {};
    }
    xmlNodePtr first = node.m_Node;
    std::string text;
    // A document serialises as its top-level nodes.
    if (first->type == XML_DOCUMENT_NODE) {
        // Comments beside the root are included, but no XML declaration is written.
        for (xmlNodePtr child = first->children; child; child = child->next) {
            xmlNodeDump(buffer, reinterpret_cast<xmlDocPtr>(first), child, 0, 0);
        }
    } else if (xmlNodeDump(buffer, first->doc, first, 0, 0) < 0) {
        HandleLibraryError("Error serialising the node");
        xmlBufferFree(buffer);
        return {};
    }
    text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

std::string CmDomWrapperBase::GetNodeXml(const CmXmlNode& node) { return GetNodeXmlUtf8(node); }

CmXmlNode CmDomWrapperBase::AddChildElement(const CmXmlNode& parent, const std::string& name) {
    if (!parent) return {};
    xmlNodePtr p = parent.m_Node;
    xmlDocPtr doc = p->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(p) : p->doc;
    if (!doc) return {};
    // A document node accepts one root element; elements may have many children.
    if (p->type == XML_DOCUMENT_NODE && xmlDocGetRootElement(doc)) {
        HandleComError("Only one top level element is allowed in an XML document.");
        return {};
    }
    xmlNodePtr element = xmlNewDocNode(doc, nullptr, X(name), nullptr);
    if (!element) {
        HandleLibraryError("Error creating the element");
        return {};
    }
    xmlNodePtr added = xmlAddChild(p, element);
    if (!added) {
        // Until it is attached the element belongs to this function, so a failure must free it.
        xmlFreeNode(element);
        HandleLibraryError("Error appending the element");
        return {};
    }
    return CmXmlNode(parent.m_Doc, added);
}

// The source may belong to another document and stays unchanged. For a document node, its root
// element is copied.
CmXmlNode CmDomWrapperBase::AppendNodeCopy(const CmXmlNode& parent, const CmXmlNode& node) {
    if (!parent || !node) return {};
    xmlNodePtr p = parent.m_Node;
    xmlDocPtr doc = p->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(p) : p->doc;
    if (!doc) return {};
    xmlNodePtr source = node.m_Node;
    if (source->type == XML_DOCUMENT_NODE) source = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(source));
    if (!source) return {};
    // The 1 asks for a deep copy, owned by the target document.
    xmlNodePtr copy = xmlDocCopyNode(source, doc, 1);
    if (!copy) {
        HandleLibraryError("Error copying the node");
        return {};
    }
    xmlNodePtr added = xmlAddChild(p, copy);
    if (!added) {
        xmlFreeNode(copy);
        HandleLibraryError("Error appending the copy");
        return {};
    }
    // The returned pointer is used, not the copy: libxml2 may merge added text into a preceding
    // text node and free the one passed in.
    return CmXmlNode(parent.m_Doc, added);
}

// Frees the old children, so handles to them or their descendants must not be used afterwards.
bool CmDomWrapperBase::SetNodeText(const CmXmlNode& node, const std::string& text) {
    if (!node || !node.m_Node->doc || node.m_Node->type == XML_DOCUMENT_NODE) return false;
    xmlNodePtr n = node.m_Node;
    while (n->children) {
        xmlNodePtr child = n->children;
        // Unlinking moves the children pointer on to the next sibling; freeing alone would leave
        // it pointing at released memory.
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    // Taken as text, never as markup or entity references.
    xmlNodePtr textNode = xmlNewDocText(n->doc, X(text));
    if (!textNode) return false;
    if (!xmlAddChild(n, textNode)) {
        xmlFreeNode(textNode);
        return false;
    }
    return true;
}

// False can also mean that the element was added but its text was not; the element then stays in
// the tree.
bool CmDomWrapperBase::AddChildElementWithText(const CmXmlNode& parent, const std::string& name,
                                               const std::string& text) {
    const CmXmlNode element = AddChildElement(parent, name);
    return element && SetNodeText(element, text);
}
