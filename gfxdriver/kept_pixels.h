// The 32-bit pixels an image keeps to rebuild its surface. A tileset makes
// tens of thousands of small images, so their copies come from shared
// blocks instead of one heap allocation each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace blitdrv {

class KeptPixels {
public:
    KeptPixels() = default;
    ~KeptPixels() { clear(); }
    KeptPixels(const KeptPixels&) = delete;
    KeptPixels& operator=(const KeptPixels&) = delete;
    KeptPixels(KeptPixels&& other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    KeptPixels& operator=(KeptPixels&& other) noexcept;

    // Room for `count` values, their content undefined; false (and empty)
    // when the memory cannot be had.
    bool allocate(size_t count);
    void clear();
    uint32_t* data() { return data_; }
    const uint32_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    uint32_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace blitdrv
