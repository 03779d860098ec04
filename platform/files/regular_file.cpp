/*
 * Opens a file without waiting on it, then judges the open descriptor rather than the name, so
 * what was checked is what gets read. The outcome travels in a ReadableFile. On success the caller
 * holds the descriptor and can pass it to readAll, which leaves it open, or to streamOf, which
 * takes it over. On failure the kind and error fields feed the message functions.
 */
#include "platform/files/regular_file.h"

#include "platform/files/file_names.h"

#include <cerrno>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

}  // namespace

ReadableFile openReadableHost(const std::string& hostName)
{
    ReadableFile file;
    if (hostName.empty()) {
        file.error = ENOENT;
        return file;
    }
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(hostName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        file.error = errno != 0 ? errno : EIO;
        // A socket cannot be opened at all; say what it is rather than the
        // system's "no such device or address".
        struct stat st {};
        // This second lookup serves the message alone. For a loop of links the system's own reason
        // is kept.
        if (file.error != ELOOP && ::stat(hostName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            file.kind = kindOf(st.st_mode);
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno != 0 ? errno : EIO;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.kind = kindOf(st.st_mode);
        // A folder has both a kind and an error, other kinds leave error at 0, so openFailureText
        // must test the kind first.
        file.error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        return file;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Clears the one flag and keeps the rest, so later reads wait for data as usual.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.error = errno != 0 ? errno : EIO;
        ::close(fd);
        return file;
    }
    file.fd = fd;
    file.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return file;
}

ReadableFile openReadable(std::string_view name)
{
    return openReadableHost(hostPath(name));
}

std::string notRegularText(std::string_view shownName, const ReadableFile& file)
{
    return std::string(shownName) + " is not a regular file (it is " + file.kind + ")";
}

std::string openFailureText(std::string_view shownName, const ReadableFile& file)
{
    if (file.fd >= 0)
        return "";
    if (notRegular(file))
        return notRegularText(shownName, file);
    std::string text = std::strerror(file.error != 0 ? file.error : EIO);
    // The cast matters because tolower is undefined for negative char values.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::FILE* streamOf(ReadableFile& file)
{
    if (file.fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(file.fd, "rb");
    if (stream == nullptr) {
        // A failed fdopen leaves the descriptor open, so it is closed here. Either way the struct
        // gives it up below, which prevents a second close.
        file.error = errno != 0 ? errno : EIO;
        ::close(file.fd);
    }
    file.fd = -1;
    return stream;
}

bool readAll(const ReadableFile& file, std::vector<uint8_t>& out)
{
    out.clear();
    if (file.fd < 0)
        return false;
    out.resize(static_cast<size_t>(file.size));
    size_t got = 0;
    // One read may return less than asked: a size of 10 can arrive as 6 and then 4. Bytes added
    // after the open are not read.
    while (got < out.size()) {
        const ssize_t n = ::read(file.fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0)
            break;  // the file shrank since it was opened
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return true;
}

}  // namespace files
