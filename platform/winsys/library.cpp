// Dynamic libraries through dlopen, with the path mapped for names made on
// other systems.
#include "platform/winsys/library.h"

#include "platform/files/file_names.h"

#include <dlfcn.h>

#include <string>

namespace winsys {

struct Library {
    void* handle = nullptr;
};

Library* loadLibrary(const char* path)
{
    if (!path || !*path)
        return nullptr;
    std::string host = files::hostPath(path);
    // A name without '/' would make dlopen search the system's folders; the
    // caller means the file it named.
    if (host.find('/') == std::string::npos)
        host = "./" + host;
    void* handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return new Library{handle};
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
