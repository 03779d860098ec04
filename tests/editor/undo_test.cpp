// Undo and redo through the real editor: a mouse stroke is one step, the
// keys and the Edit menu move through the history, the menu items are greyed
// with nothing to move to, and a dialog that stores nothing leaves no step.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/resources/tileset_resource_ids.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <functional>
#include <string>
#include <vector>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using automation::MouseAction;
using automation::MouseButton;
using winsys::MK_CONTROL;
using winsys::MK_LBUTTON;
using winsys::MK_SHIFT;

// Drives the running editor with synthetic mouse, key and menu input, then checks the history's
// step count and the documents themselves. A document is compared by saving it to a scratch file
// and reading the bytes back, so an undo must restore everything the file format holds. Dialogs
// are answered by a callback, and message boxes by answers queued beforehand; both have to be in
// place before the input that opens them. Each test starts with a freshly started editor on the
// recording driver.
class UndoTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so an action left by the test cannot run on a
        // dialog opened later.
        automation::setDialogCallback(nullptr);
        EditorTest::TearDown();
    }

    std::vector<uint8_t> mapBytes()
    {
        // Saves through the map itself rather than the editor's Save command, so taking a snapshot
        // does not count as saving the work. EXPECT is used because ASSERT cannot leave a function
        // that returns a value.
        EXPECT_TRUE(editor->map.save(scratch.file("probe.map").c_str()));
        return testing_support::readBytes(scratch.file("probe.map"));
    }
    std::vector<uint8_t> tilesetBytes()
    {
        EXPECT_TRUE(editor->tileset.save(scratch.file("probe.tix")));
        return testing_support::readBytes(scratch.file("probe.tix"));
    }

    // A press on cell (0, 0), a drag along the first row over `cells` cells;
    // the button comes up only when release is set.
    void stroke(int32_t cells, bool release = true)
    {
        // Two pixels in from the corner, so the point lies inside the first cell and not on its
        // border.
        const int32_t x = editor->viewRect.left + 2;
        const int32_t y = editor->viewRect.top + 2;
        // Steps of one unscaled tile width land in neighbouring cells only at zoom 1. With tiles 8
        // pixels wide, stroke(3) touches offsets 2, 10 and 18.
        const int32_t tile = editor->tileset.tileWidth();
        automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::LEFT, x, y, MK_LBUTTON);
        // Starts at 1 because the press already covers the first cell; stroke(1) is therefore a
        // plain click without a move.
        for (int32_t i = 1; i < cells; ++i)
            automation::mouseInput(editor->hwndMain, MouseAction::MOVE, MouseButton::NONE, x + i * tile, y,
                                   MK_LBUTTON);
        if (release)
            automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT,
                                   x + (cells - 1) * tile, y, 0);
        pump();
    }

    void onDialog(std::function<void(winsys::Hwnd)> action)
    {
        // The action is copied into the callback, so a temporary lambda may be passed. It stays in
        // force for each later dialog until another call replaces it.
        automation::setDialogCallback([action](winsys::Hwnd dialog, const std::string&) { action(dialog); });
    }
};

TEST_F(UndoTest, AStrokeIsOneStepThatTheKeysUndoAndRedo)
{
    const std::vector<uint8_t> before = mapBytes();
    editor->leftTile = 7;
    stroke(5, false);
    // While the button is held the stroke is not finished: the keys wait.
    key('Z', MK_CONTROL);
    // The fifth and last cell still holds the tile, so the Ctrl+Z above took nothing back.
    EXPECT_EQ(editor->map.tileAt(4, 0, 0), 7);
    // Finishes the stroke that was left open; only now can it become a step in the history.
    automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT, editor->viewRect.left + 2,
                           editor->viewRect.top + 2, 0);
    pump();
    EXPECT_EQ(editor->history.stepCount(), 1u);
    const std::vector<uint8_t> after = mapBytes();
    // Without a real difference the comparisons below would pass even if undo and redo did
    // nothing.
    ASSERT_NE(before, after);

    key('Z', MK_CONTROL);
    EXPECT_EQ(mapBytes(), before);
    key('Y', MK_CONTROL);
    EXPECT_EQ(mapBytes(), after);
    key('Z', MK_CONTROL);
    // Ctrl+Shift+Z is a second key for redo, so it has to bring back the same bytes as Ctrl+Y.
    key('Z', MK_CONTROL | MK_SHIFT);
    EXPECT_EQ(mapBytes(), after);
}

TEST_F(UndoTest, TheEditMenuStartsWithUndoAndRedoGreyedWhenThereIsNothingToMoveTo)
{
    // Submenus are counted from 0, so 1 is the second menu of the bar.
    const winsys::Hmenu edit = winsys::getSubMenu(winsys::getMenu(editor->hwndMain), 1);
    ASSERT_NE(edit, nullptr);
    char text[64] = {};
    winsys::getMenuItemText(edit, 0, text, sizeof text);
    EXPECT_STREQ(text, "&Undo\tCtrl+Z");
    winsys::getMenuItemText(edit, 1, text, sizeof text);
    EXPECT_STREQ(text, "&Redo\tCtrl+Y");
    // The entry after Redo carries no command id, so just these two commands stand at the head of
    // the menu.
    EXPECT_EQ(winsys::getMenuItemId(edit, 2), 0);

    // A greyed item cannot be chosen.
    EXPECT_FALSE(automation::chooseMenuCommand(editor->hwndMain, CMD_UNDO));
    EXPECT_FALSE(automation::chooseMenuCommand(editor->hwndMain, CMD_REDO));
    editor->leftTile = 3;
    stroke(2);
    // A new stroke adds something to undo but nothing to redo, so Redo stays greyed.
    EXPECT_FALSE(automation::chooseMenuCommand(editor->hwndMain, CMD_REDO));
    command(CMD_UNDO);
    EXPECT_EQ(editor->map.tileAt(0, 0, 0), 0);
    // The stroke was the only step; once it is undone, Undo is greyed again and only Redo can be
    // chosen.
    EXPECT_FALSE(automation::chooseMenuCommand(editor->hwndMain, CMD_UNDO));
    command(CMD_REDO);
    // The second cell is checked, since stroke(2) covers cells 0 and 1 and redo must restore the
    // whole stroke.
    EXPECT_EQ(editor->map.tileAt(1, 0, 0), 3);
    EXPECT_FALSE(automation::chooseMenuCommand(editor->hwndMain, CMD_REDO));
}

TEST_F(UndoTest, ADialogIsOneStepWhenItStoresSomethingAndNoneWhenCancelled)
{
    onDialog([](winsys::Hwnd dialog) { winsys::endDialog(dialog, winsys::IDCANCEL); });
    command(CMD_MAP_PROPERTIES);
    command(CMD_LAYER_PROPERTIES);
    onDialog([](winsys::Hwnd dialog) { automation::clickDlgItem(dialog, dlg::kOk); });
    command(CMD_MAP_PROPERTIES);  // OK with the fields as they were
    // Covers all three dialogs above: two cancelled, and one confirmed without a change.
    EXPECT_EQ(editor->history.stepCount(), 0u);
    EXPECT_FALSE(editor->history.modified());

    const std::vector<uint8_t> before = mapBytes();
    // The whole edit runs inside the callback while the dialog is open. The answer is queued
    // before the click on Resize, because the question comes up during that click.
    onDialog([](winsys::Hwnd dialog) {
        winsys::setDlgItemText(dialog, dlg::kMapMusic, "rain.mod");
        winsys::setDlgItemText(dialog, dlg::kMapWidth, "300");
        winsys::setDlgItemText(dialog, dlg::kMapHeight, "40");
        automation::queueMessageBoxAnswer(winsys::IDYES);  // "anything outside ... GONE"
        automation::clickDlgItem(dialog, dlg::kMapResize);
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_MAP_PROPERTIES);
    ASSERT_EQ(editor->map.width(), 300);
    // The new music name and the new size were stored by one dialog, so they make one step and a
    // single Ctrl+Z takes both back.
    EXPECT_EQ(editor->history.stepCount(), 1u);
    // Asks for a position far beyond the map and then reads back the one actually reached, so the
    // test need not know the scroll limit.
    editor->setScroll(1 << 20, 0);
    const int32_t far = editor->scrollX;
    key('Z', MK_CONTROL);
    EXPECT_EQ(mapBytes(), before);
    EXPECT_LT(editor->scrollX, far);  // the view follows the smaller map back
}

TEST_F(UndoTest, AnEntityAskedForAndEditedIsOneStep)
{
    key('E');
    // Queued before the click, which raises the question whether to create an entity and then
    // opens its dialog.
    automation::queueMessageBoxAnswer(winsys::IDYES);
    onDialog([](winsys::Hwnd dialog) {
        winsys::setDlgItemText(dialog, dlg::kEntName, "guard");
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    stroke(1);
    ASSERT_EQ(editor->map.entityCount(), 1);
    // Creating the entity and naming it "guard" happen in two stages but count as one step, so one
    // undo removes the entity altogether.
    EXPECT_EQ(editor->history.stepCount(), 1u);
    key('Z', MK_CONTROL);
    EXPECT_EQ(editor->map.entityCount(), 0);
}

TEST_F(UndoTest, UndoingALayerCountLeavesNoEditModeOnAMissingLayer)
{
    // Changed directly on the map, without a command, and still recorded as a step that Ctrl+Z can
    // take back.
    ASSERT_TRUE(editor->map.setLayerCount(3));
    key('3');
    // Modes count layers from 0, so key 3 selects mode 2, which is valid only while the map has
    // three layers.
    ASSERT_EQ(editor->editMode, 2);
    key('Z', MK_CONTROL);
    EXPECT_EQ(editor->map.layerCount(), 1);
    // With one layer left, mode 2 would point past the end, so the editor falls back to the first
    // layer.
    EXPECT_EQ(editor->editMode, 0);
    key('Y', MK_CONTROL);
    EXPECT_EQ(editor->map.layerCount(), 3);
}

TEST_F(UndoTest, TheTileSelectorsInsertAndPasteIsOneStep)
{
    command(CMD_TILE_SELECTOR);
    const winsys::Hwnd selector = editor->tileSelector.window();
    ASSERT_NE(selector, nullptr);
    uint8_t* first = editor->tileset.tilePixels(0);
    ASSERT_NE(first, nullptr);
    // A marker value that makes the old tile 0 recognisable after the insertion has moved it.
    first[0] = 0x55;
    // The marker was written straight into the pixels. Clearing here makes the marked tileset the
    // unmodified starting point, and the snapshots are taken after it for the same reason.
    editor->history.clear();
    const std::vector<uint8_t> before = tilesetBytes();
    const std::vector<uint8_t> mapBefore = mapBytes();
    const int32_t count = editor->tileset.tileCount();

    // Tile 0 is clicked, copied, and pasted into a tile inserted before it.
    automation::mouseInput(selector, MouseAction::PRESS, MouseButton::LEFT, 1, CTileSelector::kGridTop + 1,
                           MK_LBUTTON);
    automation::mouseInput(selector, MouseAction::RELEASE, MouseButton::LEFT, 1, CTileSelector::kGridTop + 1, 0);
    pump();
    // The copy must come first, as the next command pastes what it took.
    winsys::sendMessage(selector, winsys::WM_COMMAND, tileset_ids::kCmdCopyTile, 0);
    winsys::sendMessage(selector, winsys::WM_COMMAND, tileset_ids::kCmdInsertAndPaste, 0);
    pump();
    ASSERT_EQ(editor->tileset.tileCount(), count + 1);
    // The new tile went in at index 0, so the marked one is now tile 1.
    EXPECT_EQ(editor->tileset.tilePixels(1)[0], 0x55);
    EXPECT_EQ(editor->history.stepCount(), 1u);
    EXPECT_TRUE(editor->history.tilesetModified());
    // The map's cells on tile 0 and later moved up with their tiles, in the
    // same step.
    EXPECT_TRUE(editor->history.mapModified());

    // Ctrl+Z pressed over the selector undoes too, both documents at once.
    automation::keyInput(selector, 'Z', MK_CONTROL);
    pump();
    EXPECT_EQ(editor->tileset.tileCount(), count);
    EXPECT_EQ(tilesetBytes(), before);
    EXPECT_EQ(mapBytes(), mapBefore);
    // Undo has returned to the state at the clear, so the map no longer counts as changed.
    EXPECT_FALSE(editor->history.mapModified());
}

}  // namespace
}  // namespace editor_test
