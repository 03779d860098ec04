#include "editor/core/editor_options.h"

#include "common/log.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kKeepTilePlaces = "keeptileplaces";

}  // namespace

bool readEditorOptions(EditorOptions& options, const char* fileName)
{
    std::FILE* file = std::fopen(fileName, "r");
    if (!file)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        char key[64] = {};
        int value = 0;
        if (std::sscanf(line, "%63s %d", key, &value) != 2)
            continue;
        if (std::strcmp(key, kKeepTilePlaces) == 0 && (value == 0 || value == 1))
            options.keepTilePlaces = value == 1;
    }
    std::fclose(file);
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
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), fileName) != 0) {
        std::remove(temporary.c_str());
        logWrite("Could not write the options to %s", fileName);
        return false;
    }
    return true;
}
