/*
 * Collects commands from static registrations into one shared list and prints uniform failure
 * lines.
 */
#include "tools/tool_command.h"

#include <cstdio>

namespace {

std::vector<ToolCommand>& table()
{
    // Built on first call, so registrations from other files work whatever the static
    // initialization order.
    static std::vector<ToolCommand> commands;
    return commands;
}

}  // namespace

ToolCommandRegistration::ToolCommandRegistration(const ToolCommand& command)
{
    // Copies only the pointers; the strings must outlive the table.
    table().push_back(command);
}

const std::vector<ToolCommand>& toolCommands()
{
    return table();
}

int toolFail(const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "tarnix-tool: %s: %s\n", file.c_str(), reason.c_str());
    return 1;
}

int toolUsage(const ToolCommand& command)
{
    std::fprintf(stderr, "usage: tarnix-tool %s %s\n", command.name, command.usage);
    return 1;
}
