// Fuzz target: CMap::load, then save, reopen and save again.
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::require(doc_checks::checkMapFile(fuzz_support::workspace(), data, size));
    return 0;
}
