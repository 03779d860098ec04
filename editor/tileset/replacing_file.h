// Writes a file beside its target and puts it in the target's place only when
// every byte is on disk, so a failed save never leaves a half-written file.
#pragma once

#include "editor/map/file_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CReplacingFile {
public:
    explicit CReplacingFile(std::string target);
    ~CReplacingFile();  // an uncommitted file is removed
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Creates the temporary file in the target's folder.
    bool open();
    void write(const void* data, size_t size);
    void writeU8(uint8_t value) { write(&value, 1); }
    void writeU16(uint16_t value);
    void writeU32(uint32_t value);
    // Closes the temporary file and, when it holds every byte written,
    // renames it over the target. False leaves the target as it was.
    bool commit();

private:
    void discard();

    std::string target_;
    std::string temporary_;
    CFileStream stream_;
    uint64_t written_ = 0;
    bool open_ = false;
};
