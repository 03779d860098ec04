// Dynamic libraries: load by path, look up an export by name, unload.
#pragma once

#include "platform/winsys/types.h"

namespace winsys {

// The path goes through files::hostPath ('\' mapping, case-blind lookup).
// nullptr when the file is missing or is no loadable library.
Library* loadLibrary(const char* path);
void* getProcAddress(Library* library, const char* name);
void freeLibrary(Library* library);

}  // namespace winsys
