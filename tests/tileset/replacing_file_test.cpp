// The safe writer: why it failed, in the words of the editor's messages, and
// the temporaries of interrupted saves that the next good save clears away.
#include "editor/tileset/replacing_file.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using testing_support::fileExists;
using testing_support::readText;
using testing_support::ScratchDir;
using testing_support::writeText;

bool writeWhole(const std::string& target, const std::string& text, std::string* why = nullptr)
{
    CReplacingFile file(target);
    const bool done = file.open() && (file.write(text.data(), text.size()), file.commit());
    if (why)
        *why = file.errorString();
    return done;
}

TEST(FileErrorText, SaysTheSystemsReasonInPlainWords)
{
    struct Case {
        int error;
        const char* text;
    };
    for (const Case& c : {Case{ENOENT, "no such file or directory"}, Case{EACCES, "permission denied"},
                          Case{EPERM, "permission denied"}, Case{ENOSPC, "no space left on device"},
                          Case{EROFS, "read-only file system"}, Case{EISDIR, "is a directory"},
                          Case{ENOTDIR, "not a directory"}})
        EXPECT_EQ(fileErrorText(c.error), c.text) << c.error;
    EXPECT_EQ(fileErrorText(0), "");
    // Rarer ones in the system's words, lower case first.
    const std::string rare = fileErrorText(EXDEV);
    ASSERT_FALSE(rare.empty());
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(rare[0]))) << rare;
}

TEST(ReplacingFile, ErrorStringNamesWhyOpenOrCommitFailed)
{
    ScratchDir dir;
    std::string why;
    EXPECT_FALSE(writeWhole("no/such/folder/x.map", "x", &why));
    EXPECT_EQ(why, "no such file or directory");
    std::filesystem::create_directory("taken.map");
    EXPECT_FALSE(writeWhole("taken.map", "x", &why));
    EXPECT_EQ(why, "is a directory");
    EXPECT_TRUE(writeWhole("fine.map", "x", &why));
    EXPECT_EQ(why, "");
}

TEST(ReplacingFile, FailingWritesSayTheDiskIsFull)
{
    ScratchDir dir;
    fileStreamFailWritesAfterForTest(2);
    std::string why;
    const bool done = writeWhole("short.map", "more than two bytes", &why);
    fileStreamFailWritesAfterForTest(-1);
    EXPECT_FALSE(done);
    EXPECT_EQ(why, "no space left on device");
    EXPECT_FALSE(fileExists("short.map"));
}

TEST(ReplacingFile, AGoodSaveRemovesTheTemporariesOfInterruptedSavesOfItsTarget)
{
    ScratchDir dir;
    std::filesystem::create_directory("maps");
    const char* const leftovers[] = {"maps/world.map.tmp-a1B2c3", "maps/world.map.tmp-ZZZZZZ"};
    // Not this writer's temporaries of world.map: another target's, names of
    // another shape, and a folder.
    const char* const others[] = {"maps/other.map.tmp-a1B2c3", "maps/world.map.tmp-abc", "maps/world.map.tmp-abcdefg",
                                  "maps/world.map.tmp-ab.def", "maps/world.map.bak"};
    for (const char* name : leftovers)
        writeText(name, "half a save");
    for (const char* name : others)
        writeText(name, "keep");
    std::filesystem::create_directory("maps/world.map.tmp-Folder");

    // A save that fails leaves them for later.
    fileStreamFailWritesAfterForTest(0);
    EXPECT_FALSE(writeWhole("maps/world.map", "new"));
    fileStreamFailWritesAfterForTest(-1);
    for (const char* name : leftovers)
        EXPECT_TRUE(fileExists(name)) << name;

    ASSERT_TRUE(writeWhole("maps/world.map", "new"));
    EXPECT_EQ(readText("maps/world.map"), "new");
    for (const char* name : leftovers)
        EXPECT_FALSE(fileExists(name)) << name;
    for (const char* name : others)
        EXPECT_EQ(readText(name), "keep") << name;
    EXPECT_TRUE(std::filesystem::is_directory("maps/world.map.tmp-Folder"));

    // A target named without a folder looks in the current one.
    writeText("level.map.tmp-q9q9q9", "half");
    ASSERT_TRUE(writeWhole("level.map", "x"));
    EXPECT_FALSE(fileExists("level.map.tmp-q9q9q9"));
}

}  // namespace
