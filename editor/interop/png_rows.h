// PNG files a band of rows at a time, through libpng, so a picture never has
// to be whole in memory; and whole PNG images read into R, G, B, A bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the encoded bytes go; false stops the writer.
using PngSink = std::function<bool(const uint8_t* data, size_t size)>;

// An 8-bit R, G, B, A PNG written row by row, top row first. Each batch of
// rows is filtered and deflated in slices on several threads (one zlib
// stream, the slices joined at flush points), so a big picture is not held
// up by one core; memory is about twice the batch.
class CPngRowWriter {
public:
    CPngRowWriter();
    ~CPngRowWriter();
    CPngRowWriter(const CPngRowWriter&) = delete;
    CPngRowWriter& operator=(const CPngRowWriter&) = delete;

    // level is zlib's 0..9.
    bool begin(uint32_t width, uint32_t height, PngSink sink, int level = 6);
    // rowCount rows of width x 4 bytes each, one after the other.
    bool writeRows(const uint8_t* rows, uint32_t rowCount);
    // After the last row: the end of the file.
    bool finish();
    const std::string& lastError() const { return error_; }

    struct State;  // the stream's position, the last row, the sink

private:
    bool fail(const std::string& reason);

    std::unique_ptr<State> s_;
    std::string error_;
};

// Writes a whole R, G, B, A image to path, replacing it only when every byte
// is on disk.
bool writePngFile(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height,
                  std::string& error);

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4, row by row
};

// Reads a PNG of any colour type into 8-bit R, G, B, A; false with the
// reason in error for a file that is missing, not a PNG or damaged.
bool readPngFile(const std::string& path, RgbaImage& image, std::string& error);
