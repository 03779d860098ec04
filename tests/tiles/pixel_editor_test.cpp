// The tile editor opened from the selector's context menu in the running
// editor: read-outs, picking, painting, history, effects, moving between
// tiles and writing back; pixels are read from the dialog's client surface.
#include "tests/tiles/editor_fixture.h"

#include "editor/resources/tileset_resource_ids.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/window_class.h"

#include <cstring>
#include <string>

namespace tiles_test {
namespace {

using namespace winsys;
using namespace tileset_ids;

// Each test opens the tile editor with editCell, acts on it inside the script and compares three
// things: the working copy of the tile, the pixels drawn in the dialog and the tile stored in the
// tileset. The working copy is separate from the tileset until an update command runs, so many
// scripts end with unwritten edits, which editCell discards. The fixture starts with true-colour
// tiles; tests that need a palette or another tile size replace the tileset before opening the
// editor.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

std::string itemText(Hwnd dialog, int32_t id)
{
    // The zeroed buffer makes an item without text read as an empty string.
    char text[128] = {};
    getDlgItemText(dialog, id, text, sizeof text);
    return text;
}

void scroll(Hwnd dialog, int32_t bar, uint16_t request, uint16_t pos = 0)
{
    // A scroll bar reports to its parent, so the message goes to the dialog with the request in
    // the low word, the position in the high word and the bar's handle as LParam. The position
    // counts only for thumb requests.
    sendMessage(dialog, WM_VSCROLL, makeLong(request, pos), reinterpret_cast<LParam>(getDlgItem(dialog, bar)));
    automation::pumpMessages();
}

void pickerClick(Hwnd dialog, int32_t x, int32_t y, bool left)
{
    // The point is relative to the picker's top left corner, so tests can work in picker
    // coordinates.
    click(dialog, CPixelEditor::kPickerRect.left + x, CPixelEditor::kPickerRect.top + y, left);
}

void paintPixel(Hwnd dialog, const CPixelEditor& pixels, int32_t column, int32_t row, bool left = true)
{
    const Point p = viewPoint(pixels, column, row);
    click(dialog, p.x, p.y, left);
}

class PixelEditorTest : public ColouredSelectorFixture {};

TEST_F(PixelEditorTest, ReadOutsStartWithBlackOnTrueColourAndIndicesOneAndZeroOnPalettes)
{
    struct Case {
        uint8_t depth;
        const char* text;
    };
    for (const Case& c : {Case{4, "(0, 0, 0, 255)  |  (0, 0, 0, 255)"}, Case{1, "Index: 1  |  Index: 0"}}) {
        // The tileset is replaced before the dialog opens, because the expected mode and starting
        // colours depend on its depth.
        replaceTileset(c.depth, 16, 16, 10);
        editCell(0, 0, [&](Hwnd dialog, CPixelEditor& pixels) {
            EXPECT_EQ(pixels.paletteMode(), c.depth == 1);
            EXPECT_EQ(itemText(dialog, kColourText), c.text);
            EXPECT_EQ(itemText(dialog, kBrightnessText), "255");
            EXPECT_EQ(itemText(dialog, kAlphaText), "255");
            // In palette mode the settings show no value.
            scroll(dialog, kAlphaScroll, SB_LINEUP);
            // One line up lowers alpha by one, from 255 to 254. On a palette the text still reads
            // 255 at opening and goes blank with this first scroll.
            EXPECT_EQ(itemText(dialog, kAlphaText), c.depth == 1 ? "" : "254");
        });
    }
}

TEST_F(PixelEditorTest, PickerGivesTheColourItShowsForTheBrightness)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        scroll(dialog, kBrightnessScroll, SB_THUMBPOSITION, 128);
        EXPECT_EQ(pixels.brightness(), 128);
        EXPECT_EQ(itemText(dialog, kBrightnessText), "128");
        pickerClick(dialog, 64, 32, true);
        // The packed value holds alpha, blue, green and red from the top byte down, so it reads in
        // the opposite order to the text and to the window's 0x80407F.
        EXPECT_EQ(pixels.leftColour(), 0xFF7F4080u);   // R 128, G 64, B 127, A 255
        EXPECT_EQ(itemText(dialog, kColourText), "(128, 64, 127, 255)  |  (0, 0, 0, 255)");
        // The picker shows that colour at the point clicked.
        EXPECT_EQ(shownPixel(dialog, 497 + 64, 20 + 32), 0x80407Fu);

        // The bottom of the bar is full brightness, 255. One page up on the other bar takes 10
        // from alpha, 255 to 245, which is the 0xF5 in the colours below.
        scroll(dialog, kBrightnessScroll, SB_BOTTOM);
        scroll(dialog, kAlphaScroll, SB_PAGEUP);
        EXPECT_EQ(itemText(dialog, kAlphaText), "245");
        pickerClick(dialog, 64, 32, false);
        EXPECT_EQ(pixels.rightColour(), 0xF5FD7FFFu);   // R 255, G 127, B 253, A 245
        // The right button changed only the right colour, and moving the bars did not alter the
        // left colour already picked.
        EXPECT_EQ(pixels.leftColour(), 0xFF7F4080u);
        EXPECT_EQ(shownPixel(dialog, 497 + 64, 20 + 32), 0xFF7FFDu);
        // A click on a swatch gives its colour the current alpha.
        click(dialog, 560, 160, true);
        // Only the top byte changes, from 0xFF to 0xF5; red, green and blue stay as picked.
        EXPECT_EQ(pixels.leftColour(), 0xF57F4080u);
        EXPECT_EQ(shownPixel(dialog, 600, 170), 0xFF7FFDu);   // right swatch, drawn opaque
    });
}

TEST_F(PixelEditorTest, PaletteModePickerSelectsTheIndexUnderThePoint)
{
    replaceTileset(1, 16, 16, 10);
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        // Cells are 8 pixels wide and high, 16 to a row: x 40 is column 5 and y 17 is row 2, so
        // the index is 2 * 16 + 5 = 37.
        pickerClick(dialog, 40, 17, true);
        EXPECT_EQ(pixels.leftColour(), 37u);
        EXPECT_EQ(itemText(dialog, kColourText), "Index: 37  |  Index: 0");
        // The marker over cell 37 of the picker shows palette entry 37
        // (37, 26, 9) times 4.
        EXPECT_EQ(shownPixel(dialog, 497 + 5 * 8 + 3, 20 + 2 * 8 + 3), 0x946824u);
        // Swatches do nothing in palette mode.
        click(dialog, 560, 160, true);
        EXPECT_EQ(pixels.leftColour(), 37u);
    });
}

TEST_F(PixelEditorTest, ShiftClickPicksThePixelWithoutPainting)
{
    for (uint8_t depth : {uint8_t{4}, uint8_t{1}}) {
        replaceTileset(depth, 16, 16, 10);
        editCell(3, 0, [&](Hwnd dialog, CPixelEditor& pixels) {
            // This copy is taken before the click so that a pick that also painted would show up
            // as a difference.
            const std::vector<uint8_t> before = workBytes(pixels);
            const Point p = viewPoint(pixels, 2, 2);
            click(dialog, p.x, p.y, true, MK_SHIFT);
            // colourTiles gives tile 3 the palette index 3 % 255 + 1 = 4.
            EXPECT_EQ(pixels.leftColour(), depth == 1 ? 4u : tileColour(3));
            EXPECT_EQ(workBytes(pixels), before);
        });
    }
}

TEST_F(PixelEditorTest, PaintingShowsInTheViewAndEveryPressPaints)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        // In window order this colour is 0xF04020. The right colour is not set, so the right
        // button paints the opaque black the editor starts with.
        pixels.setLeftColour(0xFF2040F0u);
        paintPixel(dialog, pixels, 3, 3, true);
        EXPECT_EQ(pixels.work().getPixel(3, 3), 0xFF2040F0u);
        const Point p = viewPoint(pixels, 3, 3);
        EXPECT_EQ(shownPixel(dialog, p.x, p.y), shown(0xFF2040F0u));
        // A new press is a new stroke: the right button paints the same pixel.
        paintPixel(dialog, pixels, 3, 3, false);
        EXPECT_EQ(pixels.work().getPixel(3, 3), kOpaqueBlack);
        paintPixel(dialog, pixels, 4, 3, false);
        EXPECT_EQ(pixels.work().getPixel(4, 3), kOpaqueBlack);

        // Within one stroke the pixel under the pointer is painted once.
        const Point q = viewPoint(pixels, 6, 3);
        mouse(dialog, q.x, q.y, true, true, MK_LBUTTON);
        // The colour changes while the button is still down. If the move below painted the pixel a
        // second time, it would turn green and the check would fail.
        pixels.setLeftColour(0xFF00FF00u);
        // Two client pixels to the right is still inside tile pixel (6, 3).
        automation::mouseInput(dialog, automation::MouseAction::MOVE, automation::MouseButton::NONE, q.x + 2, q.y,
                               MK_LBUTTON);
        automation::pumpMessages();
        mouse(dialog, q.x + 2, q.y, false, true, 0);
        EXPECT_EQ(pixels.work().getPixel(6, 3), 0xFF2040F0u);
        // The drag below is checked against the first colour, so it has to be put back.
        pixels.setLeftColour(0xFF2040F0u);

        // A drag paints the pixels between its mouse messages as well.
        const Point a = viewPoint(pixels, 0, 8);
        const Point b = viewPoint(pixels, 2, 8);
        // The pointer jumps from column 0 to column 2 in a single move message, so column 1 can be
        // painted only by filling the gap. Column 3 is checked to make sure the stroke stops at
        // the pointer.
        mouse(dialog, a.x, a.y, true, true, MK_LBUTTON);
        automation::mouseInput(dialog, automation::MouseAction::MOVE, automation::MouseButton::NONE, b.x, b.y,
                               MK_LBUTTON);
        automation::pumpMessages();
        mouse(dialog, b.x, b.y, false, true, 0);
        EXPECT_EQ(pixels.work().getPixel(0, 8), 0xFF2040F0u);
        EXPECT_EQ(pixels.work().getPixel(1, 8), 0xFF2040F0u);
        EXPECT_EQ(pixels.work().getPixel(2, 8), 0xFF2040F0u);
        EXPECT_EQ(pixels.work().getPixel(3, 8), tileColour(0));
    });
}

TEST_F(PixelEditorTest, TenUndoStepsAfterElevenStrokes)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        std::vector<std::vector<uint8_t>> before;
        for (int32_t s = 0; s < 11; ++s) {
            // before[s] is the tile just before stroke s. Every stroke uses its own column and
            // colour, so no two of these states are equal.
            before.push_back(workBytes(pixels));
            pixels.setLeftColour(0xFF000000u | static_cast<uint32_t>(s + 1));
            paintPixel(dialog, pixels, s, 0);
        }
        EXPECT_EQ(pixels.undoDepth(), 10u);
        command(dialog, kCmdUndo);
        // The newest step undoes stroke 10, the eleventh, and so leads back to before[10].
        EXPECT_EQ(workBytes(pixels), before[10]);
        for (int i = 2; i <= 10; ++i)
            command(dialog, kCmdUndo);
        // Ten undos in all reach before[1]. The step back to before[0] was dropped when the
        // eleventh stroke was stored, so one more undo changes nothing.
        EXPECT_EQ(workBytes(pixels), before[1]);
        command(dialog, kCmdUndo);
        EXPECT_EQ(workBytes(pixels), before[1]);
    });
}

TEST_F(PixelEditorTest, RedoSurvivesANewStroke)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        const std::vector<uint8_t> original = workBytes(pixels);
        pixels.setLeftColour(0xFF0000FFu);
        // The whole tile has one colour before this stroke, so the thumbnail check doesn't depend
        // on which tile pixel the point falls on.
        paintPixel(dialog, pixels, 0, 0);
        // The undo thumbnail shows the state before the stroke.
        EXPECT_EQ(shownPixel(dialog, 595 + 5, 298 + 5), shown(tileColour(0)));
        const std::vector<uint8_t> afterA = workBytes(pixels);
        paintPixel(dialog, pixels, 1, 0);
        const std::vector<uint8_t> afterB = workBytes(pixels);
        command(dialog, kCmdUndo);
        EXPECT_EQ(workBytes(pixels), afterA);
        // The undo above left afterB waiting for redo. This stroke starts from afterA and must not
        // discard it.
        paintPixel(dialog, pixels, 2, 0);
        const std::vector<uint8_t> afterC = workBytes(pixels);
        command(dialog, kCmdRedo);
        EXPECT_EQ(workBytes(pixels), afterB);
        command(dialog, kCmdRedo);   // nothing left to redo
        EXPECT_EQ(workBytes(pixels), afterB);
        // Redo stored afterC as an undo step before it brought back afterB. The undo steps are now
        // original, afterA and afterC, and the three undos walk through them from the newest.
        command(dialog, kCmdUndo);
        EXPECT_EQ(workBytes(pixels), afterC);
        command(dialog, kCmdUndo);
        command(dialog, kCmdUndo);
        EXPECT_EQ(workBytes(pixels), original);
    });
}

TEST_F(PixelEditorTest, MirrorAndFlipTwiceRestoreAndRotateLosesPixelsOnANonSquareTile)
{
    // A tile 3 wide and 2 high tells rows from columns, so a mix-up of the two would show in the
    // results.
    replaceTileset(4, 3, 2, 4);
    for (int32_t i = 0; i < 6; ++i) {
        // The low byte is red, so the six pixels carry the values 1 to 6 in row order and can be
        // followed through each effect.
        const uint32_t v = 0xFF000000u | static_cast<uint32_t>(i + 1);
        std::memcpy(editor->tileset.tilePixels(0) + i * 4, &v, 4);
    }
    // The pixels were changed behind the selector's back, so it has to rebuild its images before
    // the editor opens.
    editor->tileSelector.tilesetReplaced();
    pump();
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        const auto values = [&pixels] {
            std::vector<uint32_t> v;
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 3; ++x)
                    v.push_back(pixels.work().getPixel(x, y) & 0xFF);
            return v;
        };
        const std::vector<uint32_t> original = values();
        ASSERT_EQ(original, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
        // clickDlgItem presses the button itself, while command() prefers the menu, so mirror and
        // flip are each tried both ways.
        automation::clickDlgItem(dialog, static_cast<int32_t>(kCmdMirror));
        automation::pumpMessages();
        EXPECT_EQ(values(), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
        command(dialog, kCmdMirror);
        EXPECT_EQ(values(), original);
        command(dialog, kCmdFlip);
        EXPECT_EQ(values(), (std::vector<uint32_t>{4, 5, 6, 1, 2, 3}));
        automation::clickDlgItem(dialog, static_cast<int32_t>(kCmdFlip));
        automation::pumpMessages();
        EXPECT_EQ(values(), original);
        automation::clickDlgItem(dialog, static_cast<int32_t>(kCmdRotate));
        automation::pumpMessages();
        // Seen as rows, 1 2 3 / 4 5 6 becomes 1 4 3 / 2 5 6: the values 2 and 4 change places
        // within the left 2 x 2 square, and the third column stays as it was.
        EXPECT_EQ(values(), (std::vector<uint32_t>{1, 4, 3, 2, 5, 6}));
    });
}

TEST_F(PixelEditorTest, PreviousAndNextWrapAroundTheTileset)
{
    editCell(0, 0, [this](Hwnd dialog, CPixelEditor& pixels) {
        paintPixel(dialog, pixels, 1, 1);
        ASSERT_EQ(pixels.undoDepth(), 1u);
        // Leaving a tile with unwritten edits asks first, so the answer must be waiting before the
        // command runs.
        automation::queueMessageBoxAnswer(IDNO);   // the stroke is not written back
        command(dialog, kCmdPreviousTile);
        // The tileset has 100 tiles, so going back from tile 0 leads to tile 99.
        EXPECT_EQ(pixels.tileIndex(), 99);
        EXPECT_EQ(workBytes(pixels), tileBytes(99));
        // The history belongs to the tile being edited and starts empty after a move.
        EXPECT_EQ(pixels.undoDepth(), 0u);
        EXPECT_EQ(shownPixel(dialog, 200, 200), shown(tileColour(99)));
        command(dialog, kCmdNextTile);
        EXPECT_EQ(pixels.tileIndex(), 0);
        EXPECT_EQ(workBytes(pixels), tileBytes(0));   // the unsaved stroke is gone
        command(dialog, kCmdNextTile);
        EXPECT_EQ(pixels.tileIndex(), 1);
    });
    const int32_t columns = editor->tileSelector.columns();
    // Tiles fill the grid row by row: with 10 columns, tile 99 would be in column 9 of row 9.
    editCell(99 % columns, 99 / columns, [](Hwnd dialog, CPixelEditor& pixels) {
        ASSERT_EQ(pixels.tileIndex(), 99);
        command(dialog, kCmdNextTile);
        EXPECT_EQ(pixels.tileIndex(), 0);
    });
}

TEST_F(PixelEditorTest, OnlyUpdateWritesTheTileBack)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> commands;
        bool written;
    };
    // "Exit" alone asks about the edits; the answer here drops them.
    const Case cases[] = {
        {"update then exit", {kCmdUpdateTile, kCmdExit}, true},
        {"exit alone", {kCmdExit}, false},
        {"update and exit", {kCmdUpdateAndExit}, true},
    };
    for (const Case& c : cases) {
        // An earlier case may have written to tile 0, so the colours are restored for each case.
        colourTiles();
        const std::vector<uint8_t> original = tileBytes(0);
        std::vector<uint8_t> edited;
        editCell(0, 0, [&](Hwnd dialog, CPixelEditor& pixels) {
            // The main window cannot replace the tileset while the editor runs.
            EXPECT_FALSE(isWindowEnabled(editor->hwndMain));
            pixels.setLeftColour(0xFF123456u);
            paintPixel(dialog, pixels, 5, 6);
            edited = workBytes(pixels);
            EXPECT_EQ(tileBytes(0), original) << c.name;   // nothing written while editing
            // An answer is queued only where the exit will ask; in the other cases it would be
            // left over for a later message box.
            if (!c.written)
                automation::queueMessageBoxAnswer(IDNO);
            for (uint32_t id : c.commands)
                command(dialog, id);
        });
        EXPECT_TRUE(isWindowEnabled(editor->hwndMain));
        EXPECT_EQ(tileBytes(0), c.written ? edited : original) << c.name;
        // The selector and the main window (whose map is all tile 0) rebuilt
        // their images afterwards.
        pump();
        // The painted pixel is column 5, row 6 of the tile. Cell (0, 0) starts at the left edge
        // below kGridTop, so the same offsets find it in the selector, and the main window is read
        // at the same offsets inside its view.
        const uint32_t expected = c.written ? shown(0xFF123456u) : shown(tileColour(0));
        EXPECT_EQ(pixelAt(selector(), 5, CTileSelector::kGridTop + 6), expected) << c.name;
        EXPECT_EQ(pixelAt(editor->hwndMain, editor->viewRect.left + 5, editor->viewRect.top + 6), expected)
            << c.name;
    }
}

TEST_F(PixelEditorTest, ClearPaintsTheWholeTileInTheRightColour)
{
    replaceTileset(4, 32, 16, 4);
    editCell(1, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        pixels.setRightColour(0xFF30C050u);
        command(dialog, kCmdClear);
        int32_t painted = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 32; ++x)
                painted += pixels.work().getPixel(x, y) == 0xFF30C050u;
        // The comparison adds 1 for each matching pixel, so a full tile of 32 x 16 gives 512.
        EXPECT_EQ(painted, 512);
        // These two points lie near opposite corners of the view, so a partly redrawn view would
        // be noticed.
        EXPECT_EQ(shownPixel(dialog, 15, 25), shown(0xFF30C050u));
        EXPECT_EQ(shownPixel(dialog, 425, 425), shown(0xFF30C050u));
    });
    // The first stored byte is red: 22 for tile 1, against 80 (0x50) in the clear colour. The edit
    // was dropped when editCell closed the dialog.
    EXPECT_EQ(editor->tileset.tilePixels(1)[0], tileColour(1) & 0xFF);   // never updated
}

// Noise changes nothing; Escape is the close box: with edits not written
// back it asks, and Cancel keeps the editor and the edits.
TEST_F(PixelEditorTest, NoiseChangesNothingAndEscapeAsksLikeTheCloseBox)
{
    editCell(4, 0, [this](Hwnd dialog, CPixelEditor& pixels) {
        const std::vector<uint8_t> before = workBytes(pixels);
        command(dialog, kCmdNoise);
        EXPECT_EQ(workBytes(pixels), before);
        // Noise must not add an undo step either, or the next undo would appear to do nothing.
        EXPECT_EQ(pixels.undoDepth(), 0u);
        paintPixel(dialog, pixels, 2, 2);
        const std::vector<uint8_t> painted = workBytes(pixels);
        // Counting from here shows that Escape opens exactly one box, whatever was recorded
        // earlier.
        const size_t boxes = automation::messageBoxes().size();
        automation::queueMessageBoxAnswer(IDCANCEL);
        Msg escape;
        escape.hwnd = dialog;
        escape.message = WM_KEYDOWN;
        escape.wParam = VK_ESCAPE;
        // The key goes through isDialogMessage because that is where a dialog turns Escape into
        // its cancel command.
        isDialogMessage(dialog, escape);
        automation::pumpMessages();
        // This check is fatal because back() on an empty list would be undefined.
        ASSERT_EQ(automation::messageBoxes().size(), boxes + 1);
        EXPECT_EQ(automation::messageBoxes().back().text, "Save changes to tile 4?");
        EXPECT_TRUE(isWindowVisible(dialog));
        EXPECT_EQ(workBytes(pixels), painted);
        // Neither the stroke nor the cancelled question wrote to the tileset. The edits are still
        // pending here, so editCell answers the next question with No when it closes the dialog.
        EXPECT_EQ(tileBytes(4), before);
    });
}

}  // namespace
}  // namespace tiles_test
