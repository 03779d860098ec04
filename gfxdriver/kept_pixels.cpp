#include "gfxdriver/kept_pixels.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace blitdrv {
namespace {

// Copies of up to kLargestPooled pixels are cut from blocks of kBlockBytes
// in steps of kStep pixels; a freed one waits on its size's list for the
// next image of that size. Larger ones are allocated on their own.
constexpr size_t kStep = 64;
constexpr size_t kLargestPooled = 4096;
constexpr size_t kBlockBytes = size_t(1) << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // plain allocations keep overruns visible
#else
constexpr bool kPooled = true;
#endif

class Pool {
public:
    uint32_t* take(size_t steps)
    {
        std::vector<uint32_t*>& list = free_[steps];
        if (!list.empty()) {
            uint32_t* p = list.back();
            list.pop_back();
            return p;
        }
        const size_t values = steps * kStep;
        if (left_ < values) {
            // The rest of the old block is given up; blocks live as long as
            // the library, and their copies are reused.
            next_ = static_cast<uint32_t*>(std::aligned_alloc(64, kBlockBytes));
            left_ = next_ ? kBlockBytes / sizeof(uint32_t) : 0;
            if (!next_)
                return nullptr;
        }
        uint32_t* p = next_;
        next_ += values;
        left_ -= values;
        return p;
    }
    void give(uint32_t* p, size_t steps) { free_[steps].push_back(p); }

private:
    std::vector<uint32_t*> free_[kLargestPooled / kStep + 1];
    uint32_t* next_ = nullptr;
    size_t left_ = 0;
};

Pool& pool()
{
    // Outlives every image, including those freed while the library unloads.
    static Pool* p = new Pool();
    return *p;
}

size_t steps(size_t count)
{
    return (count + kStep - 1) / kStep;
}

}  // namespace

KeptPixels& KeptPixels::operator=(KeptPixels&& other) noexcept
{
    if (this != &other) {
        clear();
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }
    return *this;
}

bool KeptPixels::allocate(size_t count)
{
    clear();
    if (count == 0)
        return true;
    if (kPooled && count <= kLargestPooled)
        data_ = pool().take(steps(count));
    else
        data_ = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    size_ = data_ ? count : 0;
    return data_ != nullptr;
}

void KeptPixels::clear()
{
    if (!data_)
        return;
    if (kPooled && size_ <= kLargestPooled)
        pool().give(data_, steps(size_));
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace blitdrv
