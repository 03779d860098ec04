// The tileset files: load of versions 2 to 6, save of version 6 and the
// old-style save of versions 3 and 5.
#include "editor/tileset/tileset.h"

#include "common/log.h"
#include "editor/map/byte_reader.h"
#include "editor/map/file_stream.h"
#include "editor/map/large_array.h"
#include "editor/map/rle.h"
#include "editor/tileset/pixel_codec.h"
#include "editor/tileset/pixel_size.h"
#include "editor/tileset/replacing_file.h"
#include "platform/files/file_names.h"
#include "platform/files/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kOldTileSize = 16;
constexpr size_t kOldTilePixels = 256;  // 16 x 16
constexpr uint32_t kMax16 = 0xFFFF;

// What a load has read so far; it reaches the tileset only when complete.
struct LoadedTiles {
    uint8_t bytesPerPixel = 0;
    int32_t width = kOldTileSize;
    int32_t height = kOldTileSize;
    int32_t count = 0;
    size_t tileBytes = 0;
    std::unique_ptr<uint8_t[]> pixels;
    bool hasPalette = false;
    CTileset::Palette palette{};
    bool hasExtra = false;
    CTileset::ExtraBlock extra{};
    CTileset::TrailerBlock trailer{};
    // The compressed pixels of a version-6 file, kept for the next save.
    std::vector<uint8_t> packed;
    // The byte after a version-6 palette, which a save writes as 0.
    uint8_t unused = 0;
};

// What tells one version of a file from another: a rename over it, a write
// into it or a change of its times each makes another.
std::array<uint64_t, 5> identityOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec),
            static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_ctim.tv_nsec)};
}

// True when the file holds exactly the parts, one after the other. Reading
// and comparing costs a fraction of writing and syncing, and it is the only
// proof: a change made within the same clock tick as the last one can leave
// the file's times as they were.
bool fileHolds(const std::string& path, std::initializer_list<std::pair<const uint8_t*, size_t>> parts)
{
    const files::ReadableFile file = files::openReadable(path);
    if (file.fd < 0)
        return false;
    const int fd = file.fd;
    uint64_t total = 0;
    for (const auto& part : parts)
        total += part.second;
    struct stat st {};
    bool same = fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == total;
    std::vector<uint8_t> chunk(size_t{4} << 20);
    for (auto part = parts.begin(); same && part != parts.end(); ++part) {
        for (size_t at = 0; same && at < part->second;) {
            const size_t want = std::min(chunk.size(), part->second - at);
            const ssize_t got = read(fd, chunk.data(), want);
            same = got > 0 && std::memcmp(chunk.data(), part->first + at, static_cast<size_t>(got)) == 0;
            at += got > 0 ? static_cast<size_t>(got) : 0;
        }
    }
    close(fd);
    return same;
}

bool identityOfPath(const std::string& path, std::array<uint64_t, 5>& out)
{
    struct stat st {};
    if (path.empty() || stat(files::hostPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out = identityOf(st);
    return true;
}

// Sets the geometry and allocates the pixel array for it. The array is not
// zero-filled: each reader writes every byte of it before the tiles are
// taken, so memory is only spent as the data arrives.
bool allocate(LoadedTiles& t, uint8_t depth, int64_t width, int64_t height, int64_t count, const char*& why)
{
    size_t tile = 0;
    size_t total = 0;
    if (!tileset_size::pixelBytes(depth, width, height, 1, tile) ||
        !tileset_size::pixelBytes(depth, width, height, count, total) || count > INT32_MAX) {
        why = "the tiles announced are too large to hold";
        return false;
    }
    t.pixels = arrayForOverwrite<uint8_t>(total);
    if (!t.pixels) {
        why = "out of memory for the tiles";
        return false;
    }
    t.bytesPerPixel = depth;
    t.width = static_cast<int32_t>(width);
    t.height = static_cast<int32_t>(height);
    t.count = static_cast<int32_t>(count);
    t.tileBytes = tile;
    return true;
}

// The compressed block of an old-style file, in place: its size and bytes.
bool oldStyleCode(CByteReader& in, const uint8_t*& code, uint32_t& size)
{
    return in.u32(size) && in.take(size, code);
}

const char* readVersion2Or3(CByteReader& in, uint16_t version, LoadedTiles& t)
{
    const char* why = nullptr;
    uint16_t count = 0;
    if (!in.bytes(t.palette.data(), t.palette.size()) || !in.u16(count))
        return "the file ends inside the header";
    t.hasPalette = true;
    const size_t total = size_t{count} * kOldTilePixels;
    if (version == 2) {
        const uint8_t* raw = nullptr;
        if (!in.take(total, raw))
            return "the file ends inside the tiles";
        if (!allocate(t, 1, kOldTileSize, kOldTileSize, count, why))
            return why;
        std::memcpy(t.pixels.get(), raw, total);
        return nullptr;
    }
    const uint8_t* code = nullptr;
    uint32_t size = 0;
    if (!oldStyleCode(in, code, size))
        return "the file ends inside the compressed tiles";
    // Code too short for the tiles is refused before they are allocated.
    if (size < rleMinBytes8(total))
        return "the compressed tiles expand to less than the tiles announced";
    if (!allocate(t, 1, kOldTileSize, kOldTileSize, count, why))
        return why;
    if (rleDecodeChecked8(t.pixels.get(), total, code, size) != total)
        return "the compressed tiles expand to less than the tiles announced";
    return nullptr;
}

const char* readVersion4Or5(CByteReader& in, uint16_t version, LoadedTiles& t)
{
    const char* why = nullptr;
    uint16_t count = 0;
    if (!in.u16(count))
        return "the file ends inside the header";
    const size_t pixels = size_t{count} * kOldTilePixels;
    if (version == 4) {
        const uint8_t* raw = nullptr;
        if (!in.take(pixels * 2, raw))
            return "the file ends inside the tiles";
        if (!allocate(t, 4, kOldTileSize, kOldTileSize, count, why))
            return why;
        for (size_t i = 0; i < pixels; ++i)
            tix_codec::word15ToPixel(static_cast<uint16_t>(raw[2 * i] | raw[2 * i + 1] << 8), t.pixels.get() + 4 * i);
        return nullptr;
    }
    const uint8_t* code = nullptr;
    uint32_t size = 0;
    if (!oldStyleCode(in, code, size))
        return "the file ends inside the compressed tiles";
    if (size < rleMinBytes16(pixels))
        return "the compressed tiles expand to less than the tiles announced";
    if (!allocate(t, 4, kOldTileSize, kOldTileSize, count, why))
        return why;
    // The words are decoded into the upper half of the pixel array and
    // widened from the front: pixel i ends where word i + 1 begins, so no
    // word is overwritten before it is read, and no second array is needed.
    uint8_t* out = t.pixels.get();
    auto* words = reinterpret_cast<uint16_t*>(out + 2 * pixels);
    if (rleDecodeChecked16Bytes(words, pixels, code, size) != pixels)
        return "the compressed tiles expand to less than the tiles announced";
    for (size_t i = 0; i < pixels; ++i) {
        const uint16_t word = words[i];
        tix_codec::word16ToPixel(word, out + 4 * i);
    }
    return nullptr;
}

const char* readVersion6(CByteReader& in, LoadedTiles& t)
{
    const char* why = nullptr;
    uint8_t depth = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t count = 0;
    if (!in.u8(depth) || !in.u16(width) || !in.u16(height) || !in.u32(count) ||
        !in.bytes(t.extra.data(), t.extra.size()))
        return "the file ends inside the header";
    t.hasExtra = true;
    if (depth != 1 && depth != 4)
        return "the pixel depth is neither 1 nor 4 bytes";
    if (width == 0 || height == 0)
        return "the tile size is 0";
    if (depth == 1) {
        if (!in.bytes(t.palette.data(), t.palette.size()) || !in.u8(t.unused))
            return "the file ends inside the palette";
        t.hasPalette = true;
    }
    uint32_t packedSize = 0;
    if (!in.u32(packedSize))
        return "the file ends inside the header";
    size_t total = 0;
    if (!tileset_size::pixelBytes(depth, width, height, count, total) || count > INT32_MAX)
        return "the tiles announced are too large to hold";
    // Checked before the array is allocated, so a short file cannot ask for
    // more memory than its data could ever fill.
    if (total > uint64_t{packedSize} * tix_codec::kMaxInflateRatio)
        return "the compressed tiles are too short for the tiles announced";
    if (!in.block(t.packed, packedSize))
        return "the file ends inside the compressed tiles";
    if (!allocate(t, depth, width, height, count, why))
        return why;
    if (!tix_codec::inflateExactly(t.packed.data(), t.packed.size(), t.pixels.get(), total))
        return "the compressed tiles are damaged or expand to less than the tiles announced";
    return nullptr;
}

}  // namespace

void CTileset::setError(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastError_, sizeof lastError_, format, args);
    va_end(args);
}

bool CTileset::writeFailed(const std::string& path, const char* reason) const
{
    logWrite("Error writing to %s", path.c_str());
    setError("%s", reason);
    return false;
}

bool CTileset::load(const std::string& path)
{
    freePixels();
    packed_ = {};
    packedRevision_ = 0;
    onDisk_ = {};
    lastError_[0] = '\0';
    loadedVersion_ = 0;
    logWrite("Loading TIX, %s", path.c_str());

    CFileStream stream;
    if (!stream.openRead(path.c_str(), true)) {
        logWrite("Error opening %s", path.c_str());
        setError("%s", stream.openErrorText(path.c_str()).c_str());
        return false;
    }
    struct stat opened {};
    const bool identified = stream.fileNumber() >= 0 && fstat(stream.fileNumber(), &opened) == 0;
    std::unique_ptr<uint8_t[]> file;
    size_t fileSize = 0;
    if (!stream.readRest(file, fileSize)) {
        const char* why = file ? "the file cannot be read" : "out of memory";
        logWrite("Error reading %s: %s", path.c_str(), why);
        setError("%s", why);
        return false;
    }
    stream.close();

    CByteReader in(file.get(), fileSize);
    uint16_t version = 0;
    LoadedTiles t;
    const char* why = nullptr;
    try {
        if (!in.u16(version))
            why = "the file is too short for a tileset";
        else if (version == 2 || version == 3)
            why = readVersion2Or3(in, version, t);
        else if (version == 4 || version == 5)
            why = readVersion4Or5(in, version, t);
        else if (version == 6)
            why = readVersion6(in, t);
        else {
            logWrite("Fatal error: unknown TIX version (%d)", version);
            setError("unknown tileset version %d", version);
            return false;
        }
        if (!why && !in.bytes(t.trailer.data(), t.trailer.size()))
            why = "the file ends before the trailer block";
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    }
    file.reset();
    if (why) {
        logWrite("Error reading %s: %s", path.c_str(), why);
        setError("%s", why);
        return false;
    }

    adopt(std::move(t.pixels), t.bytesPerPixel, t.width, t.height, t.count, t.tileBytes);
    if (t.hasPalette)
        palette_ = t.palette;
    if (t.hasExtra)
        extraBlock_ = t.extra;
    trailerBlock_ = t.trailer;
    loadedVersion_ = version;
    if (version == 6) {
        packed_ = std::move(t.packed);
        packedRevision_ = pixelRevision_;
        // The file is what a save would write when nothing follows the
        // trailer and the byte after the palette is the 0 a save writes.
        std::vector<uint8_t> header = version6Header(packed_.size());
        if (identified && t.unused == 0 &&
            static_cast<uint64_t>(opened.st_size) == header.size() + packed_.size() + trailerBlock_.size())
            onDisk_ = {path, pixelRevision_, std::move(header), trailerBlock_, identityOf(opened)};
    }
    logOK();
    return true;
}

bool CTileset::save(const std::string& path, const Progress& progress, CReplacingSet* set) const
{
    lastError_[0] = '\0';
    if (static_cast<uint32_t>(tileWidth_) > kMax16 || static_cast<uint32_t>(tileHeight_) > kMax16 || tileWidth_ < 1 ||
        tileHeight_ < 1) {
        logWrite("Error writing to %s: tile size %dx%d does not fit the file", path.c_str(), tileWidth_, tileHeight_);
        setError("the tile size %dx%d does not fit a tileset file", tileWidth_, tileHeight_);
        return false;
    }
    // Unchanged pixels are written as the block they were read or last
    // written in, byte for byte, without compressing them again.
    if (packedRevision_ == 0 || packedRevision_ != pixelRevision_) {
        packed_ = {};
        packedRevision_ = 0;
        std::vector<uint8_t> fresh;
        bool packedOk = false;
        try {
            packedOk = tix_codec::deflateSyncFlushed(pixels_.get(), pixelBytes(), fresh, progress);
            // The buffer was sized for the worst case; the kept block is not.
            if (packedOk)
                fresh.shrink_to_fit();
        } catch (const std::bad_alloc&) {
            packedOk = false;
        }
        if (!packedOk) {
            logWrite("Error writing to %s: the tiles cannot be compressed", path.c_str());
            setError("the tiles cannot be compressed");
            return false;
        }
        packed_ = std::move(fresh);
        packedRevision_ = pixelRevision_;
    }
    const std::vector<uint8_t>& packed = packed_;
    std::vector<uint8_t> header = version6Header(packed.size());

    // The file is still the one last read or written and holds exactly these
    // bytes: nothing to write.
    std::array<uint64_t, 5> identity{};
    if (onDisk_.revision == pixelRevision_ && onDisk_.path == path && onDisk_.header == header &&
        onDisk_.trailer == trailerBlock_ && identityOfPath(path, identity) && identity == onDisk_.identity &&
        fileHolds(path, {{header.data(), header.size()},
                         {packed.data(), packed.size()},
                         {trailerBlock_.data(), trailerBlock_.size()}}))
        return true;
    onDisk_ = {};

    CReplacingFile out(path, set);
    if (!out.open())
        return writeFailed(path, out.errorString().c_str());
    out.write(header.data(), header.size());
    out.write(packed.data(), packed.size());
    out.write(trailerBlock_.data(), trailerBlock_.size());
    // What the file holds is known once it is in place, which in a set is
    // later, when the set commits.
    const auto remember = [this, path, revision = pixelRevision_, header, trailer = trailerBlock_]() {
        std::array<uint64_t, 5> placed{};
        if (identityOfPath(path, placed))
            onDisk_ = {path, revision, header, trailer, placed};
    };
    if (!out.commit(remember))
        return writeFailed(path, out.errorString().c_str());
    return true;
}

std::vector<uint8_t> CTileset::version6Header(size_t packedSize) const
{
    std::vector<uint8_t> h;
    h.reserve(848);
    auto put = [&h](uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            h.push_back(static_cast<uint8_t>(value >> (8 * k)));
    };
    put(6, 2);
    put(bytesPerPixel_, 1);
    put(static_cast<uint16_t>(tileWidth_), 2);
    put(static_cast<uint16_t>(tileHeight_), 2);
    put(static_cast<uint32_t>(tileCount_), 4);
    h.insert(h.end(), extraBlock_.begin(), extraBlock_.end());
    if (bytesPerPixel_ == 1) {
        h.insert(h.end(), palette_.begin(), palette_.end());
        put(0, 1);
    }
    put(static_cast<uint32_t>(packedSize), 4);
    return h;
}

bool CTileset::saveOldStyle(const std::string& path, CReplacingSet* set) const
{
    lastError_[0] = '\0';
    if (tileWidth_ != kOldTileSize || tileHeight_ != kOldTileSize) {
        setError("old-style files hold 16x16 tiles only");
        return false;
    }
    if (static_cast<uint32_t>(tileCount_) > kMax16) {
        logWrite("Error writing to %s: %d tiles do not fit the file", path.c_str(), tileCount_);
        setError("%d tiles do not fit an old-style file (at most 65535)", tileCount_);
        return false;
    }
    const size_t pixels = static_cast<size_t>(tileCount_) * kOldTilePixels;
    std::vector<uint8_t> encoded;
    try {
        size_t encodedBytes = 0;
        if (bytesPerPixel_ == 1) {
            encoded.resize(rleEncode8Capacity(pixels));
            rleEncode8(encoded.data(), pixels, encodedBytes, pixels_.get());
        } else {
            std::vector<uint16_t> words(pixels);
            for (size_t i = 0; i < pixels; ++i)
                words[i] = tix_codec::pixelToWord16(pixels_.get() + 4 * i);
            std::vector<uint16_t> code(rleEncode16Capacity(pixels));
            rleEncode16(code.data(), pixels, encodedBytes, words.data());
            encoded.resize(encodedBytes);
            for (size_t i = 0; i < encodedBytes / 2; ++i) {
                encoded[2 * i] = static_cast<uint8_t>(code[i]);
                encoded[2 * i + 1] = static_cast<uint8_t>(code[i] >> 8);
            }
        }
        encoded.resize(encodedBytes);
    } catch (const std::bad_alloc&) {
        logWrite("Error writing to %s: out of memory", path.c_str());
        setError("out of memory");
        return false;
    }

    // Whatever file the path named, it is about to be replaced.
    onDisk_ = {};
    CReplacingFile out(path, set);
    if (!out.open())
        return writeFailed(path, out.errorString().c_str());
    if (bytesPerPixel_ == 1) {
        out.writeU16(3);
        out.write(palette_.data(), palette_.size());
    } else {
        out.writeU16(5);
    }
    out.writeU16(static_cast<uint16_t>(tileCount_));
    out.writeU32(static_cast<uint32_t>(encoded.size()));
    out.write(encoded.data(), encoded.size());
    out.write(trailerBlock_.data(), trailerBlock_.size());
    if (!out.commit())
        return writeFailed(path, out.errorString().c_str());
    return true;
}
