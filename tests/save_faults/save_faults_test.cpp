// Saves that fail in the running editor: a folder that is not writable, a full
// file system, a rename that fails and a process that dies between writing
// and renaming. In every case the files on disk stay as they were, and where
// the editor lives on the user is told.
#include "editor/core/commands.h"
#include "editor/map/file_stream.h"
#include "platform/winsys/automation.h"
#include "tests/editor/editor_fixture.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the next rename of a temporary save file does.
enum class RenameFault { kNone, kFail, kDie };
RenameFault renameFault = RenameFault::kNone;
constexpr int kDiedAtRename = 77;
// A child forked after the window system started would inherit it without
// its threads, so the fork test runs only in a process of its own.
bool windowSystemStarted = false;

}  // namespace

// The editor's saves put the finished file in place with rename(); this
// definition stands in front of the C library's so a test can make that step
// fail or end the process right before it.
extern "C" int rename(const char* from, const char* to) noexcept
{
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (renameFault != RenameFault::kNone && std::strstr(from, ".tmp-") != nullptr) {
        if (renameFault == RenameFault::kDie)
            _exit(kDiedAtRename);
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using testing_support::readBytes;

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

class SaveFaults : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        folder_ = scratch.file("work");
        ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        renameFault = RenameFault::kNone;
        fileStreamFailWritesAfterForTest(-1);
        chmod(folder_.c_str(), 0755);
        EditorTest::TearDown();
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }

    // A 30 x 20 map of three layers naming level.tix, and that tileset, as
    // the previous save left them.
    void writeSavedFiles()
    {
        auto map = std::make_unique<CMap>();
        map->resize(30, 20);
        map->setLayerCount(3);
        map->setTile(2, 3, 1, 4);
        map->setTilesetName("level.tix");
        ASSERT_TRUE(map->save((folder_ + "/level.map").c_str()));
        auto tileset = std::make_unique<CTileset>();
        ASSERT_TRUE(tileset->resetTiles(4, 8, 8, 5));
        tileset->pixels()[7] = 99;
        ASSERT_TRUE(tileset->save(folder_ + "/level.tix"));
        mapBefore_ = readBytes(folder_ + "/level.map");
        tilesetBefore_ = readBytes(folder_ + "/level.tix");
    }

    // Starts the editor, opens the map and changes both documents, so a save
    // would write other bytes than those on disk.
    void openAndEdit()
    {
        windowSystemStarted = true;
        ASSERT_TRUE(start());
        automation::queueFileDialogAnswer(folder_ + "/level.map");
        command(CMD_OPEN_MAP);
        ASSERT_STREQ(editor->fileName, "level.map")
            << (automation::messageBoxes().empty() ? std::string("no message")
                                                   : automation::messageBoxes().back().text);
        ASSERT_EQ(editor->map.tileAt(2, 3, 1), 4);
        editor->map.setTile(2, 3, 1, 5);
        editor->tileset.pixels()[7] = 100;
        boxesBefore_ = automation::messageBoxes().size();
    }

    // Noise in every cell of a larger map, so its file outgrows a small disk.
    void growMap()
    {
        editor->map.resize(200, 200);
        uint32_t state = 1;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                state = state * 1664525u + 1013904223u;
                editor->map.setTile(x, y, 0, static_cast<uint16_t>(state >> 20));
            }
    }

    void expectPreviousFilesIntact(const char* what)
    {
        EXPECT_EQ(readBytes(folder_ + "/level.map"), mapBefore_) << what << ": the map on disk changed";
        EXPECT_EQ(readBytes(folder_ + "/level.tix"), tilesetBefore_) << what << ": the tileset on disk changed";
    }

    void expectNoTemporaryFiles(const char* what)
    {
        for (const std::string& name : namesIn(folder_))
            EXPECT_TRUE(name == "level.map" || name == "level.tix" || name == "tarnix.log" || name == "filler")
                << what << ": " << name;
    }

    // One new box telling which file could not be written and the system's
    // reason; the editor runs on.
    void expectUserTold(const char* fileNamed, const char* what, const char* reason)
    {
        const auto& boxes = automation::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore_ + 1) << what;
        EXPECT_EQ(boxes.back().caption, "Save Map") << what;
        EXPECT_NE(boxes.back().text.find("Could not write"), std::string::npos) << what << ": " << boxes.back().text;
        EXPECT_NE(boxes.back().text.find(fileNamed), std::string::npos) << what << ": " << boxes.back().text;
        EXPECT_NE(boxes.back().text.find(reason), std::string::npos) << what << ": " << boxes.back().text;
        EXPECT_FALSE(quitQueued()) << what;
        EXPECT_STREQ(editor->fileName, "level.map") << what;
    }

    std::string folder_;
    bool mounted_ = false;
    std::vector<uint8_t> mapBefore_;
    std::vector<uint8_t> tilesetBefore_;
    size_t boxesBefore_ = 0;
};

// The effective user is changed while the folder is read-only: a root
// process would write there anyway.
class AsOtherUser {
public:
    AsOtherUser()
    {
        if (geteuid() != 0) {
            active_ = true;
            return;
        }
        active_ = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~AsOtherUser()
    {
        if (getuid() == 0) {
            if (seteuid(0) != 0 || setegid(0) != 0)
                std::abort();
        }
    }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

TEST_F(SaveFaults, FolderThatIsNotWritable)
{
    writeSavedFiles();
    openAndEdit();
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    {
        AsOtherUser user;
        if (!user.active())
            GTEST_SKIP() << "cannot act as a user without write access";
        command(CMD_SAVE_MAP);
    }
    expectPreviousFilesIntact("read-only folder");
    expectNoTemporaryFiles("read-only folder");
    expectUserTold("level.map", "read-only folder", "permission denied");
}

TEST_F(SaveFaults, FullFileSystem)
{
    // A small file system of its own where the machine allows one (in a
    // mount namespace of this process, so nothing outlives the test);
    // otherwise writes fail as they would on a full disk.
    const bool ownDisk = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
    mounted_ = ownDisk;
    writeSavedFiles();
    openAndEdit();
    growMap();
    if (ownDisk) {
        std::FILE* filler = std::fopen((folder_ + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::vector<uint8_t> block(4096, 0xEE);
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    } else {
        fileStreamFailWritesAfterForTest(4096);
    }
    RecordProperty("disk", ownDisk ? "tmpfs of 256 KiB" : "injected write failure");
    command(CMD_SAVE_MAP);
    fileStreamFailWritesAfterForTest(-1);
    expectPreviousFilesIntact("full disk");
    expectNoTemporaryFiles("full disk");
    expectUserTold("level.map", "full disk", "no space left on device");

    // With room again the same save goes through.
    std::remove((folder_ + "/filler").c_str());
    command(CMD_SAVE_MAP);
    EXPECT_EQ(automation::messageBoxes().size(), boxesBefore_ + 1);
    auto reread = std::make_unique<CMap>();
    ASSERT_TRUE(reread->load((folder_ + "/level.map").c_str())) << reread->lastError();
    EXPECT_EQ(reread->width(), 200);
    EXPECT_EQ(reread->tileAt(7, 9, 0), editor->map.tileAt(7, 9, 0));
}

TEST_F(SaveFaults, ReadOnlyFileSystem)
{
    // The folder becomes a file system of its own, made read-only once the
    // map is open (in a mount namespace of this process).
    const bool ownDisk = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    mounted_ = ownDisk;
    if (!ownDisk)
        GTEST_SKIP() << "cannot mount a file system of its own here";
    writeSavedFiles();
    openAndEdit();
    ASSERT_EQ(mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    command(CMD_SAVE_MAP);
    expectPreviousFilesIntact("read-only file system");
    expectUserTold("level.map", "read-only file system", "read-only file system");
}

TEST_F(SaveFaults, TilesetFailsAfterTheMapWasWritten)
{
    writeSavedFiles();
    openAndEdit();
    // The map's bytes get through, the tileset's do not.
    ASSERT_TRUE(editor->map.save(scratch.file("probe.map").c_str()));
    const size_t mapBytes = readBytes(scratch.file("probe.map")).size();
    fileStreamFailWritesAfterForTest(static_cast<int64_t>(mapBytes) + 10);
    command(CMD_SAVE_MAP);
    fileStreamFailWritesAfterForTest(-1);
    EXPECT_EQ(readBytes(folder_ + "/level.map"), readBytes(scratch.file("probe.map")));
    EXPECT_EQ(readBytes(folder_ + "/level.tix"), tilesetBefore_);
    expectNoTemporaryFiles("tileset write fault");
    expectUserTold("level.tix", "tileset write fault", "no space left on device");
}

TEST_F(SaveFaults, RenameThatFails)
{
    writeSavedFiles();
    openAndEdit();
    renameFault = RenameFault::kFail;
    command(CMD_SAVE_MAP);
    renameFault = RenameFault::kNone;
    expectPreviousFilesIntact("failed rename");
    expectNoTemporaryFiles("failed rename");
    expectUserTold("level.map", "failed rename", "input/output error");
}

TEST_F(SaveFaults, ProcessEndsBetweenTheWriteAndTheRename)
{
    if (windowSystemStarted)
        GTEST_SKIP() << "needs a process of its own (ctest runs each test alone)";
    writeSavedFiles();
    // The editor runs in a child that dies at the rename, as on a crash or a
    // power cut once the new file is written out.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        openAndEdit();
        renameFault = RenameFault::kDie;
        command(CMD_SAVE_MAP);
        _exit(1);  // the save did not reach its rename
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kDiedAtRename);
    expectPreviousFilesIntact("died before the rename");

    // The written file is left beside the map under its temporary name.
    size_t leftovers = 0;
    for (const std::string& name : namesIn(folder_))
        leftovers += name.rfind("level.map.tmp-", 0) == 0;
    EXPECT_EQ(leftovers, 1u);

    // The next run opens the map as it was last saved.
    ASSERT_TRUE(start());
    automation::queueFileDialogAnswer(folder_ + "/level.map");
    command(CMD_OPEN_MAP);
    EXPECT_STREQ(editor->fileName, "level.map");
    EXPECT_EQ(editor->map.tileAt(2, 3, 1), 4);
    EXPECT_EQ(editor->tileset.pixels()[7], 99);
    // Its next good save clears the interrupted one's file away.
    command(CMD_SAVE_MAP);
    expectNoTemporaryFiles("saved again after the interrupted save");
}

}  // namespace
}  // namespace editor_test
