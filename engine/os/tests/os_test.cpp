// Path texts, file tests and the shared module list.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "os/os.h"

namespace fs = std::filesystem;

namespace {

TEST(OsPaths, Parts) {
  // One input path and the text expected from each of the four splitters.
  struct Case {
    const char* path;
    const char* name;
    const char* base;
    const char* directory;
    const char* extension;
  };
  // The rows cover both slash styles, several dots in a name, a dot only in the folder, a drive
  // prefix, repeated trailing separators and empty input.
  const Case cases[] = {
      {"C:\\dir\\file.txt", "file.txt", "file", "C:\\dir\\", "txt"},
      {"/usr/lib/libk.so.6", "libk.so.6", "libk.so", "/usr/lib/", "6"},
      {"dir.d/file", "file", "file", "dir.d/", ""},
      {"file", "file", "file", "", ""},
      {"C:file.tif", "file.tif", "file", "C:", "tif"},
      {"dir\\sub\\\\", "", "", "dir\\", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    char out[kOsPathSize];
    OsFileNamePart(c.path, out);
    EXPECT_STREQ(out, c.name) << c.path;
    OsBaseName(c.path, out);
    EXPECT_STREQ(out, c.base) << c.path;
    OsDirectoryPart(c.path, out);
    EXPECT_STREQ(out, c.directory) << c.path;
    OsExtension(c.path, out);
    EXPECT_STREQ(out, c.extension) << c.path;
  }
}

TEST(OsPaths, Changes) {
  char path[kOsPathSize] = "dir/name.tif";
  OsSetExtension(path, "jpg");
  EXPECT_STREQ(path, "dir/name.jpg");
  // The dot in the folder must survive; a search over the whole path would cut the text to dir.
  std::strcpy(path, "dir.x/name");
  OsSetExtension(path, "bmp");
  EXPECT_STREQ(path, "dir.x/name.bmp");
  std::strcpy(path, "dir/old.txt");
  OsSetBaseName(path, "new");
  EXPECT_STREQ(path, "dir/new.txt");
  std::strcpy(path, "dir/old");
  OsSetBaseName(path, "new");
  // Without an old extension the separating dot is still written.
  EXPECT_STREQ(path, "dir/new.");
  // Joining keeps only the file-name part behind the new folder.
  for (const char* folder : {"/var/log", "/var/log/", "C:\\logs\\"}) {
    std::strcpy(path, "old/place/korvane_log.txt");
    OsJoinPath(path, folder);
    std::string expected = std::string(folder) + (folder[std::strlen(folder) - 1] == '/' || folder[std::strlen(folder) - 1] == '\\' ? "" : "/") + "korvane_log.txt";
    EXPECT_EQ(path, expected);
  }
  std::strcpy(path, "a/b.txt");
  OsJoinPath(path, "");
  EXPECT_STREQ(path, "b.txt");
  // A join that would not fit is cut, never overrun.
  std::string long_folder(600, 'f');
  std::strcpy(path, "x.txt");
  OsJoinPath(path, long_folder.c_str());
  // 600 folder characters exceed the 500-byte buffer, so 499 remain and the file name is lost
  // entirely.
  EXPECT_EQ(std::strlen(path), static_cast<size_t>(kOsPathSize - 1));
}

TEST(OsFiles, TestsAndSuffixes) {
  EXPECT_EQ(OsFileTest("/", kOsDirectory), 1);
  EXPECT_EQ(OsFileTest("/", kOsRegularFile), 0);
  EXPECT_EQ(OsFileTest("/proc/self/exe", kOsExists), 1);
  // Flags are alternatives, so a 0 here shows that each of the three tests failed.
  EXPECT_EQ(OsFileTest("/no/such/file", kOsExists | kOsRegularFile | kOsDirectory), 0);
  EXPECT_EQ(OsHasSuffix("name.so", ".so"), 1);
  // Suffixes are compared byte by byte, so case matters. The next case has a text shorter than the
  // suffix.
  EXPECT_EQ(OsHasSuffix("name.SO", ".so"), 0);
  EXPECT_EQ(OsHasSuffix("so", ".so"), 0);
  EXPECT_EQ(OsHasSuffix("", ""), 0);
  int32_t pid = 0;
  EXPECT_EQ(OsGetProcessId(&pid), 0);
  EXPECT_EQ(pid, ::getpid());
}

class ModuleList : public ::testing::Test {
 protected:
  // Leaves off .so, so loading through this path depends on the suffix being tried.
  std::string Fixture(const char* code) { return std::string(KORVANE_FIXTURE_DIR) + "/korvane_cm_" + code; }
  static int Unloads(ModuleRecord* record) {
    OsFunction f = nullptr;
    return ModuleGetSymbol(record, "g_fixture_unloads", &f) == 0 ? *reinterpret_cast<int*>(f) : -1;
  }
};

TEST_F(ModuleList, SamePathSharesOneRecord) {
  ModuleRecord *a = nullptr, *b = nullptr;
  ASSERT_EQ(ModuleLoad(Fixture("XU").c_str(), &a), 0);  // found with the suffix appended
  ASSERT_EQ(ModuleLoad(Fixture("XU").c_str(), &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->references, 2);
  // Hold the module open ourselves so its unload counter can be read after the last release.
  void* keep = ::dlopen((Fixture("XU") + ".so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(keep, nullptr);
  int* unloads = static_cast<int*>(::dlsym(keep, "g_fixture_unloads"));
  EXPECT_EQ(ModuleRelease(a), 0);
  // The first release only lowers the count from 2 to 1; the module's unload hook must wait for
  // the second.
  EXPECT_EQ(*unloads, 0);
  EXPECT_EQ(ModuleRelease(b), 0);
  EXPECT_EQ(*unloads, 1);
  ::dlclose(keep);
}

TEST_F(ModuleList, AnotherNameOfTheSameModule) {
  fs::path link = fs::temp_directory_path() / ("korvane-link-" + std::to_string(::getpid()) + ".so");
  // The process id in the link's name keeps parallel runs apart. Both names lead to one file, so
  // the loader returns the same handle and the list must match by handle, because the names
  // differ.
  fs::create_symlink(Fixture("XU") + ".so", link);
  ModuleRecord *a = nullptr, *b = nullptr;
  ASSERT_EQ(ModuleLoad(Fixture("XU").c_str(), &a), 0);
  ASSERT_EQ(ModuleLoad(link.c_str(), &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->references, 2);
  EXPECT_EQ(ModuleRelease(b), 0);
  EXPECT_EQ(ModuleRelease(a), 0);
  fs::remove(link);
}

TEST_F(ModuleList, CheckInitRefusesEveryTime) {
  // Starts as a non-null dummy so that the check below can tell that a refused load cleared the
  // output.
  ModuleRecord* r = reinterpret_cast<ModuleRecord*>(1);
  EXPECT_EQ(ModuleLoad(Fixture("XR").c_str(), &r), 4);
  EXPECT_EQ(r, nullptr);
  // A record left in the list after the first refusal would match by name here and return 0
  // instead of 4.
  EXPECT_EQ(ModuleLoad(Fixture("XR").c_str(), &r), 4);
}

TEST_F(ModuleList, LoadFailuresAndBadRecords) {
  ModuleRecord* r = nullptr;
  // The path without a dot is tried with .so added, the next one exactly as written; both end in
  // the same load failure.
  EXPECT_EQ(ModuleLoad("/no/such/module", &r), 8);
  EXPECT_EQ(ModuleLoad("/no/such/module.ext", &r), 8);
  EXPECT_EQ(ModuleLoad("x", nullptr), 8);
  // Zeroed, so its self pointer is null and the record counts as invalid.
  ModuleRecord broken = {};
  EXPECT_EQ(ModuleRelease(&broken), 1);
  EXPECT_EQ(ModuleRelease(nullptr), 1);
  OsFunction f = nullptr;
  EXPECT_EQ(ModuleGetSymbol(&broken, "x", &f), 1);
  ASSERT_EQ(ModuleLoad(Fixture("D").c_str(), &r), 0);
  EXPECT_EQ(ModuleGetSymbol(r, "", &f), 11);
  EXPECT_EQ(ModuleGetSymbol(r, "CmNothing_D", &f), 6);
  EXPECT_EQ(ModuleGetSymbol(r, "CmInitialize_D", &f), 0);
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(ModuleGetSymbol(r, "ModuleCheckInit", &f), 6);  // exports nothing but its entries
  char path[kOsPathSize];
  ASSERT_EQ(ModuleGetPath(r, path, sizeof path), 0);
  // The record was loaded without a suffix, yet the path ends in .so because it comes from the
  // loader and not from the record's name.
  EXPECT_TRUE(std::string(path).ends_with("fixtures/korvane_cm_D.so")) << path;
  EXPECT_EQ(ModuleRelease(r), 0);
}

TEST_F(ModuleList, BuiltInRecord) {
  ModuleRecord *a = nullptr, *b = nullptr;
  // A null path and an empty one share a single static record, which outlives this test, so both
  // references are released below.
  ASSERT_EQ(ModuleLoad(nullptr, &a), 0);
  ASSERT_EQ(ModuleLoad("", &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->built_in, 1);
  char path[kOsPathSize];
  ASSERT_EQ(ModuleGetPath(a, path, sizeof path), 0);
  // The built-in record has a null handle, so the path is that of the running test program.
  EXPECT_TRUE(std::string(path).ends_with("os_test")) << path;
  OsFunction f = nullptr;
  EXPECT_EQ(OsGetSymbol(nullptr, "dlopen", &f), 0);  // found among the loaded objects
  EXPECT_EQ(OsGetSymbol(nullptr, "NoSuchSymbolAnywhere", &f), 10);
  EXPECT_EQ(ModuleRelease(a), 0);
  EXPECT_EQ(ModuleRelease(b), 0);
  // The count is already 0, so a further release reports 2. Reading the record is still valid
  // because a built-in one is not freed.
  EXPECT_EQ(ModuleRelease(a), 2);  // it stays, with no references
}

TEST(OsMutexTest, NullSlotsAreNoOps) {
  OsMutexCreate(nullptr);
  OsMutexLock(nullptr);
  OsMutexUnlock(nullptr);
  OsMutexClose(nullptr);
  OsMutex m = nullptr;
  OsMutexCreate(&m);
  // A null slot would turn the guard below into a no-op and test nothing.
  ASSERT_NE(m, nullptr);
  { OsMutexGuard guard(&m); }
  // The guard's own block has ended, so the mutex is unlocked before it is destroyed.
  OsMutexClose(&m);
  EXPECT_EQ(m, nullptr);
}

}  // namespace
