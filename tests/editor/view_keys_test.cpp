// The Layer Edit and Layer View check marks, the status line after a mode
// change or a scroll, and the keys that scroll the view.
#include "editor/core/commands.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/scroll.h"

#include <string>

namespace editor_test {
namespace {

namespace automation = winsys::automation;

// Tiles of 8 x 24 pixels, so that a slip between the axes shows.
constexpr int32_t kTileW = 8;
constexpr int32_t kTileH = 24;
constexpr int32_t kMapCells = 100;

class ViewKeysTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
        ASSERT_TRUE(editor->applyNewMap({kTileW, kTileH, kMapCells, kMapCells}));
        ASSERT_TRUE(editor->map.setLayerCount(3));
        pump();
    }
    bool checked(uint32_t id) const
    {
        return (winsys::getMenuState(winsys::getMenu(editor->hwndMain), id) & winsys::MF_CHECKED) != 0;
    }
    // The checked items of Layer Edit (E0-E8) and Layer View (V0-V8).
    std::string marks() const
    {
        std::string text;
        for (uint32_t i = 0; i <= 8; ++i)
            if (checked(CMD_EDIT_MODE_FIRST + i))
                text += "E" + std::to_string(i);
        for (uint32_t i = 0; i <= 8; ++i)
            if (checked(CMD_SHOW_FIRST + i))
                text += "V" + std::to_string(i);
        return text;
    }
    std::string statusPart(int32_t part) const
    {
        char text[256] = {};
        winsys::sendMessage(editor->hwndStatus, winsys::SB_GETTEXT, static_cast<winsys::WParam>(part),
                            reinterpret_cast<winsys::LParam>(text));
        return text;
    }
    void movePointer(int32_t viewX, int32_t viewY)
    {
        automation::mouseInput(editor->hwndMain, automation::MouseAction::MOVE, automation::MouseButton::NONE,
                               editor->viewLeft + viewX, editor->viewTop + viewY, 0);
        pump();
    }
};

TEST_F(ViewKeysTest, MenuChecksFollowTheModeAndTheShownLayers)
{
    // A fresh map of three layers: layer 1 edited, every layer shown.
    editor->updateToolbar();
    EXPECT_EQ(marks(), "E0V0V1V2");
    key('3');
    EXPECT_EQ(marks(), "E2V0V1V2");
    key('E');
    EXPECT_EQ(marks(), "E8V0V1V2V8");
    key('2', winsys::MK_SHIFT);
    EXPECT_EQ(marks(), "E8V0V2V8");
    command(CMD_SHOW_FIRST + 7);
    EXPECT_EQ(marks(), "E8V0V2V7V8");
    // The tool bar's buttons are the same commands.
    ASSERT_TRUE(automation::clickToolbarButton(editor->hwndToolbar, CMD_SHOW_FIRST));
    pump();
    EXPECT_EQ(marks(), "E8V2V7V8");
    // Another mode hides the overlays again; a mode beyond the layers keeps
    // the edited one.
    key('O');
    EXPECT_EQ(marks(), "E6V2V6");
    key('5');
    EXPECT_EQ(marks(), "E6V2");
    // A new map starts on layer 1 with its one layer shown.
    ASSERT_TRUE(editor->applyNewMap({16, 16, 20, 20}));
    pump();
    EXPECT_EQ(marks(), "E0V0");
}

TEST_F(ViewKeysTest, StatusLineFollowsTheModeAndTheScrollWithoutAMove)
{
    editor->map.setTile(2, 1, 0, 7);
    editor->map.setTile(2, 1, 1, 9);
    editor->map.setTile(3, 1, 1, 11);
    movePointer(2 * kTileW + 1, kTileH + 1);
    EXPECT_EQ(statusPart(0), "(2,1)");
    EXPECT_EQ(statusPart(2), "Tile under cursor: 7");

    key('2');
    EXPECT_EQ(statusPart(2), "Tile under cursor: 9");
    key('O');
    EXPECT_EQ(statusPart(1), "Obstruction layer");
    EXPECT_EQ(statusPart(2), "");
    key('F');
    EXPECT_EQ(statusPart(1), "Fill - Obstruction layer");
    key('P');
    key('2');
    EXPECT_EQ(statusPart(1), "Left tile: 0  Right tile: 0");
    // The view moves a tile under the still pointer.
    key(winsys::VK_RIGHT);
    EXPECT_EQ(statusPart(0), "(3,1)");
    EXPECT_EQ(statusPart(2), "Tile under cursor: 11");
}

TEST_F(ViewKeysTest, KeysScrollByATileAViewOrToTheCorners)
{
    for (int32_t zoom : {1, 2}) {
        key(static_cast<uint16_t>(winsys::VK_F1 + zoom - 1));
        ASSERT_EQ(editor->zoom, zoom);
        const int32_t pageW = editor->pageWidth();
        const int32_t pageH = editor->pageHeight();
        ASSERT_GT(pageH, 0);
        const int32_t limitX = kMapCells * kTileW;
        const int32_t limitY = kMapCells * kTileH;
        struct Case {
            uint16_t key;
            int32_t fromX, fromY;
            int32_t toX, toY;
        };
        const Case cases[] = {
            {winsys::VK_RIGHT, 40, 96, 48, 96},
            {winsys::VK_LEFT, 40, 96, 32, 96},
            {winsys::VK_DOWN, 40, 96, 40, 120},
            {winsys::VK_UP, 40, 96, 40, 72},
            {winsys::VK_NEXT, 40, 96, 40, 96 + pageH},
            {winsys::VK_PRIOR, 40, 96 + pageH, 40, 96},
            {winsys::VK_HOME, 40, 96, 0, 0},
            {winsys::VK_END, 40, 96, limitX - pageW, limitY - pageH},
            // Clamped at the edges like the scroll bars.
            {winsys::VK_LEFT, 3, 5, 0, 5},
            {winsys::VK_UP, 3, 5, 3, 0},
            {winsys::VK_PRIOR, 3, pageH - 1, 3, 0},
            {winsys::VK_RIGHT, limitX - 2, 0, limitX, 0},
            {winsys::VK_DOWN, 0, limitY, 0, limitY},
            {winsys::VK_NEXT, 0, limitY - 1, 0, limitY},
        };
        for (const Case& c : cases) {
            editor->setScroll(c.fromX, c.fromY);
            key(c.key);
            EXPECT_EQ(editor->scrollX, c.toX) << "zoom " << zoom << " key " << c.key << " from " << c.fromX;
            EXPECT_EQ(editor->scrollY, c.toY) << "zoom " << zoom << " key " << c.key << " from " << c.fromY;
        }
    }
    // The bars follow the keys.
    editor->setScroll(0, 0);
    key(winsys::VK_DOWN);
    winsys::ScrollInfo info;
    ASSERT_TRUE(winsys::getScrollInfo(editor->hwndMain, winsys::SB_VERT, info));
    EXPECT_EQ(info.pos, kTileH);
}

TEST_F(ViewKeysTest, EndOnAMapSmallerThanTheViewStaysAtTheCorner)
{
    ASSERT_TRUE(editor->applyNewMap({16, 16, 2, 2}));
    editor->setScroll(0, 0);
    key(winsys::VK_END);
    EXPECT_EQ(editor->scrollX, 0);
    EXPECT_EQ(editor->scrollY, 0);
}

}  // namespace
}  // namespace editor_test
