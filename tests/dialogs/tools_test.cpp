// The mouse tools and the status line on the running editor, through real
// mouse messages.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace automation = winsys::automation;
using automation::MouseAction;
using automation::MouseButton;
using winsys::MK_CONTROL;
using winsys::MK_LBUTTON;
using winsys::MK_RBUTTON;
using winsys::MK_SHIFT;

class ToolsTest : public editor_test::EditorTest {
protected:
    // The dialog callback goes in last, once the editor is running. It notes each dialog's name
    // and cancels it at once, so that no modal dialog is left waiting for input during a test.
    void SetUp() override {
        EditorTest::SetUp();
        editor_test::installDriver();
        ASSERT_TRUE(start());
        tileW = editor->tileset.tileWidth();
        tileH = editor->tileset.tileHeight();
        ASSERT_GT(tileW, 0);
        editor->map.resize(40, 30);
        editor->setScroll(0, 0);
        pump();
        automation::setDialogCallback([this](winsys::Hwnd dialog, const std::string& name) {
            dialogsShown.push_back(name);
            winsys::endDialog(dialog, winsys::IDCANCEL);
        });
    }
    void TearDown() override {
        // The callback captures this fixture, so it is removed before the fixture goes away.
        automation::setDialogCallback(nullptr);
        EditorTest::TearDown();
    }

    // The centre of a cell with the view unscrolled.
    int32_t px(int32_t column) const { return editor->viewLeft + column * tileW + tileW / 2; }
    int32_t py(int32_t row) const { return editor->viewTop + row * tileH + tileH / 2; }

    // Moves pass MouseButton::NONE, and what is held is told by keys alone. pump() lets the editor
    // handle the message before the test looks at the result.
    void mouse(MouseAction action, MouseButton button, int32_t column, int32_t row, uint32_t keys) {
        ASSERT_TRUE(automation::mouseInput(editor->hwndMain, action, button, px(column), py(row), keys));
        pump();
    }
    void click(MouseButton button, int32_t column, int32_t row, uint32_t mods = 0) {
        const uint32_t held = button == MouseButton::LEFT ? MK_LBUTTON : MK_RBUTTON;
        mouse(MouseAction::PRESS, button, column, row, held | mods);
        mouse(MouseAction::RELEASE, button, column, row, mods);
    }
    // Press at the start, move through the cells, release on the last.
    void drag(MouseButton button, std::vector<std::pair<int32_t, int32_t>> cells, uint32_t mods) {
        const uint32_t held = button == MouseButton::LEFT ? MK_LBUTTON : MK_RBUTTON;
        mouse(MouseAction::PRESS, button, cells[0].first, cells[0].second, held | mods);
        for (size_t i = 1; i < cells.size(); ++i)
            mouse(MouseAction::MOVE, MouseButton::NONE, cells[i].first, cells[i].second, held | mods);
        // The release carries only the modifiers: Ctrl may still be down, but the button no longer
        // is.
        mouse(MouseAction::RELEASE, button, cells.back().first, cells.back().second, mods);
    }
    // Reads the text back from the status control itself, so the tests see what is displayed. Part
    // 0 shows the cell, while parts 1 and 2 depend on the edit mode.
    std::string status(int32_t part) const {
        char text[256] = {};
        winsys::sendMessage(editor->hwndStatus, winsys::SB_GETTEXT, static_cast<winsys::WParam>(part),
                            reinterpret_cast<winsys::LParam>(text));
        return text;
    }
    // Layer 0 filled with tile = 100 + 10 * row + column (row and column below 10).
    void numberLayer(int32_t layer, int32_t base) {
        // Only the top left 10 by 10 cells are written. The value tells the cell: with base 300,
        // column 4 of row 4 gets 344.
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x)
                editor->map.setTile(x, y, layer, static_cast<uint16_t>(base + 10 * y + x));
    }
    // Copies one layer's block, row by row. A block the clipboard does not have gives an empty
    // vector, which then fails the comparison instead of being read.
    std::vector<uint16_t> clipboardBlock(int32_t block) const {
        const CLayerClipboard& c = editor->clipboard;
        const uint16_t* cells = c.block(block);
        if (!cells) return {};
        return {cells, cells + c.blockWidth() * c.blockHeight()};
    }

    int32_t tileW = 0;
    int32_t tileH = 0;
    std::vector<std::string> dialogsShown;
};

TEST_F(ToolsTest, PaintsAndPicksWithTheLeftButton) {
    editor->leftTile = 7;
    click(MouseButton::LEFT, 3, 4);
    EXPECT_EQ(editor->map.tileAt(3, 4, 0), 7);
    EXPECT_EQ(editor->map.tileAt(4, 4, 0), 0);
    EXPECT_EQ(status(0), "(3,4)");
    EXPECT_EQ(status(2), "Tile under cursor: 7");

    // Set to a different tile first, so that the 7 expected below can only come from the pick.
    // Shift must leave the cell itself as it was.
    editor->leftTile = 2;
    click(MouseButton::LEFT, 3, 4, MK_SHIFT);
    EXPECT_EQ(editor->leftTile, 7);
    EXPECT_EQ(editor->map.tileAt(3, 4, 0), 7);
    EXPECT_EQ(status(1), "Left tile: 7  Right tile: 0");

    // Holding the button and moving paints every cell passed.
    editor->leftTile = 9;
    drag(MouseButton::LEFT, {{1, 1}, {2, 1}, {3, 1}}, 0);
    for (int32_t x = 1; x <= 3; ++x) EXPECT_EQ(editor->map.tileAt(x, 1, 0), 9) << x;
}

TEST_F(ToolsTest, CtrlLeftDragCopiesTheNormalisedRectangle) {
    numberLayer(0, 100);
    // Dragging up and to the left must give the same rectangle as the opposite way. From (5,5) to
    // (3,2) the corner is the smaller of each coordinate, (3,2), and the size counts both ends:
    // 5-3+1 = 3 wide and 5-2+1 = 4 high.
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> path;
        int32_t x0, y0, w, h;
    } cases[] = {
        {{{5, 5}, {4, 4}, {3, 2}}, 3, 2, 3, 4},
        {{{5, 5}, {4, 5}}, 4, 5, 2, 1},
        {{{5, 5}, {5, 5}}, 5, 5, 1, 1},   // moved within the start cell
        {{{6, 2}}, 6, 2, 1, 1},           // a press and release, no movement
    };
    for (const Case& c : cases) {
        drag(MouseButton::LEFT, c.path, MK_CONTROL);
        EXPECT_EQ(editor->dragState, kDragNone);
        ASSERT_EQ(editor->clipboard.blockWidth(), c.w);
        ASSERT_EQ(editor->clipboard.blockHeight(), c.h);
        EXPECT_FALSE(editor->clipboard.allLayers());
        std::vector<uint16_t> expected;
        // Rebuilds the block from the numbering formula, in the row order the clipboard uses.
        for (int32_t y = c.y0; y < c.y0 + c.h; ++y)
            for (int32_t x = c.x0; x < c.x0 + c.w; ++x) expected.push_back(static_cast<uint16_t>(100 + 10 * y + x));
        EXPECT_EQ(clipboardBlock(0), expected) << "from " << c.path[0].first << "," << c.path[0].second;
    }
    // The drag painted nothing.
    EXPECT_EQ(editor->map.tileAt(3, 2, 0), 123);
}

TEST_F(ToolsTest, StampsAOneLayerCopyWithItsZeros) {
    editor->map.setTile(1, 1, 0, 5);   // (2,1) stays 0
    drag(MouseButton::LEFT, {{1, 1}, {2, 1}}, MK_CONTROL);
    // Renumbering after the copy overwrites the source cells and fills the target with nonzero
    // tiles. The 0 at (7,7), which held 177, can then only have been stamped from the clipboard.
    numberLayer(0, 100);
    click(MouseButton::RIGHT, 6, 7);
    EXPECT_EQ(editor->map.tileAt(6, 7, 0), 5);
    EXPECT_EQ(editor->map.tileAt(7, 7, 0), 0);
    EXPECT_EQ(editor->map.tileAt(8, 7, 0), 178);
    // Holding the right button stamps again at every cell reached.
    drag(MouseButton::RIGHT, {{0, 9}, {2, 9}}, 0);
    EXPECT_EQ(editor->map.tileAt(0, 9, 0), 5);
    EXPECT_EQ(editor->map.tileAt(2, 9, 0), 5);
    // The last stamp, at column 2, puts its zero here over the 193 from the numbering.
    EXPECT_EQ(editor->map.tileAt(3, 9, 0), 0);
}

TEST_F(ToolsTest, StampsAVisibleLayersCopySkippingZeros) {
    ASSERT_TRUE(editor->map.setLayerCount(2));
    // The copy with the right button takes the visible layers, so layer 1 has to be visible for
    // its 8 to be included.
    editor->map.setVisible(1, true);
    editor->map.setTile(1, 1, 0, 5);
    editor->map.setTile(2, 1, 1, 8);
    drag(MouseButton::RIGHT, {{1, 1}, {2, 1}}, MK_CONTROL);
    EXPECT_TRUE(editor->clipboard.allLayers());
    // Both layers are filled so that a skipped zero is visible as a number left in place: 145 on
    // layer 0 and 344 on layer 1. In a copy of one layer the zero would have overwritten it.
    numberLayer(0, 100);
    numberLayer(1, 300);
    click(MouseButton::RIGHT, 4, 4);
    EXPECT_EQ(editor->map.tileAt(4, 4, 0), 5);
    EXPECT_EQ(editor->map.tileAt(5, 4, 0), 145);   // zero skipped
    EXPECT_EQ(editor->map.tileAt(4, 4, 1), 344);
    EXPECT_EQ(editor->map.tileAt(5, 4, 1), 8);
}

TEST_F(ToolsTest, ObstructionsAndZones) {
    command(CMD_EDIT_MODE_FIRST + kModeObstructions);
    drag(MouseButton::LEFT, {{2, 2}, {3, 2}}, 0);
    EXPECT_TRUE(editor->map.isObstructed(2, 2));
    EXPECT_TRUE(editor->map.isObstructed(3, 2));
    EXPECT_EQ(status(1), "Obstruction layer");
    EXPECT_EQ(status(2), "");
    click(MouseButton::RIGHT, 2, 2);
    EXPECT_FALSE(editor->map.isObstructed(2, 2));
    EXPECT_TRUE(editor->map.isObstructed(3, 2));

    command(CMD_EDIT_MODE_FIRST + kModeZones);
    editor->currentZone = 300;   // kept as its low 8 bits
    click(MouseButton::LEFT, 5, 6);
    // 300 - 256 = 44. The zone tool also has to leave the obstruction of the cell alone.
    EXPECT_EQ(editor->map.zoneAt(5, 6), 44);
    EXPECT_FALSE(editor->map.isObstructed(5, 6));
    click(MouseButton::RIGHT, 5, 6);
    EXPECT_EQ(editor->map.zoneAt(5, 6), 0);
}

TEST_F(ToolsTest, ZoneModeStatusShowsTheZoneUnderThePointerAndTheCurrentZone) {
    ZoneInfo water{};
    std::strcpy(water.description, "water");
    editor->map.setZoneInfo(water, 3);
    ZoneInfo lava{};
    // Leaves no terminator in the array, so the display has to end the text by itself. 39 letters
    // are expected in the status line.
    std::memset(lava.description, 'L', sizeof lava.description);   // fills its field
    editor->map.setZoneInfo(lava, 4);
    editor->map.setZone(2, 2, 3);
    command(CMD_EDIT_MODE_FIRST + kModeZones);
    editor->currentZone = 4;
    mouse(MouseAction::MOVE, MouseButton::NONE, 2, 2, 0);
    EXPECT_EQ(status(0), "(2,2)");
    EXPECT_EQ(status(1), "#3: water");
    EXPECT_EQ(status(2), "#4: " + std::string(39, 'L'));
    // The highest zone number in eight bits, with no description given. The number and the colon
    // still appear, as they do for zone 0 under the pointer.
    editor->currentZone = 255;
    mouse(MouseAction::MOVE, MouseButton::NONE, 9, 9, 0);
    EXPECT_EQ(status(1), "#0: ");
    EXPECT_EQ(status(2), "#255: ");
}

TEST_F(ToolsTest, EntityCreationAsksOnceWhileTheButtonIsHeld) {
    command(CMD_EDIT_MODE_FIRST + kModeEntities);
    // The answer must be queued before the click, because the question is put and answered while
    // the click is being handled.
    automation::queueMessageBoxAnswer(winsys::IDNO);
    click(MouseButton::LEFT, 4, 4);
    EXPECT_EQ(editor->map.entityCount(), 0);
    EXPECT_TRUE(dialogsShown.empty());
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    const auto& question = automation::messageBoxes()[0];
    EXPECT_EQ(question.text, "Do you wish to create a new entity here?");
    EXPECT_EQ(question.caption, "New Entity?");
    EXPECT_EQ(question.flags, winsys::MB_YESNO | winsys::MB_SYSTEMMODAL);
    EXPECT_EQ(question.owner, editor->hwndMain);

    automation::queueMessageBoxAnswer(winsys::IDYES);
    // The press asks and is answered yes. The moves to (5,4) and (6,4) come with the button still
    // down and must not ask again, so the number of boxes rises only from 1 to 2 and one entity
    // exists, at the cell of the press.
    drag(MouseButton::LEFT, {{4, 4}, {5, 4}, {6, 4}}, 0);
    EXPECT_EQ(automation::messageBoxes().size(), 2u);
    ASSERT_EQ(editor->map.entityCount(), 1);
    EXPECT_EQ(editor->map.entityAt(4, 4), 0);
    EXPECT_EQ(dialogsShown, std::vector<std::string>{"EntDlg"});

    // On an entity the dialog opens without a question; the status names it.
    EntityInfo e{};
    // Fetched before the name is changed, so that setEntity writes the other fields, position
    // included, back as they were.
    editor->map.getEntity(e, 0);
    std::strcpy(e.name, "Bob");
    editor->map.setEntity(e, 0);
    click(MouseButton::LEFT, 4, 4);
    EXPECT_EQ(automation::messageBoxes().size(), 2u);
    EXPECT_EQ(dialogsShown.size(), 2u);
    EXPECT_EQ(status(1), "Entity #0: Bob");
    mouse(MouseAction::MOVE, MouseButton::NONE, 9, 9, 0);
    EXPECT_EQ(status(1), "");
}

TEST_F(ToolsTest, AFullEntityListIsReportedWithoutADialog) {
    // The entities are all put at (0,20), away from the cell clicked below, so that the click
    // lands on an empty cell and leads to the question and not to an existing entity.
    for (int32_t i = 0; i < kMapMaxEntities; ++i) ASSERT_GE(editor->map.addEntity(0, 20), 0);
    command(CMD_EDIT_MODE_FIRST + kModeEntities);
    automation::queueMessageBoxAnswer(winsys::IDYES);
    click(MouseButton::LEFT, 4, 4);
    EXPECT_EQ(editor->map.entityCount(), kMapMaxEntities);
    EXPECT_TRUE(dialogsShown.empty());
    // The question still comes first, which is why a yes is queued. The second box is the report.
    ASSERT_EQ(automation::messageBoxes().size(), 2u);
    EXPECT_EQ(automation::messageBoxes()[1].text, "This map already holds 255 entities, the most a map can hold.");
}

TEST_F(ToolsTest, ParallaxOfTheEditLayerConvertsThePointer) {
    // The map has to be wide enough for a scroll of 100 pixels to be accepted. The assertion on
    // scrollX below stops the test if it was clamped.
    editor->map.resize(200, 30);
    LayerInfo layer{};
    editor->map.getLayerInfo(layer, 0);
    layer.parallaxMultX = 1;
    layer.parallaxDivX = 2;
    editor->map.setLayerInfo(layer, 0);
    editor->setScroll(100, 0);
    pump();
    ASSERT_EQ(editor->scrollX, 100);
    editor->leftTile = 3;
    // A raw pixel position is used because px() assumes an unscrolled view. The row is not
    // scrolled, so py() still holds.
    const int32_t x = editor->viewLeft + 40;
    ASSERT_TRUE(automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::LEFT, x, py(1), MK_LBUTTON));
    pump();
    ASSERT_TRUE(automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT, x, py(1), 0));
    pump();
    // The layer moves at 1/2 of the scroll, so 100 becomes 50 and the pointer adds 40. With tiles
    // 16 pixels wide that is 90/16 = column 5, while the full scroll would give 140/16 = column 8.
    const int32_t column = (50 + 40) / tileW;
    EXPECT_EQ(editor->map.tileAt(column, 1, 0), 3);
    EXPECT_EQ(status(0), "(" + std::to_string(column) + ",1)");
    // Obstruction mode ignores the parallax.
    command(CMD_EDIT_MODE_FIRST + kModeObstructions);
    ASSERT_TRUE(automation::mouseInput(editor->hwndMain, MouseAction::MOVE, MouseButton::NONE, x, py(1), 0));
    pump();
    EXPECT_EQ(status(0), "(" + std::to_string((100 + 40) / tileW) + ",1)");
}

TEST_F(ToolsTest, ADivisorOfZeroFromAFileDoesNotDivide) {
    // A map file whose layer record holds the divisor 0, which no setter stores.
    editor->map.resize(37, 23);
    LayerInfo layer{};
    editor->map.getLayerInfo(layer, 0);
    // Together with the unusual map size this gives the layer record a distinctive value to search
    // for in the saved file.
    layer.hline = 0x5A;
    editor->map.setLayerInfo(layer, 0);
    ASSERT_TRUE(editor->map.save("zero.map"));
    std::vector<uint8_t> bytes = testing_support::readBytes("zero.map");
    const uint8_t record[] = {1, 1, 1, 1, 37, 0, 23, 0, 0, 0x5A};
    size_t at = 0;
    for (; at + sizeof record <= bytes.size(); ++at)
        if (std::memcmp(&bytes[at], record, sizeof record) == 0) break;
    // If the pattern is not found, the loop ends with at too large for this to hold, and the test
    // stops before it patches an unrelated byte.
    ASSERT_LT(at + sizeof record, bytes.size());
    bytes[at + 1] = 0;
    testing_support::writeBytes("zero.map", bytes);
    ASSERT_TRUE(editor->map.load("zero.map"));
    editor->map.getLayerInfo(layer, 0);
    // Confirms that the patched byte was the horizontal divisor and that loading keeps the 0,
    // without which the click below would prove nothing.
    ASSERT_EQ(layer.parallaxDivX, 0);

    editor->scrollX = 64;   // multiplier 0: the scroll does not count
    editor->leftTile = 4;
    click(MouseButton::LEFT, 2, 1);
    EXPECT_EQ(editor->map.tileAt(2, 1, 0), 4);
    EXPECT_EQ(status(0), "(2,1)");
}

TEST_F(ToolsTest, AWheelStepEndsADragAndCopiesWhatItReached) {
    numberLayer(0, 100);
    mouse(MouseAction::PRESS, MouseButton::LEFT, 5, 5, MK_LBUTTON | MK_CONTROL);
    mouse(MouseAction::MOVE, MouseButton::NONE, 7, 6, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(editor->dragState, kDragCopyLayer);
    // The wheel message still reports the left button as held, so the drag ends because of the
    // wheel and not because of a release.
    ASSERT_TRUE(automation::mouseInput(editor->hwndMain, MouseAction::WHEEL, MouseButton::NONE, px(7), py(6),
                                       MK_LBUTTON, winsys::WHEEL_DELTA));
    pump();
    EXPECT_EQ(editor->dragState, kDragNone);
    EXPECT_EQ(editor->clipboard.blockWidth(), 3);
    EXPECT_EQ(editor->clipboard.blockHeight(), 2);
    // The block spans (5,5) to (7,6), the cell of the last move, so the two rows start at 155 and
    // 165.
    EXPECT_EQ(clipboardBlock(0), (std::vector<uint16_t>{155, 156, 157, 165, 166, 167}));
    // The button is no longer taken as held: moving on paints nothing.
    mouse(MouseAction::MOVE, MouseButton::NONE, 8, 8, MK_LBUTTON);
    // Still its number from the fill, 100 + 80 + 8. The left tile would have replaced it.
    EXPECT_EQ(editor->map.tileAt(8, 8, 0), 188);
}

}  // namespace

namespace {

TEST_F(ToolsTest, ADragWaitsThroughOtherModesUntilATileModeSeesTheRelease) {
    numberLayer(0, 100);
    mouse(MouseAction::PRESS, MouseButton::LEFT, 2, 2, MK_LBUTTON | MK_CONTROL);
    mouse(MouseAction::MOVE, MouseButton::NONE, 3, 3, MK_LBUTTON | MK_CONTROL);
    command(CMD_EDIT_MODE_FIRST + kModeObstructions);
    // The release falls in obstruction mode, which does not finish a tile drag: the state stays
    // and nothing has been copied yet.
    mouse(MouseAction::RELEASE, MouseButton::LEFT, 3, 3, 0);
    EXPECT_EQ(editor->dragState, kDragCopyLayer);
    EXPECT_EQ(editor->clipboard.blockWidth(), 0);
    command(CMD_EDIT_MODE_FIRST + 0);
    // The first message in a tile mode with no button held completes the copy. The rectangle keeps
    // its last corner, (3,3), and is not stretched to (9,9), so four cells are copied.
    mouse(MouseAction::MOVE, MouseButton::NONE, 9, 9, 0);
    EXPECT_EQ(editor->dragState, kDragNone);
    EXPECT_EQ(clipboardBlock(0), (std::vector<uint16_t>{122, 123, 132, 133}));
    // While the left drag lasts the right button has no tile tool.
    mouse(MouseAction::PRESS, MouseButton::LEFT, 1, 1, MK_LBUTTON | MK_CONTROL);
    mouse(MouseAction::PRESS, MouseButton::RIGHT, 6, 6, MK_LBUTTON | MK_RBUTTON);
    // The clipboard now holds a block starting with 122, so a stamp would have changed this cell.
    // It keeps 166 and the left drag goes on.
    EXPECT_EQ(editor->map.tileAt(6, 6, 0), 166);
    EXPECT_EQ(editor->dragState, kDragCopyLayer);
}

}  // namespace
