// Generated tilesets and hand-built tileset files for the file tests.
#pragma once

#include "editor/tileset/tileset.h"
#include "tests/support/le_bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tix_fixtures {

using testing_support::Bytes;

// count tiles of the given geometry with pixels that mix runs and noise, a
// palette on the 0..63 scale and filled extra and trailer blocks, all from seed.
void generate(CTileset& ts, uint8_t depth, int32_t width, int32_t height, int32_t count, uint32_t seed);

// Everything a file round trip must keep; empty when a and b agree.
std::string differences(const CTileset& a, const CTileset& b);

std::vector<uint8_t> pixelsOf(const CTileset& ts);

// Files of the versions the editor does not write, from a tileset's content.
std::vector<uint8_t> version2File(const CTileset& ts);
std::vector<uint8_t> version4File(const CTileset& ts, const std::vector<uint16_t>& words);

}  // namespace tix_fixtures
