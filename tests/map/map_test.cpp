/*
 * Checks CMap and CLayerClipboard in memory through their public methods; no map file is read or
 * written here. Each test works on its own map from newMap, which starts as one layer of 100 x 100
 * cells, and many expected numbers rest on that size. A common pattern is to call with an index
 * just outside the valid range and then show that nothing changed. The clipboard tests first
 * shrink the map, so that block edges and cell values are easy to work out by hand.
 */
#include "editor/map/map.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// CMap is large; tests keep it on the heap.
std::unique_ptr<CMap> newMap()
{
    return std::make_unique<CMap>();
}

TEST(MapModel, DefaultMap)
{
    auto map = newMap();
    EXPECT_EQ(map->layerCount(), 1);
    EXPECT_EQ(map->width(), 100);
    EXPECT_EQ(map->height(), 100);
    LayerInfo l{};
    map->getLayerInfo(l, 0);
    EXPECT_EQ(l.parallaxMultX, 1);
    EXPECT_EQ(l.parallaxDivY, 1);
    EXPECT_EQ(l.width, 100);
    EXPECT_STREQ(map->tilesetName(), "untitled.tix");
    EXPECT_STREQ(map->renderString(), "1E");
    EXPECT_STREQ(map->musicName(), "");
    EXPECT_EQ(map->entityCount(), 0);
    // (99, 99) is the last cell, so this also shows that the grids reach the full 100 x 100.
    EXPECT_EQ(map->tileAt(99, 99, 0), 0);
    EXPECT_FALSE(map->isObstructed(99, 99));
    // The three counts start at 1, not 0, although no entry has been filled in.
    EXPECT_EQ(map->countUsedZones(), 1);
    EXPECT_EQ(map->countUsedChrNames(), 1);
    EXPECT_EQ(map->countUsedMoveScripts(), 1);
}

TEST(MapModel, CellAccessorsStayInBounds)
{
    auto map = newMap();
    map->setTile(5, 6, 0, 77);
    EXPECT_EQ(map->tileAt(5, 6, 0), 77);
    // Cells are stored row by row: x 5, y 6 lies at 6 * 100 + 5 = 605.
    EXPECT_EQ(map->layerTiles(0)[6 * 100 + 5], 77);
    // The first two entries have a bad layer, the others a bad coordinate. (100, 0) matters most:
    // its flat index 100 is inside the array but belongs to cell (0, 1), so x and y have to be
    // checked separately.
    const int outside[][3] = {{5, 6, 1}, {5, 6, -1}, {-1, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, -1, 0}};
    for (const auto& c : outside) {
        map->setTile(c[0], c[1], c[2], 9);
        EXPECT_EQ(map->tileAt(c[0], c[1], c[2]), 0) << c[0] << "," << c[1] << " layer " << c[2];
    }
    EXPECT_EQ(map->layerTiles(1), nullptr);

    // Outside the map a cell counts as obstructed but has zone 0, and writes there are dropped.
    const int edges[][2] = {{-1, 0}, {100, 0}, {0, 100}, {0, -1}};
    for (const auto& c : edges) {
        EXPECT_TRUE(map->isObstructed(c[0], c[1]));
        EXPECT_EQ(map->zoneAt(c[0], c[1]), 0);
        map->setObstructed(c[0], c[1], 1);
        map->setZone(c[0], c[1], 5);
    }
    // Counting whole grids catches a stray write that landed in some other cell, such as (100, 0)
    // ending up in (0, 1).
    EXPECT_EQ(std::count(map->zoneGrid(), map->zoneGrid() + 10000, 0), 10000);
    EXPECT_EQ(std::count(map->obstructionGrid(), map->obstructionGrid() + 10000, 0), 10000);

    map->setObstructed(3, 3, 1);
    EXPECT_TRUE(map->isObstructed(3, 3));
    map->setObstructed(3, 3, 2);  // only 1 obstructs
    EXPECT_FALSE(map->isObstructed(3, 3));
    map->setZone(4, 4, 255);
    EXPECT_EQ(map->zoneAt(4, 4), 255);
}

// The map has one layer, so flag 1 cannot be switched on, while flag 8 can although no layer has
// that number. 9 and -1 are outside the flags and read as false.
TEST(MapModel, VisibilityFlagsFollowLayerCount)
{
    auto map = newMap();
    map->setVisible(0, true);
    map->setVisible(1, true);  // layer 1 does not exist
    map->setVisible(8, true);
    map->setVisible(9, true);
    EXPECT_TRUE(map->isVisible(0));
    EXPECT_FALSE(map->isVisible(1));
    EXPECT_TRUE(map->isVisible(8));
    EXPECT_FALSE(map->isVisible(9));
    EXPECT_FALSE(map->isVisible(-1));
}

// A divisor of 0 turns its pair into 0 / 1, so 3 / 0 reads back as 0 / 1 while 2 / 5 is kept. The
// two axes are handled independently.
TEST(MapModel, LayerInfoDivisorRuleAndBounds)
{
    auto map = newMap();
    LayerInfo in{};
    in.parallaxMultX = 3;
    in.parallaxDivX = 0;
    in.parallaxMultY = 2;
    in.parallaxDivY = 5;
    in.transMode = 2;
    in.hline = 7;
    in.width = 5;  // the size follows the tile array, not the record
    map->setLayerInfo(in, 0);
    LayerInfo out{};
    map->getLayerInfo(out, 0);
    EXPECT_EQ(out.parallaxMultX, 0);
    EXPECT_EQ(out.parallaxDivX, 1);
    EXPECT_EQ(out.parallaxMultY, 2);
    EXPECT_EQ(out.parallaxDivY, 5);
    EXPECT_EQ(out.transMode, 2);
    EXPECT_EQ(out.hline, 7);
    EXPECT_EQ(out.width, 100);

    // Layer 1 does not exist, so the getter must leave the caller's record alone; 42 is there to
    // reveal a write. The second read shows that setLayerInfo did not create the layer either,
    // since in.hline is 7.
    LayerInfo untouched{};
    untouched.hline = 42;
    map->getLayerInfo(untouched, 1);
    EXPECT_EQ(untouched.hline, 42);
    map->setLayerInfo(in, 1);
    map->getLayerInfo(untouched, 1);
    EXPECT_EQ(untouched.hline, 42);
}

// Each text keeps one byte for the terminating zero, so 300 characters are cut to 59, 19 or 199.
// Index 99 is the last chr name; 100 gives a null pointer, not an empty string.
TEST(MapModel, TextsAreCutToTheirFields)
{
    auto map = newMap();
    const std::string longText(300, 'x');
    map->setTilesetName(longText.c_str());
    map->setMusicName(longText.c_str());
    map->setRenderString(longText.c_str());
    map->setChrName(longText.c_str(), 99);
    map->setMoveScript(longText.c_str(), 0);
    EXPECT_EQ(std::strlen(map->tilesetName()), 59u);
    EXPECT_EQ(std::strlen(map->musicName()), 59u);
    EXPECT_EQ(std::strlen(map->renderString()), 19u);
    EXPECT_EQ(std::strlen(map->chrName(99)), 59u);
    EXPECT_EQ(std::strlen(map->moveScript(0)), 199u);
    EXPECT_EQ(map->chrName(100), nullptr);
    EXPECT_EQ(map->moveScript(-1), nullptr);
    map->setChrName("x", 100);  // ignored
}

// The count is the highest used index plus one, not the number of filled entries: with names at 0
// and 57 it is 58. Gaps are included because entries are referred to by index.
TEST(MapModel, UsedEntryCounts)
{
    auto map = newMap();
    map->setChrName("a.chr", 0);
    EXPECT_EQ(map->countUsedChrNames(), 1);
    map->setChrName("b.chr", 57);
    EXPECT_EQ(map->countUsedChrNames(), 58);
    map->setMoveScript("L1R1", 99);
    EXPECT_EQ(map->countUsedMoveScripts(), 100);

    ZoneInfo z{};
    z.entityScript = 1;  // any one number puts a record in use
    map->setZoneInfo(z, 254);
    EXPECT_EQ(map->countUsedZones(), 255);
    // Storing an empty record frees the entry again. The count can then fall to 4, set by record
    // 3, which is in use through its description alone.
    map->setZoneInfo(ZoneInfo{}, 254);
    std::strcpy(z.description, "door");
    z.entityScript = 0;
    map->setZoneInfo(z, 3);
    EXPECT_EQ(map->countUsedZones(), 4);

    // 254 is the last zone record, so reading 255 leaves out as it was.
    ZoneInfo out{};
    out.chance = 99;
    map->getZoneInfo(out, 255);
    EXPECT_EQ(out.chance, 99);
    map->getZoneInfo(out, 3);
    EXPECT_STREQ(out.description, "door");
}

TEST(MapModel, EntitiesAddDeleteAndFind)
{
    auto map = newMap();
    EXPECT_EQ(map->addEntity(3, 7), 0);
    EntityInfo e{};
    map->getEntity(e, 0);
    // The byte-wise comparison also covers the fields not named here: a new entity is zero except
    // for its position and a speed of 4.
    EntityInfo expected{};
    expected.tileX = 3;
    expected.tileY = 7;
    expected.speed = 4;
    EXPECT_EQ(std::memcmp(&e, &expected, sizeof e), 0);

    // Two entities may share a cell; entityAt then returns the lower index.
    EXPECT_EQ(map->addEntity(3, 7), 1);
    EXPECT_EQ(map->addEntity(9, 9), 2);
    EXPECT_EQ(map->entityAt(3, 7), 0);
    EXPECT_EQ(map->entityAt(1, 1), -1);

    // Deleting closes the gap: the entity at (9, 9) moves from index 2 to 1, so indices held by a
    // caller no longer match after a delete.
    map->deleteEntity(0);
    EXPECT_EQ(map->entityCount(), 2);
    map->getEntity(e, 1);
    EXPECT_EQ(e.tileX, 9);
    map->deleteEntity(2);  // out of range: nothing
    map->deleteEntity(-1);
    EXPECT_EQ(map->entityCount(), 2);
    // The record that was last is cleared: adding again gives a fresh one.
    map->addEntity(0x12345, 1);
    map->getEntity(e, 2);
    EXPECT_EQ(e.tileX, 0x2345);  // kept to 16 bits
    EXPECT_EQ(e.name[0], '\0');

    // Index 3 equals the count, one past the last entity. setEntity ignores it as well and does
    // not append.
    EntityInfo untouched{};
    untouched.speed = 77;
    map->getEntity(untouched, 3);
    EXPECT_EQ(untouched.speed, 77);
    map->setEntity(untouched, 3);
    EXPECT_EQ(map->entityCount(), 3);
}

// The limit of 255 matches the single byte that holds the entity count in the file. The refused
// call returns -1 and must not overwrite the last record, hence the copies of entity 254 taken
// before and after.
TEST(MapModel, AddEntityRefusesTheTwoHundredFiftySixth)
{
    auto map = newMap();
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(map->addEntity(i, 0), i);
    EntityInfo last{};
    map->getEntity(last, 254);
    EXPECT_EQ(map->addEntity(1, 1), -1);
    EXPECT_EQ(map->entityCount(), 255);
    EntityInfo after{};
    map->getEntity(after, 254);
    EXPECT_EQ(std::memcmp(&last, &after, sizeof last), 0);
}

TEST(MapModel, ResizeKeepsTheCommonArea)
{
    auto map = newMap();
    map->setTile(10, 10, 0, 1);
    map->setTile(60, 10, 0, 2);
    map->setTile(10, 90, 0, 3);
    map->setObstructed(60, 10, 1);
    map->setZone(10, 90, 4);
    map->addEntity(80, 80);

    // Narrower and taller at once, so the row length changes: (10, 90) moves from index 9010 to
    // 4510. The cells must therefore be copied row by row, not as one block.
    map->resize(50, 200);
    EXPECT_EQ(map->width(), 50);
    EXPECT_EQ(map->height(), 200);
    LayerInfo l{};
    map->getLayerInfo(l, 0);
    EXPECT_EQ(l.width, 50);
    EXPECT_EQ(l.height, 200);
    EXPECT_EQ(map->tileAt(10, 10, 0), 1);
    EXPECT_EQ(map->tileAt(10, 90, 0), 3);
    EXPECT_EQ(map->zoneAt(10, 90), 4);
    EXPECT_EQ(map->tileAt(10, 150, 0), 0);
    EXPECT_EQ(map->entityCount(), 1);  // entities outside stay

    // Growing back does not restore what the narrower size cut off, so a resize loses data for
    // good.
    map->resize(100, 100);
    EXPECT_EQ(map->tileAt(60, 10, 0), 0);  // columns 50..99 come back empty
    EXPECT_FALSE(map->isObstructed(60, 10));
    EXPECT_EQ(map->tileAt(10, 90, 0), 3);

    map->resize(0, -4);  // the map keeps at least one cell
    EXPECT_EQ(map->width(), 1);
    EXPECT_EQ(map->height(), 1);
    EXPECT_EQ(map->tileAt(0, 0, 0), 0);
}

// The estimate is 14 bytes a cell: 2 for each of the six layers and 2 more. resize is not asked
// for a result here; a refusal shows in the old size and tiles still being there.
TEST(MapModel, ResizeBeyondTheMachinesMemoryIsRefusedUpFront)
{
    // Six layers of 65535 x 65535 cells need about 60 GB; a machine with that
    // much memory would really allocate it, so the case only runs below.
    const uint64_t needed = uint64_t{65535} * 65535 * (2 + 2 * 6);
    const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    if (physical >= needed)
        GTEST_SKIP() << "this machine could hold the map";
    auto map = newMap();
    ASSERT_TRUE(map->setLayerCount(6));
    // The tile is in the last layer, so a resize that gave up partway through the layers would be
    // noticed.
    map->setTile(3, 4, 5, 77);
    map->resize(65535, 65535);
    EXPECT_EQ(map->width(), 100);
    EXPECT_EQ(map->height(), 100);
    EXPECT_EQ(map->tileAt(3, 4, 5), 77);
}

// The count must be between 1 and 6: 0 and 7 are refused. New layers take the current 7 x 5 size,
// a divisor of 1 and a set visibility flag.
TEST(MapModel, SetLayerCountAddsEmptyLayersOfTheMapSize)
{
    auto map = newMap();
    map->resize(7, 5);
    EXPECT_FALSE(map->setLayerCount(0));
    EXPECT_FALSE(map->setLayerCount(7));
    ASSERT_TRUE(map->setLayerCount(3));
    EXPECT_EQ(map->layerCount(), 3);
    LayerInfo l{};
    map->getLayerInfo(l, 2);
    EXPECT_EQ(l.width, 7);
    EXPECT_EQ(l.height, 5);
    EXPECT_EQ(l.parallaxDivX, 1);
    EXPECT_TRUE(map->isVisible(2));
    map->setTile(6, 4, 2, 11);
    EXPECT_EQ(map->tileAt(6, 4, 2), 11);
    // Lowering the count drops the layer's tiles: reads give 0 and layerTiles gives null, so a
    // pointer fetched earlier must not be used afterwards.
    ASSERT_TRUE(map->setLayerCount(2));
    EXPECT_EQ(map->tileAt(6, 4, 2), 0);
    EXPECT_EQ(map->layerTiles(2), nullptr);
    map->initDefaults();  // back to one layer
    EXPECT_EQ(map->layerCount(), 1);
    EXPECT_EQ(map->layerTiles(1), nullptr);
}

// initDefaults resets size, layers and tiles but leaves entities and chr names, so it does not by
// itself make a map empty.
TEST(MapModel, InitDefaultsKeepsRecordsAndEntities)
{
    auto map = newMap();
    map->addEntity(1, 2);
    map->setChrName("hero.chr", 0);
    map->resize(20, 30);
    map->setTile(1, 1, 0, 5);
    map->initDefaults();
    EXPECT_EQ(map->entityCount(), 1);
    EXPECT_STREQ(map->chrName(0), "hero.chr");
    EXPECT_EQ(map->width(), 100);
    EXPECT_EQ(map->tileAt(1, 1, 0), 0);
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { map->resize(10, 10); }
    std::unique_ptr<CMap> map = newMap();
    CLayerClipboard clip;
};

TEST_F(ClipboardTest, CopyRectClipsToTheMapAndIgnoresNegativeStarts)
{
    // Each cell holds 10 * y + x + 1, which is unique and not 0, so a copied value names its
    // source: 89 is (8, 8) and 90 is (9, 8). The end coordinates are exclusive, so rows 8 to 9
    // make a block of height 1.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            map->setTile(x, y, 0, static_cast<uint16_t>(10 * y + x + 1));
    map->copyRect(clip, 8, 8, 20, 9, 0);  // x1 beyond the width: up to the edge
    EXPECT_EQ(clip.blockWidth(), 2);
    EXPECT_EQ(clip.blockHeight(), 1);
    ASSERT_TRUE(clip.present(0));
    EXPECT_FALSE(clip.allLayers());
    EXPECT_EQ(clip.block(0)[0], 89);
    EXPECT_EQ(clip.block(0)[1], 90);

    // A start below 0 is refused outright, whereas an end beyond the edge is clipped.
    map->copyRect(clip, -1, 0, 3, 3, 0);  // refused: keeps the content
    EXPECT_EQ(clip.blockWidth(), 2);
    map->copyRect(clip, 3, 3, 3, 5, 0);  // empty
    EXPECT_EQ(clip.blockWidth(), 2);
    EXPECT_EQ(clip.block(0)[0], 89);
}

TEST_F(ClipboardTest, PasteOfOneLayerWritesZerosAndClipsAtEdges)
{
    // The zeros are copied before the map is filled with 7, so each 0 seen later was written by a
    // paste. At (8, 9) just two cells of the 3 x 2 block fit.
    map->copyRect(clip, 0, 0, 3, 2, 0);  // all zeros
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            map->setTile(x, y, 0, 7);
    map->paste(clip, 8, 9, 0);
    EXPECT_EQ(map->tileAt(8, 9, 0), 0);
    EXPECT_EQ(map->tileAt(9, 9, 0), 0);
    EXPECT_EQ(map->tileAt(7, 9, 0), 7);
    EXPECT_EQ(map->tileAt(8, 8, 0), 7);
    map->paste(clip, -1, 0, 0);
    EXPECT_EQ(map->tileAt(0, 0, 0), 7);
    // The clipboard is unchanged and pastes again.
    map->paste(clip, 0, 0, 0);
    EXPECT_EQ(map->tileAt(2, 1, 0), 0);
    EXPECT_EQ(map->tileAt(3, 1, 0), 7);
}

TEST(Clipboard, CopyVisibleSkipsHiddenLayersAndPastesZeroAsClear)
{
    // Maps of several layers come from files; the file tests cover them.
    auto map = newMap();
    map->resize(4, 4);
    map->setTile(0, 0, 0, 5);
    // The flag must be set before the copy, which takes visible layers alone. The block then holds
    // 5 and 0.
    map->setVisible(0, true);
    CLayerClipboard clip;
    map->copyRectVisible(clip, 0, 0, 2, 1);
    EXPECT_TRUE(clip.allLayers());
    EXPECT_TRUE(clip.present(0));
    EXPECT_FALSE(clip.present(1));

    // Both cells get 9 so that the paste can be told apart: 5 replaces the first, and the 0 leaves
    // the second. A block copied from a single layer would have written the 0.
    map->setTile(0, 3, 0, 9);
    map->setTile(1, 3, 0, 9);
    map->paste(clip, 0, 3, 0);
    EXPECT_EQ(map->tileAt(0, 3, 0), 5);
    EXPECT_EQ(map->tileAt(1, 3, 0), 9);  // a 0 in the block leaves the cell

    map->setVisible(0, false);
    map->copyRectVisible(clip, 0, 0, 2, 1);
    EXPECT_FALSE(clip.present(0));
    clip.clear();
    EXPECT_EQ(clip.blockWidth(), 2);  // clearing keeps the size
}

}  // namespace
