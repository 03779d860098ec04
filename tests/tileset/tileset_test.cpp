/*
 * Exercises CTileset in memory: geometry, tile insertion and removal, copy and paste through
 * CTileBuffer, and the stamps and revision that report pixel changes. The tile tests mostly paint
 * each tile with its own byte value, edit the set, then read the values back to see which tile
 * ended up where. Asking for writable pixels counts as a change even if nothing is written, so the
 * read helpers take a const tileset. The stamp test therefore does its painting before it takes
 * its first snapshot.
 */
#include "editor/tileset/tileset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Fills every byte of tile t with t + 1, so a tile shows where it came from.
void markTiles(CTileset& ts)
{
    // Markers run from 1 to 100 on a new tileset. The cast wraps at 256, so tile 255 would get
    // marker 0 and look like a zero-filled tile; keep marked sets smaller than that.
    for (int32_t t = 0; t < ts.tileCount(); ++t)
        std::fill_n(ts.tilePixels(t), ts.tileBytes(), static_cast<uint8_t>(t + 1));
}

// The marker of tile t (0 when the tile is zero-filled), checking that the
// whole tile holds it.
int markerOf(const CTileset& ts, int32_t t)
{
    const uint8_t* p = ts.tilePixels(t);
    // Two negative results stay apart from real markers, which are 0 to 255: -1 means the tile has
    // no pixels, -2 means its bytes differ, as after a shift by less than a whole tile.
    if (!p)
        return -1;
    if (!std::all_of(p, p + ts.tileBytes(), [p](uint8_t b) { return b == p[0]; }))
        return -2;
    return p[0];
}

bool allZero(const uint8_t* p, size_t n)
{
    // An empty range also counts as all zero, so callers check the tile count or byte count
    // separately.
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

TEST(Tileset, NewTilesetHoldsOneHundredEmptyTrueColourTiles)
{
    CTileset ts;
    EXPECT_EQ(ts.tileCount(), 100);
    EXPECT_EQ(ts.tileWidth(), 16);
    EXPECT_EQ(ts.tileHeight(), 16);
    EXPECT_EQ(ts.bytesPerPixel(), 4);
    EXPECT_EQ(ts.pixelBytes(), 100u * 16 * 16 * 4);
    EXPECT_TRUE(allZero(ts.pixels(), ts.pixelBytes()));
    EXPECT_TRUE(allZero(ts.palette().data(), ts.palette().size()));
    EXPECT_TRUE(allZero(ts.extraBlock().data(), ts.extraBlock().size()));
}

TEST(Tileset, MakeNewClampsTheSizeAndKeepsOnlyTheExtraBlock)
{
    CTileset ts;
    // Starts from one byte per pixel and three tiles, so the later return to depth 4 and 100 tiles
    // can only come from makeNew.
    ASSERT_TRUE(ts.resetTiles(1, 8, 8, 3));
    markTiles(ts);
    ts.palette()[7] = 9;
    ts.trailerBlock()[0] = 1;
    ts.extraBlock()[3] = 5;

    // Zero and negative sizes are both raised to 1, giving 1 x 1 tiles rather than a refusal.
    ts.makeNew(0, -5);
    EXPECT_EQ(ts.tileWidth(), 1);
    EXPECT_EQ(ts.tileHeight(), 1);
    EXPECT_EQ(ts.tileCount(), 100);
    EXPECT_EQ(ts.bytesPerPixel(), 4);
    EXPECT_TRUE(allZero(ts.pixels(), ts.pixelBytes()));
    EXPECT_EQ(ts.palette()[7], 0);
    EXPECT_EQ(ts.trailerBlock()[0], 0);
    EXPECT_EQ(ts.extraBlock()[3], 5);

    ts.makeNew(32, 24);
    EXPECT_EQ(ts.tileBytes(), 32u * 24 * 4);
    EXPECT_EQ(ts.tileCount(), 100);
}

TEST(Tileset, MakeNewOfAnImpossibleSizeLeavesNoTiles)
{
    CTileset ts;
    ts.makeNew(1 << 20, 1 << 20);
    EXPECT_EQ(ts.tileCount(), 0);
    EXPECT_EQ(ts.pixels(), nullptr);
    // With no usable geometry an insert does nothing. This differs from a tileset emptied by
    // deleteTile, which keeps its tile size and can grow again.
    ts.insertTile(0);
    EXPECT_EQ(ts.tileCount(), 0);
}

TEST(Tileset, InsertShiftsLaterTilesUpAndLeavesAZeroTile)
{
    CTileset ts;
    markTiles(ts);
    ts.insertTile(0);
    ASSERT_EQ(ts.tileCount(), 101);
    // The old tile 0 (marker 1) moves to index 1 and the old last tile (marker 100) moves from 99
    // to 100.
    EXPECT_EQ(markerOf(ts, 0), 0);
    EXPECT_EQ(markerOf(ts, 1), 1);
    EXPECT_EQ(markerOf(ts, 100), 100);

    // A map cell holding 7 now shows what tile 6 was.
    CTileset other;
    markTiles(other);
    other.insertTile(5);
    EXPECT_EQ(markerOf(other, 4), 5);
    EXPECT_EQ(markerOf(other, 5), 0);
    EXPECT_EQ(markerOf(other, 7), 7);

    // Appending at the end is allowed; anything beyond is ignored.
    other.insertTile(101);
    EXPECT_EQ(other.tileCount(), 102);
    EXPECT_EQ(markerOf(other, 101), 0);
    EXPECT_EQ(markerOf(other, 100), 100);
    // The count is now 102, so index 102 would still append and 103 is the first one past the
    // allowed range.
    for (int32_t bad : {-1, 103})
        other.insertTile(bad);
    EXPECT_EQ(other.tileCount(), 102);
}

TEST(Tileset, DeleteClosesTheGapDownToNoTiles)
{
    CTileset ts;
    ASSERT_TRUE(ts.resetTiles(1, 2, 2, 4));
    markTiles(ts);
    ts.deleteTile(1);
    ASSERT_EQ(ts.tileCount(), 3);
    // Markers 1, 2, 3, 4 become 1, 3, 4: the tiles after the deleted one each move down by one
    // index.
    EXPECT_EQ(markerOf(ts, 0), 1);
    EXPECT_EQ(markerOf(ts, 1), 3);
    EXPECT_EQ(markerOf(ts, 2), 4);
    ts.deleteTile(2);  // the last tile
    EXPECT_EQ(ts.tileCount(), 2);
    EXPECT_EQ(markerOf(ts, 1), 3);
    // With two tiles left, index 2 equals the count. Insert accepts such an index as an append,
    // but delete must ignore it.
    for (int32_t bad : {-1, 2})
        ts.deleteTile(bad);
    EXPECT_EQ(ts.tileCount(), 2);

    ts.deleteTile(0);
    ts.deleteTile(0);
    EXPECT_EQ(ts.tileCount(), 0);
    EXPECT_EQ(ts.pixelBytes(), 0u);
    EXPECT_EQ(ts.tilePixels(0), nullptr);

    // An empty tileset can grow again.
    ts.insertTile(0);
    EXPECT_EQ(ts.tileCount(), 1);
    EXPECT_EQ(markerOf(ts, 0), 0);
}

TEST(Tileset, CopyThenPasteDuplicatesATileAndLeavesThePalette)
{
    CTileset ts;
    // Width and height differ so that a swap of the two in the copied buffer would show.
    ASSERT_TRUE(ts.resetTiles(1, 4, 3, 5));
    markTiles(ts);
    ts.palette()[10] = 33;

    CTileBuffer clip;
    ts.copyTile(clip, 2);
    EXPECT_EQ(clip.width(), 4);
    EXPECT_EQ(clip.height(), 3);
    EXPECT_EQ(clip.bytesPerPixel(), 1);
    EXPECT_EQ(clip.palette()[10], 33);
    // Changes the clipboard's palette after the copy. If pasteTile wrote the palette back, entry
    // 10 of the tileset would turn from 33 to 1.
    clip.palette()[10] = 1;

    ts.pasteTile(clip, 4);
    EXPECT_EQ(markerOf(ts, 4), 3);
    EXPECT_EQ(markerOf(ts, 3), 4);
    EXPECT_EQ(ts.palette()[10], 33);

    // A bad index leaves the clipboard as it was.
    ts.copyTile(clip, 5);
    // Index 5 equals the tile count and is refused, so the buffer still holds the pixels of tile
    // 2, marker 3.
    EXPECT_EQ(clip.getPixel(0, 0), 3u);
}

TEST(Tileset, PasteRefusesABufferThatDoesNotFit)
{
    CTileset ts;  // 16 x 16, depth 4
    markTiles(ts);
    CTileBuffer small;
    ASSERT_TRUE(small.reset(8, 8, 4));
    CTileBuffer palette;
    ASSERT_TRUE(palette.reset(16, 16, 1));
    CTileBuffer tall;
    ASSERT_TRUE(tall.reset(16, 32, 4));
    CTileBuffer good;
    ts.copyTile(good, 0);
    const CTileBuffer empty;

    // The buffers differ from the tileset in both dimensions, in depth, in height alone, and by
    // being empty. The list type is spelled out because the pointers mix const and non-const,
    // which a plain braced list can't deduce.
    for (const CTileBuffer* b : std::initializer_list<const CTileBuffer*>{&small, &palette, &tall, &empty}) {
        ts.pasteTile(*b, 1);
        ts.pasteTileTransparent(*b, 1);
        EXPECT_EQ(markerOf(ts, 1), 2);
    }
    for (int32_t bad : {-1, 100}) {
        ts.pasteTile(good, bad);
        ts.pasteTileTransparent(good, bad);
    }
    // Pasting the same buffer at the last valid index works: tile 99 changes from marker 100 to 1.
    ts.pasteTile(good, 99);
    EXPECT_EQ(markerOf(ts, 99), 1);
}

TEST(Tileset, TransparentPasteSkipsOnlyZeroPixels)
{
    struct Case {
        const char* name;
        uint8_t depth;
        uint32_t source;
        uint32_t target;
        uint32_t expected;
    };
    // A pixel is skipped when its whole value is zero, not when its alpha is zero. That is why
    // 0x00FFFFFF must replace the target although its alpha byte is 0.
    const Case cases[] = {
        {"palette index 0 is skipped", 1, 0, 7, 7},
        {"palette index copies", 1, 3, 7, 3},
        {"all-zero pixel is skipped", 4, 0, 0xFF102030, 0xFF102030},
        {"white with alpha 0 is copied", 4, 0x00FFFFFF, 0xFF102030, 0x00FFFFFF},
        {"alpha alone is copied", 4, 0x01000000, 0xFF102030, 0x01000000},
        {"opaque pixel is copied", 4, 0xFF0000FF, 0, 0xFF0000FF},
    };
    for (const Case& c : cases) {
        CTileset ts;
        ASSERT_TRUE(ts.resetTiles(c.depth, 2, 2, 2));
        CTileBuffer tile;
        // Copying a tile first gives the buffer the matching size and depth, which both paste
        // calls require.
        ts.copyTile(tile, 1);
        tile.fillRect(0, 0, 2, 2, c.target);
        ts.pasteTile(tile, 1);

        CTileBuffer source;
        ts.copyTile(source, 0);
        source.setPixel(1, 0, c.source);
        source.setPixel(0, 1, 0x05);  // a non-zero pixel next to it always lands
        ts.pasteTileTransparent(source, 1);

        CTileBuffer result;
        ts.copyTile(result, 1);
        EXPECT_EQ(result.getPixel(1, 0), c.expected) << c.name;
        EXPECT_EQ(result.getPixel(0, 1), 0x05u) << c.name;
        // Source pixel (0, 0) was never set, so it is zero and the target shows through. At depth
        // 1 a pixel holds one byte, hence the mask.
        EXPECT_EQ(result.getPixel(0, 0), c.depth == 1 ? (c.target & 0xFF) : c.target) << c.name;
    }
}

TEST(Tileset, ResetTilesRefusesBadGeometryAndKeepsTheTiles)
{
    CTileset ts;
    EXPECT_FALSE(ts.resetTiles(2, 16, 16, 1));
    EXPECT_FALSE(ts.resetTiles(4, 0, 16, 1));
    EXPECT_FALSE(ts.resetTiles(4, 16, 16, -1));
    // Every argument is in a plausible range by itself, but the product is about 1.1e15 bytes.
    EXPECT_FALSE(ts.resetTiles(4, 65535, 65535, 65535));
    EXPECT_EQ(ts.tileCount(), 100);
    // A count of zero is valid, unlike a negative one: the new geometry is taken, 3 x 5 x 1 = 15
    // bytes per tile, with no tiles.
    EXPECT_TRUE(ts.resetTiles(1, 3, 5, 0));
    EXPECT_EQ(ts.tileCount(), 0);
    EXPECT_EQ(ts.tileBytes(), 15u);

    ts.freePixels();
    EXPECT_EQ(ts.pixels(), nullptr);
    EXPECT_EQ(ts.tileCount(), 0);
}


std::vector<uint64_t> stampsOf(const CTileset& ts)
{
    // The stamps are copied out, so a snapshot stays valid while the tileset changes. A null array
    // becomes an empty vector.
    const uint64_t* s = ts.tileStamps();
    return s ? std::vector<uint64_t>(s, s + ts.tileCount()) : std::vector<uint64_t>{};
}

TEST(TilesetChanges, StampsFollowTheirTilesAndChangeOnlyWithTheirPixels)
{
    CTileset ts;
    markTiles(ts);
    const std::vector<uint64_t> before = stampsOf(ts);
    ASSERT_EQ(before.size(), 100u);
    EXPECT_EQ(std::set<uint64_t>(before.begin(), before.end()).size(), 100u);
    uint64_t revision = ts.pixelRevision();

    // Reading changes nothing.
    const CTileset& view = ts;
    // Going through the const reference picks the read-only accessors; the same calls on ts itself
    // would renew stamps.
    EXPECT_NE(view.pixels(), nullptr);
    EXPECT_NE(view.tilePixels(3), nullptr);
    EXPECT_EQ(ts.pixelRevision(), revision);
    EXPECT_EQ(stampsOf(ts), before);

    ts.insertTile(5);
    std::vector<uint64_t> expected = before;
    // Zero is a placeholder for the new stamp, whose value can't be predicted. The same slot in
    // the real list is zeroed before the comparison, after checking that the stamp is new.
    expected.insert(expected.begin() + 5, 0);
    std::vector<uint64_t> now = stampsOf(ts);
    ASSERT_EQ(now.size(), 101u);
    EXPECT_EQ(std::count(before.begin(), before.end(), now[5]), 0) << "the new tile has a new stamp";
    now[5] = 0;
    EXPECT_EQ(now, expected);
    EXPECT_NE(ts.pixelRevision(), revision);
    revision = ts.pixelRevision();

    ts.deleteTile(0);
    now = stampsOf(ts);
    expected.erase(expected.begin());
    // Deleting tile 0 moves the inserted tile from index 5 to 4, so its placeholder moves too.
    now[4] = 0;
    EXPECT_EQ(now, expected);
    EXPECT_NE(ts.pixelRevision(), revision);

    // A paste, transparent or not, and a writable tile renew that tile only;
    // the writable array renews them all.
    CTileBuffer buffer;
    // Tile 9 still has its non-zero marker, so the transparent paste below has pixels to write.
    ts.copyTile(buffer, 9);
    struct Change {
        const char* what;
        void (*apply)(CTileset&, const CTileBuffer&);
        int32_t tile;   // -1: every tile
    };
    const Change changes[] = {
        {"pasteTile", [](CTileset& t, const CTileBuffer& b) { t.pasteTile(b, 20); }, 20},
        {"pasteTileTransparent", [](CTileset& t, const CTileBuffer& b) { t.pasteTileTransparent(b, 30); }, 30},
        {"tilePixels", [](CTileset& t, const CTileBuffer&) { t.tilePixels(40)[0] ^= 1; }, 40},
        {"pixels", [](CTileset& t, const CTileBuffer&) { t.pixels()[0] ^= 1; }, -1},
    };
    for (const Change& c : changes) {
        const std::vector<uint64_t> old = stampsOf(ts);
        const uint64_t oldRevision = ts.pixelRevision();
        c.apply(ts, buffer);
        const std::vector<uint64_t> renewed = stampsOf(ts);
        ASSERT_EQ(renewed.size(), old.size()) << c.what;
        EXPECT_NE(ts.pixelRevision(), oldRevision) << c.what;
        for (size_t i = 0; i < old.size(); ++i) {
            const bool changed = c.tile < 0 || static_cast<int32_t>(i) == c.tile;
            EXPECT_EQ(renewed[i] != old[i], changed) << c.what << ", tile " << i;
            // Differing from the tile's own old stamp is not enough: taking over another tile's
            // stamp would make two different contents look the same.
            if (changed) {
                EXPECT_EQ(std::count(old.begin(), old.end(), renewed[i]), 0) << c.what << ", tile " << i;
            }
        }
    }

    // Another tileset never reuses a stamp or a revision.
    CTileset other;
    const std::vector<uint64_t> mine = stampsOf(ts);
    // Stamps and revisions must be unique across tilesets, so a value remembered from one can't
    // match another by accident.
    for (uint64_t s : stampsOf(other))
        EXPECT_EQ(std::count(mine.begin(), mine.end(), s), 0);
    EXPECT_NE(other.pixelRevision(), ts.pixelRevision());

    const uint64_t last = ts.pixelRevision();
    ts.freePixels();
    EXPECT_EQ(ts.tileStamps(), nullptr);
    // Freeing the pixels counts as a change, so the revision moves on even though no stamps
    // remain.
    EXPECT_NE(ts.pixelRevision(), last);
}

}  // namespace
