// The tile selector: a modeless, resizable window that shows every tile of
// the tileset in a grid. A left click picks the main window's left tile; a
// right click opens the tile operations and the tile editor.
#pragma once

#include "editor/render/tile_image_cache.h"
#include "editor/tileset/tile_buffer.h"
#include "platform/winsys/messages.h"

#include <cstdint>

class CEditHistory;
class CTileset;

// Told of the selector's tile inserts and deletes inside their step, so
// that the open map can keep every cell on its picture.
class CTileNumbering {
public:
    // Before tile index goes; false keeps it.
    virtual bool tileDeleting(int32_t index) = 0;
    virtual void tileInserted(int32_t index) = 0;
    virtual void tileDeleted(int32_t index) = 0;

protected:
    ~CTileNumbering() = default;
};

class CTileSelector {
public:
    // The strip above the grid that holds the button.
    static constexpr int32_t kGridTop = 32;

    CTileSelector() = default;
    CTileSelector(const CTileSelector&) = delete;
    CTileSelector& operator=(const CTileSelector&) = delete;
    // The window goes with its owner; the context menu is ours to free.
    ~CTileSelector();

    // Creates the window on the first call; binds the tileset, rebuilds the
    // tile images, shows the window at the top row and draws it. A hidden
    // window comes back where the user last had it; the first time it opens
    // beside the owner (firstPlace).
    void show(winsys::Hinstance instance, winsys::Hwnd owner, CTileset& tileset);
    // Hides the window and releases the tile images.
    void hide();
    // The main window replaced the tileset (New, Open): a shown selector
    // rebuilds its grid so that no command acts on the old tile indices.
    void tilesetReplaced();
    // The tileset's tiles changed under the selector (an undo): a shown
    // selector rebuilds its images and stays where it is.
    void tilesetChanged();
    // The history that brackets each tile command as one step (null: none).
    void setHistory(CEditHistory* history) { history_ = history; }
    // Who keeps the map's numbering (null: nobody).
    void setNumbering(CTileNumbering* numbering) { numbering_ = numbering; }
    void draw();
    // The main window's left tile, framed in the grid; a change redraws a
    // shown selector.
    void markTile(int32_t index);
    int32_t markedTile() const { return markedTile_; }
    // Tile index under a grid point (client x, client y - 32), or -1.
    int32_t tileAt(int32_t x, int32_t y) const;
    void scrollTo(int32_t row);
    void scrollBy(int32_t delta) { scrollTo(topRow_ + delta); }

    winsys::LResult handleMessage(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                                  winsys::LParam lParam);
    static winsys::LResult dialogProc(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                                      winsys::LParam lParam);

    winsys::Hwnd window() const { return window_; }
    bool visible() const { return visible_; }
    int32_t topRow() const { return topRow_; }
    const CTileImageCache& imageCache() const { return images_; }
    // Grid geometry for the current client size; 0 columns when the window
    // is narrower than one cell or there are no tile images.
    int32_t columns() const;
    int32_t visibleRows() const;

    // Where a window of the size goes first, inside the work area: right of
    // the main window when there is room for it, else over the main window's
    // map area (from mapTop down, the tool bar's bottom) at its right edge,
    // made shorter when it would reach below the work area.
    static winsys::Rect firstPlace(const winsys::Rect& mainWindow, int32_t mapTop, int32_t width, int32_t height,
                                   const winsys::Rect& workArea);

    // Program-wide: the tile clipboard and the last click in grid coordinates.
    static CTileBuffer& clipboard();
    static winsys::Point lastClick() { return lastClick_; }

private:
    void rebuildImages();
    void drawMark(int32_t cols, int32_t rows);
    void place();
    void rememberPlace();
    void runCommand(uint32_t command);
    void editTile(int32_t index);
    void insertTile(int32_t index);
    void onSize(uint32_t sizeType);
    void onScroll(uint16_t request, uint16_t position);
    int32_t cellWidth() const { return images_.tileWidth() + 1; }
    int32_t cellHeight() const { return images_.tileHeight() + 1; }
    winsys::Rect clientRect() const;

    winsys::Hwnd window_ = nullptr;
    winsys::Hwnd owner_ = nullptr;
    winsys::Hinstance instance_ = nullptr;
    winsys::Hmenu menu_ = nullptr;
    bool visible_ = false;
    bool placed_ = false;   // shown and closed once: it stays where the user had it
    CTileset* tileset_ = nullptr;
    CEditHistory* history_ = nullptr;
    CTileNumbering* numbering_ = nullptr;
    CTileImageCache images_;
    int32_t topRow_ = 0;
    int32_t markedTile_ = 0;

    static winsys::Point lastClick_;
};
