/*
 * Makes one folder for the process on the first workspace call, hands the same one out afterwards,
 * and turns the text of a failed check into a message on stderr and an abort.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

namespace {

std::string folder;

// Entries are unlinked first because rmdir needs the folder empty.
void removeFolder()
{
    if (folder.empty())
        return;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

}  // namespace

const doc_checks::Workspace& workspace()
{
    static const doc_checks::Workspace ws = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/tarnix-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        // Set before atexit: removeFolder reads this global, which outlives ws.
        folder = pattern;
        std::atexit(removeFolder);
        return doc_checks::Workspace{folder};
    }();
    return ws;
}

void require(const std::string& failure)
{
    if (failure.empty())
        return;
    std::fprintf(stderr, "check failed: %s\n", failure.c_str());
    std::abort();
}

}  // namespace fuzz_support
