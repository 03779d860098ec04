/*
 * Runs the tool through the shell and hands back its exit code and captured output.
 */
#include "tests/tools/tool_run.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

namespace tool_run {

ToolRun tool(const std::string& args)
{
    // Output lands in the current folder, and each run overwrites the files of the one before.
    const std::string command = std::string("'") + TARNIX_TOOL + "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    // -1 stands for a command that did not exit normally, so it cannot pass for exit code 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing_support::readText("out.txt"),
            testing_support::readText("err.txt")};
}

void expectFailure(const ToolRun& r, const std::string& file, const std::string& reason)
{
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
}

}  // namespace tool_run
