// Saves in the running editor: ones that fail (a folder that is not writable,
// a read-only file or disk, a full file system, a rename that fails, a process
// that dies between writing and renaming, a folder in the file's place), and
// ones that must keep what the user set up (links, mode, owner). The map and
// its tileset are saved as a pair: a failure leaves both files on disk as
// they were, or the user is told which one changed.
#include "editor/core/commands.h"
#include "editor/map/file_stream.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/message_box.h"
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

// What the next rename of a temporary save file does, after the given
// number of them went through.
enum class RenameFault { kNone, kFail, kDie };
RenameFault renameFault = RenameFault::kNone;
int renamesBeforeFault = 0;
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
    if (renameFault != RenameFault::kNone && std::strstr(from, ".tmp-") != nullptr && renamesBeforeFault-- <= 0) {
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
        renamesBeforeFault = 0;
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
        // One change, as a tool makes it.
        const CMap::Change change(editor->map);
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

    void expectNoTemporaryFiles(const char* what) { expectNoTemporaryFilesIn(folder_, what); }
    void expectNoTemporaryFilesIn(const std::string& folder, const char* what)
    {
        for (const std::string& name : namesIn(folder))
            EXPECT_TRUE(name == "level.map" || name == "level.tix" || name == "tarnix.log" || name == "filler")
                << what << ": " << name;
    }

    // One new box telling which file could not be written and the system's
    // reason; the editor runs on.
    void expectUserTold(const char* fileNamed, const char* what, const char* reason, const char* caption = "Save Map")
    {
        const auto& boxes = automation::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore_ + 1) << what;
        EXPECT_EQ(boxes.back().caption, caption) << what;
        EXPECT_NE(boxes.back().text.find("Could not write"), std::string::npos) << what << ": " << boxes.back().text;
        EXPECT_NE(boxes.back().text.find(fileNamed), std::string::npos) << what << ": " << boxes.back().text;
        EXPECT_NE(boxes.back().text.find(reason), std::string::npos) << what << ": " << boxes.back().text;
        EXPECT_FALSE(quitQueued()) << what;
        EXPECT_STREQ(editor->fileName, "level.map") << what;
    }

    // The last box says that neither file on disk changed.
    void expectToldBothAsTheyWere(const char* what)
    {
        ASSERT_FALSE(automation::messageBoxes().empty()) << what;
        const std::string& text = automation::messageBoxes().back().text;
        EXPECT_NE(text.find("The map level.map and the tileset level.tix on disk are as they were."), std::string::npos)
            << what << ": " << text;
    }

    // The folder becomes a file system of its own where the machine allows
    // one (in a mount namespace of this process, so nothing outlives the
    // test).
    bool mountOwnDisk(const char* size)
    {
        const std::string options = std::string("size=") + size + ",mode=0755";
        mounted_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted_;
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
    // A small disk of its own, otherwise writes that fail as they would on a
    // full one; either way the tileset fits and the map, written after it,
    // does not.
    const bool ownDisk = mountOwnDisk("256k");
    writeSavedFiles();
    openAndEdit();
    growMap();
    ASSERT_TRUE(editor->tileset.save(scratch.file("probe.tix")));
    const size_t tilesetBytes = readBytes(scratch.file("probe.tix")).size();
    if (ownDisk) {
        const std::string filler = folder_ + "/filler";
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::vector<uint8_t> block(4096, 0xEE);
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
        }
        std::fclose(file);
        struct stat full {};
        ASSERT_EQ(stat(filler.c_str(), &full), 0);
        const off_t room = static_cast<off_t>(tilesetBytes + 8192);
        ASSERT_EQ(truncate(filler.c_str(), full.st_size > room ? full.st_size - room : 0), 0);
    } else {
        fileStreamFailWritesAfterForTest(static_cast<int64_t>(tilesetBytes) + 64);
    }
    RecordProperty("disk", ownDisk ? "tmpfs of 256 KiB" : "injected write failure");
    command(CMD_SAVE_MAP);
    fileStreamFailWritesAfterForTest(-1);
    expectPreviousFilesIntact("full disk");
    expectNoTemporaryFiles("full disk");
    expectUserTold("level.map", "full disk", "no space left on device");
    expectToldBothAsTheyWere("full disk");
    // The tileset fitted; it is the map, written after it, that did not.
    EXPECT_NE(automation::messageBoxes().back().text.find("Could not write the map level.map"), std::string::npos);
    EXPECT_TRUE(editor->history.mapModified());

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
    // A disk of its own, read-only before the map is opened: it opens, and
    // its save says why it cannot be and offers another name (the box's
    // default answer takes it; the dialog is then cancelled).
    if (!mountOwnDisk("1m"))
        GTEST_SKIP() << "cannot mount a file system of its own here";
    writeSavedFiles();
    ASSERT_EQ(mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    openAndEdit();
    const size_t dialogsBefore = automation::fileDialogs().size();
    command(CMD_SAVE_MAP);
    expectPreviousFilesIntact("read-only file system");
    expectUserTold("level.map", "read-only file system", "read-only file system");
    expectToldBothAsTheyWere("read-only file system");
    EXPECT_NE(automation::messageBoxes().back().text.find("Save the map under another name?"), std::string::npos);
    ASSERT_EQ(automation::fileDialogs().size(), dialogsBefore + 1);
    EXPECT_EQ(automation::fileDialogs().back().title, "Save Map As...");
    EXPECT_TRUE(editor->history.modified());
}

TEST_F(SaveFaults, AReadOnlyMapOpensAndItsSaveOffersAnotherName)
{
    writeSavedFiles();
    const std::string elsewhere = scratch.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(chmod(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((folder_ + "/level.map").c_str(), 0444), 0);
    ASSERT_EQ(chmod((folder_ + "/level.tix").c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    windowSystemStarted = true;
    ASSERT_TRUE(start());
    {
        AsOtherUser user;
        if (!user.active())
            GTEST_SKIP() << "cannot act as a user without write access";
        automation::queueFileDialogAnswer(folder_ + "/level.map");
        command(CMD_OPEN_MAP);
        ASSERT_STREQ(editor->fileName, "level.map");
        ASSERT_EQ(editor->map.tileAt(2, 3, 1), 4);
        editor->map.setTile(2, 3, 1, 5);
        boxesBefore_ = automation::messageBoxes().size();
        automation::queueMessageBoxAnswer(winsys::IDYES);
        automation::queueFileDialogAnswer(elsewhere + "/copy.map");
        command(CMD_SAVE_MAP);
    }
    expectPreviousFilesIntact("read-only map");
    ASSERT_GE(automation::messageBoxes().size(), boxesBefore_ + 1);
    const auto& offer = automation::messageBoxes()[boxesBefore_];
    EXPECT_EQ(offer.caption, "Save Map");
    EXPECT_EQ(offer.flags, winsys::MB_YESNO | winsys::MB_ICONEXCLAMATION);
    for (const char* part : {"Could not write the map level.map", "permission denied", "Save the map under another name?"})
        EXPECT_NE(offer.text.find(part), std::string::npos) << part << " in " << offer.text;
    // Yes took the user to Save As, and the pair was written there.
    EXPECT_EQ(automation::messageBoxes().size(), boxesBefore_ + 1);
    EXPECT_STREQ(editor->fileName, "copy.map");
    auto copy = std::make_unique<CMap>();
    ASSERT_TRUE(copy->load((elsewhere + "/copy.map").c_str())) << copy->lastError();
    EXPECT_EQ(copy->tileAt(2, 3, 1), 5);
    EXPECT_EQ(readBytes(elsewhere + "/level.tix").empty(), false);
    EXPECT_FALSE(editor->history.modified());
}

TEST_F(SaveFaults, AFolderInTheFilesPlaceIsNamedAsTheReason)
{
    writeSavedFiles();
    openAndEdit();
    ASSERT_EQ(mkdir((folder_ + "/taken.map").c_str(), 0755), 0);
    automation::queueFileDialogAnswer(folder_ + "/taken.map");
    automation::queueMessageBoxAnswer(winsys::IDYES);   // it exists: replace it
    command(CMD_SAVE_MAP_AS);
    ++boxesBefore_;
    expectPreviousFilesIntact("folder in the way");
    expectUserTold("taken.map", "folder in the way", "is a directory", "Save Map As...");
    EXPECT_NE(automation::messageBoxes().back().text.find("The map taken.map and the tileset level.tix on disk are as they were."),
              std::string::npos);
    for (const std::string& name : namesIn(folder_))
        EXPECT_TRUE(name == "level.map" || name == "level.tix" || name == "taken.map" || name == "tarnix.log") << name;
}

TEST_F(SaveFaults, ThroughLinksTheLinkedFilesChangeAndTheLinksStay)
{
    writeSavedFiles();
    const std::string store = scratch.file("store");
    ASSERT_EQ(mkdir(store.c_str(), 0755), 0);
    for (const char* name : {"level.map", "level.tix"}) {
        ASSERT_EQ(std::rename((folder_ + "/" + name).c_str(), (store + "/" + name).c_str()), 0);
        ASSERT_EQ(symlink((std::string("../store/") + name).c_str(), (folder_ + "/" + name).c_str()), 0);
    }
    openAndEdit();
    command(CMD_SAVE_MAP);
    EXPECT_EQ(automation::messageBoxes().size(), boxesBefore_);
    for (const char* name : {"level.map", "level.tix"}) {
        struct stat link {};
        ASSERT_EQ(lstat((folder_ + "/" + name).c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode)) << name;
    }
    EXPECT_NE(readBytes(store + "/level.map"), mapBefore_);
    EXPECT_NE(readBytes(store + "/level.tix"), tilesetBefore_);
    auto reread = std::make_unique<CMap>();
    ASSERT_TRUE(reread->load((store + "/level.map").c_str())) << reread->lastError();
    EXPECT_EQ(reread->tileAt(2, 3, 1), 5);
    auto tiles = std::make_unique<CTileset>();
    ASSERT_TRUE(tiles->load(store + "/level.tix")) << tiles->lastError();
    EXPECT_EQ(tiles->pixels()[7], 100);
    expectNoTemporaryFiles("saved through links");
    expectNoTemporaryFilesIn(store, "saved through links");
}

TEST_F(SaveFaults, TheSavedFilesKeepTheirModeAndOwner)
{
    writeSavedFiles();
    const bool root = geteuid() == 0;
    for (const char* name : {"level.map", "level.tix"}) {
        const std::string path = folder_ + "/" + name;
        ASSERT_EQ(chmod(path.c_str(), 0604), 0);
        if (root) {
            ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
        }
    }
    openAndEdit();
    command(CMD_SAVE_MAP);
    EXPECT_EQ(automation::messageBoxes().size(), boxesBefore_);
    EXPECT_NE(readBytes(folder_ + "/level.map"), mapBefore_);
    EXPECT_NE(readBytes(folder_ + "/level.tix"), tilesetBefore_);
    for (const char* name : {"level.map", "level.tix"}) {
        struct stat info {};
        ASSERT_EQ(stat((folder_ + "/" + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0604u) << name;
        if (root) {
            EXPECT_EQ(info.st_uid, 4321u) << name;
            EXPECT_EQ(info.st_gid, 8765u) << name;
        }
    }
    if (!root)
        GTEST_SKIP() << "the owner part needs root, which may give files to another user";
}

TEST_F(SaveFaults, ASecondRenameThatFailsSaysWhichFileChanged)
{
    writeSavedFiles();
    openAndEdit();
    // The tileset is put in place, the map is not.
    renameFault = RenameFault::kFail;
    renamesBeforeFault = 1;
    command(CMD_SAVE_MAP);
    renameFault = RenameFault::kNone;
    EXPECT_EQ(readBytes(folder_ + "/level.map"), mapBefore_);
    EXPECT_NE(readBytes(folder_ + "/level.tix"), tilesetBefore_);
    expectNoTemporaryFiles("second rename fails");
    expectUserTold("level.map", "second rename fails", "input/output error");
    EXPECT_NE(automation::messageBoxes().back().text.find("The tileset level.tix was saved; the map on disk is as it was."),
              std::string::npos)
        << automation::messageBoxes().back().text;
    EXPECT_TRUE(editor->history.mapModified());

    // The next save writes the map.
    command(CMD_SAVE_MAP);
    EXPECT_EQ(automation::messageBoxes().size(), boxesBefore_ + 1);
    EXPECT_FALSE(editor->history.modified());
    auto reread = std::make_unique<CMap>();
    ASSERT_TRUE(reread->load((folder_ + "/level.map").c_str())) << reread->lastError();
    EXPECT_EQ(reread->tileAt(2, 3, 1), 5);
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
    expectToldBothAsTheyWere("failed rename");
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
