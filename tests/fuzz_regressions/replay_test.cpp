// Every seed and every input that once made a fuzz target fail, run through
// that target's checks. A finding is kept under inputs/<target>/ once fixed.
#include "fuzz/doc_checks.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::ScratchDir;

// Gives the paths in a folder, leaving out names that start with a dot. A folder that cannot be
// opened gives an empty list, which suits a target with no findings.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    // readdir promises no order; sorting makes every run go through the inputs alike.
    std::sort(files.begin(), files.end());
    return files;
}

using Check = std::function<std::string(const doc_checks::Workspace&, const uint8_t*, size_t)>;

struct Target {
    const char* name;
    Check check;
};

// googletest finds this by argument-dependent lookup and prints the name in place of the object's
// raw bytes.
void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.name;
}

class Replay : public testing::TestWithParam<Target> {};

TEST_P(Replay, SeedsAndFindingsPassTheirChecks)
{
    ScratchDir scratch;
    const doc_checks::Workspace ws{scratch.path()};
    const std::string target = GetParam().name;
    const std::vector<std::string> seeds = filesIn(std::string(TARNIX_FUZZ_CORPUS) + "/" + target);
    // Without seeds the loop could run zero times and pass, so an empty corpus is a failure.
    // Findings may be empty.
    ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << target;
    std::vector<std::string> inputs = seeds;
    const std::vector<std::string> findings = filesIn(std::string(TARNIX_FUZZ_FINDINGS) + "/" + target);
    inputs.insert(inputs.end(), findings.begin(), findings.end());
    for (const std::string& path : inputs) {
        const std::vector<uint8_t> bytes = testing_support::readBytes(path);
        // A check returns an empty string on success and otherwise its complaint, which the
        // failure then prints beside the path.
        EXPECT_EQ(GetParam().check(ws, bytes.data(), bytes.size()), "") << path;
    }
}

// The lambda drops the workspace, which checkRunLength does not take, to fit the common signature.
INSTANTIATE_TEST_SUITE_P(
    FuzzTargets, Replay,
    testing::Values(Target{"tileset_load", doc_checks::checkTilesetFile}, Target{"map_load", doc_checks::checkMapFile},
                    Target{"user_config", doc_checks::checkUserConfig},
                    Target{"rle", [](const doc_checks::Workspace&, const uint8_t* data,
                                     size_t size) { return doc_checks::checkRunLength(data, size); }}),
    [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
