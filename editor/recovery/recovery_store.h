// The recovery sets in the recovery folder. A set is one document's unsaved
// state: the map (the tileset name inside it as in the original), the
// tileset, and a small sidecar that names the originals and the time. Each
// document has its own set, keyed by its map's absolute path, so two
// documents never overwrite each other.
//
// Files of a set, for a key K (16 hex digits, or "untitled"):
//   K.recovery            the sidecar, written last: it commits the set
//   K.0.map, K.0.tix      one generation of the documents
//   K.1.map, K.1.tix      the other one
//   K.lock                locked by the editor that keeps the set
// A write fills the generation the sidecar does not name, so a set killed
// halfway is still the previous, whole one. File names come from the key
// only, never from what a sidecar says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMap;
class CTileset;

struct RecoverySet {
    std::string key;
    std::string originalMap;       // absolute; empty for an untitled map
    std::string originalTileset;   // absolute
    int64_t savedAt = 0;           // seconds since the epoch
    int32_t generation = 0;
    std::string mapFile;           // the set's files in the recovery folder
    std::string tilesetFile;
};

class CRecoveryStore {
public:
    // At most this many sets are read from the folder; a sidecar is at most
    // this long and names no path longer than kMaxPath.
    static constexpr size_t kMaxSets = 64;
    static constexpr size_t kMaxSidecarBytes = 16384;
    static constexpr size_t kMaxPath = 4096;

    explicit CRecoveryStore(std::string folder);

    const std::string& folder() const { return folder_; }
    // "untitled" for an empty path, else 16 hex digits of a hash of it.
    static std::string keyFor(const std::string& originalMap);
    static bool isKey(const std::string& text);

    // Writes the set of the document whose map is originalMap (empty:
    // untitled). False with lastError when anything could not be written;
    // the previous set then stays as it was.
    bool write(CMap& map, const CTileset& tileset, const std::string& originalMap,
               const std::string& originalTileset, int64_t savedAt);
    // Sets newer than their originals (a missing original counts as older),
    // newest first, without those a running editor keeps. A sidecar that
    // cannot be trusted, and a set whose original was written after it, go
    // with their files.
    std::vector<RecoverySet> list();
    // Locks the key's set for this process (the lock ends with the process,
    // however it ends): a descriptor to close, or -1 when the lock could not
    // be had.
    int lock(const std::string& key);
    // Whether another open of the key's lock holds it: a running editor.
    bool inUse(const std::string& key) const;
    // The set of the key; false when it has no readable sidecar.
    bool read(const std::string& key, RecoverySet& out) const;
    // Removes every file of the set.
    void remove(const std::string& key);

    const char* lastError() const { return lastError_.c_str(); }

private:
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    bool parseSidecar(const std::string& key, const std::string& text, RecoverySet& out) const;
    // Removes the key's files except those named in keep.
    void removeFilesOf(const std::string& key, const std::vector<std::string>& keep);

    std::string folder_;
    std::string lastError_;
};
