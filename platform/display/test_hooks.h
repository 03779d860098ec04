// Hooks for tests: lose every surface, make a chosen call fail with a chosen
// code, switch the gamma control off, choose the desktop format, and compare
// the fast blit paths with the straightforward one.
#pragma once

#include <cstdint>

#include "platform/display/display.h"

namespace display::testing {

enum class Call {
    DirectDrawCreate,
    SetCooperativeLevel,
    SetDisplayMode,
    RestoreDisplayMode,
    CreateSurface,
    CreateClipper,
    SetHWnd,
    SetClipper,
    GetAttachedSurface,
    GetPixelFormat,
    Lock,
    Unlock,
    Blt,
    Flip,
    Restore,
    QueryGammaControl,
    GetGammaRamp,
    SetGammaRamp,
    Count
};

// The call of this kind after `skip` successful ones fails once with `code`.
void failCall(Call call, Result code, int skip = 0);
void clearFailures();

// Every surface in display memory loses it, as when the display is taken
// away; surfaces in system memory keep theirs.
void loseAllSurfaces();

// Without gamma, queryGammaControl fails with DDERR_UNSUPPORTED.
void setGammaAvailable(bool available);
// The ramp last handed to the display; false when none was set.
bool lastGammaRamp(GammaRamp& out);

// 32 or 16 (5-6-5); new displays take it from the window system.
bool setDesktopFormat(int32_t bitsPerPixel);

enum class Kernels { Scalar, Sse2, Avx2, Best };
// Scalar is the straightforward reference path; the others are clamped to
// what the processor offers.
void setKernels(Kernels kernels);
Kernels activeKernels();
// false runs every blit at once instead of recording it.
void setDeferredComposition(bool deferred);
// The threads a flush shares its bands among; a count given here shares
// every flush of more than one band, however small. 0 is the usual count.
void setBandThreads(int threads);

int liveSurfaces();
int liveObjects();  // display objects, clippers and gamma controls

// Back to defaults: no failures, gamma on, best kernels, deferred
// composition on, the usual band threads, no gamma ramp recorded.
void reset();

}  // namespace display::testing
