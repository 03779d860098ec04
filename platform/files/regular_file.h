// Opening a file that comes from outside the program (a map, a tileset,
// user.cfg, the driver, an image) for reading. A name can lead to a named
// pipe that blocks every open, to a device that never ends, to a folder or
// a socket: only a regular file is read, and never past the size it had
// when it was opened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace files {

struct ReadableFile {
    int fd = -1;            // open for reading, blocking again; -1 on failure
    uint64_t size = 0;      // the file's size when it was opened
    int error = 0;          // the system's error number of a failed open (EISDIR for a folder)
    const char* kind = "";  // what the name is instead of a regular file, e.g. "a named pipe"
};

// Opens name (mapped by hostPath) without blocking and keeps it only when it
// is a regular file. On failure fd is -1 and either kind names what the
// file is or error holds the system's reason.
ReadableFile openReadable(std::string_view name);
// The same for a name that is already a host path.
ReadableFile openReadableHost(const std::string& hostName);

// True when the open failed because the name is not a regular file.
inline bool notRegular(const ReadableFile& file)
{
    return file.fd < 0 && file.kind[0] != '\0';
}

// "NAME is not a regular file (it is KIND)".
std::string notRegularText(std::string_view shownName, const ReadableFile& file);

// Why the open failed, for a message: the text above, or the system's reason
// in lower case; "" when it did not fail.
std::string openFailureText(std::string_view shownName, const ReadableFile& file);

// A stdio stream over an opened file (which it then owns), or nullptr (the
// descriptor is closed then).
std::FILE* streamOf(ReadableFile& file);

// Reads the whole file, at most file.size bytes, into out (which is sized to
// what was read). False on a read error.
bool readAll(const ReadableFile& file, std::vector<uint8_t>& out);

}  // namespace files
