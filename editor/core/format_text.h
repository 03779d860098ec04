// printf-style formatting into one program-wide buffer of 1024 bytes. The
// result stays valid until the next call, so use or copy it before that.
#pragma once

const char* formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
