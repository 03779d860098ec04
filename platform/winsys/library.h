// Dynamic libraries: load by path, look up an export by name, unload.
#pragma once

#include "platform/winsys/types.h"

#include <cstdint>

namespace winsys {

// The path goes through files::hostPath ('\' mapping, case-blind lookup).
// nullptr when the file is missing, is no regular file or is no loadable
// library (see below); only a file that passes is handed to the loader.
Library* loadLibrary(const char* path);
// Why the last loadLibrary failed, for the log; "" after a success.
const char* libraryError();
void* getProcAddress(Library* library, const char* name);
void freeLibrary(Library* library);

// True when the open file of fileSize bytes is a shared object of this
// machine's class, byte order and machine whose program headers, and every
// part of the file they name, lie inside the file.
bool isLoadableLibraryFile(int fd, uint64_t fileSize);

}  // namespace winsys
