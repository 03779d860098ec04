// The editor's one tileset: equally sized tiles stored one after the other,
// in palette mode (one palette index a pixel) or true colour (R, G, B, A).
#pragma once

#include "editor/tileset/tile_buffer.h"
#include "editor/tileset/tileset_observer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CReplacingSet;

class CTileset {
public:
    static constexpr size_t kPaletteBytes = 768;
    static constexpr size_t kExtraBytes = 64;
    static constexpr size_t kTrailerBytes = 800;
    using Palette = std::array<uint8_t, kPaletteBytes>;
    using ExtraBlock = std::array<uint8_t, kExtraBytes>;
    using TrailerBlock = std::array<uint8_t, kTrailerBytes>;

    CTileset();
    ~CTileset();
    CTileset(const CTileset&) = delete;
    CTileset& operator=(const CTileset&) = delete;

    // 100 empty 16 x 16 true-colour tiles; palette and trailer zeroed; the
    // extra block is kept.
    void makeDefault();
    // Trades contents with other, so that a tileset read or made aside takes
    // this one's place whole. Each keeps its watcher, which is told that its
    // tileset is replaced.
    void swap(CTileset& other);
    // As makeDefault with the given tile size; a size below 1 becomes 1. A size
    // too large to hold 100 tiles leaves 0 tiles of that size and a log line.
    void makeNew(int32_t width, int32_t height);
    // Replaces the tiles by count zero-filled tiles of the given description;
    // palette and blocks are kept. False (and nothing changed) for a depth
    // other than 1 or 4, a size below 1, a negative count or an array that
    // cannot be held.
    bool resetTiles(uint8_t bytesPerPixel, int32_t width, int32_t height, int32_t count);
    // Releases the pixels; the count becomes 0 with them, so nothing reads
    // tiles that are gone. The other fields stay.
    void freePixels();

    uint8_t bytesPerPixel() const { return bytesPerPixel_; }
    int32_t tileCount() const { return tileCount_; }
    int32_t tileWidth() const { return tileWidth_; }
    int32_t tileHeight() const { return tileHeight_; }
    // Bytes of one tile: bytesPerPixel x tileWidth x tileHeight.
    size_t tileBytes() const { return tileBytes_; }
    // Bytes of the whole pixel array: tileCount x tileBytes.
    size_t pixelBytes() const { return tileBytes_ * static_cast<size_t>(tileCount_); }
    // All tiles; null after freePixels or a failed load.
    const uint8_t* pixels() const { return pixels_.get(); }
    // The writable accessors hand out a pointer the caller may write
    // through, so each call counts as a change: of every tile for pixels(),
    // of that tile for tilePixels(index). Readers use the const overloads
    // (std::as_const), or every cache of the tiles is thrown away.
    uint8_t* pixels()
    {
        touchAll();
        return pixels_.get();
    }
    // Tile i, or null for an index outside 0..tileCount-1.
    const uint8_t* tilePixels(int32_t index) const;
    uint8_t* tilePixels(int32_t index);

    // Change tracking for what is derived from the pixels (tile images, the
    // compressed block of the file). pixelRevision is new whenever a pixel,
    // the tile size, the depth or the count may have changed. Each tile has a
    // stamp that is new whenever that tile's pixels may have changed and
    // moves with the tile on insert and delete; stamps and revisions come
    // from one counter of the process, so one value never names two
    // contents, not even in two tilesets. tileStamps() holds tileCount
    // entries, or is null when they could not be kept (then everything counts
    // as changed).
    uint64_t pixelRevision() const { return pixelRevision_; }
    const uint64_t* tileStamps() const { return stamps_.get(); }

    // Entries of R, G, B on the scale 0..63; used in palette mode only.
    const Palette& palette() const { return palette_; }
    Palette& palette() { return palette_; }
    // Opaque blocks that the files carry and the editor passes through.
    const ExtraBlock& extraBlock() const { return extraBlock_; }
    ExtraBlock& extraBlock() { return extraBlock_; }
    const TrailerBlock& trailerBlock() const { return trailerBlock_; }
    TrailerBlock& trailerBlock() { return trailerBlock_; }

    // One watcher, told of every change before it is made (null: none). The
    // watcher must outlive the tileset or be unset first.
    void setObserver(CTilesetObserver* observer) { observer_ = observer; }
    CTilesetObserver* observer() const { return observer_; }

    // A new all-zero tile at index (0..tileCount; tileCount appends), the
    // later tiles moving up by one.
    void insertTile(int32_t index);
    // Removes tile index (0..tileCount-1), closing the gap.
    void deleteTile(int32_t index);
    // Tile index into buffer, with the palette in palette mode.
    void copyTile(CTileBuffer& buffer, int32_t index) const;
    // The buffer's pixels over tile index. Nothing happens for an empty
    // buffer, a bad index, or a buffer whose width, height or depth differ
    // from the tileset's.
    void pasteTile(const CTileBuffer& buffer, int32_t index);
    // As pasteTile, but source pixels of value 0 (index 0, or all four bytes
    // 0) leave the tile's pixel as it is.
    void pasteTileTransparent(const CTileBuffer& buffer, int32_t index);

    // Tileset files. load reads versions 2 to 6 and refuses (false, no tiles)
    // what it cannot read safely; save writes version 6; saveOldStyle writes
    // version 3 (palette) or 5 (true colour) of 16 x 16 tiles. The writers
    // replace the target only when every byte was written.
    // save keeps the compressed block it wrote (or that a version-6 load
    // read) and writes it again, the same bytes, while pixelRevision is
    // unchanged; when the file is still the one it read or wrote and holds
    // exactly those bytes, it is left as it is. Compressing calls progress
    // now and then on the calling thread with the bytes done and the total,
    // so a window can show how far it is.
    using Progress = std::function<void(size_t done, size_t total)>;
    bool load(const std::string& path);
    // With a set, the file is only readied and lands when the set commits.
    bool save(const std::string& path, const Progress& progress = {}, CReplacingSet* set = nullptr) const;
    bool saveOldStyle(const std::string& path, CReplacingSet* set = nullptr) const;
    // Why the last load or save failed, for the messages of the callers;
    // empty after a success.
    const char* lastError() const { return lastError_; }
    // The file version that the last successful load read, 0 otherwise.
    int loadedVersion() const { return loadedVersion_; }

private:
    // For swap: every member changes hands, whatever members there are.
    CTileset(CTileset&&) = default;
    CTileset& operator=(CTileset&&) = default;

    bool fits(const CTileBuffer& buffer, int32_t index) const;
    void setError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Logs the failed write of path, records the reason; returns false.
    bool writeFailed(const std::string& path, const char* reason) const;
    // Takes over an array of tileCount x tileBytes bytes of the given geometry.
    // Gives every tile a new stamp and the tileset a new revision.
    void adopt(std::unique_ptr<uint8_t[]> pixels, uint8_t bytesPerPixel, int32_t width, int32_t height,
               int32_t count, size_t tileBytes);
    void touchAll();
    void touchTile(int32_t index);

    // Brackets one mutator's notification.
    class Change {
    public:
        explicit Change(CTilesetObserver* observer) : observer_(observer)
        {
            if (observer_)
                observer_->tilesetChangeBegin();
        }
        ~Change()
        {
            if (observer_)
                observer_->tilesetChangeEnd();
        }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        CTilesetObserver* observer_;
    };

    std::unique_ptr<uint8_t[]> pixels_;
    uint8_t bytesPerPixel_ = 4;
    ExtraBlock extraBlock_{};
    TrailerBlock trailerBlock_{};
    Palette palette_{};
    int32_t tileWidth_ = 16;
    int32_t tileHeight_ = 16;
    int32_t tileCount_ = 0;
    size_t tileBytes_ = 0;
    mutable char lastError_[256] = {};
    int loadedVersion_ = 0;
    CTilesetObserver* observer_ = nullptr;
    std::unique_ptr<uint64_t[]> stamps_;
    uint64_t pixelRevision_ = 0;
    // The compressed pixels of the last version-6 load or save, valid while
    // pixelRevision equals packedRevision_ (0: none).
    mutable std::vector<uint8_t> packed_;
    mutable uint64_t packedRevision_ = 0;
    // The file that the last version-6 load or save found or left holding
    // exactly what a save would write now, with what tells that it is still
    // that file (device, inode, size, modification and change times). A save
    // to it while that holds leaves it as it is.
    struct FileCopy {
        std::string path;
        uint64_t revision = 0;
        std::vector<uint8_t> header;
        TrailerBlock trailer{};
        std::array<uint64_t, 5> identity{};
    };
    mutable FileCopy onDisk_;
    std::vector<uint8_t> version6Header(size_t packedSize) const;
};
