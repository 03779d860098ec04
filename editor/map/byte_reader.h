// Bounded little-endian reads from the bytes of a map or tileset file held
// in memory. Every read checks what is left first; a failed read consumes
// nothing, and to the readers every failure means "the file ends here".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CByteReader {
public:
    CByteReader(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    // The next size bytes in place.
    bool take(size_t size, const uint8_t*& out)
    {
        if (size > left_)
            return false;
        out = data_;
        data_ += size;
        left_ -= size;
        return true;
    }
    bool skip(size_t size)
    {
        const uint8_t* ignored = nullptr;
        return take(size, ignored);
    }
    bool bytes(void* out, size_t size)
    {
        const uint8_t* p = nullptr;
        if (!take(size, p))
            return false;
        if (size > 0)
            std::memcpy(out, p, size);
        return true;
    }
    // A copy of the next size bytes; nothing is allocated when fewer are left.
    bool block(std::vector<uint8_t>& out, uint64_t size)
    {
        const uint8_t* p = nullptr;
        if (size > left_ || !take(static_cast<size_t>(size), p))
            return false;
        out.assign(p, p + size);
        return true;
    }
    bool u8(uint8_t& out) { return bytes(&out, 1); }
    bool u16(uint16_t& out)
    {
        const uint8_t* p = nullptr;
        if (!take(2, p))
            return false;
        out = static_cast<uint16_t>(p[0] | p[1] << 8);
        return true;
    }
    bool u32(uint32_t& out)
    {
        const uint8_t* p = nullptr;
        if (!take(4, p))
            return false;
        out = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        return true;
    }
    size_t left() const { return left_; }

private:
    const uint8_t* data_;
    size_t left_;
};
