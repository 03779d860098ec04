// Captures a rectangle of an X display's root window into an RGB PNG, for the
// end-to-end test's screenshots and pixel checks.
//     tiles_xshot X Y WIDTH HEIGHT OUT.png        (uses $DISPLAY)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads the rectangle from the X server, turns its pixels into rows of RGB bytes, compresses them
// with zlib and writes a PNG of three chunks. Everything is built in memory, and the output file
// is opened only once the image is complete. The exit code is 2 for bad arguments and 1 when the
// display, the compression or the file fails. PNG stores its numbers with the high byte first,
// which is the order put32 writes.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers type and data, so those two are joined in
// body first. type must have four characters.
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Counts the zero bits below the mask: 0xFF00 gives 8. An empty mask gives 0; without the first
// test the loop would never end.
int shiftOf(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: tiles_xshot X Y WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    int w = std::atoi(argv[3]);
    int h = std::atoi(argv[4]);
    // The upper limit keeps raw to about 201 MB, well within a chunk's 32-bit length.
    if (w < 1 || h < 1 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "tiles_xshot: bad size %dx%d\n", w, h);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tiles_xshot: cannot open the display\n");
        return 1;
    }
    // A window partly off the screen is captured up to the screen's edge.
    const int screen = DefaultScreen(display);
    if (x >= 0 && y >= 0) {
        // On a screen 1024 wide, x 1000 cuts a width of 300 to 24. A start beyond the edge leaves
        // less than 1, which is refused below.
        w = std::min(w, DisplayWidth(display, screen) - x);
        h = std::min(h, DisplayHeight(display, screen) - y);
    }
    // The size is tested before the casts, which would turn a negative value into a huge one.
    XImage* image = w < 1 || h < 1 ? nullptr : XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "tiles_xshot: cannot read %dx%d at %d,%d\n", w, h, x, y);
        XCloseDisplay(display);
        return 1;
    }
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
    std::vector<uint8_t> raw;
    // Each row is a filter byte and three bytes a pixel: 2 x 2 pixels take 14 bytes.
    raw.reserve(static_cast<size_t>(h) * (static_cast<size_t>(w) * 3 + 1));
    for (int row = 0; row < h; ++row) {
        raw.push_back(0);   // no filter
        for (int col = 0; col < w; ++col) {
            // XGetPixel takes care of the image's byte order and pixel size; the masks then pick
            // out the channels.
            const unsigned long p = XGetPixel(image, col, row);
            raw.push_back(static_cast<uint8_t>((p & image->red_mask) >> rs));
            raw.push_back(static_cast<uint8_t>((p & image->green_mask) >> gs));
            raw.push_back(static_cast<uint8_t>((p & image->blue_mask) >> bs));
        }
    }
    // All pixels are in raw by now, so the error returns further down have nothing of X to
    // release.
    XDestroyImage(image);
    XCloseDisplay(display);

    // packedSize goes in as the buffer's capacity and comes back as the length used, hence the
    // resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        std::fprintf(stderr, "tiles_xshot: compression failed\n");
        return 1;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    // The size after clipping, which must match the rows in raw.
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8-bit RGB
    // IHDR has to come first and IEND last.
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    FILE* out = std::fopen(argv[5], "wb");
    // fclose is checked as well, because buffered bytes may fail to reach the disk only then.
    if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "tiles_xshot: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
