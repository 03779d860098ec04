// A growable array of 32-bit values whose storage is always a whole number of
// chunks of 256 entries.
#pragma once

#include <cstdint>
#include <memory>

class CGrowArray {
public:
    static constexpr int32_t kGrowBy = 256;

    CGrowArray() = default;
    virtual ~CGrowArray() = default;
    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    // Grows the size by one and returns the new last slot. Without memory the
    // array stays as it was and the current last slot (or nullptr when there
    // is none) comes back.
    virtual uint32_t* append();

    // Growing copies the entries in use into storage of (n + 255) / 256
    // chunks when more are needed; new entries are 0. Shrinking to 0 frees
    // the storage. False, with nothing changed, when memory runs out.
    bool resize(int32_t n);
    void clear();

    int32_t growBy() const { return growBy_; }
    int32_t size() const { return size_; }
    int32_t capacityChunks() const { return capacityChunks_; }
    int32_t capacity() const { return capacityChunks_ * growBy_; }
    uint32_t* data() { return storage_.get(); }
    const uint32_t* data() const { return storage_.get(); }
    // Callers index below size().
    uint32_t& operator[](int32_t i) { return storage_[i]; }
    uint32_t operator[](int32_t i) const { return storage_[i]; }

private:
    int32_t growBy_ = kGrowBy;
    int32_t size_ = 0;
    int32_t capacityChunks_ = 0;
    std::unique_ptr<uint32_t[]> storage_;
};
