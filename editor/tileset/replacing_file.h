// Writes a file beside its target and puts it in the target's place only when
// every byte is on disk, so a failed save never leaves a half-written file.
// A target that is a symbolic link is written where the link points, and the
// link stays; the replaced file keeps its mode, owner and group.
#pragma once

#include "editor/map/file_stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The system's reason for a failed file operation, in the words the editor's
// messages use ("no such file or directory", "permission denied", "no space
// left on device", ...). The one place where an error number becomes text, so
// the map and the tileset, their readers and their writers, say it alike.
std::string fileErrorText(int errorNumber);

class CReplacingSet;

class CReplacingFile {
public:
    // With a set, commit only readies the file and the set puts it in place
    // together with the others it holds.
    explicit CReplacingFile(std::string target, CReplacingSet* set = nullptr);
    ~CReplacingFile();  // an uncommitted file is removed
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Creates the temporary file, target + ".tmp-XXXXXX", in the folder of
    // the file the target names (through its links). A folder as the target
    // fails here, with its reason.
    bool open();
    void write(const void* data, size_t size);
    void writeU8(uint8_t value) { write(&value, 1); }
    void writeU16(uint16_t value);
    void writeU32(uint32_t value);
    // Closes the temporary file and, when it holds every byte written,
    // renames it over the target. False leaves the target as it was. After a
    // successful commit the temporaries that earlier, interrupted saves of
    // the same target left beside it are removed. `placed` runs once the
    // file is in place: at once, or when the set commits, never otherwise.
    // In a set, true means that the file is on disk beside its target.
    bool commit(std::function<void()> placed = {});

    // Why open or commit failed, for a message; empty when neither did.
    std::string errorString() const;
    // The error number behind it; 0 when nothing failed.
    int errorNumber() const { return error_; }

    // The file that is replaced: the target with its links followed.
    const std::string& resolvedTarget() const { return resolved_; }

private:
    void discard();
    void fail(int error);

    std::string target_;
    std::string resolved_;
    CReplacingSet* set_ = nullptr;
    std::string temporary_;
    CFileStream stream_;
    uint64_t written_ = 0;
    bool open_ = false;
    int error_ = 0;
};

// Files that are replaced as one: each joins with its own commit, written and
// synced; the set renames them over their targets only when all of them got
// that far. A set dropped without committing removes their temporaries, so
// every target stays as it was.
class CReplacingSet {
public:
    CReplacingSet() = default;
    ~CReplacingSet();
    CReplacingSet(const CReplacingSet&) = delete;
    CReplacingSet& operator=(const CReplacingSet&) = delete;

    // Puts the files in place in the order they joined, stopping at the
    // first rename that fails; the files after it are removed unplaced.
    bool commit();
    size_t size() const { return held_.size(); }
    // How many files a commit put in place (all of them after a good one).
    size_t placed() const { return placed_; }
    // Why the commit failed, for a message; empty when it did not.
    std::string errorString() const;
    int errorNumber() const { return error_; }

private:
    friend class CReplacingFile;
    struct Held {
        std::string temporary;
        std::string target;
        std::function<void()> placed;
    };
    void hold(Held held) { held_.push_back(std::move(held)); }
    void discard();

    std::vector<Held> held_;
    size_t placed_ = 0;
    int error_ = 0;
};
