// Told of every change to a map before it happens, so that a watcher (the
// undo history) can keep what is about to be overwritten. Planes are
// numbered like the edit modes: 0-5 the tile layers, 6 the obstructions, 7
// the zones. View state (what is shown) is not a change.
#pragma once

#include <cstdint>

class CMapObserver {
public:
    // Every notification comes between these two; a mutator that changes
    // several runs (a paste) brackets them all, so they make one change.
    virtual void mapChangeBegin() = 0;
    virtual void mapChangeEnd() = 0;
    // count cells of row y of the plane, from column x, in the plane's own
    // width.
    virtual void cellsChanging(int32_t plane, int32_t x, int32_t y, int32_t count) = 0;
    // A record or text of the map (zones, entities, names, layer records).
    virtual void recordsChanging() = 0;
    // The map gets this size (already kept to its limits).
    virtual void mapResizing(int32_t width, int32_t height) = 0;
    virtual void layerCountChanging(int32_t count) = 0;
    // The whole map was replaced (a load, the defaults).
    virtual void mapReplaced() = 0;

protected:
    ~CMapObserver() = default;
};
