/*
 * Parses the options from a copy of the whole file in memory and stores them through a temporary
 * file. Both directions share one key constant, so the writer's line is one the reader accepts. A
 * field changes only on a valid line, so the caller's defaults survive otherwise.
 */
#include "editor/core/editor_options.h"

#include "common/log.h"
#include "platform/files/regular_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kKeepTilePlaces = "keeptileplaces";

}  // namespace

bool readEditorOptions(EditorOptions& options, const char* fileName)
{
    files::ReadableFile file = files::openReadableHost(fileName != nullptr ? fileName : "");
    if (file.fd < 0) {
        if (files::notRegular(file))
            logWrite("Options not read: %s", files::notRegularText(fileName, file).c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    const bool read = files::readAll(file, bytes);
    ::close(file.fd);
    if (!read)
        return false;
    const std::string text(bytes.begin(), bytes.end());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Only the first 255 characters are parsed; the next step still starts after the newline,
        // so the excess is dropped.
        const std::string line = text.substr(at, std::min<size_t>(end - at, 255));
        at = end + 1;
        char key[64] = {};
        int value = 0;
        if (std::sscanf(line.c_str(), "%63s %d", key, &value) != 2)
            continue;
        // A value such as 2 is ignored, and the last valid duplicate wins.
        if (std::strcmp(key, kKeepTilePlaces) == 0 && (value == 0 || value == 1))
            options.keepTilePlaces = value == 1;
    }
    return true;
}

bool writeEditorOptions(const EditorOptions& options, const char* fileName)
{
    const std::string temporary = std::string(fileName) + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) {
        logWrite("Could not write the options to %s", temporary.c_str());
        return false;
    }
    const bool written = std::fprintf(file, "%s %d\n", kKeepTilePlaces, options.keepTilePlaces ? 1 : 0) > 0;
    // Buffered text may reach the disk only here, so a full disk can first show as a failed close.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), fileName) != 0) {
        std::remove(temporary.c_str());
        logWrite("Could not write the options to %s", fileName);
        return false;
    }
    return true;
}
