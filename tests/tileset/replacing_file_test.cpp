// The safe writer: why it failed, in the words of the editor's messages, the
// temporaries of interrupted saves that the next good save clears away, what
// it keeps of the file it replaces (links, mode, owner), and files replaced
// as a set.
#include "editor/tileset/replacing_file.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::fileExists;
using testing_support::readText;
using testing_support::ScratchDir;
using testing_support::writeText;

namespace fs = std::filesystem;

// Runs one whole save and tells whether it succeeded. The result of write is not looked at here,
// so a failed write has to come out through commit. With a set, true means only that the new
// content is ready; the target changes when the set commits.
bool writeWhole(const std::string& target, const std::string& text, std::string* why = nullptr,
                CReplacingSet* set = nullptr)
{
    // The file object is gone when this returns, so a set has to keep what it needs to place the
    // new content later.
    CReplacingFile file(target, set);
    const bool done = file.open() && (file.write(text.data(), text.size()), file.commit());
    if (why)
        *why = file.errorString();
    return done;
}

// Access and permission errors share one wording, and error 0, meaning no failure, gives an empty
// text.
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
    // Has to stop the test here, since the next line reads the first character.
    ASSERT_FALSE(rare.empty());
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(rare[0]))) << rare;
}

TEST(ReplacingFile, ErrorStringNamesWhyOpenOrCommitFailed)
{
    // The bare names used below are relative, so they land in this folder and not in the source
    // tree.
    ScratchDir dir;
    std::string why;
    EXPECT_FALSE(writeWhole("no/such/folder/x.map", "x", &why));
    EXPECT_EQ(why, "no such file or directory");
    std::filesystem::create_directory("taken.map");
    EXPECT_FALSE(writeWhole("taken.map", "x", &why));
    EXPECT_EQ(why, "is a directory");
    // Said before anything is written, also through a link.
    std::filesystem::create_symlink("taken.map", "link.map");
    // Only open is called, with no write or commit after it, which shows that the folder behind
    // the link is found at that point.
    CReplacingFile folder("link.map");
    EXPECT_FALSE(folder.open());
    EXPECT_EQ(folder.errorString(), "is a directory");
    EXPECT_TRUE(writeWhole("fine.map", "x", &why));
    EXPECT_EQ(why, "");
}

TEST(ReplacingFile, FailingWritesSayTheDiskIsFull)
{
    ScratchDir dir;
    // Lets two bytes through and then fails as a full disk would. The limit outlives the call, so
    // it is lifted with -1 before anything is checked; otherwise later saves would fail too.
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
    // A temporary is named after its target plus ".tmp-" and six letters or digits. The names in
    // the next list miss this by the target, by length (three or seven characters), by a dot among
    // the six, or by having no such ending.
    const char* const leftovers[] = {"maps/world.map.tmp-a1B2c3", "maps/world.map.tmp-ZZZZZZ"};
    // Not this writer's temporaries of world.map: another target's, names of
    // another shape, and a folder.
    const char* const others[] = {"maps/other.map.tmp-a1B2c3", "maps/world.map.tmp-abc", "maps/world.map.tmp-abcdefg",
                                  "maps/world.map.tmp-ab.def", "maps/world.map.bak"};
    for (const char* name : leftovers)
        writeText(name, "half a save");
    for (const char* name : others)
        writeText(name, "keep");
    // "Folder" has six letters, so this name fits the pattern and only its being a directory
    // spares it.
    std::filesystem::create_directory("maps/world.map.tmp-Folder");

    // A save that fails leaves them for later.
    fileStreamFailWritesAfterForTest(0);
    // With a budget of 0 the first byte already fails. Clearing up must therefore wait for a good
    // save, because until then a leftover may hold the only copy of someone's work.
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

// Lists a folder in sorted order, since directory_iterator promises none. Comparing the full list
// also catches a temporary left under a name the test could not predict.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Follows links, so it describes the file a link leads to. If stat fails, the failure is recorded
// and the caller gets a zeroed structure.
struct stat statOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(ReplacingFile, ThroughALinkTheFileItLeadsToIsReplacedAndTheLinkStays)
{
    ScratchDir dir;
    fs::create_directories("store");
    fs::create_directories("maps");
    writeText("store/level.map", "old");
    // maps/level.map -> maps/middle.map -> ../store/level.map, relative links
    // in another folder than the file.
    fs::create_symlink("middle.map", "maps/level.map");
    // The target is relative to maps, where the link lies, and not to the working directory;
    // resolving it from the wrong place would miss store/level.map.
    fs::create_symlink("../store/level.map", "maps/middle.map");
    ASSERT_TRUE(writeWhole("maps/level.map", "new"));
    EXPECT_EQ(readText("store/level.map"), "new");
    EXPECT_TRUE(fs::is_symlink("maps/level.map"));
    EXPECT_EQ(fs::read_symlink("maps/level.map"), "middle.map");
    EXPECT_TRUE(fs::is_symlink("maps/middle.map"));
    // Neither the folder of the links nor the folder of the real file may keep a temporary.
    EXPECT_EQ(namesIn("maps"), (std::vector<std::string>{"level.map", "middle.map"}));
    EXPECT_EQ(namesIn("store"), (std::vector<std::string>{"level.map"}));

    // A link to a file not made yet makes it; an absolute link is followed.
    fs::create_symlink(fs::absolute("store/fresh.map"), "maps/fresh.map");
    ASSERT_TRUE(writeWhole("maps/fresh.map", "made"));
    EXPECT_EQ(readText("store/fresh.map"), "made");
    EXPECT_TRUE(fs::is_symlink("maps/fresh.map"));

    // Links in a ring lead nowhere.
    fs::create_symlink("ring-b.map", "ring-a.map");
    // ring-a leads to ring-b and back, so following links needs a limit or the save would not end.
    // The result is the system's own error for this, and both links stay unreplaced.
    fs::create_symlink("ring-a.map", "ring-b.map");
    std::string why;
    EXPECT_FALSE(writeWhole("ring-a.map", "x", &why));
    EXPECT_EQ(why, fileErrorText(ELOOP));
    EXPECT_TRUE(fs::is_symlink("ring-a.map"));
}

TEST(ReplacingFile, TheReplacedFileKeepsItsModeAndANewFileGetsTheUsualOne)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        mode_t mode;
    };
    // The modes are set with chmod after the file exists, because a mode given at creation would
    // be cut down by the process mask. 0751 is there to show that execute bits survive as well.
    for (const Case& c : {Case{"private.map", 0600}, Case{"shared.map", 0664}, Case{"odd.map", 0751}}) {
        writeText(c.name, "old");
        ASSERT_EQ(chmod(c.name, c.mode), 0);
        ASSERT_TRUE(writeWhole(c.name, "new"));
        // 07777 strips the file type from st_mode and leaves the permission bits with set-user,
        // set-group and sticky.
        EXPECT_EQ(statOf(c.name).st_mode & 07777, c.mode) << c.name;
    }
    // A new file starts from 0666, and 0666 with the bits of 027 removed is 0640. The mask belongs
    // to the whole process, so the old one is put back straight after the save.
    const mode_t mask = umask(027);
    ASSERT_TRUE(writeWhole("new.map", "x"));
    umask(mask);
    EXPECT_EQ(statOf("new.map").st_mode & 07777, 0640u);
}

TEST(ReplacingFile, TheReplacedFileKeepsItsOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    ScratchDir dir;
    writeText("theirs.map", "old");
    // Plain numbers are enough here: chown needs no account with these ids.
    ASSERT_EQ(chown("theirs.map", 4321, 8765), 0);
    ASSERT_EQ(chmod("theirs.map", 0640), 0);
    ASSERT_TRUE(writeWhole("theirs.map", "new"));
    const struct stat info = statOf("theirs.map");
    EXPECT_EQ(readText("theirs.map"), "new");
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Follows a set through its three endings: dropped without a commit, dropped after one member
// failed, and committed. Each ending checks the folder list as well as the contents, so leftover
// temporaries count as failures.
TEST(ReplacingSet, FilesLandOnlyWhenTheSetCommits)
{
    ScratchDir dir;
    writeText("a.map", "old a");
    writeText("b.tix", "old b");
    {
        CReplacingSet set;
        ASSERT_TRUE(writeWhole("a.map", "new a", nullptr, &set));
        ASSERT_TRUE(writeWhole("b.tix", "new b", nullptr, &set));
        EXPECT_EQ(set.size(), 2u);
        EXPECT_EQ(readText("a.map"), "old a");
        EXPECT_EQ(readText("b.tix"), "old b");
        // Dropped without committing: nothing changes, nothing is left.
    }
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"a.map", "b.tix"}));
    EXPECT_EQ(readText("a.map"), "old a");

    // The second file does not fit: the first one stays unplaced too.
    {
        CReplacingSet set;
        ASSERT_TRUE(writeWhole("a.map", "new a", nullptr, &set));
        fileStreamFailWritesAfterForTest(2);
        std::string why;
        // A file that fails never joins the set, so its size stays 1. That ready member is then
        // discarded with the set at the end of the block, which leaves both targets as they were.
        EXPECT_FALSE(writeWhole("b.tix", "new b", &why, &set));
        fileStreamFailWritesAfterForTest(-1);
        EXPECT_EQ(why, "no space left on device");
        EXPECT_EQ(set.size(), 1u);
    }
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"a.map", "b.tix"}));
    EXPECT_EQ(readText("a.map"), "old a");

    // Declared before the set because the callback holds a reference to it and runs later, inside
    // set.commit().
    bool placed = false;
    CReplacingSet set;
    {
        CReplacingFile file("a.map", &set);
        ASSERT_TRUE(file.open());
        file.write("new a", 5);
        // For a member of a set this commit only readies the file and hands the callback over. It
        // returns true while a.map still has its old text, and the file object may go away before
        // the set commits.
        ASSERT_TRUE(file.commit([&placed]() { placed = true; }));
    }
    ASSERT_TRUE(writeWhole("b.tix", "new b", nullptr, &set));
    EXPECT_FALSE(placed);
    ASSERT_TRUE(set.commit());
    EXPECT_TRUE(placed);
    EXPECT_EQ(set.placed(), 2u);
    EXPECT_EQ(readText("a.map"), "new a");
    EXPECT_EQ(readText("b.tix"), "new b");
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"a.map", "b.tix"}));
}

// Members are placed one after another in the order they joined, and what is already placed is not
// taken back. placed() therefore tells the caller how many targets are new.
TEST(ReplacingSet, ARenameThatFailsStopsTheRestAndSaysHowFarItGot)
{
    ScratchDir dir;
    writeText("a.map", "old a");
    writeText("b.tix", "old b");
    writeText("c.tix", "old c");
    CReplacingSet set;
    ASSERT_TRUE(writeWhole("a.map", "new a", nullptr, &set));
    ASSERT_TRUE(writeWhole("b.tix", "new b", nullptr, &set));
    ASSERT_TRUE(writeWhole("c.tix", "new c", nullptr, &set));
    // Between readying and placing, b.tix became a folder.
    fs::remove("b.tix");
    // A file cannot be renamed over a directory, so the second placement fails although its
    // content was ready.
    fs::create_directory("b.tix");
    EXPECT_FALSE(set.commit());
    EXPECT_EQ(set.placed(), 1u);
    EXPECT_EQ(set.errorString(), "is a directory");
    EXPECT_EQ(readText("a.map"), "new a");
    EXPECT_TRUE(fs::is_directory("b.tix"));
    EXPECT_EQ(readText("c.tix"), "old c");
    // The temporaries of the failed member and of the one not reached are both gone.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"a.map", "b.tix", "c.tix"}));
}

}  // namespace
