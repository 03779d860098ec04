// Edit/Add Layer and Edit/Entity Properties on the running editor.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/map/map_tools.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <algorithm>
#include <cstring>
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

// Checks that a new layer is added to the map and to its render string together, and that the
// entity command edits the entity clicked last. The string rule is tested by direct calls; the
// rest goes through the running editor's menu, mouse and keys. A dialog callback notes the name of
// a dialog as it opens and hands it to the test's own handler, or cancels it if there is none.
// Edits must come out as one step that a single undo takes back, so the history is cleared after
// the setup and before the edit under test.
TEST(RenderStringWithLayer, NamesTheLayerAfterTheLastLayerItNames)
{
    // Layers count from 0 but are named from 1, so layer 1 is written as 2. The new digit goes
    // right after the last digit: "21E" with layer 2 gives "213E", and "E" with no digit gets it
    // in front. The long row of ones has no room for another digit, and layer 6 would be a seventh
    // layer; both are refused and the string comes back as it was.
    struct Case {
        const char* render;
        int32_t layer;
        bool fits;
        const char* out;
    } cases[] = {
        {"1E", 1, true, "12E"},
        {"12E3", 3, true, "12E34"},
        {"21E", 2, true, "213E"},
        {"E", 1, true, "2E"},
        {"", 0, true, "1"},
        {"1E2", 1, true, "1E2"},   // named already
        {"1111111111111111111", 1, false, "1111111111111111111"},
        {"1E", 6, false, "1E"},
    };
    for (const Case& c : cases) {
        // The buffer starts unset, so the function must fill and end the string even when it
        // returns false.
        char out[20];
        EXPECT_EQ(renderStringWithLayer(c.render, c.layer, out), c.fits) << c.render;
        EXPECT_STREQ(out, c.out) << c.render;
    }
}

class LayerCommandsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
        // Set after start, so dialogs opened from here on are covered. The callback holds a
        // pointer to this fixture.
        automation::setDialogCallback([this](winsys::Hwnd dialog, const std::string& name) {
            dialogsShown.push_back(name);
            if (inDialog)
                inDialog(dialog);
            else
                winsys::endDialog(dialog, winsys::IDCANCEL);
        });
    }
    void TearDown() override
    {
        // The automation is not part of the fixture, so the callback has to go before the object
        // it points to does.
        automation::setDialogCallback(nullptr);
        EditorTest::TearDown();
    }
    bool addLayerGreyed() const
    {
        const uint32_t state = winsys::getMenuState(winsys::getMenu(editor->hwndMain), CMD_ADD_LAYER);
        // A missing item is reported as such here, so that its state is not mistaken for greyed or
        // enabled flags.
        EXPECT_NE(state, winsys::kNoMenuItem);
        return (state & winsys::MF_GRAYED) != 0;
    }
    void clickCell(int32_t column, int32_t row)
    {
        // The point lies two pixels inside the cell. Scrolling is not taken into account, so this
        // fits only a view scrolled to the map's origin.
        const int32_t x = editor->viewLeft + column * editor->tileset.tileWidth() + 2;
        const int32_t y = editor->viewTop + row * editor->tileset.tileHeight() + 2;
        automation::mouseInput(editor->hwndMain, MouseAction::PRESS, MouseButton::LEFT, x, y, MK_LBUTTON);
        automation::mouseInput(editor->hwndMain, MouseAction::RELEASE, MouseButton::LEFT, x, y, 0);
        pump();
    }

    std::vector<std::string> dialogsShown;
    // A handler set here has to close the dialog itself, as the callback then leaves that to it.
    std::function<void(winsys::Hwnd)> inDialog;
};

TEST_F(LayerCommandsTest, AddLayerAppendsAnEmptyDefaultLayerAsOneStepUpToSix)
{
    struct Case {
        int32_t layers;
        const char* render;
        const char* after;
    } cases[] = {
        {3, "12E3", "12E34"},
        {5, "E12345", "E123456"},
        {6, "123456E", "123456E"},
    };
    for (const Case& c : cases) {
        editor->history.clear();
        ASSERT_TRUE(editor->map.setLayerCount(1));
        ASSERT_TRUE(editor->map.resize(30, 20));
        // A record left in the slot by a layer that was there before is
        // replaced by the default one.
        if (c.layers < 6) {
            // Grows the map by one layer to reach the slot, and the count set below takes it away
            // again. With 3 layers the record goes into slot 3, the one the command will use. Six
            // layers have no such slot.
            ASSERT_TRUE(editor->map.setLayerCount(c.layers + 1));
            editor->map.setLayerInfo(LayerInfo{7, 3, -2, 5, 0, 0, 3, 9}, c.layers);
        }
        ASSERT_TRUE(editor->map.setLayerCount(c.layers));
        editor->map.setRenderString(c.render);
        // The setup must not count as a change: the step count and the title are measured from
        // here.
        editor->history.clear();
        pump();
        const std::string cleanTitle = title();
        EXPECT_EQ(addLayerGreyed(), c.layers == 6) << c.layers;

        const bool added = c.layers < 6;
        if (added) {
            command(CMD_ADD_LAYER);
        } else {
            // Greyed in the menu, and the command itself refuses too.
            EXPECT_FALSE(automation::chooseMenuCommand(editor->hwndMain, CMD_ADD_LAYER));
            // Sending the command straight to the window goes round the greyed menu item and
            // reaches the handler's own check.
            winsys::sendMessage(editor->hwndMain, winsys::WM_COMMAND, CMD_ADD_LAYER, 0);
            pump();
        }
        EXPECT_EQ(editor->map.layerCount(), added ? c.layers + 1 : 6);
        EXPECT_STREQ(editor->map.renderString(), c.after);
        // The item follows the new count: after going from 5 to 6 layers it is greyed without any
        // further action.
        EXPECT_TRUE(addLayerGreyed() == (editor->map.layerCount() == 6)) << c.layers;
        EXPECT_EQ(editor->history.stepCount(), added ? 1u : 0u);
        EXPECT_EQ(title() != cleanTitle, added) << title();
        if (!added)
            continue;

        LayerInfo info{};
        // Layers count from 0, so the old count is the index of the new layer.
        editor->map.getLayerInfo(info, c.layers);
        // The size is the map's 30 x 20 and the parallax is 1/1 both ways; nothing of the record
        // left in the slot may show through.
        EXPECT_EQ(std::vector<int>({info.parallaxMultX, info.parallaxDivX, info.parallaxMultY, info.parallaxDivY,
                                    info.width, info.height, info.transMode, info.hline}),
                  std::vector<int>({1, 1, 1, 1, 30, 20, 0, 0}));
        const uint16_t* tiles = editor->map.layerTiles(c.layers);
        ASSERT_NE(tiles, nullptr);
        EXPECT_TRUE(std::all_of(tiles, tiles + 30 * 20, [](uint16_t t) { return t == 0; }));
        EXPECT_TRUE(editor->map.isVisible(c.layers));

        // One undo has to bring back the layer count, the render string and the clean title
        // together, and make the menu item usable again in the case that had reached six.
        key('Z', MK_CONTROL);
        EXPECT_EQ(editor->map.layerCount(), c.layers);
        EXPECT_STREQ(editor->map.renderString(), c.render);
        EXPECT_EQ(title(), cleanTitle);
        EXPECT_FALSE(addLayerGreyed());
    }
}

TEST_F(LayerCommandsTest, EntityPropertiesAsksForAClickFirstThenEditsTheClickedEntityAsOneStep)
{
    ASSERT_TRUE(editor->map.resize(30, 20));
    command(CMD_ENTITY_PROPERTIES);
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(automation::messageBoxes()[0].text, "Click an entity in entity mode first.");
    EXPECT_EQ(automation::messageBoxes()[0].caption, "Entity Properties");
    EXPECT_EQ(automation::messageBoxes()[0].owner, editor->hwndMain);

    // A click on an empty cell, the new entity declined: still none there.
    command(CMD_EDIT_MODE_FIRST + kModeEntities);
    automation::queueMessageBoxAnswer(winsys::IDNO);
    clickCell(5, 6);
    command(CMD_ENTITY_PROPERTIES);
    // Three boxes by now: the first refusal, the question about a new entity, and the second
    // refusal at index 2.
    ASSERT_EQ(automation::messageBoxes().size(), 3u);
    EXPECT_EQ(automation::messageBoxes()[2].text, "Click an entity in entity mode first.");
    EXPECT_TRUE(dialogsShown.empty());

    // A click on an entity, whose dialog is cancelled; later, in another
    // mode, the command opens that entity again.
    ASSERT_EQ(editor->map.addEntity(9, 4), 0);
    // The entity used below is the second one, so that opening entity 0 by default would be
    // noticed.
    ASSERT_EQ(editor->map.addEntity(2, 3), 1);
    EntityInfo e{};
    editor->map.getEntity(e, 1);
    std::strcpy(e.name, "Guard");
    editor->map.setEntity(e, 1);
    editor->history.clear();
    clickCell(2, 3);
    // No handler is set yet, so the click's own dialog is cancelled by the callback and leaves no
    // step.
    ASSERT_EQ(dialogsShown.size(), 1u);
    EXPECT_EQ(editor->history.stepCount(), 0u);
    // Leaves entity mode for the first layer; the clicked entity must stay remembered across the
    // change.
    command(CMD_EDIT_MODE_FIRST + 0);
    std::string shownName;
    inDialog = [&](winsys::Hwnd dialog) {
        // The name is read before it is overwritten, which shows that the dialog opened on the
        // clicked entity.
        char name[64] = {};
        winsys::getDlgItemText(dialog, dlg::kEntName, name, sizeof name);
        shownName = name;
        winsys::setDlgItemText(dialog, dlg::kEntName, "Captain");
        automation::clickDlgItem(dialog, dlg::kOk);
    };
    command(CMD_ENTITY_PROPERTIES);
    EXPECT_EQ(dialogsShown, (std::vector<std::string>{"EntDlg", "EntDlg"}));
    EXPECT_EQ(shownName, "Guard");
    editor->map.getEntity(e, 1);
    EXPECT_STREQ(e.name, "Captain");
    EXPECT_EQ(editor->history.stepCount(), 1u);
    key('Z', MK_CONTROL);
    editor->map.getEntity(e, 1);
    EXPECT_STREQ(e.name, "Guard");
    // Still three: with an entity remembered, the command went to the dialog without a message.
    EXPECT_EQ(automation::messageBoxes().size(), 3u);
}

}  // namespace
}  // namespace editor_test
