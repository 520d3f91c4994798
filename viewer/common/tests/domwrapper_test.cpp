#include "DomWrapper/DomWrapper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

namespace {

const char* const kCameras =
    "<?xml version=\"1.0\"?>\n"
    "<response>\n"
    "  <camera id=\"1\" name=\"Einfahrt S\xC3\xBC" "d\"><title>Tor \xE2\x82\xAC</title></camera>\n"
    "  <camera id=\"2\"><title>Hof</title><ptz/></camera>\n"
    "</response>\n";

}  // namespace

TEST(DomWrapper, SelectsNodesAndReadsTextsAndAttributes) {
    CmDomWrapperBase dom;
    const CmXmlDocument doc = dom.LoadXml(kCameras);
    ASSERT_TRUE(doc) << dom.GetErrorText();
    EXPECT_EQ(dom.GetNodeCount(doc, "/response/camera"), 2);
    const CmXmlNode first = dom.SelectNode(doc, "/response/camera", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(dom.GetAttribute(first, "name"), "Einfahrt S\xC3\xBC" "d");
    EXPECT_EQ(dom.GetAttribute(first, "missing"), "");
    EXPECT_EQ(dom.GetNodeText(dom.SelectNode(first, "title", 0)), "Tor \xE2\x82\xAC");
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
    EXPECT_EQ(dom.GetNodeCount(doc, "/response/[camera"), 0);

    EXPECT_FALSE(dom.LoadXml("<response><camera></response>"));
    EXPECT_FALSE(dom.GetErrorText().empty());
    EXPECT_THAT(dom.GetErrorText(), testing::Not(testing::StartsWith("Exception: ")));
    EXPECT_FALSE(dom.LoadXml(""));
}

TEST(DomWrapper, RefusesEntityDeclarationsAndExternalDtds) {
    CmDomWrapperBase dom;
    for (const char* text : {
             "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
             "<!DOCTYPE r [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><r>&secret;</r>",
             "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>",
             "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>",
         }) {
        dom.SetErrorText("");
        EXPECT_FALSE(dom.LoadXml(text)) << text;
        EXPECT_FALSE(dom.GetErrorText().empty()) << text;
    }
    // A bare document type is harmless.
    EXPECT_TRUE(dom.LoadXml("<!DOCTYPE r><r>x</r>"));
}

TEST(DomWrapper, BuildsDocumentsAndSerialisesThem) {
    CmDomWrapperBase dom;
    const CmXmlDocument empty = dom.CreateDocument(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(dom.GetNodeXml(empty), "");
    EXPECT_EQ(dom.GetNodeCount(empty, "/*"), 0);

    const CmXmlDocument request = dom.CreateDocument("methodcall");
    const CmXmlNode root = dom.SelectNode(request, "/methodcall", 0);
    ASSERT_TRUE(root);
    EXPECT_FALSE(dom.AddChildElement(request, "second"));  // one top-level element only
    EXPECT_TRUE(dom.AddChildElementWithText(root, "name", "browse"));
    EXPECT_TRUE(dom.AddChildElementWithText(root, "speed", "1.5 <fast> & \xC3\xBC"));
    EXPECT_EQ(dom.GetNodeXmlUtf8(root),
              "<methodcall><name>browse</name><speed>1.5 &lt;fast&gt; &amp; \xC3\xBC</speed></methodcall>");
    EXPECT_EQ(dom.GetNodeXml(root), dom.GetNodeXmlUtf8(root));
    EXPECT_EQ(dom.GetNodeText(dom.SelectNode(root, "speed", 0)), "1.5 <fast> & \xC3\xBC");

    // A deep copy from another document.
    const CmXmlDocument cameras = dom.LoadXml(kCameras);
    const CmXmlNode copy = dom.AppendNodeCopy(root, dom.SelectNode(cameras, "//camera[@id='2']", 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(dom.GetNodeCount(request, "/methodcall/camera/ptz"), 1);
    EXPECT_EQ(dom.GetAttribute(copy, "id"), "2");
}

TEST(DomWrapper, SetNodeTextLeavesExactlyOneTextChild) {
    CmDomWrapperBase dom;
    const CmXmlDocument doc = dom.LoadXml("<r><e>a<b/>c<d>e</d></e></r>");
    const CmXmlNode e = dom.SelectNode(doc, "/r/e", 0);
    ASSERT_TRUE(dom.SetNodeText(e, "&amp; stays text"));
    EXPECT_EQ(dom.GetNodeCount(e, "node()"), 1);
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
        title = dom.SelectNode(doc, "//camera[@id='2']/title", 0);
    }
    EXPECT_EQ(dom.GetNodeText(title), "Hof");
}
