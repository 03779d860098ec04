// The file access wrapper through which the map, tileset and configuration
// readers and writers do all their input and output. Reads and writes report
// nothing themselves; callers that need to know use atEnd() after a read and
// writeFailed() after writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CFileStream {
public:
    enum Mode : int32_t { kClosed = 0, kReading = 1, kWriting = 2 };

    CFileStream() = default;
    ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // The name goes through resolveLibPath and the host name mapping. Only a
    // regular file opens (a named pipe, a device, a folder or a socket is
    // refused without waiting), and no read goes past the size it had then.
    bool openRead(const char* name, bool binary);
    // The name is used as given (only mapped to a host name), no lookup.
    bool openWrite(const char* name, bool binary);
    void close();

    // Reads up to size bytes; bytes not read keep their old content and a
    // short read raises the end-of-file mark. The count read is returned for
    // readers that take a file whole; most callers ignore it.
    size_t read(void* buffer, size_t size);
    void write(const void* buffer, size_t size);
    // One whitespace-delimited word, cut to fit bufferSize - 1 characters; the
    // rest of a longer word is skipped. An empty buffer is left as "" at the
    // end of the file.
    void readWord(char* buffer, size_t bufferSize);

    // The whole rest of a file open for reading, in one block that is not
    // zero-filled first; false when it could not be read or held.
    bool readRest(std::unique_ptr<uint8_t[]>& data, size_t& size);

    void seek(int32_t offset);
    int32_t tell() const;
    bool atEnd() const;

    // Extras over the plain interface, for writers that must know whether
    // every byte reached the disk.
    bool writeFailed() const { return writeFailed_; }
    // The system's error number (errno) of the first failed open, write,
    // flush or close since the last open; 0 when none failed.
    int errorNumber() const { return errorNumber_; }
    // Why the last open failed, for a message about shownName: that it is no
    // regular file, or the system's reason; "" when it did not fail.
    std::string openErrorText(const char* shownName) const;
    // For a file open for reading: its size when it was opened, and the
    // bytes a read may still return.
    uint64_t size() const { return size_; }
    uint64_t bytesLeft() const { return left_; }
    // Flushes the stream and the file to the device; false on failure.
    bool sync();

    int32_t mode() const { return mode_; }
    // The open file's descriptor, or -1.
    int fileNumber() const;

private:
    std::FILE* stream_ = nullptr;
    int32_t mode_ = kClosed;
    bool writeFailed_ = false;
    int errorNumber_ = 0;
    const char* notRegularKind_ = "";  // what a refused name is instead
    uint64_t size_ = 0;
    uint64_t left_ = 0;
    bool ended_ = false;  // a read came up short

    void noteError(int error);
};

// Fault injection for tests of writers: after this many more bytes have been
// written through any CFileStream, further writes fail (short writes, as on
// a full disk: the error number is ENOSPC). A negative value turns the fault
// off.
void fileStreamFailWritesAfterForTest(int64_t bytes);
