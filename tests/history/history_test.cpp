// The undo history against the documents' own files: every kind of change,
// undone, gives back the bytes CMap::save and CTileset::save wrote before
// it, and redone, the bytes after it.
#include "editor/history/edit_history.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "tests/map/map_fixture.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::ScratchDir;

// Documents and the history that watches them, declared in that order so
// the history lets go first.
struct Documents {
    CMap map;
    CTileset tileset;
    CEditHistory history;
};

class HistoryTest : public ::testing::Test {
protected:
    // Also called directly by a test that wants fresh documents for each action. It replaces the
    // old documents and their history as a whole, while the scratch directory stays in use.
    void SetUp() override
    {
        d_ = std::make_unique<Documents>();
        loadFileMap();
        makeTileset();
        // Attached last, so that loading the map and filling the tiles leave no step behind and
        // the history starts empty and unmodified.
        d_->history.attach(d_->map, d_->tileset);
    }

    // A map as a file makes it: three layers, the second smaller in width
    // and taller than the map, obstruction bytes of 2 that the setter never
    // stores, records of every kind.
    void loadFileMap()
    {
        map_fixture::MapPlan plan = map_fixture::samplePlan(3, 12, 9, 7);
        map_fixture::Layer& odd = plan.layers[1];
        odd.width = 8;
        odd.height = 11;
        // 8 * 11 = 88 cells with the values 500 to 587, all different, so a cell restored to the
        // wrong place changes the saved bytes.
        odd.cells.resize(size_t{8} * 11);
        for (size_t i = 0; i < odd.cells.size(); ++i)
            odd.cells[i] = static_cast<uint16_t>(500 + i);
        // Indices 0, 5, 10, 15, 20 and so on. In a map 12 cells wide this puts bytes of 2 into
        // both row 0 and row 1, the rows that the obstruction stroke sets and clears.
        for (size_t i = 0; i < plan.obstruction.size(); i += 5)
            plan.obstruction[i] = 2;
        const std::string name = dir_.file("start.map");
        testing_support::writeBytes(name, map_fixture::buildMapFile(plan));
        ASSERT_TRUE(d_->map.load(name.c_str())) << d_->map.lastError();
        ASSERT_EQ(d_->map.layerCount(), 3);
    }

    void makeTileset()
    {
        ASSERT_TRUE(d_->tileset.resetTiles(4, 4, 4, 6));
        for (int32_t t = 0; t < 6; ++t) {
            uint8_t* p = d_->tileset.tilePixels(t);
            // The sum wraps at 256: tile 5 starts at 200 and is back at 0 at byte 56. Tiles still
            // differ from each other, since their first bytes are 0, 40, 80, 120, 160 and 200.
            for (size_t i = 0; i < d_->tileset.tileBytes(); ++i)
                p[i] = static_cast<uint8_t>(t * 40 + i);
        }
    }

    // Compares through the saved file rather than through getters, so whatever save writes is
    // covered. Saving does not mark the history as saved; that takes a call to markSaved.
    std::vector<uint8_t> mapBytes()
    {
        const std::string name = dir_.file("probe.map");
        EXPECT_TRUE(d_->map.save(name.c_str()));
        return testing_support::readBytes(name);
    }

    std::vector<uint8_t> tilesetBytes()
    {
        const std::string name = dir_.file("probe.tix");
        EXPECT_TRUE(d_->tileset.save(name));
        return testing_support::readBytes(name);
    }

    // The defaulted comparison covers both documents, so an undo of a map change that disturbed
    // the tileset is noticed too.
    struct Snapshot {
        std::vector<uint8_t> map, tileset;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() { return {mapBytes(), tilesetBytes()}; }

    // For tests that care about success alone; the mask of changed parts is dropped. The test that
    // runs each action by itself calls the history directly to look at the mask.
    bool undo()
    {
        uint32_t changed = 0;
        return d_->history.undo(changed);
    }
    bool redo()
    {
        uint32_t changed = 0;
        return d_->history.redo(changed);
    }

    ScratchDir dir_;
    std::unique_ptr<Documents> d_;
};

CTileBuffer patternTile(int32_t side, uint8_t seed)
{
    CTileBuffer b;
    b.reset(side, side, 4);
    // Bytes 0, 3, 6 and so on are 0 and the others count up from the seed, so seed 9 begins 0, 10,
    // 11, 0, 13. Tiles with different seeds therefore differ in their non-zero bytes.
    for (size_t i = 0; i < b.byteCount(); ++i)
        b.pixels()[i] = (i % 3 == 0) ? 0 : static_cast<uint8_t>(seed + i);
    return b;
}

// One kind of edit together with the change bits its undo must report. The bits are a minimum: the
// test masks the result, so further bits do not fail it.
struct ActionCase {
    const char* name;
    uint32_t expectChanged;
    std::function<void(CMap&, CTileset&)> act;
};

const ActionCase kActions[] = {
    {"paint stroke, cells touched twice and one painted back", kChangeCells,
     [](CMap& m, CTileset&) {
         for (int32_t x = 0; x < 12; ++x)
             m.setTile(x, 3, 0, 77);
         // This cell already became 77 in the loop. Undo has to return the value from before the
         // stroke, not 77, although the cell was written twice.
         m.setTile(4, 3, 0, 78);
         m.setTile(5, 3, 0, m.tileAt(5, 2, 0));  // the first old value must survive
         const uint16_t was = m.tileAt(6, 4, 2);
         m.setTile(6, 4, 2, 1234);
         m.setTile(6, 4, 2, was);                // back to where it was: nothing to keep
         m.setTile(7, 10, 1, 9);                 // below the map, inside the taller layer
     }},
    {"stamp of one layer", kChangeCells,
     [](CMap& m, CTileset&) {
         CLayerClipboard clip;
         // Copies from layer 2 and pastes into layer 0, so the overwritten values come from a
         // different layer than the new ones.
         m.copyRect(clip, 0, 0, 4, 3, 2);
         m.paste(clip, 6, 5, 0);
     }},
    {"stamp of the visible layers, dragged over itself", kChangeCells,
     [](CMap& m, CTileset&) {
         CLayerClipboard clip;
         m.copyRectVisible(clip, 1, 1, 6, 5);
         // Five pastes at (3, 1) to (7, 5), each overlapping the one before. As they form one
         // step, undo must bring back the cells as they were before the first paste.
         for (int32_t x = 3; x < 8; ++x)
             m.paste(clip, x, x - 2, 0);
     }},
    {"obstruction stroke over bytes of 2, set and cleared", kChangeCells,
     [](CMap& m, CTileset&) {
         for (int32_t x = 0; x < 12; ++x) {
             // Undo must bring back the bytes of 2. The setter does not store that value, so
             // putting the old state back through it would leave different bytes in the saved
             // file.
             m.setObstructed(x, 0, 1);
             m.setObstructed(x, 1, 0);
         }
     }},
    {"zone stroke", kChangeCells,
     [](CMap& m, CTileset&) {
         for (int32_t y = 0; y < 9; ++y)
             m.setZone(y, y, 4);
     }},
    {"entity created and given properties", kChangeRecords,
     [](CMap& m, CTileset&) {
         // The new record is created and then edited inside one step, so a single undo has to
         // remove it entirely rather than just clear its properties.
         const int32_t e = m.addEntity(5, 6);
         EntityInfo info{};
         m.getEntity(info, e);
         std::strcpy(info.name, "newcomer");
         info.speed = 9;
         m.setEntity(info, e);
     }},
    {"entity edited", kChangeRecords,
     [](CMap& m, CTileset&) {
         EntityInfo info{};
         // Reads the record first and changes two fields, so the other properties pass through the
         // setter with the values they had.
         m.getEntity(info, 1);
         info.movePattern = kMoveWanderRect;
         info.wanderX2 = 40;
         m.setEntity(info, 1);
     }},
    {"entity deleted", kChangeRecords, [](CMap& m, CTileset&) { m.deleteEntity(0); }},
    {"records and texts", kChangeRecords,
     [](CMap& m, CTileset&) {
         ZoneInfo z{};
         std::strcpy(z.description, "swamp");
         z.chance = 9;
         m.setZoneInfo(z, 200);
         m.setChrName("monster.chr", 99);
         m.setMoveScript("U9", 3);
         m.setRenderString("E321");
         m.setMusicName("calm.mod");
         m.setTilesetName("other.tix");
         LayerInfo l{};
         // Starts from the layer's present settings, so the fields not named below keep their
         // values.
         m.getLayerInfo(l, 1);
         l.parallaxDivX = 0;  // stored as 0/1 by the setter
         l.hline = 3;
         m.setLayerInfo(l, 1);
     }},
    {"resize smaller", kChangeMapShape, [](CMap& m, CTileset&) { EXPECT_TRUE(m.resize(5, 4)); }},
    {"resize larger", kChangeMapShape, [](CMap& m, CTileset&) { EXPECT_TRUE(m.resize(20, 15)); }},
    {"resize narrower and taller, then painted", kChangeMapShape | kChangeCells,
     [](CMap& m, CTileset&) {
         // This cell lies outside the 6 by 14 map that follows. Undo must bring back the old shape
         // before the cell can get its old value, so the changes have to be reversed in the
         // opposite order.
         m.setTile(11, 8, 0, 3);
         EXPECT_TRUE(m.resize(6, 14));
         // Row 13 does not exist until the resize has run, so redo has to apply the shape before
         // these cells.
         m.setTile(5, 13, 1, 3);
         m.setObstructed(5, 13, 1);
     }},
    {"layers removed", kChangeMapShape, [](CMap& m, CTileset&) { EXPECT_TRUE(m.setLayerCount(1)); }},
    {"layers added and painted", kChangeMapShape | kChangeCells,
     [](CMap& m, CTileset&) {
         EXPECT_TRUE(m.setLayerCount(5));
         // Layer 4 is the last of the five and exists only once the layer count has been raised,
         // which ties redo to the original order.
         m.setTile(2, 2, 4, 11);
     }},
    {"tile inserted", kChangeTileset, [](CMap&, CTileset& t) { t.insertTile(2); }},
    {"tile appended", kChangeTileset, [](CMap&, CTileset& t) { t.insertTile(t.tileCount()); }},
    {"tile deleted", kChangeTileset, [](CMap&, CTileset& t) { t.deleteTile(1); }},
    {"tile pasted", kChangeTileset, [](CMap&, CTileset& t) { t.pasteTile(patternTile(4, 9), 3); }},
    {"tile pasted transparently", kChangeTileset,
     [](CMap&, CTileset& t) { t.pasteTileTransparent(patternTile(4, 9), 3); }},
    {"tile inserted, pasted, another deleted", kChangeTileset,
     [](CMap&, CTileset& t) {
         t.pasteTile(patternTile(4, 1), 0);
         // Inserting at 1 moves the later tiles up by one, so deleteTile(4) below removes the tile
         // that was number 3 at the start. Reversing these edits in any other order would touch
         // the wrong tiles.
         t.insertTile(1);
         t.pasteTile(patternTile(4, 2), 1);
         t.deleteTile(4);
         // The second paste into tile 0 in this step. Undo must go back past the content of the
         // first paste to the original pixels.
         t.pasteTile(patternTile(4, 3), 0);
     }},
    {"map and tileset in one step", kChangeCells | kChangeRecords | kChangeTileset,
     [](CMap& m, CTileset& t) {
         m.setTile(1, 1, 0, 5);
         m.setMusicName("both.mod");
         t.deleteTile(0);
     }},
};

TEST_F(HistoryTest, EachActionUndoesAndRedoesToTheSavedBytes)
{
    for (const ActionCase& action : kActions) {
        SCOPED_TRACE(action.name);
        // Gives each action the same starting documents and an empty history, so the result does
        // not depend on the order of the table.
        SetUp();
        const Snapshot before = snapshot();
        d_->history.beginStep();
        action.act(d_->map, d_->tileset);
        d_->history.endStep();
        const Snapshot after = snapshot();
        // Guards against an action that does nothing, for which the undo checks below would pass
        // without testing anything.
        ASSERT_NE(before, after);
        // However many setters the action called, beginStep and endStep join them into one step.
        ASSERT_EQ(d_->history.stepCount(), 1u);
        EXPECT_GT(d_->history.bytesHeld(), 0u);

        uint32_t changed = 0;
        ASSERT_TRUE(d_->history.undo(changed));
        EXPECT_EQ(changed & action.expectChanged, action.expectChanged);
        EXPECT_TRUE(snapshot() == before);
        EXPECT_FALSE(d_->history.canUndo());
        // Going forward and back a second time shows that undo and redo do not use up the data
        // they restore.
        ASSERT_TRUE(redo());
        EXPECT_TRUE(snapshot() == after);
        ASSERT_TRUE(undo());
        EXPECT_TRUE(snapshot() == before);
        // Nothing has been marked as saved since the history was attached, so the starting
        // position counts as the unmodified one.
        EXPECT_FALSE(d_->history.modified());
    }
}

TEST_F(HistoryTest, MixedStepsUndoToTheStartAndRedoToTheEnd)
{
    // Holds the start, then one state after the actions that keep the map's shape, then one after
    // each action that changes it.
    std::vector<Snapshot> states{snapshot()};
    size_t changing = 0;
    for (const ActionCase& action : kActions) {
        // Resizes and layer removals would leave later actions nothing to
        // act on; they run after the rest.
        if (action.expectChanged & kChangeMapShape)
            continue;
        const Snapshot before = snapshot();
        {
            // The step ends with the enclosing braces, so the snapshot that follows sees a closed
            // step.
            const CEditStep step(d_->history);
            action.act(d_->map, d_->tileset);
        }
        // A step without a net change is dropped by the history, so only steps that altered the
        // saved bytes may enter the expected count.
        changing += snapshot() == before ? 0 : 1;  // a paste may repeat the one before
    }
    states.push_back(snapshot());
    for (const ActionCase& action : kActions) {
        if (!(action.expectChanged & kChangeMapShape))
            continue;
        {
            const CEditStep step(d_->history);
            action.act(d_->map, d_->tileset);
        }
        states.push_back(snapshot());
    }
    // The first two states are the start and the end of the first loop. The five shape actions
    // make seven states, which leaves 7 - 2 = 5 steps.
    const size_t shapeSteps = states.size() - 2;
    ASSERT_EQ(d_->history.stepCount(), changing + shapeSteps);
    for (size_t k = 0; k < shapeSteps; ++k) {
        ASSERT_TRUE(undo());
        // With seven states, k = 0 must give states[5], the one before the last shape action, and
        // k = 4 must give states[1].
        EXPECT_TRUE(snapshot() == states[states.size() - 2 - k]) << "after undoing shape step " << k;
    }
    while (d_->history.canUndo())
        ASSERT_TRUE(undo());
    EXPECT_TRUE(snapshot() == states.front());
    while (d_->history.canRedo())
        ASSERT_TRUE(redo());
    EXPECT_TRUE(snapshot() == states.back());
}

TEST_F(HistoryTest, ChangesOutsideAStepAreStepsOfTheirOwn)
{
    d_->map.setTile(0, 0, 0, 100);
    d_->map.setTile(1, 0, 0, 101);
    CLayerClipboard clip;
    d_->map.copyRect(clip, 0, 0, 5, 5, 0);
    d_->map.paste(clip, 6, 3, 0);  // many rows, one step
    d_->tileset.pasteTile(patternTile(4, 5), 1);
    d_->tileset.insertTile(0);
    // Two single cells, the paste, the tile paste and the insertion make five. Copying into the
    // clipboard changes nothing and adds no step.
    EXPECT_EQ(d_->history.stepCount(), 5u);
    EXPECT_TRUE(d_->history.mapModified());
    EXPECT_TRUE(d_->history.tilesetModified());
    EXPECT_EQ(d_->map.tileAt(0, 0, 0), 100);
    while (d_->history.canUndo())
        ASSERT_TRUE(undo());
    EXPECT_NE(d_->map.tileAt(0, 0, 0), 100);
    EXPECT_FALSE(d_->history.modified());
}

TEST_F(HistoryTest, StepsThatChangeNothingAreDropped)
{
    // Each entry runs in a step of its own. They cover an empty step, values written over
    // themselves, a change taken back within the step, and calls that the documents do not act on.
    const std::vector<std::function<void()>> noChange = {
        [] {},
        [this] { d_->map.setTile(2, 2, 0, d_->map.tileAt(2, 2, 0)); },
        [this] {
            const uint16_t was = d_->map.tileAt(3, 3, 0);
            // The cell really changes for a moment. The step is dropped because its final value
            // equals the first old one, not because the setter was skipped.
            d_->map.setTile(3, 3, 0, was + 1);
            d_->map.setTile(3, 3, 0, was);
        },
        [this] {
            ZoneInfo z{};
            d_->map.getZoneInfo(z, 1);
            d_->map.setZoneInfo(z, 1);
            const std::string music = d_->map.musicName();
            d_->map.setMusicName(music.c_str());
        },
        [this] { d_->map.setTile(50, 50, 0, 1); },  // outside the map
        [this] { d_->map.setLayerCount(3); },
        [this] { d_->tileset.pasteTile(CTileBuffer{}, 0); },
        [this] {
            CTileBuffer same;
            // Pastes a tile's own pixels back, so the tileset is written to but ends up with the
            // same bytes.
            d_->tileset.copyTile(same, 2);
            d_->tileset.pasteTile(same, 2);
        },
    };
    for (const auto& change : noChange) {
        const CEditStep step(d_->history);
        change();
    }
    EXPECT_EQ(d_->history.stepCount(), 0u);
    EXPECT_FALSE(d_->history.canUndo());
    EXPECT_FALSE(d_->history.modified());
}

TEST_F(HistoryTest, ModifiedFollowsTheSavedPosition)
{
    EXPECT_FALSE(d_->history.modified());
    d_->map.setTile(0, 0, 0, 1);
    EXPECT_TRUE(d_->history.mapModified());
    EXPECT_FALSE(d_->history.tilesetModified());
    // Marks the map alone. The flags of the two documents are kept apart, as the checks after the
    // tileset's insertion show.
    d_->history.markSaved(true, false);
    EXPECT_FALSE(d_->history.mapModified());
    ASSERT_TRUE(undo());
    EXPECT_TRUE(d_->history.mapModified());  // undo after a save
    ASSERT_TRUE(redo());
    EXPECT_FALSE(d_->history.mapModified());

    d_->tileset.insertTile(0);
    EXPECT_TRUE(d_->history.tilesetModified());
    EXPECT_FALSE(d_->history.mapModified());  // the tileset's step is not the map's
    d_->history.markSaved();
    EXPECT_FALSE(d_->history.modified());

    // A save in the redo branch that a new step drops stays out of reach.
    ASSERT_TRUE(undo());
    // Both steps are now undone and the saved position lies ahead, in the redo branch. The new
    // cell change discards that branch, so undoing back to the start does not reach a saved state
    // for either document.
    ASSERT_TRUE(undo());
    d_->map.setTile(0, 0, 0, 2);
    ASSERT_TRUE(undo());
    EXPECT_TRUE(d_->history.mapModified());
    EXPECT_TRUE(d_->history.tilesetModified());
    d_->history.markSaved();
    EXPECT_FALSE(d_->history.modified());

    // Marks both documents as changed without any step behind it. A save of the map alone then
    // clears the map's flag and leaves the tileset's.
    d_->history.markModified();
    EXPECT_TRUE(d_->history.mapModified());
    EXPECT_TRUE(d_->history.tilesetModified());
    d_->history.markSaved(true, false);
    EXPECT_FALSE(d_->history.mapModified());
    EXPECT_TRUE(d_->history.tilesetModified());
}

TEST_F(HistoryTest, ReplacingADocumentEmptiesTheHistoryButKeepsTheOtherOnesChanges)
{
    d_->tileset.pasteTile(patternTile(4, 7), 0);
    d_->map.setTile(0, 0, 0, 9);
    const std::string name = dir_.file("other.map");
    ASSERT_TRUE(d_->map.save(name.c_str()));
    ASSERT_TRUE(d_->map.load(name.c_str()));
    EXPECT_EQ(d_->history.stepCount(), 0u);
    EXPECT_FALSE(d_->history.mapModified());
    // The tile paste can no longer be undone, yet the tileset still differs from its saved state,
    // so its flag has to outlive the emptied history.
    EXPECT_TRUE(d_->history.tilesetModified());

    d_->map.setTile(0, 0, 0, 10);
    // A load that fails leaves the map and its history as they were.
    EXPECT_FALSE(d_->map.load(dir_.file("missing.map").c_str()));
    EXPECT_EQ(d_->history.stepCount(), 1u);

    d_->tileset.makeDefault();
    EXPECT_EQ(d_->history.stepCount(), 0u);
    EXPECT_FALSE(d_->history.tilesetModified());
    // The same rule the other way round: replacing the tileset drops the map's step, but the cell
    // set to 10 remains unsaved.
    EXPECT_TRUE(d_->history.mapModified());
    d_->history.clear();
    EXPECT_FALSE(d_->history.modified());
}

TEST_F(HistoryTest, KeepsEveryStepWithinTheBudgetAndDropsTheOldestBeyondIt)
{
    const std::vector<uint8_t> start = mapBytes();
    for (int32_t i = 0; i < 150; ++i)
        d_->map.setTile(i % 12, i / 12 % 9, 0, static_cast<uint16_t>(1000 + i));
    EXPECT_EQ(d_->history.stepCount(), 150u);
    // The average cost of a step, measured rather than fixed, so that the budget below follows the
    // history's own bookkeeping.
    const size_t perStep = d_->history.bytesHeld() / 150;

    d_->history.markSaved();
    d_->history.setByteBudget(perStep * 40);
    EXPECT_LE(d_->history.stepCount(), 40u);
    // The lower bound allows for steps that cost a little more than the average, while still
    // catching a history that throws away far more than it must.
    EXPECT_GE(d_->history.stepCount(), 30u);
    EXPECT_LE(d_->history.bytesHeld(), perStep * 40);
    while (d_->history.canUndo())
        ASSERT_TRUE(undo());
    EXPECT_NE(mapBytes(), start);  // the oldest steps are gone
    // The save was marked after step 150. With the remaining steps undone, the map is away from
    // that position and counts as changed.
    EXPECT_TRUE(d_->history.mapModified());

    // A step larger than the whole budget is still kept, alone.
    CLayerClipboard clip;
    d_->map.copyRect(clip, 0, 0, 12, 9, 2);
    d_->history.setByteBudget(64);
    d_->map.paste(clip, 0, 0, 0);
    EXPECT_EQ(d_->history.stepCount(), 1u);
    EXPECT_TRUE(d_->history.canUndo());
    // The save was made before steps that are gone: changed until saved.
    ASSERT_TRUE(undo());
    EXPECT_TRUE(d_->history.mapModified());
}

TEST_F(HistoryTest, CellChangesCostAFewBytesEach)
{
    d_->map.initDefaults();
    ASSERT_TRUE(d_->map.resize(300, 300));
    // Drops what the reset and the resize recorded, so that the bytes held afterwards belong to
    // the cell changes alone.
    d_->history.clear();
    {
        const CEditStep step(d_->history);
        for (int32_t i = 0; i < 1000; ++i)
            d_->map.setTile((i * 7) % 300, i / 3, 0, static_cast<uint16_t>(i + 1));
    }
    // At most 16000 bytes. A copy of one 300 by 300 layer of 16-bit cells would take 180000, so
    // keeping whole layers per step would fail here.
    EXPECT_LE(d_->history.bytesHeld(), 1000u * 16);
}

TEST_F(HistoryTest, UndoWaitsForAnOpenStepAndTheListenerHearsEveryChange)
{
    int heard = 0;
    d_->history.setListener([&] { ++heard; });
    d_->map.setTile(0, 0, 0, 1);
    EXPECT_EQ(heard, 1);
    d_->history.beginStep();
    d_->map.setTile(1, 0, 0, 1);
    EXPECT_TRUE(d_->history.inStep());
    // While a step is open, undo is refused rather than closing the step or undoing part of it.
    EXPECT_FALSE(undo());
    d_->history.endStep();
    // The open step adds one notice in total, however many changes it holds; the refused undo adds
    // none.
    EXPECT_EQ(heard, 2);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(redo());
    d_->history.markSaved();
    // Undo, redo and markSaved bring one notice each, from 2 to 5. The redo that follows has
    // nothing to do and stays silent.
    EXPECT_EQ(heard, 5);
    EXPECT_FALSE(redo());
    EXPECT_EQ(heard, 5);
}

}  // namespace
