// The map tools through the real editor and real mouse messages: the tool
// choice from the menu keys and the tool bar, Fill and Rectangle on every
// kind of plane, each use one step whose undo and redo give the map file's
// bytes before and after it; Replace Tile; the tile selector's inserts and
// deletes keeping the map's pictures; the grid and the layer highlight.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/map/map_tools.h"
#include "editor/resources/resources.h"
#include "editor/resources/tileset_resource_ids.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using automation::MouseAction;
using automation::MouseButton;
using winsys::MK_LBUTTON;
using winsys::MK_RBUTTON;

// Checks the map tools by sending mouse and key messages to a running editor and comparing cells,
// pixels and saved map bytes. Cells are turned into client points that allow for the scroll and
// the edited layer's parallax, then a drag is played over them. Tests prepare the map directly,
// clear the history and only then use a tool, so the step count covers that use alone. The
// selector tests build on the same fixture with coloured tiles and compare the painted view before
// and after renumbering. The last test starts the editor itself, because its option file must
// exist first.
constexpr int32_t kSide = 16;  // the new tileset's tiles
constexpr int32_t kMapW = 48;  // wider than the view, so that it scrolls
// The map has 48 * 30 = 1440 cells, from which the cell counts below are worked out.
constexpr int32_t kMapH = 30;

// Holds a column and row, but also a client point or a scroll position in pixels, depending on
// where it is used.
struct Cell {
    int32_t x;
    int32_t y;
};

class MapToolsEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
        ASSERT_TRUE(editor->map.resize(kMapW, kMapH));
        ASSERT_TRUE(editor->map.setLayerCount(3));
        // Layer 3 moves at half the scroll.
        LayerInfo info{};
        // The record is read first so that only the horizontal parallax changes and the other
        // fields keep their values.
        editor->map.getLayerInfo(info, 2);
        info.parallaxMultX = 1;
        info.parallaxDivX = 2;
        editor->map.setLayerInfo(info, 2);
        editor->setScroll(0, 0);
        // Resizing and adding layers belong to the setup, so the tests start with no steps.
        editor->history.clear();
    }
    void TearDown() override
    {
        // Some tests' callbacks refer to local variables that are gone by now, so the callback
        // must not stay set.
        automation::setDialogCallback(nullptr);
        EditorTest::TearDown();
    }

    std::vector<uint8_t> mapBytes()
    {
        // The bytes are those of a complete save, so a change to anything the map file holds is
        // noticed, not just to the cells a test probes. The same scratch file is overwritten on
        // each call.
        EXPECT_TRUE(editor->map.save(scratch.file("probe.map").c_str()));
        return testing_support::readBytes(scratch.file("probe.map"));
    }

    // The client point over the middle of a cell of the edited plane, with
    // the plane's parallax.
    Cell pointOf(Cell cell) const
    {
        // Obstructions, zones and the other modes that are not layers move with the full scroll.
        int32_t offsetX = editor->scrollX;
        if (editor->editMode >= 0 && editor->editMode < MaxLayers) {
            LayerInfo info{};
            editor->map.getLayerInfo(info, editor->editMode);
            // Whole-number division: at scroll 64 and parallax 1/2 the layer has moved 32 pixels,
            // two tiles, so its cell 2 starts at the view's left edge. Vertical parallax is not
            // applied, so a layer that has one would need it added here.
            offsetX = editor->scrollX * info.parallaxMultX / info.parallaxDivX;
        }
        return {editor->viewLeft + cell.x * kSide - offsetX + kSide / 2,
                editor->viewTop + cell.y * kSide - editor->scrollY + kSide / 2};
    }

    // A press on the first cell, moves over the others, the release on the last.
    void drag(const std::vector<Cell>& cells, bool left)
    {
        const MouseButton button = left ? MouseButton::LEFT : MouseButton::RIGHT;
        const uint32_t held = left ? MK_LBUTTON : MK_RBUTTON;
        const Cell first = pointOf(cells.front());
        automation::mouseInput(editor->hwndMain, MouseAction::PRESS, button, first.x, first.y, held);
        // With a single cell there are no moves, just a press and a release at the same point.
        for (size_t i = 1; i < cells.size(); ++i) {
            const Cell p = pointOf(cells[i]);
            automation::mouseInput(editor->hwndMain, MouseAction::MOVE, MouseButton::NONE, p.x, p.y, held);
        }
        const Cell last = pointOf(cells.back());
        // The button is already up at the release, so no held flag is passed.
        automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, button, last.x, last.y, 0);
        pump();
    }

    int32_t cellAt(int32_t plane, int32_t x, int32_t y) const
    {
        // A plane is a layer index or one of the two mode values. Obstructions are brought to 0 or
        // 1 so that they compare like tile numbers.
        if (plane == kModeObstructions)
            return editor->map.isObstructed(x, y) ? 1 : 0;
        if (plane == kModeZones)
            return editor->map.zoneAt(x, y);
        return editor->map.tileAt(x, y, plane);
    }
    // How many cells of the plane hold the value.
    int64_t countOf(int32_t plane, int32_t value) const
    {
        int64_t n = 0;
        for (int32_t y = 0; y < kMapH; ++y)
            for (int32_t x = 0; x < kMapW; ++x)
                n += cellAt(plane, x, y) == value ? 1 : 0;
        return n;
    }
    uint32_t toolbarImage(uint32_t command) const
    {
        // The button is addressed by its command id, and the answer is the index of the image it
        // shows.
        return static_cast<uint32_t>(winsys::sendMessage(editor->hwndToolbar, winsys::TB_GETBITMAP, command, 0));
    }
};

TEST_F(MapToolsEditorTest, TheToolKeysChooseTheToolShownOnTheToolBarAndInTheStatusLine)
{
    EXPECT_EQ(editor->tool, kToolPen);
    key('F');
    EXPECT_EQ(editor->tool, kToolFill);
    key('R');
    EXPECT_EQ(editor->tool, kToolRectangle);
    pump();
    // Rectangle counts as 2 among the tools, and being chosen puts its image three further on, 2 +
    // 3 = 5 from the first. Pen, no longer chosen, is back at its plain image.
    EXPECT_EQ(toolbarImage(CMD_TOOL_RECTANGLE), static_cast<uint32_t>(kToolImageFirst + 2 + 3));
    EXPECT_EQ(toolbarImage(CMD_TOOL_PEN), static_cast<uint32_t>(kToolImageFirst));
    char text[256] = {};
    editor->leftTile = 5;
    // The left tile was set directly, so the status line has to be rewritten before its text is
    // read.
    editor->updateStatusLine(3, 4);
    winsys::sendMessage(editor->hwndStatus, winsys::SB_GETTEXT, 1, reinterpret_cast<winsys::LParam>(text));
    EXPECT_STREQ(text, "Rectangle - Left tile: 5  Right tile: 0");
    // The tool-bar button is a command like the key.
    command(CMD_TOOL_PEN);
    EXPECT_EQ(editor->tool, kToolPen);
    // Pen puts no tool name in front, unlike Rectangle above.
    editor->updateStatusLine(3, 4);
    winsys::sendMessage(editor->hwndStatus, winsys::SB_GETTEXT, 1, reinterpret_cast<winsys::LParam>(text));
    EXPECT_STREQ(text, "Left tile: 5  Right tile: 0");
}

// One use of a tool: the plane, the button, the state before and the cells expected after. The
// left button writes tile 7, zone 5 or obstruction 1 according to the plane; the right one clears.
struct MouseCase {
    const char* name;
    int32_t mode;
    int32_t tool;
    bool left;
    Cell scroll;
    // Runs on planes that have just been zeroed; null leaves them empty.
    std::function<void(CMap&)> prepare;
    std::vector<Cell> cells;
    // Probes after the use: cell and value.
    std::vector<std::pair<Cell, int32_t>> probes;
    int64_t cellsWithValue;  // cells of the plane holding the probes' first value afterwards
};

// The ring has 5 + 5 cells in its two rows and 2 + 2 more at the sides, 14 in all, and encloses 3
// * 2 = 6 cells.
void ring(CMap& m)
{
    // A ring of tile 3 around the cells (2..4, 2..3), touching nothing else.
    for (int32_t x = 1; x <= 5; ++x) {
        m.setTile(x, 1, 0, 3);
        m.setTile(x, 4, 0, 3);
    }
    for (int32_t y = 1; y <= 4; ++y) {
        m.setTile(1, y, 0, 3);
        m.setTile(5, y, 0, 3);
    }
}

// Counts worked out: outside the ring 1440 - 14 - 6 = 1420 cells are filled. The right fill takes
// away the ring, so all 1440 are 0. The dragged rectangle spans columns 2 to 6 and rows 3 to 5, 5
// * 3 = 15. The right rectangle clears the ring's top row, 1440 - 14 + 5 = 1431 zeros. The count
// catches writes outside the probed cells.
const MouseCase kMouseCases[] = {
    {"fill inside a ring", 0, kToolFill, true, {0, 0}, ring, {{3, 2}}, {{{3, 2}, 7}, {{2, 3}, 7}, {{0, 0}, 0}}, 6},
    {"fill outside the ring reaches every edge", 0, kToolFill, true, {0, 0}, ring, {{0, 0}},
     {{{kMapW - 1, kMapH - 1}, 7}, {{3, 2}, 0}, {{1, 1}, 3}}, int64_t{kMapW} * kMapH - 14 - 6},
    {"fill dragged along fills once", 0, kToolFill, true, {0, 0}, ring, {{3, 2}, {0, 0}, {10, 10}},
     {{{3, 2}, 7}, {{0, 0}, 0}}, 6},
    {"fill onto the same tile does nothing", 0, kToolFill, true, {0, 0},
     [](CMap& m) {
         // The ring is turned into tile 7, the very tile the fill will use, so there is nothing to
         // change and no step may appear.
         ring(m);
         replaceTile(m, 3, 7, 0);
     },
     {{1, 1}}, {{{1, 1}, 7}}, 14},
    {"right fill clears to 0", 0, kToolFill, false, {0, 0}, ring, {{5, 4}}, {{{1, 1}, 0}}, int64_t{kMapW} * kMapH},
    {"fill on the parallax layer, scrolled", 2, kToolFill, true, {64, 0},
     [](CMap& m) {
         // Column 4 is a wall from top to bottom, so the fill covers columns 0 to 3 only, 4 * 30 =
         // 120 cells. Had the parallax been left out, the click would land on another cell.
         for (int32_t y = 0; y < kMapH; ++y)
             m.setTile(4, y, 2, 1);
     },
     {{2, 5}}, {{{2, 5}, 7}, {{0, 0}, 7}, {{4, 0}, 1}, {{5, 0}, 0}}, 4 * kMapH},
    {"fill of obstructions", kModeObstructions, kToolFill, true, {0, 0},
     [](CMap& m) {
         // Row 3 is a wall that already holds 1. The fill adds rows 0 to 2, which makes 4 * 48 =
         // 192 cells with that value, and row 4 stays 0.
         for (int32_t x = 0; x < kMapW; ++x)
             m.setObstructed(x, 3, 1);
     },
     {{0, 0}}, {{{0, 0}, 1}, {{kMapW - 1, 2}, 1}, {{0, 4}, 0}}, int64_t{kMapW} * 4},
    {"fill of zones with the current zone", kModeZones, kToolFill, true, {0, 0}, nullptr, {{7, 7}},
     {{{0, 0}, 5}}, int64_t{kMapW} * kMapH},
    {"rectangle dragged right-to-left and bottom-to-top", 0, kToolRectangle, true, {0, 0}, nullptr,
     {{6, 5}, {4, 4}, {2, 3}}, {{{2, 3}, 7}, {{6, 5}, 7}, {{1, 3}, 0}, {{7, 5}, 0}}, 15},
    {"rectangle to the map's corner", 1, kToolRectangle, true, {kMapW * kSide - 100, kMapH * kSide - 100}, nullptr, {{kMapW - 2, kMapH - 2}, {kMapW - 1, kMapH - 1}},
     {{{kMapW - 1, kMapH - 1}, 7}}, 4},
    {"right rectangle clears", 0, kToolRectangle, false, {0, 0}, ring, {{1, 1}, {5, 1}},
     {{{1, 1}, 0}, {{5, 1}, 0}, {{1, 2}, 3}}, int64_t{kMapW} * kMapH - 14 + 5},
    {"rectangle of obstructions", kModeObstructions, kToolRectangle, true, {0, 0}, nullptr, {{0, 0}, {2, 1}},
     {{{2, 1}, 1}}, 6},
    {"rectangle of zones", kModeZones, kToolRectangle, true, {0, 0}, nullptr, {{3, 3}, {3, 0}}, {{{3, 0}, 5}}, 4},
};

TEST_F(MapToolsEditorTest, EachUseOfAToolIsOneStepThatUndoesAndRedoesToTheBytes)
{
    for (const MouseCase& c : kMouseCases) {
        SCOPED_TRACE(c.name);
        // The cases share one editor, so every plane is emptied of what the case before left in
        // it.
        for (int32_t l = 0; l < 3; ++l)
            for (int32_t y = 0; y < kMapH; ++y)
                editor->map.fillCells(l, 0, y, kMapW, 0);
        for (int32_t y = 0; y < kMapH; ++y) {
            editor->map.fillCells(kModeObstructions, 0, y, kMapW, 0);
            editor->map.fillCells(kModeZones, 0, y, kMapW, 0);
        }
        if (c.prepare)
            c.prepare(editor->map);
        // The mode and scroll must be set before the drag, because the client points are worked
        // out from them.
        editor->setEditMode(c.mode);
        editor->setTool(c.tool);
        editor->setScroll(c.scroll.x, c.scroll.y);
        // These are the values the probes look for: 7 on layers, 5 on zones.
        editor->leftTile = 7;
        editor->currentZone = 5;
        // Cleared after the preparation, so that undo stops at the state saved in the next line.
        editor->history.clear();
        const std::vector<uint8_t> before = mapBytes();

        drag(c.cells, c.left);
        for (const auto& [cell, value] : c.probes)
            EXPECT_EQ(cellAt(c.mode, cell.x, cell.y), value) << cell.x << "," << cell.y;
        EXPECT_EQ(countOf(c.mode, c.probes.front().second), c.cellsWithValue);
        const std::vector<uint8_t> after = mapBytes();
        // A use that changes nothing must not leave an empty step behind; there is then nothing to
        // undo either.
        if (after == before) {
            EXPECT_EQ(editor->history.stepCount(), 0u);
            continue;
        }
        ASSERT_EQ(editor->history.stepCount(), 1u);
        // Undo and redo are compared by the whole file, so each has to restore the exact bytes and
        // not just the probed cells.
        key('Z', winsys::MK_CONTROL);
        EXPECT_EQ(mapBytes(), before);
        key('Y', winsys::MK_CONTROL);
        EXPECT_EQ(mapBytes(), after);
    }
}

TEST_F(MapToolsEditorTest, TheRectangleIsDrawnWhileDraggedAndGoneAfterTheRelease)
{
    editor->setEditMode(0);
    editor->setTool(kToolRectangle);
    editor->leftTile = 7;
    // The view before the drag serves twice: for a pixel inside the frame and for the whole
    // picture at the end.
    const std::vector<uint32_t> plain = paintView();
    // The picture is a flat array of rows, so pixel (x, y) is at y * stride + x.
    const size_t stride = static_cast<size_t>(editor->viewRect.width());
    const Cell from = pointOf({1, 1});
    const Cell to = pointOf({3, 2});
    automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::LEFT, from.x, from.y, MK_LBUTTON);
    automation::mouseInput(editor->hwndMain, MouseAction::MOVE, MouseButton::NONE, to.x, to.y, MK_LBUTTON);
    pump();
    // Painted again with the button still down, so that the pixels read next include the frame.
    paintView();
    // The frame: from the first pixel of cell (1, 1) to the last of (3, 2).
    EXPECT_EQ(viewPixel(kSide, kSide), 0xFFFF00u);
    // Cell 3 ends at pixel 4 * 16 - 1 = 63 and row 2 at 3 * 16 - 1 = 47. Pixel 64, checked below,
    // is the first one outside the frame.
    EXPECT_EQ(viewPixel(4 * kSide - 1, 2 * kSide), 0xFFFF00u);
    EXPECT_EQ(viewPixel(3 * kSide, 3 * kSide - 1), 0xFFFF00u);
    EXPECT_NE(viewPixel(4 * kSide, 2 * kSide), 0xFFFF00u);
    EXPECT_EQ(viewPixel(2 * kSide, 2 * kSide - 4), plain[(2 * kSide - 4) * stride + 2 * kSide]);   // inside: not drawn over
    EXPECT_EQ(editor->map.tileAt(2, 1, 0), 0);                // nothing written before the release
    automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT, to.x, to.y, 0);
    pump();
    EXPECT_EQ(editor->map.tileAt(2, 1, 0), 7);
    // Takes the written tiles away again, columns 0 to 3 of rows 1 and 2, so that any difference
    // from the first picture would be a leftover of the frame.
    editor->map.fillCells(0, 0, 1, 4, 0);
    editor->map.fillCells(0, 0, 2, 4, 0);
    EXPECT_EQ(paintView(), plain);
}

TEST_F(MapToolsEditorTest, ReplaceTileReplacesOnTheEditedLayerOrOnAllAndSaysHowMany)
{
    // Five cells on each of the three layers hold tile 4: 5 for the edited layer, 15 for all of
    // them.
    for (int32_t l = 0; l < 3; ++l)
        editor->map.fillCells(l, 0, 0, 5, 4);
    editor->setEditMode(1);
    editor->leftTile = 4;
    editor->history.clear();
    const std::vector<uint8_t> before = mapBytes();
    std::vector<std::string> shown;
    // The callback runs inside the command, while the dialog is open, and must end it with OK.
    automation::setDialogCallback([&](winsys::Hwnd dialog, const std::string& name) {
        shown.push_back(name);
        // A wrong number goes in first. The button then has to put back left tile 4, or the
        // replacement would look for tile 9.
        winsys::setDlgItemText(dialog, dlg::kReplaceFrom, "9");
        // Back to the left tile with the button; B typed.
        winsys::sendMessage(dialog, winsys::WM_COMMAND, static_cast<winsys::WParam>(dlg::kReplaceTakeLeft), 0);
        winsys::setDlgItemText(dialog, dlg::kReplaceTo, "2");
        winsys::sendMessage(dialog, winsys::WM_COMMAND, static_cast<winsys::WParam>(dlg::kOk), 0);
    });
    // Answers the box that reports the count; it is queued first because it appears before the
    // command returns.
    automation::queueMessageBoxAnswer(winsys::IDOK);
    command(CMD_REPLACE_TILE);
    ASSERT_EQ(shown, std::vector<std::string>{dlg::kReplaceTemplate});
    EXPECT_EQ(countTileUses(editor->map, 2), 5);
    EXPECT_EQ(editor->map.tileAt(0, 0, 1), 2);
    // The first layer holds the same tile in the same cell but is not edited, so it keeps it.
    EXPECT_EQ(editor->map.tileAt(0, 0, 0), 4);
    ASSERT_FALSE(automation::messageBoxes().empty());
    EXPECT_EQ(automation::messageBoxes().back().text, "Tile 4 was replaced by tile 2 in 5 cells.");
    EXPECT_EQ(editor->history.stepCount(), 1u);
    key('Z', winsys::MK_CONTROL);
    EXPECT_EQ(mapBytes(), before);

    // The undo has put tile 4 back, so with all layers ticked the count is 3 * 5 = 15.
    automation::setDialogCallback([&](winsys::Hwnd dialog, const std::string&) {
        winsys::setDlgItemText(dialog, dlg::kReplaceFrom, "4");
        winsys::setDlgItemText(dialog, dlg::kReplaceTo, "9");
        winsys::checkDlgButton(dialog, dlg::kReplaceAllLayers, 1);
        winsys::sendMessage(dialog, winsys::WM_COMMAND, static_cast<winsys::WParam>(dlg::kOk), 0);
    });
    automation::queueMessageBoxAnswer(winsys::IDOK);
    command(CMD_REPLACE_TILE);
    EXPECT_EQ(countTileUses(editor->map, 9), 15);
    EXPECT_EQ(automation::messageBoxes().back().text, "Tile 4 was replaced by tile 9 in 15 cells.");
}

// The tile selector's inserts and deletes with the map renumbered: tiles of
// distinct colours, cells on each of them, then the picture and the cells
// compared with what they were.
class TileNumberingTest : public MapToolsEditorTest {
protected:
    void SetUp() override
    {
        MapToolsEditorTest::SetUp();
        // Six tiles get colours that tell them apart, the numbers the first layer uses. For tile 5
        // the first two bytes are 200 and 55, so the sums stay within a byte.
        for (int32_t t = 0; t < editor->tileset.tileCount() && t < 6; ++t) {
            uint8_t* p = editor->tileset.tilePixels(t);
            for (int32_t i = 0; i < kSide * kSide; ++i) {
                p[i * 4 + 0] = static_cast<uint8_t>(40 * t);
                p[i * 4 + 1] = static_cast<uint8_t>(255 - 40 * t);
                p[i * 4 + 2] = static_cast<uint8_t>(t & 1 ? 200 : 30);
                p[i * 4 + 3] = 255;
            }
        }
        // Layer 1: tile x in column x for x < 6; layer 2 holds tile 2 in row 3.
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t y = 0; y < kMapH; ++y)
                editor->map.setTile(x, y, 0, static_cast<uint16_t>(x));
        // This row lies on another layer and has tiles under it in columns 0 to 5, so renumbering
        // has to reach more than one layer.
        editor->map.fillCells(1, 0, 3, kMapW, 2);
        editor->map.setRenderString("12");
        command(CMD_TILE_SELECTOR);
        selector = editor->tileSelector.window();
        ASSERT_NE(selector, nullptr);
        // The pixels were written straight into the tileset, so the editor has to be told. The
        // message is posted, and the pump below delivers it.
        winsys::postMessage(editor->hwndMain, UM_TILESETCHANGED, 0, 0);
        pump();
        // Last, so that the steps counted by the tests are the selector's alone.
        editor->history.clear();
    }

    // Right-clicks tile index in the selector's grid and runs the command.
    void tileCommand(int32_t index, uint32_t id)
    {
        // A left click picks the tile, then the command goes to the selector's window and acts on
        // the tile picked.
        const int32_t cols = editor->tileSelector.columns();
        // The click point is worked out for the grid's first row only, so the index must be
        // smaller than the number of columns.
        ASSERT_GT(cols, index);
        // Grid cells are one pixel wider than a tile: tile 3 starts at 3 * 17 = 51, and the click
        // lands at 53.
        const int32_t x = index * (kSide + 1) + 2;
        const int32_t y = CTileSelector::kGridTop + 2;
        automation::mouseInput(selector, MouseAction::PRESS, MouseButton::LEFT, x, y, MK_LBUTTON);
        automation::mouseInput(selector, MouseAction::RELEASE, MouseButton::LEFT, x, y, 0);
        pump();
        winsys::sendMessage(selector, winsys::WM_COMMAND, id, 0);
        pump();
    }

    winsys::Hwnd selector = nullptr;
};

// One insert or delete at an index. The last field tells whether tiles used by the map get new
// numbers, in which case the map's bytes must differ.
struct NumberingCase {
    const char* name;
    bool insert;
    int32_t index;
    bool used;
};

// The map uses tiles 0 to 5. Inserting at 3 turns 3, 4 and 5 into 4, 5 and 6, while an insert or
// delete at 6 lies past all of them.
const NumberingCase kNumbering[] = {
    {"insert before the first tile", true, 0, true},
    {"insert in the middle", true, 3, true},
    {"insert after the last tile used", true, 6, false},
    {"delete an unused tile", false, 6, false},
};

TEST_F(TileNumberingTest, InsertAndDeleteKeepThePictureAsOneStep)
{
    // Every case is undone at its end, so the next one starts from the same tiles and map.
    for (const NumberingCase& c : kNumbering) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> picture = paintView();
        const std::vector<uint8_t> map = mapBytes();
        const int32_t count = editor->tileset.tileCount();
        // The record of boxes keeps growing, so the number before the command is what to compare
        // with.
        const size_t boxes = automation::messageBoxes().size();
        tileCommand(c.index, c.insert ? tileset_ids::kCmdInsertTile : tileset_ids::kCmdDeleteTile);
        ASSERT_EQ(editor->tileset.tileCount(), count + (c.insert ? 1 : -1));
        EXPECT_EQ(automation::messageBoxes().size(), boxes);   // nothing to ask about
        // The numbers in the cells may change, but the view must not: each cell has to show the
        // tile it showed before.
        EXPECT_EQ(paintView(), picture);
        if (c.used) {
            EXPECT_NE(mapBytes(), map);
        }
        EXPECT_EQ(editor->history.stepCount(), 1u);
        // A single undo has to bring back the tileset and the map together; if only one returned,
        // the cells would show wrong tiles.
        key('Z', winsys::MK_CONTROL);
        EXPECT_EQ(editor->tileset.tileCount(), count);
        EXPECT_EQ(mapBytes(), map);
        EXPECT_EQ(paintView(), picture);
        editor->history.clear();
    }
}

TEST_F(TileNumberingTest, DeletingAUsedTileAsksAndItsCellsBecomeZero)
{
    // The row and the column are on different layers, so the place where they cross counts twice:
    // 30 + 48 = 78 uses.
    const int32_t count = editor->tileset.tileCount();
    // Tile 2: column 2 of layer 1 and row 3 of layer 2.
    const int64_t uses = kMapH + kMapW;
    // Refused first: neither the tileset nor the history may change.
    automation::queueMessageBoxAnswer(winsys::IDNO);
    tileCommand(2, tileset_ids::kCmdDeleteTile);
    ASSERT_FALSE(automation::messageBoxes().empty());
    EXPECT_EQ(automation::messageBoxes().back().text,
              "Tile 2 is used by " + std::to_string(uses) + " cells of this map. Delete it?");
    EXPECT_EQ(editor->tileset.tileCount(), count);
    EXPECT_EQ(editor->history.stepCount(), 0u);

    // Taken after the refusal and before the accepted delete, as the state the undo has to reach.
    const std::vector<uint8_t> map = mapBytes();
    automation::queueMessageBoxAnswer(winsys::IDYES);
    tileCommand(2, tileset_ids::kCmdDeleteTile);
    ASSERT_EQ(editor->tileset.tileCount(), count - 1);
    EXPECT_EQ(editor->map.tileAt(2, 0, 0), 0);
    EXPECT_EQ(editor->map.tileAt(3, 0, 0), 2);   // the old tile 3 under its new number
    // Tiles above the deleted one move down by one, so 5 becomes 4. Cell (9, 3) of the second
    // layer, checked next, held the deleted tile and becomes 0.
    EXPECT_EQ(editor->map.tileAt(5, 0, 0), 4);
    EXPECT_EQ(editor->map.tileAt(9, 3, 1), 0);
    EXPECT_EQ(editor->history.stepCount(), 1u);
    key('Z', winsys::MK_CONTROL);
    EXPECT_EQ(editor->tileset.tileCount(), count);
    EXPECT_EQ(mapBytes(), map);
}

TEST_F(TileNumberingTest, WithTheOptionOffTheCellsKeepTheirNumbers)
{
    // From here on an insert or delete changes the tileset only, and the pictures in the cells
    // shift instead of the numbers.
    editor->keepTilePlaces = false;
    const std::vector<uint8_t> map = mapBytes();
    paintView();
    const uint32_t oldTile0 = viewPixel(2, 2);
    const uint32_t oldTile1 = viewPixel(kSide + 2, 2);
    // If the two tiles looked alike, the pixel check after the insert would prove nothing.
    ASSERT_NE(oldTile0, oldTile1);
    const size_t boxes = automation::messageBoxes().size();
    tileCommand(0, tileset_ids::kCmdInsertTile);
    EXPECT_EQ(mapBytes(), map);
    // Column 1 keeps number 1, which is now the old tile 0.
    paintView();
    EXPECT_EQ(viewPixel(kSide + 2, 2), oldTile0);
    // Index 4 now holds the former tile 3, and the cells of column 4 still name it.
    tileCommand(4, tileset_ids::kCmdDeleteTile);   // used, yet not asked about
    EXPECT_EQ(mapBytes(), map);
    EXPECT_EQ(automation::messageBoxes().size(), boxes);
}

TEST_F(MapToolsEditorTest, TheGridAndTheHighlightDrawOverTheViewUntilTurnedOff)
{
    // Tile 1 covers the whole second layer, so the view is one even colour and any line or dimming
    // stands out.
    for (int32_t y = 0; y < kMapH; ++y)
        editor->map.fillCells(1, 0, y, kMapW, 1);
    editor->map.setRenderString("12");
    uint8_t* p = editor->tileset.tilePixels(1);
    for (int32_t i = 0; i < kSide * kSide; ++i) {
        p[i * 4 + 0] = 0xF0;
        p[i * 4 + 1] = 0xF0;
        p[i * 4 + 2] = 0xF0;
        p[i * 4 + 3] = 255;
    }
    // As the tile's pixels were written directly, the editor has to hear of the change before it
    // paints.
    winsys::postMessage(editor->hwndMain, UM_TILESETCHANGED, 0, 0);
    pump();
    // The first layer is edited, which makes the second, the one that covers the view, the layer
    // to be dimmed.
    editor->setEditMode(0);
    const std::vector<uint32_t> plain = paintView();
    ASSERT_EQ(viewPixel(5, 5), 0xF0F0F0u);

    key('G');
    paintView();
    EXPECT_NE(viewPixel(kSide, 5), 0xF0F0F0u);   // a line on the cell edge
    // Five pixels into the cell there is no line, so the grid must leave the colour alone.
    EXPECT_EQ(viewPixel(kSide + 5, 5), 0xF0F0F0u);
    // The same key turns the grid off again; otherwise its lines would be counted as dimmed pixels
    // below.
    key('G');

    // Layer 2 is not edited: dimmed, in every cell.
    key('H');
    paintView();
    // Counts along one pixel row of a single cell. At least 16 / 2 - 1 = 7 of the 16 must differ,
    // so the highlight need not touch every pixel.
    int32_t dimmed = 0;
    for (int32_t x = 0; x < kSide; ++x)
        dimmed += viewPixel(3 * kSide + x, 5) != 0xF0F0F0u ? 1 : 0;
    EXPECT_GE(dimmed, kSide / 2 - 1);
    // Now the second layer is the edited one, with the highlight still on.
    key('2');
    EXPECT_EQ(paintView()[5 * editor->viewRect.width() + 5], 0xF0F0F0u);   // edited: not dimmed
    // With the highlight off and the first layer edited again, the view must match the first
    // picture pixel for pixel.
    key('H');
    key('1');
    EXPECT_EQ(paintView(), plain);
}

// The option is kept beside user.cfg: read at start, written when the
// Options dialog changes it.
class KeptOptionTest : public EditorTest {
protected:
    // Unlike the other fixtures, this one does not start the editor: the test has to write the
    // option file before that.
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
    }
    void TearDown() override
    {
        automation::setDialogCallback(nullptr);
        EditorTest::TearDown();
    }
};

TEST_F(KeptOptionTest, TheOptionsDialogKeepsTheRenumberingChoiceForTheNextRun)
{
    // Written before the start, with the choice off, so that the value found afterwards must have
    // been read from the file.
    testing_support::writeBytes("tarnix-options.cfg", std::vector<uint8_t>{'k', 'e', 'e', 'p', 't', 'i', 'l', 'e',
                                                                           'p', 'l', 'a', 'c', 'e', 's', ' ', '0',
                                                                           '\n'});
    ASSERT_TRUE(start());
    EXPECT_FALSE(editor->keepTilePlaces);
    automation::setDialogCallback([](winsys::Hwnd dialog, const std::string&) {
        // The box opens unticked, which shows that the dialog took over the value from the file.
        EXPECT_EQ(winsys::isDlgButtonChecked(dialog, dlg::kConfigKeepTiles), 0u);
        winsys::checkDlgButton(dialog, dlg::kConfigKeepTiles, 1);
        winsys::sendMessage(dialog, winsys::WM_COMMAND, static_cast<winsys::WParam>(dlg::kOk), 0);
    });
    command(CMD_OPTIONS);
    EXPECT_TRUE(editor->keepTilePlaces);
    const std::vector<uint8_t> kept = testing_support::readBytes("tarnix-options.cfg");
    // The whole file is compared, so the new line must replace the old one and not be added after
    // it.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keeptileplaces 1\n");
}

}  // namespace
}  // namespace editor_test
