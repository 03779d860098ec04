// The tile editor as a pixel artist expects it: a stroke after Undo paints
// the pixel again, the usual keys for Undo and Redo, the tile counter, and
// see-through pixels over a checkerboard while the read-out stays exact.
#include "tests/tiles/editor_fixture.h"

#include "editor/resources/tileset_resource_ids.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/window_class.h"

#include <set>
#include <string>

namespace tiles_test {
namespace {

using namespace winsys;
using namespace tileset_ids;

constexpr uint32_t kBlue = 0xFFF04020u;

std::string itemText(Hwnd dialog, int32_t id)
{
    char text[128] = {};
    getDlgItemText(dialog, id, text, sizeof text);
    return text;
}

void paintPixel(Hwnd dialog, const CPixelEditor& pixels, int32_t column, int32_t row, bool left = true,
                uint32_t keys = 0)
{
    const Point p = viewPoint(pixels, column, row);
    click(dialog, p.x, p.y, left, keys);
}

void press(Hwnd window, uint16_t key, uint32_t modifiers)
{
    ASSERT_TRUE(automation::keyInput(window, key, modifiers));
    automation::pumpMessages();
}

bool isBoard(uint32_t rgb)
{
    return rgb == CPixelEditor::kCheckerLight || rgb == CPixelEditor::kCheckerDark;
}

class PixelHabitsTest : public ColouredSelectorFixture {};

TEST_F(PixelHabitsTest, AStrokeAfterUndoPaintsTheSamePixelAgain)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        pixels.setLeftColour(kBlue);
        paintPixel(dialog, pixels, 4, 5);
        ASSERT_EQ(pixels.work().getPixel(4, 5), kBlue);
        command(dialog, kCmdUndo);
        ASSERT_EQ(pixels.work().getPixel(4, 5), tileColour(0));
        paintPixel(dialog, pixels, 4, 5);
        EXPECT_EQ(pixels.work().getPixel(4, 5), kBlue);
        const Point p = viewPoint(pixels, 4, 5);
        EXPECT_EQ(shownPixel(dialog, p.x, p.y), shown(kBlue));
    });
}

TEST_F(PixelHabitsTest, CtrlZUndoesAndCtrlYAndCtrlShiftZRedoFromAnywhereInTheDialog)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        const std::vector<uint8_t> original = workBytes(pixels);
        pixels.setLeftColour(kBlue);
        paintPixel(dialog, pixels, 1, 1);
        const std::vector<uint8_t> painted = workBytes(pixels);
        ASSERT_NE(painted, original);
        // The keys work with the focus on the dialog or on one of its buttons.
        for (Hwnd target : {dialog, getDlgItem(dialog, static_cast<int32_t>(kCmdNextTile))}) {
            ASSERT_NE(target, nullptr);
            press(target, 'Z', MK_CONTROL);
            EXPECT_EQ(workBytes(pixels), original);
            press(target, 'Y', MK_CONTROL);
            EXPECT_EQ(workBytes(pixels), painted);
            press(target, 'Z', MK_CONTROL);
            press(target, 'Z', MK_CONTROL | MK_SHIFT);
            EXPECT_EQ(workBytes(pixels), painted);
        }
        // A plain Z is no command.
        press(dialog, 'Z', 0);
        EXPECT_EQ(workBytes(pixels), painted);
        EXPECT_EQ(pixels.tileIndex(), 0);
    });
}

TEST_F(PixelHabitsTest, TheCounterNamesTheTileAndWrapsWithTheArrows)
{
    replaceTileset(4, 16, 16, 10);
    struct Step {
        uint32_t button;   // 0: as opened
        int32_t index;
        const char* text;
    };
    const Step steps[] = {
        {0, 0, "Tile 0 of 10"},
        {kCmdPreviousTile, 9, "Tile 9 of 10"},   // "<" at the first tile goes to the last
        {kCmdNextTile, 0, "Tile 0 of 10"},       // ">" at the last goes to the first
        {kCmdNextTile, 1, "Tile 1 of 10"},
    };
    editCell(0, 0, [&](Hwnd dialog, CPixelEditor& pixels) {
        for (const Step& s : steps) {
            if (s.button != 0) {
                ASSERT_TRUE(automation::clickDlgItem(dialog, static_cast<int32_t>(s.button)));
            }
            automation::pumpMessages();
            EXPECT_EQ(pixels.tileIndex(), s.index) << s.text;
            EXPECT_EQ(itemText(dialog, kTileCounterText), s.text);
        }
    });
    editCell(3, 0, [](Hwnd dialog, CPixelEditor&) { EXPECT_EQ(itemText(dialog, kTileCounterText), "Tile 3 of 10"); });
}

TEST_F(PixelHabitsTest, SeeThroughPixelsShowTheBoardWhileTheReadOutAndThePixelStayExact)
{
    struct Case {
        uint8_t depth;
        uint32_t clear;        // the see-through colour: alpha 0, or index 0 on a black entry 0
        const char* readOut;   // after picking it with Shift
    };
    const Case cases[] = {
        {4, 0x00000000u, "(0, 0, 0, 0)  |  (0, 0, 0, 255)"},
        {4, 0x00FFFFFFu, "(255, 255, 255, 0)  |  (0, 0, 0, 255)"},
        {1, 0, "Index: 0  |  Index: 1"},
    };
    for (const Case& c : cases) {
        replaceTileset(c.depth, 16, 16, 10);
        editCell(2, 0, [&](Hwnd dialog, CPixelEditor& pixels) {
            if (c.depth == 1)
                pixels.work().palette()[0] = pixels.work().palette()[1] = pixels.work().palette()[2] = 0;
            pixels.setLeftColour(c.clear);
            paintPixel(dialog, pixels, 4, 5);
            ASSERT_EQ(pixels.work().getPixel(4, 5), c.clear);

            // Both squares of the board inside the one tile pixel of the view.
            const Point p = viewPoint(pixels, 4, 5);
            const uint32_t a = shownPixel(dialog, p.x - 4, p.y - 4);
            const uint32_t b = shownPixel(dialog, p.x + 4, p.y - 4);
            EXPECT_TRUE(isBoard(a) && isBoard(b) && a != b) << std::hex << a << " " << b;
            // An opaque pixel beside it is its colour.
            const Point q = viewPoint(pixels, 5, 5);
            EXPECT_FALSE(isBoard(shownPixel(dialog, q.x, q.y)));
            // The left swatch shows the board too.
            std::set<uint32_t> swatch;
            for (int32_t y = CPixelEditor::kLeftSwatchRect.top; y < CPixelEditor::kLeftSwatchRect.bottom; ++y)
                for (int32_t x = CPixelEditor::kLeftSwatchRect.left; x < CPixelEditor::kLeftSwatchRect.right; ++x)
                    swatch.insert(shownPixel(dialog, x, y));
            EXPECT_EQ(swatch, (std::set<uint32_t>{CPixelEditor::kCheckerLight, CPixelEditor::kCheckerDark}));

            // The next stroke puts the see-through pixel into the undo thumbnail.
            pixels.setRightColour(c.depth == 1 ? 1u : 0xFF000000u);
            paintPixel(dialog, pixels, 0, 0, false);
            EXPECT_TRUE(isBoard(shownPixel(dialog, 595 + 4, 298 + 5)));

            // Picking reads the stored value, not the board.
            paintPixel(dialog, pixels, 4, 5, true, MK_SHIFT);
            EXPECT_EQ(pixels.leftColour(), c.clear);
            EXPECT_EQ(itemText(dialog, kColourText), c.readOut);
        });
    }
}

}  // namespace
}  // namespace tiles_test
