#include "editor/interop/png_rows.h"

#include "editor/tileset/replacing_file.h"
#include "platform/files/file_names.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// libpng reports errors by longjmp. Every function that calls into it keeps
// its C++ objects in the state (or outside the jump), so nothing with a
// destructor is skipped by a jump.

namespace {

struct ErrorText {
    char text[200] = {};
};

void onPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

struct CPngRowWriter::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSink sink;
    bool sinkFailed = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsWritten = 0;
    ErrorText error;

    ~State()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

namespace {

void onPngWrite(png_structp png, png_bytep data, png_size_t size)
{
    auto* s = static_cast<CPngRowWriter::State*>(png_get_io_ptr(png));
    if (!s->sinkFailed && !s->sink(data, size)) {
        s->sinkFailed = true;
        png_error(png, "cannot write the picture");
    }
}

void onPngFlush(png_structp) {}

}  // namespace

CPngRowWriter::CPngRowWriter() = default;
CPngRowWriter::~CPngRowWriter() = default;

bool CPngRowWriter::begin(uint32_t width, uint32_t height, PngSink sink, int level)
{
    s_ = std::make_unique<State>();
    error_.clear();
    State* s = s_.get();
    s->sink = std::move(sink);
    s->width = width;
    s->height = height;
    if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
        error_ = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels cannot be written";
        return false;
    }
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s->error, onPngError, onPngWarning);
    if (s->png)
        s->info = png_create_info_struct(s->png);
    if (!s->png || !s->info) {
        error_ = "not enough memory for the PNG writer";
        return false;
    }
    if (setjmp(png_jmpbuf(s->png))) {
        error_ = s->error.text;
        return false;
    }
    png_set_user_limits(s->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_write_fn(s->png, s, onPngWrite, onPngFlush);
    png_set_compression_level(s->png, level);
    // Tile maps repeat their rows a tile's height apart, beyond zlib's
    // window: the Up filter is what finds most of it, and it is cheap.
    png_set_filter(s->png, PNG_FILTER_TYPE_BASE, level <= 1 ? PNG_FILTER_UP : PNG_ALL_FILTERS);
    png_set_IHDR(s->png, s->info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(s->png, s->info);
    return true;
}

bool CPngRowWriter::writeRows(const uint8_t* rows, uint32_t rowCount)
{
    State* s = s_.get();
    if (!s || !s->png || !error_.empty())
        return false;
    if (rowCount > s->height - s->rowsWritten) {
        error_ = "more rows than the picture has";
        return false;
    }
    if (setjmp(png_jmpbuf(s->png))) {
        error_ = s->error.text;
        return false;
    }
    const size_t stride = size_t{s->width} * 4;
    for (uint32_t i = 0; i < rowCount; ++i)
        png_write_row(s->png, rows + i * stride);
    s->rowsWritten += rowCount;
    return true;
}

bool CPngRowWriter::finish()
{
    State* s = s_.get();
    if (!s || !s->png || !error_.empty())
        return false;
    if (s->rowsWritten != s->height) {
        error_ = "the picture has rows missing";
        return false;
    }
    if (setjmp(png_jmpbuf(s->png))) {
        error_ = s->error.text;
        return false;
    }
    png_write_end(s->png, nullptr);
    return true;
}

bool writePngFile(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height,
                  std::string& error)
{
    CReplacingFile file(path);
    if (!file.open()) {
        error = "cannot create the file";
        return false;
    }
    CPngRowWriter writer;
    const PngSink sink = [&file](const uint8_t* data, size_t size) {
        file.write(data, size);
        return true;
    };
    if (!writer.begin(width, height, sink) || !writer.writeRows(rgba, height) || !writer.finish()) {
        error = writer.lastError();
        return false;
    }
    if (!file.commit()) {
        error = "cannot write the file";
        return false;
    }
    return true;
}

namespace {

struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    ErrorText error;
    ~ReadState()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

// The part that libpng may jump out of: plain values and the state only.
bool readInto(ReadState& r, RgbaImage& image, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const int colourType = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    if (depth == 16)
        png_set_strip_16(r.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t{width} * 4)
        png_error(r.png, "unexpected row layout");
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t{width} * height * 4, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + size_t{y} * width * 4;
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

bool readPngFile(const std::string& path, RgbaImage& image, std::string& error)
{
    ReadState r;
    r.file = std::fopen(files::hostPath(path).c_str(), "rb");
    if (!r.file) {
        error = "cannot open the image";
        return false;
    }
    uint8_t signature[8] = {};
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = "the image is not a PNG file";
        return false;
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.error, onPngError, onPngWarning);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        error = "not enough memory for the PNG reader";
        return false;
    }
    png_set_sig_bytes(r.png, 8);
    // A picture beyond what a tileset can hold is refused before its rows
    // are allocated.
    png_set_user_limits(r.png, 1u << 16, 1u << 16);
    std::vector<png_bytep> rows;
    if (!readInto(r, image, rows)) {
        error = std::string("the PNG file is damaged: ") + r.error.text;
        image = RgbaImage{};
        return false;
    }
    return true;
}
