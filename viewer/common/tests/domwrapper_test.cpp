/*
 * Takes the XML document wrapper through loading, selecting by XPath, editing, copying and
 * serialising, using short documents held in the source. LoadXml or CreateDocument yields a
 * document handle, SelectNode picks a node by expression and zero-based index, and that node is
 * read, changed or copied into another document. A handle that tests false can mean an error or
 * just no match, and the wrapper's error text tells the two apart. That text outlives a call, so
 * tests preset or clear it where it matters. One test also changes libxml2's process-wide input
 * callbacks and has to restore them.
 */
#include "DomWrapper/DomWrapper.h"

#include <libxml/xmlIO.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using testing::HasSubstr;

namespace {

// The literal is split before the d because a hex escape takes in every hex digit that follows, so
// \xBCd would be read as a single number. The line breaks and indents are deliberate input for the
// check on blank text.
const char* const kCameras =
    "<?xml version=\"1.0\"?>\n"
    "<response>\n"
    "  <camera id=\"1\" name=\"Einfahrt S\xC3\xBC" "d\"><title>Tor \xE2\x82\xAC</title></camera>\n"
    "  <camera id=\"2\"><title>Hof</title><ptz/></camera>\n"
    "</response>\n";

// Records every resource the parser tries to open, and opens none.
std::vector<std::string> g_Opened;
// Returning 1 claims the address for these callbacks. libxml2 asks the latest registration first,
// so an attempt is recorded before the built-in file reader gets its turn. The null test is needed
// because a std::string cannot be built from a null pointer.
int RecordOpen(const char* uri) {
    g_Opened.push_back(uri ? uri : "");
    return 1;
}
void* OpenNothing(const char*) { return nullptr; }
int ReadNothing(void*, char*, int) { return -1; }
int CloseNothing(void*) { return 0; }

}  // namespace

TEST(DomWrapper, SelectsNodesAndReadsTextsAndAttributes) {
    CmDomWrapperBase dom;
    const CmXmlDocument doc = dom.LoadXml(kCameras);
    ASSERT_TRUE(doc) << dom.GetErrorText();
    EXPECT_EQ(dom.GetNodeCount(doc, "/response/camera"), 2);
    const CmXmlNode first = dom.SelectNode(doc, "/response/camera", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(dom.GetAttribute(first, "name"), "Einfahrt S\xC3\xBC" "d");
    // A missing attribute reads as empty and is not an error, so the value alone does not tell
    // absent from empty.
    EXPECT_EQ(dom.GetAttribute(first, "missing"), "");
    // A relative expression starts at the node passed in, so this finds the title of the first
    // camera only.
    EXPECT_EQ(dom.GetNodeText(dom.SelectNode(first, "title", 0)), "Tor \xE2\x82\xAC");
    // The camera has no text of its own; what comes back is the text of its title, gathered from
    // below the element.
    EXPECT_EQ(dom.GetNodeText(first), "Tor \xE2\x82\xAC");
    // Only element nodes have a text here.
    EXPECT_EQ(dom.GetNodeText(dom.SelectNode(doc, "//camera/@id", 0)), "");
    EXPECT_EQ(dom.GetNodeText(dom.SelectNode(doc, "//title/text()", 0)), "");
    // Blank text between elements is not kept.
    EXPECT_EQ(dom.GetNodeCount(doc, "/response/node()"), 2);
}

TEST(DomWrapper, IndexAtTheCountAndNoMatchGiveNullWithoutAnError) {
    CmDomWrapperBase dom;
    const CmXmlDocument doc = dom.LoadXml(kCameras);
    // The marker has to survive all the calls below, which proves that finding nothing is not
    // reported as an error. With two cameras the valid indexes are 0 and 1, so 2 and -1 both give
    // null.
    dom.SetErrorText("earlier");
    EXPECT_FALSE(dom.SelectNode(doc, "/response/camera", 2));
    EXPECT_FALSE(dom.SelectNode(doc, "/response/camera", -1));
    EXPECT_FALSE(dom.SelectNode(doc, "/response/lens", 0));
    EXPECT_EQ(dom.GetNodeCount(doc, "/response/lens"), 0);
    EXPECT_EQ(dom.GetErrorText(), "earlier");
}

TEST(DomWrapper, BadXPathAndMalformedTextLeaveTheirReason) {
    CmDomWrapperBase dom;
    const CmXmlDocument doc = dom.LoadXml(kCameras);
    EXPECT_FALSE(dom.SelectNodes(doc, "/response/[camera"));
    EXPECT_THAT(dom.GetErrorText(), testing::StartsWith("Exception: "));
    // A broken expression counts as 0, the same as no match; only the error text shows the
    // difference.
    EXPECT_EQ(dom.GetNodeCount(doc, "/response/[camera"), 0);

    EXPECT_FALSE(dom.LoadXml("<response><camera></response>"));
    EXPECT_FALSE(dom.GetErrorText().empty());
    // The prefix belongs to XPath failures. Parse failures carry their reason without it, and this
    // also shows that the earlier XPath message was replaced.
    EXPECT_THAT(dom.GetErrorText(), testing::Not(testing::StartsWith("Exception: ")));
    EXPECT_FALSE(dom.LoadXml(""));
}

TEST(DomWrapper, RefusesEntityDeclarationsAndExternalDtds) {
    CmDomWrapperBase dom;
    // The first document would expand to just 10 times 10 characters, so it is the declaration
    // that gets refused and not the size. The others name an external entity, an external DTD and
    // a parameter entity.
    for (const char* text : {
             "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
             "<!DOCTYPE r [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><r>&secret;</r>",
             "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>",
             "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>",
         }) {
        // Cleared each time so that the reason left by the previous document cannot satisfy the
        // check for this one.
        dom.SetErrorText("");
        EXPECT_FALSE(dom.LoadXml(text)) << text;
        EXPECT_FALSE(dom.GetErrorText().empty()) << text;
    }
    // A bare document type is harmless.
    EXPECT_TRUE(dom.LoadXml("<!DOCTYPE r><r>x</r>"));
}

TEST(DomWrapper, BuildsDocumentsAndSerialisesThem) {
    CmDomWrapperBase dom;
    // A null name gives a document without a root element, which is valid, serialises to nothing
    // and matches no element.
    const CmXmlDocument empty = dom.CreateDocument(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(dom.GetNodeXml(empty), "");
    EXPECT_EQ(dom.GetNodeCount(empty, "/*"), 0);

    const CmXmlDocument request = dom.CreateDocument("methodcall");
    const CmXmlNode root = dom.SelectNode(request, "/methodcall", 0);
    ASSERT_TRUE(root);
    EXPECT_FALSE(dom.AddChildElement(request, "second"));  // one top-level element only
    EXPECT_TRUE(dom.AddChildElementWithText(root, "name", "browse"));
    // Texts go in unescaped. Markup characters are escaped on serialising, and GetNodeText gives
    // back the original characters.
    EXPECT_TRUE(dom.AddChildElementWithText(root, "speed", "1.5 <fast> & \xC3\xBC"));
    EXPECT_EQ(dom.GetNodeXmlUtf8(root),
              "<methodcall><name>browse</name><speed>1.5 &lt;fast&gt; &amp; \xC3\xBC</speed></methodcall>");
    EXPECT_EQ(dom.GetNodeXml(root), dom.GetNodeXmlUtf8(root));
    EXPECT_EQ(dom.GetNodeText(dom.SelectNode(root, "speed", 0)), "1.5 <fast> & \xC3\xBC");

    // A deep copy from another document.
    const CmXmlDocument cameras = dom.LoadXml(kCameras);
    const CmXmlNode copy = dom.AppendNodeCopy(root, dom.SelectNode(cameras, "//camera[@id='2']", 0));
    ASSERT_TRUE(copy);
    // Finding ptz below the copied camera shows that the whole subtree came along, not just the
    // element and its attributes.
    EXPECT_EQ(dom.GetNodeCount(request, "/methodcall/camera/ptz"), 1);
    EXPECT_EQ(dom.GetAttribute(copy, "id"), "2");
}

TEST(DomWrapper, SetNodeTextLeavesExactlyOneTextChild) {
    CmDomWrapperBase dom;
    const CmXmlDocument doc = dom.LoadXml("<r><e>a<b/>c<d>e</d></e></r>");
    const CmXmlNode e = dom.SelectNode(doc, "/r/e", 0);
    // The element starts with four children: a text, b, another text and d. The new text is taken
    // literally, so its &amp; is no entity reference and serialises as &amp;amp;.
    ASSERT_TRUE(dom.SetNodeText(e, "&amp; stays text"));
    EXPECT_EQ(dom.GetNodeCount(e, "node()"), 1);
    // One node in all and one text node together prove that the single child is a text.
    EXPECT_EQ(dom.GetNodeCount(e, "text()"), 1);
    EXPECT_EQ(dom.GetNodeText(e), "&amp; stays text");
    EXPECT_EQ(dom.GetNodeXml(e), "<e>&amp;amp; stays text</e>");
    EXPECT_FALSE(dom.SetNodeText(CmXmlNode(), "x"));
}

TEST(DomWrapper, NodesKeepTheirDocumentAlive) {
    CmDomWrapperBase dom;
    CmXmlNode title;
    {
        const CmXmlDocument doc = dom.LoadXml(kCameras);
        // The document handle goes out of scope right after this, so the later read works only if
        // the node itself shares ownership of the document.
        title = dom.SelectNode(doc, "//camera[@id='2']/title", 0);
    }
    EXPECT_EQ(dom.GetNodeText(title), "Hof");
}

TEST(DomWrapper, EntityPayloadsAreRefusedWithoutOpeningAnyFile) {
    // An array and not a pointer, because mkstemp writes the generated name over the X characters.
    // The file really exists and is readable, so a refusal cannot be put down to a missing file.
    char path[] = "/tmp/domwrapper_secret_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "SECRET", 6), 6);
    close(fd);
    const std::string file = std::string("file://") + path;
    ASSERT_GE(xmlRegisterInputCallbacks(&RecordOpen, &OpenNothing, &ReadNothing, &CloseNothing), 0);
    g_Opened.clear();
    std::string laughs = "<!DOCTYPE r [<!ENTITY a0 \"laugh\">";
    // Each entity refers ten times to the one before: a0 has 5 characters, a1 would have 50, a2
    // 500 and a29 5 times 10 to the 29th. Any attempt to expand it would exhaust memory or time.
    for (int i = 1; i < 30; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><r>&a29;</r>";
    CmDomWrapperBase dom;
    for (const std::string& text : std::vector<std::string>{
             laughs,
             "<!DOCTYPE r [<!ENTITY s SYSTEM \"" + file + "\">]><r>&s;</r>",
             "<!DOCTYPE r [<!ENTITY s SYSTEM \"" + std::string(path) + "\">]><r a=\"&s;\">&s;</r>",
             "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + file + "\"> %p;]><r/>",
             "<!DOCTYPE r SYSTEM \"" + file + "\"><r/>",
             "<!DOCTYPE r PUBLIC \"-//x//y\" \"" + file + "\"><r/>",
             "<r>&s;</r>",
         }) {
        dom.SetErrorText("");
        const CmXmlDocument doc = dom.LoadXml(text);
        EXPECT_FALSE(doc) << text << " gave " << dom.GetNodeXml(doc);
        EXPECT_FALSE(dom.GetErrorText().empty()) << text;
    }
    // Removes the latest registration, which is the one made above, so later tests parse with the
    // usual callbacks again.
    xmlPopInputCallbacks();
    std::remove(path);
    // Refusing the documents is not enough; the parser must not have tried to open the file or the
    // DTD at all.
    EXPECT_THAT(g_Opened, testing::IsEmpty());
}

TEST(DomWrapper, DocumentsRoundTripAndStayUtf8) {
    struct Case { const char* text; const char* xpath; const char* value; };
    for (const Case& c : {
             Case{"<r><a id=\"1\">x &amp; &lt;y&gt;</a><b/></r>", "/r/a", "x & <y>"},
             Case{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>S\xFC" "d</r>", "/r", "S\xC3\xBC" "d"},
             Case{"<r><![CDATA[<not markup> & ]]></r>", "/r", "<not markup> & "},
             Case{"<?pi data?><!-- note --><r t=\"\xE2\x82\xAC\">&#x20AC;&#65;</r>", "/r", "\xE2\x82\xAC" "A"},
             Case{"<n:r xmlns:n=\"urn:k\"><n:c>1</n:c></n:r>", "/*/*", "1"},
             Case{"<!DOCTYPE r><r>\n  <a>  spaced  </a>\n</r>", "/r/a", "  spaced  "},
         }) {
        CmDomWrapperBase dom;
        const CmXmlDocument doc = dom.LoadXml(c.text);
        ASSERT_TRUE(doc) << c.text << ": " << dom.GetErrorText();
        EXPECT_EQ(dom.GetNodeText(dom.SelectNode(doc, c.xpath, 0)), c.value) << c.text;
        const std::string first = dom.GetNodeXmlUtf8(doc);
        const CmXmlDocument again = dom.LoadXml(first);
        ASSERT_TRUE(again) << first << ": " << dom.GetErrorText();
        // The second serialisation is compared with the first and not with the input, since the
        // spelling may change once, for example in the declared encoding, but must be stable from
        // then on.
        EXPECT_EQ(dom.GetNodeXmlUtf8(again), first) << c.text;
        EXPECT_EQ(dom.GetNodeText(dom.SelectNode(again, c.xpath, 0)), c.value) << first;
    }
}
