// Fuzz target: CTileset::load of every version, then a save and reopen.
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::require(doc_checks::checkTilesetFile(fuzz_support::workspace(), data, size));
    return 0;
}
