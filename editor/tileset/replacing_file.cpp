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
CReplacingFile::CReplacingFile(std::string target) : target_(target.empty() ? target : files::hostPath(target)) {}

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
    std::string pattern = target_ + kTemporaryMark + std::string(kTemporarySuffix, 'X');
    errno = 0;
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        fail(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode the target has, or
    // the one a newly created file would get.
    mode_t mode = 0;
    struct stat existing {};
    if (stat(target_.c_str(), &existing) == 0) {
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

bool CReplacingFile::commit()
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
    errno = 0;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    temporary_.clear();
    removeLeftovers();
    return true;
}

// A save cut short (a crash, a killed process) leaves its temporary behind;
// the next save that gets through clears them away. Only names that this
// writer makes for this target are touched, and only plain files.
void CReplacingFile::removeLeftovers() const
{
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? target_ : target_.substr(slash + 1)) + kTemporaryMark;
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
