/*
 * Checks how errors are chained, copied, described and printed. An error built with another one as
 * its cause keeps a private copy of it; GetDescription then gives one line per error from the
 * outermost inwards, and Print writes those lines to standard error. The message alone comes from
 * what() or GetMessage, without location or code. System errors join the text for an error number
 * to their message, taking the number from errno or from an argument. The print converter is
 * shared by all errors, so a test that sets one must also remove it.
 */
#include "NmError/Error.h"
#include "NmError/LibraryErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <regex>

using NmError::CmError;
using NmError::CmIntegrityError;
using NmError::CmSystemError;
using testing::HasSubstr;

namespace {

// Splits at line breaks and keeps empty pieces: "a\nb" gives two entries and "a\n" gives "a" and
// an empty one, so a stray break at the end of a description would be noticed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // When no further break is found, end is npos and the length is far too large, but substr
        // cuts it to what is left of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

TEST(ErrorLocation, NamesMethodThenLineWordThenFileAndNumber) {
    const std::string location = NM_LOCATION("Ns::Cls::M");
    const std::string prefix = std::string("Ns::Cls::M (line ") + __FILE__ + ", ";
    ASSERT_EQ(location.compare(0, prefix.size(), prefix), 0) << location;
    // The number changes whenever lines are added above, so only its form is checked: digits and a
    // closing bracket.
    EXPECT_TRUE(std::regex_match(location.substr(prefix.size()), std::regex("[0-9]+\\)"))) << location;
}

TEST(ErrorDescription, SingleErrorIsOneLine) {
    const CmError error("A::B::C (line f.cpp, 1)", "Something failed!");
    EXPECT_EQ(error.GetDescription(), "A::B::C (line f.cpp, 1): Something failed!");
    EXPECT_STREQ(error.what(), "Something failed!");
    EXPECT_EQ(error.GetNested(), nullptr);
}

TEST(ErrorDescription, ChainOfThreeGivesThreeLinesEachInItsOwnFormat) {
    const CmIntegrityError inner("L1", "Argument x out of range", NmError::CmIntegrityErrorCode::kArgumentOutOfRange);
    // The code 4 is kept by the thread error but does not appear in its line. Of the three errors
    // here only the integrity error adds its code to the text, with the enumerator shown as 2.
    const NmThread::CmThreadError middle("L2", "Error joining thread!", 4, inner);
    const CmError outer("L3", "Outer failed!", middle);
    EXPECT_EQ(Lines(outer.GetDescription()),
              (std::vector<std::string>{"L3: Outer failed!", "L2: Error joining thread!",
                                        "L1: Argument x out of range: error code 2"}));
    // what() is the message only, never the code or location.
    EXPECT_STREQ(middle.what(), "Error joining thread!");
}

TEST(ErrorDescription, WrappingKeepsAPrivateCopyOfTheCause) {
    std::unique_ptr<CmError> outer;
    {
        // Built on the heap so that it can be destroyed before the checks; a wrapper that only
        // pointed at its cause would then read freed memory.
        auto cause = std::make_unique<NmTimeStamp::CmTimeError>("L1", "Cause!", 7);
        outer = std::make_unique<CmError>("L2", "Wrapper!", *cause);
    }  // the cause is gone
    EXPECT_EQ(outer->GetDescription(), "L2: Wrapper!\nL1: Cause!");
    // The cast succeeds only if the copy kept its real class and was not cut down to CmError. The
    // code 7 is reachable that way even though the description leaves it out.
    auto* nested = dynamic_cast<const NmTimeStamp::CmTimeError*>(outer->GetNested());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetCode(), 7);
}

TEST(ErrorCopy, CloneAndCopyKeepTheClassCodeAndChain) {
    const CmIntegrityError cause("L1", "Bad!", 3);
    const NmLibrary::CmLibraryError error("L2", "Error loading library 'x'!", 0, cause);

    // Clone is called through the base class, so the result shows that it is dispatched to the
    // real one. The caller owns the returned pointer, hence the unique_ptr.
    std::unique_ptr<CmError> clone(static_cast<const CmError&>(error).Clone());
    auto* typed = dynamic_cast<NmLibrary::CmLibraryError*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetCode(), 0);
    EXPECT_EQ(clone->GetDescription(), error.GetDescription());
    ASSERT_NE(clone->GetNested(), error.GetNested());  // a copy, not the same object
    EXPECT_EQ(clone->GetNested()->GetDescription(), "L1: Bad!: error code 3");

    CmError assigned("X", "Y");
    // The target is a plain CmError, so the library error's class and code are not carried over,
    // but location, message and chain are. Destroying the clone before the check proves that the
    // chain was copied and not shared.
    assigned = *clone;
    clone.reset();
    EXPECT_EQ(assigned.GetDescription(), "L2: Error loading library 'x'!\nL1: Bad!: error code 3");
}

TEST(ErrorDescription, GenericErrorWithCodeTwoIsOneLine) {
    const CmIntegrityError error("L", "Plane index out of range", 2);
    EXPECT_EQ(error.GetDescription(), "L: Plane index out of range: error code 2");
    EXPECT_EQ(error.GetErrorCode(), 2);
    EXPECT_STREQ(error.what(), "Plane index out of range");
}

TEST(ErrorDescription, GenericErrorWithBaseCodeShowsBothCodesAndCatchesAsItsBase) {
    try {
        // The derived error has a code of its own, 1, and passes 2 to its integrity base.
        // GetErrorCode gives the base's 2, while the description shows both, the own code first.
        throw NmMediaProcessing::CmStaticImageAllocationError("L", "Image size cannot be changed during allocation", 1);
    } catch (const CmIntegrityError& error) {
        EXPECT_EQ(error.GetErrorCode(), 2);
        EXPECT_EQ(error.GetDescription(),
                  "L: Image size cannot be changed during allocation: error code 1: base error code 2");
        // Cloning from the base reference must keep both codes; a copy of the base part alone
        // would lose the own code 1.
        std::unique_ptr<CmError> clone(error.Clone());
        EXPECT_EQ(clone->GetDescription(), error.GetDescription());
        return;
    }
    FAIL() << "not caught as the integrity error";
}

TEST(ErrorDescription, ParserErrorIsAMediaProcessingErrorWithCode) {
    const NmMediaProcessing::CmVideoParserError error("L", "Golomb Code too long", 4);
    const NmMediaProcessing::CmMediaProcessingError& base = error;
    EXPECT_EQ(base.GetDescription(), "L: Golomb Code too long: error code 4");
}

TEST(SystemError, KnownNumberAppendsTheSystemTextOnOneLine) {
    // Has to come right before the construction, because the two-argument form reads errno and any
    // library call in between may change it.
    errno = ENOENT;
    const CmSystemError error("L", "Opening failed!");
    EXPECT_EQ(error.GetCode(), ENOENT);
    EXPECT_THAT(error.GetMessage(), testing::StartsWith("Opening failed! : "));
    // The wording of the system text depends on the platform and locale, so the test asks only
    // that something follows the separator.
    EXPECT_GT(error.GetMessage().size(), std::string("Opening failed! : ").size());
    EXPECT_EQ(error.GetMessage().find('\n'), std::string::npos);
    EXPECT_EQ(error.GetMessage().find('\r'), std::string::npos);
    EXPECT_NE(error.GetMessage().back(), ' ');
}

TEST(SystemError, EmptyMessageReadsAsSeparatorAndText) {
    const CmSystemError error("L", "", EINVAL);
    EXPECT_THAT(error.GetMessage(), testing::StartsWith(" : "));
    EXPECT_EQ(error.GetCode(), EINVAL);
}

TEST(SystemError, UnknownNumberSaysNoFurtherDescription) {
    // These numbers have no system text, so a fixed sentence takes its place, compared letter for
    // letter. The code itself is kept unchanged, even when negative.
    for (int code : {-5, 9999, 123456}) {
        errno = code;
        const CmSystemError error("L", "LoadLibrary failed!");
        EXPECT_EQ(error.GetMessage(), "LoadLibrary failed! : Further error description unavaliable!") << code;
        EXPECT_EQ(error.GetCode(), code);
    }
}

TEST(ErrorPrint, WritesOneLinePerErrorOutermostFirst) {
    const CmSystemError system("L1", "Error waiting for event!", 9999);
    const NmThread::CmConditionVariableError middle("L2", "Error waiting for condition!", 9, system);
    const CmIntegrityError outer("L3", "Outer", 1, middle);
    // Capturing must begin before Print and ends with the call that fetches the text; whatever is
    // written in between is held back from the real standard error.
    testing::internal::CaptureStderr();
    outer.Print();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "L3: Outer: error code 1\n"
              "L2: Error waiting for condition!\n"
              "L1: Error waiting for event! : Further error description unavaliable!\n");
    // Print gives the description plus one final line break, so both must change together if the
    // format does.
    EXPECT_EQ(printed + "", outer.GetDescription() + "\n");
}

TEST(SystemError, ServiceTextLosesItsTrailingLineBreak) {
    struct Case { const char* text; const char* message; };
    // The text is passed in by the caller here, so the system text for code 2 is not used.
    // Carriage returns and line feeds at the end are removed first, and a text left empty by that
    // counts as no text at all.
    for (const Case& c : {Case{"The specified module could not be found.\r\n", "M : The specified module could not be found."},
                          Case{"x.so: cannot open shared object file\n", "M : x.so: cannot open shared object file"},
                          Case{"\r\n", "M : Further error description unavaliable!"},
                          Case{"", "M : Further error description unavaliable!"}}) {
        const CmSystemError error("L", "M", 2, c.text);
        EXPECT_EQ(error.GetMessage(), c.message);
        EXPECT_EQ(error.GetCode(), 2);
    }
}

TEST(ErrorPrint, LinesPassThroughTheConverterWhenOneIsSet) {
    const CmError inner("L1", "inner");
    const CmError outer("L2", "outer", inner);
    // The converter gets one error's line at a time and without its line break, which is why the
    // closing bracket lands before each break in the expected output.
    NmError::SetPrintConverter([](const std::string& line) { return "[" + line + "]"; });
    testing::internal::CaptureStderr();
    outer.Print();
    const std::string printed = testing::internal::GetCapturedStderr();
    // Reset before the comparison so that a failing check cannot leave the brackets in the output
    // of later tests; null switches conversion off.
    NmError::SetPrintConverter(nullptr);
    EXPECT_EQ(printed, "[L2: outer]\n[L1: inner]\n");
}
