/*
 * Wraps one stdio stream at a time and keeps its own count of the bytes a read may still return.
 * Opening first closes whatever was open; for reading it then sets left_ from the size found at
 * that moment, and reads, word reads and seeks keep left_ and the end mark in step with the
 * stream. A written file is flushed and synced to the device before it is closed. Failures are
 * latched: the first error number stays until the next open, the write failure flag until the next
 * successful open for writing.
 */
#include "editor/map/file_stream.h"

#include "editor/core/lib_dirs.h"
#include "editor/map/large_array.h"
#include "editor/tileset/replacing_file.h"
#include "platform/files/file_names.h"
#include "platform/files/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>

namespace {

// Shared by all streams, so the limit covers the bytes of every file written after it is set.
int64_t writeBudget = -1;  // bytes left before the injected fault; -1 = off

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

void fileStreamFailWritesAfterForTest(int64_t bytes)
{
    writeBudget = bytes < 0 ? -1 : bytes;
}

CFileStream::~CFileStream()
{
    close();
}

void CFileStream::noteError(int error)
{
    // Later failures often just follow from the first, so the first is kept. An error of 0 becomes
    // EIO, because 0 in errorNumber_ means that nothing failed.
    if (errorNumber_ == 0)
        errorNumber_ = error != 0 ? error : EIO;
}

bool CFileStream::openRead(const char* name, bool binary)
{
    (void)binary;  // the same bytes either way here
    close();
    // Reset only after close(), which may itself note an error for the previous file.
    errorNumber_ = 0;
    notRegularKind_ = "";
    if (name == nullptr || name[0] == '\0') {
        noteError(ENOENT);
        return false;
    }
    files::ReadableFile file = files::openReadable(resolveLibPath(name));
    if (file.fd < 0) {
        notRegularKind_ = file.kind;
        noteError(file.error);
        return false;
    }
    const uint64_t size = file.size;
    stream_ = files::streamOf(file);
    if (stream_ == nullptr) {
        noteError(file.error);
        return false;
    }
    size_ = size;
    left_ = size;
    ended_ = false;
    mode_ = kReading;
    return true;
}

std::string CFileStream::openErrorText(const char* shownName) const
{
    if (notRegularKind_[0] != '\0') {
        files::ReadableFile refused;
        refused.kind = notRegularKind_;
        return files::notRegularText(shownName != nullptr ? shownName : "", refused);
    }
    return fileErrorText(errorNumber_);
}

bool CFileStream::openWrite(const char* name, bool binary)
{
    close();
    errorNumber_ = 0;
    if (name == nullptr || name[0] == '\0') {
        noteError(ENOENT);
        return false;
    }
    errno = 0;
    stream_ = files::openFile(name, binary ? "wb" : "w");
    if (stream_ == nullptr) {
        noteError(errno);
        return false;
    }
    mode_ = kWriting;
    writeFailed_ = false;
    return true;
}

void CFileStream::close()
{
    if (stream_ != nullptr) {
        // A written file is on the device before it is closed, so a writer
        // that renames it into place after closing never exposes a file
        // whose bytes a crash could still lose.
        if (mode_ == kWriting && !sync())
            writeFailed_ = true;
        errno = 0;
        // The result matters only for a written file, and the pointer is dropped either way, since
        // fclose ends the stream even when it fails.
        if (std::fclose(stream_) != 0 && mode_ == kWriting) {
            writeFailed_ = true;
            noteError(errno);
        }
        stream_ = nullptr;
    }
    mode_ = kClosed;
    size_ = 0;
    left_ = 0;
    ended_ = false;
}

size_t CFileStream::read(void* buffer, size_t size)
{
    if (size == 0 || buffer == nullptr || mode_ != kReading)
        return 0;
    // With 30 bytes left, a request for 100 reads 30 and sets the end mark. A request for exactly
    // 30 leaves the mark unset until a later read finds nothing.
    const size_t allowed = static_cast<size_t>(std::min<uint64_t>(size, left_));
    const size_t got = allowed > 0 ? std::fread(buffer, 1, allowed, stream_) : 0;
    left_ -= got;
    if (got < size)
        ended_ = true;
    return got;
}

bool CFileStream::readRest(std::unique_ptr<uint8_t[]>& data, size_t& size)
{
    size = 0;
    if (mode_ != kReading)
        return false;
    const size_t capacity = static_cast<size_t>(left_);
    data = arrayForOverwrite<uint8_t>(capacity);
    if (!data)
        return false;
    size = read(data.get(), capacity);
    // A file that shrank after it was opened just yields a smaller size; at this point only a
    // stream error makes the result false.
    return std::ferror(stream_) == 0;
}

void CFileStream::write(const void* buffer, size_t size)
{
    if (size == 0 || buffer == nullptr || mode_ != kWriting)
        return;
    size_t allowed = size;
    if (writeBudget >= 0) {
        // With a budget of 10 and 16 bytes to write, 10 go out and ENOSPC is noted; fwrite's
        // result then differs from 16, which sets writeFailed_ below.
        allowed = static_cast<size_t>(std::min<int64_t>(writeBudget, static_cast<int64_t>(size)));
        writeBudget -= static_cast<int64_t>(allowed);
        if (allowed < size)
            noteError(ENOSPC);
    }
    errno = 0;
    if (std::fwrite(buffer, 1, allowed, stream_) != size) {
        writeFailed_ = true;
        noteError(errno);
    }
}

void CFileStream::readWord(char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0 || mode_ != kReading)
        return;
    auto next = [this]() {
        if (left_ == 0) {
            ended_ = true;
            return EOF;
        }
        const int c = std::fgetc(stream_);
        if (c == EOF)
            ended_ = true;
        else
            --left_;
        return c;
    };
    int c = next();
    while (c != EOF && isSpace(c))
        c = next();
    if (c == EOF)
        return;  // like "%s": nothing is stored when no word is left
    size_t length = 0;
    while (c != EOF && !isSpace(c)) {
        // Characters that do not fit are still consumed: with a 4-byte buffer, "hello" is stored
        // as "hel" and the next call starts after the whole word.
        if (length + 1 < bufferSize)
            buffer[length++] = static_cast<char>(c);
        c = next();
    }
    buffer[length] = '\0';
    // The delimiter after the word stays in the stream, as with "%s"; at the
    // end of the file the end mark is now set.
    if (c != EOF && std::ungetc(c, stream_) != EOF)
        ++left_;
}

void CFileStream::seek(int32_t offset)
{
    if (stream_ == nullptr)
        return;
    if (std::fseek(stream_, offset, SEEK_SET) == 0 && mode_ == kReading) {
        // Recomputed from the opening size, so seeking back makes bytes readable again; an offset
        // past that size leaves nothing to read.
        left_ = offset >= 0 && static_cast<uint64_t>(offset) <= size_ ? size_ - static_cast<uint64_t>(offset) : 0;
        ended_ = false;
    }
}

int32_t CFileStream::tell() const
{
    if (stream_ == nullptr)
        return 0;
    return static_cast<int32_t>(std::ftell(stream_));
}

bool CFileStream::atEnd() const
{
    // No open file counts as the end, so a loop that runs until atEnd() also stops after a failed
    // open.
    return stream_ == nullptr || ended_ || std::feof(stream_) != 0;
}

bool CFileStream::sync()
{
    if (stream_ == nullptr || mode_ != kWriting)
        return false;
    errno = 0;
    // fflush hands stdio's buffer to the system and must come first, since fsync covers only what
    // the system already has.
    if (std::fflush(stream_) != 0) {
        writeFailed_ = true;
        noteError(errno);
        return false;
    }
    if (fsync(fileno(stream_)) != 0) {
        writeFailed_ = true;
        noteError(errno);
        return false;
    }
    // A write that failed earlier keeps this false even when the flush and the sync themselves
    // succeed.
    return !writeFailed_;
}

int CFileStream::fileNumber() const
{
    return stream_ != nullptr ? fileno(stream_) : -1;
}
