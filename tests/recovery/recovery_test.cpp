/*
 * Runs crash recovery on real files in a scratch folder: where recovery files are kept, how a map
 * and its tileset are stored as a set under a key, and which sets are offered again. The fixture
 * supplies one small map and tileset. A store writes, reads, lists and removes sets directly,
 * while a keeper decides from change notices, the modified and busy flags and a clock when a set
 * is written or dropped. Save times and clock values are passed in as plain numbers, so no test
 * waits. The keeper tests open further stores on the same folder to see what is on disk.
 */
#include "editor/map/map.h"
#include "editor/recovery/recovery_folder.h"
#include "editor/recovery/recovery_keeper.h"
#include "editor/recovery/recovery_store.h"
#include "editor/tileset/tileset.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::fileExists;
using testing_support::readBytes;
using testing_support::ScratchDir;
using testing_support::writeText;

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the lifetime of the object.
class EnvValue {
public:
    EnvValue(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        // A null value unsets the variable, while "" leaves it set but empty. The folder cases
        // need both.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvValue() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Kept as a pointer and used again by the destructor, so the name must outlive the object.
    // String literals do.
    const char* name_;
    // No value means the variable was unset before, which is not the same as set to "".
    std::optional<std::string> old_;
};

// File names without their folder. A folder that cannot be opened gives an empty set instead of an
// exception, so the comparison fails with a readable difference.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// A failed ASSERT leaves this helper only; the calling test carries on.
void setMtime(const std::string& path, int64_t seconds)
{
    // Access time first, then modification time. Zero nanoseconds let a file time equal a set's
    // whole-second save time exactly.
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// lstat reports on a link itself, not on what it points to.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a comparison
    // with 0700 also rules those out.
    return info.st_mode & 07777;
}

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Just a path: the folder and its parents do not exist yet, so the first use has to make
        // them.
        folder = scratch.file("state/tarnix/recovery");
        map.initDefaults();
        map.resize(5, 4);
        map.setTilesetName("demo.tix");
        map.setTile(2, 1, 0, 7);
        tileset.makeNew(8, 8);
        tileset.tilePixels(3)[0] = 42;
    }

    // Documents are compared in their saved form. Each call overwrites compare.map, but the bytes
    // are read back before the next one. EXPECT is used because ASSERT cannot leave a function
    // that returns a value.
    std::vector<uint8_t> mapBytes(CMap& m)
    {
        const std::string name = scratch.file("compare.map");
        EXPECT_TRUE(m.save(name.c_str()));
        return readBytes(name);
    }
    std::vector<uint8_t> tilesetBytes(const CTileset& t)
    {
        const std::string name = scratch.file("compare.tix");
        EXPECT_TRUE(t.save(name));
        return readBytes(name);
    }
    // Names a path outside the recovery folder without creating it. Unless a test writes the file,
    // its set counts as having a missing original.
    std::string original(const std::string& name) const { return scratch.file(name); }

    ScratchDir scratch;
    std::string folder;
    CMap map;
    CTileset tileset;
};

TEST_F(RecoveryTest, FolderFollowsTheStateHomeAndIsMadePrivate)
{
    struct Case {
        const char* state;
        const char* home;
        const char* expected;
    };
    // An absolute state home wins, with or without a trailing slash; otherwise .local/state below
    // an absolute HOME is used. With neither, as for a HOME of "h", the result is empty.
    const Case cases[] = {
        {"/s/state", "/h", "/s/state/tarnix/recovery"},
        {"/s/state/", "/h", "/s/state/tarnix/recovery"},
        {"relative/state", "/h", "/h/.local/state/tarnix/recovery"},   // not absolute: ignored
        {nullptr, "/h", "/h/.local/state/tarnix/recovery"},
        {"", "/h", "/h/.local/state/tarnix/recovery"},
        {nullptr, nullptr, ""},
        {nullptr, "h", ""},
    };
    // Both variables are restored at the end of each pass, so no case sees the values of the one
    // before.
    for (const Case& c : cases) {
        EnvValue state("XDG_STATE_HOME", c.state);
        EnvValue home("HOME", c.home);
        EXPECT_EQ(recoveryFolderPath(), c.expected) << (c.state ? c.state : "(unset)");
    }

    std::string error;
    ASSERT_TRUE(prepareRecoveryFolder(folder, error)) << error;
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(scratch.file("state/tarnix")), 0700u);   // made here, so private too
    // Loosened on purpose: preparing a folder that already exists must tighten it again.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(prepareRecoveryFolder(folder, error)) << error;
    EXPECT_EQ(modeOf(folder), 0700u);

    // What is there and no folder of ours is refused, with the reason.
    fs::create_directories(scratch.file("elsewhere"));
    // The link leads to a real directory, so a check that follows links would accept it.
    fs::create_directory_symlink(scratch.file("elsewhere"), scratch.file("linked"));
    writeText(scratch.file("plain"), "x");
    for (const char* name : {"linked", "plain", "plain/below"}) {
        error.clear();
        EXPECT_FALSE(prepareRecoveryFolder(scratch.file(name), error)) << name;
        EXPECT_NE(error, "") << name;
    }
    EXPECT_FALSE(prepareRecoveryFolder("relative/folder", error));
}

TEST_F(RecoveryTest, KeysTellDocumentsApart)
{
    // A document without a file has no path to derive a key from, so all of them share this fixed
    // one.
    EXPECT_EQ(CRecoveryStore::keyFor(""), "untitled");
    const std::string a = CRecoveryStore::keyFor("/maps/a.map");
    EXPECT_EQ(a, CRecoveryStore::keyFor("/maps/a.map"));
    EXPECT_TRUE(CRecoveryStore::isKey(a));
    EXPECT_EQ(a.size(), 16u);
    std::set<std::string> keys;
    // The set folds equal keys together, so five entries prove five different keys. The paths
    // differ in name, letter case, folder or one added character.
    for (const char* path : {"/maps/a.map", "/maps/b.map", "/maps/A.map", "/other/a.map", "/maps/a.map2"})
        keys.insert(CRecoveryStore::keyFor(path));
    EXPECT_EQ(keys.size(), 5u);
    // Near misses: an upper-case digit, 15 digits instead of 16, and a g, which is no hex digit.
    // Keys become file names, so a path must not pass for one.
    for (const char* bad : {"", "untitled2", "0123456789abcdeF", "0123456789abcde", "../../etc/passwd0", "0123456789abcdeg"})
        EXPECT_FALSE(CRecoveryStore::isKey(bad)) << bad;
}

TEST_F(RecoveryTest, SetsAreWrittenListedReadBackAndRemoved)
{
    CRecoveryStore store(folder);
    const std::string mapPath = original("maps/demo.map");
    const std::string tilesetPath = original("maps/demo.tix");
    ASSERT_TRUE(store.write(map, tileset, mapPath, tilesetPath, 1000)) << store.lastError();

    std::vector<RecoverySet> sets = store.list();
    ASSERT_EQ(sets.size(), 1u) << store.lastError();
    // A copy, because sets is reassigned further down while this first set's key and generation
    // are still needed.
    const RecoverySet set = sets[0];
    EXPECT_EQ(set.key, CRecoveryStore::keyFor(mapPath));
    EXPECT_EQ(set.originalMap, mapPath);
    EXPECT_EQ(set.originalTileset, tilesetPath);
    EXPECT_EQ(set.savedAt, 1000);
    // The documents come back byte for byte, the tileset name as it was.
    CMap loaded;
    ASSERT_TRUE(loaded.load(set.mapFile.c_str())) << loaded.lastError();
    EXPECT_STREQ(loaded.tilesetName(), "demo.tix");
    EXPECT_EQ(mapBytes(loaded), mapBytes(map));
    CTileset loadedTiles;
    ASSERT_TRUE(loadedTiles.load(set.tilesetFile)) << loadedTiles.lastError();
    EXPECT_EQ(tilesetBytes(loadedTiles), tilesetBytes(tileset));

    // A second write takes the other generation and leaves only that one.
    map.setTile(0, 0, 0, 9);
    ASSERT_TRUE(store.write(map, tileset, mapPath, tilesetPath, 1010)) << store.lastError();
    RecoverySet second;
    ASSERT_TRUE(store.read(set.key, second));
    EXPECT_NE(second.generation, set.generation);
    EXPECT_EQ(second.savedAt, 1010);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{set.key + ".recovery", fs::path(second.mapFile).filename().string(),
                                                      fs::path(second.tilesetFile).filename().string()}));
    ASSERT_TRUE(loaded.load(second.mapFile.c_str()));
    EXPECT_EQ(loaded.tileAt(0, 0, 0), 9);

    // Other documents get sets of their own; untitled too. Newest first.
    ASSERT_TRUE(store.write(map, tileset, original("maps/other.map"), original("maps/demo.tix"), 1020));
    // Save times are now 1010, 1020 and 1005 in order of writing, so newest first gives other.map,
    // demo.map, untitled, which matches neither the writing order nor its reverse.
    ASSERT_TRUE(store.write(map, tileset, "", original("untitled.tix"), 1005));
    sets = store.list();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].originalMap, original("maps/other.map"));
    EXPECT_EQ(sets[1].originalMap, mapPath);
    EXPECT_EQ(sets[2].key, "untitled");
    EXPECT_EQ(sets[2].originalMap, "");

    store.remove(set.key);
    sets = store.list();
    ASSERT_EQ(sets.size(), 2u);
    // Searching backwards from position 0 can match just at the start: the result is 0 for a name
    // that begins with the key and npos for any other.
    for (const std::string& name : namesIn(folder))
        EXPECT_NE(name.rfind(set.key, 0), 0u) << name;

    // Paths that a sidecar line cannot hold are refused before anything is written.
    EXPECT_FALSE(store.write(map, tileset, "relative.map", tilesetPath, 1030));
    // The sidecar holds one field per line, so a line break inside a path would end the map line
    // early and turn the rest into a line of its own.
    EXPECT_FALSE(store.write(map, tileset, original("a\nb.map"), tilesetPath, 1030));
    EXPECT_FALSE(store.write(map, tileset, original("x/../a.map"), tilesetPath, 1030));
    EXPECT_NE(std::string(store.lastError()), "");
    EXPECT_EQ(store.list().size(), 2u);
}

TEST_F(RecoveryTest, OnlySetsNewerThanTheirOriginalsAreListed)
{
    struct Case {
        const char* name;
        std::optional<int64_t> originalMtime;   // none: the original is missing
        bool listed;
    };
    // All sets are saved at 5000. An original of the same second still leaves its set listed; one
    // at 5060 was saved after the set, which is then out of date.
    const Case cases[] = {
        {"missing.map", std::nullopt, true},
        {"older.map", 5000 - 60, true},
        {"same.map", 5000, true},
        {"newer.map", 5000 + 60, false},
    };
    CRecoveryStore store(folder);
    for (const Case& c : cases) {
        const std::string path = original(c.name);
        if (c.originalMtime) {
            writeText(path, "saved");
            // Must follow the write, which sets the modification time to the present.
            setMtime(path, *c.originalMtime);
        }
        ASSERT_TRUE(store.write(map, tileset, path, original("demo.tix"), 5000)) << store.lastError();
    }
    // Listing comes before the reads below, because it is the listing that removes outdated sets.
    std::set<std::string> listed;
    for (const RecoverySet& set : store.list())
        listed.insert(fs::path(set.originalMap).filename().string());
    for (const Case& c : cases) {
        EXPECT_EQ(listed.count(c.name), c.listed ? 1u : 0u) << c.name;
        // A set older than its file is gone from the folder as well.
        RecoverySet set;
        EXPECT_EQ(store.read(CRecoveryStore::keyFor(original(c.name)), set), c.listed) << c.name;
    }
}

TEST_F(RecoveryTest, UntrustworthySidecarsAreIgnoredAndRemoved)
{
    const std::string mapPath = original("demo.map");
    const std::string key = CRecoveryStore::keyFor(mapPath);
    // The accepted form: five lines in fixed order, each ended by a line break, with a map path
    // whose key matches the sidecar's file name.
    const std::string good = "tarnix recovery 1\ngeneration 0\ntime 100\nmap " + mapPath + "\ntileset " +
                             original("demo.tix") + "\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Each text departs from the good form in the way its label says. The huge time has 20 digits,
    // more than a signed 64-bit number can hold, and the too long text exceeds the limit whatever
    // its value, since the padding alone fills it.
    const std::vector<Case> cases = {
        {"wrong first line", "tarnix recovery 2" + good.substr(good.find('\n'))},
        {"no line end at the end", good.substr(0, good.size() - 1)},
        {"a line missing", good.substr(0, good.rfind("tileset"))},
        {"a line too many", good + "extra\n"},
        {"another generation", "tarnix recovery 1\ngeneration 2\ntime 100\nmap " + mapPath + "\ntileset /t.tix\n"},
        {"a signed time", "tarnix recovery 1\ngeneration 0\ntime -5\nmap " + mapPath + "\ntileset /t.tix\n"},
        {"a huge time", "tarnix recovery 1\ngeneration 0\ntime 99999999999999999999\nmap " + mapPath + "\ntileset /t.tix\n"},
        {"a relative map", "tarnix recovery 1\ngeneration 0\ntime 100\nmap demo.map\ntileset /t.tix\n"},
        {"a map of another key", "tarnix recovery 1\ngeneration 0\ntime 100\nmap /elsewhere/demo.map\ntileset /t.tix\n"},
        {"dot-dot in the map", "tarnix recovery 1\ngeneration 0\ntime 100\nmap " + original("x/../demo.map") +
                                   "\ntileset /t.tix\n"},
        {"a relative tileset", "tarnix recovery 1\ngeneration 0\ntime 100\nmap " + mapPath + "\ntileset t.tix\n"},
        {"no tileset", "tarnix recovery 1\ngeneration 0\ntime 100\nmap " + mapPath + "\ntileset \n"},
        {"a control character", "tarnix recovery 1\ngeneration 0\ntime 100\nmap " + mapPath + "\ntileset /t\r.tix\n"},
        {"fields in another order", "tarnix recovery 1\ntime 100\ngeneration 0\nmap " + mapPath + "\ntileset /t.tix\n"},
        {"too long", good + std::string(CRecoveryStore::kMaxSidecarBytes, 'x')},
        {"empty", ""},
    };
    CRecoveryStore store(folder);
    for (const Case& c : cases) {
        // Written afresh for every case, because the listing at the end of the previous one
        // emptied the folder of sets.
        ASSERT_TRUE(store.write(map, tileset, mapPath, original("demo.tix"), 100)) << c.what;
        ASSERT_EQ(store.list().size(), 1u) << c.what;   // the real sidecar is trusted
        writeText(folder + "/" + key + ".recovery", c.text);
        // A file that belongs to no set must survive the clean-up.
        writeText(folder + "/notes.txt", "not ours");
        EXPECT_TRUE(store.list().empty()) << c.what;
        // The map and tileset files must go along with their rejected sidecar, or they would stay
        // behind with nothing naming them.
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"notes.txt"}) << c.what;
    }

    // Not plain files: a link to a good sidecar, a pipe, a set file that is a link.
    const std::string sidecar = folder + "/" + key + ".recovery";
    // The contents are valid, so being reached through a link is the sole ground for refusal.
    writeText(scratch.file("good.recovery"), good);
    ASSERT_TRUE(store.write(map, tileset, mapPath, original("demo.tix"), 100));
    fs::remove(sidecar);
    fs::create_symlink(scratch.file("good.recovery"), sidecar);
    EXPECT_TRUE(store.list().empty());
    EXPECT_TRUE(fileExists(scratch.file("good.recovery")));   // the link went, not what it named

    ASSERT_TRUE(store.write(map, tileset, mapPath, original("demo.tix"), 100));
    fs::remove(sidecar);
    // A plain blocking open of a pipe for reading waits for a writer, and none comes here: a
    // listing that did so would hang the test.
    ASSERT_EQ(mkfifo(sidecar.c_str(), 0600), 0);
    EXPECT_TRUE(store.list().empty());

    ASSERT_TRUE(store.write(map, tileset, mapPath, original("demo.tix"), 100));
    RecoverySet set;
    ASSERT_TRUE(store.read(key, set));
    // The link leads to the very map that was written, so its contents give no reason to refuse
    // it; the kind of file does.
    fs::rename(set.mapFile, scratch.file("moved.map"));
    fs::create_symlink(scratch.file("moved.map"), set.mapFile);
    EXPECT_TRUE(store.list().empty());
    EXPECT_TRUE(fileExists(scratch.file("moved.map")));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"notes.txt"});
}

TEST_F(RecoveryTest, KeeperWritesChangedWorkAtMostOncePerIntervalAndCleansUp)
{
    CRecoveryKeeper keeper(folder);
    keeper.setInterval(1000);
    const std::string mapPath = original("demo.map");
    const std::string tilesetPath = original("demo.tix");
    // Returns whether this tick wrote a set. Time is in the same unit as the interval.
    auto tick = [&](bool modified, bool busy, int64_t now) {
        return keeper.tick(map, tileset, mapPath, tilesetPath, modified, busy, now);
    };
    // Sets on disk, whether or not an editor keeps them.
    auto setCount = [&] {
        // Reads both possible keys directly, because list() leaves out a set that a live keeper
        // holds.
        RecoverySet set;
        return size_t{CRecoveryStore(folder).read(CRecoveryStore::keyFor(mapPath), set)} +
               size_t{CRecoveryStore(folder).read("untitled", set)};
    };

    keeper.documentChanged();
    // The change stays pending through a busy tick: the next one writes without another
    // documentChanged().
    EXPECT_FALSE(tick(true, true, 0));   // a button held or a step open
    EXPECT_EQ(setCount(), 0u);
    // The first write does not wait for an interval to pass.
    EXPECT_TRUE(tick(true, false, 10));
    EXPECT_EQ(setCount(), 1u);
    EXPECT_FALSE(tick(true, false, 20));   // nothing new since
    keeper.documentChanged();
    EXPECT_FALSE(tick(true, false, 500));   // too soon
    // Exactly 1000 after the write at 10, so the limit itself is enough; 500 was only 490 after
    // it.
    EXPECT_TRUE(tick(true, false, 1010));
    EXPECT_FALSE(tick(true, false, 5000));

    // Clean again (saved, or the changes let go): the set goes.
    EXPECT_FALSE(tick(false, false, 6000));
    EXPECT_EQ(setCount(), 0u);
    EXPECT_EQ(keeper.ownKey(), "");

    // Another document replaces the one written: its set goes, the new one comes.
    keeper.documentChanged();
    EXPECT_TRUE(tick(true, false, 8000));
    keeper.documentChanged();
    // 1500 after the last write, so the interval does not hold back the change of document.
    EXPECT_TRUE(keeper.tick(map, tileset, "", original("untitled.tix"), true, false, 9500));
    EXPECT_EQ(setCount(), 1u);
    EXPECT_EQ(keeper.ownKey(), "untitled");

    // A recovered set becomes the keeper's own: discarded on save or exit.
    ASSERT_TRUE(CRecoveryStore(folder).write(map, tileset, mapPath, tilesetPath, 100));
    // Until now the keeper's own key is "untitled". Adopting moves it to the map's key, so
    // discard() removes that set and leaves the other.
    keeper.adopt(CRecoveryStore::keyFor(mapPath));
    keeper.discard();
    std::vector<RecoverySet> sets = CRecoveryStore(folder).list();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].key, "untitled");   // not the keeper's own any more, so it stays

    // A folder that cannot be made: no write, no crash, tried again later.
    writeText(scratch.file("blocked"), "");
    // The parent is a plain file, so no folder can be made below it.
    CRecoveryKeeper blocked(scratch.file("blocked/recovery"));
    blocked.documentChanged();
    EXPECT_FALSE(blocked.tick(map, tileset, mapPath, tilesetPath, true, false, 0));
    EXPECT_NE(std::string(blocked.store().lastError()), "");
}

TEST_F(RecoveryTest, ASetKeptByARunningEditorIsNotOfferedUntilThatEditorIsGone)
{
    // Held by pointer so that it can be destroyed halfway through the test.
    auto running = std::make_unique<CRecoveryKeeper>(folder);
    running->documentChanged();
    ASSERT_TRUE(running->tick(map, tileset, original("demo.map"), original("demo.tix"), true, false, 0));
    // Both stores live in this one process, so the lock has to show between two objects, not just
    // between two processes.
    CRecoveryStore other(folder);
    EXPECT_TRUE(other.inUse(running->ownKey()));
    EXPECT_TRUE(other.list().empty());
    RecoverySet set;
    EXPECT_TRUE(other.read(running->ownKey(), set));   // skipped, not removed

    // Its process ends without a clean-up, as a killed one does: the lock goes
    // with it and the set is offered.
    running.reset();
    // Destroying a keeper releases its lock but leaves its set on disk; removing the set takes
    // discard() or a tick with unmodified work.
    ASSERT_EQ(other.list().size(), 1u);
    EXPECT_EQ(other.list()[0].originalMap, original("demo.map"));
}

}  // namespace
