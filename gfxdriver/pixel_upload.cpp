/*
 * Packs rows of 32-bit pixels, red in the lowest byte and alpha in the highest, into the display's
 * format and writes 0 for each hidden pixel. With AVX2 and an exact 8-8-8 or 5-6-5 layout, a
 * vector loop takes the columns in groups of 8 or 16 and the scalar loop finishes the rest of the
 * row; other cases use the scalar loop alone. Both must give identical values, or the right edge
 * of an image would differ from the rest.
 */
#include "gfxdriver/pixel_upload.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BLITDRV_X86 1
#endif

namespace blitdrv {
namespace {

// The rule one pixel at a time, for any channel placement: the reference
// the vector paths match, and the path of every other format.
struct ScalarRule {
    struct Field {
        uint32_t down, shift, mask;
    };
    Field r, g, b;
    explicit ScalarRule(const UploadFormat& f) : r(field(f.red)), g(field(f.green)), b(field(f.blue)) {}
    static Field field(const ChannelField& c)
    {
        // Five bits at shift 11 give down 3, shift 11 and a full mask. A shift of 32 or more gets
        // mask 0, which drops the channel, while the & 31 keeps the shift itself defined.
        return Field{c.bits < 8 ? uint32_t(8 - c.bits) : 0u, uint32_t(c.shift & 31), c.shift < 32 ? ~0u : 0u};
    }
    uint32_t operator()(uint32_t v, int32_t parity) const
    {
        const uint32_t red = v & 255, green = (v >> 8) & 255, alpha = v >> 24;
        uint32_t blue = (v >> 16) & 255;
        // Opaque pixels too dark to survive packing would turn into the
        // transparent value 0, so they are lifted to blue 8.
        if (alpha >= 32 && (red | green | blue) < 8)
            blue = 8;
        // Each channel loses its low bits first and then moves into place: red 255 in 5-6-5
        // becomes 31, then 0xF800.
        const uint32_t packed = (((red >> r.down) << r.shift) & r.mask) | (((green >> g.down) << g.shift) & g.mask) |
                                (((blue >> b.down) << b.shift) & b.mask);
        // Half-transparent pixels keep the odd squares of a checkerboard.
        const bool shown = alpha >= 225 || (alpha >= 32 && parity);
        // Alpha 225 and up shows everywhere, 32 to 224 only where parity is 1, and below 32
        // nowhere. With alpha 128, row 0 shows columns 1, 3, 5 and row 1 shows 0, 2, 4.
        return shown ? packed : 0u;
    }
};

// Starting at `from` finishes rows a vector loop began; parity uses the true column, so the
// checkerboard runs on without a seam.
void uploadScalar(const uint32_t* in, int32_t w, int32_t h, uint8_t* out, int64_t pitch, const UploadFormat& f,
                  int32_t from = 0)
{
    const ScalarRule rule(f);
    for (int32_t i = 0; i < h; ++i) {
        const uint32_t* src = in + int64_t(i) * w;
        uint8_t* row = out + i * pitch;
        for (int32_t j = from; j < w; ++j) {
            const uint32_t v = rule(src[j], (i + j) & 1);
            if (f.bytes == 2) {
                // memcpy stores the value without requiring the row to be aligned for its type.
                const uint16_t low = uint16_t(v);
                std::memcpy(row + int64_t(j) * 2, &low, 2);
            } else {
                std::memcpy(row + int64_t(j) * 4, &v, 4);
            }
        }
    }
}

// The vector paths have their shifts built in, so only an exact match of bits and position may use
// them.
bool isField(const ChannelField& c, int32_t bits, int32_t shift)
{
    return c.bits == bits && c.shift == shift;
}

#ifdef BLITDRV_X86

// Eight pixels: the packed value of each in its 32-bit lane, before the
// transparency rule, and the lanes the rule shows.
struct Lanes {
    __m256i packed;
    __m256i shown;
};

__attribute__((target("avx2"), always_inline)) inline __m256i shownLanes(__m256i v, __m256i odd)
{
    // After the shift alpha is 0 to 255, so the signed compares are correct; greater than 31 and
    // 224 equals the scalar rule's 32 and 225.
    const __m256i alpha = _mm256_srli_epi32(v, 24);
    const __m256i visible = _mm256_cmpgt_epi32(alpha, _mm256_set1_epi32(31));
    const __m256i opaque = _mm256_cmpgt_epi32(alpha, _mm256_set1_epi32(224));
    return _mm256_or_si256(opaque, _mm256_and_si256(visible, odd));
}

// Visible pixels whose channels are all below 8.
__attribute__((target("avx2"), always_inline)) inline __m256i darkLanes(__m256i v)
{
    // The mask keeps bits 3 to 7 of each colour, which are all zero exactly when every channel is
    // below 8.
    const __m256i high = _mm256_and_si256(v, _mm256_set1_epi32(0x00F8F8F8));
    const __m256i visible = _mm256_cmpgt_epi32(_mm256_srli_epi32(v, 24), _mm256_set1_epi32(31));
    return _mm256_and_si256(_mm256_cmpeq_epi32(high, _mm256_setzero_si256()), visible);
}

// 8-8-8 at 16, 8 and 0: red and blue trade places.
__attribute__((target("avx2"), always_inline)) inline __m256i pack32(__m256i v, __m256i odd)
{
    // The shuffle works within each 128-bit half, so the pattern is written twice; -1 zeroes the
    // top byte. 0xFF030201 becomes 0x00010203.
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1, 2, 1, 0, -1, 6, 5, 4,
                                          -1, 10, 9, 8, -1, 14, 13, 12, -1);
    __m256i packed = _mm256_shuffle_epi8(v, swap);
    // Red and green stay and blue becomes 8. The dark test reads v because packed no longer holds
    // alpha.
    const __m256i lifted = _mm256_or_si256(_mm256_and_si256(packed, _mm256_set1_epi32(0xFFFF00)), _mm256_set1_epi32(8));
    packed = _mm256_blendv_epi8(packed, lifted, darkLanes(v));
    return _mm256_and_si256(packed, shownLanes(v, odd));
}

// 5-6-5 at 11, 5 and 0, in the low half of each lane.
__attribute__((target("avx2"), always_inline)) inline __m256i pack16(__m256i v, __m256i odd)
{
    // Red bits 3 to 7 move up to 11 to 15, green bits 10 to 15 down to 5 to 10, and blue bits 19
    // to 23 down to 0 to 4.
    const __m256i red = _mm256_slli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF8)), 8);
    const __m256i green = _mm256_srli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xFC00)), 5);
    __m256i blue = _mm256_and_si256(_mm256_srli_epi32(v, 19), _mm256_set1_epi32(0x1F));
    // Blue 8 is 1 once cut to five bits; red and green are already 0 in these lanes.
    blue = _mm256_blendv_epi8(blue, _mm256_set1_epi32(1), darkLanes(v));
    const __m256i packed = _mm256_or_si256(_mm256_or_si256(red, green), blue);
    return _mm256_and_si256(packed, shownLanes(v, odd));
}

__attribute__((target("avx2"))) void upload32Avx2(const uint32_t* in, int32_t w, int32_t h, uint8_t* out,
                                                  int64_t pitch)
{
    // Width 13 gives 8 here; uploadPixels leaves the other 5 columns to uploadScalar.
    const int32_t whole = w & ~7;
    for (int32_t i = 0; i < h; ++i) {
        // Lanes whose column plus this row is odd.
        const __m256i odd = (i & 1) ? _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0)
                                    : _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
        const uint32_t* src = in + int64_t(i) * w;
        uint8_t* row = out + i * pitch;
        for (int32_t j = 0; j < whole; j += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + int64_t(j) * 4), pack32(v, odd));
        }
    }
}

__attribute__((target("avx2"))) void upload16Avx2(const uint32_t* in, int32_t w, int32_t h, uint8_t* out,
                                                  int64_t pitch)
{
    const int32_t whole = w & ~15;
    for (int32_t i = 0; i < h; ++i) {
        const __m256i odd = (i & 1) ? _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0)
                                    : _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
        const uint32_t* src = in + int64_t(i) * w;
        uint8_t* row = out + i * pitch;
        for (int32_t j = 0; j < whole; j += 16) {
            // Sixteen pixels fill one store. Both halves share one odd mask because 8 columns
            // further on the parity is the same, and packed values never exceed 65535, so packus
            // does not clamp them.
            const __m256i a = pack16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j)), odd);
            const __m256i b = pack16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j + 8)), odd);
            // packus interleaves the 128-bit halves; the permute puts them back in order.
            const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + int64_t(j) * 2), both);
        }
    }
}

bool hasAvx2()
{
    // The processor is asked once and the answer kept for later uploads.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

}  // namespace

void uploadPixels(const uint32_t* in, int32_t w, int32_t h, uint8_t* out, int64_t pitch, const UploadFormat& f)
{
    if (w <= 0 || h <= 0 || !uploadStoresAll(f))
        return;  // 1-byte (palette) screens store nothing; 3-byte ones are not offered
#ifdef BLITDRV_X86
    if (hasAvx2()) {
        if (f.bytes == 4 && isField(f.red, 8, 16) && isField(f.green, 8, 8) && isField(f.blue, 8, 0)) {
            upload32Avx2(in, w, h, out, pitch);
            // The scalar pass starts at the first column the vector loop left, so together they
            // write every pixel once.
            if (w & 7)
                uploadScalar(in, w, h, out, pitch, f, w & ~7);
            return;
        }
        if (f.bytes == 2 && isField(f.red, 5, 11) && isField(f.green, 6, 5) && isField(f.blue, 5, 0)) {
            upload16Avx2(in, w, h, out, pitch);
            if (w & 15)
                uploadScalar(in, w, h, out, pitch, f, w & ~15);
            return;
        }
    }
#endif
    uploadScalar(in, w, h, out, pitch, f);
}

}  // namespace blitdrv
