/*
 * Turns a test's wishes into values in the display state that the drawing code shares. Setters
 * that change how blits run flush the queue first, so work recorded earlier finishes under the old
 * settings. Armed failures sit in one slot per call kind, with a separate count that must match
 * the number of armed slots.
 */
#include "platform/display/test_hooks.h"

#include "platform/display/surface_impl.h"
#include "platform/winsys/surface.h"

namespace display::testing {

using detail::KernelLevel;
using detail::state;

void failCall(Call call, Result code, int skip)
{
    if (call == Call::Count)
        return;
    // Tiles placed by callers on the published grid would pass the failure by.
    state().queue.flush();
    auto& f = state().failures[static_cast<int>(call)];
    // Arming a kind again replaces its skip and code, but the count stays the same: two calls for
    // Blt leave it at 1.
    if (!f.armed)
        ++state().armedFailures;
    f.armed = true;
    f.skip = skip < 0 ? 0 : skip;
    f.code = code;
}

void clearFailures()
{
    for (auto& f : state().failures)
        f = {};
    state().armedFailures = 0;
}

void loseAllSurfaces()
{
    state().queue.flush();
    for (detail::SurfaceImpl* s : state().surfaces)
        s->lose();
}

void setGammaAvailable(bool available)
{
    state().gammaAvailable = available;
}

bool lastGammaRamp(GammaRamp& out)
{
    if (!state().gammaRecorded)
        return false;
    out = state().deviceRamp;
    return true;
}

bool setDesktopFormat(int32_t bitsPerPixel)
{
    state().queue.flush();
    return winsys::setDesktopFormat(bitsPerPixel);
}

void setKernels(Kernels kernels)
{
    state().queue.flush();
    const KernelLevel best = detail::bestKernelLevel();
    KernelLevel wanted = KernelLevel::Scalar;
    if (kernels == Kernels::Best || kernels == Kernels::Avx2)
        wanted = KernelLevel::Avx2;
    else if (kernels == Kernels::Sse2)
        wanted = KernelLevel::Sse2;
    // The clamp relies on the levels being ordered from slow to fast: Avx2 asked for where Sse2 is
    // the best gives Sse2.
    if (int(wanted) > int(best))
        wanted = best;
    state().kernels = wanted;
    state().table = &detail::kernelTable(wanted);
}

Kernels activeKernels()
{
    switch (state().kernels) {
    case KernelLevel::Scalar:
        return Kernels::Scalar;
    case KernelLevel::Sse2:
        return Kernels::Sse2;
    case KernelLevel::Avx2:
        return Kernels::Avx2;
    }
    return Kernels::Scalar;
}

void setDeferredComposition(bool deferred)
{
    state().queue.flush();
    state().deferred = deferred;
}

void setBandThreads(int threads)
{
    state().queue.flush();
    state().workers.setThreads(threads);
}

int liveSurfaces()
{
    int count = 0;
    for (detail::SurfaceImpl* s : state().surfaces)
        if (s->kind() != detail::SurfaceImpl::Kind::BackBuffer)
            ++count;
    return count;
}

int liveObjects()
{
    return state().liveObjects;
}

void reset()
{
    // Failures go first, so the flushes in the setters below run with none armed. The desktop
    // format and lost surfaces stay as they are.
    clearFailures();
    setGammaAvailable(true);
    setKernels(Kernels::Best);
    setDeferredComposition(true);
    setBandThreads(0);
    state().gammaRecorded = false;
    detail::identityRamp(state().deviceRamp);
}

}  // namespace display::testing
