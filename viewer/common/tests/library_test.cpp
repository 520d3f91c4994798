/*
 * Exercises loading, lookup and unloading through CmLibrary, then the per-thread initialization
 * count behind CmComInitializer. The library tests use two prebuilt modules whose exported name
 * function answers "a" or "b", which shows what is really loaded. Whether a module is still
 * resident is asked of the dynamic loader, not of the object under test. Failures are followed
 * through their nested errors, from the outer load error down to its cause.
 */
#include "NmLibrary/ComInitializer.h"
#include "NmLibrary/Library.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using NmLibrary::CmLibrary;
using NmLibrary::CmLibraryError;
using testing::StartsWith;

namespace {

namespace fs = std::filesystem;

using NameFunction = const char* (*)();
using AnswerFunction = int (*)();

bool IsInProcess(const std::string& path) {
    // RTLD_NOLOAD loads nothing: it gives a handle when the module is already resident and null
    // otherwise. A handle obtained this way raises the reference count, so it has to be closed
    // again, or the check itself would keep the module in the process.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

std::string NameOf(CmLibrary& library) {
    // An unloaded library or a lacking export gives an empty string, which matches neither "a" nor
    // "b".
    auto name = reinterpret_cast<NameFunction>(library.GetProcAddress("viewer_test_name"));
    return name ? name() : "";
}

class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_Dir = fs::temp_directory_path() / ("viewer_library_test_" + std::to_string(getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }
    // Puts module A under another file name, creating the directories on the way. The name derived
    // from the path then varies while the exported answer stays "a".
    std::string CopyOfA(const std::string& relative) {
        const fs::path target = m_Dir / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(VIEWER_TESTLIB_A, target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    fs::path m_Dir;
};

// Refuses to close while told to.
class StuckLibrary : public CmLibrary {
public:
    bool refuse = false;

protected:
    // Stands in for the system's close step, so that an unload failure can be produced at will.
    // With refuse off, the real close runs.
    bool CloseModule(void* module, std::string& error) override {
        if (refuse) {
            // The line break at the end is deliberate: the tests expect the message to end in
            // "close refused", so it has to be trimmed on the way.
            error = "close refused\r\n";
            return false;
        }
        return CmLibrary::CloseModule(module, error);
    }
};

}  // namespace

TEST_F(LibraryTest, LoadsAndResolvesAnExport) {
    CmLibrary library;
    // A lookup before the first load gives null instead of throwing, the same as after an unload.
    EXPECT_EQ(library.GetProcAddress("viewer_test_answer"), nullptr);
    library.Load(NmFile::CmFile(VIEWER_TESTLIB_A));
    EXPECT_TRUE(library.IsLoaded());
    auto answer = reinterpret_cast<AnswerFunction>(library.GetProcAddress("viewer_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.GetProcAddress("no_such_export"), nullptr);
    EXPECT_EQ(library.GetName(), "viewer_testlib_a");

    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetProcAddress("viewer_test_answer"), nullptr);
    // Clearing the object's own state is not enough; the loader must have let go of the module as
    // well.
    EXPECT_FALSE(IsInProcess(VIEWER_TESTLIB_A));
    library.Unload();  // nothing loaded: nothing to do
}

TEST_F(LibraryTest, NameIsTheFileNameWithoutItsExtension) {
    struct Case { const char* relative; const char* name; };
    // The last dot of the file name ends the stem, so korvane.joystick.so gives korvane.joystick.
    // The dots in release.2 and lib.d belong to directories and play no part.
    for (const Case& c : {Case{"x.dll", "x"}, Case{"plain", "plain"}, Case{"release.2/readme", "readme"},
                          Case{"lib.d/korvane.joystick.so", "korvane.joystick"}}) {
        CmLibrary library;
        library.Load(NmFile::CmFile(CopyOfA(c.relative)));
        EXPECT_EQ(library.GetName(), c.name) << c.relative;
        EXPECT_EQ(NameOf(library), "a");
    }
}

TEST_F(LibraryTest, AcceptsBackslashSeparators) {
    CopyOfA("sub/x.dll");
    CmLibrary library;
    // The path mixes both styles: the temporary directory has slashes and sub is attached with a
    // backslash. It must still reach the copy made at sub/x.dll.
    library.Load(NmFile::CmFile(m_Dir.string() + "\\sub", "x.dll"));
    EXPECT_EQ(library.GetName(), "x");
    EXPECT_EQ(NameOf(library), "a");
}

TEST_F(LibraryTest, LoadingASecondLibraryUnloadsTheFirst) {
    CmLibrary library;
    library.Load(NmFile::CmFile(VIEWER_TESTLIB_A));
    // Without this the later check that A has gone would also pass if A had never been resident.
    ASSERT_TRUE(IsInProcess(VIEWER_TESTLIB_A));
    library.Load(NmFile::CmFile(VIEWER_TESTLIB_B));
    EXPECT_FALSE(IsInProcess(VIEWER_TESTLIB_A));
    EXPECT_EQ(NameOf(library), "b");
    EXPECT_EQ(library.GetName(), "viewer_testlib_b");
}

TEST_F(LibraryTest, MissingOrBrokenLibraryGivesTheLoadError) {
    const fs::path notALibrary = m_Dir / "text.so";
    { std::FILE* f = std::fopen(notALibrary.c_str(), "w"); std::fputs("not a library\n", f); std::fclose(f); }
    for (const std::string& path : {(m_Dir / "nothing.so").string(), notALibrary.string()}) {
        CmLibrary library;
        // A good library is loaded first in each round, so the checks after the failure also show
        // that the old module is given up before the new one is opened.
        library.Load(NmFile::CmFile(VIEWER_TESTLIB_B));
        try {
            library.Load(NmFile::CmFile(path));
            ADD_FAILURE() << path << " loaded";
        } catch (const CmLibraryError& error) {
            EXPECT_EQ(error.GetCode(), 0);
            EXPECT_EQ(error.GetMessage(), "Error loading library '" + path + "'!");
            EXPECT_THAT(error.GetLocation(), StartsWith("NmLibrary::CmLibrary::Load (line posix/Library-OSD.cpp, "));
            // The outer error names the path, and the nested system error carries the loader's
            // text, which must mention the file.
            auto* nested = dynamic_cast<const NmError::CmSystemError*>(error.GetNested());
            ASSERT_NE(nested, nullptr);
            EXPECT_THAT(nested->GetMessage(), StartsWith("LoadLibrary failed! : "));
            EXPECT_THAT(nested->GetMessage(), testing::HasSubstr(fs::path(path).filename().string()));
            // Allows at most one line break in the description: the second search starts just
            // behind the first break and must find nothing. If there is no break at all, npos + 1
            // wraps to 0 and the search covers the whole text, with the same result.
            EXPECT_EQ(error.GetDescription().find('\n', error.GetDescription().find('\n') + 1), std::string::npos);
        }
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.GetName(), "viewer_testlib_b");  // kept from the last good load
        EXPECT_EQ(library.GetProcAddress("viewer_test_name"), nullptr);
    }
}

TEST_F(LibraryTest, UnloadFailureKeepsTheModuleAndIsWrappedByLoad) {
    StuckLibrary library;
    library.Load(NmFile::CmFile(VIEWER_TESTLIB_A));
    library.refuse = true;
    try {
        library.Unload();
        ADD_FAILURE() << "unload accepted";
    } catch (const CmLibraryError& error) {
        EXPECT_EQ(error.GetCode(), 1);
        EXPECT_EQ(error.GetMessage(), "Error unloading library 'viewer_testlib_a'!");
        EXPECT_THAT(error.GetLocation(), StartsWith("NmLibrary::CmLibrary::Unload (line posix/Library-OSD.cpp, "));
        ASSERT_NE(error.GetNested(), nullptr);
        EXPECT_EQ(error.GetNested()->GetMessage(), "FreeLibrary failed! : close refused");
    }
    // A refused close must not drop the handle, since the module is still resident and its exports
    // remain callable.
    EXPECT_TRUE(library.IsLoaded());

    try {
        library.Load(NmFile::CmFile(VIEWER_TESTLIB_B));
        ADD_FAILURE() << "load over a stuck library accepted";
    } catch (const CmLibraryError& error) {
        // Three levels are expected here: load error 0 wraps unload error 1, which wraps the
        // failed close. The code tells the two CmLibraryError levels apart.
        EXPECT_EQ(error.GetCode(), 0);
        EXPECT_EQ(error.GetMessage(), std::string("Error loading library '") + VIEWER_TESTLIB_B + "'!");
        auto* unload = dynamic_cast<const CmLibraryError*>(error.GetNested());
        ASSERT_NE(unload, nullptr);
        EXPECT_EQ(unload->GetCode(), 1);
        EXPECT_EQ(unload->GetNested()->GetMessage(), "FreeLibrary failed! : close refused");
    }
    // The old module is unloaded before the new one is opened, so a refusal stops the load before
    // B enters the process.
    EXPECT_EQ(NameOf(library), "a");  // nothing new loaded
    EXPECT_FALSE(IsInProcess(VIEWER_TESTLIB_B));
    library.refuse = false;
}

TEST(ComInitializer, InitializeNowIsBalancedByTheDestructor) {
    // The count belongs to the thread that runs the tests, so it has to start at zero and be
    // brought back there for those that follow.
    ASSERT_EQ(NmCom::ThreadInitializationCount(), 0);
    {
        CmComInitializer com(NmCom::kApartmentThreaded, true);
        EXPECT_EQ(NmCom::ThreadInitializationCount(), 1);
        {
            // Already initialised in this mode: success, and balanced like any other.
            CmComInitializer again(NmCom::kApartmentThreaded, true);
            EXPECT_EQ(NmCom::ThreadInitializationCount(), 2);
        }
        EXPECT_EQ(NmCom::ThreadInitializationCount(), 1);
    }
    EXPECT_EQ(NmCom::ThreadInitializationCount(), 0);
}

TEST(ComInitializer, DeferredInitializeIsLeftToTheCaller) {
    {
        // With false the constructor leaves the count alone. A later call to Initialize raises it
        // to 1, but the destructor does not take that back, so the caller has to balance it with
        // UninitializeThread.
        CmComInitializer com(NmCom::kApartmentThreaded, false);
        EXPECT_EQ(NmCom::ThreadInitializationCount(), 0);
        com.Initialize();
        EXPECT_EQ(NmCom::ThreadInitializationCount(), 1);
    }
    EXPECT_EQ(NmCom::ThreadInitializationCount(), 1);
    NmCom::UninitializeThread();
    EXPECT_EQ(NmCom::ThreadInitializationCount(), 0);
}

TEST(ComInitializer, ApartmentAfterMultiThreadedFailsWithChangedMode) {
    // A separate thread gives this test its own initialization mode and count, so the mode chosen
    // here cannot disturb the main thread.
    std::thread([] {
        ASSERT_EQ(NmCom::InitializeThread(NmCom::kMultiThreaded), NmCom::kOk);
        try {
            CmComInitializer com(NmCom::kApartmentThreaded, true);
            ADD_FAILURE() << "mode change accepted";
        } catch (const NmError::CmError& error) {
            EXPECT_EQ(error.GetMessage(), "Failed to initialize COM, hr=0x80010106.");
            EXPECT_THAT(error.GetLocation(), StartsWith("CmComInitializer::Initialize (line ComUtilities.cpp, "));
            EXPECT_EQ(error.GetNested(), nullptr);
        }
        // Still 1, from the direct call above. The failed attempt added nothing, and because its
        // constructor threw, no destructor ran to take anything away.
        EXPECT_EQ(NmCom::ThreadInitializationCount(), 1);
        NmCom::UninitializeThread();
    }).join();
    // Apartments belong to their threads.
    EXPECT_EQ(NmCom::ThreadInitializationCount(), 0);
}
