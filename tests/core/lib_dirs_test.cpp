/*
 * Fills the table that maps file extensions to folders and checks the names resolved through it.
 * The table is shared by the whole program, so the fixture empties it around each test.
 */
#include "editor/core/lib_dirs.h"

#include <gtest/gtest.h>

namespace {

class LibDirsTest : public ::testing::Test {
protected:
    void SetUp() override { libDirsResetForTest(); }
    void TearDown() override { libDirsResetForTest(); }
};

TEST_F(LibDirsTest, EmptyTableKeepsNames)
{
    EXPECT_EQ(resolveLibPath("foo.vh"), "foo.vh");
    EXPECT_EQ(resolveLibPath("maps\\a.map"), "maps\\a.map");
}

TEST_F(LibDirsTest, FolderGetsOneBackslashAndRepeatsReplace)
{
    addLibDir("vh", "data");
    EXPECT_EQ(libDirFolder("vh"), "data\\");
    addLibDir("vh", "other\\");
    EXPECT_EQ(libDirCount(), 1u);
    EXPECT_EQ(libDirFolder("vh"), "other\\");
    // Keys compare exactly when added.
    addLibDir("VH", "upper");
    EXPECT_EQ(libDirCount(), 2u);
}

TEST_F(LibDirsTest, ResolvesByExtensionIgnoringCase)
{
    addLibDir("vh", "data");
    addLibDir("map", "maps\\");
    addLibDir("noext", "plain");
    struct Case {
        const char* name;
        const char* resolved;
    };
    // For "sub\\foo.vh" the extension is "vh", so "data\\" goes before the whole name. Names that
    // begin with ".\\" or "./" stay as they are although their extension is in the table.
    const Case cases[] = {
        {"foo.VH", "data\\foo.VH"},
        {"sub\\foo.vh", "data\\sub\\foo.vh"},       // the whole name, not its last component
        {"a.b.map", "maps\\a.b.map"},               // the last '.' counts
        {".\\foo.vh", ".\\foo.vh"},
        {"./foo.vh", "./foo.vh"},
        {".vh", ".vh"},                             // last '.' is the first character
        {"NOEXT", "plain\\NOEXT"},                  // no '.': the whole name is the extension
        {"foo.tix", "foo.tix"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveLibPath(c.name), c.resolved) << c.name;
}

TEST_F(LibDirsTest, FirstMatchingEntryWinsAndTextsAreCut)
{
    addLibDir("VH", "first");
    addLibDir("vh", "second");
    // The lookup ignores case, so both entries match and the one added first decides.
    EXPECT_EQ(resolveLibPath("x.vh"), "first\\x.vh");

    // Without this reset the "VH" entry would still match first and hide the long folder.
    libDirsResetForTest();
    const std::string longFolder(2000, 'd');
    addLibDir("vh", longFolder);
    EXPECT_EQ(libDirFolder("vh"), std::string(1023, 'd'));  // cut, no room for the backslash
    // Folder and name would make 1023 + 4 = 1027 characters; the result is cut back to 1023.
    EXPECT_EQ(resolveLibPath("x.vh").size(), 1023u);
}

}  // namespace
