// Fuzz target: the byte and 16-bit run-length decoders and encoders.
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::require(doc_checks::checkRunLength(data, size));
    return 0;
}
