/*
 * Binds the graphics driver's exports from a shared library into the table gfx, which holds inert
 * functions while no driver is bound. Loading fills a local table and publishes it only once every
 * name is found. Each load and unload raises the generation, which tells holders of driver images
 * that theirs are gone.
 */
#include "editor/render/gfx_api.h"

#include "common/log.h"
#include "platform/winsys/library.h"

#include <type_traits>

namespace {

template <typename F>
struct Inert;

// Takes a function pointer type apart to build a matching stub; a non-void one returns a
// value-initialised result such as 0 or false.
template <typename R, typename... A>
struct Inert<R (*)(A...)> {
    static R call(A...)
    {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

GfxApi inertApi()
{
    GfxApi api;
#define TRX_GFX_INERT(name, result, params) api.name = Inert<decltype(api.name)>::call;
    TRX_GFX_EXPORTS(TRX_GFX_INERT)
#undef TRX_GFX_INERT
    return api;
}

winsys::Library* driverLibrary = nullptr;
uint32_t driverGeneration = 1;

}  // namespace

const char* const kGfxExportNames[kGfxExportCount] = {
#define TRX_GFX_NAME(name, result, params) #name,
    TRX_GFX_EXPORTS(TRX_GFX_NAME)
#undef TRX_GFX_NAME
};

GfxApi gfx = inertApi();

bool loadGfxDriver(const char* path)
{
    // The old driver goes first, so a failed load ends with the inert table, not the previous
    // driver.
    if (driverLibrary)
        unloadGfxDriver();
    winsys::Library* library = winsys::loadLibrary(path);
    if (!library) {
        logWrite("Could not load the graphics driver %s: %s", path ? path : "", winsys::libraryError());
        return false;
    }
    GfxApi bound = inertApi();
#define TRX_GFX_BIND(name, result, params)                                                  \
    {                                                                                       \
        void* entry = winsys::getProcAddress(library, #name);                               \
        if (!entry) {                                                                       \
            logWrite("The graphics driver %s lacks %s", path, #name);                       \
            winsys::freeLibrary(library);                                                   \
            return false;                                                                   \
        }                                                                                   \
        bound.name = reinterpret_cast<decltype(bound.name)>(entry);                         \
    }
    TRX_GFX_EXPORTS(TRX_GFX_BIND)
#undef TRX_GFX_BIND
    gfx = bound;
    driverLibrary = library;
    ++driverGeneration;
    return true;
}

void unloadGfxDriver()
{
    if (!driverLibrary)
        return;
    // Shutdown needs the library still loaded, and the table must be inert before the library is
    // freed, or its entries would point at unloaded code.
    gfx.gfxShutdown();
    gfx = inertApi();
    winsys::freeLibrary(driverLibrary);
    driverLibrary = nullptr;
    ++driverGeneration;
}

bool gfxDriverLoaded()
{
    return driverLibrary != nullptr;
}

uint32_t gfxDriverGeneration()
{
    return driverGeneration;
}
