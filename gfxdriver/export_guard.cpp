/*
 * Rethrows the exception being handled to sort it by type, then logs one line under the given
 * name.
 */
#include "gfxdriver/export_guard.h"

#include <exception>
#include <new>

#include "common/log.h"

namespace blitdrv {

void logCaught(const char* where) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // Must precede std::exception, its base class.
        logWrite("%s: out of memory", where);
    } catch (const std::exception& e) {
        logWrite("%s: %s", where, e.what());
    } catch (...) {
        logWrite("%s: failed", where);
    }
}

}  // namespace blitdrv
