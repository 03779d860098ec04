#include "editor/core/format_text.h"

#include <cstdarg>
#include <cstdio>

namespace {
char g_formatBuffer[1024];
}

const char* formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf cuts at the buffer's end and always writes the NUL.
    std::vsnprintf(g_formatBuffer, sizeof g_formatBuffer, format, args);
    va_end(args);
    return g_formatBuffer;
}
