// Dynamic libraries through dlopen, with the path mapped for names made on
// other systems. The file is looked at before the loader gets it: the loader
// maps whatever the program headers say, and touching a mapping beyond the
// end of a cut-short file ends the process with SIGBUS.
#include "platform/winsys/library.h"

#include "platform/files/file_names.h"
#include "platform/files/regular_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace winsys {
namespace {

// This machine's kind of ELF file, as the running program is one.
#if __SIZEOF_POINTER__ == 8
constexpr unsigned char kElfClass = ELFCLASS64;
#else
constexpr unsigned char kElfClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kElfData = ELFDATA2LSB;
#else
constexpr unsigned char kElfData = ELFDATA2MSB;
#endif

bool readAt(int fd, void* out, size_t size, uint64_t offset);

std::string lastError;  // why the last loadLibrary failed

// The linker puts the ELF header of this library at __ehdr_start.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((weak, visibility("hidden")));

// The machine the running code is built for, from its own ELF header.
uint16_t thisMachine()
{
    if (&__ehdr_start != nullptr)
        return __ehdr_start.e_machine;
    ElfW(Ehdr) header{};
    files::ReadableFile self = files::openReadableHost("/proc/self/exe");
    const bool known = self.fd >= 0 && readAt(self.fd, &header, sizeof header, 0);
    if (self.fd >= 0)
        ::close(self.fd);
    return known ? header.e_machine : EM_NONE;
}

bool readAt(int fd, void* out, size_t size, uint64_t offset)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(out) + got, size - got, static_cast<off_t>(offset + got));
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool isLoadableLibraryFile(int fd, uint64_t fileSize)
{
    const uint16_t machine = thisMachine();
    ElfW(Ehdr) header{};
    if (fileSize < sizeof header || !readAt(fd, &header, sizeof header, 0))
        return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kElfClass ||
        header.e_ident[EI_DATA] != kElfData || header.e_ident[EI_VERSION] != EV_CURRENT)
        return false;
    if (header.e_type != ET_DYN || header.e_machine != machine || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        header.e_phnum == 0)
        return false;
    const uint64_t tableBytes = uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (header.e_phoff > fileSize || tableBytes > fileSize - header.e_phoff)
        return false;
    std::vector<ElfW(Phdr)> table(header.e_phnum);
    if (!readAt(fd, table.data(), tableBytes, header.e_phoff))
        return false;
    // Every part the loader reads from the file lies inside it.
    for (const ElfW(Phdr)& p : table)
        if (p.p_offset > fileSize || p.p_filesz > fileSize - p.p_offset)
            return false;
    return true;
}

struct Library {
    void* handle = nullptr;
};

Library* loadLibrary(const char* path)
{
    lastError = "no file named";
    if (!path || !*path)
        return nullptr;
    std::string host = files::hostPath(path);
    // A name without '/' would make dlopen search the system's folders; the
    // caller means the file it named.
    if (host.find('/') == std::string::npos)
        host = "./" + host;
    files::ReadableFile file = files::openReadableHost(host);
    if (file.fd < 0) {
        lastError = files::openFailureText(path, file);
        return nullptr;
    }
    const bool loadable = isLoadableLibraryFile(file.fd, file.size);
    ::close(file.fd);
    if (!loadable) {
        lastError = std::string(path) + " is no shared library of this machine, or it is cut short";
        return nullptr;
    }
    void* handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        lastError = why != nullptr ? why : "the loader refused it";
        return nullptr;
    }
    lastError.clear();
    return new Library{handle};
}

const char* libraryError()
{
    return lastError.c_str();
}

void* getProcAddress(Library* library, const char* name)
{
    if (!library || !library->handle || !name)
        return nullptr;
    return ::dlsym(library->handle, name);
}

void freeLibrary(Library* library)
{
    if (!library)
        return;
    if (library->handle)
        ::dlclose(library->handle);
    delete library;
}

}  // namespace winsys
