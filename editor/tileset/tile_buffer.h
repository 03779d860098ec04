// One tile with its own description: the value that carries a tile between
// the tileset, the tile selector's clipboard and the tile editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class CTileBuffer {
public:
    static constexpr size_t kPaletteBytes = 768;
    using Palette = std::array<uint8_t, kPaletteBytes>;

    CTileBuffer() = default;
    CTileBuffer(const CTileBuffer& other);
    // Deep copy. Assigning an empty buffer, or a buffer to itself, leaves this
    // one as it is (the clipboard keeps its tile when nothing was copied).
    CTileBuffer& operator=(const CTileBuffer& other);
    ~CTileBuffer() = default;

    // Replaces the content by a zero-filled tile of the given description.
    // False (and the buffer left empty) for a depth other than 1 or 4, a size
    // below 1, or a size that cannot be held.
    bool reset(int32_t width, int32_t height, int32_t bytesPerPixel);
    // Releases the pixels; width, height and depth become 0.
    void clear();

    bool empty() const { return !pixels_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t bytesPerPixel() const { return bytesPerPixel_; }
    // bytesPerPixel x width x height, or 0 when empty.
    size_t byteCount() const { return byteCount_; }
    const uint8_t* pixels() const { return pixels_.get(); }
    uint8_t* pixels() { return pixels_.get(); }
    const Palette& palette() const { return palette_; }
    Palette& palette() { return palette_; }

    // Depth 1 stores the low byte of value, depth 4 the whole pixel
    // (A << 24 | B << 16 | G << 8 | R). Outside the tile nothing happens.
    void setPixel(int32_t x, int32_t y, uint32_t value);
    // The stored pixel, or 0 outside the tile or on an empty buffer.
    uint32_t getPixel(int32_t x, int32_t y) const;
    // Compares this buffer's pixel bytes with the same number of leading
    // bytes of other; a shorter other differs. Palettes are not compared.
    bool samePixels(const CTileBuffer& other) const;

    // The tile editor's effects. Each reads from a snapshot taken before it
    // starts, so its writes never disturb its reads.
    void mirror();  // left and right exchanged
    void flip();    // top and bottom exchanged
    // Reflects about the main diagonal (x and y exchanged). Width and height
    // stay, so on a non-square tile the pixels that leave the tile are lost.
    void rotate();
    // Every pixel with x0 <= x < x1 and y0 <= y < y1.
    void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value);

private:
    bool inside(int32_t x, int32_t y) const;
    size_t offsetOf(int32_t x, int32_t y) const;
    template <typename Target>
    void remap(Target target);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bytesPerPixel_ = 0;
    size_t byteCount_ = 0;
    std::unique_ptr<uint8_t[]> pixels_;
    Palette palette_{};
};
