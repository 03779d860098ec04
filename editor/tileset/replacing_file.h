// Writes a file beside its target and puts it in the target's place only when
// every byte is on disk, so a failed save never leaves a half-written file.
#pragma once

#include "editor/map/file_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The system's reason for a failed file operation, in the words the editor's
// messages use ("no such file or directory", "permission denied", "no space
// left on device", ...). The one place where an error number becomes text, so
// the map and the tileset, their readers and their writers, say it alike.
std::string fileErrorText(int errorNumber);

class CReplacingFile {
public:
    explicit CReplacingFile(std::string target);
    ~CReplacingFile();  // an uncommitted file is removed
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Creates the temporary file, target + ".tmp-XXXXXX", in the target's
    // folder.
    bool open();
    void write(const void* data, size_t size);
    void writeU8(uint8_t value) { write(&value, 1); }
    void writeU16(uint16_t value);
    void writeU32(uint32_t value);
    // Closes the temporary file and, when it holds every byte written,
    // renames it over the target. False leaves the target as it was. After a
    // successful commit the temporaries that earlier, interrupted saves of
    // the same target left beside it are removed.
    bool commit();

    // Why open or commit failed, for a message; empty when neither did.
    std::string errorString() const;
    // The error number behind it; 0 when nothing failed.
    int errorNumber() const { return error_; }

private:
    void discard();
    void fail(int error);
    void removeLeftovers() const;

    std::string target_;
    std::string temporary_;
    CFileStream stream_;
    uint64_t written_ = 0;
    bool open_ = false;
    int error_ = 0;
};
