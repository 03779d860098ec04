// Surfaces: memory with a pitch, lock and unlock, blits onto memory and onto
// windows, flipping, loss and restore.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

#include "platform/display/pixel_memory.h"
#include "platform/display/surface_impl.h"
#include "platform/winsys/surface.h"
#include "platform/winsys/window.h"

namespace display::detail {
namespace {

using testing::Call;

// Sizes the layer offers; anything beyond is refused rather than allocated.
constexpr int32_t kMaxSide = 16384;
constexpr int64_t kMaxBytes = int64_t(1) << 30;

// The content of a restored surface is undefined; a visible pattern makes a
// caller that forgets to redraw easy to spot.
constexpr uint8_t kRestoredByte = 0xA5;

bool emptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool insideSurface(const Rect& r, int32_t width, int32_t height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left <= r.right &&
           r.top <= r.bottom;
}

Rect intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Rect moved(const Rect& r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The source pixels the non-empty `visible` part of the stretch of `s` onto
// `d` reads, as the blit steps through them.
Rect sampled(const Rect& visible, const Rect& d, const Rect& s)
{
    auto at = [](int32_t v, int32_t dFrom, int32_t dTo, int32_t sFrom, int32_t sTo) {
        const __int128 span = int64_t(dTo) - dFrom;
        return int64_t(sFrom) + int64_t(__int128(int64_t(v) - dFrom) * (int64_t(sTo) - sFrom) / span);
    };
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {clamp(at(visible.left, d.left, d.right, s.left, s.right)),
            clamp(at(visible.top, d.top, d.bottom, s.top, s.bottom)),
            clamp(at(visible.right - 1, d.left, d.right, s.left, s.right) + 1),
            clamp(at(visible.bottom - 1, d.top, d.bottom, s.top, s.bottom) + 1)};
}

}  // namespace

TileSlotTable::~TileSlotTable()
{
    if (slots_)
        munmap(slots_, size_ * (sizeof(TileSlot) + sizeof(uint32_t)));
}

namespace {

// The ticket of a slot holding `view` under `tag` and `source`, worked out
// from the values being stored rather than read back from the table: a
// read of what was just written piecewise waits for the writes.
uint32_t ticketOf(const SourceSlot& v, uint32_t tag, uint32_t source)
{
    auto gridSide = [](uint32_t n) { return n != 0 && (n & (n - 1)) == 0 && n <= 256; };
    const bool placeable = source != 0 && tag < kTicketTags && (v.bytes == 2 || v.bytes == 4) &&
                           gridSide(v.width) && gridSide(v.height);
    return placeable ? tag << kTicketShift | tileTicketCode(v.width, v.height, v.bytes) : 0;
}

}  // namespace

void TileSlotTable::set(size_t slot, const TileSlot& value)
{
    slots_[slot] = value;
    tickets_[slot] = ticketOf(value.view, value.tag, value.source);
}

void TileSlotTable::setView(size_t slot, const SourceSlot& view)
{
    TileSlot& t = slots_[slot];
    t.view = view;
    tickets_[slot] = ticketOf(view, t.tag, t.source);
}

bool TileSlotTable::map()
{
    // The tickets follow the slots in the same mapping.
    const size_t bytes = size_t(kTileSlots) * (sizeof(TileSlot) + sizeof(uint32_t));
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    madvise(memory, bytes, MADV_HUGEPAGE);
    // Fresh pages read as zero: no surface in any slot.
    slots_ = static_cast<TileSlot*>(memory);
    tickets_ = reinterpret_cast<uint32_t*>(slots_ + kTileSlots);
    size_ = kTileSlots;
    return true;
}

bool validSurfaceSize(int32_t width, int32_t height, Format format)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           int64_t(width) * height * format.bytes <= kMaxBytes;
}

namespace {

// Room for one more element without a reallocation later on; doubling keeps
// a run of pushes linear.
template <typename T>
void roomForOne(std::vector<T>& list)
{
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(16, list.capacity() * 2));
}

}  // namespace

SurfaceImpl::SurfaceImpl(Kind kind, Format format, int32_t width, int32_t height, Hwnd window, bool systemMemory)
    : kind_(kind), format_(format), width_(width), height_(height), systemMemory_(systemMemory), window_(window)
{
    // Rows start on 16-byte boundaries, so the pitch differs from the row's
    // byte count for odd widths.
    pitch_ = (width_ * format_.bytes + 15) & ~15;
    composable_ = (kind == Kind::Offscreen || kind == Kind::BackBuffer) && height_ > (2 << bandShiftFor(pitch_));
    State& st = state();
    // Every record that may grow grows first, so a failure leaves them as
    // they were, and the destructor's push onto the free list never
    // allocates: it holds at most one entry per source.
    roomForOne(st.surfaces);
    if (st.freeSources.empty()) {
        roomForOne(st.sources);
        roomForOne(st.sourceOwners);
        st.freeSources.reserve(st.sources.capacity());
    }
    registryIndex_ = st.surfaces.size();
    st.surfaces.push_back(this);
    if (!st.freeSources.empty()) {
        sourceId_ = st.freeSources.back();
        st.freeSources.pop_back();
        // Surfaces come in runs (a tileset's images): the next one's entries
        // are asked for now.
        if (!st.freeSources.empty()) {
            __builtin_prefetch(&st.sources[st.freeSources.back()], 1);
            __builtin_prefetch(&st.sourceOwners[st.freeSources.back()], 1);
        }
    } else {
        sourceId_ = uint32_t(st.sources.size());
        st.sources.emplace_back();
        st.sourceOwners.push_back(nullptr);
    }
    st.sourceOwners[sourceId_] = this;
    // Its entry stays empty, as a released surface left it, until
    // allocate() publishes the memory.
}

void SurfaceImpl::publish()
{
    State& st = state();
    // Both copies are written from this one, never from each other.
    const SourceSlot v{memory_, pitch_, uint16_t(width_), uint16_t(height_),
                       memory_ && usable() ? uint8_t(format_.bytes) : uint8_t(0)};
    st.sources[sourceId_] = v;
    if (boundTile) {
        // Recorded cells read their slots' pixels when they run.
        if (st.queue.dest())
            st.queue.flush();
        st.tileSlots.setView(boundTile, v);
    }
}

void* SurfaceImpl::operator new(size_t size)
{
    // Every member is set by the constructor: the old bytes need no zeroing.
    bool dirty = false;
    void* memory = allocatePixels(size, &dirty);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void SurfaceImpl::operator delete(void* memory, size_t size)
{
    freePixels(static_cast<uint8_t*>(memory), size);
}

SurfaceImpl::~SurfaceImpl()
{
    freePixels(memory_, bytes());
    if (clipper_)
        clipper_->release();
    delete backBuffer_;
    // Swap-remove keeps freeing O(1) with thousands of live tiles.
    auto& list = state().surfaces;
    SurfaceImpl* last = list.back();
    list[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    list.pop_back();
    State& st = state();
    if (boundTile) {
        st.queue.flush();
        st.tileSlots.set(boundTile, TileSlot{});
    }
    st.sources[sourceId_] = SourceSlot{};
    st.sourceOwners[sourceId_] = nullptr;
    st.freeSources.push_back(sourceId_);
}

size_t SurfaceImpl::bytes() const
{
    return size_t(pitch_) * size_t(height_);
}

bool SurfaceImpl::allocate()
{
    if (kind_ == Kind::PrimaryWindowed)
        return true;
    freePixels(memory_, bytes());
    // A plain surface is usually filled at once (an image's upload), so a
    // reused piece is zeroed only when something else comes first.
    bool dirty = false;
    memory_ = allocatePixels(bytes(), kind_ == Kind::Offscreen ? &dirty : nullptr);
    unzeroed_ = dirty;
    publish();
    if (!memory_)
        return false;
    if (kind_ == Kind::PrimaryFlip) {
        if (!backBuffer_) {
            try {
                backBuffer_ = new SurfaceImpl(Kind::BackBuffer, format_, width_, height_, window_);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        return backBuffer_->allocate();
    }
    return true;
}

void SurfaceImpl::lose()
{
    // Program memory is not the display's to take away.
    if (systemMemory_)
        return;
    lost_ = true;
    locked_ = false;
    unzeroed_ = false;
    freePixels(memory_, bytes());
    memory_ = nullptr;
    publish();
}

void SurfaceImpl::zeroPixels()
{
    std::memset(memory_, 0, bytes());
    unzeroed_ = false;
    publish();
}

Hwnd SurfaceImpl::targetWindow() const
{
    return clipper_ ? clipper_->window() : window_;
}

Result SurfaceImpl::lock(const Rect* area, SurfaceDesc& out, uint32_t flags)
{
    if (Result r = injected(Call::Lock))
        return r;
    if (kind_ == Kind::PrimaryWindowed)
        return DDERR_UNSUPPORTED;
    if (lost_)
        return DDERR_SURFACELOST;
    if (locked_)
        return DDERR_SURFACEBUSY;
    Rect a = area ? *area : Rect{0, 0, width_, height_};
    if (!insideSurface(a, width_, height_))
        return DDERR_INVALIDRECT;
    ComposeQueue& q = state().queue;
    if (q.involves(*this))
        q.flush();
    if (unzeroed_) {
        const bool whole = a.left == 0 && a.top == 0 && a.right == width_ && a.bottom == height_;
        const int32_t rowBytes = width_ * format_.bytes;
        if (!(flags & DDLOCK_OVERWRITE) || !whole) {
            std::memset(memory_, 0, bytes());
        } else if (rowBytes != pitch_) {
            // The caller writes the pixels; the padding past them is ours.
            for (int32_t y = 0; y < height_; ++y)
                std::memset(memory_ + int64_t(y) * pitch_ + rowBytes, 0, size_t(pitch_ - rowBytes));
        }
        unzeroed_ = false;
    }
    out.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out.width = a.width();
    out.height = a.height();
    out.pitch = pitch_;
    out.memory = memory_ + int64_t(a.top) * pitch_ + int64_t(a.left) * format_.bytes;
    out.caps = kind_ == Kind::Offscreen ? DDSCAPS_OFFSCREENPLAIN | (systemMemory_ ? DDSCAPS_SYSTEMMEMORY : 0)
               : kind_ == Kind::BackBuffer ? DDSCAPS_BACKBUFFER
                                            : DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    out.format = describe(format_);
    locked_ = true;
    publish();
    return DD_OK;
}

Result SurfaceImpl::unlock()
{
    // A failing unlock still ends the lock, so one injected failure does not
    // leave the surface unusable.
    Result r = injected(Call::Unlock);
    if (!locked_)
        return r ? r : DDERR_INVALIDPARAMS;
    locked_ = false;
    publish();
    if (r)
        return r;
    if (kind_ == Kind::PrimaryFlip)
        return presentFront(nullptr);
    return DD_OK;
}

Result SurfaceImpl::blt(const Rect* dest, Surface* source, const Rect* sourceRect, uint32_t flags, const BltFx* fx)
{
    return bltWithin(dest, nullptr, static_cast<SurfaceImpl*>(source), sourceRect, flags, fx);
}

Result SurfaceImpl::bltWithin(const Rect* dest, const Rect* part, SurfaceImpl* src, const Rect* sourceRect,
                              uint32_t flags, const BltFx* fx)
{
    State& st = state();
    if (Result r = injected(Call::Blt))
        return r;
    const bool fill = flags & DDBLT_COLORFILL;
    const bool keyed = flags & DDBLT_KEYSRCOVERRIDE;
    if (fx && fx->size != sizeof(BltFx))
        return DDERR_INVALIDPARAMS;
    if ((fill || keyed || (flags & DDBLT_ROTATIONANGLE)) && !fx)
        return DDERR_INVALIDPARAMS;
    if ((flags & DDBLT_ROTATIONANGLE) && fx->rotationAngle != 0)
        return DDERR_UNSUPPORTED;
    if (!fill && !src)
        return DDERR_INVALIDPARAMS;
    if (lost_ || (!fill && src->lost_))
        return DDERR_SURFACELOST;
    if (locked_ || (!fill && src->locked_))
        return DDERR_SURFACEBUSY;
    if (unzeroed_)
        zeroPixels();
    if (!fill && src->unzeroed_)
        src->zeroPixels();

    BlitRequest rq;
    Rect d;
    Rect visible;
    Hwnd window = nullptr;
    if (kind_ == Kind::PrimaryWindowed) {
        window = targetWindow();
        if (!window || !winsys::isWindow(window))
            return DDERR_INVALIDCLIPLIST;
        if (dest) {
            d = *dest;
        } else {
            winsys::Point o;
            winsys::getClientRect(window, d);
            winsys::clientToScreen(window, o);
            d = moved(d, o.x, o.y);
        }
        if (d.left > d.right || d.top > d.bottom)
            return DDERR_INVALIDRECT;
        visible = part ? intersect(*part, d) : d;
    } else {
        d = dest ? *dest : Rect{0, 0, width_, height_};
        Rect p = part ? *part : d;
        if (kind_ == Kind::PrimaryFlip && dest) {
            // The full-screen window's client area is the screen, wherever
            // the window system put it.
            winsys::Point o;
            if (const Hwnd w = targetWindow(); w && winsys::clientToScreen(w, o)) {
                d = moved(d, -o.x, -o.y);
                p = moved(p, -o.x, -o.y);
            }
        }
        if (!insideSurface(p, width_, height_) || d.left > d.right || d.top > d.bottom)
            return DDERR_INVALIDRECT;
        visible = intersect(p, d);
    }
    rq.dest = d;
    rq.visible = visible;

    if (fill) {
        rq.kind = OpKind::Fill;
        rq.fill = format_.bytes == 2 ? (fx->fillColor & 0xFFFF) : fx->fillColor;
    } else {
        const Rect s = sourceRect ? *sourceRect : Rect{0, 0, src->width_, src->height_};
        if (part) {
            // Only what the visible part reads has to lie in the source.
            if (s.left > s.right || s.top > s.bottom || (emptyRect(s) && !emptyRect(d)))
                return DDERR_INVALIDRECT;
            if (!emptyRect(visible) && !insideSurface(sampled(visible, d, s), src->width_, src->height_))
                return DDERR_INVALIDRECT;
        } else if (!insideSurface(s, src->width_, src->height_) || (emptyRect(s) && !emptyRect(d))) {
            return DDERR_INVALIDRECT;
        }
        rq.src = s;
        rq.srcPixels = src->memory_;
        rq.srcPitch = src->pitch_;
        rq.srcFormat = src->format_;
        if (keyed) {
            rq.keyed = true;
            rq.key = fx->sourceKey;
            if (src->format_.bytes == 2) {
                // 16-bit pixels can only match the part of the key below 65536.
                rq.keyed = rq.key.low <= 0xFFFF && rq.key.low <= rq.key.high;
                rq.key.high = std::min<uint32_t>(rq.key.high, 0xFFFF);
            }
        }
        const bool oneToOne = int64_t(s.right) - s.left == int64_t(d.right) - d.left &&
                              int64_t(s.bottom) - s.top == int64_t(d.bottom) - d.top;
        if (!oneToOne || src->format_ != format_ || (rq.keyed && rq.key.low != rq.key.high))
            rq.kind = OpKind::General;
        else
            rq.kind = rq.keyed ? OpKind::Key : OpKind::Copy;
    }
    if (emptyRect(visible))
        return DD_OK;

    ComposeQueue& q = st.queue;
    // Recorded work onto this surface never reads it, so only another
    // destination or a blit within the surface needs it run first.
    if (q.dest() && (q.dest() != this || src == this))
        q.flush();

    // A blit within one surface reads a copy of its source, so overlapping
    // rectangles behave as if the source were read first.
    std::vector<uint8_t> snapshot;
    if (src == this && part) {
        // The mapping may reach outside the surface: the copy is of all of it.
        snapshot.assign(memory_, memory_ + bytes());
        rq.srcPixels = snapshot.data();
    } else if (src == this) {
        const int32_t rowBytes = rq.src.width() * format_.bytes;
        snapshot.resize(size_t(rowBytes) * size_t(rq.src.height()));
        for (int32_t y = 0; y < rq.src.height(); ++y)
            std::memcpy(snapshot.data() + size_t(y) * rowBytes,
                        memory_ + int64_t(rq.src.top + y) * pitch_ + int64_t(rq.src.left) * format_.bytes,
                        size_t(rowBytes));
        rq.srcPixels = snapshot.data();
        rq.srcPitch = rowBytes;
        rq.src = {0, 0, rq.src.width(), rq.src.height()};
    }

    switch (kind_) {
    case Kind::PrimaryWindowed:
        return bltToWindow(window, rq);
    case Kind::PrimaryFlip:
        runBlit(view(), rq, visible.top, visible.bottom, st.kernels);
        return presentFront(&visible);
    case Kind::Offscreen:
    case Kind::BackBuffer:
        if (src != this && q.accepts(*this))
            q.record(*this, src, rq);
        else
            runBlit(view(), rq, visible.top, visible.bottom, st.kernels);
        return DD_OK;
    }
    return DD_OK;
}

Result SurfaceImpl::bltToWindow(Hwnd window, const BlitRequest& screenRequest)
{
    winsys::Point origin;
    if (!winsys::clientToScreen(window, origin))
        return DDERR_INVALIDCLIPLIST;
    winsys::SurfaceLock lk;
    if (!winsys::lockClientSurface(window, lk))
        return DDERR_GENERIC;
    const Rect client{origin.x, origin.y, origin.x + lk.width, origin.y + lk.height};
    const Rect visible = intersect(screenRequest.visible, client);
    if (emptyRect(visible)) {
        winsys::unlockClientSurface(window, nullptr);
        return DD_OK;
    }
    // The mapping stays that of the whole destination; only the visible part
    // is written, in client coordinates.
    BlitRequest rq = screenRequest;
    rq.dest = moved(rq.dest, -origin.x, -origin.y);
    rq.visible = moved(visible, -origin.x, -origin.y);
    const PixelView v{lk.pixels, lk.pitch, lk.width, lk.height, formatFromBits(lk.bitsPerPixel)};
    if (rq.kind != OpKind::Fill && rq.srcFormat != v.format)
        rq.kind = OpKind::General;
    runBlit(v, rq, rq.visible.top, rq.visible.bottom, state().kernels);
    winsys::unlockClientSurface(window, &rq.visible);
    return DD_OK;
}

Result SurfaceImpl::presentFront(const Rect* changed)
{
    const Hwnd window = targetWindow();
    if (!window || !winsys::isWindow(window) || !memory_)
        return DD_OK;
    winsys::SurfaceLock lk;
    if (!winsys::lockClientSurface(window, lk))
        return DDERR_GENERIC;
    Rect area = changed ? *changed : Rect{0, 0, width_, height_};
    area = intersect(area, {0, 0, std::min(width_, lk.width), std::min(height_, lk.height)});
    if (emptyRect(area)) {
        winsys::unlockClientSurface(window, nullptr);
        return DD_OK;
    }
    BlitRequest rq;
    rq.dest = area;
    rq.visible = area;
    rq.src = area;
    rq.srcPixels = memory_;
    rq.srcPitch = pitch_;
    rq.srcFormat = format_;
    const PixelView v{lk.pixels, lk.pitch, lk.width, lk.height, formatFromBits(lk.bitsPerPixel)};
    rq.kind = v.format == format_ ? OpKind::Copy : OpKind::General;
    runBlit(v, rq, area.top, area.bottom, state().kernels);
    winsys::unlockClientSurface(window, &area);
    return DD_OK;
}

Result SurfaceImpl::flip(Surface*, uint32_t)
{
    if (Result r = injected(Call::Flip))
        return r;
    if (kind_ != Kind::PrimaryFlip || !backBuffer_)
        return DDERR_INVALIDPARAMS;
    if (lost_ || backBuffer_->lost_)
        return DDERR_SURFACELOST;
    if (locked_ || backBuffer_->locked_)
        return DDERR_SURFACEBUSY;
    ComposeQueue& q = state().queue;
    if (q.involves(*this) || q.involves(*backBuffer_))
        q.flush();
    std::swap(memory_, backBuffer_->memory_);
    publish();
    backBuffer_->publish();
    return presentFront(nullptr);
}

Result SurfaceImpl::isLost()
{
    if (lost_ || (backBuffer_ && backBuffer_->lost_))
        return DDERR_SURFACELOST;
    return DD_OK;
}

Result SurfaceImpl::restore()
{
    if (Result r = injected(Call::Restore))
        return r;
    if (kind_ == Kind::BackBuffer)
        return DDERR_INVALIDPARAMS;  // restored with its primary
    if (isLost() == DD_OK)
        return DD_OK;
    if (!allocate())
        return DDERR_GENERIC;
    for (SurfaceImpl* s : {this, backBuffer_}) {
        if (!s)
            continue;
        if (s->memory_)
            std::memset(s->memory_, kRestoredByte, size_t(s->pitch_) * size_t(s->height_));
        s->unzeroed_ = false;
        s->lost_ = false;
        s->publish();
    }
    return DD_OK;
}

Result SurfaceImpl::getPixelFormat(PixelFormat& out)
{
    if (Result r = injected(Call::GetPixelFormat))
        return r;
    if (out.size != sizeof(PixelFormat))
        return DDERR_INVALIDPARAMS;
    out = describe(format_);
    return DD_OK;
}

Result SurfaceImpl::getAttachedSurface(uint32_t caps, Surface** out)
{
    if (Result r = injected(Call::GetAttachedSurface))
        return r;
    if (!out || !(caps & DDSCAPS_BACKBUFFER) || !backBuffer_)
        return DDERR_INVALIDPARAMS;
    *out = backBuffer_;
    return DD_OK;
}

Result SurfaceImpl::setClipper(Clipper* clipper)
{
    if (Result r = injected(Call::SetClipper))
        return r;
    auto* c = static_cast<ClipperImpl*>(clipper);
    if (c)
        c->addRef();
    if (clipper_)
        clipper_->release();
    clipper_ = c;
    return DD_OK;
}

void SurfaceImpl::release()
{
    if (kind_ == Kind::BackBuffer)
        return;  // goes with its primary
    ComposeQueue& q = state().queue;
    if (q.involves(*this) || (backBuffer_ && q.involves(*backBuffer_)))
        q.flush();
    delete this;
}

}  // namespace display::detail

namespace display {

Result bltPart(Surface* dest, const Rect& whole, const Rect& part, Surface* source, const Rect& sourceRect,
               uint32_t flags, const BltFx* fx)
{
    if (!dest)
        return DDERR_INVALIDPARAMS;
    return static_cast<detail::SurfaceImpl*>(dest)->bltWithin(&whole, &part, static_cast<detail::SurfaceImpl*>(source),
                                                               &sourceRect, flags, fx);
}

namespace {

// Everything the tile path does not take: the general blit with the same
// rectangles and the key 0..0.
__attribute__((noinline, cold)) Result bltTileGeneral(detail::SurfaceImpl* dst, const Rect& d, TileSource source,
                                                      int32_t sx, int32_t sy, bool keyed)
{
    detail::State& st = detail::state();
    detail::SurfaceImpl* src = source < st.sourceOwners.size() ? st.sourceOwners[source] : nullptr;
    if (!dst)
        return DDERR_INVALIDPARAMS;
    const Rect s{sx, sy, int32_t(std::min<int64_t>(int64_t(sx) + (int64_t(d.right) - d.left), INT32_MAX)),
                 int32_t(std::min<int64_t>(int64_t(sy) + (int64_t(d.bottom) - d.top), INT32_MAX))};
    BltFx fx;
    return dst->blt(&d, src, &s, DDBLT_WAIT | (keyed ? DDBLT_KEYSRCOVERRIDE : 0), &fx);
}

}  // namespace

TileSource tileSource(Surface* surface)
{
    return surface ? static_cast<detail::SurfaceImpl*>(surface)->sourceId() : 0;
}

namespace {

// The usual tile, checked and recorded, or run at once onto a destination
// that is not recorded. While the destination is being recorded the queue
// already stands for everything the general path checks about it: a plain
// surface, neither lost nor locked (losing or locking it runs the queue
// first), the row kernels, deferred composition. What is left is the
// source's entry (usable and of the destination's format in one compare),
// the rectangles and the failure hooks. False for everything the general
// path has to take.
__attribute__((always_inline)) inline bool takeTile(detail::State& st, detail::SurfaceImpl* dst, const Rect& d,
                                                    uint32_t id, const detail::SourceSlot& s, int32_t sx, int32_t sy,
                                                    bool keyed)
{
    const int64_t w = int64_t(d.right) - d.left, h = int64_t(d.bottom) - d.top;
    if (!(dst && st.armedFailures == 0 && s.bytes == dst->format().bytes && id != dst->sourceId() && w > 0 &&
          h > 0 && (d.left | d.top | sx | sy) >= 0 && d.right <= dst->width() && d.bottom <= dst->height() &&
          sx + w <= s.width && sy + h <= s.height))
        return false;
    detail::ComposeQueue& q = st.queue;
    if (q.dest() == dst)
        return q.recordTile(id, s, d, sx, sy, keyed);
    using Kind = detail::SurfaceImpl::Kind;
    if (q.dest() || q.accepts(*dst) || !dst->usable() || st.kernels == detail::KernelLevel::Scalar ||
        (dst->kind() != Kind::Offscreen && dst->kind() != Kind::BackBuffer))
        return false;
    const int32_t bytes = s.bytes;
    const detail::RowBlock block{dst->memory() + int64_t(d.top) * dst->pitch() + int64_t(d.left) * bytes,
                                 dst->pitch(), s.pixels + int64_t(sy) * s.pitch + int64_t(sx) * bytes, s.pitch,
                                 int32_t(w), int32_t(h)};
    const detail::KernelTable& k = *st.table;
    if (bytes == 2)
        keyed ? k.key16(block, 0) : k.copy16(block);
    else
        keyed ? k.key32(block, 0) : k.copy32(block);
    return true;
}

}  // namespace

Result bltTile(Surface* destination, const Rect& d, TileSource source, int32_t sx, int32_t sy, bool keyed)
{
    auto* dst = static_cast<detail::SurfaceImpl*>(destination);
    detail::State& st = detail::state();
    if (__builtin_expect(source < st.sources.size() && takeTile(st, dst, d, source, st.sources[source], sx, sy, keyed),
                         1))
        return DD_OK;
    return bltTileGeneral(dst, d, source, sx, sy, keyed);
}

void bindTileSlot(uint32_t slot, Surface* surface, uint32_t tag)
{
    detail::State& st = detail::state();
    if (slot == 0 || slot >= kTileSlots)
        return;
    if (st.tileSlots.size() == 0 && !st.tileSlots.map())
        return;
    // Recorded cells read their slots when they run.
    if (st.queue.dest())
        st.queue.flush();
    // A slot without a source holds nothing a blit takes.
    const uint32_t old = st.tileSlots[slot].source;
    if (old != 0)
        st.sourceOwners[old]->boundTile = 0;
    auto* s = static_cast<detail::SurfaceImpl*>(surface);
    if (!s) {
        if (old != 0)
            st.tileSlots.set(slot, detail::TileSlot{});
        return;
    }
    if (s->boundTile && s->boundTile != slot)
        st.tileSlots.set(s->boundTile, detail::TileSlot{});
    s->boundTile = slot;
    detail::TileSlot t;
    t.tag = tag;
    t.source = s->sourceId();
    t.view = st.sources[t.source];
    st.tileSlots.set(slot, t);
}

namespace {

// bltWholeTile for what the ticket does not settle, kept out of line so the
// usual tile's call stays short.
__attribute__((noinline)) Result bltWholeTileChecked(detail::SurfaceImpl* dst, const Rect& clip, int32_t x, int32_t y,
                                                     uint32_t slot, uint32_t tag, bool keyed)
{
    detail::State& st = detail::state();
    detail::ComposeQueue& q = st.queue;
    // A tile of the grid that the clip cuts.
    if (dst && dst == q.dest() && st.armedFailures == 0 && slot != dst->boundTile &&
        q.takesTicket(st.tileSlots.ticket(slot), tag) && q.placeCutSlotTile(slot, x, y, clip, keyed))
        return DD_OK;
    const detail::TileSlot& t = st.tileSlots[slot];
    const int64_t right = int64_t(x) + t.view.width, bottom = int64_t(y) + t.view.height;
    if (t.tag != tag || tag == kNoTileTag || t.source == 0 || x < clip.left || y < clip.top || right > clip.right ||
        bottom > clip.bottom)
        return kTileNotTaken;
    if (dst && dst == st.queue.dest() && st.armedFailures == 0 && t.view.bytes == dst->format().bytes &&
        t.source != dst->sourceId() && st.queue.placeWholeTile(t.view, x, y, keyed))
        return DD_OK;
    const Rect d{x, y, int32_t(right), int32_t(bottom)};
    if (takeTile(st, dst, d, t.source, t.view, 0, 0, keyed))
        return DD_OK;
    return bltTileGeneral(dst, d, t.source, 0, 0, keyed);
}

}  // namespace

Result bltWholeTile(Surface* dest, const Rect& clip, int32_t x, int32_t y, uint32_t slot, uint32_t tag, bool keyed)
{
    detail::State& st = detail::state();
    if (slot >= st.tileSlots.size())
        return kTileNotTaken;
    auto* dst = static_cast<detail::SurfaceImpl*>(dest);
    // A whole tile of the frame's grid: its slot's ticket and the grid's own
    // checks, which cover the destination's edges, are all it takes.
    detail::ComposeQueue& q = st.queue;
    if (__builtin_expect(dst && dst == q.dest() && st.armedFailures == 0 && slot != dst->boundTile &&
                             q.takesTicket(st.tileSlots.ticket(slot), tag) && q.placeSlotTile(slot, x, y, clip, keyed),
                         1))
        return DD_OK;
    return bltWholeTileChecked(dst, clip, x, y, slot, tag, keyed);
}

}  // namespace display
