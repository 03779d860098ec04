// The main window: its class, the tool bar and status bar, the window
// procedure, the view layout, scrolling and the wheel.
#include "editor/core/commands.h"
#include "editor/core/editor.h"

#include "editor/render/gfx_api.h"
#include "editor/render/map_view.h"
#include "editor/resources/resources.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/text.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"

#include <algorithm>
#include <iterator>

using namespace winsys;

namespace {

constexpr const char* kMainClass = "TRXMainWnd";

// Each row gives the image, the command, the state and the style; separators leave the first three
// at 0. The nine show buttons take consecutive commands from CMD_SHOW_FIRST and images 3 to 11, so
// their order must follow the command numbers. The number of rows is taken from the array's size.
const ToolbarButton kToolbarButtons[] = {
    {0, CMD_NEW_MAP, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {1, CMD_OPEN_MAP, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {2, CMD_SAVE_MAP, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {0, 0, 0, TBSTYLE_SEP},
    {3, CMD_SHOW_FIRST + 0, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {4, CMD_SHOW_FIRST + 1, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {5, CMD_SHOW_FIRST + 2, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {6, CMD_SHOW_FIRST + 3, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {7, CMD_SHOW_FIRST + 4, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {8, CMD_SHOW_FIRST + 5, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {0, 0, 0, TBSTYLE_SEP},
    {9, CMD_SHOW_FIRST + 6, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {10, CMD_SHOW_FIRST + 7, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {11, CMD_SHOW_FIRST + 8, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {0, 0, 0, TBSTYLE_SEP},
    {kToolImageFirst + 3, CMD_TOOL_PEN, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {kToolImageFirst + 1, CMD_TOOL_FILL, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    {kToolImageFirst + 2, CMD_TOOL_RECTANGLE, TBSTATE_ENABLED, TBSTYLE_BUTTON},
};

// Scroll ranges stay well inside 32 bits even for the largest maps of the
// largest tiles, with room for the view size on top.
constexpr int64_t kMaxScroll = 0x3FFFFFFF;

// The product is formed in 64 bits before it is clamped: 65535 cells of 65535 pixels make
// 4294836225, which would not fit an int32_t, and come back as kMaxScroll. A negative size gives
// 0.
int32_t scrollLimit(int64_t cells, int64_t cellSize)
{
    return static_cast<int32_t>(std::clamp<int64_t>(cells * cellSize, 0, kMaxScroll));
}

}  // namespace

Hwnd CEditor::createMainWindow(Hinstance instanceHandle)
{
    WindowClass windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.proc = mainWndProc;
    windowClass.instance = instanceHandle;
    windowClass.iconId = IDI_PROGRAM;
    windowClass.cursor = IDC_ARROW;
    windowClass.background = LTGRAY_BRUSH;
    windowClass.menuId = IDR_MAINMENU;
    windowClass.name = kMainClass;
    registerClass(windowClass);

    Hwnd window = createWindow(kMainClass, kStartTitle, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                               CW_USEDEFAULT, CW_USEDEFAULT, 544, 375, nullptr, nullptr, instanceHandle, nullptr);
    if (window) {
        // Messages sent while createWindow runs find no editor yet and get the default handling in
        // mainWndProc. From here on the window holds a plain pointer, so the editor must live
        // until that pointer is cleared on closing.
        setWindowUserData(window, reinterpret_cast<int64_t>(this));
        // The zoom commands are consecutive and start at factor 1, so factor 3 is CMD_ZOOM_FIRST +
        // 2.
        checkMenuItem(getMenu(window), CMD_ZOOM_FIRST + static_cast<uint32_t>(zoom) - 1, true);
    }
    return window;
}

Hwnd CEditor::createToolbar(Hinstance instanceHandle)
{
    // The winsys:: prefix is needed, because the plain name would find this member function. The
    // bar becomes a child of hwndMain, which must be set before this call.
    Hwnd toolbar = winsys::createToolbar(hwndMain, WS_CHILD, IDC_TOOLBAR, kToolbarImageCount, instanceHandle,
                                         IDB_TOOLBAR, kToolbarButtons,
                                         static_cast<int32_t>(std::size(kToolbarButtons)), 16, 16, 16, 16);
    if (toolbar)
        showWindow(toolbar, SW_SHOW);
    return toolbar;
}

Hwnd CEditor::createStatusBar(Hinstance)
{
    Hwnd status = winsys::createStatusBar(WS_CHILD | WS_VISIBLE, "", hwndMain, IDC_STATUSBAR);
    if (!status)
        return status;
    // The first two parts keep their classic edges at 50 and 300 pixels unless
    // the bar's font needs more for their longest texts: the cell of the
    // largest map, and the tool's line with the largest tile numbers.
    static const char* const kLongest[2] = {"(65535,65535)", "Rectangle - Left tile: 65535  Right tile: 65535"};
    static const int32_t kClassicWidths[2] = {50, 250};
    // The zeros stand if the bar does not fill in its borders, which leaves the text width alone
    // to be compared.
    int32_t borders[3] = {0, 0, 0};
    sendMessage(status, SB_GETBORDERS, 0, reinterpret_cast<LParam>(borders));
    int32_t parts[3] = {0, 0, -1};
    int32_t edge = 0;
    for (int32_t i = 0; i < 2; ++i) {
        TextSize text;
        getTextExtent(status, kLongest[i], text);
        // A part needs its text, a border on both sides and the gap to the next part. With a text
        // of 60 pixels, side borders of 2 and a gap of 2, the first part takes 66 instead of 50; a
        // second part that fits its 250 then ends at 316. The last part's -1 lets it run to the
        // bar's right end.
        edge += std::max(kClassicWidths[i], text.width + 2 * borders[0] + borders[2]);
        parts[i] = edge;
    }
    sendMessage(status, SB_SETPARTS, 3, reinterpret_cast<LParam>(parts));
    return status;
}

LResult CEditor::mainWndProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    auto* editor = reinterpret_cast<CEditor*>(getWindowUserData(window));
    // WM_QUIT takes the same way out as WM_CLOSE but without the question.
    if (message == WM_CLOSE || message == WM_QUIT) {
        // The close box asks before unsaved changes go; Cancel, or a save
        // that failed, keeps the window. A second request while the question
        // is open (Alt+F4 seen by both the window manager and the program)
        // is the same request, not another question.
        static bool asking = false;
        if (message == WM_CLOSE && asking)
            return 0;
        if (message == WM_CLOSE && editor) {
            asking = true;
            const bool goOn = editor->askToSaveChanges();
            asking = false;
            if (!goOn)
                return 0;
        }
        // Cleared before the quit is posted, so that messages still arriving go to defWindowProc
        // and no longer reach the editor.
        setWindowUserData(window, 0);
        postQuitMessage(0);
        return 0;
    }
    if (!editor)
        return defWindowProc(window, message, wParam, lParam);
    return editor->windowProc(message, wParam, lParam);
}

LResult CEditor::windowProc(uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_SIZE:
        // Other size changes, such as minimising, are passed over, so the layout of the last
        // visible size stays.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW) {
            const int32_t width = loWord(static_cast<uint64_t>(lParam));
            const int32_t height = hiWord(static_cast<uint64_t>(lParam));
            // The drawing surface takes its new size first, because layoutView ends by setting the
            // clip rectangle on it.
            gfx.gfxSwitchResolution(width, height);
            layoutView(width, height);
        }
        return 0;
    case WM_ACTIVATE:
        if (loWord(wParam) != WA_INACTIVE) {
            overlayImage.makeShade(tileset.tileWidth(), tileset.tileHeight());
            // Posted, not called, so the tile images are rebuilt after this handler has returned.
            // UM_TILESETCHANGED also asks for the repaint.
            postMessage(hwndMain, UM_TILESETCHANGED, 0, 0);
            return 0;
        }
        return defWindowProc(hwndMain, message, wParam, lParam);
    case WM_PAINT: {
        PaintInfo paint;
        beginPaint(hwndMain, paint);
        renderView();
        endPaint(hwndMain, paint);
        return 0;
    }
    case WM_COMMAND:
        onCommand(loWord(wParam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const int32_t bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
        const uint16_t request = loWord(wParam);
        // The message holds 16 bits of the thumb; maps reach far wider, so
        // the whole position comes from the bar.
        int32_t position = hiWord(wParam);
        ScrollInfo info;
        info.mask = SIF_TRACKPOS;
        // Position 70000 would arrive in the message as 4464. If the bar cannot be asked, the
        // 16-bit value is used.
        if ((request == SB_THUMBTRACK || request == SB_THUMBPOSITION) && getScrollInfo(hwndMain, bar, info))
            position = info.trackPos;
        onScrollRequest(bar, request, position);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        // The button flags are brought up to date first, so that onMouse already sees the state
        // after this event.
        switch (message) {
        case WM_LBUTTONDOWN: leftDown = true; break;
        case WM_LBUTTONUP: leftDown = false; break;
        case WM_RBUTTONDOWN: rightDown = true; break;
        case WM_RBUTTONUP: rightDown = false; break;
        case WM_MBUTTONDOWN: middleDown = true; break;
        case WM_MBUTTONUP: middleDown = false; break;
        default: break;
        }
        onMouse(loWord(static_cast<uint64_t>(lParam)), hiWord(static_cast<uint64_t>(lParam)),
                static_cast<uint32_t>(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // The cast restores the sign: 0xFF88 is -120, one notch back. Less than a full notch
        // divides to 0 and changes nothing, while several notches in one message still make a
        // single step.
        const int32_t steps = static_cast<int16_t>(hiWord(wParam)) / WHEEL_DELTA;
        if (steps > 0)
            wheelStep(true);
        else if (steps < 0)
            wheelStep(false);
        Point point{static_cast<int16_t>(loWord(static_cast<uint64_t>(lParam))),
                    static_cast<int16_t>(hiWord(static_cast<uint64_t>(lParam)))};
        // Wheel messages carry screen coordinates, unlike the button and move messages, so they
        // are converted before onMouse sees them.
        screenToClient(hwndMain, point);
        onMouse(point.x, point.y, 0);
        return 0;
    }
    case WM_TIMER:
        onTimer(static_cast<uintptr_t>(wParam));
        return 0;
    case UM_SETLEFTTILE:
        setLeftTile(static_cast<int32_t>(wParam));
        return 0;
    case UM_SETRIGHTTILE:
        rightTile = static_cast<int32_t>(wParam);
        return 0;
    case UM_TILESETCHANGED:
        tileImages.buildFromTileset(tileset);
        repaint();
        return 0;
    default:
        return defWindowProc(hwndMain, message, wParam, lParam);
    }
}

// Only posts the request. The drawing happens when the message is handled, so a caller may go on
// changing the state and the picture shows the final one.
void CEditor::repaint()
{
    postMessage(hwndMain, WM_PAINT, 0, 0);
}

void CEditor::renderView()
{
    MapView view{hwndMain, viewRect, viewWidth, viewHeight, scrollX, scrollY, map, tileImages, overlayImage,
                 tileset.tileWidth(), tileset.tileHeight()};
    // editMode also takes values for modes that are not tile layers; those must not be used as a
    // layer number, so they give -1, no highlight.
    view.highlightLayer = highlightLayer && editMode >= 0 && editMode < MaxLayers ? editMode : -1;
    view.grid = showGrid;
    view.showToolRect = rectButton != 0;
    view.toolPlane = editMode;
    view.toolX0 = rectX0;
    view.toolY0 = rectY0;
    view.toolX1 = rectX1;
    view.toolY1 = rectY1;
    // A Ctrl+drag shows the block it is copying, from its start cell to the
    // far cell, while a tile layer is edited.
    if (rectButton == 0 && dragState != kDragNone && editMode >= 0 && editMode < MaxLayers) {
        view.showToolRect = true;
        view.toolX0 = dragStartX;
        view.toolY0 = dragStartY;
        // The drag's end lies one cell past the block while the view takes the last cell itself: a
        // drag from 4 to 7 is shown as cells 4 to 6.
        view.toolX1 = dragEndX - 1;
        view.toolY1 = dragEndY - 1;
    }
    view.zoom = zoom;
    view.zoomImage = &zoomImage;
    renderMapView(view);
}

void CEditor::layoutView(int32_t clientWidth, int32_t clientHeight)
{
    const LParam size = makeLong(static_cast<uint16_t>(clientWidth), static_cast<uint16_t>(clientHeight));
    postMessage(hwndToolbar, WM_SIZE, SIZE_RESTORED, size);
    postMessage(hwndStatus, WM_SIZE, SIZE_RESTORED, size);

    Rect client;
    getClientRect(hwndMain, client);
    Rect toolbarClient;
    Rect statusClient;
    getClientRect(hwndToolbar, toolbarClient);
    getClientRect(hwndStatus, statusClient);
    viewRect = client;
    // Two pixels stay free between each bar and the view. A client area 400 high with bars of 26
    // and 20 gives a top of 28, a bottom of 378 and a view 350 high. In a very small window the
    // height can turn negative, which pageHeight counts as 0.
    viewRect.top += toolbarClient.height() + 2;
    viewRect.bottom -= statusClient.height() + 2;
    viewLeft = viewRect.left;
    viewTop = viewRect.top;
    viewWidth = viewRect.right - viewRect.left;
    viewHeight = viewRect.bottom - viewRect.top;

    // The position is set again even though it did not change, because the bars' pages and ranges
    // depend on the view size just stored.
    setScroll(scrollX, scrollY);
    gfx.gfxClipWnd(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
}

// Takes a position in map pixels, whatever the zoom, and forces it into the map, so callers may
// pass values outside it. Both bars are set each time, as the map, the tile size, the view or the
// zoom may have changed since the last call.
void CEditor::setScroll(int32_t x, int32_t y)
{
    const int32_t maxX = scrollLimit(map.width(), tileset.tileWidth());
    const int32_t maxY = scrollLimit(map.height(), tileset.tileHeight());
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    scrollY = y;
    scrollX = x;

    ScrollInfo info;
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.min = 0;
    // A thumb stops about a page short of its bar's maximum, so the page is added to let it reach
    // the whole limit: a map 3200 pixels high with a page of 300 gets the range 0 to 3500.
    info.max = maxY + pageHeight();
    info.page = static_cast<uint32_t>(pageHeight());
    info.pos = y;
    setScrollInfo(hwndMain, SB_VERT, info, true);
    info.max = maxX + pageWidth();
    info.page = static_cast<uint32_t>(pageWidth());
    info.pos = x;
    setScrollInfo(hwndMain, SB_HORZ, info, true);
    repaint();
}

void CEditor::onScrollRequest(int32_t bar, uint16_t request, int32_t position)
{
    const bool horizontal = bar == SB_HORZ;
    const int32_t current = horizontal ? scrollX : scrollY;
    const int32_t page = horizontal ? pageWidth() : pageHeight();
    const int32_t end = horizontal ? scrollLimit(map.width(), tileset.tileWidth())
                                   : scrollLimit(map.height(), tileset.tileHeight());
    // May leave the map's range in either direction, since setScroll clamps it. The sums cannot
    // overflow, because the current position never exceeds kMaxScroll.
    int32_t next = 0;
    switch (request) {
    // The up and down requests serve the horizontal bar too, where they mean left and right. A
    // line is one map pixel here, while the keys in scrollKey move by whole tiles.
    case SB_LINEUP: next = current - 1; break;
    case SB_LINEDOWN: next = current + 1; break;
    case SB_PAGEUP: next = current - page; break;
    case SB_PAGEDOWN: next = current + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = position; break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = end; break;
    // Other requests, such as the end of a scroll, leave the view where it is.
    default: return;
    }
    if (horizontal)
        setScroll(next, scrollY);
    else
        setScroll(scrollX, next);
}

void CEditor::scrollKey(int32_t action)
{
    // At least 1, so that the arrow keys still have a step when the tileset reports no tile size.
    const int32_t tileW = std::max(tileset.tileWidth(), 1);
    const int32_t tileH = std::max(tileset.tileHeight(), 1);
    // End shows the map's last column and row at the view's far edges.
    const int32_t endX = std::max(scrollLimit(map.width(), tileW) - pageWidth(), 0);
    // This stops a page earlier than the limit in setScroll: 3200 pixels of map with a page of 500
    // end at 2700. A map smaller than the page gives 0.
    const int32_t endY = std::max(scrollLimit(map.height(), tileH) - pageHeight(), 0);
    const int64_t x = scrollX;
    const int64_t y = scrollY;
    int64_t nextX = x;
    int64_t nextY = y;
    switch (action) {
    case kScrollLeft: nextX = x - tileW; break;
    case kScrollRight: nextX = x + tileW; break;
    case kScrollUp: nextY = y - tileH; break;
    case kScrollDown: nextY = y + tileH; break;
    case kScrollPageUp: nextY = y - pageHeight(); break;
    case kScrollPageDown: nextY = y + pageHeight(); break;
    case kScrollHome: nextX = 0; nextY = 0; break;
    case kScrollEnd: nextX = endX; nextY = endY; break;
    default: return;
    }
    setScroll(static_cast<int32_t>(std::clamp<int64_t>(nextX, 0, kMaxScroll)),
              static_cast<int32_t>(std::clamp<int64_t>(nextY, 0, kMaxScroll)));
    // The pointer now lies over another cell.
    refreshStatusLine();
}

// Converts view pixels to map pixels, rounding down. At zoom 4, pixel 7 gives 1 and pixel -1 gives
// -1; plain division would turn -1 into 0 and count points left of or above the view as its first
// map pixel.
int32_t CEditor::viewToMap(int32_t viewPixels) const
{
    const int32_t factor = std::clamp(zoom, 1, kMaxZoom);
    const int32_t quotient = viewPixels / factor;
    return viewPixels % factor < 0 ? quotient - 1 : quotient;
}

// The width of map that the view shows, in map pixels: 500 view pixels at zoom 3 are 166. Scroll
// positions use the same unit.
int32_t CEditor::pageWidth() const
{
    return std::max(viewWidth, 0) / std::clamp(zoom, 1, kMaxZoom);
}

int32_t CEditor::pageHeight() const
{
    return std::max(viewHeight, 0) / std::clamp(zoom, 1, kMaxZoom);
}

void CEditor::setZoom(int32_t factor)
{
    factor = std::clamp(factor, 1, kMaxZoom);
    const Hmenu menu = getMenu(hwndMain);
    // Done before the early return, so that choosing the current zoom again also leaves exactly
    // its own item checked.
    for (int32_t f = 1; f <= kMaxZoom; ++f)
        checkMenuItem(menu, static_cast<uint32_t>(CMD_ZOOM_FIRST + f - 1), f == factor);
    if (factor == zoom)
        return;
    // The middle of what was seen of the map stays in the middle: on a map
    // smaller than the view that is the map's middle, not the empty view's.
    auto anchored = [](int32_t scroll, int32_t oldPage, int32_t newPage, int64_t extent) {
        // With a map of 1000, scroll 0 and a page going from 400 to 200, the part seen ends at
        // 400, its middle is 200 and the new scroll is 100. A map of 100 has its middle at 50,
        // which gives -50 and is clamped to 0.
        const int64_t seenEnd = std::clamp<int64_t>(extent, scroll, int64_t{scroll} + oldPage);
        return static_cast<int32_t>(std::clamp<int64_t>((scroll + seenEnd) / 2 - newPage / 2, 0, kMaxScroll));
    };
    // Both old pages must be read before zoom changes, because pageWidth and pageHeight divide by
    // it. The calls further down then return the new pages.
    const int32_t oldPageW = pageWidth();
    const int32_t oldPageH = pageHeight();
    zoom = factor;
    if (zoom == 1)
        zoomImage.free();   // a view-sized image is not kept for nothing
    setScroll(anchored(scrollX, oldPageW, pageWidth(), int64_t{map.width()} * tileset.tileWidth()),
              anchored(scrollY, oldPageH, pageHeight(), int64_t{map.height()} * tileset.tileHeight()));
}

void CEditor::wheelStep(bool forward)
{
    if (editMode == kModeZones) {
        currentZone += forward ? 1 : -1;
        return;
    }
    const int32_t count = tileset.tileCount();
    // Without tiles there is nothing to choose: the left tile stays 0.
    if (count < 1) {
        setLeftTile(0);
        return;
    }
    // Both directions wrap: with 10 tiles, 9 goes forward to 0 and 0 goes back to 9. The 64-bit
    // sum cannot overflow, and adding count before the second remainder brings a negative tile
    // into range, so -5 becomes 6.
    if (forward)
        setLeftTile(static_cast<int32_t>(((static_cast<int64_t>(leftTile) + 1) % count + count) % count));
    else
        setLeftTile(leftTile <= 0 ? count - 1 : leftTile - 1);
}

// The wheel and UM_SETLEFTTILE both come through here, which keeps the mark in the tile selector
// in step with leftTile. The number is stored unchecked, so the caller answers for its range.
void CEditor::setLeftTile(int32_t tile)
{
    leftTile = tile;
    tileSelector.markTile(tile);
}
