// The command table of tarnix-tool. A command file registers its commands with
// a static ToolCommandRegistration; main() looks them up by name.
#pragma once

#include <string>
#include <vector>

struct ToolCommand {
    const char* name;
    const char* usage;    // arguments, e.g. "IN OUT"
    const char* summary;  // one line for --help
    // Arguments after the command name. Returns the exit code.
    int (*run)(const std::vector<std::string>& args);
};

class ToolCommandRegistration {
public:
    explicit ToolCommandRegistration(const ToolCommand& command);
};

const std::vector<ToolCommand>& toolCommands();

// Reports a failure the way every command does: one line on stderr naming the
// file and the reason. Returns the exit code 1.
int toolFail(const std::string& file, const std::string& reason);

// One line on stderr with the command's usage. Returns 1.
int toolUsage(const ToolCommand& command);
