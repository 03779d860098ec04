// File/Import TMX..., File/Export TMX... and File/Export Picture...: the
// editor's side of the interchange code that tarnix-tool also runs.
#pragma once

#include <cstdint>

class CEditor;

// Runs one of CMD_IMPORT_TMX, CMD_EXPORT_TMX and CMD_EXPORT_PICTURE; other
// commands are ignored.
void runInteropCommand(CEditor& editor, uint32_t command);
