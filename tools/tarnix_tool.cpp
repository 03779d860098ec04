// tarnix-tool: checks and converts map and tileset files without the GUI,
// through the same document code as the editor.
#include "tools/tool_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef TARNIX_VERSION
#define TARNIX_VERSION "0.99999"
#endif

namespace {

// Finds the command named by the first argument in the list that the command files fill through
// their registration objects, and returns its result as the exit code. No command is named here,
// so a new one needs no change in main. Help sorts a copy of the list, as registration order
// across files is not fixed.
void printHelp()
{
    std::printf("usage: tarnix-tool COMMAND ARGS...\n       tarnix-tool --help | --version\n\ncommands:\n");
    std::vector<ToolCommand> sorted = toolCommands();
    std::sort(sorted.begin(), sorted.end(),
              [](const ToolCommand& a, const ToolCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const ToolCommand& c : sorted)
        std::printf("  %s %s\n      %s\n", c.name, c.usage, c.summary);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printHelp();
        // Help that was asked for succeeds; a call without a command prints the same text but
        // fails.
        return argc < 2 ? 1 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarnix-tool %s\n", TARNIX_VERSION);
        return 0;
    }
    for (const ToolCommand& c : toolCommands()) {
        if (std::strcmp(c.name, argv[1]) == 0)
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "tarnix-tool: unknown command '%s' (see tarnix-tool --help)\n", argv[1]);
    return 1;
}
