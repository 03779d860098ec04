/*
 * Turns rows of R, G, B, A bytes into a PNG stream and reads PNG files back into such bytes. For
 * writing, begin sends everything that precedes the pixel data, writeRows filters and compresses
 * each batch, and finish closes the stream once every row has arrived. The calls share one State,
 * which carries the last row and the running checksum from batch to batch, so they must come in
 * that order. The first error sticks and makes later calls fail until begin starts afresh. Reading
 * checks the signature itself, then lets libpng convert the pixels into an RgbaImage.
 */
#include "editor/interop/png_rows.h"

#include "editor/tileset/replacing_file.h"
#include "platform/files/file_names.h"
#include "platform/files/regular_file.h"

#include <png.h>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

// Pictures are written here: the format's few chunks around one zlib stream
// that several threads deflate. They are read through libpng, which reports
// errors by longjmp: every function that calls into it keeps its C++ objects
// in the state (or outside the jump), so nothing with a destructor is
// skipped by a jump.

namespace {

struct ErrorText {
    char text[200] = {};
};

// Must not return to libpng, so it ends in a jump to the setjmp in readInto. The message is copied
// first, cut to 199 characters, into the ErrorText that readPngFile handed to libpng.
void onPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so a picture that libpng can still decode is read without complaint.
void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

struct CPngRowWriter::State {
    PngSink sink;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsWritten = 0;
    int level = 6;
    // Starts at 1, the Adler-32 of no bytes, so the first slice can be combined like any other.
    uLong adler = 1;  // of the filtered rows, for the zlib trailer
    std::vector<uint8_t> previous;  // the last row, for the Up filter
    std::vector<uint8_t> filtered;
    bool failed = false;

    // After one refusal by the sink nothing more is sent to it, and every later call returns
    // false.
    bool put(const void* data, size_t size)
    {
        if (!failed && !sink(static_cast<const uint8_t*>(data), size))
            failed = true;
        return !failed;
    }
    // Writes length, type, data and CRC, numbers with the high byte first. The CRC covers type and
    // data but not the length. With size 0, as for IEND, data is not touched and may be null.
    bool chunk(const char* type, const uint8_t* data, size_t size)
    {
        const uint8_t length[4] = {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                                   static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        if (size > 0)
            crc = crc32(crc, data, static_cast<uInt>(size));
        const uint8_t crcBytes[4] = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                                     static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
        return put(length, 4) && put(type, 4) && (size == 0 || put(data, size)) && put(crcBytes, 4);
    }
};

namespace {

// One slice of the zlib stream: raw deflate ending at a flush point (or the
// stream's end), with the Adler-32 of its input.
struct Slice {
    const uint8_t* input = nullptr;
    size_t size = 0;
    // Set only for the slice that ends the whole picture, not for the last one of each batch.
    bool last = false;
    // Left uninitialised, so only the bytes deflate writes take memory.
    std::unique_ptr<uint8_t[]> output;
    size_t outputSize = 0;
    uLong adler = 1;
    bool ok = false;
};

// Runs on several threads at once, so it touches nothing but its own slice. Failure is reported by
// leaving ok false, and the allocation is nothrow because an exception leaving a thread's function
// would end the program.
void deflateSlice(Slice& slice, int level)
{
    slice.adler = adler32(1, slice.input, static_cast<uInt>(slice.size));
    z_stream z{};
    // Negative window bits give raw deflate without zlib header or checksum; begin and finish
    // write those once for the whole stream.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // The extra 16 bytes leave room for the empty block that a sync flush appends.
    const size_t capacity = deflateBound(&z, static_cast<uLong>(slice.size)) + 16;
    slice.output.reset(new (std::nothrow) uint8_t[capacity]);
    if (slice.output) {
        z.next_in = const_cast<Bytef*>(slice.input);
        z.avail_in = static_cast<uInt>(slice.size);
        z.next_out = slice.output.get();
        z.avail_out = static_cast<uInt>(capacity);
        // A sync flush ends on a byte boundary without closing the stream, so the next slice's
        // output can simply follow. Z_FINISH marks the final block and may happen only once in the
        // picture.
        const int result = deflate(&z, slice.last ? Z_FINISH : Z_SYNC_FLUSH);
        slice.ok = slice.last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
        slice.outputSize = z.total_out;
    }
    deflateEnd(&z);
}

constexpr size_t kMinSlice = 256 * 1024;
constexpr unsigned kMaxThreads = 8;

}  // namespace

CPngRowWriter::CPngRowWriter() = default;
CPngRowWriter::~CPngRowWriter() = default;

// Keeps the first reason, as later failures only follow from it. Returns false so that callers can
// return its result directly.
bool CPngRowWriter::fail(const std::string& reason)
{
    if (error_.empty())
        error_ = reason;
    return false;
}

bool CPngRowWriter::begin(uint32_t width, uint32_t height, PngSink sink, int level)
{
    s_ = std::make_unique<State>();
    error_.clear();
    State& s = *s_;
    s.sink = std::move(sink);
    s.width = width;
    s.height = height;
    s.level = std::clamp(level, 0, 9);
    // PNG sizes stop at 2^31 - 1, and the last test keeps a row's width * 4 + 1 bytes within
    // size_t.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || width > (SIZE_MAX - 1) / 4)
        return fail("a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels cannot be written");
    try {
        // The row above the first one counts as zeros, so the Up filter leaves the first row's
        // bytes unchanged.
        s.previous.assign(size_t{width} * 4, 0);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for a row of the picture");
    }
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t header[13] = {static_cast<uint8_t>(width >> 24), static_cast<uint8_t>(width >> 16),
                                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                                static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
                                static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                                8, 6, 0, 0, 0};  // 8 bits, R G B A, deflate, adaptive filters, no interlace
    // The zlib header: deflate with a 32 KiB window, the level's hint.
    const int hint = s.level < 2 ? 0 : s.level < 6 ? 1 : s.level == 6 ? 2 : 3;
    uint8_t zlibHeader[2] = {0x78, static_cast<uint8_t>(hint << 6)};
    // The two header bytes, read as one big-endian number, must be a multiple of 31. For level 6
    // the hint is 2, giving 0x7880 = 30848, which leaves 3; 0x80 + 31 - 3 = 0x9C, so the header is
    // 78 9C.
    zlibHeader[1] = static_cast<uint8_t>(zlibHeader[1] + 31 - (zlibHeader[0] * 256 + zlibHeader[1]) % 31);
    if (!s.put(kSignature, 8) || !s.chunk("IHDR", header, 13) || !s.chunk("IDAT", zlibHeader, 2))
        return fail("cannot write the picture");
    return true;
}

// Filters the batch into one buffer, cuts that into slices, deflates them in parallel and sends
// the results in order. The caller's rows are not needed after it returns.
bool CPngRowWriter::writeRows(const uint8_t* rows, uint32_t rowCount)
{
    State* s = s_.get();
    if (!s || !error_.empty())
        return false;
    // rowsWritten never exceeds height, so the subtraction cannot wrap.
    if (rowCount > s->height - s->rowsWritten)
        return fail("more rows than the picture has");
    // Without this return, rowCount - 1 would wrap in the copy of the last row below.
    if (rowCount == 0)
        return true;
    // Every row with the Up filter: tile pictures repeat what is above.
    const size_t stride = size_t{s->width} * 4;
    try {
        s->filtered.resize(size_t{rowCount} * (stride + 1));
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for a band of the picture");
    }
    for (uint32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + r * stride;
        const uint8_t* above = r == 0 ? s->previous.data() : row - stride;
        uint8_t* out = s->filtered.data() + r * (stride + 1);
        out[0] = 2;
        // Differences wrap modulo 256: 5 below 10 is stored as 251, and a reader gets 251 + 10 =
        // 261, which is 5 again.
        for (size_t i = 0; i < stride; ++i)
            out[1 + i] = static_cast<uint8_t>(row[i] - above[i]);
    }
    // Only after the loop, which still needs the previous batch's last row for r == 0.
    std::memcpy(s->previous.data(), rows + size_t{rowCount - 1} * stride, stride);
    // Must be counted before the slices are set up, as their last flag compares it with the
    // height.
    s->rowsWritten += rowCount;

    const size_t total = s->filtered.size();
    // A few threads do most of what many would, for less memory.
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    // A batch of 1,000,000 filtered bytes gives 1000000 / 262144 = 3 slices if there are at least
    // 3 cores, cut at 333333 and 666666. Cuts may fall inside a row, since deflate sees only
    // bytes.
    const size_t count = std::clamp<size_t>(total / kMinSlice, 1, cores);
    std::vector<Slice> slices(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t from = total * i / count;
        const size_t to = total * (i + 1) / count;
        slices[i].input = s->filtered.data() + from;
        slices[i].size = to - from;
        slices[i].last = i + 1 == count && s->rowsWritten == s->height;
    }
    std::vector<std::thread> workers;
    try {
        for (size_t i = 1; i < count; ++i)
            workers.emplace_back(deflateSlice, std::ref(slices[i]), s->level);
    } catch (const std::system_error&) {
        // No threads to be had: the rest on this one.
    }
    // Slice 0 is always done here, so a small batch starts no thread.
    deflateSlice(slices[0], s->level);
    for (std::thread& t : workers)
        t.join();
    // Worker k took slice k + 1. If only one of three threads could start, slices 2 and 3 are left
    // for this loop.
    for (size_t i = workers.size() + 1; i < count; ++i)
        deflateSlice(slices[i], s->level);
    for (const Slice& slice : slices) {
        if (!slice.ok)
            return fail("the picture could not be compressed");
        // Joins the checksums in slice order, as if one pass had run over all filtered bytes; the
        // slice's length is needed for that.
        s->adler = adler32_combine(s->adler, slice.adler, static_cast<z_off_t>(slice.size));
        if (slice.outputSize > 0 && !s->chunk("IDAT", slice.output.get(), slice.outputSize))
            return fail("cannot write the picture");
    }
    return true;
}

bool CPngRowWriter::finish()
{
    State* s = s_.get();
    if (!s || !error_.empty())
        return false;
    if (s->rowsWritten != s->height)
        return fail("the picture has rows missing");
    const uint8_t trailer[4] = {static_cast<uint8_t>(s->adler >> 24), static_cast<uint8_t>(s->adler >> 16),
                                static_cast<uint8_t>(s->adler >> 8), static_cast<uint8_t>(s->adler)};
    // The checksum gets an IDAT of its own, because readers join the data of consecutive IDAT
    // chunks into one zlib stream.
    if (!s->chunk("IDAT", trailer, 4) || !s->chunk("IEND", nullptr, 0))
        return fail("cannot write the picture");
    return true;
}

bool writePngFile(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height,
                  std::string& error)
{
    CReplacingFile file(path);
    if (!file.open()) {
        error = "cannot write the file: " + file.errorString();
        return false;
    }
    CPngRowWriter writer;
    // The writer is not told of failed writes; the result of commit below decides.
    const PngSink sink = [&file](const uint8_t* data, size_t size) {
        file.write(data, size);
        return true;
    };
    if (!writer.begin(width, height, sink) || !writer.writeRows(rgba, height) || !writer.finish()) {
        error = writer.lastError();
        return false;
    }
    if (!file.commit()) {
        error = "cannot write the file: " + file.errorString();
        return false;
    }
    return true;
}

namespace {

struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    uint64_t left = 0;  // bytes of the file not read yet, as it was opened
    ErrorText error;
    ~ReadState()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

// Reads never go past the size the file had when it was opened.
void readBounded(png_structp png, png_bytep data, size_t length)
{
    auto* r = static_cast<ReadState*>(png_get_io_ptr(png));
    // png_error does not return, so left shrinks only after a full read and cannot wrap.
    if (length > r->left || std::fread(data, 1, length, r->file) != length)
        png_error(png, "the file ends early");
    r->left -= length;
}

// The part that libpng may jump out of: plain values and the state only.
bool readInto(ReadState& r, RgbaImage& image, std::vector<png_bytep>& rows)
{
    // An error in any libpng call below lands here a second time with a nonzero value. image may
    // then be half filled, and the caller resets it.
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, readBounded);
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
    // Adds an opaque alpha byte only where the earlier steps left none, so each colour type ends
    // as four bytes a pixel.
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    // The row pointers below are spaced width * 4 apart, so longer rows would overrun the buffer.
    if (png_get_rowbytes(r.png, r.info) != size_t{width} * 4)
        png_error(r.png, "unexpected row layout");
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t{width} * height * 4, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + size_t{y} * width * 4;
    png_read_image(r.png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels is refused too.
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

bool readPngFile(const std::string& path, RgbaImage& image, std::string& error)
{
    ReadState r;
    files::ReadableFile opened = files::openReadable(path);
    if (opened.fd < 0) {
        error = "cannot open the image: " + files::openFailureText(path, opened);
        return false;
    }
    r.left = opened.size;
    r.file = files::streamOf(opened);
    if (!r.file) {
        error = "cannot open the image";
        return false;
    }
    uint8_t signature[8] = {};
    if (r.left < 8 || std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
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
    // These bytes were read before libpng took over, so both the remaining count and libpng must
    // be told.
    r.left -= 8;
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
