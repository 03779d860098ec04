#include "common/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kLineCapacity = 1024;  // 1023 characters and the NUL

struct LogState {
    // Absolute, so that a file dialog changing the current folder does not
    // send later lines into another folder.
    std::string path;
    char program[128] = "Tarnix";
    bool started = false;
    bool enabled = false;
};

LogState g_log;

void copyCut(char* dest, size_t capacity, const char* src)
{
    std::snprintf(dest, capacity, "%s", src ? src : "");
}

// Appends one line; the file is opened and closed per line. Every line feed,
// the closing one and any inside the text, is written as CR LF, so the file
// reads the same on every system.
void appendLine(const char* text, const char* mode)
{
    std::FILE* f = std::fopen(g_log.path.c_str(), mode);
    if (!f)
        return;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            std::fputc('\r', f);
        std::fputc(*c, f);
    }
    std::fputs("\r\n", f);
    std::fflush(f);
    std::fclose(f);
}

}  // namespace

void logSetProgram(const char* nameAndVersion)
{
    copyCut(g_log.program, sizeof g_log.program, nameAndVersion);
}

void logStart(const char* fileName)
{
    if (g_log.started) {
        logWrite("Wtf?!?!");
        return;
    }
    g_log.path = fileName ? fileName : "";
    if (!g_log.path.empty() && g_log.path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            g_log.path = std::string(cwd) + "/" + g_log.path;
    }
    g_log.started = true;
    g_log.enabled = true;

    char line[kLineCapacity];
    std::snprintf(line, sizeof line, "%s log", g_log.program);
    appendLine(line, "wb");

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(line, sizeof line, "Started %s", stamp);
    appendLine(line, "ab");

    char cwd[kLineCapacity - 32];
    if (!getcwd(cwd, sizeof cwd))
        copyCut(cwd, sizeof cwd, "(unknown)");
    std::snprintf(line, sizeof line, "Working folder: %s", cwd);
    appendLine(line, "ab");

    appendLine("----------------------------------------------------------------", "ab");
}

void logWrite(const char* format, ...)
{
    char line[kLineCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_log.enabled)
        appendLine(line, "ab");
}

void logOK()
{
    logWrite("OK.");
}

void logResetForTest()
{
    g_log = LogState{};
}
