/*
 * Keeps the unsaved state of documents as sets of files in one folder and finds them again on a
 * later run. A write saves map and tileset into the generation the current sidecar does not name
 * and replaces the sidecar last, so that step alone switches sets. Listing walks the sidecars and
 * checks each one line by line together with the two files it stands for; a set that fails is
 * deleted. An editor has to hold the lock descriptor while it works on a document, because listing
 * skips a set only while that lock is held.
 */
#include "editor/recovery/recovery_store.h"

#include "common/log.h"
#include "editor/map/map.h"
#include "editor/recovery/recovery_folder.h"
#include "editor/tileset/replacing_file.h"
#include "editor/tileset/tileset.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* kSidecarSuffix = ".recovery";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kMagicLine = "tarnix recovery 1";
// keyFor prints a 64-bit hash at four bits a digit, which makes 16 digits.
constexpr size_t kHexKeyLength = 16;

// Only absolute, normalised paths without control characters are recorded,
// so a sidecar line always holds one whole path.
bool recordablePath(const std::string& path, bool emptyAllowed)
{
    if (path.empty())
        return emptyAllowed;
    if (path[0] != '/' || path.size() > CRecoveryStore::kMaxPath)
        return false;
    // A newline in a path would end its sidecar line early. The unsigned type keeps UTF-8 bytes,
    // 0x80 and up, from comparing as negative and being refused.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return false;
    // "/maps/../a.map" normalises to "/a.map" and is refused, so one path in two spellings does
    // not get two keys.
    return std::filesystem::path(path).lexically_normal().string() == path;
}

std::string generationFile(const std::string& key, int32_t generation, const char* extension)
{
    return key + "." + std::to_string(generation) + extension;
}

bool regularFile(const std::string& path)
{
    // lstat reports a symlink as a link, so even one that points at a plain file is refused.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The whole sidecar, or false when it is no plain file of a sane size.
bool readSmallFile(const std::string& path, size_t limit, std::string& out)
{
    // No symlinks followed, and a planted pipe does not block the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Checked on the open descriptor, so the answer is about the very file that is read, even if
    // the name is replaced meanwhile.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<uint64_t>(info.st_size) <= limit;
    out.clear();
    if (ok) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            out.append(buffer, static_cast<size_t>(got));
            // The file can grow after fstat, so the limit is applied again to the bytes really
            // read.
            if (out.size() > limit) {
                ok = false;
                break;
            }
        }
    }
    close(fd);
    return ok;
}

// The value of "NAME value" at `line`, or false when the line is another.
bool takeField(const std::string& line, const char* name, std::string& value)
{
    const size_t length = std::strlen(name);
    // For the name "time", "time 5" gives "5" and "timer 5" fails on the space. The size test
    // comes first so that line[length] exists.
    if (line.size() < length + 1 || line.compare(0, length, name) != 0 || line[length] != ' ')
        return false;
    value = line.substr(length + 1);
    return true;
}

bool parseTime(const std::string& text, int64_t& out)
{
    // Eighteen nines are below the int64_t maximum of about 9.22e18, so the loop cannot overflow.
    // A sign fails the digit test.
    if (text.empty() || text.size() > 18)
        return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

CRecoveryStore::CRecoveryStore(std::string folder) : folder_(std::move(folder)) {}

std::string CRecoveryStore::keyFor(const std::string& originalMap)
{
    // All untitled maps share this one key, and so one set.
    if (originalMap.empty())
        return "untitled";
    // FNV-1a: stable across runs and builds, which std::hash is not.
    uint64_t hash = 0xcbf29ce484222325ull;
    // With a signed char, bytes from 0x80 up would be sign-extended and flip the high bits of the
    // hash, giving other keys on other platforms.
    for (unsigned char c : originalMap) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char text[kHexKeyLength + 1];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

// Guards every file name built from a key: text that passes has no slash or dot, so it cannot lead
// out of the folder. Capitals are refused because keyFor prints lower case.
bool CRecoveryStore::isKey(const std::string& text)
{
    if (text == "untitled")
        return true;
    return text.size() == kHexKeyLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Fills a local set and moves it to out at the very end, so a refused sidecar leaves out
// untouched.
bool CRecoveryStore::parseSidecar(const std::string& key, const std::string& text, RecoverySet& out) const
{
    // A text cut short usually lacks its last newline. The test also ensures that each find below
    // meets a newline.
    if (text.empty() || text.back() != '\n')
        return false;
    std::vector<std::string> lines;
    size_t start = 0;
    // Stops at a sixth line, which is enough to prove the count wrong.
    while (start < text.size() && lines.size() <= 5) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() != 5 || lines[0] != kMagicLine)
        return false;
    std::string generation;
    std::string time;
    RecoverySet set;
    // A bare "map" line stands for an untitled document and leaves originalMap empty.
    if (!takeField(lines[1], "generation", generation) || (generation != "0" && generation != "1") ||
        !takeField(lines[2], "time", time) || !parseTime(time, set.savedAt) ||
        !(lines[3] == "map" || takeField(lines[3], "map", set.originalMap)) ||
        !takeField(lines[4], "tileset", set.originalTileset))
        return false;
    if (!recordablePath(set.originalMap, true) || !recordablePath(set.originalTileset, false))
        return false;
    // A sidecar belongs to the document its name says.
    if (keyFor(set.originalMap) != key)
        return false;
    set.key = key;
    set.generation = generation == "1" ? 1 : 0;
    set.mapFile = path(generationFile(key, set.generation, ".map"));
    set.tilesetFile = path(generationFile(key, set.generation, ".tix"));
    if (!regularFile(set.mapFile) || !regularFile(set.tilesetFile))
        return false;
    out = std::move(set);
    return true;
}

bool CRecoveryStore::read(const std::string& key, RecoverySet& out) const
{
    std::string text;
    return isKey(key) && readSmallFile(path(key + kSidecarSuffix), kMaxSidecarBytes, text) &&
           parseSidecar(key, text, out);
}

bool CRecoveryStore::write(CMap& map, const CTileset& tileset, const std::string& originalMap,
                           const std::string& originalTileset, int64_t savedAt)
{
    lastError_.clear();
    // The same path rules parseSidecar applies, so a path accepted here is not refused when the
    // set is read back.
    if (!recordablePath(originalMap, true) || !recordablePath(originalTileset, false)) {
        lastError_ = "the document's path cannot be recorded: " + originalMap;
        return false;
    }
    if (!prepareRecoveryFolder(folder_, lastError_))
        return false;
    const std::string key = keyFor(originalMap);
    RecoverySet previous;
    // If the sidecar names 0 this write fills 1, and the other way round. Without a readable set
    // it starts at 0.
    const int32_t generation = read(key, previous) ? 1 - previous.generation : 0;
    const std::string mapName = generationFile(key, generation, ".map");
    const std::string tilesetName = generationFile(key, generation, ".tix");
    // A failure here or at the tileset leaves the sidecar and the files it names alone; the next
    // write picks the same generation again and overwrites the partial files.
    if (!map.save(path(mapName).c_str())) {
        lastError_ = path(mapName) + ": " + map.lastError();
        return false;
    }
    if (!tileset.save(path(tilesetName))) {
        lastError_ = path(tilesetName) + ": " + tileset.lastError();
        return false;
    }
    // A negative time becomes 0, since parseTime takes digits only.
    const std::string sidecar = std::string(kMagicLine) + "\ngeneration " + std::to_string(generation) +
                                "\ntime " + std::to_string(savedAt < 0 ? 0 : savedAt) + "\nmap" +
                                (originalMap.empty() ? "" : " " + originalMap) + "\ntileset " + originalTileset +
                                "\n";
    CReplacingFile file(path(key + kSidecarSuffix));
    if (!file.open()) {
        lastError_ = path(key + kSidecarSuffix) + ": the file cannot be created";
        return false;
    }
    file.write(sidecar.data(), sidecar.size());
    // Nothing of the previous set may be deleted before this succeeds, as the sidecar on disk can
    // still name it.
    if (!file.commit()) {
        lastError_ = path(key + kSidecarSuffix) + ": not every byte could be written";
        return false;
    }
    // The sidecar now names the new generation: the old one, and anything an
    // interrupted write left, can go.
    removeFilesOf(key, {key + kSidecarSuffix, key + kLockSuffix, mapName, tilesetName});
    return true;
}

std::vector<RecoverySet> CRecoveryStore::list()
{
    lastError_.clear();
    std::vector<RecoverySet> sets;
    if (!prepareRecoveryFolder(folder_, lastError_))
        return sets;
    // Keys are gathered first because the second loop deletes files from the folder being walked.
    std::vector<std::string> keys;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const size_t suffix = std::strlen(kSidecarSuffix);
        // The "<=" also drops a file called just ".recovery", whose key would be empty.
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kSidecarSuffix) != 0)
            continue;
        const std::string key = name.substr(0, name.size() - suffix);
        if (!isKey(key))
            continue;
        if (keys.size() == kMaxSets) {
            logWrite("More than %zu recovery sets in %s; the rest are left for later", kMaxSets, folder_.c_str());
            break;
        }
        keys.push_back(key);
    }
    // The lock is tested before anything else, since both removals below would delete files a
    // running editor still uses.
    for (const std::string& key : keys) {
        // Another editor is running with this document: its work is not lost.
        if (inUse(key))
            continue;
        RecoverySet set;
        if (!read(key, set)) {
            logWrite("Removed the unreadable recovery set %s in %s", key.c_str(), folder_.c_str());
            remove(key);
            continue;
        }
        // Saved after the set was written: the file holds the newer work.
        struct stat original {};
        // Only a strictly later second counts: with savedAt 1000, a file time of 1000 keeps the
        // set and 1001 removes it. If stat fails, the set stays.
        if (!set.originalMap.empty() && stat(set.originalMap.c_str(), &original) == 0 &&
            static_cast<int64_t>(original.st_mtime) > set.savedAt) {
            logWrite("Removed the recovery set of %s: the file is newer", set.originalMap.c_str());
            remove(key);
            continue;
        }
        sets.push_back(std::move(set));
    }
    std::stable_sort(sets.begin(), sets.end(),
                     [](const RecoverySet& a, const RecoverySet& b) { return a.savedAt > b.savedAt; });
    return sets;
}

int CRecoveryStore::lock(const std::string& key)
{
    if (!isKey(key) || !prepareRecoveryFolder(folder_, lastError_))
        return -1;
    // Created on first use. The caller owns the descriptor, and closing it releases the lock.
    const int fd = open(path(key + kLockSuffix).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock belongs to this open, so
    // a second open in the same process is refused too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool CRecoveryStore::inUse(const std::string& key) const
{
    // No O_CREAT: a missing lock file means nobody holds the set, and asking leaves no file
    // behind.
    const int fd = open(path(key + kLockSuffix).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Finds out by trying to take the lock. Only EWOULDBLOCK means another holder; other errors
    // count as not held.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);   // drops the lock if this open took it
    return held;
}

void CRecoveryStore::remove(const std::string& key)
{
    // With nothing to keep, the lock file goes as well.
    removeFilesOf(key, {});
}

void CRecoveryStore::removeFilesOf(const std::string& key, const std::vector<std::string>& keep)
{
    if (!isKey(key))
        return;
    // The dot ends the key, so only names with exactly this key match.
    const std::string prefix = key + ".";
    // Names are collected before unlinking, so the folder does not change under the iterator.
    std::vector<std::string> doomed;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && std::find(keep.begin(), keep.end(), name) == keep.end())
            doomed.push_back(name);
    }
    // unlink removes a link, never what it points at.
    for (const std::string& name : doomed)
        unlink(path(name).c_str());
}
