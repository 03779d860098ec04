// Registered bitmaps, icons and dialog templates, and turning bitmap tables
// into images.
#include "platform/winsys/control_state.h"

#include <QPixmap>

namespace winsys {
namespace {

// Bitmaps and icons have separate identifiers, so the same number may be used in both. The pixels
// are not copied: registered tables must stay in memory as long as they can be looked up.
struct Registry {
    std::vector<std::pair<int32_t, BitmapResource>> bitmaps;
    std::vector<std::pair<int32_t, BitmapResource>> icons;
    std::vector<DialogTemplate> dialogs;
};

Registry& registry()
{
    // Created on first use, so registering works even from static initialisers of other files.
    static Registry r;
    return r;
}

bool validBitmap(const BitmapResource& b)
{
    if (b.width <= 0 || b.height <= 0 || !b.pixels)
        return false;
    // Without a palette the pixels are 32-bit colours; with one they are 8-bit indices, hence at
    // most 256 entries.
    return !b.palette || (b.paletteSize >= 1 && b.paletteSize <= 256);
}

bool putBitmap(std::vector<std::pair<int32_t, BitmapResource>>& table, int32_t id, const BitmapResource& b)
{
    if (!validBitmap(b))
        return false;
    // A known identifier is overwritten in place. An invalid bitmap was refused above and leaves
    // the earlier one registered.
    for (auto& [key, value] : table)
        if (key == id) {
            value = b;
            return true;
        }
    table.emplace_back(id, b);
    return true;
}

}  // namespace

bool registerBitmap(int32_t id, const BitmapResource& bitmap)
{
    return putBitmap(registry().bitmaps, id, bitmap);
}

bool registerIcon(int32_t id, const BitmapResource& icon)
{
    return putBitmap(registry().icons, id, icon);
}

bool registerDialog(const DialogTemplate& dialog)
{
    // A dialog without controls may have a null control table.
    if (!dialog.name || !*dialog.name || dialog.controlCount < 0 || (dialog.controlCount > 0 && !dialog.controls))
        return false;
    // Names are compared without regard to case, so "About" replaces "ABOUT" and keeps its index
    // for dialogAt.
    for (DialogTemplate& t : registry().dialogs)
        if (qstricmp(t.name, dialog.name) == 0) {
            t = dialog;
            return true;
        }
    registry().dialogs.push_back(dialog);
    return true;
}

const DialogTemplate* findDialog(const char* name)
{
    if (!name)
        return nullptr;
    // The result points into the registry's vector. Registering another dialog can move the
    // entries, so don't keep the pointer across registerDialog.
    for (const DialogTemplate& t : registry().dialogs)
        if (qstricmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

int32_t dialogCount()
{
    return static_cast<int32_t>(registry().dialogs.size());
}

const DialogTemplate* dialogAt(int32_t index)
{
    if (index < 0 || index >= dialogCount())
        return nullptr;
    return &registry().dialogs[static_cast<size_t>(index)];
}

const BitmapResource* findBitmap(int32_t id)
{
    for (const auto& [key, value] : registry().bitmaps)
        if (key == id)
            return &value;
    return nullptr;
}

const BitmapResource* findIcon(int32_t id)
{
    for (const auto& [key, value] : registry().icons)
        if (key == id)
            return &value;
    return nullptr;
}

QImage bitmapImage(const BitmapResource& b)
{
    QImage image(b.width, b.height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < b.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < b.width; ++x) {
            // Rows are packed without padding: with width 10, x 3 and y 2 give index 23. The
            // product is formed in size_t so large bitmaps don't overflow int32_t.
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x);
            if (b.palette) {
                const uint8_t index = static_cast<const uint8_t*>(b.pixels)[i];
                // Indices past the palette show as black rather than reading past it.
                row[x] = 0xFF000000u | (index < b.paletteSize ? (b.palette[index] & 0xFFFFFF) : 0);
            } else {
                row[x] = static_cast<const uint32_t*>(b.pixels)[i];
            }
        }
    }
    return image;
}

std::vector<QPixmap> cutStrip(const BitmapResource& bitmap, int32_t count, int32_t width, int32_t height)
{
    std::vector<QPixmap> images;
    if (count <= 0 || width <= 0 || height <= 0)
        return images;
    const QImage strip = bitmapImage(bitmap);
    // Only whole images are cut, so the result can be shorter than count: a strip 70 wide with
    // width 16 and count 5 gives 4, since the fifth would end at 80.
    for (int32_t i = 0; i < count && (i + 1) * width <= strip.width(); ++i)
        images.push_back(QPixmap::fromImage(strip.copy(i * width, 0, width, std::min(height, strip.height()))));
    return images;
}

}  // namespace winsys
