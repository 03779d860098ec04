// Interchange commands of tarnix-tool: TMX/TSX export and import for the
// common tile-map editors, and a PNG picture of a whole map.
#include "editor/interop/map_picture.h"
#include "editor/interop/tmx_export.h"
#include "editor/interop/tmx_import.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "tools/tool_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Three commands that parse their arguments, do the work on a CMap and a CTileset in memory, and
// turn failures into an exit code through toolFail or toolUsage. Export and render read the map
// first and then the tileset it names; import fills both from a TMX file and saves the tileset
// before the map. The interop calls report through an InteropError, whose file may be empty, in
// which case the message names the input file instead.
int runExportTmx(const std::vector<std::string>& args);
int runImportTmx(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);

const ToolCommand kExportTmx = {"map-export-tmx", "MAP OUT.tmx",
                                "write the map as TMX with OUT.tsx, OUT.png (tiles) and OUT-marks.png beside it",
                                runExportTmx};
const ToolCommand kImportTmx = {"map-import-tmx", "IN.tmx OUT.map [--tix NAME]",
                                "read an orthogonal TMX map into OUT.map and its tileset (OUT.tix, or NAME)",
                                runImportTmx};
const ToolCommand kRender = {"map-render",
                             "MAP OUT.png [--layers 1,2,..] [--overlays obstructions,zones,entities] "
                             "[--region X,Y,W,H]",
                             "the map (or a region, in tiles) as one PNG, drawn as the map view draws it",
                             runRender};

const ToolCommandRegistration kRegisterExportTmx(kExportTmx);
const ToolCommandRegistration kRegisterImportTmx(kImportTmx);
const ToolCommandRegistration kRegisterRender(kRender);

// The map and the tileset it names, as File/Open reads them.
bool loadMapAndTileset(const std::string& path, CMap& map, CTileset& tileset, int& exitCode)
{
    // The map has to come first, since the tileset's name is read from it. exitCode is written
    // only on failure, and the callers return it as it is.
    if (!map.load(path.c_str())) {
        exitCode = toolFail(path, map.lastError()[0] ? map.lastError() : "cannot load the map");
        return false;
    }
    if (!tileset.load(map.tilesetName())) {
        exitCode = toolFail(map.tilesetName(), tileset.lastError()[0] ? tileset.lastError() : "cannot load the tileset");
        return false;
    }
    return true;
}

int runExportTmx(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return toolUsage(kExportTmx);
    auto map = std::make_unique<CMap>();
    auto tileset = std::make_unique<CTileset>();
    int exitCode = 0;
    if (!loadMapAndTileset(args[0], *map, *tileset, exitCode))
        return exitCode;
    InteropError error;
    if (!exportTmx(*map, *tileset, args[1], error))
        return toolFail(error.file.empty() ? args[0] : error.file, error.reason);
    return 0;
}

std::string withExtension(const std::string& path, const char* extension)
{
    // A dot counts as an extension only after the last slash: "v1.2/town" keeps its whole name and
    // becomes "v1.2/town.tix", while "v1.2/town.map" loses ".map" first.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + extension;
}

int runImportTmx(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::string tix;
    for (size_t i = 0; i < args.size(); ++i) {
        // The option may stand anywhere among the file names, and a repeated one overrides the
        // earlier value.
        if (args[i] == "--tix") {
            if (i + 1 >= args.size())
                return toolUsage(kImportTmx);
            tix = args[++i];
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        return toolUsage(kImportTmx);
    const std::string& out = files[1];
    const std::string tixPath = tix.empty() ? withExtension(out, ".tix") : tix;
    // The map records its tileset by the name it is opened with: as given,
    // or the file name beside the map.
    const std::string recorded = tix.empty() ? tixPath.substr(tixPath.find_last_of('/') + 1) : tix;
    auto map = std::make_unique<CMap>();
    auto tileset = std::make_unique<CTileset>();
    InteropError error;
    if (!importTmx(files[0], recorded, *map, *tileset, error))
        return toolFail(error.file.empty() ? files[0] : error.file, error.reason);
    // Saved before the map, so a failure here leaves no new map that names a tileset which was not
    // written. If the map fails afterwards, the tileset file stays.
    if (!tileset->save(tixPath))
        return toolFail(tixPath, tileset->lastError()[0] ? tileset->lastError() : "cannot write the tileset");
    if (!map->save(out.c_str()))
        return toolFail(out, map->lastError()[0] ? map->lastError() : "cannot write the map");
    // The map may hold a different name from the one asked for. Both files are written by then, so
    // this is only a note and the command still succeeds.
    if (recorded != map->tilesetName())
        std::fprintf(stderr, "tarnix-tool: note: the map names its tileset '%s'; it was written as %s\n",
                     map->tilesetName(), tixPath.c_str());
    return 0;
}

// "a,b,c" into its items.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    // Empty items in the middle are kept, so "1,,2" gives three items and parseInt then refuses
    // the blank one. An empty text gives no items, and a trailing comma adds none.
    while (std::getline(stream, item, ','))
        items.push_back(item);
    return items;
}

bool parseInt(const std::string& text, long low, long high, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number, so "3a" fails. An overflowing value is clamped by strtol to
    // the limits of long and then fails the range test unless the range reaches that far. out is
    // left alone on failure.
    if (*end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

int runRender(const std::vector<std::string>& args)
{
    MapPictureOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Anything else counts as a file name, so a mistyped option ends up in files and is caught
        // by the count of two below.
        if (a != "--layers" && a != "--overlays" && a != "--region") {
            files.push_back(a);
            continue;
        }
        if (i + 1 >= args.size())
            return toolUsage(kRender);
        // The increment moves on to the value, while a stays bound to the option's own name for
        // the tests below.
        const std::vector<std::string> items = splitList(args[++i]);
        if (a == "--layers") {
            // The list replaces the default choice of layers rather than adding to it, and a
            // second --layers replaces the first. Overlays differ: they are only ever switched on,
            // so repeated options add up.
            for (bool& l : options.layers)
                l = false;
            for (const std::string& item : items) {
                long n = 0;
                if (!parseInt(item, 1, MaxLayers, n))
                    return toolFail(item, "not a layer number 1 to 6 in --layers");
                // Users count layers from 1, the array from 0: "3" sets layers[2].
                options.layers[n - 1] = true;
            }
        } else if (a == "--overlays") {
            for (const std::string& item : items) {
                if (item == "obstructions")
                    options.obstructions = true;
                else if (item == "zones")
                    options.zones = true;
                else if (item == "entities")
                    options.entities = true;
                else
                    return toolFail(item, "not an overlay (obstructions, zones or entities) in --overlays");
            }
        } else {
            long v[4] = {};
            // The count is tested first so that items[3] is never read from a short list. X and Y
            // may be 0 but W and H start at 1. The map is not loaded yet, so these are only
            // general limits.
            if (items.size() != 4 || !parseInt(items[0], 0, kMapMaxSide, v[0]) ||
                !parseInt(items[1], 0, kMapMaxSide, v[1]) || !parseInt(items[2], 1, kMapMaxSide, v[2]) ||
                !parseInt(items[3], 1, kMapMaxSide, v[3]))
                return toolFail(args[i], "not a region X,Y,W,H in tiles");
            options.x = static_cast<int32_t>(v[0]);
            options.y = static_cast<int32_t>(v[1]);
            options.width = static_cast<int32_t>(v[2]);
            options.height = static_cast<int32_t>(v[3]);
        }
    }
    if (files.size() != 2)
        return toolUsage(kRender);
    auto map = std::make_unique<CMap>();
    auto tileset = std::make_unique<CTileset>();
    int exitCode = 0;
    if (!loadMapAndTileset(files[0], *map, *tileset, exitCode))
        return exitCode;
    // Progress once a second, only for pictures that take longer.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastShown = start;
    bool shown = false;
    // Called while renderMapPictureFile runs below. It captures locals by reference, which is fine
    // because they live until this function returns.
    options.progress = [&](int64_t done, int64_t total) {
        const Clock::time_point now = Clock::now();
        // The last call is skipped because the closing line after the render reports the end.
        if (now - lastShown < std::chrono::seconds(1) || done == total)
            return;
        lastShown = now;
        shown = true;
        std::fprintf(stderr, "\rtarnix-tool: %s: %lld of %lld rows", files[1].c_str(), static_cast<long long>(done),
                     static_cast<long long>(total));
        std::fflush(stderr);
    };
    InteropError error;
    const bool ok = renderMapPictureFile(*map, *tileset, options, files[1], error);
    // The 24 blanks from %*s wipe the tail of the longer progress text that the carriage return
    // goes back over. On failure a bare newline ends that line, so the error starts on its own;
    // printf ignores the unused arguments.
    if (shown)
        std::fprintf(stderr, ok ? "\rtarnix-tool: %s: done%*s\n" : "\n", files[1].c_str(), 24, "");
    if (!ok)
        return toolFail(error.file.empty() ? files[0] : error.file, error.reason);
    return 0;
}

}  // namespace
