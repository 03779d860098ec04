/*
 * Feeds raw bytes to the tileset, map, configuration and run-length readers and returns a text
 * naming the first rule that did not hold, or an empty one. The three file checks write the bytes
 * into the workspace folder first; a tileset or map that is refused with a reason passes. An
 * accepted one is checked for shape, then saved, loaded from that save and compared, so the later
 * steps can rely on sizes checked earlier. The file names are fixed, so each call overwrites the
 * files of the one before, and two calls must not use one folder at once.
 */
#include "fuzz/doc_checks.h"

#include "editor/core/lib_dirs.h"
#include "editor/core/user_config.h"
#include "editor/map/map.h"
#include "editor/map/rle.h"
#include "editor/tileset/pixel_codec.h"
#include "editor/tileset/tileset.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace doc_checks {

namespace {

// The attribute has the compiler check the arguments against the format, as for printf. vsnprintf
// cuts the result to 511 characters plus its end, so a long reader message is shortened.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Succeeds only when the close does too, since buffered bytes may reach the disk no sooner than
// that. The close stands first in the last test so that a short write still releases the file.
bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

// Reads every byte so that the sanitizers see an array shorter than its
// announced size; the sum keeps the loop from being dropped.
uint64_t touch(const uint8_t* p, size_t size)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += p[i];
    return sum;
}

// The order matters: depth and sizes are known to be good before they are multiplied, and the
// pixel pointer is tested before the array is read to its announced end.
std::string tilesetShape(const CTileset& ts)
{
    const uint8_t d = ts.bytesPerPixel();
    if (d != 1 && d != 4)
        return format("depth %d after a load", d);
    if (ts.tileWidth() < 1 || ts.tileHeight() < 1 || ts.tileCount() < 0)
        return format("geometry %dx%d x %d after a load", ts.tileWidth(), ts.tileHeight(), ts.tileCount());
    if (ts.tileBytes() != size_t{d} * size_t(ts.tileWidth()) * size_t(ts.tileHeight()))
        return "tileBytes disagrees with the geometry";
    if (ts.pixelBytes() > 0 && ts.pixels() == nullptr)
        return "tiles announced but no pixel array";
    volatile uint64_t sum = touch(ts.pixels(), ts.pixelBytes());
    (void)sum;
    return {};
}

// Geometry comes first because the pixel comparison reads a's byte count from both arrays. The
// palette counts only at depth 1. The extra block is not compared here; checkTilesetFile does that
// itself, for the version-6 save alone.
std::string sameTileset(const CTileset& a, const CTileset& b, const char* what)
{
    if (a.bytesPerPixel() != b.bytesPerPixel() || a.tileWidth() != b.tileWidth() ||
        a.tileHeight() != b.tileHeight() || a.tileCount() != b.tileCount())
        return format("%s: geometry %d/%dx%d/%d read back as %d/%dx%d/%d", what, a.bytesPerPixel(), a.tileWidth(),
                      a.tileHeight(), a.tileCount(), b.bytesPerPixel(), b.tileWidth(), b.tileHeight(),
                      b.tileCount());
    if (a.pixelBytes() > 0 && std::memcmp(a.pixels(), b.pixels(), a.pixelBytes()) != 0)
        return format("%s: pixels differ", what);
    if (a.bytesPerPixel() == 1 && a.palette() != b.palette())
        return format("%s: palette differs", what);
    if (a.trailerBlock() != b.trailerBlock())
        return format("%s: trailer block differs", what);
    return {};
}

}  // namespace

std::string checkTilesetFile(const Workspace& ws, const uint8_t* data, size_t size)
{
    const std::string input = ws.file("input.tix");
    if (!writeFile(input, data, size))
        return "cannot write the input file";
    auto loaded = std::make_unique<CTileset>();
    if (!loaded->load(input)) {
        if (loaded->tileCount() != 0 || loaded->pixels() != nullptr)
            return "a refused file left tiles behind";
        if (loaded->lastError()[0] == '\0')
            return "a refused file gave no reason";
        return {};
    }
    if (std::string why = tilesetShape(*loaded); !why.empty())
        return why;

    const std::string current = ws.file("current.tix");
    if (!loaded->save(current))
        return format("version-6 save of a loaded tileset failed: %s", loaded->lastError());
    auto again = std::make_unique<CTileset>();
    if (!again->load(current))
        return format("its version-6 save does not load: %s", again->lastError());
    if (std::string why = sameTileset(*loaded, *again, "version-6 save"); !why.empty())
        return why;
    if (loaded->extraBlock() != again->extraBlock())
        return "version-6 save: extra block differs";

    if (loaded->tileWidth() != 16 || loaded->tileHeight() != 16 || loaded->tileCount() > 0xFFFF)
        return {};
    const std::string old = ws.file("old.tix");
    if (!loaded->saveOldStyle(old))
        return format("old-style save of 16x16 tiles failed: %s", loaded->lastError());
    auto oldStyle = std::make_unique<CTileset>();
    if (!oldStyle->load(old))
        return format("its old-style save does not load: %s", oldStyle->lastError());
    if (oldStyle->loadedVersion() != (loaded->bytesPerPixel() == 1 ? 3 : 5))
        return format("old-style save wrote version %d", oldStyle->loadedVersion());
    if (loaded->bytesPerPixel() == 1)
        return sameTileset(*loaded, *oldStyle, "old-style save");
    // True colour keeps 5-6-5 of each pixel, with alpha from the colour.
    auto expected = std::make_unique<CTileset>();
    // The old-style file cannot be compared with the loaded pixels directly, as they lose low bits
    // on the way. A second tileset of the same geometry gets each pixel sent through the 16-bit
    // word and back, and that one is compared.
    if (!expected->resetTiles(4, 16, 16, loaded->tileCount()))
        return "cannot make the expected tileset";
    for (size_t i = 0; i < loaded->pixelBytes(); i += 4)
        tix_codec::word16ToPixel(tix_codec::pixelToWord16(loaded->pixels() + i), expected->pixels() + i);
    // sameTileset compares trailers at every depth, so the expected tileset needs the loaded
    // trailer; the palette is not looked at for depth 4.
    expected->trailerBlock() = loaded->trailerBlock();
    return sameTileset(*expected, *oldStyle, "old-style save");
}

// No save is compared with the input bytes, only the first save with the second: once a map has
// been through the writer, loading and saving it again must not change a byte.
std::string checkMapFile(const Workspace& ws, const uint8_t* data, size_t size)
{
    const std::string input = ws.file("input.map");
    if (!writeFile(input, data, size))
        return "cannot write the input file";
    auto map = std::make_unique<CMap>();
    if (!map->load(input.c_str()))
        return map->lastError()[0] == '\0' ? "a refused file gave no reason" : std::string();

    if (map->layerCount() < 1 || map->layerCount() > MaxLayers)
        return format("%d layers after a load", map->layerCount());
    LayerInfo first{};
    map->getLayerInfo(first, 0);
    if (map->width() != first.width || map->height() != first.height || map->width() < 1 || map->height() < 1)
        return "the map size is not that of layer 1";
    uint64_t sum = 0;
    for (int32_t i = 0; i < map->layerCount(); ++i) {
        LayerInfo l{};
        map->getLayerInfo(l, i);
        if (map->layerTiles(i) == nullptr)
            return format("layer %d has no cells", i + 1);
        sum += touch(reinterpret_cast<const uint8_t*>(map->layerTiles(i)), size_t{l.width} * l.height * 2);
    }
    // Both grids have the size of layer 1, which the test above tied to the map's size; this count
    // also bounds the grid comparison at the end.
    const size_t cells = size_t(map->width()) * size_t(map->height());
    if (map->obstructionGrid() == nullptr || map->zoneGrid() == nullptr)
        return "a grid is missing";
    sum += touch(map->obstructionGrid(), cells) + touch(map->zoneGrid(), cells);
    volatile uint64_t sink = sum;
    (void)sink;

    const std::string first_save = ws.file("first.map");
    const std::string second_save = ws.file("second.map");
    if (!map->save(first_save.c_str()))
        return format("save of a loaded map failed: %s", map->lastError());
    auto reopened = std::make_unique<CMap>();
    if (!reopened->load(first_save.c_str()))
        return format("a saved map does not load: %s", reopened->lastError());
    if (!reopened->save(second_save.c_str()))
        return format("save of the reopened map failed: %s", reopened->lastError());
    const std::vector<uint8_t> a = readFile(first_save);
    const std::vector<uint8_t> b = readFile(second_save);
    // readFile gives nothing for a file it cannot open, so two unreadable saves would otherwise
    // count as equal.
    if (a.empty() || a != b)
        return format("saving the reopened map gives other bytes (%zu, then %zu)", a.size(), b.size());

    // The file form covers everything saved; the cells are compared as well
    // so a reader and writer that err alike are still caught.
    if (reopened->layerCount() != map->layerCount())
        return "the layer count changed";
    for (int32_t i = 0; i < map->layerCount(); ++i) {
        LayerInfo l{};
        map->getLayerInfo(l, i);
        if (std::memcmp(map->layerTiles(i), reopened->layerTiles(i), size_t{l.width} * l.height * 2) != 0)
            return format("the cells of layer %d changed", i + 1);
    }
    if (std::memcmp(map->obstructionGrid(), reopened->obstructionGrid(), cells) != 0 ||
        std::memcmp(map->zoneGrid(), reopened->zoneGrid(), cells) != 0)
        return "a grid changed";
    return {};
}

// The library folder table outlives a call, so it is emptied before the read, or folders of an
// earlier input would be counted, and again at the end. After the read every outcome goes through
// why instead of an early return, so the last reset is reached.
std::string checkUserConfig(const Workspace& ws, const uint8_t* data, size_t size)
{
    const std::string input = ws.file("user.cfg");
    if (!writeFile(input, data, size))
        return "cannot write the input file";
    libDirsResetForTest();
    UserConfig config;
    const bool read = readUserConfig(config, nullptr, input.c_str());
    std::string why;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    // memchr stays within kConfigPathSize bytes, so a field without an end is reported rather than
    // read past. The message gives the key's name and not the field's text.
    auto wordField = [&](const char* field, const char* name) {
        const void* end = std::memchr(field, '\0', kConfigPathSize);
        if (end == nullptr)
            return format("%s has no end within its field", name);
        const size_t length = static_cast<const char*>(end) - field;
        if (length == 0)
            return format("%s is empty", name);
        for (size_t i = 0; i < length; ++i)
            if (isBlank(field[i]))
                return format("%s holds white space", name);
        return std::string();
    };
    if (!read)
        why = "an existing file was not read";
    else if (config.frameSkip < 1 || config.vidWidth < 1 || config.vidHeight < 1)
        why = format("a range rule was not applied (frameskip %d, vidmode %d %d)", config.frameSkip, config.vidWidth,
                     config.vidHeight);
    else if (config.bitDepth != 15 && config.bitDepth != 16 && config.bitDepth != 24 && config.bitDepth != 32)
        why = format("bit depth %d", config.bitDepth);
    else if (why = wordField(config.graphDriver, "graphdriver"); why.empty())
        why = wordField(config.soundDriver, "sounddriver");
    if (why.empty() && libDirCount() > 1)
        why = format("%zu library folders from one key", libDirCount());
    if (why.empty() && libDirCount() == 1) {
        // The folder is asked for by vh and the name given as a.VH, so the match has to ignore
        // case while the result keeps the name's own letters.
        const std::string folder = libDirFolder("vh");
        if (folder.empty() || folder.back() != '\\' || folder.size() > kLibDirTextMax)
            why = "the library folder does not end with a backslash";
        else if (resolveLibPath("a.VH") != folder + "a.VH")
            why = "a .vh name is not looked up in the library folder";
    }
    libDirsResetForTest();
    return why;
}

// The bytes after the count serve three times: as byte code, as 16-bit code and as plain cells for
// the encoders. Count bytes 0x2C 0x01 ask for 44 + 256 = 300 cells. Any source is allowed, so a
// decoder may stop early and report fewer cells.
std::string checkRunLength(const uint8_t* data, size_t size)
{
    if (size < 2)
        return {};
    // Up to 65535 cells, so a short input can still ask for far more cells
    // than its source fills.
    const size_t count = size_t{data[0]} | size_t{data[1]} << 8;
    const uint8_t* source = data + 2;
    const size_t sourceSize = size - 2;
    // Exact-size heap copies, so any read past the source is an overflow.
    const std::vector<uint8_t> src(source, source + sourceSize);
    // An odd last byte belongs to no word: 5 source bytes make 2 words.
    std::vector<uint16_t> words(sourceSize / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(source[2 * i] | source[2 * i + 1] << 8);

    // Byte code.
    std::vector<uint8_t> bytesOut(count, 0xA5);
    // The output starts as 0xA5 throughout, so cells past the reported number must still hold it.
    const size_t filled8 = rleDecodeChecked8(bytesOut.data(), count, src.data(), src.size());
    if (filled8 > count)
        return format("rleDecodeChecked8 filled %zu of %zu cells", filled8, count);
    for (size_t i = filled8; i < count; ++i)
        if (bytesOut[i] != 0xA5)
            return "rleDecodeChecked8 wrote past what it reports";
    // A source that filled all the cells shows that this many bytes can be enough. A larger
    // rleMinBytes8 would make a reader that tests against it turn good code away.
    if (filled8 == count && src.size() < rleMinBytes8(count))
        return format("%zu bytes fill %zu cells, under the reader's minimum %llu", src.size(), count,
                      static_cast<unsigned long long>(rleMinBytes8(count)));
    // Filled with 0xA5 again, so the zeros after the decoded cells have to be written by
    // rleDecode8 and cannot be left over from the vector.
    std::vector<uint8_t> zeroFilled(count, 0xA5);
    rleDecode8(zeroFilled.data(), count, src.data(), src.size());
    for (size_t i = 0; i < count; ++i)
        if (zeroFilled[i] != (i < filled8 ? bytesOut[i] : 0))
            return format("rleDecode8 cell %zu differs from the checked decoder or is not zero", i);

    // 16-bit code, from words and from the file's bytes.
    std::vector<uint16_t> wordsOut(count, 0xA5A5);
    const size_t filled16 = rleDecodeChecked16(wordsOut.data(), count, words.data(), words.size());
    std::vector<uint16_t> fromBytes(count, 0xA5A5);
    // This form gets the odd last byte as well, which must not change its result. Comparing the
    // whole vectors also compares the cells neither decoder reached, where both must still hold
    // 0xA5A5.
    const size_t filled16b = rleDecodeChecked16Bytes(fromBytes.data(), count, src.data(), src.size());
    if (filled16 > count || filled16 != filled16b || wordsOut != fromBytes)
        return format("the 16-bit decoders disagree (%zu and %zu cells)", filled16, filled16b);
    if (filled16 == count && 2 * words.size() < rleMinBytes16(count))
        return format("%zu bytes fill %zu 16-bit cells, under the reader's minimum %llu", 2 * words.size(), count,
                      static_cast<unsigned long long>(rleMinBytes16(count)));
    std::vector<uint16_t> zeroFilled16(count, 0xA5A5);
    rleDecode16(zeroFilled16.data(), count, words.data(), words.size());
    for (size_t i = 0; i < count; ++i)
        if (zeroFilled16[i] != (i < filled16 ? wordsOut[i] : 0))
            return format("rleDecode16 cell %zu differs from the checked decoder or is not zero", i);

    // Encoders: the source as cells, round trip through exact capacities.
    std::vector<uint8_t> code8(rleEncode8Capacity(src.size()));
    size_t bytes8 = 0;
    rleEncode8(code8.data(), src.size(), bytes8, src.data());
    if (bytes8 > code8.size())
        return "rleEncode8 wrote past its capacity";
    if (bytes8 < rleMinBytes8(src.size()))
        return format("rleEncode8 gives %zu bytes for %zu cells, under the reader's minimum %llu", bytes8,
                      src.size(), static_cast<unsigned long long>(rleMinBytes8(src.size())));
    std::vector<uint8_t> back8(src.size());
    // The count is compared as well as the cells: back8 starts as zeros, so a decode that stops
    // early could match an input ending in zeros.
    if (rleDecodeChecked8(back8.data(), back8.size(), code8.data(), bytes8) != src.size() || back8 != src)
        return "rleEncode8 does not decode back to its input";

    std::vector<uint16_t> code16(rleEncode16Capacity(words.size()));
    // rleEncode16 reports bytes while code16 is sized in words, hence the factor 2 in the capacity
    // test and the halving before the decode: 6 bytes are 3 words.
    size_t bytes16 = 0;
    rleEncode16(code16.data(), words.size(), bytes16, words.data());
    if (bytes16 % 2 != 0 || bytes16 > 2 * code16.size())
        return "rleEncode16 wrote past its capacity or half a word";
    if (bytes16 < rleMinBytes16(words.size()))
        return format("rleEncode16 gives %zu bytes for %zu cells, under the reader's minimum %llu", bytes16,
                      words.size(), static_cast<unsigned long long>(rleMinBytes16(words.size())));
    std::vector<uint16_t> back16(words.size());
    if (rleDecodeChecked16(back16.data(), back16.size(), code16.data(), bytes16 / 2) != words.size() ||
        back16 != words)
        return "rleEncode16 does not decode back to its input";
    return {};
}

}  // namespace doc_checks
