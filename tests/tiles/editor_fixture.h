// A running editor under the offscreen platform with the built driver, and
// helpers to drive the tile selector and the tile editor through the window
// system as a user would.
#pragma once

#include "editor/core/editor.h"
#include "editor/tileset/pixel_editor.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tiles_test {

// An opaque colour of its own for every tile number, as an input pixel.
uint32_t tileColour(int32_t tile);
// The same colour as a window shows it (0xRRGGBB).
uint32_t shown(uint32_t pixel);

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The desktop pixel format the editor starts on: 32 or 16 bits.
    virtual int32_t desktopBits() const { return 32; }

    void pump();
    // Fills tile t of the tileset with tileColour(t) (true colour) or with
    // index t % 256 (palette), then lets the selector and the main window
    // rebuild their images.
    void colourTiles();
    // Replaces the tileset by count tiles of the description, coloured.
    void replaceTileset(uint8_t bytesPerPixel, int32_t width, int32_t height, int32_t count);
    // The "&TIX..." command of the main window.
    void openSelector();
    winsys::Hwnd selector() const { return editor->tileSelector.window(); }
    void setSelectorClient(int32_t width, int32_t height);
    // Presses and releases a button at a client point of the selector.
    void leftClick(int32_t x, int32_t y);
    // A right click at a client point whose menu (if one opens) is answered
    // with the command.
    void rightClick(int32_t x, int32_t y, uint32_t command);
    // A right click on the cell of the tile shown at grid column k, row r.
    void rightClickCell(int32_t k, int32_t r, uint32_t command);

    // The pixels of a window's client area as shown (0xRRGGBB).
    uint32_t pixelAt(winsys::Hwnd window, int32_t x, int32_t y);
    std::vector<uint8_t> tileBytes(int32_t index) const;

    // Opens the tile editor on the tile at grid cell (k, r) through the
    // selector's context menu and runs the script inside the dialog; the
    // dialog is closed afterwards unless the script closed it.
    using EditorScript = std::function<void(winsys::Hwnd dialog, CPixelEditor& pixels)>;
    void editCell(int32_t k, int32_t r, const EditorScript& script);

    std::unique_ptr<testing_support::ScratchDir> scratch;
    std::unique_ptr<CEditor> editor;
};

// The editor with its tile selector open over coloured tiles: where the
// tile editor's tests start.
class ColouredSelectorFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        openSelector();
        colourTiles();
    }
};

// A pixel of a window's client area as shown (0xRRGGBB); 0xDEADBEEF outside.
uint32_t shownPixel(winsys::Hwnd window, int32_t x, int32_t y);

// Inside the tile editor: mouse input at a client point with the button
// flags held afterwards (MK_*), then the queue is run.
void mouse(winsys::Hwnd dialog, int32_t x, int32_t y, bool press, bool left, uint32_t keyState);
// A complete click with the left or right button.
void click(winsys::Hwnd dialog, int32_t x, int32_t y, bool left, uint32_t extraKeys = 0);
// The client point at the middle of tile pixel (column, row) in the view.
winsys::Point viewPoint(const CPixelEditor& pixels, int32_t column, int32_t row);
// A command of the dialog's menu or buttons, then the queue is run.
void command(winsys::Hwnd dialog, uint32_t id);
std::vector<uint8_t> workBytes(const CPixelEditor& pixels);

}  // namespace tiles_test
