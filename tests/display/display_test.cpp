// The software surface layer: off-screen surfaces, lock and pitch, blits with
// key, fill and stretch, loss and restore, the failure hooks, and the fast
// composition paths checked against the straightforward one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/test_hooks.h"

using namespace display;
namespace hooks = display::testing;

namespace {

// Each test runs once per desktop bit depth, 32 and 16, taken from GetParam. Surfaces made through
// make are owned by the fixture through made_ and released in TearDown, which then expects no
// surface or object to be left. A test that releases a surface itself must also take it out of
// made_, or it would be released twice.
class DisplayTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        hooks::reset();
        // The desktop format is set before the object is created, because the surfaces made from
        // that object take their pixel format from it.
        ASSERT_TRUE(hooks::setDesktopFormat(GetParam()));
        ASSERT_EQ(directDrawCreate(&dd_), DD_OK);
    }
    void TearDown() override
    {
        // The surfaces go first and dd_ after them. The live counts below are read only once both
        // are gone, so a leak in any test shows up here as a failure of that test.
        for (Surface* s : made_)
            s->release();
        dd_->release();
        hooks::reset();
        // The format is global to the process, so it goes back to 32 bits for whatever test runs
        // next.
        hooks::setDesktopFormat(32);
        EXPECT_EQ(hooks::liveSurfaces(), 0);
        EXPECT_EQ(hooks::liveObjects(), 0);
    }

    // Bytes per pixel: 4 on a 32-bit desktop, 2 on a 16-bit one.
    int bytes() const { return GetParam() / 8; }

    // The flags name the fields of the descriptor that are filled in. Surfaces are appended to
    // made_ in the order of creation, and tests that drop one by position or with pop_back depend
    // on that order.
    Surface* make(int w, int h, uint32_t moreCaps = 0)
    {
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.caps = DDSCAPS_OFFSCREENPLAIN | moreCaps;
        d.width = w;
        d.height = h;
        Surface* s = nullptr;
        EXPECT_EQ(dd_->createSurface(d, &s), DD_OK);
        made_.push_back(s);
        return s;
    }

    // Reads the surface back as one value per pixel.
    std::vector<uint32_t> pixels(Surface* s)
    {
        SurfaceDesc d;
        // A null rectangle locks the whole surface, and the lock fills d with the size, pitch and
        // address that the loops below walk.
        EXPECT_EQ(s->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
        std::vector<uint32_t> out;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                // Rows are stepped by the pitch in bytes, not by the width: 7 pixels at 16 bits
                // take 14 bytes, but the next row starts at least 16 bytes on.
                const uint8_t* p = static_cast<uint8_t*>(d.memory) + y * d.pitch + x * bytes();
                // At 16 bits the copy fills only the two low bytes, so v must start at zero for
                // the upper half to compare equal.
                uint32_t v = 0;
                std::memcpy(&v, p, size_t(bytes()));
                out.push_back(v);
            }
        EXPECT_EQ(s->unlock(), DD_OK);
        return out;
    }

    // Takes one value per pixel, row by row, and needs at least width times height of them. At 16
    // bits only the low half of each value is stored. The fatal assertions leave this helper only;
    // the calling test goes on.
    void write(Surface* s, const std::vector<uint32_t>& values)
    {
        SurfaceDesc d;
        ASSERT_EQ(s->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                std::memcpy(static_cast<uint8_t*>(d.memory) + y * d.pitch + x * bytes(),
                            &values[size_t(y * d.width + x)], size_t(bytes()));
        ASSERT_EQ(s->unlock(), DD_OK);
    }

    // A null rectangle fills the whole surface. The result is returned unchecked so that tests can
    // also expect a refusal.
    Result fill(Surface* s, const Rect* r, uint32_t value)
    {
        BltFx fx;
        fx.fillColor = value;
        return s->blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }

    DirectDraw* dd_ = nullptr;
    std::vector<Surface*> made_;
};

TEST_P(DisplayTest, OffscreenSurfaceTakesTheDesktopFormatAndAPaddedPitch)
{
    // A width of 7 is 14 or 28 bytes of pixels, neither a multiple of 16, so the pitch check below
    // passes only if the rows are padded.
    Surface* s = make(7, 3);
    SurfaceDesc d;
    ASSERT_EQ(s->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(d.width, 7);
    EXPECT_EQ(d.height, 3);
    EXPECT_GE(d.pitch, 7 * bytes());
    EXPECT_EQ(d.pitch % 16, 0);
    EXPECT_EQ(d.format.bitCount, uint32_t(GetParam()));
    // At 16 bits the masks are five bits of red, six of green and five of blue; at 32 bits each
    // colour has a whole byte.
    if (GetParam() == 16) {
        EXPECT_EQ(d.format.redMask, 0xF800u);
        EXPECT_EQ(d.format.greenMask, 0x07E0u);
        EXPECT_EQ(d.format.blueMask, 0x001Fu);
    } else {
        EXPECT_EQ(d.format.redMask, 0xFF0000u);
        EXPECT_EQ(d.format.greenMask, 0xFF00u);
        EXPECT_EQ(d.format.blueMask, 0xFFu);
    }
    // A second lock is refused while the first is held and does not disturb it: one unlock still
    // succeeds, and the next has nothing left to unlock.
    SurfaceDesc again;
    EXPECT_EQ(s->lock(nullptr, again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->unlock(), DD_OK);
    EXPECT_NE(s->unlock(), DD_OK);

    PixelFormat pf;
    EXPECT_EQ(s->getPixelFormat(pf), DD_OK);
    EXPECT_EQ(pf.bitCount, uint32_t(GetParam()));
    // The default size was accepted just above, so it is the changed size field alone that makes
    // this call fail.
    pf.size = 12;
    EXPECT_EQ(s->getPixelFormat(pf), DDERR_INVALIDPARAMS);
}

TEST_P(DisplayTest, RefusesSizesItCannotHold)
{
    SurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.caps = DDSCAPS_OFFSCREENPLAIN;
    Surface* s = nullptr;
    // A zero side, a negative side, and a size whose product, 10,000,000,000 pixels, does not fit
    // in 32 bits. Each must be refused as a bad parameter, and the count below shows that no
    // half-made surface stays behind.
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {100000, 100000}}) {
        d.width = w;
        d.height = h;
        EXPECT_EQ(dd_->createSurface(d, &s), DDERR_INVALIDPARAMS) << w << "x" << h;
    }
    EXPECT_EQ(hooks::liveSurfaces(), 0);
}

TEST_P(DisplayTest, FillStoresTheRawValueInsideTheRectangleOnly)
{
    Surface* s = make(4, 3);
    ASSERT_EQ(fill(s, nullptr, 0), DD_OK);
    // Right and bottom are exclusive: this covers columns 1 and 2 of row 1, which are entries 5
    // and 6 of the 4-wide read-back.
    const Rect r{1, 1, 3, 2};
    ASSERT_EQ(fill(s, &r, 0x12345678), DD_OK);
    // The fill value is a raw pixel, not a colour to convert, so a 16-bit surface keeps its low
    // half.
    const uint32_t v = bytes() == 2 ? 0x5678 : 0x12345678;
    EXPECT_EQ(pixels(s), (std::vector<uint32_t>{0, 0, 0, 0, 0, v, v, 0, 0, 0, 0, 0}));
}

TEST_P(DisplayTest, KeyedBlitSkipsRawZeroAndOpaqueBlitCopiesIt)
{
    Surface* src = make(3, 1);
    Surface* dst = make(3, 1);
    write(src, {5, 0, 7});
    BltFx fx;  // key 0..0
    for (bool keyed : {true, false}) {
        // Refilled with 9 on each pass, so a skipped pixel can be told from a copied one: keyed
        // gives 5, 9, 7 and opaque gives 5, 0, 7.
        write(dst, {9, 9, 9});
        // The effects are passed both times, so the flag alone decides whether the key counts.
        const uint32_t flags = DDBLT_WAIT | (keyed ? DDBLT_KEYSRCOVERRIDE : 0);
        ASSERT_EQ(dst->blt(nullptr, src, nullptr, flags, &fx), DD_OK);
        EXPECT_EQ(pixels(dst), (std::vector<uint32_t>{5, keyed ? 9u : 0u, 7})) << keyed;
    }
}

TEST_P(DisplayTest, StretchUsesExactIntegerStepping)
{
    Surface* src = make(2, 2);
    write(src, {1, 2, 3, 4});
    Surface* big = make(5, 3);
    // Both rectangles are null, so the whole 2 by 2 source is stretched over 5 by 3. Column 2
    // reads 2 * 2 / 5 = 0 and column 3 reads 3 * 2 / 5 = 1, which gives three pixels of the first
    // column and two of the second.
    ASSERT_EQ(big->blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // column i reads source column i * 2 / 5, row j reads j * 2 / 3
    EXPECT_EQ(pixels(big), (std::vector<uint32_t>{1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4}));

    Surface* small = make(1, 1);
    // Shrinking follows the same rule and does not average: the single pixel reads column 0 * 5 /
    // 1 and row 0 * 3 / 1, the top left one.
    ASSERT_EQ(small->blt(nullptr, big, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(pixels(small), (std::vector<uint32_t>{1}));
}

TEST_P(DisplayTest, RejectsBadRectanglesAndEffects)
{
    Surface* src = make(4, 4);
    Surface* dst = make(4, 4);
    BltFx fx;
    // The first reaches column 5 of a 4-wide surface and the second has its left edge beyond its
    // right. The third is valid, so in each blit below just one rectangle is at fault.
    const Rect outside{2, 2, 5, 4}, inverted{3, 0, 1, 4}, fine{0, 0, 2, 2};
    EXPECT_EQ(dst->blt(&outside, src, &fine, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->blt(&fine, src, &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(fill(dst, &inverted, 1), DDERR_INVALIDRECT);
    // Fill and key both read their values from the effects, so either flag without effects is a
    // bad parameter, and so are effects with the wrong size field.
    EXPECT_EQ(dst->blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_KEYSRCOVERRIDE, nullptr), DDERR_INVALIDPARAMS);
    BltFx small = fx;
    small.size = 64;
    EXPECT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_KEYSRCOVERRIDE, &small), DDERR_INVALIDPARAMS);
    // The rotation flag alone is accepted while the angle is still at its default; an angle of 90
    // makes the same call unsupported.
    EXPECT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_ROTATIONANGLE, &fx), DD_OK);
    fx.rotationAngle = 90;
    EXPECT_EQ(dst->blt(nullptr, src, nullptr, DDBLT_ROTATIONANGLE, &fx), DDERR_UNSUPPORTED);
}

TEST_P(DisplayTest, TileBlitRefusesWhatTheGeneralBlitRefusesWhileRecording)
{
    // Tall enough to be recorded: the refusals come from the tile path's own
    // checks, not from the general blit it hands over to.
    Surface* dst = make(203, 1100);
    Surface* src = make(4, 4);
    // The tile is all 3 and the destination is filled with 1, so one pixel tells whether a tile
    // was placed.
    write(src, std::vector<uint32_t>(16, 3));
    const Rect d{0, 0, 4, 4};
    SurfaceDesc held;
    struct Case {
        const char* what;
        Rect dest;
        int sx, sy;
        int prepare;  // 1 fail the next blit, 2 lock the source
        Result expected;
    };
    // With a 4 by 4 tile, starting at column 1 would need column 4, which does not exist, and row
    // -1 lies above it. The destination is 203 wide, so a right edge of 204 is one too far.
    const Case cases[] = {
        {"source past its right edge", d, 1, 0, 0, DDERR_INVALIDRECT},
        {"source above its top", d, 0, -1, 0, DDERR_INVALIDRECT},
        {"destination past its right edge", {200, 0, 204, 4}, 0, 0, 0, DDERR_INVALIDRECT},
        {"inverted destination", {4, 0, 0, 4}, 0, 0, 0, DDERR_INVALIDRECT},
        {"chosen failure", d, 0, 0, 1, DDERR_WASSTILLDRAWING},
        {"locked source", d, 0, 0, 2, DDERR_SURFACEBUSY},
    };
    for (const Case& c : cases) {
        // The fill comes before the failure is armed or the source locked. It is itself a blit and
        // would otherwise use up the chosen failure meant for bltTile.
        ASSERT_EQ(fill(dst, nullptr, 1), DD_OK);  // recording now
        if (c.prepare == 1)
            hooks::failCall(hooks::Call::Blt, DDERR_WASSTILLDRAWING);
        if (c.prepare == 2) {
            ASSERT_EQ(src->lock(nullptr, held, DDLOCK_WAIT), DD_OK);
        }
        EXPECT_EQ(bltTile(dst, c.dest, src, c.sx, c.sy, false), c.expected) << c.what;
        if (c.prepare == 2) {
            ASSERT_EQ(src->unlock(), DD_OK);
        }
        // A refused tile must leave the destination as the fill left it, with nothing recorded for
        // it that would appear at this read.
        EXPECT_EQ(pixels(dst)[0], 1u) << c.what;
    }
    ASSERT_EQ(fill(dst, nullptr, 1), DD_OK);
    // Three columns and two rows starting at source column 1, row 2 end exactly at the tile's last
    // column and row, so this is the largest rectangle accepted from there. It covers columns 1 to
    // 3 of rows 1 and 2, whose first and last pixels are checked below together with two just
    // outside.
    EXPECT_EQ(bltTile(dst, {1, 1, 4, 3}, src, 1, 2, true), DD_OK);
    const std::vector<uint32_t> out = pixels(dst);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[203 + 1], 3u);
    EXPECT_EQ(out[2 * 203 + 3], 3u);
    EXPECT_EQ(out[3 * 203 + 1], 1u);
}

// A tile slot places its surface only under its tag and inside the clip, and
// follows the surface: locked, rebound elsewhere or released.
TEST_P(DisplayTest, WholeTilesFromSlotsFollowTheirSurfaceAndTag)
{
    Surface* dst = make(203, 1100);
    Surface* src = make(4, 4);
    Surface* other = make(4, 4);
    write(src, std::vector<uint32_t>(16, 3));
    write(other, std::vector<uint32_t>(16, 5));
    const Rect all{0, 0, 203, 1100};
    bindTileSlot(7, src, 42);
    ASSERT_EQ(fill(dst, nullptr, 1), DD_OK);
    struct Refused {
        const char* what;
        Rect clip;
        int x;
        uint32_t slot, tag;
    };
    // One condition is broken in each row. At x = 2 the tile spans columns 2 to 5, so a clip
    // ending at 5 cuts its last column and one starting at 3 cuts its first. In the last row x + 4
    // would pass INT32_MAX, so the clip test must not let that sum wrap round.
    const Refused refused[] = {
        {"another tag", all, 2, 7, 41},
        {"an unbound slot", all, 2, 8, 42},
        {"a slot beyond the table", all, 2, kTileSlots + 7, 42},
        {"cut by the clip", {0, 0, 5, 5}, 2, 7, 42},
        {"left of the clip", {3, 0, 203, 1100}, 2, 7, 42},
        {"at the int limit", {0, 0, INT32_MAX, INT32_MAX}, INT32_MAX - 2, 7, 42},
    };
    for (const Refused& c : refused)
        EXPECT_EQ(bltWholeTile(dst, c.clip, c.x, 2, c.slot, c.tag, false), kTileNotTaken) << c.what;
    EXPECT_EQ(bltWholeTile(dst, all, 2, 2, 7, 42, false), DD_OK);
    // The tile covers columns and rows 2 to 5. Its first and last pixels read 3, and the
    // neighbours to the left of the first and below the last still read 1.
    std::vector<uint32_t> out = pixels(dst);
    EXPECT_EQ(out[size_t(2 * 203 + 1)], 1u);
    EXPECT_EQ(out[size_t(2 * 203 + 2)], 3u);
    EXPECT_EQ(out[size_t(5 * 203 + 5)], 3u);
    EXPECT_EQ(out[size_t(6 * 203 + 5)], 1u);

    // A locked surface is refused as bltTile refuses it.
    ASSERT_EQ(fill(dst, nullptr, 1), DD_OK);
    SurfaceDesc held;
    ASSERT_EQ(src->lock(nullptr, held, DDLOCK_WAIT), DD_OK);
    // A lock is reported as an error and not as kTileNotTaken, because the slot, tag and clip all
    // match.
    EXPECT_EQ(bltWholeTile(dst, all, 2, 2, 7, 42, true), DDERR_SURFACEBUSY);
    ASSERT_EQ(src->unlock(), DD_OK);

    // Bound anew, the slot places the other surface; the first, bound to
    // another slot, leaves slot 7 alone; released, its slot is empty.
    bindTileSlot(7, other, 43);
    bindTileSlot(9, src, 1);
    EXPECT_EQ(bltWholeTile(dst, all, 10, 10, 7, 43, false), DD_OK);
    EXPECT_EQ(bltWholeTile(dst, all, 20, 20, 9, 1, false), DD_OK);
    out = pixels(dst);
    EXPECT_EQ(out[size_t(10 * 203 + 10)], 5u);
    EXPECT_EQ(out[size_t(20 * 203 + 20)], 3u);
    // A surface sits in one slot at a time and a slot holds one surface. This call therefore
    // empties slot 7 and also puts src out of slot 9, and both old pairs of slot and tag are
    // refused below.
    bindTileSlot(9, other, 2);  // takes `other` from slot 7
    EXPECT_EQ(bltWholeTile(dst, all, 10, 10, 7, 43, false), kTileNotTaken);
    EXPECT_EQ(bltWholeTile(dst, all, 20, 20, 9, 1, false), kTileNotTaken);
    EXPECT_EQ(bltWholeTile(dst, all, 20, 20, 9, 2, false), DD_OK);
    other->release();
    // The third surface made is `other`, already released above, so TearDown must not find it.
    made_.erase(made_.begin() + 2);
    EXPECT_EQ(bltWholeTile(dst, all, 20, 20, 9, 2, false), kTileNotTaken);
    bindTileSlot(9, nullptr, 0);
}

TEST_P(DisplayTest, LostSurfacesRefuseWorkUntilRestoredWithUndefinedContent)
{
    Surface* s = make(2, 2);
    Surface* other = make(2, 2);
    write(s, {1, 2, 3, 4});
    hooks::loseAllSurfaces();
    EXPECT_EQ(s->isLost(), DDERR_SURFACELOST);
    SurfaceDesc d;
    EXPECT_EQ(s->lock(nullptr, d, DDLOCK_WAIT), DDERR_SURFACELOST);
    // Both surfaces are lost here, and each needs its own restore before it can be used again.
    EXPECT_EQ(other->blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->restore(), DD_OK);
    EXPECT_EQ(other->restore(), DD_OK);
    EXPECT_EQ(s->isLost(), DD_OK);
    // A restored surface can be locked again but does not have its old pixels back, so whoever
    // restores it must draw it anew.
    EXPECT_NE(pixels(s), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_P(DisplayTest, SystemMemorySurfacesStartClearedAndAreNeverLost)
{
    // Memory given back and handed out again starts cleared too.
    Surface* dirty = make(3, 2);
    // Leaves nonzero pixels in memory of exactly the size that `kept` asks for next, so a missing
    // clear would show as 9.
    write(dirty, {9, 9, 9, 9, 9, 9});
    dirty->release();
    made_.pop_back();
    Surface* kept = make(3, 2, DDSCAPS_SYSTEMMEMORY);
    Surface* big = make(1024, 1024, DDSCAPS_SYSTEMMEMORY);  // beyond the pooled sizes
    EXPECT_EQ(pixels(kept), std::vector<uint32_t>(6, 0));
    EXPECT_EQ(pixels(big), std::vector<uint32_t>(1024 * 1024, 0));
    write(kept, {1, 2, 3, 4, 5, 6});
    hooks::loseAllSurfaces();
    EXPECT_EQ(kept->isLost(), DD_OK);
    EXPECT_EQ(pixels(kept), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    SurfaceDesc d;
    ASSERT_EQ(kept->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(d.caps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    kept->unlock();
}

TEST_P(DisplayTest, ReusedMemoryReadsAsClearedWhateverReachesItFirst)
{
    // A released surface's pixels go to the next surface of its size; they
    // may stay as they were only under a lock that overwrites all of them.
    Surface* seen = make(4, 4);
    Surface* frame = make(203, 1100);  // tall enough to be recorded
    const Rect corner{0, 0, 4, 4}, topRow{0, 0, 2, 1}, all{0, 0, 203, 1100};
    // What a 4 x 4 area shows after each first use, read from where it went.
    auto cornerOf = [&](Surface* s) {
        const std::vector<uint32_t> p = pixels(s);
        std::vector<uint32_t> out;
        // The index steps by the width of the surface that was read, 203 for the frame and 4 for
        // the small ones.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                out.push_back(p[size_t(y) * (s == frame ? 203 : 4) + size_t(x)]);
        return out;
    };
    // With DDLOCK_OVERWRITE the caller promises to write every pixel of the rectangle, which the
    // loops do. Under a rectangle the descriptor gives the size and address of that part, so they
    // start at zero.
    auto overwrite = [&](Surface* s, const Rect& r, uint32_t value) {
        SurfaceDesc d;
        ASSERT_EQ(s->lock(&r, d, DDLOCK_WAIT | DDLOCK_OVERWRITE), DD_OK);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                std::memcpy(static_cast<uint8_t*>(d.memory) + y * d.pitch + x * bytes(), &value, size_t(bytes()));
        ASSERT_EQ(s->unlock(), DD_OK);
    };
    const std::vector<uint32_t> zero(16, 0);
    std::vector<uint32_t> middle = zero;
    // These are columns 1 and 2 of rows 1 and 2 in a 4-wide area, the part that {1, 1, 3, 3}
    // overwrites. The rest must read as zero.
    for (size_t i : {5, 6, 9, 10})
        middle[i] = 7;
    std::vector<uint32_t> topLeft = zero;
    topLeft[0] = topLeft[1] = 6;
    struct Case {
        const char* what;
        std::function<void(Surface* fresh)> use;
        Surface* shows;  // nullptr: the fresh surface itself
        std::vector<uint32_t> expected;
    };
    // Each row touches the fresh surface in a different way first, as a target, a source or a
    // tile, because each of these paths must clear reused memory before its old pixels can be
    // seen.
    const Case cases[] = {
        {"locked", [](Surface*) {}, nullptr, zero},
        {"a part overwritten", [&](Surface* f) { overwrite(f, {1, 1, 3, 3}, 7); }, nullptr, middle},
        {"all overwritten", [&](Surface* f) { overwrite(f, corner, 7); }, nullptr, std::vector<uint32_t>(16, 7)},
        {"a part filled", [&](Surface* f) { ASSERT_EQ(fill(f, &topRow, 6), DD_OK); }, nullptr, topLeft},
        {"copied from", [&](Surface* f) { ASSERT_EQ(seen->blt(nullptr, f, nullptr, DDBLT_WAIT, nullptr), DD_OK); },
         seen, zero},
        {"a tile onto a small surface", [&](Surface* f) { ASSERT_EQ(bltTile(seen, corner, f, 0, 0, false), DD_OK); },
         seen, zero},
        {"a tile onto a recorded frame",
         [&](Surface* f) {
             ASSERT_EQ(fill(frame, nullptr, 9), DD_OK);  // recording from here
             ASSERT_EQ(bltTile(frame, corner, f, 0, 0, false), DD_OK);
             flush();
         },
         frame, zero},
        {"a whole tile from its slot",
         [&](Surface* f) {
             bindTileSlot(5, f, 1);
             ASSERT_EQ(fill(frame, nullptr, 9), DD_OK);
             ASSERT_EQ(bltWholeTile(frame, all, 0, 0, 5, 1, false), DD_OK);
             flush();
             // The slot is emptied so that the binding does not outlast this case.
             bindTileSlot(5, nullptr, 0);
         },
         frame, zero},
    };
    for (const Case& c : cases) {
        // Both possible targets start at 9, so a zero read from them can only have come from the
        // fresh surface.
        ASSERT_EQ(fill(seen, nullptr, 9), DD_OK);
        ASSERT_EQ(fill(frame, nullptr, 9), DD_OK);
        Surface* old = make(4, 4);
        // 0x5555 fits both pixel sizes and differs from every expected value, so old pixels that
        // come through are recognised.
        write(old, std::vector<uint32_t>(16, 0x5555));
        SurfaceDesc d;
        ASSERT_EQ(old->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
        void* oldMemory = d.memory;
        old->unlock();
        old->release();
        made_.pop_back();
        // Made directly after the release and at the same size, with no other surface created
        // between, so that it receives the memory just given back.
        Surface* fresh = make(4, 4);
        c.use(fresh);
        EXPECT_EQ(cornerOf(c.shows ? c.shows : fresh), c.expected) << c.what;
        // The address is compared because newly allocated memory might happen to be zero; without
        // reuse the case would pass and prove nothing.
        ASSERT_EQ(fresh->lock(nullptr, d, DDLOCK_WAIT), DD_OK);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocations are never reused at once
        EXPECT_EQ(d.memory, oldMemory) << c.what << ": the pixels were not reused";
#else
        (void)oldMemory;
#endif
        fresh->unlock();
    }
}

TEST_P(DisplayTest, ChosenCallFailsOnceAfterSkippedCalls)
{
    Surface* s = make(2, 2);
    // The last argument is the number of calls to let through first. The fill with 1 passes, the
    // fill with 2 fails, and the fill with 3 works again because the failure is spent.
    hooks::failCall(hooks::Call::Blt, DDERR_WASSTILLDRAWING, 1);
    EXPECT_EQ(fill(s, nullptr, 1), DD_OK);
    EXPECT_EQ(fill(s, nullptr, 2), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(fill(s, nullptr, 3), DD_OK);
    EXPECT_EQ(pixels(s), (std::vector<uint32_t>(4, 3)));

    // Armed only after pixels has run, since that helper locks the surface and would have taken
    // the failure itself.
    hooks::failCall(hooks::Call::Lock, DDERR_SURFACELOST);
    SurfaceDesc d;
    EXPECT_EQ(s->lock(nullptr, d, DDLOCK_WAIT), DDERR_SURFACELOST);
    hooks::failCall(hooks::Call::CreateSurface, DDERR_GENERIC);
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = DDSCAPS_OFFSCREENPLAIN;
    desc.width = desc.height = 1;
    Surface* none = nullptr;
    EXPECT_EQ(dd_->createSurface(desc, &none), DDERR_GENERIC);
    hooks::failCall(hooks::Call::DirectDrawCreate, DDERR_NOBLTHW);
    DirectDraw* second = nullptr;
    EXPECT_EQ(directDrawCreate(&second), DDERR_NOBLTHW);
}

TEST_P(DisplayTest, BlitWithinOneSurfaceReadsTheSourceFirst)
{
    Surface* s = make(4, 1);
    write(s, {1, 2, 3, 4});
    // The rectangles overlap by two pixels. A plain copy from left to right would read pixels it
    // had just written and give 1, 1, 1, 1.
    const Rect from{0, 0, 3, 1}, to{1, 0, 4, 1};
    ASSERT_EQ(s->blt(&to, s, &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(pixels(s), (std::vector<uint32_t>{1, 1, 2, 3}));
}

// Draws long random scenes for comparing one composition path with another. The seed fixes every
// tile, position and choice, so two runs differ only in the kernels and the deferral set by the
// hooks; no step may choose what to draw from those settings.
class CompositionTest : public DisplayTest {
protected:
    // Random frames onto a tall destination: tiles, clipped edges, keyed and
    // opaque blits, fills, stretches, a copy of the destination half-way and
    // a tile changed after use. Returns the destination and the copy.
    std::vector<uint32_t> scene(unsigned seed)
    {
        std::mt19937 rng(seed);
        const uint32_t mask = bytes() == 2 ? 0xFFFF : 0xFFFFFFFF;
        std::vector<Surface*> tiles;
        std::vector<Rect> sizes;
        for (int i = 0; i < 8; ++i) {
            // Whole 16 by 16 tiles take the kernels' tile-row paths.
            const int w = i < 3 ? 16 : 1 + int(rng() % 37), h = i < 3 ? 16 : 1 + int(rng() % 20);
            Surface* t = make(w, h);
            sizes.push_back({0, 0, w, h});
            // About a third of the pixels are zero, the key value, so keyed blits leave holes and
            // the order of drawing shows through. The others are masked to what a pixel can hold.
            std::vector<uint32_t> v(size_t(w * h));
            for (uint32_t& p : v)
                p = rng() % 3 == 0 ? 0 : (rng() & mask);
            write(t, v);
            tiles.push_back(t);
        }
        const int W = 203, H = 1100;
        Surface* dst = make(W, H);
        Surface* copy = make(W, H);
        fill(dst, nullptr, 0x1234);
        // Only fillColor is changed later, so the key stays at its default of zero for the keyed
        // blits.
        BltFx fx;
        for (int i = 0; i < 3000; ++i) {
            const size_t which = rng() % tiles.size();
            Surface* t = tiles[which];
            const int tw = sizes[which].right, th = sizes[which].bottom;
            // 0 is a stretch, by whole factors about half the time and to any size otherwise; 1 is
            // a fill; 2 to 5 use the general blit and 6 to 9 the tile entry point.
            const int choice = int(rng() % 10);
            Rect d;
            // From 10 pixels before the edge to 9 beyond the far one, so some pieces are cut and
            // some lie wholly outside.
            d.left = int(rng() % (W + 20)) - 10;
            d.top = int(rng() % (H + 20)) - 10;
            if (choice == 0 && rng() % 2) {
                // A stretch by whole factors (a zoomed view), cut by the
                // destination's edges anywhere inside a repeated pixel.
                const int fx = 1 + int(rng() % 4), fy = 1 + int(rng() % 4);
                // The scale comes from the whole rectangle, which may lie partly outside, and only
                // the part is drawn. A 16-wide tile at factor 3 and left -10 spans -10 to 38;
                // destination column 0 is column 10 of it and reads source column 10 / 3 = 3, in
                // the middle of its three repeats.
                const Rect whole{d.left, d.top, d.left + tw * fx, d.top + th * fy};
                const Rect part{std::max(whole.left, 0), std::max(whole.top, 0), std::min(whole.right, W),
                                std::min(whole.bottom, H)};
                const Rect all{0, 0, tw, th};
                if (part.right > part.left && part.bottom > part.top) {
                    EXPECT_EQ(bltPart(dst, whole, part, t, all, DDBLT_WAIT, nullptr), DD_OK);
                }
                continue;
            }
            if (choice == 0) {
                // The sides run from 0 to 39, so this shrinks as well as enlarges; empty results
                // are dropped after clipping.
                d.right = d.left + int(rng() % 40);
                d.bottom = d.top + int(rng() % 40);
            } else {
                d.right = d.left + tw;
                d.bottom = d.top + th;
            }
            d.left = std::max(d.left, 0);
            d.top = std::max(d.top, 0);
            d.right = std::min(d.right, W);
            d.bottom = std::min(d.bottom, H);
            if (d.right <= d.left || d.bottom <= d.top)
                continue;
            Rect s{0, 0, tw, th};
            // Outside the stretch the source takes the clipped size, which keeps these blits one
            // to one. The stretch keeps the whole tile as its source.
            if (choice != 0) {
                s.right = d.right - d.left;
                s.bottom = d.bottom - d.top;
            }
            if (choice == 1) {
                fx.fillColor = rng();
                EXPECT_EQ(dst->blt(&d, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            } else if (choice >= 6) {
                // The tile entry point, from a corner of the tile inward.
                const bool keyed = rng() % 2;
                // The offset may be any that keeps the rectangle inside the tile: with 6 of 16
                // columns left, sx runs from 0 to 10.
                const int sx = int(rng() % uint32_t(tw - s.right + 1)), sy = int(rng() % uint32_t(th - s.bottom + 1));
                EXPECT_EQ(bltTile(dst, d, t, sx, sy, keyed), DD_OK);
            } else {
                const uint32_t flags = DDBLT_WAIT | (rng() % 2 ? DDBLT_KEYSRCOVERRIDE : 0);
                EXPECT_EQ(dst->blt(&d, t, &s, flags, &fx), DD_OK);
            }
            if (i == 1500) {
                EXPECT_EQ(copy->blt(nullptr, dst, nullptr, DDBLT_WAIT, nullptr), DD_OK);
            }
            if (i == 2000) {
                // A tile changes after being drawn: earlier blits keep its old pixels.
                fill(tiles[0], nullptr, 0x77);
            }
        }
        std::vector<uint32_t> out = pixels(dst);
        std::vector<uint32_t> half = pixels(copy);
        // The finished destination comes first and the copy after it, so a single comparison
        // covers both.
        out.insert(out.end(), half.begin(), half.end());
        return out;
    }
    std::vector<uint32_t> layeredScene(unsigned seed);
};

// Layers of tiles on a grid the way the editor draws a map: every cell of
// a grid offset so the edges clip, some cells left out, keyed and opaque
// mixed, more layers than a cell keeps, then a layer on another grid, one
// of smaller tiles, a tile off the grid, a fill across cells, a read of
// the destination half-way, a tile changed after use and a new frame.
std::vector<uint32_t> CompositionTest::layeredScene(unsigned seed)
{
    std::mt19937 rng(seed);
    const uint32_t mask = bytes() == 2 ? 0xFFFF : 0xFFFFFFFF;
    auto tile = [&](int side) {
        Surface* t = make(side, side);
        std::vector<uint32_t> v(size_t(side * side));
        for (uint32_t& p : v)
            p = rng() % 3 == 0 ? 0 : (rng() & mask);
        write(t, v);
        return t;
    };
    std::vector<Surface*> tiles, small;
    for (int i = 0; i < 12; ++i)
        tiles.push_back(tile(16));
    for (int i = 0; i < 3; ++i)
        small.push_back(tile(8));
    // Cells cut by the edges are 3, 5, 10, 11, 13 and 14 pixels wide.
    const int W = 200, H = 1100;
    Surface* dst = make(W, H);
    Surface* copy = make(W, H);
    fill(dst, nullptr, 0x1234);
    // One layer of side-by-side tiles with their corners at (ox + 16 c, oy + 16 r), clipped as
    // the driver clips them.
    auto layer = [&](const std::vector<Surface*>& set, int side, int ox, int oy) {
        for (int y = oy; y < H; y += side)
            for (int x = ox; x < W; x += side) {
                // About one cell in eight stays empty, so what lies beneath a layer remains
                // visible.
                if (rng() % 8 == 0)
                    continue;
                // The source offset is what the clip took off the left and top. A cell at x = -5
                // is drawn at column 0, 11 pixels wide, starting from source column 5.
                const Rect d{std::max(x, 0), std::max(y, 0), std::min(x + side, W), std::min(y + side, H)};
                EXPECT_EQ(bltTile(dst, d, set[rng() % set.size()], d.left - x, d.top - y, rng() % 4 != 0), DD_OK);
            }
    };
    for (int i = 0; i < 10; ++i)
        layer(tiles, 16, -5, -3);
    layer(tiles, 16, -2, -7);
    layer(small, 8, -5, -3);
    layer(tiles, 16, -5, -3);
    // On the grid at (-5, -3) this tile starts 3 columns and 12 rows into a cell, so it overlaps
    // four cells.
    const Rect off{30, 41, 46, 57};
    EXPECT_EQ(bltTile(dst, off, tiles[0], 0, 0, true), DD_OK);
    layer(tiles, 16, -5, -3);
    const Rect across{20, 500, 90, 530};
    EXPECT_EQ(fill(dst, &across, rng()), DD_OK);
    layer(tiles, 16, -5, -3);
    // The copy must hold the destination as it is now, without the layers that follow.
    EXPECT_EQ(copy->blt(nullptr, dst, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    layer(tiles, 16, -5, -3);
    // Layers already drawn must keep this tile's old pixels, and the next layer must show the new
    // ones, even when composition is put off.
    fill(tiles[1], nullptr, 0x77);
    layer(tiles, 16, -5, -3);
    // A new frame over the old: a fill of the whole, one across two bands,
    // then a single layer, whose holes show the fills.
    fill(dst, nullptr, rng());
    const Rect bands{0, 200, 50, 260};
    fill(dst, &bands, rng());
    layer(tiles, 16, -5, -3);
    std::vector<uint32_t> out = pixels(dst);
    std::vector<uint32_t> half = pixels(copy);
    out.insert(out.end(), half.begin(), half.end());
    return out;
}

TEST_P(CompositionTest, FastPathsMatchTheStraightforwardOne)
{
    for (bool layered : {false, true}) {
        auto draw = [&](unsigned seed) { return layered ? layeredScene(seed) : scene(seed); };
        for (unsigned seed : {1u, 2u}) {
            // Scalar kernels with immediate composition are the reference that every other
            // combination is held to.
            hooks::setKernels(hooks::Kernels::Scalar);
            hooks::setDeferredComposition(false);
            const std::vector<uint32_t> expected = draw(seed);
            for (auto kernels : {hooks::Kernels::Sse2, hooks::Kernels::Best}) {
                // Deferred composition once on this thread alone and once
                // with every flush shared among four.
                for (int threads : {0, 1, 4}) {
                    // Zero threads stands for immediate composition; 1 and 4 turn deferral on.
                    const bool deferred = threads != 0;
                    hooks::setKernels(kernels);
                    hooks::setDeferredComposition(deferred);
                    hooks::setBandThreads(threads);
                    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would try to print
                    // vectors of more than 400,000 values. The message names the kernels actually
                    // in force, which Best alone does not tell.
                    EXPECT_TRUE(draw(seed) == expected) << (layered ? "layered" : "scattered") << " seed " << seed
                                                        << " kernels " << int(hooks::activeKernels())
                                                        << " threads " << threads;
                }
                // Put back so that the next seed's reference is not drawn with four threads still
                // set.
                hooks::setBandThreads(0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DisplayTest, ::testing::Values(32, 16));
// The derived suite needs its own instantiation. It runs only the tests declared for
// CompositionTest, not those of DisplayTest again.
INSTANTIATE_TEST_SUITE_P(Formats, CompositionTest, ::testing::Values(32, 16));

}  // namespace
