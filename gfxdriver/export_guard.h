// Nothing thrown below an export reaches its caller: each export's body is a
// function-try-block whose handler logs what went wrong and gives the
// export's failure result. Exports that only read the state or do
// arithmetic on it cannot throw and need none.
#pragma once

namespace blitdrv {

// One log line for the exception being handled, naming the export. Only
// from inside a catch handler.
void logCaught(const char* where) noexcept;

template <typename Result>
Result failedExport(const char* where, Result failure) noexcept
{
    logCaught(where);
    return failure;
}

inline void failedExport(const char* where) noexcept
{
    logCaught(where);
}

}  // namespace blitdrv
