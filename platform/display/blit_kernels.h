// Inner loops of the blitter: copy, keyed copy and fill over a block of rows,
// one version per instruction set, chosen once at run time.
#pragma once

#include <cstdint>

#include "platform/display/display.h"

namespace display::detail {

struct RowBlock {
    uint8_t* dst = nullptr;
    int32_t dstPitch = 0;
    const uint8_t* src = nullptr;
    int32_t srcPitch = 0;
    int32_t width = 0;  // pixels
    int32_t rows = 0;
};

// One recorded blit within a band (see ComposeQueue); 16 bytes.
struct BandOp {
    uint32_t dst;   // byte offset in the destination
    uint32_t src;   // byte offset in the source; first row for general requests
    uint32_t slot;  // low 24 bits: source, fill or request index; high 8: kind
    uint16_t width;
    uint16_t rows;
};

// Kinds in the top byte of BandOp::slot.
enum : uint32_t { kBandCopy = 0, kBandKey = 1, kBandFill = 2, kBandGeneral = 3 };

// What a blit reads of a source surface, one entry per surface in a flat
// table, so the tiles of a frame are found and checked in one line of it
// however many there are.
struct SourceSlot {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bytes = 0;  // pixel size; 0 while it cannot be read (lost, locked, no memory)
};
static_assert(sizeof(SourceSlot) == 24);

// What a band's blits need: the destination, the sources and fill values of
// the frame, and a hand-off for the blits the row kernels do not cover.
struct BandJob {
    uint8_t* base;
    int32_t pitch;
    const SourceSlot* sources;
    const uint32_t* fills;
    void (*general)(void* context, const BandOp& op);
    void* context;
};

// The copies recorded onto one grid cell, onto one rectangle of `width` by
// `rows`: the rows start from `base` (the last opaque copy's source, or the
// destination itself), then `count` keyed copies, which skip the value 0,
// are laid over them in order. Every source of a cell has the same pitch.
struct CellJob {
    uint8_t* dst;
    int32_t dstPitch;
    int32_t width;  // pixels
    int32_t rows;
    const uint8_t* base;
    int32_t basePitch;
    int32_t srcPitch;
    uint32_t count;
    const uint8_t* const* src;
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
    // Runs `count` blits of one band in order; keyed blits skip the value 0.
    void (*band16)(const BandJob& job, const BandOp* ops, uint32_t count);
    void (*band32)(const BandJob& job, const BandOp* ops, uint32_t count);
    void (*cell16)(const CellJob& job);
    void (*cell32)(const CellJob& job);
};

enum class KernelLevel { Scalar, Sse2, Avx2 };

// The highest level the processor offers.
KernelLevel bestKernelLevel();
const KernelTable& kernelTable(KernelLevel level);

}  // namespace display::detail
