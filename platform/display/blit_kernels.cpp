/*
 * Copies, keyed copies and solid fills over rectangles of 16-bit and 32-bit pixels, in plain loops
 * and, on x86, in SSE2 and AVX2 forms. The row kernels take a RowBlock that gives both row starts,
 * the pitches and the size. Band kernels walk an array of packed blit records, and cell kernels
 * stack several keyed tiles over one base; both draw in array order, so later entries end up on
 * top. Each instruction set gathers its functions in one constant KernelTable. Callers obtain a
 * table from kernelTable, which hands out the AVX2 one only after bestKernelLevel has found the
 * processor able to run it.
 */
#include "platform/display/blit_kernels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set on x86 alone. It guards the intrinsics, the two vector tables and the choices in the last
// two functions, so other processors build just the scalar loops and get kScalar for any level.
#define TRX_X86 1
#endif

namespace display::detail {
namespace {

// ---- Straightforward loops: the reference every faster path must match.

template <typename Pixel>
void copyScalar(const RowBlock& b)
{
    // Each row goes through one memcpy, so a row's source and destination must not overlap. The
    // pitch is in bytes and the width in pixels, which is why only the width is scaled by the
    // pixel size.
    for (int32_t r = 0; r < b.rows; ++r)
        std::memcpy(b.dst + r * b.dstPitch, b.src + r * b.srcPitch, size_t(b.width) * sizeof(Pixel));
}

// Copies the pixels that differ from the key and leaves the destination as it is under the others.
// With key 0, source 0 5 0 over destination 7 7 7 gives 7 5 7. The comparison takes the whole
// pixel, so at 32 bits the top byte counts too.
template <typename Pixel>
void keyScalar(const RowBlock& b, Pixel key)
{
    for (int32_t r = 0; r < b.rows; ++r) {
        Pixel* d = reinterpret_cast<Pixel*>(b.dst + r * b.dstPitch);
        const Pixel* s = reinterpret_cast<const Pixel*>(b.src + r * b.srcPitch);
        for (int32_t x = 0; x < b.width; ++x)
            if (s[x] != key)
                d[x] = s[x];
    }
}

// The value is written as it stands, with no format conversion; it must already be in the
// destination's format.
template <typename Pixel>
void fillScalar(const RowBlock& b, Pixel value)
{
    for (int32_t r = 0; r < b.rows; ++r) {
        Pixel* d = reinterpret_cast<Pixel*>(b.dst + r * b.dstPitch);
        for (int32_t x = 0; x < b.width; ++x)
            d[x] = value;
    }
}

// These wrappers give the templates the plain function signatures that the table's entries need.
void copy16Scalar(const RowBlock& b) { copyScalar<uint16_t>(b); }
void copy32Scalar(const RowBlock& b) { copyScalar<uint32_t>(b); }
void key16Scalar(const RowBlock& b, uint16_t k) { keyScalar<uint16_t>(b, k); }
void key32Scalar(const RowBlock& b, uint32_t k) { keyScalar<uint32_t>(b, k); }
void fill16Scalar(const RowBlock& b, uint16_t v) { fillScalar<uint16_t>(b, v); }
void fill32Scalar(const RowBlock& b, uint32_t v) { fillScalar<uint32_t>(b, v); }

// A band through the table's row kernels, one call per blit.
template <const KernelTable& K, bool Two>
void bandThrough(const BandJob& job, const BandOp* ops, uint32_t count)
{
    // Records run strictly in array order, because a later one may cover pixels of an earlier one.
    // K is a template argument, so the compiler knows which kernels are called and needs no table
    // lookup at run time.
    for (uint32_t i = 0; i < count; ++i) {
        const BandOp& op = ops[i];
        // The top 8 bits of the slot word hold the kind and the low 24 an index: 0x02000005 is
        // kind 2, index 5. The index refers to job.sources for copies and keyed copies, but to
        // job.fills for fills.
        const uint32_t slot = op.slot & 0xFFFFFF;
        // The source stays null with pitch 0 until the kind is known, since a fill has none. The
        // destination offset is in bytes from the band's base.
        RowBlock block{job.base + op.dst, job.pitch, nullptr, 0, op.width, op.rows};
        switch (op.slot >> 24) {
        case kBandCopy:
            block.src = job.sources[slot].pixels + op.src;
            block.srcPitch = job.sources[slot].pitch;
            Two ? K.copy16(block) : K.copy32(block);
            break;
        case kBandKey:
            block.src = job.sources[slot].pixels + op.src;
            block.srcPitch = job.sources[slot].pitch;
            // Keyed records carry no key of their own: in bands and cells the key is 0. A blit
            // with another key can't be expressed as kBandKey.
            Two ? K.key16(block, 0) : K.key32(block, 0);
            break;
        case kBandFill:
            Two ? K.fill16(block, uint16_t(job.fills[slot])) : K.fill32(block, job.fills[slot]);
            break;
        default:
            // Any other kind goes to the job's callback, which receives the record itself rather
            // than the block. It is called at the record's own place in the order, so what it
            // draws is layered correctly with its neighbours.
            job.general(job.context, op);
            break;
        }
    }
}

// A cell through the table's row kernels, one call per copy.
template <const KernelTable& K, bool Two>
void cellThrough(const CellJob& job)
{
    // A base equal to the destination means the cell is laid over what is already there. Copying
    // would then be needless, and would hand memcpy two identical ranges.
    if (job.base != job.dst) {
        const RowBlock block{job.dst, job.dstPitch, job.base, job.basePitch, job.width, job.rows};
        Two ? K.copy16(block) : K.copy32(block);
    }
    // The copies go bottom to top, src[0] first, so where several have a non-zero pixel the last
    // one shows. All of them share one pitch and the cell's size.
    for (uint32_t j = 0; j < job.count; ++j) {
        const RowBlock block{job.dst, job.dstPitch, job.src[j], job.srcPitch, job.width, job.rows};
        Two ? K.key16(block, 0) : K.key32(block, 0);
    }
}

// Declared before it is defined because its own initialiser names it as a template argument of
// bandThrough and cellThrough. Without extern this line would be a definition of a constant
// lacking its initialiser. kSse2 follows the same pattern.
extern const KernelTable kScalar;
constexpr KernelTable kScalar = {copy16Scalar,
                                 copy32Scalar,
                                 key16Scalar,
                                 key32Scalar,
                                 fill16Scalar,
                                 fill32Scalar,
                                 bandThrough<kScalar, true>,
                                 bandThrough<kScalar, false>,
                                 cellThrough<kScalar, true>,
                                 cellThrough<kScalar, false>};

#ifdef TRX_X86

// Copies `bytes` bytes; short tails go through fixed-size moves the compiler
// turns into single loads and stores.
inline void copySmall(uint8_t* d, const uint8_t* s, int32_t bytes)
{
    // Each step runs at most once, so the caller must have brought the count below 16; 14 bytes go
    // as 8, 4 and 2. The count must be even, which whole pixels of 2 or 4 bytes guarantee, as
    // there is no step for a single byte.
    if (bytes >= 8) {
        uint64_t v;
        std::memcpy(&v, s, 8);
        std::memcpy(d, &v, 8);
        d += 8;
        s += 8;
        bytes -= 8;
    }
    if (bytes >= 4) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        std::memcpy(d, &v, 4);
        d += 4;
        s += 4;
        bytes -= 4;
    }
    if (bytes >= 2) {
        uint16_t v;
        std::memcpy(&v, s, 2);
        std::memcpy(d, &v, 2);
    }
}

// ---- SSE2 (every x86-64 processor).

void copyBytesSse2(const RowBlock& b, int32_t bytes)
{
    // Works in bytes, so one body serves both pixel sizes. A row of 31 16-bit pixels is 62 bytes:
    // one pass of 32, one of 16, then 8, 4 and 2 in copySmall. Loads and stores are the unaligned
    // kind, so rows may start at any address.
    for (int32_t r = 0; r < b.rows; ++r) {
        uint8_t* d = b.dst + r * b.dstPitch;
        const uint8_t* s = b.src + r * b.srcPitch;
        int32_t n = bytes;
        for (; n >= 32; n -= 32, d += 32, s += 32) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), c);
        }
        if (n >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
            n -= 16;
            d += 16;
            s += 16;
        }
        copySmall(d, s, n);
    }
}

void copy16Sse2(const RowBlock& b) { copyBytesSse2(b, b.width * 2); }
void copy32Sse2(const RowBlock& b) { copyBytesSse2(b, b.width * 4); }

// Takes dst where the mask is all ones and src where it is all zeros. SSE2 has no blend
// instruction, so the choice is made with and, and-not and or. The masks come from lane compares,
// which never split a pixel.
inline __m128i selectSse2(__m128i keep, __m128i dst, __m128i src)
{
    return _mm_or_si128(_mm_and_si128(keep, dst), _mm_andnot_si128(keep, src));
}

void key16Sse2(const RowBlock& b, uint16_t key)
{
    const __m128i k = _mm_set1_epi16(static_cast<short>(key));
    for (int32_t r = 0; r < b.rows; ++r) {
        uint16_t* d = reinterpret_cast<uint16_t*>(b.dst + r * b.dstPitch);
        const uint16_t* s = reinterpret_cast<const uint16_t*>(b.src + r * b.srcPitch);
        int32_t x = 0;
        // Eight pixels at a time while a full register still fits in the row, the rest singly: a
        // width of 13 is one register and 5 single pixels. Keyed lanes are stored back with the
        // value just read, so no other thread may be writing those pixels meanwhile.
        for (; x + 8 <= b.width; x += 8) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), selectSse2(_mm_cmpeq_epi16(sv, k), dv, sv));
        }
        for (; x < b.width; ++x)
            if (s[x] != key)
                d[x] = s[x];
    }
}

void key32Sse2(const RowBlock& b, uint32_t key)
{
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (int32_t r = 0; r < b.rows; ++r) {
        uint32_t* d = reinterpret_cast<uint32_t*>(b.dst + r * b.dstPitch);
        const uint32_t* s = reinterpret_cast<const uint32_t*>(b.src + r * b.srcPitch);
        int32_t x = 0;
        // Same scheme with four pixels to a register; a width of 7 leaves three for the loop
        // below. The compare covers all 32 bits, as in the scalar kernel.
        for (; x + 4 <= b.width; x += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), selectSse2(_mm_cmpeq_epi32(sv, k), dv, sv));
        }
        for (; x < b.width; ++x)
            if (s[x] != key)
                d[x] = s[x];
    }
}

// `v` and `pattern` must hold the same repeating pixels, since the register writes the body of the
// row and the pattern its tail. Eleven 16-bit pixels are 22 bytes: 16 from `v`, then 4 and 2 from
// `pattern`.
void fillBytesSse2(const RowBlock& b, __m128i v, int32_t bytes, uint32_t pattern)
{
    for (int32_t r = 0; r < b.rows; ++r) {
        uint8_t* d = b.dst + r * b.dstPitch;
        int32_t n = bytes;
        for (; n >= 16; n -= 16, d += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        // The tail starts on a pixel boundary, so the pattern lines up.
        for (; n >= 4; n -= 4, d += 4)
            std::memcpy(d, &pattern, 4);
        // Reached only with an odd number of 16-bit pixels. Both halves of the pattern are then
        // the same pixel, so it doesn't matter which half the two bytes come from.
        if (n >= 2)
            std::memcpy(d, &pattern, 2);
    }
}

void fill16Sse2(const RowBlock& b, uint16_t v)
{
    // Two copies of the pixel side by side, so 0xF800 becomes 0xF800F800 and a 4-byte store writes
    // two pixels.
    uint32_t pattern = uint32_t(v) | (uint32_t(v) << 16);
    fillBytesSse2(b, _mm_set1_epi32(static_cast<int>(pattern)), b.width * 2, pattern);
}

void fill32Sse2(const RowBlock& b, uint32_t v)
{
    fillBytesSse2(b, _mm_set1_epi32(static_cast<int>(v)), b.width * 4, v);
}

extern const KernelTable kSse2;
constexpr KernelTable kSse2 = {copy16Sse2,
                               copy32Sse2,
                               key16Sse2,
                               key32Sse2,
                               fill16Sse2,
                               fill32Sse2,
                               bandThrough<kSse2, true>,
                               bandThrough<kSse2, false>,
                               cellThrough<kSse2, true>,
                               cellThrough<kSse2, false>};

// ---- AVX2, chosen at run time.

extern const KernelTable kAvx2;

// The target attribute lets this function use AVX2 while the rest of the file is built for the
// baseline processor. Such functions must be reached only through kAvx2, after the run-time check;
// elsewhere they would stop on an illegal instruction. The widths step down from 64 bytes: 61
// 16-bit pixels are 122 bytes, taken as 64, 32, 16, 8 and 2.
__attribute__((target("avx2"))) void copyBytesAvx2(const RowBlock& b, int32_t bytes)
{
    for (int32_t r = 0; r < b.rows; ++r) {
        uint8_t* d = b.dst + r * b.dstPitch;
        const uint8_t* s = b.src + r * b.srcPitch;
        int32_t n = bytes;
        for (; n >= 64; n -= 64, d += 64, s += 64) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), c);
        }
        if (n >= 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
            n -= 32;
            d += 32;
            s += 32;
        }
        if (n >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
            n -= 16;
            d += 16;
            s += 16;
        }
        copySmall(d, s, n);
    }
}

__attribute__((target("avx2"))) void copy16Avx2(const RowBlock& b)
{
    // The common tile width skips the chain of size tests that copyBytesAvx2 makes for each row.
    // The result is the same either way.
    if (b.width == 16) {
        // A whole tile row is one register.
        uint8_t* d = b.dst;
        const uint8_t* s = b.src;
        for (int32_t r = 0; r < b.rows; ++r, d += b.dstPitch, s += b.srcPitch)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        return;
    }
    copyBytesAvx2(b, b.width * 2);
}

__attribute__((target("avx2"))) void copy32Avx2(const RowBlock& b)
{
    // Sixteen 32-bit pixels are 64 bytes, exactly two registers, so no tail is left.
    if (b.width == 16) {
        uint8_t* d = b.dst;
        const uint8_t* s = b.src;
        for (int32_t r = 0; r < b.rows; ++r, d += b.dstPitch, s += b.srcPitch) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), c);
        }
        return;
    }
    copyBytesAvx2(b, b.width * 4);
}

// One keyed window of 32, 16 or 8 bytes at `at`.
template <bool Two, int Bytes>
__attribute__((target("avx2"), always_inline)) inline void keyWindowAvx2(uint8_t* d, const uint8_t* s, int32_t at,
                                                                        uint32_t key)
{
    // The blend works on bytes and takes `dv` where the mask byte has its top bit set. A lane
    // compare sets all bits of a matching pixel or none, so a pixel is taken whole from one side.
    // `at` must therefore be a multiple of the pixel size.
    if constexpr (Bytes == 32) {
        const __m256i k = Two ? _mm256_set1_epi16(short(key)) : _mm256_set1_epi32(int(key));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at));
        const __m256i same = Two ? _mm256_cmpeq_epi16(sv, k) : _mm256_cmpeq_epi32(sv, k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), _mm256_blendv_epi8(sv, dv, same));
    } else {
        // The 8-byte form loads into the low half of a register and stores only that half, so
        // whatever the upper half computes never reaches memory.
        const __m128i k = Two ? _mm_set1_epi16(short(key)) : _mm_set1_epi32(int(key));
        const __m128i sv = Bytes == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at))
                                       : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + at));
        const __m128i dv = Bytes == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at))
                                       : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + at));
        const __m128i out = _mm_blendv_epi8(sv, dv, Two ? _mm_cmpeq_epi16(sv, k) : _mm_cmpeq_epi32(sv, k));
        if (Bytes == 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), out);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + at), out);
    }
}

// A keyed row of `bytes` bytes (a multiple of the pixel size) through
// windows. A row that is not a whole number of windows ends with a window
// that overlaps the one before: a keyed copy run twice over the same pixels
// gives the same pixels, and nothing outside the row is read or written.
template <bool Two>
__attribute__((target("avx2"), always_inline)) inline void keyRowAvx2(uint8_t* d, const uint8_t* s, int32_t bytes,
                                                                     uint32_t key)
{
    // A row of 44 bytes uses windows at 0 and 12; one of 20 bytes uses 16-byte windows at 0 and 4.
    // Repeating pixels is harmless only while the first window has not altered source bytes that
    // the second still reads, so source and destination must not overlap at an offset.
    if (bytes >= 32) {
        int32_t at = 0;
        for (; at + 32 <= bytes; at += 32)
            keyWindowAvx2<Two, 32>(d, s, at, key);
        if (at < bytes)
            keyWindowAvx2<Two, 32>(d, s, bytes - 32, key);
    } else if (bytes >= 16) {
        // At exactly 16 bytes both windows coincide and the second merely repeats the first, which
        // saves a test. The 8-byte case below does the same.
        keyWindowAvx2<Two, 16>(d, s, 0, key);
        keyWindowAvx2<Two, 16>(d, s, bytes - 16, key);
    } else if (bytes >= 8) {
        keyWindowAvx2<Two, 8>(d, s, 0, key);
        keyWindowAvx2<Two, 8>(d, s, bytes - 8, key);
    } else {
        using Pixel = std::conditional_t<Two, uint16_t, uint32_t>;
        // Under 8 bytes there are at most three 16-bit pixels or one 32-bit pixel. They go singly,
        // because even the smallest window would reach outside the row.
        for (int32_t at = 0; at < bytes; at += int32_t(sizeof(Pixel))) {
            Pixel v, under;
            std::memcpy(&v, s + at, sizeof v);
            std::memcpy(&under, d + at, sizeof under);
            v = v == Pixel(key) ? under : v;
            std::memcpy(d + at, &v, sizeof v);
        }
    }
}

__attribute__((target("avx2"))) void key16Avx2(const RowBlock& b, uint16_t key)
{
    // Here the key is spread into a register once for the whole block, where keyRowAvx2 does it
    // for each window.
    if (b.width == 16) {
        // A whole tile row is one register.
        const __m256i k = _mm256_set1_epi16(static_cast<short>(key));
        uint8_t* d = b.dst;
        const uint8_t* s = b.src;
        for (int32_t r = 0; r < b.rows; ++r, d += b.dstPitch, s += b.srcPitch) {
            __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(sv, dv, _mm256_cmpeq_epi16(sv, k)));
        }
        return;
    }
    for (int32_t r = 0; r < b.rows; ++r)
        keyRowAvx2<true>(b.dst + r * b.dstPitch, b.src + r * b.srcPitch, b.width * 2, key);
}

__attribute__((target("avx2"))) void key32Avx2(const RowBlock& b, uint32_t key)
{
    for (int32_t r = 0; r < b.rows; ++r)
        keyRowAvx2<false>(b.dst + r * b.dstPitch, b.src + r * b.srcPitch, b.width * 4, key);
}

__attribute__((target("avx2"))) void fillBytesAvx2(const RowBlock& b, uint32_t pattern, int32_t bytes)
{
    const __m256i v = _mm256_set1_epi32(static_cast<int>(pattern));
    for (int32_t r = 0; r < b.rows; ++r) {
        uint8_t* d = b.dst + r * b.dstPitch;
        int32_t n = bytes;
        for (; n >= 32; n -= 32, d += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
        if (n >= 16) {
            // The low half of the 32-byte register already holds the repeated pattern, so the cast
            // reuses it for the 16-byte step.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
            n -= 16;
            d += 16;
        }
        for (; n >= 4; n -= 4, d += 4)
            std::memcpy(d, &pattern, 4);
        if (n >= 2)
            std::memcpy(d, &pattern, 2);
    }
}

__attribute__((target("avx2"))) void fill16Avx2(const RowBlock& b, uint16_t v)
{
    fillBytesAvx2(b, uint32_t(v) | (uint32_t(v) << 16), b.width * 2);
}

__attribute__((target("avx2"))) void fill32Avx2(const RowBlock& b, uint32_t v) { fillBytesAvx2(b, v, b.width * 4); }

// Whole bands with the 16-pixel tile rows done in place, so a frame of
// tiles costs no call per blit. Everything a row needs is held in locals:
// the stores could otherwise alias the job and the records, and the
// compiler would load them again for every row.
template <bool Two, bool Keyed>
__attribute__((target("avx2"), always_inline)) inline void tileRowAvx2(uint8_t* d, const uint8_t* s)
{
    // One pass covers a 16-pixel row at 16 bits (32 bytes), two at 32 bits (64 bytes). The
    // destination is read only when Keyed, so an opaque tile costs no load from it. The key is 0,
    // as in bandThrough.
    for (int32_t half = 0; half < (Two ? 32 : 64); half += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + half));
        __m256i out = v;
        if (Keyed) {
            const __m256i zero = _mm256_setzero_si256();
            const __m256i clear = Two ? _mm256_cmpeq_epi16(v, zero) : _mm256_cmpeq_epi32(v, zero);
            out = _mm256_blendv_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + half)), clear);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + half), out);
    }
}

// A whole 16-bit tile of 16 rows, the usual case, runs without a loop
// counter; the 32-bit rows are long enough for the counter not to matter.
template <bool Two, bool Keyed>
__attribute__((target("avx2"), always_inline)) inline void tileRowsAvx2(uint8_t* d, int32_t dp, const uint8_t* s,
                                                                       int32_t sp, uint32_t rows)
{
    if (Two && rows == 16) {
#pragma GCC unroll 16
        // Rows are addressed from the fixed start by r * dp and r * sp. Once unrolled, neither a
        // counter nor a running pointer has to be updated between rows.
        for (int32_t r = 0; r < 16; ++r)
            tileRowAvx2<Two, Keyed>(d + r * dp, s + r * sp);
        return;
    }
    // Counts down to zero, so a record with no rows draws nothing.
    for (; rows; --rows, d += dp, s += sp)
        tileRowAvx2<Two, Keyed>(d, s);
}

// Gives the same result as bandThrough with the AVX2 kernels, but draws 16-pixel-wide copies and
// keyed copies inline. Other widths, fills and the callback take the switch below. Records still
// run one by one in array order, so both routes can mix within a band.
template <bool Two>
__attribute__((target("avx2"))) void bandAvx2(const BandJob& job, const BandOp* ops, uint32_t count)
{
    uint8_t* const base = job.base;
    const int32_t pitch = job.pitch;
    const SourceSlot* const sources = job.sources;
    for (const BandOp* op = ops; op != ops + count; ++op) {
        const uint32_t kind = op->slot >> 24;
        const uint32_t slot = op->slot & 0xFFFFFF;
        const uint32_t width = op->width;
        uint8_t* d = base + op->dst;
        // This relies on the numbering of the kinds: anything up to kBandKey counts as a tile, and
        // whatever is not kBandKey itself is drawn as an opaque copy. A new kind numbered below
        // kBandKey would be copied here and never reach the switch.
        if (kind <= kBandKey && width == 16) {
            const uint8_t* src = sources[slot].pixels + op->src;
            const int32_t sp = sources[slot].pitch;
            if (kind == kBandKey)
                tileRowsAvx2<Two, true>(d, pitch, src, sp, op->rows);
            else
                tileRowsAvx2<Two, false>(d, pitch, src, sp, op->rows);
            continue;
        }
        // Built only for records that are not inline tiles, so the usual tile never pays for
        // filling a block in memory.
        RowBlock block{d, pitch, nullptr, 0, int32_t(width), op->rows};
        switch (kind) {
        case kBandCopy:
            block.src = sources[slot].pixels + op->src;
            block.srcPitch = sources[slot].pitch;
            Two ? copy16Avx2(block) : copy32Avx2(block);
            break;
        case kBandKey:
            block.src = sources[slot].pixels + op->src;
            block.srcPitch = sources[slot].pitch;
            Two ? key16Avx2(block, 0) : key32Avx2(block, 0);
            break;
        case kBandFill:
            Two ? fill16Avx2(block, uint16_t(job.fills[slot])) : fill32Avx2(block, job.fills[slot]);
            break;
        default:
            job.general(job.context, *op);
            break;
        }
    }
}

__attribute__((target("avx2"))) void band16Avx2(const BandJob& job, const BandOp* ops, uint32_t count)
{
    bandAvx2<true>(job, ops, count);
}

__attribute__((target("avx2"))) void band32Avx2(const BandJob& job, const BandOp* ops, uint32_t count)
{
    bandAvx2<false>(job, ops, count);
}

// A keyed pixel of the cells: the source unless that is 0, when it is what
// lies below.
template <bool Two>
__attribute__((target("avx2"), always_inline)) inline __m256i keyOverAvx2(__m256i below, __m256i v)
{
    // A 32-bit pixel is see-through only if all four bytes are 0; 0xFF000000 is drawn.
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_blendv_epi8(v, below, Two ? _mm256_cmpeq_epi16(v, zero) : _mm256_cmpeq_epi32(v, zero));
}

// The same choice for the 16-byte and 8-byte windows, picked by overload so that cellWindowsAvx2
// can be written once for all sizes.
template <bool Two>
__attribute__((target("avx2"), always_inline)) inline __m128i keyOverAvx2(__m128i below, __m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_blendv_epi8(v, below, Two ? _mm_cmpeq_epi16(v, zero) : _mm_cmpeq_epi32(v, zero));
}

// Lays `count` keyed tile rows over `Rows` rows held in registers, a row
// being one register at 16 bits and two at 32.
// Tiles of a set are usually packed rows; their pitch is then a constant
// and the rows' addresses need no arithmetic (`Packed`).
template <bool Two, int Rows, bool Packed>
__attribute__((target("avx2"), always_inline)) inline void cellRowsAvx2(uint8_t* d, int32_t dp, const uint8_t* b,
                                                                       int32_t bp, const uint8_t* const* src,
                                                                       int64_t at, int32_t sp, uint32_t count)
{
    // Index i stands for row i / kRegs and, within it, the 32-byte piece i % kRegs. At 32 bits, i
    // = 5 is the second half of row 2, at 2 * bp + 32. Eight 16-bit rows or four 32-bit rows both
    // come to eight registers, which leaves room for the loaded row and the zero.
    constexpr int kRegs = Two ? 1 : 2;
    __m256i acc[Rows * kRegs];
#pragma GCC unroll 8
    for (int i = 0; i < Rows * kRegs; ++i)
        acc[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + (i / kRegs) * bp + (i % kRegs) * 32));
    // The stack of copies is resolved entirely in registers, bottom copy first. The destination is
    // then written once however many copies there are.
    for (uint32_t j = 0; j < count; ++j) {
        // `at` is the byte offset of the strip's first row, the same in each source since they
        // share a pitch.
        const uint8_t* s = src[j] + at;
        const int32_t p = Packed ? 32 * kRegs : sp;
#pragma GCC unroll 8
        for (int i = 0; i < Rows * kRegs; ++i) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + (i / kRegs) * p + (i % kRegs) * 32));
            // One load per row: left alone the compiler reads it twice, as
            // operands of the compare and of the blend.
            asm("" : "+x"(v));
            acc[i] = keyOverAvx2<Two>(acc[i], v);
        }
    }
#pragma GCC unroll 8
    // Stores come after all base rows are loaded, so `b` and `d` may be the same memory, as they
    // are when a cell has no opaque base.
    for (int i = 0; i < Rows * kRegs; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + (i / kRegs) * dp + (i % kRegs) * 32), acc[i]);
}

// Rows [0, to) of a cell, `Rows` at a time. The last pass may overlap the
// one before it: laying a cell's copies again over rows that already hold
// them changes nothing, since a keyed copy over its own result gives that
// result, and an opaque base is read from its source again.
template <bool Two, int Rows, bool Packed>
__attribute__((target("avx2"), always_inline)) inline void cellStripsAvx2(const CellJob& job, int32_t to)
{
    // Needs `to` to be at least Rows, or the clamp would give a negative first row. For 13 rows in
    // strips of 8 the first pass starts at 0; the next would start at 8, is pulled back to 5 and
    // ends exactly at 13.
    for (int32_t r = 0;; r += Rows) {
        r = std::min(r, to - Rows);
        cellRowsAvx2<Two, Rows, Packed>(job.dst + int64_t(r) * job.dstPitch, job.dstPitch,
                                        job.base + int64_t(r) * job.basePitch, job.basePitch, job.src,
                                        int64_t(r) * job.srcPitch, job.srcPitch, job.count);
        if (r + Rows == to)
            return;
    }
}

template <bool Two, bool Packed>
__attribute__((target("avx2"), always_inline)) inline void cellPassAvx2(const CellJob& job)
{
    // Picks the tallest strip that fits, so the clamp in cellStripsAvx2 stays at or above row 0.
    // Five 16-bit rows use strips of 4 at rows 0 and 1; three 32-bit rows use strips of 2 at rows
    // 0 and 1. The cell must have at least one row.
    const int32_t rows = job.rows;
    if (rows >= (Two ? 8 : 4))
        cellStripsAvx2<Two, Two ? 8 : 4, Packed>(job, rows);
    else if (Two && rows >= 4)
        cellStripsAvx2<Two, 4, Packed>(job, rows);
    else if (rows >= 2)
        cellStripsAvx2<Two, 2, Packed>(job, rows);
    else
        cellStripsAvx2<Two, 1, Packed>(job, rows);
}

// Windows of 32, 16 or 8 bytes for the narrow cells at the edges.
template <int Bytes>
struct WindowTypeAvx2 {
    using Type = __m128i;
};
// Only the 32-byte window needs the wide register. The 8-byte one shares the 16-byte type and uses
// its low half.
template <>
struct WindowTypeAvx2<32> {
    using Type = __m256i;
};
template <int Bytes>
using WindowAvx2 = typename WindowTypeAvx2<Bytes>::Type;

// The 8-byte load clears the upper half of the register and touches no memory beyond the 8 bytes,
// so a narrow cell is never read past its edge.
template <int Bytes>
__attribute__((target("avx2"), always_inline)) inline WindowAvx2<Bytes> loadWindowAvx2(const uint8_t* p)
{
    if constexpr (Bytes == 32)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    else if constexpr (Bytes == 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Writes exactly Bytes bytes, so pixels beside a narrow cell keep their values.
template <int Bytes>
__attribute__((target("avx2"), always_inline)) inline void storeWindowAvx2(uint8_t* p, WindowAvx2<Bytes> v)
{
    if constexpr (Bytes == 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    else if constexpr (Bytes == 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// A cell whose rows are `bytes` long, Bytes to twice that, as two windows
// that may overlap: both compute the same pixels where they do, and each
// row is read and written once, so no load waits for a partly overlapping
// store.
template <bool Two, int Bytes>
__attribute__((target("avx2"))) void cellWindowsAvx2(const CellJob& job, int32_t bytes)
{
    // Start of the second window, which ends with the row. Ten 16-bit pixels are 20 bytes: with
    // 16-byte windows `last` is 4, and the windows cover bytes 0 to 15 and 4 to 19. Outside the
    // range Bytes to twice Bytes they would leave a gap or start before the row.
    const int32_t last = bytes - Bytes;
    uint8_t* d = job.dst;
    const uint8_t* b = job.base;
    for (int32_t r = 0; r < job.rows; ++r, d += job.dstPitch, b += job.basePitch) {
        // Both windows are loaded before either is stored. When base and destination are the same
        // memory, the second thus starts from the untouched row.
        WindowAvx2<Bytes> lo = loadWindowAvx2<Bytes>(b), hi = loadWindowAvx2<Bytes>(b + last);
        const int64_t row = int64_t(r) * job.srcPitch;
        for (uint32_t j = 0; j < job.count; ++j) {
            const uint8_t* s = job.src[j] + row;
            lo = keyOverAvx2<Two>(lo, loadWindowAvx2<Bytes>(s));
            hi = keyOverAvx2<Two>(hi, loadWindowAvx2<Bytes>(s + last));
        }
        // The order of these two stores doesn't matter, as both hold the same pixels where they
        // overlap.
        storeWindowAvx2<Bytes>(d + last, hi);
        storeWindowAvx2<Bytes>(d, lo);
    }
}

// A cell of 16-pixel tile rows in one pass over the destination, a few rows
// at a time in registers; narrower cells (at the edges) through windows.
template <bool Two>
__attribute__((target("avx2"))) void cellAvx2(const CellJob& job)
{
    // With no keyed copies only the base is left to lay down, and a plain copy does that without
    // the register passes. If the base is the destination as well, there is nothing to do.
    if (job.count == 0) {
        // One opaque copy on top of the cell.
        if (job.base != job.dst) {
            const RowBlock block{job.dst, job.dstPitch, job.base, job.basePitch, job.width, job.rows};
            Two ? copy16Avx2(block) : copy32Avx2(block);
        }
        return;
    }
    if (job.width != 16) {
        // The byte length picks the window size, so that two windows always cover the row. A
        // 16-bit cell 5 pixels wide is 10 bytes and takes 8-byte windows at 0 and 2. Exactly 64
        // bytes still fits, as two 32-byte windows side by side. Rows under 8 or over 64 bytes go
        // through the row kernels, one call per copy.
        const int32_t bytes = job.width * (Two ? 2 : 4);
        if (bytes >= 32 && bytes <= 64)
            cellWindowsAvx2<Two, 32>(job, bytes);
        else if (bytes >= 16 && bytes < 32)
            cellWindowsAvx2<Two, 16>(job, bytes);
        else if (bytes >= 8 && bytes < 16)
            cellWindowsAvx2<Two, 8>(job, bytes);
        else
            cellThrough<kAvx2, Two>(job);
        return;
    }
    // Sixteen pixels take 32 bytes at 16 bits and 64 at 32 bits. A source pitch equal to that
    // means rows without padding, the case in which the constant pitch of Packed holds.
    if (job.srcPitch == (Two ? 32 : 64))
        cellPassAvx2<Two, true>(job);
    else
        cellPassAvx2<Two, false>(job);
}

__attribute__((target("avx2"))) void cell16Avx2(const CellJob& job)
{
    cellAvx2<true>(job);
}

__attribute__((target("avx2"))) void cell32Avx2(const CellJob& job)
{
    cellAvx2<false>(job);
}

// Entries are matched by position, so the order must follow KernelTable's fields. The 16-bit and
// 32-bit versions of copy, band and cell have the same signatures, so swapping them would compile
// and draw at the wrong pixel size.
constexpr KernelTable kAvx2 = {copy16Avx2, copy32Avx2, key16Avx2,  key32Avx2,  fill16Avx2,
                               fill32Avx2, band16Avx2, band32Avx2, cell16Avx2, cell32Avx2};

#endif  // TRX_X86

}  // namespace

KernelLevel bestKernelLevel()
{
#ifdef TRX_X86
    // The processor is asked once, on the first call, and the answer kept. Initialisation of a
    // local static is thread-safe, so several threads may make that first call together.
    static const KernelLevel best = __builtin_cpu_supports("avx2") ? KernelLevel::Avx2 : KernelLevel::Sse2;
    return best;
#else
    return KernelLevel::Scalar;
#endif
}

const KernelTable& kernelTable(KernelLevel level)
{
#ifdef TRX_X86
    // A level is a request, not a promise: asking for AVX2 on a processor without it falls through
    // to the SSE2 table. Scalar is honoured everywhere, which lets the reference loops be run for
    // comparison on any machine. The tables are constants that last as long as the program, so the
    // reference may be kept.
    if (level == KernelLevel::Avx2 && bestKernelLevel() == KernelLevel::Avx2)
        return kAvx2;
    if (level != KernelLevel::Scalar)
        return kSse2;
#else
    (void)level;
#endif
    return kScalar;
}

}  // namespace display::detail
