#include "editor/render/map_view.h"

#include "editor/map/map.h"
#include "editor/render/cell_marks.h"
#include "editor/render/gfx_api.h"
#include "editor/render/gfx_image.h"
#include "editor/render/tile_image_cache.h"

#include <algorithm>

namespace {

// The parallax offset of one axis: product first, then a division that
// truncates toward zero. A divisor of 0 (possible in a loaded file) holds
// the axis still, as multiplier 0 over 1 would.
int64_t parallax(int32_t scroll, int8_t mult, int8_t div)
{
    if (div == 0)
        return 0;
    return static_cast<int64_t>(scroll) * mult / div;
}

// Calls mark(x, y, cell width, cell height, column, row) for every cell of
// the map in view, at its view position.
template <typename Mark>
void drawCellOverlay(MapView& view, Mark mark)
{
    const int32_t cw = gfx.gfxImageWidth(view.overlayImage.handle());
    const int32_t ch = gfx.gfxImageHeight(view.overlayImage.handle());
    if (cw < 1 || ch < 1)
        return;
    LayerInfo first{};
    view.map.getLayerInfo(first, 0);
    const int32_t mapW = first.width;
    const int32_t mapH = first.height;
    int32_t cols = view.viewWidth / cw + 2;
    if (cols >= mapW) {
        cols = mapW;
        view.scrollX = 0;
    }
    int32_t rows = view.viewHeight / ch + 2;
    if (rows >= mapH) {
        rows = mapH;
        view.scrollY = 0;
    }
    const int32_t firstCol = view.scrollX / cw;
    const int32_t firstRow = view.scrollY / ch;
    const int32_t x0 = -(view.scrollX % cw);
    const int32_t y0 = -(view.scrollY % ch);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j)
            mark(x0 + j * cw, y0 + i * ch, cw, ch, firstCol + j, firstRow + i);
}

}  // namespace

namespace {

// The frame's content at one view pixel per map pixel into the top-left
// viewWidth x viewHeight pixels of the screen image.
void drawFrame(MapView& view)
{
    gfx.gfxRect(gfx.gfxGetScreenImage(), 0, 0, view.viewWidth, view.viewHeight, 0, true);
    if (view.scrollX < 0)
        view.scrollX = 0;
    if (view.scrollY < 0)
        view.scrollY = 0;

    int32_t layersDrawn = 0;
    for (const char* c = view.map.renderString(); *c; ++c)
        if (*c >= '1' && *c <= '6') {
            drawLayer(view, *c - '1', layersDrawn != 0);
            ++layersDrawn;
        }

    drawObstructionOverlay(view);
    drawZoneOverlay(view);
    drawEntityMarkers(view);
    drawGrid(view);
    drawMapBorder(view);
    drawToolRect(view);
}

// A zoomed frame: the map pixels in view are drawn at 1 into the screen
// image's corner (clipped to it), stretched by the whole factor into the
// zoom image, which replicates each pixel exactly, and copied back over
// the view. Drawing a quarter or less of the cells and two passes over the
// view's pixels costs less than the frame at 1. False, having drawn
// nothing, when the zoom image cannot be had.
bool drawZoomedFrame(MapView& view, int32_t zoom)
{
    const int32_t viewW = view.viewWidth;
    const int32_t viewH = view.viewHeight;
    CGfxImage& image = *view.zoomImage;
    if (!image.handle() || gfx.gfxImageWidth(image.handle()) != viewW ||
        gfx.gfxImageHeight(image.handle()) != viewH)
        image.create(viewW, viewH);
    if (!image.handle())
        return false;
    const GfxHandle screen = gfx.gfxGetScreenImage();
    const int32_t partW = (viewW + zoom - 1) / zoom;
    const int32_t partH = (viewH + zoom - 1) / zoom;
    gfx.gfxClipImage(screen, 0, 0, partW, partH);
    view.viewWidth = partW;
    view.viewHeight = partH;
    drawFrame(view);
    view.viewWidth = viewW;
    view.viewHeight = viewH;
    gfx.gfxSetRenderDest(image.handle());
    gfx.gfxScaleBlitImage(screen, 0, 0, partW * zoom, partH * zoom, false);
    gfx.gfxSetRenderDest(screen);
    gfx.gfxClipImage(screen, 0, 0, gfx.gfxImageWidth(screen), gfx.gfxImageHeight(screen));
    gfx.gfxBlitImage(image.handle(), 0, 0, false);
    return true;
}

}  // namespace

void renderMapView(MapView& view)
{
    gfx.gfxSetWnd(view.window);
    gfx.gfxClipWnd(view.viewRect.left, view.viewRect.top, view.viewRect.right, view.viewRect.bottom);
    const int32_t zoom = std::clamp(view.zoom, 1, kMaxZoom);
    const bool zoomed = zoom > 1 && view.zoomImage && view.viewWidth > 0 && view.viewHeight > 0 &&
                        drawZoomedFrame(view, zoom);
    if (!zoomed)
        drawFrame(view);
    gfx.gfxShowPage();
}

void drawLayer(MapView& view, int32_t layer, bool skipZero)
{
    if (!view.map.isVisible(layer) || layer >= view.map.layerCount())
        return;
    const int32_t tw = view.tileWidth;
    const int32_t th = view.tileHeight;
    const uint16_t* tiles = view.map.layerTiles(layer);
    if (tw < 1 || th < 1 || !tiles)
        return;
    const bool dimmed = view.highlightLayer >= 0 && view.highlightLayer != layer;
    LayerInfo info{};
    view.map.getLayerInfo(info, layer);
    const int64_t px = parallax(view.scrollX, info.parallaxMultX, info.parallaxDivX);
    const int64_t py = parallax(view.scrollY, info.parallaxMultY, info.parallaxDivY);
    const int64_t firstCol = px / tw;
    const int64_t firstRow = py / th;
    const int64_t x0 = -(px % tw);
    const int64_t y0 = -(py % th);
    const int32_t cols = view.viewWidth / tw + 2;
    const int32_t rows = view.viewHeight / th + 2;
    for (int32_t i = 0; i < rows; ++i) {
        const int64_t row = firstRow + i;
        if (row < 0 || row >= info.height)
            continue;
        const uint16_t* rowTiles = tiles + row * info.width;
        for (int32_t j = 0; j < cols; ++j) {
            const int64_t col = firstCol + j;
            if (col < 0 || col >= info.width)
                continue;
            const uint16_t t = rowTiles[col];
            if (skipZero && t == 0)
                continue;
            const int32_t x = static_cast<int32_t>(x0 + j * tw);
            const int32_t y = static_cast<int32_t>(y0 + i * th);
            view.tileImages.blitTile(x, y, t);
            // The half-alpha shade over the cell dims a layer not edited.
            if (dimmed)
                view.overlayImage.blit(x, y);
        }
    }
}

void drawGrid(MapView& view)
{
    const int32_t tw = view.tileWidth;
    const int32_t th = view.tileHeight;
    if (!view.grid || tw < 1 || th < 1 || view.map.layerCount() < 1)
        return;
    LayerInfo info{};
    view.map.getLayerInfo(info, 0);
    const int64_t px = parallax(view.scrollX, info.parallaxMultX, info.parallaxDivX);
    const int64_t py = parallax(view.scrollY, info.parallaxMultY, info.parallaxDivY);
    // The lines stop at the layer's edge; the first ones lie on its left
    // and top edge when that is in view.
    const int64_t right = std::min<int64_t>(int64_t{info.width} * tw - px, view.viewWidth);
    const int64_t bottom = std::min<int64_t>(int64_t{info.height} * th - py, view.viewHeight);
    if (right <= 0 || bottom <= 0)
        return;
    const int32_t colour = gfx.gfxPackPixel(96, 96, 96, 255);
    const GfxHandle screen = gfx.gfxGetScreenImage();
    const int64_t left = std::max<int64_t>(-px, 0);
    const int64_t top = std::max<int64_t>(-py, 0);
    for (int64_t c = px > 0 ? px / tw : 0; c <= info.width; ++c) {
        const int64_t x = c * tw - px;
        if (x > right)
            break;
        if (x >= 0)
            gfx.gfxLine(screen, static_cast<int32_t>(x), static_cast<int32_t>(top), static_cast<int32_t>(x),
                        static_cast<int32_t>(bottom), colour);
    }
    for (int64_t r = py > 0 ? py / th : 0; r <= info.height; ++r) {
        const int64_t y = r * th - py;
        if (y > bottom)
            break;
        if (y >= 0)
            gfx.gfxLine(screen, static_cast<int32_t>(left), static_cast<int32_t>(y), static_cast<int32_t>(right),
                        static_cast<int32_t>(y), colour);
    }
}

void drawMapBorder(MapView& view)
{
    const int32_t tw = view.tileWidth;
    const int32_t th = view.tileHeight;
    if (tw < 1 || th < 1 || view.map.layerCount() < 1)
        return;
    LayerInfo info{};
    view.map.getLayerInfo(info, 0);
    const int64_t px = parallax(view.scrollX, info.parallaxMultX, info.parallaxDivX);
    const int64_t py = parallax(view.scrollY, info.parallaxMultY, info.parallaxDivY);
    // The frame lies on the pixels just outside layer 0, where the grid's
    // lines stop, so it never covers a cell; sides beyond the view are cut
    // by the clip, and coordinates are kept near the view to stay in 32 bits.
    auto near = [](int64_t v, int32_t size) { return static_cast<int32_t>(std::clamp<int64_t>(v, -2, size + 2)); };
    const int32_t l = near(-px - 1, view.viewWidth);
    const int32_t t = near(-py - 1, view.viewHeight);
    const int32_t r = near(int64_t{info.width} * tw - px, view.viewWidth);
    const int32_t b = near(int64_t{info.height} * th - py, view.viewHeight);
    const GfxHandle screen = gfx.gfxGetScreenImage();
    const int32_t colour = gfx.gfxPackPixel(kMapBorderGrey, kMapBorderGrey, kMapBorderGrey, 255);
    // The driver leaves a line's end point out, so each side runs one past.
    gfx.gfxLine(screen, l, t, r + 1, t, colour);
    gfx.gfxLine(screen, l, b, r + 1, b, colour);
    gfx.gfxLine(screen, l, t, l, b + 1, colour);
    gfx.gfxLine(screen, r, t, r, b + 1, colour);
}

void drawToolRect(MapView& view)
{
    const int32_t tw = view.tileWidth;
    const int32_t th = view.tileHeight;
    if (!view.showToolRect || tw < 1 || th < 1)
        return;
    // Tile layers move with their parallax; the grids lie as layer 0 would
    // with the view's own scroll.
    int64_t px = view.scrollX;
    int64_t py = view.scrollY;
    if (view.toolPlane >= 0 && view.toolPlane < MaxLayers) {
        LayerInfo info{};
        view.map.getLayerInfo(info, view.toolPlane);
        px = parallax(view.scrollX, info.parallaxMultX, info.parallaxDivX);
        py = parallax(view.scrollY, info.parallaxMultY, info.parallaxDivY);
    }
    const int64_t left = int64_t{std::min(view.toolX0, view.toolX1)} * tw - px;
    const int64_t top = int64_t{std::min(view.toolY0, view.toolY1)} * th - py;
    const int64_t right = (int64_t{std::max(view.toolX0, view.toolX1)} + 1) * tw - px - 1;
    const int64_t bottom = (int64_t{std::max(view.toolY0, view.toolY1)} + 1) * th - py - 1;
    // The driver's outlines draw nothing, so the frame is four lines, kept
    // near the view so that far corners stay in 32 bits.
    auto near = [&](int64_t v, int32_t size) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1, size + 1)); };
    const int32_t l = near(left, view.viewWidth);
    const int32_t t = near(top, view.viewHeight);
    const int32_t r = near(right, view.viewWidth);
    const int32_t b = near(bottom, view.viewHeight);
    const GfxHandle screen = gfx.gfxGetScreenImage();
    const int32_t colour = gfx.gfxPackPixel(255, 255, 0, 255);
    gfx.gfxLine(screen, l, t, r, t, colour);
    gfx.gfxLine(screen, l, b, r, b, colour);
    gfx.gfxLine(screen, l, t, l, b, colour);
    gfx.gfxLine(screen, r, t, r, b, colour);
}

void drawObstructionOverlay(MapView& view)
{
    if (!view.map.isVisible(6))
        return;
    drawCellOverlay(view, [&](int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t col, int32_t row) {
        if (!view.map.isObstructed(col, row))
            return;
        view.overlayImage.blit(x, y);
        drawObstructionMark(x, y, cw, ch);
    });
}

void drawZoneOverlay(MapView& view)
{
    if (!view.map.isVisible(7))
        return;
    drawCellOverlay(view, [&](int32_t x, int32_t y, int32_t cw, int32_t ch, int32_t col, int32_t row) {
        if (const int32_t zone = view.map.zoneAt(col, row); zone != 0)
            drawZoneMark(x, y, cw, ch, zone);
    });
}

void drawEntityMarkers(MapView& view)
{
    if (!view.map.isVisible(8))
        return;
    const int32_t cw = gfx.gfxImageWidth(view.overlayImage.handle());
    const int32_t ch = gfx.gfxImageHeight(view.overlayImage.handle());
    EntityInfo entity{};
    for (int32_t i = 0; i < view.map.entityCount(); ++i) {
        view.map.getEntity(entity, i);
        const int64_t x = static_cast<int64_t>(entity.tileX) * cw - view.scrollX;
        const int64_t y = static_cast<int64_t>(entity.tileY) * ch - view.scrollY;
        if (x < view.viewWidth && y < view.viewHeight && x > -cw && y > -ch)
            view.overlayImage.blit(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
}
