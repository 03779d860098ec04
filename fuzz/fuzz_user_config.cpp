// Fuzz target: readUserConfig and the library-directory table.
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::require(doc_checks::checkUserConfig(fuzz_support::workspace(), data, size));
    return 0;
}
