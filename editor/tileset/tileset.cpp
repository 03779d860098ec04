/*
 * Keeps a tileset as one contiguous array in which tile i starts at i * tileBytes_. Inserting,
 * deleting and resetting build a fresh array first, tell the observer while the old tiles are
 * still in place, and then let adopt replace pixels and description together. Stamps for single
 * tiles and a revision for the whole set record what changed, all drawn from one process-wide
 * counter. An insert or delete that cannot get memory leaves the tileset as it was.
 */
#include "editor/tileset/tileset.h"

#include "common/log.h"
#include "editor/tileset/pixel_size.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int32_t kDefaultTileCount = 100;
constexpr int32_t kDefaultTileSize = 16;

std::unique_ptr<uint8_t[]> zeroedArray(size_t bytes)
{
    // The trailing parentheses zero the bytes. A size of 0 still yields a non-null pointer, so
    // deleting the last remaining tile is not mistaken for a lack of memory.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]());
}

// One counter for every stamp and revision of the process, so that a value,
// once given, names one content only.
std::atomic<uint64_t> nextStamp{1};

// Reserves count consecutive values and returns the first: if the counter stands at 10,
// takeStamps(3) owns 10 to 12. Relaxed order is enough because only uniqueness matters.
uint64_t takeStamps(uint64_t count)
{
    return nextStamp.fetch_add(count, std::memory_order_relaxed);
}

// Stamps cost 8 bytes a tile; for tilesets of many tiny tiles they would
// outgrow the pixels, and such a tileset goes without (all counts as changed).
bool keepsStamps(int32_t count, size_t tileBytes)
{
    const size_t stampBytes = static_cast<size_t>(count) * sizeof(uint64_t);
    // Stamps may take as much as the pixels, or 8 MiB if that is more. With one-byte tiles,
    // 1048576 tiles just reach the limit and keep stamps; one more tile goes without.
    return count > 0 && stampBytes <= std::max(static_cast<size_t>(count) * tileBytes, size_t{8} << 20);
}

}  // namespace

CTileset::CTileset()
{
    makeDefault();
}

CTileset::~CTileset()
{
    // Detached first, so that freePixels notifies nobody during destruction.
    observer_ = nullptr;
    freePixels();
}

void CTileset::makeDefault()
{
    makeNew(kDefaultTileSize, kDefaultTileSize);
}

void CTileset::makeNew(int32_t width, int32_t height)
{
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    palette_.fill(0);
    trailerBlock_.fill(0);
    // A failed resetTiles leaves the old tiles in place, so they are dropped here. The requested
    // size is still recorded, with a count of 0 and no pixels.
    if (!resetTiles(4, width, height, kDefaultTileCount)) {
        logWrite("Tile size %dx%d is too large for a tileset", width, height);
        freePixels();
        tileBytes_ = 0;
        bytesPerPixel_ = 4;
        tileWidth_ = width;
        tileHeight_ = height;
    }
}

bool CTileset::resetTiles(uint8_t bytesPerPixel, int32_t width, int32_t height, int32_t count)
{
    size_t tile = 0;
    size_t total = 0;
    if ((bytesPerPixel != 1 && bytesPerPixel != 4) || width < 1 || height < 1 || count < 0 ||
        !tileset_size::pixelBytes(bytesPerPixel, width, height, 1, tile) ||
        !tileset_size::pixelBytes(bytesPerPixel, width, height, count, total))
        return false;
    std::unique_ptr<uint8_t[]> fresh = zeroedArray(total);
    if (!fresh)
        return false;
    // Told only once the allocation has succeeded and before adopt, so the observer can still read
    // the old tiles and a refused reset goes unnoticed.
    if (observer_)
        observer_->tilesetReplaced();
    adopt(std::move(fresh), bytesPerPixel, width, height, count, tile);
    return true;
}

// Takes ownership of pixels, which must hold count tiles of tileBytes each. Every tile gets a new
// stamp, so a caller that wants to keep old ones must move stamps_ out beforehand and copy them
// back. If the stamp array cannot be allocated, the tileset simply goes without.
void CTileset::adopt(std::unique_ptr<uint8_t[]> pixels, uint8_t bytesPerPixel, int32_t width, int32_t height,
                     int32_t count, size_t tileBytes)
{
    pixels_ = std::move(pixels);
    bytesPerPixel_ = bytesPerPixel;
    tileWidth_ = width;
    tileHeight_ = height;
    tileCount_ = count;
    tileBytes_ = tileBytes;
    stamps_.reset(keepsStamps(count, tileBytes) ? new (std::nothrow) uint64_t[static_cast<size_t>(count)] : nullptr);
    touchAll();
}

void CTileset::touchAll()
{
    // One value goes to the revision and one to each tile: with 100 tiles and a first value of
    // 500, the revision is 500 and the stamps are 501 to 600.
    const uint64_t first = takeStamps(1 + static_cast<uint64_t>(tileCount_));
    pixelRevision_ = first;
    if (stamps_)
        for (int32_t i = 0; i < tileCount_; ++i)
            stamps_[i] = first + 1 + static_cast<uint64_t>(i);
}

void CTileset::touchTile(int32_t index)
{
    if (index < 0 || index >= tileCount_)
        return;
    const uint64_t first = takeStamps(2);
    pixelRevision_ = first;
    if (stamps_)
        stamps_[index] = first + 1;
}

void CTileset::freePixels()
{
    if (observer_)
        observer_->tilesetReplaced();
    // The count goes with the pixels, so nothing reads tiles that are gone.
    pixels_.reset();
    tileCount_ = 0;
    stamps_.reset();
    pixelRevision_ = takeStamps(1);
}

const uint8_t* CTileset::tilePixels(int32_t index) const
{
    if (!pixels_ || index < 0 || index >= tileCount_)
        return nullptr;
    return pixels_.get() + static_cast<size_t>(index) * tileBytes_;
}

// Asking for writable pixels counts as a change, whether or not the caller writes. Code that only
// reads should use the const overload. The stamp marks this call, so later writes through a kept
// pointer are not recorded.
uint8_t* CTileset::tilePixels(int32_t index)
{
    touchTile(index);
    return const_cast<uint8_t*>(static_cast<const CTileset*>(this)->tilePixels(index));
}

void CTileset::insertTile(int32_t index)
{
    // An index equal to the count appends, which also lets an empty tileset gain its first tile.
    if (index < 0 || index > tileCount_ || tileCount_ == INT32_MAX)
        return;
    // The tile size is computed afresh because tileBytes_ is 0 after makeNew has failed.
    size_t tile = 0;
    size_t total = 0;
    if (!tileset_size::pixelBytes(bytesPerPixel_, tileWidth_, tileHeight_, 1, tile) ||
        !tileset_size::pixelBytes(bytesPerPixel_, tileWidth_, tileHeight_, int64_t{tileCount_} + 1, total) ||
        tile == 0) {
        logWrite("Cannot insert a tile: the tileset would be too large");
        return;
    }
    std::unique_ptr<uint8_t[]> fresh = zeroedArray(total);
    if (!fresh) {
        logWrite("Cannot insert a tile: out of memory");
        return;
    }
    const Change change(observer_);
    if (observer_)
        observer_->tileInserting(index);
    const size_t before = static_cast<size_t>(index) * tile;
    const size_t after = static_cast<size_t>(tileCount_ - index) * tile;
    if (pixels_) {
        std::memcpy(fresh.get(), pixels_.get(), before);
        std::memcpy(fresh.get() + before + tile, pixels_.get() + before, after);
    }
    // The tiles that move keep their stamps, so their images can move too.
    const std::unique_ptr<uint64_t[]> oldStamps = std::move(stamps_);
    // Saved because adopt raises tileCount_, while the old stamp array has only this many entries.
    const int32_t oldCount = tileCount_;
    adopt(std::move(fresh), bytesPerPixel_, tileWidth_, tileHeight_, tileCount_ + 1, tile);
    // Puts the old stamps back around the new tile, which alone keeps the one from adopt: 5, 6, 7
    // with an insert at 1 becomes 5, new, 6, 7.
    if (oldStamps && stamps_) {
        std::copy(oldStamps.get(), oldStamps.get() + index, stamps_.get());
        std::copy(oldStamps.get() + index, oldStamps.get() + oldCount, stamps_.get() + index + 1);
    }
}

void CTileset::deleteTile(int32_t index)
{
    if (!pixels_ || index < 0 || index >= tileCount_)
        return;
    const size_t tile = tileBytes_;
    const size_t total = static_cast<size_t>(tileCount_ - 1) * tile;
    std::unique_ptr<uint8_t[]> fresh = zeroedArray(total);
    if (!fresh) {
        logWrite("Cannot delete a tile: out of memory");
        return;
    }
    const Change change(observer_);
    if (observer_)
        observer_->tileDeleting(index);
    const size_t before = static_cast<size_t>(index) * tile;
    const size_t after = static_cast<size_t>(tileCount_ - 1 - index) * tile;
    std::memcpy(fresh.get(), pixels_.get(), before);
    std::memcpy(fresh.get() + before, pixels_.get() + before + tile, after);
    const std::unique_ptr<uint64_t[]> oldStamps = std::move(stamps_);
    const int32_t oldCount = tileCount_;
    adopt(std::move(fresh), bytesPerPixel_, tileWidth_, tileHeight_, tileCount_ - 1, tile);
    // Closes the gap in the stamps as in the pixels: 5, 6, 7 without tile 1 becomes 5, 7. The
    // revision still advances through adopt.
    if (oldStamps && stamps_) {
        std::copy(oldStamps.get(), oldStamps.get() + index, stamps_.get());
        std::copy(oldStamps.get() + index + 1, oldStamps.get() + oldCount, stamps_.get() + index);
    }
}

void CTileset::copyTile(CTileBuffer& buffer, int32_t index) const
{
    const uint8_t* source = tilePixels(index);
    if (!source)
        return;
    // Only depth 1 brings its palette along; at depth 4 the buffer keeps the one it had.
    if (bytesPerPixel_ == 1)
        std::memcpy(buffer.palette().data(), palette_.data(), kPaletteBytes);
    if (!buffer.reset(tileWidth_, tileHeight_, bytesPerPixel_))
        return;
    std::memcpy(buffer.pixels(), source, tileBytes_);
}

// Being const, this uses the read-only tilePixels, so a refused paste leaves the stamps alone.
// Size and depth must match exactly, as pasting does not convert.
bool CTileset::fits(const CTileBuffer& buffer, int32_t index) const
{
    return !buffer.empty() && tilePixels(index) && buffer.width() == tileWidth_ && buffer.height() == tileHeight_ &&
           buffer.bytesPerPixel() == bytesPerPixel_ && buffer.byteCount() == tileBytes_;
}

void CTileset::pasteTile(const CTileBuffer& buffer, int32_t index)
{
    if (!fits(buffer, index))
        return;
    const Change change(observer_);
    if (observer_)
        observer_->tileChanging(index);
    // The writable tilePixels stamps the tile here, after the observer has had its chance to read
    // the old pixels.
    std::memcpy(tilePixels(index), buffer.pixels(), tileBytes_);
}

void CTileset::pasteTileTransparent(const CTileBuffer& buffer, int32_t index)
{
    if (!fits(buffer, index))
        return;
    const Change change(observer_);
    if (observer_)
        observer_->tileChanging(index);
    uint8_t* target = tilePixels(index);
    const uint8_t* source = buffer.pixels();
    const size_t step = bytesPerPixel_;
    for (size_t at = 0; at < tileBytes_; at += step) {
        // A pixel is skipped only when all its bytes are 0. At depth 4, bytes 0, 0, 0, 255 are
        // opaque black and are copied; at depth 1, index 0 is skipped.
        bool empty = true;
        for (size_t b = 0; b < step; ++b)
            empty = empty && source[at + b] == 0;
        if (!empty)
            std::memcpy(target + at, source + at, step);
    }
}

void CTileset::swap(CTileset& other)
{
    if (&other == this)
        return;
    // Observers stay with their object while the contents change places. Both are detached before
    // either is told, and put back after the moves.
    CTilesetObserver* const mine = std::exchange(observer_, nullptr);
    CTilesetObserver* const theirs = std::exchange(other.observer_, nullptr);
    if (mine)
        mine->tilesetReplaced();
    if (theirs)
        theirs->tilesetReplaced();
    CTileset held(std::move(*this));
    *this = std::move(other);
    other = std::move(held);
    observer_ = mine;
    other.observer_ = theirs;
}
