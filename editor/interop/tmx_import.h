// Reads an orthogonal TMX map (with its TSX tilesets and their PNG images)
// into an engine map and one tileset of the map's tile size. What an engine
// map cannot hold is refused with the reason, naming what and where.
#pragma once

#include "editor/interop/interop_error.h"

#include <cstddef>
#include <string>

class CMap;
class CTileset;

// A gzip-compressed TMX or TSX file is refused once its XML grows past
// this, so a small file cannot take the machine's memory.
constexpr size_t kTmxDocumentLimit = size_t(1) << 30;

// On success map and tileset are replaced whole (their watchers are told);
// on failure both are left as they were. tilesetName is what the map
// records as its tileset when the TMX does not name one of its own (maps
// written by exportTmx do).
bool importTmx(const std::string& tmxPath, const std::string& tilesetName, CMap& map, CTileset& tileset,
               InteropError& error, size_t documentLimit = kTmxDocumentLimit);
