// Inner loops of the blitter: copy, keyed copy and fill over a block of rows,
// one version per instruction set, chosen once at run time.
#pragma once

#include <cstdint>

namespace display::detail {

struct RowBlock {
    uint8_t* dst = nullptr;
    int32_t dstPitch = 0;
    const uint8_t* src = nullptr;
    int32_t srcPitch = 0;
    int32_t width = 0;  // pixels
    int32_t rows = 0;
};

struct KernelTable {
    void (*copy16)(const RowBlock& block);
    void (*copy32)(const RowBlock& block);
    // Skips source pixels equal to `key`.
    void (*key16)(const RowBlock& block, uint16_t key);
    void (*key32)(const RowBlock& block, uint32_t key);
    // `src` is not read.
    void (*fill16)(const RowBlock& block, uint16_t value);
    void (*fill32)(const RowBlock& block, uint32_t value);
};

enum class KernelLevel { Scalar, Sse2, Avx2 };

// The highest level the processor offers.
KernelLevel bestKernelLevel();
const KernelTable& kernelTable(KernelLevel level);

}  // namespace display::detail
