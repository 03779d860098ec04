// Writes a map as an orthogonal TMX map that the common tile-map editors
// read, with its tileset as a TSX file and PNG images beside it. The mapping
// is described at the top of tmx_export.cpp.
#pragma once

#include "editor/interop/interop_error.h"

#include <string>

class CMap;
class CTileset;

// Writes tmxPath and, beside it, NAME.tsx, NAME.png (the tiles) and
// NAME-marks.png (the obstruction and zone marks), NAME being tmxPath
// without its extension. False with the reason in error (and no file
// replaced half-written) when a file cannot be written or the map cannot be
// expressed in TMX.
bool exportTmx(const CMap& map, const CTileset& tileset, const std::string& tmxPath, InteropError& error);
