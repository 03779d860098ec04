// Little-endian bytes, field by field, for building files by hand in tests
// and in the fuzz seed generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u8(uint32_t v)
    {
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) { return raw(v.data(), v.size()); }
    Bytes& fill(size_t n, uint8_t v)
    {
        data.insert(data.end(), n, v);
        return *this;
    }
};

}  // namespace testing_support
