// SHA-256 of a byte block, as lower-case hex. Used for the file summaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string sha256Hex(const void* data, size_t size);
