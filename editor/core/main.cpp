// The entry function of the editor: the command line, then one CEditor for
// the whole run, and exit code 0 whatever the run gave.
#include "common/log.h"
#include "editor/core/editor.h"
#include "platform/winsys/window_class.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#ifndef TARNIX_VERSION
// Used only when the build does not define the version itself.
#define TARNIX_VERSION "0.99999"
#endif

namespace {

// Returned for a bad command line, before an editor is created.
constexpr int kUsageError = 2;

void printHelp()
{
    std::printf(
        "usage: tarnix [FILE.map]\n"
        "       tarnix --help | --version\n"
        "\n"
        "Edits tile maps (.map) and their tilesets (.tix) of the Zenthar 2.x engine.\n"
        "With FILE.map the editor opens that map once it has started; a map that\n"
        "cannot be read is reported and the editor stays up with its default map.\n"
        "\n"
        "Started in a folder that holds SYS/BLITDRV.DLL (a run folder), the editor\n"
        "reads user.cfg from that folder and writes its logs there. An installed\n"
        "editor started anywhere else loads the driver of its installation and keeps\n"
        "user.cfg in $XDG_CONFIG_HOME/tarnix and its logs in $XDG_STATE_HOME/tarnix.\n"
        "\n"
        "  -h, --help     show this text and exit\n"
        "  --version      show the version and exit\n");
}

// The map to open, made absolute now: start-up and the file dialogs may
// change the current folder before it is opened.
std::string absoluteMapPath(const char* argument)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(argument, error);
    // Normalising only edits the text, so "maps/../town.map" loses its detour without a look at
    // the disk, and the file need not exist. If no absolute path can be made, the argument is used
    // as given.
    return error ? std::string(argument) : path.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mapArgument = nullptr;
    bool optionsEnded = false;
    // Arguments are judged from left to right and the first help, version or error ends the run:
    // "a.map --help" prints the help, while "a.map b.map --help" reports the second map.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" counts as a file name, and so does everything after "--", so "tarnix --
        // -x.map" opens a map whose name starts with a dash.
        if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                printHelp();
                return 0;
            }
            if (std::strcmp(arg, "--version") == 0) {
                std::printf("tarnix %s\n", TARNIX_VERSION);
                return 0;
            }
            if (std::strcmp(arg, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            std::fprintf(stderr, "tarnix: unknown option '%s' (see tarnix --help)\n", arg);
            return kUsageError;
        }
        if (mapArgument) {
            std::fprintf(stderr, "tarnix: one map at a time ('%s' and '%s'; see tarnix --help)\n", mapArgument,
                         arg);
            return kUsageError;
        }
        mapArgument = arg;
    }
    // Kept in a local of main because the editor receives only a pointer to its characters.
    // Whether a map was given is decided by mapArgument, so that no map arrives as a null pointer
    // and not as an empty string.
    const std::string mapPath = mapArgument ? absoluteMapPath(mapArgument) : std::string();

    logSetProgram("Tarnix v0.99999");
    auto editor = std::make_unique<CEditor>();
    editor->run(winsys::currentInstance(), winsys::SW_SHOWNORMAL, mapArgument ? mapPath.c_str() : nullptr);
    // Destroys the editor while main is still running, before the program's static objects go.
    editor.reset();
    return 0;
}
