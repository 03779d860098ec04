// Tileset commands of tarnix-tool: summary, re-save in the current or the old
// format, and PNG interchange for drawing tiles in image editors.
#include "editor/interop/map_picture.h"
#include "editor/tileset/tileset.h"
#include "tools/sha256.h"
#include "platform/files/regular_file.h"
#include "tools/tool_command.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Four tileset commands that load or build a CTileset, work on its raw pixel blocks and report
// failures through toolFail. The PNG pair uses one layout, tiles numbered row by row from the top
// left, so export and import agree on which cell is which tile. Export turns any depth into
// displayed RGBA pixels, while import always builds 4-byte pixels.
constexpr int kDefaultColumns = 16;
// Qt refuses images above 32767 pixels a side by default; stay within it so
// the failure is ours and names the numbers.
constexpr long kMaxImageSide = 32767;

bool parseNumber(const std::string& text, long low, long high, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Refuses trailing text and values out of range. out changes only on success, so a default set
    // by the caller survives a failure.
    if (*end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// "WxH" with both numbers in 1..65535, the range of the file's fields.
bool parseTileSize(const std::string& text, int32_t& width, int32_t& height)
{
    // Split at the first x: "16x24" gives 16 and 24. "16x" fails on the empty second part, and
    // "16x16x2" fails because "16x2" is not a whole number.
    const size_t x = text.find('x');
    long w = 0;
    long h = 0;
    if (x == std::string::npos || !parseNumber(text.substr(0, x), 1, 65535, w) ||
        !parseNumber(text.substr(x + 1), 1, 65535, h))
        return false;
    // Stored only once both parts are good, so a failure never leaves half a size behind.
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

bool loadTileset(CTileset& ts, const std::string& path, int& exitCode)
{
    if (ts.load(path))
        return true;
    exitCode = toolFail(path, ts.lastError()[0] ? ts.lastError() : "cannot load the tileset");
    return false;
}

std::string sha(const uint8_t* data, size_t size)
{
    return sha256Hex(data, size);
}

// The records below need these names, and the functions need the records for their usage text.
int runInfo(const std::vector<std::string>& args);
int runResave(const std::vector<std::string>& args);
int runExportPng(const std::vector<std::string>& args);
int runImportPng(const std::vector<std::string>& args);

const ToolCommand kInfo = {"tix-info", "FILE",
                           "JSON summary of a tileset: version, depth, tile size, count, SHA-256 of each block",
                           runInfo};
const ToolCommand kResave = {"tix-resave", "[--old-style] IN OUT",
                             "load a tileset and write it as version 6 (or 3/5 with --old-style, 16x16 only)",
                             runResave};
const ToolCommand kExportPng = {"tix-export-png", "IN OUT.png [--columns N]",
                                "every tile into one PNG, N tiles a row (default 16)", runExportPng};
const ToolCommand kImportPng = {"tix-import-png", "IN.png OUT.tix --tile WxH",
                                "cut a PNG into WxH tiles, row by row, into a version-6 true-colour tileset",
                                runImportPng};

const ToolCommandRegistration kRegisterInfo(kInfo);
const ToolCommandRegistration kRegisterResave(kResave);
const ToolCommandRegistration kRegisterExportPng(kExportPng);
const ToolCommandRegistration kRegisterImportPng(kImportPng);

int runInfo(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return toolUsage(kInfo);
    CTileset ts;
    int exitCode = 0;
    if (!loadTileset(ts, args[0], exitCode))
        return exitCode;
    nlohmann::ordered_json info;
    info["version"] = ts.loadedVersion();
    info["depth"] = ts.bytesPerPixel();
    info["tileWidth"] = ts.tileWidth();
    info["tileHeight"] = ts.tileHeight();
    info["tileCount"] = ts.tileCount();
    info["pixelsSha256"] = sha(ts.pixels(), ts.pixelBytes());
    // Blocks are hashed separately, so a difference between two files can be traced to the
    // palette, the extra block or the trailer. An empty block is passed with size 0 and its key is
    // still printed.
    info["paletteSha256"] = sha(ts.palette().data(), ts.palette().size());
    info["extraSha256"] = sha(ts.extraBlock().data(), ts.extraBlock().size());
    info["trailerSha256"] = sha(ts.trailerBlock().data(), ts.trailerBlock().size());
    std::printf("%s\n", info.dump(2).c_str());
    return 0;
}

int runResave(const std::vector<std::string>& args)
{
    // The option is recognised only in first place. In "IN OUT --old-style" it is not seen, and
    // the three arguments then fail the count of two.
    const bool oldStyle = !args.empty() && args[0] == "--old-style";
    if (args.size() != (oldStyle ? 3u : 2u))
        return toolUsage(kResave);
    const std::string& in = args[oldStyle ? 1 : 0];
    const std::string& out = args[oldStyle ? 2 : 1];
    CTileset ts;
    int exitCode = 0;
    if (!loadTileset(ts, in, exitCode))
        return exitCode;
    // Tested before saving, so that a tileset of another size is refused with its measurements and
    // the output is not touched.
    if (oldStyle && (ts.tileWidth() != 16 || ts.tileHeight() != 16))
        return toolFail(in, "tiles are " + std::to_string(ts.tileWidth()) + "x" + std::to_string(ts.tileHeight()) +
                                "; old-style files hold 16x16 tiles only");
    const bool saved = oldStyle ? ts.saveOldStyle(out) : ts.save(out);
    if (!saved)
        return toolFail(out, ts.lastError()[0] ? ts.lastError() : "cannot write the tileset");
    return 0;
}

// One tile as R, G, B, A bytes the way the editor shows it: palette index 0
// and alpha below 32 are transparent.
void displayPixel(const CTileset& ts, const uint8_t* source, uint8_t* out)
{
    // Writes four bytes whatever the source depth. An alpha of 31 becomes 0 and 32 stays; the
    // colour bytes are kept either way.
    tilePixelRgba(ts, source, out);
    if (out[3] < 32)
        out[3] = 0;
}

bool writePng(const QImage& image, const std::string& path)
{
    // QSaveFile writes beside the target and replaces it only on commit.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "PNG")) {
        // Drops the partly written data, so an existing file at the target stays as it was.
        file.cancelWriting();
        return false;
    }
    // Data may still fail to reach the disk at this point, so the result of the commit decides
    // success.
    return file.commit();
}

int runExportPng(const std::vector<std::string>& args)
{
    long columns = kDefaultColumns;
    bool columnsGiven = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--columns") {
            if (i + 1 >= args.size() || !parseNumber(args[i + 1], 1, kMaxImageSide, columns))
                return toolUsage(kExportPng);
            columnsGiven = true;
            ++i;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        return toolUsage(kExportPng);
    CTileset ts;
    int exitCode = 0;
    if (!loadTileset(ts, files[0], exitCode))
        return exitCode;
    // Must come before the column count is reduced: zero tiles would give zero columns and a
    // division by zero in the row count.
    if (ts.tileCount() == 0)
        return toolFail(files[0], "the tileset has no tiles to export");
    // Five tiles make a picture five tiles wide instead of one with eleven blank cells. A width
    // given by the user is kept, even when it exceeds the count.
    if (!columnsGiven && ts.tileCount() < columns)
        columns = ts.tileCount();
    const long count = ts.tileCount();
    // Rounds up, so a partly filled last row gets its space: 33 tiles in 16 columns give (33 + 15)
    // / 16 = 3 rows.
    const long rows = (count + columns - 1) / columns;
    const long width = columns * ts.tileWidth();
    const long height = rows * ts.tileHeight();
    // Tested while the sizes are still long, before they are narrowed to int for QImage.
    if (width > kMaxImageSide || height > kMaxImageSide)
        return toolFail(files[0], "the image would be " + std::to_string(width) + "x" + std::to_string(height) +
                                      " pixels; at most " + std::to_string(kMaxImageSide) +
                                      " a side (try --columns)");
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
    if (image.isNull())
        return toolFail(files[1], "out of memory for the image");
    // QImage does not clear its memory, and cells after the last tile are never drawn, so they
    // would show leftover bytes.
    image.fill(Qt::transparent);
    const int tw = ts.tileWidth();
    const int th = ts.tileHeight();
    const size_t depth = ts.bytesPerPixel();
    for (int32_t t = 0; t < ts.tileCount(); ++t) {
        const uint8_t* tile = ts.tilePixels(t);
        // With 16 columns of 16x16 tiles, tile 18 is in column 2 of row 1 and starts at pixel 32,
        // 16.
        const int left = static_cast<int>(t % columns) * tw;
        const int top = static_cast<int>(t / columns) * th;
        for (int y = 0; y < th; ++y) {
            // The image is always 4 bytes a pixel, while the source row below advances by the
            // tileset's own depth.
            uint8_t* line = image.scanLine(top + y) + static_cast<size_t>(left) * 4;
            const uint8_t* source = tile + static_cast<size_t>(y) * tw * depth;
            for (int x = 0; x < tw; ++x)
                displayPixel(ts, source + x * depth, line + x * 4);
        }
    }
    if (!writePng(image, files[1]))
        return toolFail(files[1], "cannot write the PNG file");
    return 0;
}

int runImportPng(const std::vector<std::string>& args)
{
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    bool tileGiven = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--tile") {
            if (i + 1 >= args.size() || !parseTileSize(args[i + 1], tileWidth, tileHeight))
                return toolUsage(kImportPng);
            tileGiven = true;
            ++i;
        } else {
            files.push_back(args[i]);
        }
    }
    // The tile size has no default, because a PNG does not say how it is divided.
    if (files.size() != 2 || !tileGiven)
        return toolUsage(kImportPng);

    // The image is read whole through the same open as every other input,
    // so a pipe or a device named as the image is refused, not waited on.
    files::ReadableFile input = files::openReadable(files[0]);
    if (input.fd < 0)
        return toolFail(files[0], "cannot read the image: " + files::openFailureText(files[0], input));
    std::vector<uint8_t> bytes;
    // The result is kept and the descriptor closed before it is tested, so both outcomes close it.
    const bool read = files::readAll(input, bytes);
    ::close(input.fd);
    if (!read)
        return toolFail(files[0], "cannot read the image");
    // fromRawData does not copy, so bytes must stay alive and unchanged until the reader has
    // finished.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        return toolFail(files[0], "cannot read the image: " + reader.errorString().toStdString());
    // Whatever the PNG held, palette or grey included, each pixel is now R, G, B, A in byte order,
    // which lets whole rows be copied below.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const std::string imageSize = std::to_string(image.width()) + "x" + std::to_string(image.height());
    // Leftover pixels are refused rather than cut off: an image 100 wide with tiles 16 wide leaves
    // 4. An image that passes holds at least one tile, as its sides are not zero.
    if (image.width() % tileWidth != 0 || image.height() % tileHeight != 0)
        return toolFail(files[0], "the image is " + imageSize + " pixels, not a whole number of " +
                                      std::to_string(tileWidth) + "x" + std::to_string(tileHeight) + " tiles");
    const int columns = image.width() / tileWidth;
    const int rows = image.height() / tileHeight;
    CTileset ts;
    // The depth of 4 matches the converted image. Blank cells count as tiles too, so 33 tiles
    // exported in 16 columns come back as 48.
    if (!ts.resetTiles(4, tileWidth, tileHeight, columns * rows))
        return toolFail(files[0], "the image " + imageSize + " holds too many tiles");
    const size_t rowBytes = static_cast<size_t>(tileWidth) * 4;
    for (int t = 0; t < columns * rows; ++t) {
        uint8_t* tile = ts.tilePixels(t);
        // The reverse of the placement in runExportPng. Each tile's rows lie apart in the image
        // but join up in the tile, so they are copied one by one.
        const int left = (t % columns) * tileWidth;
        const int top = (t / columns) * tileHeight;
        for (int y = 0; y < tileHeight; ++y)
            std::memcpy(tile + y * rowBytes, image.constScanLine(top + y) + static_cast<size_t>(left) * 4, rowBytes);
    }
    if (!ts.save(files[1]))
        return toolFail(files[1], ts.lastError()[0] ? ts.lastError() : "cannot write the tileset");
    return 0;
}

}  // namespace
