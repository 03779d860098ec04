// The history's privileged view of a map: the planes and records as the
// map stores them, so that an undo writes back exactly the bytes it kept
// (a file may hold values the setters would not store).
#pragma once

#include "editor/map/map.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A tile layer, the obstructions or the zones, as one array.
struct MapPlane {
    uint8_t* bytes = nullptr;  // null when the plane holds no cells
    size_t elementSize = 0;    // 2 for tile layers, 1 otherwise
    int32_t width = 0;
    int32_t height = 0;
    size_t cells() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

constexpr int32_t kPlaneObstructions = 6;
constexpr int32_t kPlaneZones = 7;
constexpr int32_t kPlaneCount = 8;

struct MapHistoryAccess {
    // Plane 0-5 (only the layers the map has), 6 or 7; an empty plane
    // otherwise.
    static MapPlane plane(CMap& map, int32_t plane);
    static const MapPlane plane(const CMap& map, int32_t plane) { return MapHistoryAccess::plane(const_cast<CMap&>(map), plane); }

    // The record tables and texts, seen as one run of bytes made of these
    // regions in a fixed order.
    static constexpr int32_t kRecordRegions = 11;
    struct Region {
        uint8_t* at;
        size_t size;
    };
    static void recordRegions(CMap& map, Region (&out)[kRecordRegions]);
    static size_t recordBytes();

    // The parts that resize and the layer count change.
    static LayerInfo* layers(CMap& map) { return map.d_.layers; }
    static bool* visible(CMap& map) { return map.d_.visible; }
    static std::unique_ptr<uint16_t[]>& tiles(CMap& map, int32_t layer) { return map.d_.tiles[layer]; }
    static std::unique_ptr<uint8_t[]>& obstruction(CMap& map) { return map.d_.obstruction; }
    static std::unique_ptr<uint8_t[]>& zones(CMap& map) { return map.d_.zones; }
    static void setSize(CMap& map, int32_t width, int32_t height)
    {
        map.d_.width = width;
        map.d_.height = height;
    }
    static void setLayerCount(CMap& map, int32_t count) { map.d_.layerCount = count; }
};
