/*
 * Starts a headless editor for each test, fills its tileset with predictable colours and drives
 * its windows with simulated mouse, menu and dialog input. The input helpers pump the message
 * queue before they return, so a test can check the result at once. Answers to menus and message
 * boxes are queued before the input that opens them. The tile editor is modal, so a script runs
 * from a dialog callback while the click that opened it is still being handled.
 */
#include "tests/tiles/editor_fixture.h"

#include "editor/core/commands.h"
#include "editor/resources/tileset_resource_ids.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/surface.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tiles_test {

using namespace winsys;

// Red repeats every 115 tiles, green every 200 and blue every 256, so the three together tell a
// test's tiles apart. Tile 0 gives R 20, G 240, B 0, packed as 0xFF00F014.
uint32_t tileColour(int32_t tile)
{
    const uint32_t r = 20u + static_cast<uint32_t>(tile) * 2u % 230u;
    const uint32_t g = 240u - static_cast<uint32_t>(tile) % 200u;
    const uint32_t b = static_cast<uint32_t>(tile) * 37u % 256u;
    return r | g << 8 | b << 16 | 0xFF000000u;
}

// Swaps red and blue and drops alpha: 0xFF00F014 becomes 0x14F000.
uint32_t shown(uint32_t pixel)
{
    return (pixel & 0xFF) << 16 | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

void EditorFixture::SetUp()
{
    // The scratch folder comes first because SYS and the driver link below are relative paths,
    // made in the current folder.
    scratch = std::make_unique<testing_support::ScratchDir>();
    // Recovery files of this test only, never the user's.
    setenv("XDG_STATE_HOME", scratch->path().c_str(), 1);
    ASSERT_EQ(mkdir("SYS", 0755), 0);
    ASSERT_EQ(symlink(BLITDRV_PATH, "SYS/BLITDRV.DLL"), 0);
    automation::reset();
    automation::setHeadless(true);
    ASSERT_TRUE(setDesktopFormat(desktopBits()));
    CTileSelector::clipboard().clear();
    editor = std::make_unique<CEditor>();
    ASSERT_TRUE(editor->init(currentInstance(), SW_SHOW));
    pump();
}

void EditorFixture::TearDown()
{
    automation::setDialogCallback(nullptr);
    // GoogleTest calls TearDown even after a fatal failure in SetUp, when there may be no editor.
    if (editor)
        editor->shutdown();
    editor.reset();
    automation::reset();
    setDesktopFormat(32);
    // This comes last because it leaves and deletes the folder the editor was running in.
    scratch.reset();
}

void EditorFixture::pump()
{
    automation::pumpMessages();
}

void EditorFixture::colourTiles()
{
    CTileset& tiles = editor->tileset;
    const size_t perTile = static_cast<size_t>(tiles.tileWidth()) * static_cast<size_t>(tiles.tileHeight());
    for (int32_t t = 0; t < tiles.tileCount(); ++t) {
        uint8_t* p = tiles.tilePixels(t);
        for (size_t i = 0; i < perTile; ++i) {
            if (tiles.bytesPerPixel() == 1) {
                // Indices run from 1 to 255 and skip 0: tile 0 gets 1, tile 254 gets 255 and tile
                // 255 gets 1 again.
                p[i] = static_cast<uint8_t>(t % 255 + 1);
            } else {
                const uint32_t c = tileColour(t);
                std::memcpy(p + i * 4, &c, 4);
            }
        }
    }
    // Each component stays within 0 to 63; entry 37, for example, becomes (37, 26, 9).
    for (int e = 0; e < 256; ++e) {
        tiles.palette()[e * 3] = static_cast<uint8_t>(e % 64);
        tiles.palette()[e * 3 + 1] = static_cast<uint8_t>(63 - e % 64);
        tiles.palette()[e * 3 + 2] = static_cast<uint8_t>(e / 4);
    }
    // The loops wrote straight into the tileset's memory, so the selector and the main window both
    // have to be told.
    editor->tileSelector.tilesetReplaced();
    postMessage(editor->hwndMain, UM_TILESETCHANGED, 0, 0);
    pump();
}

void EditorFixture::replaceTileset(uint8_t bytesPerPixel, int32_t width, int32_t height, int32_t count)
{
    ASSERT_TRUE(editor->tileset.resetTiles(bytesPerPixel, width, height, count));
    colourTiles();
}

void EditorFixture::openSelector()
{
    ASSERT_TRUE(automation::chooseMenuCommand(editor->hwndMain, CMD_TILE_SELECTOR));
    pump();
    ASSERT_NE(selector(), nullptr);
}

void EditorFixture::setSelectorClient(int32_t width, int32_t height)
{
    Rect outer, client;
    getWindowRect(selector(), outer);
    getClientRect(selector(), client);
    // The difference between outer and client size is the frame, which must be added to the wanted
    // size. With an outer width of 210 and a client width of 200, asking for 300 moves the window
    // to a width of 310.
    moveWindow(selector(), outer.left, outer.top, outer.width() + width - client.width(),
               outer.height() + height - client.height(), true);
    pump();
    getClientRect(selector(), client);
    ASSERT_EQ(client.width(), width);
    ASSERT_EQ(client.height(), height);
}

void EditorFixture::leftClick(int32_t x, int32_t y)
{
    automation::mouseInput(selector(), automation::MouseAction::PRESS, automation::MouseButton::LEFT, x, y, MK_LBUTTON);
    automation::mouseInput(selector(), automation::MouseAction::RELEASE, automation::MouseButton::LEFT, x, y, 0);
    pump();
}

void EditorFixture::rightClick(int32_t x, int32_t y, uint32_t command)
{
    automation::queuePopupMenuAnswer(command);
    automation::mouseInput(selector(), automation::MouseAction::PRESS, automation::MouseButton::RIGHT, x, y,
                           MK_RBUTTON);
    automation::mouseInput(selector(), automation::MouseAction::RELEASE, automation::MouseButton::RIGHT, x, y, 0);
    pump();
}

void EditorFixture::rightClickCell(int32_t k, int32_t r, uint32_t command)
{
    // Cells are one pixel further apart than the tiles are wide or high, and the last + 1 lands
    // inside the tile. With 16 x 16 tiles, cell (2, 1) is clicked at x 35, y kGridTop + 18.
    const CTileImageCache& cache = editor->tileSelector.imageCache();
    rightClick(k * (cache.tileWidth() + 1) + 1, CTileSelector::kGridTop + r * (cache.tileHeight() + 1) + 1, command);
}

uint32_t EditorFixture::pixelAt(Hwnd window, int32_t x, int32_t y)
{
    return shownPixel(window, x, y);
}

uint32_t shownPixel(Hwnd window, int32_t x, int32_t y)
{
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    // The grab must run first because it sets w and h for the range checks. The failure value has
    // a non-zero top byte, so it can't equal a result of shown().
    if (!automation::grabClient(window, pixels, w, h) || x < 0 || y < 0 || x >= w || y >= h)
        return 0xDEADBEEF;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
}

std::vector<uint8_t> EditorFixture::tileBytes(int32_t index) const
{
    const CTileset& tiles = editor->tileset;
    const uint8_t* p = tiles.tilePixels(index);
    return p ? std::vector<uint8_t>(p, p + tiles.tileBytes()) : std::vector<uint8_t>{};
}

void EditorFixture::editCell(int32_t k, int32_t r, const EditorScript& script)
{
    bool ran = false;
    // The callback captures ran and script by reference, so it is removed again before this method
    // returns. Dialogs with another template name are left alone.
    automation::setDialogCallback([&](Hwnd dialog, const std::string& name) {
        if (name != tileset_ids::kPixelEditorTemplate)
            return;
        ran = true;
        auto* pixels = dynamic_cast<CPixelEditor*>(reinterpret_cast<CModalDialog*>(getWindowUserData(dialog)));
        ASSERT_NE(pixels, nullptr);
        automation::pumpMessages();
        script(dialog, *pixels);
        if (isWindow(dialog) && !pixels->ended()) {
            // Edits the script did not write back are dropped.
            if (pixels->hasUnwrittenEdits())
                automation::queueMessageBoxAnswer(IDNO);
            // The close is posted, not sent, so that it is handled after this callback has
            // returned to the dialog.
            postMessage(dialog, WM_CLOSE, 0, 0);
        }
    });
    rightClickCell(k, r, tileset_ids::kCmdEditTile);
    automation::setDialogCallback(nullptr);
    EXPECT_TRUE(ran) << "the tile editor did not open";
}

void mouse(Hwnd dialog, int32_t x, int32_t y, bool press, bool left, uint32_t keyState)
{
    automation::mouseInput(dialog, press ? automation::MouseAction::PRESS : automation::MouseAction::RELEASE,
                           left ? automation::MouseButton::LEFT : automation::MouseButton::RIGHT, x, y, keyState);
    automation::pumpMessages();
}

void click(Hwnd dialog, int32_t x, int32_t y, bool left, uint32_t extraKeys)
{
    mouse(dialog, x, y, true, left, (left ? MK_LBUTTON : MK_RBUTTON) | extraKeys);
    mouse(dialog, x, y, false, left, extraKeys);
}

Point viewPoint(const CPixelEditor& pixels, int32_t column, int32_t row)
{
    const Rect v = CPixelEditor::kViewRect;
    const int32_t w = pixels.work().width();
    const int32_t h = pixels.work().height();
    // Doubling both terms finds the middle without fractions: in a tile 16 pixels wide, column 3
    // lies at 7/32 of the view's width. Multiplying before dividing keeps the precision.
    return {v.left + (2 * column + 1) * v.width() / (2 * w), v.top + (2 * row + 1) * v.height() / (2 * h)};
}

void command(Hwnd dialog, uint32_t id)
{
    // The menu is tried first; an id that it can't choose is clicked as a button.
    if (!automation::chooseMenuCommand(dialog, id))
        automation::clickDlgItem(dialog, static_cast<int32_t>(id));
    automation::pumpMessages();
}

std::vector<uint8_t> workBytes(const CPixelEditor& pixels)
{
    const CTileBuffer& w = pixels.work();
    return w.empty() ? std::vector<uint8_t>{} : std::vector<uint8_t>(w.pixels(), w.pixels() + w.byteCount());
}

}  // namespace tiles_test
