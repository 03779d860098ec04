#include "editor/tileset/replacing_file.h"

#include "platform/files/file_names.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


// Names recorded in maps may use '\' and another letter case; the target is
// mapped the way every document name is.
CReplacingFile::CReplacingFile(std::string target) : target_(target.empty() ? target : files::hostPath(target)) {}

CReplacingFile::~CReplacingFile()
{
    discard();
}

bool CReplacingFile::open()
{
    discard();
    if (target_.empty())
        return false;
    std::string pattern = target_ + ".tmp-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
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
    struct stat onDisk {};
    if (!synced || stream_.writeFailed() || stat(temporary_.c_str(), &onDisk) != 0 ||
        static_cast<uint64_t>(onDisk.st_size) != written_ || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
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
