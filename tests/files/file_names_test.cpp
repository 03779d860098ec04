/*
 * Checks that DOS-style paths, with backslashes and any letter case, are mapped onto the names
 * that exist on disk, both when asked for directly and when a file is opened.
 */
#include "platform/files/file_names.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::ScratchDir;

namespace {

struct Case {
    const char* asked;
    const char* expected;
};

TEST(FileNames, BackslashesAndLetterCaseResolveToExistingFiles)
{
    // Declared first, because the relative names below are created inside this folder.
    ScratchDir dir;
    std::filesystem::create_directories("SYS/Data");
    testing_support::writeText("SYS/BLITDRV.DLL", "x");
    testing_support::writeText("SYS/Data/Level1.map", "x");
    const Case cases[] = {
        {"SYS\\BLITDRV.DLL", "SYS/BLITDRV.DLL"},
        {"sys\\blitdrv.dll", "SYS/BLITDRV.DLL"},
        {"Sys/data/LEVEL1.MAP", "SYS/Data/Level1.map"},
        {".\\sys\\DATA\\level1.map", "./SYS/Data/Level1.map"},
        // Missing names keep their spelling below the last folder that exists.
        {"sys\\data\\new.map", "SYS/Data/new.map"},
        {"nothere\\Sub\\x.map", "nothere/Sub/x.map"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files::hostPath(c.asked), c.expected) << c.asked;
}

TEST(FileNames, AbsolutePathsKeepTheirRoot)
{
    ScratchDir dir;
    testing_support::writeText("Tiles.TIX", "x");
    // Only the last name differs in case, so the folder part must come back unchanged.
    std::string asked = dir.path() + "/tiles.tix";
    EXPECT_EQ(files::hostPath(asked), dir.path() + "/Tiles.TIX");
}

TEST(FileNames, OpenFileUsesTheMappedName)
{
    ScratchDir dir;
    std::filesystem::create_directories("Maps");
    // The file does not exist yet: the folder takes its spelling from disk, the new name keeps its
    // own.
    std::FILE* f = files::openFile("maps\\out.map", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(testing_support::fileExists("Maps/out.map"));
}

}  // namespace
