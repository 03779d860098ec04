// Drawing one frame of the map view: the layers named by the map's render
// string, each with its parallax, then the obstruction, zone and entity
// overlays, presented into the view area of the window. A zoomed frame is
// drawn at one pixel per map pixel and stretched by the driver on its way
// to the screen, so everything in it scales together.
#pragma once

#include "platform/winsys/types.h"

#include <cstdint>

class CMap;
class CGfxImage;
class CTileImageCache;

constexpr int32_t kMaxZoom = 4;
// The grey of the frame around the map's edge: it stands out from the
// black beyond the map and from the grid's darker lines.
constexpr uint8_t kMapBorderGrey = 160;

// What a frame reads, borrowed from the editor for the one call. The scroll
// position is by reference: an overlay on a map that fits the view resets
// it to 0.
struct MapView {
    winsys::Hwnd window = nullptr;
    winsys::Rect viewRect;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    int32_t& scrollX;
    int32_t& scrollY;
    const CMap& map;
    const CTileImageCache& tileImages;
    const CGfxImage& overlayImage;
    int32_t tileWidth = 0;   // the tileset's tile size
    int32_t tileHeight = 0;
    // Drawing aids, none of them saved: every tile layer but this one is
    // drawn dimmed (-1: none), the cell grid of layer 0, and the rectangle
    // being dragged out on a plane (cells, both corners inside it).
    int32_t highlightLayer = -1;
    bool grid = false;
    bool showToolRect = false;
    int32_t toolPlane = 0;
    int32_t toolX0 = 0;
    int32_t toolY0 = 0;
    int32_t toolX1 = 0;
    int32_t toolY1 = 0;
    // View pixels per map pixel (1-4), and the image the zoomed frame is
    // stretched into, made or resized here (none: drawn at 1).
    int32_t zoom = 1;
    CGfxImage* zoomImage = nullptr;
};

void renderMapView(MapView& view);
void drawLayer(MapView& view, int32_t layer, bool skipZero);
void drawObstructionOverlay(MapView& view);
void drawZoneOverlay(MapView& view);
void drawEntityMarkers(MapView& view);
void drawGrid(MapView& view);
void drawMapBorder(MapView& view);
void drawToolRect(MapView& view);
