#include "editor/tileset/replacing_file.h"

#include "platform/files/file_names.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTemporaryMark = ".tmp-";
constexpr size_t kTemporarySuffix = 6;   // the XXXXXX that mkstemp fills in
constexpr int kMostLinks = 40;           // as many as the system follows itself

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save of `path` replaces: where the links it names lead. A
// link to a file that does not exist yet leads to the name it holds, which
// the save creates. Folders on the way need no following: a rename inside
// one works whichever way it was reached.
bool followLinks(std::string path, std::string& file, int& error)
{
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            file = path;
            return true;
        }
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        errno = 0;
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) >= link.size()) {
            // Gone or changed while it was read: look again.
            if (length < 0 && errno != EINVAL && errno != ENOENT) {
                error = errno;
                return false;
            }
            continue;
        }
        link.resize(static_cast<size_t>(length));
        path = link[0] == '/' ? link : folderOf(path) + "/" + link;
    }
    error = ELOOP;
    return false;
}

// A save cut short (a crash, a killed process) leaves its temporary behind;
// the next save that gets through clears them away. Only names that this
// writer makes for this target are touched, and only plain files.
void removeLeftovers(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = folderOf(target);
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + kTemporaryMark;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTemporarySuffix || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool made = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            made = made && std::isalnum(static_cast<unsigned char>(name[i]));
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (made && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            std::remove(path.c_str());
    }
    closedir(dir);
}

}  // namespace

std::string fileErrorText(int errorNumber)
{
    switch (errorNumber) {
    case 0: return "";
    case ENOENT: return "no such file or directory";
    case ENOTDIR: return "not a directory";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "no space left on device";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "read-only file system";
    case EISDIR: return "is a directory";
    case ENAMETOOLONG: return "file name too long";
    case EMFILE:
    case ENFILE: return "too many open files";
    case EFBIG: return "file too large";
    case ENOMEM: return "not enough memory";
    case EIO: return "input/output error";
    default: break;
    }
    // Anything rarer in the system's own words, begun in lower case like the
    // rest.
    std::string text = std::strerror(errorNumber);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Names recorded in maps may use '\' and another letter case; the target is
// mapped the way every document name is.
CReplacingFile::CReplacingFile(std::string target, CReplacingSet* set)
    : target_(target.empty() ? target : files::hostPath(target)), set_(set)
{
}

CReplacingFile::~CReplacingFile()
{
    discard();
}

void CReplacingFile::fail(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
}

std::string CReplacingFile::errorString() const
{
    return fileErrorText(error_);
}

bool CReplacingFile::open()
{
    discard();
    error_ = 0;
    if (target_.empty()) {
        fail(ENOENT);
        return false;
    }
    int error = 0;
    if (!followLinks(target_, resolved_, error)) {
        fail(error);
        return false;
    }
    struct stat existing {};
    const bool exists = stat(resolved_.c_str(), &existing) == 0;
    // Renaming onto a folder would fail only after the whole file was
    // written; say so before.
    if (exists && S_ISDIR(existing.st_mode)) {
        fail(EISDIR);
        return false;
    }
    std::string pattern = resolved_ + kTemporaryMark + std::string(kTemporarySuffix, 'X');
    errno = 0;
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        fail(errno);
        return false;
    }
    // mkstemp makes the file private and ours. The file it replaces keeps
    // its owner and group where this process may give them (another user's
    // file saved by root, a group the user is in; otherwise the saving user
    // owns the new file), and its mode after that, as a change of owner may
    // clear the set-id bits. A new file gets the mode any new file would.
    mode_t mode = 0;
    if (exists) {
        if ((existing.st_uid != geteuid() || existing.st_gid != getegid()) &&
            fchown(fd, existing.st_uid, existing.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Neither is allowed: the file stays the saving user's.
        }
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    close(fd);
    temporary_ = pattern;
    if (!stream_.openWrite(temporary_.c_str(), true)) {
        fail(stream_.errorNumber());
        std::remove(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    written_ = 0;
    open_ = true;
    return true;
}

void CReplacingFile::write(const void* data, size_t size)
{
    if (!open_ || size == 0)
        return;
    stream_.write(data, size);
    written_ += size;
}

void CReplacingFile::writeU16(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    write(bytes, sizeof bytes);
}

void CReplacingFile::writeU32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    write(bytes, sizeof bytes);
}

bool CReplacingFile::commit(std::function<void()> placed)
{
    if (!open_)
        return false;
    // On the device before the rename, so the new name never points at a
    // file that a crash could leave short.
    const bool synced = stream_.sync();
    stream_.close();
    open_ = false;
    if (!synced || stream_.writeFailed()) {
        fail(stream_.errorNumber());
        discard();
        return false;
    }
    struct stat onDisk {};
    errno = 0;
    if (stat(temporary_.c_str(), &onDisk) != 0) {
        fail(errno);
        discard();
        return false;
    }
    if (static_cast<uint64_t>(onDisk.st_size) != written_) {
        fail(EIO);
        discard();
        return false;
    }
    if (set_) {
        set_->hold({temporary_, resolved_, std::move(placed)});
        temporary_.clear();
        return true;
    }
    errno = 0;
    if (std::rename(temporary_.c_str(), resolved_.c_str()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    temporary_.clear();
    removeLeftovers(resolved_);
    if (placed)
        placed();
    return true;
}

void CReplacingFile::discard()
{
    if (open_) {
        stream_.close();
        open_ = false;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
}

CReplacingSet::~CReplacingSet()
{
    discard();
}

void CReplacingSet::discard()
{
    for (size_t i = placed_; i < held_.size(); ++i)
        std::remove(held_[i].temporary.c_str());
    held_.clear();
}

bool CReplacingSet::commit()
{
    error_ = 0;
    placed_ = 0;
    for (Held& held : held_) {
        errno = 0;
        if (std::rename(held.temporary.c_str(), held.target.c_str()) != 0) {
            error_ = errno != 0 ? errno : EIO;
            discard();
            return false;
        }
        ++placed_;
        removeLeftovers(held.target);
        if (held.placed)
            held.placed();
    }
    held_.clear();
    return true;
}

std::string CReplacingSet::errorString() const
{
    return fileErrorText(error_);
}
