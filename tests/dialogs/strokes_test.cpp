// Strokes of the map tools through real mouse messages that arrive far
// apart, as they do when the hand moves fast: every cell on the line between
// two messages gets the tool, and the stroke stays one step.
#include "editor/core/commands.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/messages.h"

#include <set>
#include <utility>
#include <vector>

namespace {

namespace automation = winsys::automation;
using automation::MouseAction;
using automation::MouseButton;
using winsys::MK_CONTROL;
using winsys::MK_LBUTTON;
using winsys::MK_RBUTTON;
using Cell = std::pair<int32_t, int32_t>;

// The paths below rely on this size: columns run from 0 to 23 and rows from 0 to 19, so a stroke
// to column 27 leaves the map.
constexpr int32_t kMapW = 24;
constexpr int32_t kMapH = 20;

class StrokesTest : public editor_test::EditorTest {
protected:
    // The driver is installed before the editor starts, and tile sizes are read only after it has
    // started. Scroll 0 lets stroke() turn a cell into pixels without an offset.
    void SetUp() override
    {
        EditorTest::SetUp();
        editor_test::installDriver();
        ASSERT_TRUE(start());
        tileW = editor->tileset.tileWidth();
        tileH = editor->tileset.tileHeight();
        ASSERT_GT(tileW, 0);
        ASSERT_TRUE(editor->map.resize(kMapW, kMapH));
        editor->setScroll(0, 0);
        pump();
    }

    // Press on the first cell, one move to each further cell, release on the
    // last: a message per listed cell and none between.
    void stroke(MouseButton button, const std::vector<Cell>& cells, uint32_t mods = 0)
    {
        const uint32_t held = (button == MouseButton::LEFT ? MK_LBUTTON : MK_RBUTTON) | mods;
        // ASSERT_TRUE returns from the function it stands in, which here is the lambda: a failed
        // message ends that one call, not the whole stroke.
        auto at = [&](MouseAction action, MouseButton b, const Cell& c, uint32_t keys) {
            ASSERT_TRUE(automation::mouseInput(editor->hwndMain, action, b,
                                               editor->viewLeft + c.first * tileW + tileW / 2,
                                               editor->viewTop + c.second * tileH + tileH / 2, keys));
            pump();
        };
        at(MouseAction::PRESS, button, cells.front(), held);
        for (size_t i = 1; i < cells.size(); ++i)
            at(MouseAction::MOVE, MouseButton::NONE, cells[i], held);
        // The button is already up when its release arrives, so only the modifiers remain in the
        // key state.
        at(MouseAction::RELEASE, button, cells.back(), mods);
    }

    int32_t tileW = 0;
    int32_t tileH = 0;
};

// What a tool leaves in a cell it reached, and what every other cell holds.
struct Plane {
    const char* name;
    // An edit mode. Values other than the obstruction and zone modes are used as a tile layer
    // number, so 0 paints on layer 0.
    int32_t mode;
    MouseButton button;
    uint16_t before;
    uint16_t after;
};

// Reads the three kinds of plane as one type, so that one loop can check every tool. Obstructions
// are reduced to 0 or 1 to match the table of planes.
uint16_t planeValue(const CMap& map, int32_t mode, int32_t x, int32_t y)
{
    if (mode == kModeObstructions)
        return map.isObstructed(x, y) ? 1 : 0;
    if (mode == kModeZones)
        return map.zoneAt(x, y);
    return map.tileAt(x, y, mode);
}

// Writes to the map directly, not through the tools, and so resets the whole plane before each
// path.
void fillPlane(CMap& map, int32_t mode, uint16_t value)
{
    for (int32_t y = 0; y < kMapH; ++y)
        for (int32_t x = 0; x < kMapW; ++x) {
            if (mode == kModeObstructions)
                map.setObstructed(x, y, static_cast<uint8_t>(value));
            else if (mode == kModeZones)
                map.setZone(x, y, static_cast<uint8_t>(value));
            else
                map.setTile(x, y, mode, value);
        }
}

TEST_F(StrokesTest, EveryCellOnTheLineBetweenTwoMessagesGetsTheTool)
{
    struct Path {
        std::vector<Cell> messages;
        std::set<Cell> reached;
    };
    // The line takes one step for each cell along its longer axis and rounds the other one. From
    // (0,0) to (6,2) the row is x/3 rounded: x=1 gives 0.33 and row 0, x=2 gives 0.67 and row 1,
    // x=5 gives 1.67 and row 2.
    const Path paths[] = {
        {{{1, 1}, {8, 1}}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
        {{{9, 9}, {3, 3}}, {{9, 9}, {8, 8}, {7, 7}, {6, 6}, {5, 5}, {4, 4}, {3, 3}}},
        {{{0, 0}, {6, 2}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {{{5, 7}, {3, 1}}, {{5, 7}, {5, 6}, {4, 5}, {4, 4}, {4, 3}, {3, 2}, {3, 1}}},
        {{{2, 12}, {6, 12}, {6, 15}}, {{2, 12}, {3, 12}, {4, 12}, {5, 12}, {6, 12}, {6, 13}, {6, 14}, {6, 15}}},
        // Past the right edge: the cells inside the map.
        {{{20, 5}, {27, 5}}, {{20, 5}, {21, 5}, {22, 5}, {23, 5}}},
        {{{11, 4}}, {{11, 4}}},
    };
    // The two values of a plane must differ, or reached cells could not be told from the rest. The
    // clearing tools therefore start from a nonzero fill.
    const Plane planes[] = {
        {"paint", 0, MouseButton::LEFT, 3, 9},
        {"obstruct", kModeObstructions, MouseButton::LEFT, 0, 1},
        {"clear obstructions", kModeObstructions, MouseButton::RIGHT, 1, 0},
        {"zone", kModeZones, MouseButton::LEFT, 2, 5},
        {"clear zones", kModeZones, MouseButton::RIGHT, 7, 0},
    };
    // These two must equal the after values of the "paint" and "zone" planes above.
    editor->leftTile = 9;
    editor->currentZone = 5;
    for (const Plane& plane : planes) {
        command(CMD_EDIT_MODE_FIRST + plane.mode);
        for (const Path& path : paths) {
            fillPlane(editor->map, plane.mode, plane.before);
            stroke(plane.button, path.messages);
            std::set<Cell> got;
            for (int32_t y = 0; y < kMapH; ++y)
                for (int32_t x = 0; x < kMapW; ++x) {
                    const uint16_t v = planeValue(editor->map, plane.mode, x, y);
                    // A cell holds either the tool's value or the fill. Anything else is reported
                    // with its position, so a stray write of a third value does not pass unseen.
                    if (v == plane.after)
                        got.insert({x, y});
                    else
                        EXPECT_EQ(v, plane.before) << plane.name << " at " << x << "," << y;
                }
            EXPECT_EQ(got, path.reached) << plane.name << " from " << path.messages.front().first << ","
                                         << path.messages.front().second;
        }
    }
}

TEST_F(StrokesTest, AStampRepeatsAtEveryCellThePointerPasses)
{
    editor->map.setTile(10, 10, 0, 5);
    editor->map.setTile(11, 10, 0, 6);
    // Ctrl with the left button copies, giving a stamp two cells wide and one high that holds 5
    // and 6.
    stroke(MouseButton::LEFT, {{10, 10}, {11, 10}}, MK_CONTROL);
    ASSERT_EQ(editor->clipboard.blockWidth(), 2);

    // Along a row each stamp covers the last one's first cell.
    stroke(MouseButton::RIGHT, {{0, 3}, {4, 3}});
    std::vector<uint16_t> row;
    for (int32_t x = 0; x < 7; ++x)
        row.push_back(editor->map.tileAt(x, 3, 0));
    // The stamps at x=0 to 4 each write 5 at x and 6 at x+1. The next one turns that 6 into 5, so
    // only the last 6, at x=5, survives, and x=6 is never touched.
    EXPECT_EQ(row, (std::vector<uint16_t>{5, 5, 5, 5, 5, 6, 0}));

    // Down a diagonal every cell passed has the stamp's corner.
    stroke(MouseButton::RIGHT, {{0, 6}, {3, 9}});
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(editor->map.tileAt(i, 6 + i, 0), 5) << i;
        EXPECT_EQ(editor->map.tileAt(i + 1, 6 + i, 0), 6) << i;
    }
    // The second stamp starts at (1,7), so the cell to its left keeps its 0.
    EXPECT_EQ(editor->map.tileAt(0, 7, 0), 0);
}

TEST_F(StrokesTest, UndoOfAStrokeRestoresEveryCellItReached)
{
    // Numbers the cells from 100 to 579 with no repeats, so a tile put back in the wrong place
    // shows up. None of them equals the painted tile 1.
    for (int32_t y = 0; y < kMapH; ++y)
        for (int32_t x = 0; x < kMapW; ++x)
            editor->map.setTile(x, y, 0, static_cast<uint16_t>(100 + y * kMapW + x));
    editor->history.clear();
    const uint16_t* cells = editor->map.layerTiles(0);
    // A copy of the tiles, while cells still points into the layer. It is read again after the
    // undo, which holds only as long as the layer keeps the same buffer.
    const std::vector<uint16_t> before(cells, cells + kMapW * kMapH);

    editor->leftTile = 1;
    stroke(MouseButton::LEFT, {{0, 0}, {15, 4}, {2, 18}, {22, 18}});
    // Neither this cell nor (12,18) was named in a message. At x=8 the first leg is at 8*4/15 =
    // 2.13, which rounds to row 2.
    EXPECT_EQ(editor->map.tileAt(8, 2, 0), 1);
    EXPECT_EQ(editor->map.tileAt(12, 18, 0), 1);
    EXPECT_EQ(editor->history.stepCount(), 1u);

    key('Z', MK_CONTROL);
    EXPECT_EQ(std::vector<uint16_t>(cells, cells + kMapW * kMapH), before);
    // Undoing the only step since history.clear() also brings the map back to its unmodified
    // state.
    EXPECT_FALSE(editor->history.mapModified());
}

}  // namespace
