/*
 * Keeps 32-bit values in storage that grows by whole chunks, and changes the size only once the
 * room is there.
 */
#include "editor/render/grow_array.h"

#include <algorithm>
#include <new>

uint32_t* CGrowArray::append()
{
    resize(size_ + 1);
    return size_ > 0 ? &storage_[size_ - 1] : nullptr;
}

bool CGrowArray::resize(int32_t n)
{
    if (n <= 0) {
        clear();
        return true;
    }
    if (n > capacity()) {
        // Rounds up in 64 bits: n = 257 gives 512 / 256 = 2 chunks.
        const int64_t chunks = (static_cast<int64_t>(n) + growBy_ - 1) / growBy_;
        std::unique_ptr<uint32_t[]> grown(new (std::nothrow) uint32_t[chunks * growBy_]());
        if (!grown)
            return false;
        if (storage_)
            std::copy(storage_.get(), storage_.get() + size_, grown.get());
        storage_ = std::move(grown);
        capacityChunks_ = static_cast<int32_t>(chunks);
    } else if (n > size_) {
        // Shrinking leaves old values beyond the size, so reused slots are cleared.
        std::fill(storage_.get() + size_, storage_.get() + n, 0u);
    }
    size_ = n;
    return true;
}

void CGrowArray::clear()
{
    storage_.reset();
    size_ = 0;
    capacityChunks_ = 0;
}
