/*
 * Checks how CmFile joins a directory with a name and how it takes a path apart again, from tables
 * of literal cases. A fresh object is built per case, so no state passes between them, and the
 * results are compared as text.
 */
#include "NmFile/File.h"

#include <gtest/gtest.h>

using NmFile::CmFile;

TEST(File, JoinsDirectoryAndName) {
    struct Case { const char* directory; const char* name; const char* path; };
    // The separator put in follows the directory's own style: C:\data gains a backslash, while
    // /opt/korvane and the separator-free data gain a slash. None is added when the directory
    // already ends in one or when either part is empty.
    for (const Case& c : {Case{"C:\\data", "x.dll", "C:\\data\\x.dll"}, Case{"C:/data/", "x.dll", "C:/data/x.dll"},
                          Case{"C:\\data\\", "x.dll", "C:\\data\\x.dll"}, Case{"", "x.dll", "x.dll"},
                          Case{"C:\\data", "", "C:\\data"}, Case{"/opt/korvane", "x.so", "/opt/korvane/x.so"},
                          Case{"data", "x.so", "data/x.so"}, Case{"", "", ""}}) {
        EXPECT_EQ(CmFile(c.directory, c.name).GetPath(), c.path) << c.directory << " + " << c.name;
    }
}

TEST(File, SplitsThePathOnEitherSeparator) {
    struct Case { const char* path; const char* directory; const char* name; const char* extension; const char* stem; };
    // A root keeps its separator as the directory, but dir/ gives dir. The last dot of the name
    // splits it, so c.tar.gz becomes c.tar and gz.
    for (const Case& c : {
             Case{"\\x.dll", "\\", "x.dll", "dll", "x"},
             Case{"/x.dll", "/", "x.dll", "dll", "x"},
             Case{"x.dll", "", "x.dll", "dll", "x"},
             Case{"C:\\data\\x.dll", "C:\\data", "x.dll", "dll", "x"},
             Case{"C:\\a/b\\c.tar.gz", "C:\\a/b", "c.tar.gz", "gz", "c.tar"},
             // A dot in a directory is not the file's extension.
             Case{"release.2/readme", "release.2", "readme", "", "readme"},
             Case{"C:\\release.2\\readme", "C:\\release.2", "readme", "", "readme"},
             Case{"dir/", "dir", "", "", ""},
             Case{"/", "/", "", "", ""},
             Case{"", "", "", "", ""},
             Case{"name.", "", "name.", "", "name"},
         }) {
        const CmFile file(c.path);
        EXPECT_EQ(file.GetPath(), c.path);
        EXPECT_EQ(file.GetDirectory(), c.directory) << c.path;
        EXPECT_EQ(file.GetFileName(), c.name) << c.path;
        EXPECT_EQ(file.GetExtension(), c.extension) << c.path;
        EXPECT_EQ(file.GetFileNameWithoutExtension(), c.stem) << c.path;
    }
}
