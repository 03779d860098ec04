#include "editor/tileset/tile_selector.h"

#include "editor/core/commands.h"
#include "editor/history/edit_history.h"
#include "editor/render/gfx_api.h"
#include "editor/resources/tileset_resource_ids.h"
#include "editor/tileset/pixel_editor.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <algorithm>
#include <optional>
#include <utility>

using namespace winsys;

Point CTileSelector::lastClick_{};

CTileSelector::~CTileSelector()
{
    destroyMenu(menu_);
}

CTileBuffer& CTileSelector::clipboard()
{
    static CTileBuffer buffer;
    return buffer;
}

void CTileSelector::show(Hinstance instance, Hwnd owner, CTileset& tileset)
{
    if (!window_) {
        window_ = createDialogParam(instance, tileset_ids::kTileSelectorTemplate, owner, &CTileSelector::dialogProc, 0);
        menu_ = loadMenu(instance, tileset_ids::kTileSelectorMenu);
    }
    tileset_ = &tileset;
    rebuildImages();
    if (!window_)
        return;
    setWindowUserData(window_, reinterpret_cast<int64_t>(this));
    owner_ = owner;
    instance_ = instance;
    const bool wasHidden = !isWindowVisible(window_);
    if (wasHidden)
        place();
    showWindow(window_, SW_SHOW);
    // Once more with the frame the shown window has: the frame of a window
    // never shown may be thinner, and the place is the frame's.
    if (wasHidden)
        place();
    // Showing an already shown window sends no WM_SHOWWINDOW; every showing
    // still starts at the top row.
    scrollTo(0);
    visible_ = true;
    draw();
}

Rect CTileSelector::firstPlace(const Rect& mainWindow, int32_t mapTop, int32_t width, int32_t height,
                               const Rect& workArea)
{
    constexpr int32_t kShortest = 120;   // the button strip and a few rows
    Rect r{};
    if (workArea.right - mainWindow.right >= width) {
        r.left = mainWindow.right;
        r.top = mainWindow.top;
    } else {
        r.left = mainWindow.right - width;
        r.top = mapTop;
        if (r.top + height > workArea.bottom)
            height = std::max(kShortest, workArea.bottom - r.top);
    }
    r.left = std::clamp(r.left, workArea.left, std::max(workArea.left, workArea.right - width));
    r.top = std::clamp(r.top, workArea.top, std::max(workArea.top, workArea.bottom - height));
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

void CTileSelector::place()
{
    Rect own{};
    if (!getWindowRect(window_, own))
        return;
    // A window the user had open keeps its place: a hidden window is shown
    // again where it was, so only the first showing places it.
    if (placed_)
        return;
    Rect mainWindow{};
    Rect work{};
    if (!owner_ || !getWindowRect(owner_, mainWindow) || !getWorkArea(owner_, work))
        return;
    Point clientTop{0, 0};
    clientToScreen(owner_, clientTop);
    int32_t mapTop = clientTop.y;
    Rect bar{};
    if (Hwnd toolbar = getDlgItem(owner_, IDC_TOOLBAR); toolbar && getWindowRect(toolbar, bar))
        mapTop = std::max(mapTop, bar.bottom);
    const Rect r = firstPlace(mainWindow, mapTop, own.width(), own.height(), work);
    moveWindow(window_, r.left, r.top, r.width(), r.height(), false);
}

void CTileSelector::rememberPlace()
{
    // Once the user has had it open, the window keeps its place from then on.
    if (window_ && isWindowVisible(window_))
        placed_ = true;
}

void CTileSelector::hide()
{
    rememberPlace();
    if (window_)
        showWindow(window_, SW_HIDE);
    visible_ = false;
    images_.freeAll();
}

void CTileSelector::tilesetReplaced()
{
    if (!tileset_ || !window_ || !isWindowVisible(window_))
        return;
    rebuildImages();
    scrollTo(0);
    postMessage(window_, WM_PAINT, 0, 0);
}

void CTileSelector::tilesetChanged()
{
    if (!tileset_ || !window_ || !isWindowVisible(window_))
        return;
    rebuildImages();
    scrollBy(0);
    postMessage(window_, WM_PAINT, 0, 0);
}

void CTileSelector::rebuildImages()
{
    // Building from a tileset without tiles would keep the old images, and
    // with them a grid of tiles that are gone.
    if (!tileset_ || tileset_->tileCount() < 1 || !std::as_const(*tileset_).pixels())
        images_.freeAll();
    else
        images_.buildFromTileset(*tileset_);
}

Rect CTileSelector::clientRect() const
{
    Rect r;
    if (window_)
        getClientRect(window_, r);
    return r;
}

int32_t CTileSelector::columns() const
{
    if (images_.tileWidth() < 1 || images_.tileHeight() < 1)
        return 0;
    return clientRect().width() / cellWidth();
}

int32_t CTileSelector::visibleRows() const
{
    if (images_.tileHeight() < 1)
        return 0;
    return std::max(0, (clientRect().height() - kGridTop) / cellHeight());
}

int32_t CTileSelector::tileAt(int32_t x, int32_t y) const
{
    const int32_t cols = columns();
    if (cols < 1)
        return -1;
    const int64_t index = int64_t{cols} * (y / cellHeight() + topRow_) + x / cellWidth();
    return index >= 0 && index < images_.tileCount() ? static_cast<int32_t>(index) : -1;
}

void CTileSelector::scrollTo(int32_t row)
{
    if (!tileset_)
        return;
    const int32_t cols = columns();
    ScrollInfo info;
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (cols < 1) {
        // Narrower than one cell: nothing is shown and there is nothing to scroll.
        topRow_ = 0;
        info.min = info.max = 0;
        info.page = 0;
        info.pos = 0;
    } else {
        const int32_t rows = clientRect().height() / cellHeight();
        const int32_t last = tileset_->tileCount() / cols + 3 - rows;
        row = std::max(0, std::min(row, last));
        topRow_ = row;
        info.min = 0;
        info.max = tileset_->tileCount() / cols + 2;
        info.page = static_cast<uint32_t>(std::max(0, rows - 1));
        info.pos = row;
    }
    if (window_)
        setScrollInfo(window_, SB_VERT, info, true);
}

void CTileSelector::draw()
{
    // A size change can set the flag while the window is hidden; drawing
    // then would only move the driver's target.
    if (!visible_ || !tileset_ || !window_ || !isWindowVisible(window_))
        return;
    const Rect client = clientRect();
    gfx.gfxSetWnd(window_);
    gfx.gfxRect(gfx.gfxGetScreenImage(), client.left, client.top, client.right, client.bottom, 0, true);
    gfx.gfxClipWnd(client.left, client.top + kGridTop, client.right, client.bottom);
    const int32_t cols = columns();
    const int32_t rows = visibleRows();
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t k = 0; k < cols; ++k)
            images_.blitTile(k * cellWidth(), r * cellHeight(), (topRow_ + r) * cols + k);
    drawMark(cols, rows);
    gfx.gfxShowPage();
}

void CTileSelector::drawMark(int32_t cols, int32_t rows)
{
    if (cols < 1 || markedTile_ < 0 || markedTile_ >= images_.tileCount())
        return;
    const int32_t row = markedTile_ / cols - topRow_;
    if (row < 0 || row >= rows)
        return;
    // A white ring on the black gaps around the tile: every pixel of the
    // tile stays in sight. The sides of the first row and column that lie
    // beyond the grid's edge are cut by the clip.
    const int32_t l = markedTile_ % cols * cellWidth() - 1;
    const int32_t t = row * cellHeight() - 1;
    const int32_t r = l + cellWidth();
    const int32_t b = t + cellHeight();
    const GfxHandle screen = gfx.gfxGetScreenImage();
    const int32_t white = gfx.gfxPackPixel(255, 255, 255, 255);
    // The driver leaves a line's end point out, so each side runs one past.
    gfx.gfxLine(screen, l, t, r + 1, t, white);
    gfx.gfxLine(screen, l, b, r + 1, b, white);
    gfx.gfxLine(screen, l, t, l, b + 1, white);
    gfx.gfxLine(screen, r, t, r, b + 1, white);
}

void CTileSelector::markTile(int32_t index)
{
    if (index == markedTile_)
        return;
    markedTile_ = index;
    if (visible_ && window_)
        postMessage(window_, WM_PAINT, 0, 0);
}

void CTileSelector::onSize(uint32_t sizeType)
{
    if (sizeType == SIZE_MINIMIZED || sizeType == SIZE_MAXHIDE) {
        visible_ = false;
        return;
    }
    if (sizeType != SIZE_RESTORED && sizeType != SIZE_MAXSHOW && sizeType != SIZE_MAXIMIZED)
        return;
    scrollBy(0);
    visible_ = true;
    const Rect client = clientRect();
    gfx.gfxSwitchResolution(client.width(), client.height());
    postMessage(window_, WM_PAINT, 0, 0);
}

void CTileSelector::onScroll(uint16_t request, uint16_t position)
{
    switch (request) {
    case SB_LINEUP: scrollBy(-1); break;
    case SB_LINEDOWN: scrollBy(1); break;
    case SB_PAGEUP: scrollBy(-10); break;
    case SB_PAGEDOWN: scrollBy(10); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: scrollTo(position); break;
    case SB_TOP: scrollTo(0); break;
    case SB_BOTTOM: scrollTo(65535); break;
    default: break;
    }
    postMessage(window_, WM_PAINT, 0, 0);
}

void CTileSelector::runCommand(uint32_t command)
{
    const int32_t i = tileAt(lastClick_.x, lastClick_.y);
    // The grid counts against the tile images; the tileset may have fewer
    // tiles than they do, so each index is checked against the tileset too.
    const bool valid = tileset_ && i >= 0 && i < tileset_->tileCount();
    CTileBuffer& clip = clipboard();
    // Each command is one step, "insert and paste" included; so is each
    // tile the tile editor writes back while it is open.
    std::optional<CEditStep> step;
    if (history_ && command != tileset_ids::kCmdEditTile)
        step.emplace(*history_);
    switch (command) {
    case tileset_ids::kCmdInsertTile:
        if (valid) insertTile(i);
        break;
    case tileset_ids::kCmdDeleteTile:
        if (valid && (!numbering_ || numbering_->tileDeleting(i))) {
            const int32_t before = tileset_->tileCount();
            tileset_->deleteTile(i);
            if (numbering_ && tileset_->tileCount() < before)
                numbering_->tileDeleted(i);
        }
        break;
    case tileset_ids::kCmdCopyTile:
        if (valid) tileset_->copyTile(clip, i);
        return;   // copying changes nothing that is shown
    case tileset_ids::kCmdPasteTile:
        if (valid) tileset_->pasteTile(clip, i);
        break;
    case tileset_ids::kCmdPasteTransparent:
        if (valid) tileset_->pasteTileTransparent(clip, i);
        break;
    case tileset_ids::kCmdInsertAndPaste:
        if (valid) {
            insertTile(i);
            tileset_->pasteTile(clip, i);
        }
        break;
    case tileset_ids::kCmdEditTile:
        if (valid) editTile(i);
        break;
    default:
        break;
    }
    rebuildImages();
    postMessage(owner_, UM_TILESETCHANGED, 0, 0);
    postMessage(window_, WM_PAINT, 0, 0);
}

void CTileSelector::insertTile(int32_t index)
{
    const int32_t before = tileset_->tileCount();
    tileset_->insertTile(index);
    if (numbering_ && tileset_->tileCount() > before)
        numbering_->tileInserted(index);
}

void CTileSelector::editTile(int32_t index)
{
    // The editor's modal loop disables only its owner, this window. The main
    // window is disabled as well, so that New or Open cannot replace the
    // tileset under the editor's working copy.
    const bool ownerWasEnabled = owner_ && isWindowEnabled(owner_);
    if (ownerWasEnabled)
        enableWindow(owner_, false);
    {
        CPixelEditor editor;
        editor.run(instance_, window_, *tileset_, index);
    }
    if (ownerWasEnabled && isWindow(owner_))
        enableWindow(owner_, true);
}

LResult CTileSelector::handleMessage(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    clipboard();   // the clipboard exists from the first message on
    switch (message) {
    case WM_SIZE:
        onSize(static_cast<uint32_t>(wParam));
        return 0;
    case WM_CLOSE:
        rememberPlace();
        endDialog(window, 1);
        return 1;
    case WM_PAINT: {
        PaintInfo paint;
        beginPaint(window, paint);
        draw();
        endPaint(window, paint);
        return 0;
    }
    case WM_SHOWWINDOW:
        // Drawing into a hidden window would only disturb the driver's target.
        if (wParam == 0)
            visible_ = false;
        [[fallthrough]];
    case WM_INITDIALOG:
        scrollTo(0);
        postMessage(window, WM_PAINT, 0, 0);
        return 1;
    case WM_LBUTTONDOWN: {
        lastClick_ = {static_cast<int16_t>(loWord(static_cast<uint64_t>(lParam))),
                      static_cast<int16_t>(hiWord(static_cast<uint64_t>(lParam))) - kGridTop};
        const int32_t i = tileAt(lastClick_.x, lastClick_.y);
        if (i >= 0)
            sendMessage(owner_, UM_SETLEFTTILE, static_cast<WParam>(i), 0);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        const int32_t x = static_cast<int16_t>(loWord(static_cast<uint64_t>(lParam)));
        const int32_t y = static_cast<int16_t>(hiWord(static_cast<uint64_t>(lParam)));
        lastClick_ = {x, y - kGridTop};
        if (tileAt(lastClick_.x, lastClick_.y) < 0)
            return 0;
        Point screen{x, y};
        clientToScreen(window, screen);
        trackPopupMenu(getSubMenu(menu_, 0), TPM_RIGHTBUTTON, screen.x, screen.y, window);
        return 0;
    }
    case WM_VSCROLL:
        onScroll(loWord(wParam), hiWord(wParam));
        return 0;
    case WM_COMMAND:
        // Undo and redo keys pressed here are the main window's commands.
        if (hiWord(wParam) == CMD_FROM_ACCELERATOR && (loWord(wParam) == CMD_UNDO || loWord(wParam) == CMD_REDO)) {
            sendMessage(owner_, WM_COMMAND, wParam, 0);
            return 0;
        }
        runCommand(loWord(wParam));
        return 0;
    default:
        return 0;
    }
}

LResult CTileSelector::dialogProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    auto* selector = reinterpret_cast<CTileSelector*>(getWindowUserData(window));
    if (!selector)
        return 0;
    return selector->handleMessage(window, message, wParam, lParam);
}
