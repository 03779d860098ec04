// Told of every change to a tileset before it happens, so that a watcher
// (the undo history) can keep the bytes about to be overwritten.
#pragma once

#include <cstdint>

class CTilesetObserver {
public:
    // Every change notification comes between these two, so that a change
    // made outside any step of the watcher is one of its own.
    virtual void tilesetChangeBegin() = 0;
    virtual void tilesetChangeEnd() = 0;
    // The pixels of tile index are about to be written.
    virtual void tileChanging(int32_t index) = 0;
    // A zero tile is about to be inserted at index.
    virtual void tileInserting(int32_t index) = 0;
    virtual void tileDeleting(int32_t index) = 0;
    // The whole tileset is being replaced (a load, a new or reset tileset,
    // its pixels released).
    virtual void tilesetReplaced() = 0;

protected:
    ~CTilesetObserver() = default;
};
