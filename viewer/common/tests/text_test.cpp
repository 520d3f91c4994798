/*
 * These tests pin the conversions between UTF-8, UTF-16 and code pages, and the Xerces helpers
 * built around such text. The first group calls the conversion functions directly, mostly in both
 * directions on the same text. The XMLStr group runs with a logger that collects lines, so a test
 * can also tell whether a conversion was reported. The last group parses one small settings
 * document afresh for each test and reads its nodes, taking error texts through ThrownMessage. The
 * Xerces platform is started once before that group and ended after it, and the parsed tree must
 * be gone by then.
 */
#include "NmCommon/TextConversion.h"
#include "NmXerces/XMLStr.h"

#include <unicode/ucnv.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using NmCommon::CompareNoCase;
using NmCommon::ToUTF8String;
using NmCommon::ToWideString;

namespace {

// A plate-list line with letters from several planes: Latin-1, the euro sign,
// CJK, a musical symbol and an emoji (both outside the Basic Multilingual Plane).
const std::string kSample = "Kennzeichen \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87 "
                            "\xF0\x9D\x84\x9E \xF0\x9F\x98\x80 AB-12-CD;";
// Must be edited together with kSample, since the tests expect each to convert exactly into the
// other. One copy is 51 bytes in UTF-8 and 37 units here, where the two supplementary characters
// take two units each.
const std::u16string kSampleWide = u"Kennzeichen äöüß € 中文 \U0001D11E \U0001F600 AB-12-CD;";

}  // namespace

TEST(TextConversion, LongTextsWithSupplementaryCharactersRoundTrip) {
    std::string utf8;
    std::u16string wide;
    for (int i = 0; i < 12; ++i) {
        utf8 += kSample;
        wide += kSampleWide;
    }
    // Twelve copies give 612 bytes of UTF-8 and 888 bytes of UTF-16, so both directions work on
    // more than 256 bytes. The asserts keep that true if the sample is ever shortened.
    ASSERT_GT(utf8.size(), 256u);
    ASSERT_GT(wide.size() * 2, 256u);
    EXPECT_EQ(ToWideString(utf8), wide);
    EXPECT_EQ(ToUTF8String(wide), utf8);
    // The emoji as its surrogate pair.
    const std::u16string converted = ToWideString("\xF0\x9F\x98\x80");
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(converted, (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
}

TEST(TextConversion, LengthsAroundTheStackBuffer) {
    // A text of n ASCII characters needs n bytes in UTF-8 but 2n in UTF-16. So 127 to 129 straddle
    // 256 bytes on the wide side and 255 to 257 on the narrow side; 0 covers empty input.
    for (std::size_t n : {0u, 1u, 127u, 128u, 129u, 255u, 256u, 257u, 1000u}) {
        const std::string utf8(n, 'x');
        const std::u16string wide = ToWideString(utf8);
        EXPECT_EQ(wide, std::u16string(n, u'x')) << n;
        EXPECT_EQ(ToUTF8String(wide), utf8) << n;
        // Two-byte characters: the UTF-8 side crosses 256 bytes at 128 characters.
        std::string accents;
        for (std::size_t i = 0; i < n; ++i) accents += "\xC3\xA4";
        EXPECT_EQ(ToUTF8String(std::u16string(n, u'ä')), accents) << n;
        EXPECT_EQ(ToWideString(accents), std::u16string(n, u'ä')) << n;
    }
}

TEST(TextConversion, MalformedInputIsSubstitutedNotLost) {
    // 0xFF cannot occur in UTF-8, and a high surrogate followed by 'b' is half a pair. Each costs
    // one U+FFFD (EF BF BD in UTF-8) while its neighbours survive. The literal is split because
    // the hex escape would otherwise swallow the 'b'.
    EXPECT_EQ(ToWideString("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(ToUTF8String(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
}

TEST(TextConversion, CompareNoCaseFoldsCase) {
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 before comparing. The
    // sharp s must fold to two letters for the STRASSE case to be equal, and a text that is a
    // prefix of the other sorts first.
    struct Case { const char* a; const char* b; int sign; };
    for (const Case& c : {Case{"ab-12-cd", "AB-12-CD", 0}, Case{"\xC3\xA4", "\xC3\x84", 0},
                          Case{"m\xC3\xBCnchen-\xC3\xB6", "M\xC3\x9CNCHEN-\xC3\x96", 0},
                          Case{"stra\xC3\x9F" "e", "STRASSE", 0}, Case{"", "", 0}, Case{"abc", "ABD", -1},
                          Case{"b", "A", 1}, Case{"a", "", 1}, Case{"AB-12", "ab-12-cd", -1}}) {
        const int result = CompareNoCase(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(TextConversion, LocalStringFollowsTheDefaultCodePage) {
    // Compared with the converter's own default name, not with fixed bytes, so the test holds
    // under any default code page.
    EXPECT_EQ(NmCommon::ToLocalString(kSample), NmCommon::ToCodePage(kSample, ucnv_getDefaultName()));
    EXPECT_EQ(NmCommon::ToCodePage(kSample, "UTF-8"), kSample);
    EXPECT_EQ(NmCommon::ToCodePage("Stra\xC3\x9F" "e \xC3\xA4", "ISO-8859-1"), "Stra\xDF" "e \xE4");
    // Characters the code page lacks become its substitute, not a cut text.
    EXPECT_EQ(NmCommon::ToCodePage("a\xE2\x82\xAC" "b", "ISO-8859-1"), "a\x1A" "b");
}

TEST(TextConversion, IntegersAsDecimalText) {
    EXPECT_EQ(NmCommon::ToString(0), "0");
    EXPECT_EQ(NmCommon::ToString(-42), "-42");
    // The magnitude of INT64_MIN does not fit into a signed 64-bit integer, so formatting by
    // negating first would overflow.
    EXPECT_EQ(NmCommon::ToString(INT64_MIN), "-9223372036854775808");
}

// Collects every line of the conversion logger during one test. The logger captures this fixture,
// so TearDown must clear it before the fixture is destroyed, or a later conversion would write
// into a dead vector.
class XMLStrTest : public testing::Test {
protected:
    void SetUp() override {
        NmXerces::SetConversionLogger([this](const std::string& line) { m_Log.push_back(line); });
    }
    void TearDown() override { NmXerces::SetConversionLogger(nullptr); }
    std::vector<std::string> m_Log;
};

TEST_F(XMLStrTest, Utf8TextGetsItsWideForm) {
    std::string longText;
    std::u16string longWide;
    for (int i = 0; i < 10; ++i) {
        longText += kSample;
        longWide += kSampleWide;
    }
    const NmXerces::XMLStr text(longText);
    EXPECT_EQ(text.GetNarrow(), longText);
    EXPECT_EQ(std::u16string(text.GetWide()), longWide);
    // A conversion that succeeds must stay silent.
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(XMLStrTest, UnconvertibleTextReadsAsQuestionMarksAndIsLogged) {
    // 0xC3 opens a two-byte sequence, but 0x28 is a plain '(' and cannot continue it. The whole
    // wide text becomes three question marks, unlike ToWideString, which replaces just the bad
    // part; the narrow text keeps its original bytes.
    const NmXerces::XMLStr text(std::string("plate \xC3\x28"));
    EXPECT_EQ(std::u16string(text.GetWide()), u"???");
    EXPECT_EQ(text.GetNarrow(), "plate \xC3\x28");
    ASSERT_EQ(m_Log.size(), 1u);
    EXPECT_THAT(m_Log[0], testing::HasSubstr("'plate \\xC3('"));
    // The question marks are escaped so that they cannot be read as a trigraph.
    EXPECT_THAT(m_Log[0], testing::HasSubstr("'\?\?\?'"));
}

TEST_F(XMLStrTest, WideTextIsBorrowedAndConverted) {
    const std::u16string wide = kSampleWide;
    const NmXerces::XMLStr text(wide.c_str());
    // This compares addresses, not text: the object hands back the caller's buffer, so that buffer
    // must outlive it. A null pointer stays null on the wide side and reads as empty on the narrow
    // side.
    EXPECT_EQ(text.GetWide(), wide.c_str());
    EXPECT_EQ(text.GetNarrow(), kSample);
    const NmXerces::XMLStr none(static_cast<const XMLCh*>(nullptr));
    EXPECT_EQ(none.GetNarrow(), "");
    EXPECT_EQ(none.GetWide(), nullptr);
}

TEST_F(XMLStrTest, LoneSurrogateBecomesAReplacementCharacter) {
    // The constructor receives just a pointer, so the array needs its closing zero. A low
    // surrogate without a high one before it costs one replacement character, not the whole text.
    const char16_t wide[] = {u'a', char16_t(0xDC00), u'b', 0};
    const NmXerces::XMLStr text(wide);
    EXPECT_EQ(text.GetNarrow(), "a\xEF\xBF\xBD" "b");
}

namespace {

// Holds the parsed settings document for one test. The parser owns the tree, so m_Root and the
// nodes found through Child are borrowed and end with m_Parser. TearDown drops the parser, which
// keeps Xerces objects from outliving the Terminate call at the end of the suite.
class SettingsDocument : public testing::Test {
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    void SetUp() override {
        static const char xml[] =
            "<settings><empty/><nested><inner/></nested><commented><!-- why -->AB-12-CD</commented>"
            "<list name=\"Gesuchte Fahrzeuge \xC3\xA4\">M\xC3\xBCnchen \xF0\x9F\x98\x80</list></settings>";
        m_Parser = std::make_unique<xercesc::XercesDOMParser>();
        // With both switches set the parser does not go looking for outside DTDs or entities, so
        // the result depends on the literal alone.
        m_Parser->setLoadExternalDTD(false);
        m_Parser->setDisableDefaultEntityResolution(true);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), std::strlen(xml), "settings");
        m_Parser->parse(source);
        // Checked before the root is fetched; a failed assert here also keeps the test body from
        // running on a missing tree.
        ASSERT_EQ(m_Parser->getErrorCount(), 0u);
        m_Root = m_Parser->getDocument()->getDocumentElement();
    }
    void TearDown() override { m_Parser.reset(); }

    // Looks at direct children of the root only and gives the first match, or null if there is
    // none.
    const xercesc::DOMNode* Child(const char16_t* name) const {
        for (auto* node = m_Root->getFirstChild(); node; node = node->getNextSibling()) {
            if (std::u16string(node->getNodeName()) == name) return node;
        }
        return nullptr;
    }

    std::unique_ptr<xercesc::XercesDOMParser> m_Parser;
    const xercesc::DOMElement* m_Root = nullptr;
};

// Turns the outcome of a call into text, so one comparison covers message and exception type. The
// bracketed results stand for a Xerces exception of another type and for no exception; they differ
// from the messages expected below, so either fails the test visibly. Exceptions outside
// XMLException pass through to the test framework.
std::string ThrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const xercesc::XMLException& error) {
        const auto* ours = dynamic_cast<const NmXerces::XMLExceptionUtils*>(&error);
        if (!ours) return "<foreign exception>";
        EXPECT_EQ(std::u16string(error.getType()), u"XMLExceptionUtils");
        return ours->GetMessage();
    }
    return "<nothing thrown>";
}

}  // namespace

TEST_F(SettingsDocument, NodeReadersGiveUtf8) {
    const xercesc::DOMNode* list = Child(u"list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(NmXerces::GetNodeName(list), "list");
    EXPECT_EQ(NmXerces::GetNodeText(list), "M\xC3\xBCnchen \xF0\x9F\x98\x80");
    const xercesc::DOMNode* name = list->getAttributes()->getNamedItem(u"name");
    EXPECT_EQ(NmXerces::GetNodeValue(name), "Gesuchte Fahrzeuge \xC3\xA4");
    EXPECT_EQ(NmXerces::GetNodeValue(list), "");  // elements have no value
}

TEST_F(SettingsDocument, NodeTextCases) {
    // An element without children reads as empty and a comment beside the text is skipped, but a
    // child element is an error.
    EXPECT_EQ(NmXerces::GetNodeText(Child(u"empty")), "");
    EXPECT_EQ(NmXerces::GetNodeText(Child(u"commented")), "AB-12-CD");
    EXPECT_EQ(ThrownMessage([&] { NmXerces::GetNodeText(Child(u"nested")); }),
              "Error reading string. Unexpected DOM tree node found!");
}

TEST_F(SettingsDocument, NullNodesAreRefused) {
    EXPECT_EQ(ThrownMessage([] { NmXerces::GetNodeName(nullptr); }),
              "Error getting node name. Invalid DOM tree node given!");
    EXPECT_EQ(ThrownMessage([] { NmXerces::GetNodeValue(nullptr); }),
              "Error getting node value. Invalid DOM tree node given!");
    // A null node gives the same message here as a child element does, whereas the name and value
    // readers have messages of their own.
    EXPECT_EQ(ThrownMessage([] { NmXerces::GetNodeText(nullptr); }),
              "Error reading string. Unexpected DOM tree node found!");
}
