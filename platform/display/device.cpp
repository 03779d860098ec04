// The display object, clippers, the gamma control and the layer's state.
#include <new>

#include "platform/display/surface_impl.h"
#include "platform/winsys/surface.h"
#include "platform/winsys/window.h"

namespace display::detail {
namespace {

using testing::Call;

// Holds no ramp of its own: get and set work on state().deviceRamp, so controls obtained from
// different primaries see one shared ramp.
class GammaControlImpl final : public GammaControl {
public:
    GammaControlImpl() { ++state().liveObjects; }

    Result getGammaRamp(uint32_t, GammaRamp& out) override
    {
        if (Result r = injected(Call::GetGammaRamp))
            return r;
        out = state().deviceRamp;
        return DD_OK;
    }

    Result setGammaRamp(uint32_t flags, const GammaRamp& ramp) override
    {
        if (Result r = injected(Call::SetGammaRamp))
            return r;
        if (flags != 0)
            return DDERR_INVALIDPARAMS;
        State& st = state();
        st.deviceRamp = ramp;
        st.gammaRecorded = true;
        winsys::setScreenGammaRamp(ramp.red, ramp.green, ramp.blue);
        return DD_OK;
    }

    void release() override { delete this; }

private:
    ~GammaControlImpl() { --state().liveObjects; }
};

class DirectDrawImpl final : public DirectDraw {
public:
    DirectDrawImpl() { ++state().liveObjects; }

    Result setCooperativeLevel(Hwnd window, uint32_t flags) override
    {
        if (Result r = injected(Call::SetCooperativeLevel))
            return r;
        // Exclusive use needs both bits and nothing else: 0x02 | 0x04 = 0x06. Either bit alone is
        // refused below, as is any mix with DDSCL_NORMAL.
        const bool exclusive = flags == (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
        if (!winsys::isWindow(window) || (flags != DDSCL_NORMAL && !exclusive))
            return DDERR_INVALIDPARAMS;
        // Must run before window_ is overwritten, since it is the old window that leaves full
        // screen. Repeating the exclusive call for the same window skips this, so the window does
        // not change back and forth.
        if (fullScreenWindow_ && (!exclusive || window != window_)) {
            winsys::setWindowFullScreen(window_, false);
            fullScreenWindow_ = false;
        }
        window_ = window;
        level_ = flags;
        // The outcome is kept rather than returned: if the window system refuses, the call still
        // gives DD_OK and a later exclusive call tries again.
        if (exclusive && !fullScreenWindow_)
            fullScreenWindow_ = winsys::setWindowFullScreen(window, true);
        return DD_OK;
    }

    Result setDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        if (Result r = injected(Call::SetDisplayMode))
            return r;
        if (!(level_ & DDSCL_EXCLUSIVE))
            return DDERR_INVALIDPARAMS;
        // 8- and 24-bit modes are not offered by this display.
        if (bitsPerPixel != 16 && bitsPerPixel != 32)
            return DDERR_UNSUPPORTED;
        if (!validSurfaceSize(width, height, formatFromBits(bitsPerPixel)))
            return DDERR_INVALIDPARAMS;
        const int32_t current = winsys::desktopFormat().bitsPerPixel;
        // Only the first mode change saves the depth. With a desktop of 32, setting 16 twice would
        // otherwise save 16 the second time, and restoreMode() would leave the desktop there.
        if (!modeSet_)
            savedBits_ = current;
        if (current != bitsPerPixel && !winsys::setDesktopFormat(bitsPerPixel))
            return DDERR_UNSUPPORTED;
        // Reached only once the depth is right, so a refused change leaves the previous mode's
        // record in force. Width and height are not passed to the window system; they only size
        // the flipping primary in makeSurface().
        modeSet_ = true;
        modeWidth_ = width;
        modeHeight_ = height;
        return DD_OK;
    }

    Result restoreDisplayMode() override
    {
        if (Result r = injected(Call::RestoreDisplayMode))
            return r;
        restoreMode();
        return DD_OK;
    }

    Result createSurface(const SurfaceDesc& desc, Surface** out) override
    {
        if (Result r = injected(Call::CreateSurface))
            return r;
        if (!out || desc.size != sizeof(SurfaceDesc) || !(desc.flags & DDSD_CAPS))
            return DDERR_INVALIDPARAMS;
        // The records grow with the number of surfaces; running out of
        // memory for them is a failure like any other, not an exception.
        try {
            return makeSurface(desc, out);
        } catch (const std::bad_alloc&) {
            return DDERR_OUTOFMEMORY;
        }
    }

    Result createClipper(uint32_t, Clipper** out) override
    {
        if (Result r = injected(Call::CreateClipper))
            return r;
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new (std::nothrow) ClipperImpl();
        return *out ? DD_OK : DDERR_OUTOFMEMORY;
    }

    void release() override
    {
        // Surfaces and clippers made by this object are not tracked here, so each must be released
        // by its holder. The window may already have been destroyed, hence the isWindow() test
        // below.
        restoreMode();
        if (fullScreenWindow_ && winsys::isWindow(window_))
            winsys::setWindowFullScreen(window_, false);
        delete this;
    }

private:
    ~DirectDrawImpl() { --state().liveObjects; }

    Result makeSurface(const SurfaceDesc& desc, Surface** out)
    {
        // The format is fixed from the desktop's depth at creation, so a surface made before a
        // depth change keeps its old format.
        const Format format = formatFromBits(winsys::desktopFormat().bitsPerPixel);
        SurfaceImpl* made = nullptr;
        if (desc.caps & DDSCAPS_PRIMARYSURFACE) {
            if (desc.caps & DDSCAPS_FLIP) {
                // Exactly one back buffer, and a mode set through this object, because modeWidth_
                // and modeHeight_ give the surface its size.
                const bool oneBack = (desc.flags & DDSD_BACKBUFFERCOUNT) && desc.backBufferCount == 1;
                if (!(desc.caps & DDSCAPS_COMPLEX) || !oneBack || !modeSet_)
                    return DDERR_INVALIDPARAMS;
                made = new SurfaceImpl(SurfaceImpl::Kind::PrimaryFlip, format, modeWidth_, modeHeight_, window_);
            } else {
                // level_ is 0 until setCooperativeLevel() succeeds, so a nonzero level also means
                // window_ has been set.
                if (!level_)
                    return DDERR_INVALIDPARAMS;
                // The size is 0 by 0 because this kind has no pixels of its own: allocate()
                // returns at once for it and blits go straight to the window.
                made = new SurfaceImpl(SurfaceImpl::Kind::PrimaryWindowed, format, 0, 0, window_);
            }
        } else if (desc.caps & DDSCAPS_OFFSCREENPLAIN) {
            // Plain surfaces always take the display's format.
            if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
                !validSurfaceSize(desc.width, desc.height, format))
                return DDERR_INVALIDPARAMS;
            made = new SurfaceImpl(SurfaceImpl::Kind::Offscreen, format, desc.width, desc.height, window_,
                                   (desc.caps & DDSCAPS_SYSTEMMEMORY) != 0);
        } else {
            return DDERR_INVALIDPARAMS;
        }
        // A flipping primary may fail after its own memory, or even its back buffer object,
        // exists; release() frees whatever was made. The caller's pointer is written only on
        // success.
        if (!made->allocate()) {
            made->release();
            return DDERR_OUTOFMEMORY;
        }
        *out = made;
        return DD_OK;
    }

    // Harmless to repeat: once modeSet_ is cleared, a second call does nothing. Clearing it also
    // stops new flipping primaries until another mode is set.
    void restoreMode()
    {
        if (modeSet_ && winsys::desktopFormat().bitsPerPixel != savedBits_)
            winsys::setDesktopFormat(savedBits_);
        modeSet_ = false;
    }

    Hwnd window_ = nullptr;
    uint32_t level_ = 0;
    bool fullScreenWindow_ = false;
    bool modeSet_ = false;
    // Meaningful only while modeSet_ is true, like the mode's width and height.
    int32_t savedBits_ = 32;
    int32_t modeWidth_ = 0;
    int32_t modeHeight_ = 0;
};

}  // namespace

// Any depth other than 16 counts as 4 bytes, so callers that must refuse a depth do so before
// calling, as setDisplayMode() does.
Format formatFromBits(int32_t bitsPerPixel)
{
    return Format{bitsPerPixel == 16 ? 2 : 4};
}

// The 16-bit layout is 5-6-5. At 32 bits the top byte belongs to no mask, and alphaMask stays 0 in
// both cases.
PixelFormat describe(Format format)
{
    PixelFormat f;
    if (format.bytes == 2) {
        f.bitCount = 16;
        f.redMask = 0xF800;
        f.greenMask = 0x07E0;
        f.blueMask = 0x001F;
    } else {
        f.bitCount = 32;
        f.redMask = 0xFF0000;
        f.greenMask = 0xFF00;
        f.blueMask = 0xFF;
    }
    return f;
}

void identityRamp(GammaRamp& ramp)
{
    // Multiplying by 257 repeats the byte in both halves, spreading 0..255 over the full 16-bit
    // range: 0 gives 0, 128 (0x80) gives 0x8080 and 255 gives 65535.
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 257);
}

State::State()
{
    // kernels and table must name the same level: general blits pass kernels to runBlit(), while
    // the direct tile path calls through table.
    kernels = bestKernelLevel();
    table = &kernelTable(kernels);
    identityRamp(deviceRamp);
}

State g_state;

// Counts down and fires once: with skip at 2, two calls pass, the third returns the code and
// disarms the entry. Callers ask before checking their arguments, so calls with bad arguments
// count too.
Result injected(Call call)
{
    State::Failure& f = state().failures[static_cast<int>(call)];
    if (!f.armed)
        return DD_OK;
    if (f.skip > 0) {
        --f.skip;
        return DD_OK;
    }
    f.armed = false;
    // Must stay equal to the number of armed entries, because the quick tile paths run only while
    // it is 0 and would otherwise bypass the hook or stay switched off.
    --state().armedFailures;
    return f.code;
}

ClipperImpl::ClipperImpl() { ++state().liveObjects; }
ClipperImpl::~ClipperImpl() { --state().liveObjects; }

Result ClipperImpl::setHWnd(uint32_t, Hwnd window)
{
    if (Result r = injected(Call::SetHWnd))
        return r;
    if (!winsys::isWindow(window))
        return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
}

// Each surface the clipper is set on holds a reference, taken in setClipper() and dropped on
// replacement or destruction, so the creator may release it while surfaces still use it.
void ClipperImpl::release()
{
    if (--refs_ == 0)
        delete this;
}

Result SurfaceImpl::queryGammaControl(GammaControl** out)
{
    if (Result r = injected(Call::QueryGammaControl))
        return r;
    // Only the two primary kinds have a gamma control. A null out gets the same code as a missing
    // control, not DDERR_INVALIDPARAMS.
    if (!out || (kind_ != Kind::PrimaryWindowed && kind_ != Kind::PrimaryFlip) || !state().gammaAvailable)
        return DDERR_UNSUPPORTED;
    *out = new (std::nothrow) GammaControlImpl();
    return *out ? DD_OK : DDERR_OUTOFMEMORY;
}

}  // namespace display::detail

namespace display {

Result directDrawCreate(DirectDraw** out)
{
    if (Result r = detail::injected(testing::Call::DirectDrawCreate))
        return r;
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new (std::nothrow) detail::DirectDrawImpl();
    return *out ? DD_OK : DDERR_OUTOFMEMORY;
}

void flush()
{
    detail::state().queue.flush();
}

}  // namespace display
