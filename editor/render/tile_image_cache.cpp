#include "editor/render/tile_image_cache.h"

#include "common/log.h"
#include "editor/render/gfx_image.h"
#include "editor/tileset/tileset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

namespace {

// Caches that show the same tiles (the main window's and the tile selector's)
// share their driver images: one image per tile content and palette, however
// many caches show it, counted by its users. A stamp names one content of a
// tile for the whole process; palettes are interned, so one palette is one
// pointer.
//
// One flat table, open addressing with linear probing: a build looks up
// every tile once, and nodes of their own would cost an allocation and a
// cache miss apiece. Stamps start at 1, so stamp 0 marks a free entry.
class CSharedImages {
public:
    struct Entry {
        uint64_t stamp;
        const void* palette;
        GfxHandle handle;
        int32_t users;
    };

    // The entry of the key, or the free entry it would take; nullptr when
    // the table has no room and cannot grow.
    Entry* slotFor(uint64_t stamp, const void* palette)
    {
        if (!roomFor(size_ + 1))
            return find(stamp, palette);
        return probe(stamp, palette);
    }
    Entry* find(uint64_t stamp, const void* palette)
    {
        if (capacity_ == 0)
            return nullptr;
        Entry* e = probe(stamp, palette);
        return e->stamp != 0 ? e : nullptr;
    }
    // Fills a free entry that slotFor gave.
    void fill(Entry* e, uint64_t stamp, const void* palette, GfxHandle handle)
    {
        *e = Entry{stamp, palette, handle, 1};
        ++size_;
    }
    void erase(Entry* e)
    {
        // Later entries of the run move back into the gap, so every key stays
        // reachable from its home without markers for removed ones.
        size_t gap = static_cast<size_t>(e - entries_.get());
        for (size_t next = (gap + 1) & mask_;; next = (next + 1) & mask_) {
            Entry& n = entries_[next];
            if (n.stamp == 0)
                break;
            const size_t home = homeOf(n.stamp, n.palette);
            // n may fill the gap when its home does not lie in (gap, next].
            if (((next - home) & mask_) >= ((next - gap) & mask_)) {
                entries_[gap] = n;
                gap = next;
            }
        }
        entries_[gap] = Entry{};
        --size_;   // the room stays for the next build, as a tileset's images come and go together
    }
    // Room for `count` entries at most half full, so probes stay short;
    // false, with the table as it was, when the memory cannot be had.
    bool roomFor(size_t count)
    {
        if (count * 2 <= capacity_)
            return true;
        size_t wanted = 64;
        while (wanted < count * 2)
            wanted *= 2;
        Storage fresh = allocate(wanted);
        if (!fresh)
            return false;
        const Storage old = std::move(entries_);
        entries_ = std::move(fresh);
        const size_t oldCapacity = capacity_;
        capacity_ = wanted;
        mask_ = wanted - 1;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].stamp != 0)
                *probe(old[i].stamp, old[i].palette) = old[i];
        return true;
    }
    size_t size() const { return size_; }
    // Asks for the key's home line ahead of its look-up.
    void prefetch(uint64_t stamp, const void* palette) const
    {
        if (capacity_ != 0)
            __builtin_prefetch(&entries_[homeOf(stamp, palette)]);
    }

private:
    struct Release {
        void operator()(Entry* entries) const { std::free(entries); }
    };
    using Storage = std::unique_ptr<Entry[], Release>;

    // Cleared entries. A big tileset's table lies on large pages where the
    // system offers them: its look-ups jump between runs all over it, and
    // with small pages each would miss in the address translation too.
    static Storage allocate(size_t count)
    {
        constexpr size_t kLargePage = size_t(2) << 20;
        const size_t bytes = count * sizeof(Entry);
        const size_t align = bytes >= kLargePage ? kLargePage : 64;
        const size_t rounded = (bytes + align - 1) & ~(align - 1);
        Storage entries(static_cast<Entry*>(std::aligned_alloc(align, rounded)));
        if (!entries)
            return entries;
        if (align == kLargePage)
            madvise(entries.get(), rounded, MADV_HUGEPAGE);
        std::memset(static_cast<void*>(entries.get()), 0, rounded);
        return entries;
    }

    // A tileset's stamps mostly come in runs, so runs of 16 stamps keep their
    // order in the table: a build then reads it a line after another. The
    // runs themselves are spread, so runs from two tilesets do not pile up.
    size_t homeOf(uint64_t stamp, const void* palette) const
    {
        const uint64_t run = (stamp >> 4) ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(palette)) << 20);
        const uint64_t spread = (run * 0x9E3779B97F4A7C15ull) >> 32;
        return static_cast<size_t>(spread << 4 | (stamp & 15)) & mask_;
    }
    Entry* probe(uint64_t stamp, const void* palette)
    {
        for (size_t i = homeOf(stamp, palette);; i = (i + 1) & mask_) {
            Entry& e = entries_[i];
            if (e.stamp == 0 || (e.stamp == stamp && e.palette == palette))
                return &e;
        }
    }

    Storage entries_;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    size_t size_ = 0;
};

// How many tiles ahead a build or a release asks for the table's lines.
constexpr int32_t kLookAhead = 8;

// The first index from `from` on where the stamps differ, or `to`. Blocks
// of stamps are compared whole, with no branch a stamp, so the usual scan
// over a big tileset with one changed tile runs at the speed of memory.
int32_t firstChange(const uint64_t* a, const uint64_t* b, int32_t from, int32_t to)
{
    constexpr int32_t kBlock = 16;
    int32_t i = from;
    for (; i + kBlock <= to; i += kBlock) {
        uint64_t differs = 0;
        for (int32_t k = 0; k < kBlock; ++k)
            differs |= a[i + k] ^ b[i + k];
        if (differs != 0)
            break;
    }
    while (i < to && a[i] == b[i])
        ++i;
    return i;
}

CSharedImages& sharedImages()
{
    static CSharedImages images;
    return images;
}

std::vector<std::weak_ptr<const std::array<uint8_t, 768>>>& internedPalettes()
{
    static std::vector<std::weak_ptr<const std::array<uint8_t, 768>>> palettes;
    return palettes;
}

}  // namespace

std::shared_ptr<const CTileImageCache::Palette> CTileImageCache::intern(const Palette& palette)
{
    auto& palettes = internedPalettes();
    std::erase_if(palettes, [](const auto& p) { return p.expired(); });
    for (const auto& p : palettes)
        if (auto held = p.lock(); held && *held == palette)
            return held;
    auto fresh = std::make_shared<const Palette>(palette);
    palettes.push_back(fresh);
    return fresh;
}

bool CTileImageCache::storeGeometry(int32_t tileWidth, int32_t tileHeight, int32_t count, const uint8_t* palette)
{
    paletted_ = palette != nullptr;
    converted_.reset();  // sized for the tiles it was made for
    if (palette) {
        std::memcpy(palette_.data(), palette, palette_.size());
        colours_[0] = paletteToPixel(palette, 0, 0);
        for (int i = 1; i < 256; ++i)
            colours_[i] = paletteToPixel(palette, static_cast<uint8_t>(i), 255);
    }
    if (!images_.resize(count)) {
        logWrite("CTileImageCache: no memory for %i tile images", count);
        return false;
    }
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    tileCount_ = count;
    return true;
}

GfxHandle CTileImageCache::makeImage(const void* data, int32_t index)
{
    // The image first: one the driver refuses costs no conversion.
    const GfxHandle image = gfx.gfxCreateImage(tileWidth_, tileHeight_);
    if (image == 0)
        return 0;
    const size_t tilePixels = static_cast<size_t>(tileWidth_) * static_cast<size_t>(tileHeight_);
    const size_t first = static_cast<size_t>(index) * tilePixels;
    const uint32_t* pixels = nullptr;
    if (paletted_) {
        // One tile's worth at a time: the whole set converted at once could
        // be many times the size of the indices.
        if (!converted_)
            converted_.reset(new (std::nothrow) uint32_t[tilePixels]);
        if (!converted_) {
            logWrite("CTileImageCache: no memory to convert a %ix%i tile", tileWidth_, tileHeight_);
            gfx.gfxFreeImage(image);
            return 0;
        }
        const uint8_t* indices = static_cast<const uint8_t*>(data) + first;
        uint32_t* out = converted_.get();
        for (size_t p = 0; p < tilePixels; ++p)
            out[p] = colours_[indices[p]];
        pixels = out;
    } else {
        pixels = static_cast<const uint32_t*>(data) + first;
    }
    gfx.gfxCopyPixelData(image, pixels, tileWidth_, tileHeight_);
    return image;
}

void CTileImageCache::dropLargeBuffer()
{
    constexpr int64_t kKeptBufferPixels = 256 * 256;
    if (int64_t{tileWidth_} * tileHeight_ > kKeptBufferPixels)
        converted_.reset();
}

bool CTileImageCache::settled() const
{
    if (gfxDriverLoaded())
        return true;
    return std::find(images_.data(), images_.data() + tileCount_, 0u) == images_.data() + tileCount_;
}

GfxHandle CTileImageCache::acquire(const void* data, int32_t index, uint64_t stamp)
{
    CSharedImages& shared = sharedImages();
    const void* palette = sharedPalette_.get();
    CSharedImages::Entry* entry = shared.slotFor(stamp, palette);
    if (entry && entry->stamp != 0) {
        ++entry->users;
        return entry->handle;
    }
    // Without an entry the image is not shared: release frees it as this
    // cache's own.
    const GfxHandle image = makeImage(data, index);
    if (image != 0 && entry)
        shared.fill(entry, stamp, palette, image);
    return image;
}

void CTileImageCache::release(GfxHandle image, uint64_t stamp)
{
    if (image == 0)
        return;
    if (!sharing_) {
        gfx.gfxFreeImage(image);
        return;
    }
    CSharedImages& shared = sharedImages();
    CSharedImages::Entry* hit = shared.find(stamp, sharedPalette_.get());
    if (!hit || hit->handle != image) {
        gfx.gfxFreeImage(image);   // not shared after all
        return;
    }
    if (--hit->users == 0) {
        gfx.gfxFreeImage(image);
        shared.erase(hit);
    }
}

void CTileImageCache::build(const void* data, const uint8_t* palette, int32_t tileWidth, int32_t tileHeight,
                            int32_t count)
{
    if (tileWidth < 1 || tileHeight < 1 || count < 1 || !data)
        return;
    freeAll();
    if (!storeGeometry(tileWidth, tileHeight, count, palette)) {
        freeAll();
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        images_[i] = makeImage(data, i);
    dropLargeBuffer();
}

bool CTileImageCache::buildShared(const CTileset& tileset)
{
    const uint64_t* stamps = tileset.tileStamps();
    const bool paletted = tileset.bytesPerPixel() == 1;
    freeAll();
    if (!storeGeometry(tileset.tileWidth(), tileset.tileHeight(), tileset.tileCount(),
                       paletted ? tileset.palette().data() : nullptr)) {
        freeAll();
        return false;
    }
    try {
        stamps_.assign(stamps, stamps + tileCount_);
        if (paletted)
            sharedPalette_ = intern(palette_);
    } catch (const std::bad_alloc&) {
        freeAll();
        return false;
    }
    sharing_ = true;
    // Room for every tile's entry at once rather than by rehashing as they
    // come; without it the entries come one by one, or not at all. A second
    // cache of the same tiles adds none, so the room is not doubled for it.
    CSharedImages& shared = sharedImages();
    shared.roomFor(std::max(shared.size(), static_cast<size_t>(tileCount_)));
    const uint8_t* pixels = tileset.pixels();
    const size_t tileBytes = tileset.tileBytes();
    for (int32_t i = 0; i < tileCount_; ++i) {
        // The next small tile is fetched while this one's image is made.
        if (tileBytes <= 4096 && i + 1 < tileCount_) {
            const uint8_t* next = pixels + static_cast<size_t>(i + 1) * tileBytes;
            for (size_t at = 0; at < tileBytes; at += 64)
                __builtin_prefetch(next + at);
        }
        // The table's lines lie anywhere: asked for a few tiles ahead.
        if (i + kLookAhead < tileCount_)
            shared.prefetch(stamps_[i + kLookAhead], sharedPalette_.get());
        images_[i] = acquire(pixels, i, stamps_[i]);
    }
    dropLargeBuffer();
    return true;
}

void CTileImageCache::remember(const CTileset& tileset)
{
    revision_ = tileset.pixelRevision();
    newestStamp_ = stamps_.empty() ? 0 : *std::max_element(stamps_.begin(), stamps_.end());
}

bool CTileImageCache::sameKind(const CTileset& tileset) const
{
    const bool paletted = tileset.bytesPerPixel() == 1;
    return revision_ != 0 && sharing_ && tileset.tileStamps() && stamps_.size() == static_cast<size_t>(tileCount_) &&
           tileWidth_ == tileset.tileWidth() && tileHeight_ == tileset.tileHeight() && paletted_ == paletted &&
           (!paletted || std::memcmp(palette_.data(), tileset.palette().data(), palette_.size()) == 0);
}

bool CTileImageCache::replaceInPlace(const CTileset& tileset)
{
    // The usual change: some tiles repainted, none moved. Stamps only grow,
    // so one newer than every stamp the images were made from is new pixels.
    const uint64_t* stamps = tileset.tileStamps();
    const uint8_t* pixels = tileset.pixels();
    const uint64_t newest = newestStamp_;
    uint64_t newer = newest;
    for (int32_t i = 0; (i = firstChange(stamps, stamps_.data(), i, tileCount_)) < tileCount_; ++i) {
        if (stamps[i] <= newest)
            return false;   // an older tile in another place: tiles moved
        release(images_[i], stamps_[i]);
        stamps_[i] = stamps[i];
        images_[i] = acquire(pixels, i, stamps_[i]);
        newer = std::max(newer, stamps[i]);
    }
    dropLargeBuffer();
    revision_ = settled() ? tileset.pixelRevision() : 0;
    newestStamp_ = newer;
    return true;
}

bool CTileImageCache::rebuildChanged(const CTileset& tileset)
{
    // Tiles were inserted or deleted. Each tile keeps its image when its
    // stamp is found among the old ones; an insert or a delete shifts the
    // rest by one, so the place beside the last match is tried before the
    // whole table is searched.
    const uint64_t* stamps = tileset.tileStamps();
    const int32_t count = tileset.tileCount();
    const int32_t oldCount = tileCount_;
    std::vector<GfxHandle> old;
    std::vector<uint64_t> oldStamps;
    try {
        old.assign(images_.data(), images_.data() + oldCount);
        oldStamps.assign(stamps, stamps + count);   // the new stamps, swapped in below
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!images_.resize(count)) {
        logWrite("CTileImageCache: no memory for %i tile images", count);
        return false;   // images_ is as it was: the full build frees it
    }
    oldStamps.swap(stamps_);
    tileCount_ = count;
    std::unordered_map<uint64_t, int32_t> where;
    auto find = [&](int32_t i, int32_t shift) -> int32_t {
        if (stamps[i] > newestStamp_)
            return -1;
        for (const int32_t d : {shift, shift - 1, shift + 1}) {
            const int64_t j = int64_t{i} + d;
            if (j >= 0 && j < oldCount && oldStamps[j] == stamps[i] && old[j] != 0)
                return static_cast<int32_t>(j);
        }
        if (where.empty()) {
            try {
                for (int32_t j = 0; j < oldCount; ++j)
                    where.emplace(oldStamps[j], j);
            } catch (const std::bad_alloc&) {
                where.clear();   // not found: the tile gets an image of its own
                return -1;
            }
        }
        const auto hit = where.find(stamps[i]);
        return hit != where.end() && old[hit->second] != 0 ? hit->second : -1;
    };
    const uint8_t* pixels = tileset.pixels();
    int32_t shift = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t j = find(i, shift);
        if (j >= 0) {
            images_[i] = old[j];
            old[j] = 0;
            shift = j - i;
        } else {
            images_[i] = acquire(pixels, i, stamps_[i]);
        }
    }
    for (int32_t j = 0; j < oldCount; ++j)
        release(old[j], oldStamps[j]);
    dropLargeBuffer();
    return true;
}

bool CTileImageCache::buildFromTileset(const CTileset& tileset)
{
    // build keeps the old images for a count of 0; for a tileset whose last
    // tile was deleted they would go on showing tiles that no longer exist.
    if (tileset.tileCount() < 1 || !tileset.pixels()) {
        freeAll();
        return true;
    }
    const bool paletted = tileset.bytesPerPixel() == 1;
    // Nothing changed since the last build: the usual case on activation.
    if (revision_ != 0 && revision_ == tileset.pixelRevision() && paletted_ == paletted &&
        (!paletted || std::memcmp(palette_.data(), tileset.palette().data(), palette_.size()) == 0))
        return true;
    bool built = false;
    if (sameKind(tileset)) {
        if (tileset.tileCount() == tileCount_ && replaceInPlace(tileset))
            return true;
        built = rebuildChanged(tileset);
    }
    if (!built && tileset.tileStamps())
        built = buildShared(tileset);
    if (!built) {
        // No stamps to know the tiles by: images of this cache's own.
        build(tileset.pixels(), paletted ? tileset.palette().data() : nullptr, tileset.tileWidth(),
              tileset.tileHeight(), tileset.tileCount());
        return true;
    }
    // Images not made because no driver is loaded yet are tried again next
    // time instead of being taken as done.
    if (tileCount_ == tileset.tileCount() && settled())
        remember(tileset);
    else
        revision_ = 0;
    return true;
}

void CTileImageCache::freeAll()
{
    const int32_t stamped = std::min(images_.size(), static_cast<int32_t>(stamps_.size()));
    for (int32_t i = 0; i < images_.size(); ++i) {
        if (sharing_ && i + kLookAhead < stamped)
            sharedImages().prefetch(stamps_[i + kLookAhead], sharedPalette_.get());
        release(images_[i], i < stamped ? stamps_[i] : 0);
        images_[i] = 0;
    }
    tileCount_ = 0;
    tileWidth_ = 0;
    tileHeight_ = 0;
    images_.clear();
    converted_.reset();
    revision_ = 0;
    newestStamp_ = 0;
    stamps_.clear();
    sharing_ = false;
    sharedPalette_.reset();
}

void CTileImageCache::blitTile(int32_t x, int32_t y, int32_t index) const
{
    if (tileWidth_ == 0 || tileHeight_ == 0 || index < 0 || index >= tileCount_)
        return;
    if (const GfxHandle image = images_[index]; image != 0)
        gfx.gfxBlitImage(image, x, y, true);
    else
        drawPlaceholder(x, y);
}

void CTileImageCache::drawPlaceholder(int32_t x, int32_t y) const
{
    // A grey square with a red frame and cross, small and stretched to the
    // tile, so that it fits where the tile itself did not.
    constexpr int32_t kSide = 16;
    if (placeholder_.handle() == 0 || placeholderGeneration_ != gfxDriverGeneration()) {
        placeholderGeneration_ = gfxDriverGeneration();
        uint32_t pixels[kSide * kSide];
        for (int32_t r = 0; r < kSide; ++r)
            for (int32_t c = 0; c < kSide; ++c) {
                const bool mark = r == 0 || c == 0 || r == kSide - 1 || c == kSide - 1 || r == c || r + c == kSide - 1;
                pixels[r * kSide + c] = mark ? 0xFF3030D0u : 0xFF505050u;
            }
        placeholder_.setPixels(pixels, nullptr, kSide, kSide);
    }
    if (tileWidth_ == kSide && tileHeight_ == kSide)
        placeholder_.blit(x, y);
    else
        gfx.gfxScaleBlitImage(placeholder_.handle(), x, y, tileWidth_, tileHeight_, true);
}
