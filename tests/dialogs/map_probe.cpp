// Prints the records of a map file that map-info leaves out (entities and
// zone records), as JSON, for the end-to-end test to compare.
#include "editor/map/map.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

// Cuts the field at its first NUL. With no NUL, find gives npos and substr keeps all size
// characters, so text that fills its array comes out whole without reading past it.
std::string fixed(const char* text, size_t size) {
    std::string s(text, size);
    return s.substr(0, s.find('\0'));
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when the map does not load and 0 after printing.
// Errors go to stderr, so stdout carries JSON or nothing.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_probe FILE\n");
        return 2;
    }
    CMap map;
    if (!map.load(argv[1])) {
        std::fprintf(stderr, "%s: %s\n", argv[1], map.lastError());
        return 1;
    }
    nlohmann::json out;
    out["entities"] = nlohmann::json::array();
    for (int32_t i = 0; i < map.entityCount(); ++i) {
        EntityInfo e{};
        map.getEntity(e, i);
        out["entities"].push_back({{"name", fixed(e.name, sizeof e.name)},
                                   {"tileX", e.tileX},
                                   {"tileY", e.tileY},
                                   {"chrIndex", e.chrIndex},
                                   {"speed", e.speed},
                                   {"activationScript", e.activationScript},
                                   {"movePattern", e.movePattern},
                                   {"obstructs", e.obstructs}});
    }
    out["zones"] = nlohmann::json::object();
    for (int32_t z = 0; z < kMapZoneCount; ++z) {
        ZoneInfo info{};
        map.getZoneInfo(info, z);
        const std::string description = fixed(info.description, sizeof info.description);
        // Zones are keyed by number because blank ones are left out. One field set is enough for
        // an entry: a zone with only a delay appears, though just its description and chance are
        // written.
        if (!description.empty() || info.script || info.chance || info.delay || info.entityScript)
            out["zones"][std::to_string(z)] = {{"description", description}, {"chance", info.chance}};
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}
