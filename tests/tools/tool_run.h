// Runs the built tarnix-tool (its path comes from TARNIX_TOOL) in the current
// folder and checks the shape of its failures.
#pragma once

#include <string>

namespace tool_run {

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// args are passed to the shell as they stand.
ToolRun tool(const std::string& args);

// A failure is exit code 1, nothing on stdout and exactly one line on stderr
// that names the file and the reason.
void expectFailure(const ToolRun& r, const std::string& file, const std::string& reason);

}  // namespace tool_run
