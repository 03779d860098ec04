/*
 * Edits one tile at a time on a private copy, work_, and changes the tileset only when a command
 * pastes that copy back. run() copies the tile, prepares the images and holds a modal dialog,
 * while msgHandler() turns mouse, scroll and command messages into changes of work_ or of the two
 * chosen colours. New pixels become visible in two steps: refreshView() rebuilds the enlarged view
 * and the preview, then a posted WM_PAINT lets paint() draw them. Undo and redo keep whole copies
 * of the tile. Moving to another tile or closing first passes askToWriteBack().
 */
#include "editor/tileset/pixel_editor.h"

#include "editor/core/format_text.h"
#include "editor/map/cell_line.h"
#include "editor/render/gfx_api.h"
#include "editor/resources/tileset_resource_ids.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/window_class.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace winsys;

// Button state at the last mouse message, shared by all editor objects. run() and gotoTile() clear
// it; a stale true would make the next press look like a held button, and it would get no undo
// step.
bool CPixelEditor::leftWasDown_ = false;
bool CPixelEditor::rightWasDown_ = false;

namespace {

// The right and bottom edges lie outside, so a rectangle from 0 to 256 takes 255 but not 256, and
// scaled positions stay below the tile's size.
bool inside(const Rect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Rounds towards minus infinity, so a point left of or above the view lies
// outside the tile rather than on its first column or row.
int32_t floorDiv(int64_t a, int64_t b)
{
    // C++ division cuts towards zero: -48 / 256 gives 0, and as 0 * 256 is greater than -48 the
    // result is lowered to -1. An exact -256 / 256 stays -1. This holds for a positive b only.
    const int64_t q = a / b;
    return static_cast<int32_t>(q * b > a ? q - 1 : q);
}

// A colour keeps red in its lowest byte, then green, blue and alpha, so 0xFF0000FF is opaque red.
uint32_t red(uint32_t c) { return c & 0xFF; }
uint32_t green(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t blue(uint32_t c) { return (c >> 16) & 0xFF; }
uint32_t alphaOf(uint32_t c) { return c >> 24; }

// Each part must be 255 at most, or it spills into the next channel; callers clamp or mask
// beforehand.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

}  // namespace

// 128 leaves a colour as it is, 64 halves it and 255 nearly doubles it: 100 becomes 100 * 255 /
// 128 = 199, while 200 would become 398 and stops at 255. The alpha of the argument is ignored;
// the result takes the alpha slider's value.
uint32_t CPixelEditor::brighten(int32_t b, uint32_t colour) const
{
    const auto scale = [b](uint32_t component) {
        return static_cast<uint32_t>(std::min<int64_t>(255, int64_t{component} * b / 128));
    };
    return rgba(scale(red(colour)), scale(green(colour)), scale(blue(colour)), static_cast<uint32_t>(alpha_) & 0xFF);
}

// Turns a stored pixel into the opaque colour to draw, where dark picks the checkerboard square
// behind it. In palette mode the pixel is an index, otherwise a full colour.
uint32_t CPixelEditor::shownOver(uint32_t pixel, bool dark) const
{
    const uint32_t board = dark ? kCheckerDark : kCheckerLight;
    uint32_t colour = pixel;
    if (paletteMode()) {
        // Palette entries are three bytes of six bits each, so 63 becomes 252. Index 0 counts as
        // see-through only while its entry is black; given another colour, it is drawn like the
        // rest.
        const uint8_t* p = work_.palette().data() + (pixel & 0xFF) * 3;
        const uint32_t r = (p[0] & 63u) * 4, g = (p[1] & 63u) * 4, b = (p[2] & 63u) * 4;
        const bool seeThrough = (pixel & 0xFF) == 0 && r == 0 && g == 0 && b == 0;
        colour = rgba(r, g, b, seeThrough ? 0 : 255);
    }
    // Only the fully see-through show the board; any other alpha shows the
    // colour itself, as the swatches always have.
    if (alphaOf(colour) != 0)
        return colour | 0xFF000000u;
    // The board constants hold red in bits 16-23, the reverse of a pixel, so red and blue change
    // places here.
    return rgba((board >> 16) & 0xFF, (board >> 8) & 0xFF, board & 0xFF, 255);
}

// scale is the number of image pixels per tile pixel, square the side of a board square in image
// pixels. With scale 2 and square 1, image column 5 of row 0 shows tile column 2 over a dark
// square. An empty tile leaves the image as it was.
void CPixelEditor::composeWork(CGfxImage& image, int32_t scale, int32_t square) const
{
    const int32_t w = work_.width() * scale;
    const int32_t h = work_.height() * scale;
    if (w < 1 || h < 1)
        return;
    std::vector<uint32_t> shown(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            shown[static_cast<size_t>(y) * w + x] =
                shownOver(work_.getPixel(x / scale, y / scale), ((x / square + y / square) & 1) != 0);
    image.setPixels(shown.data(), nullptr, w, h);
}

// In palette mode colour must be an index, as shownOver() looks it up. The board squares are two
// pixels wide, so a see-through colour is recognisable even at this size.
void CPixelEditor::fillSwatch(CGfxImage& swatch, uint32_t colour) const
{
    constexpr int32_t kSize = 8;
    uint32_t shown[kSize * kSize];
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            shown[y * kSize + x] = shownOver(colour, ((x / 2 + y / 2) & 1) != 0);
    swatch.setPixels(shown, nullptr, kSize, kSize);
}

uint32_t CPixelEditor::withAlpha(int32_t a, uint32_t colour)
{
    return (static_cast<uint32_t>(a) << 24) | (colour & 0xFFFFFF);
}

// In window pixels, centred to fall within the template's "Preview:" frame. That frame's middle is
// 322.5 dialog units across, about 483 pixels at six pixels per four units, so moving the frame
// means changing the centre here.
Rect CPixelEditor::previewRect() const
{
    const int32_t w = work_.width();
    const int32_t h = work_.height();
    return {483 - w / 2, 400 - h / 2, 484 + w / 2, 400 + h / 2};
}

// Returns -1 without opening a window when the index is out of range or the tile has no pixels,
// otherwise the dialog's result, which is 0 after a normal close. The tileset is only pointed to
// and must outlive the call.
int64_t CPixelEditor::run(Hinstance instance, Hwnd owner, CTileset& tileset, int32_t index)
{
    if (index < 0 || index >= tileset.tileCount() || !std::as_const(tileset).tilePixels(index))
        return -1;
    tileset_ = &tileset;
    index_ = index;
    undoStack_.clear();
    redoStack_.clear();
    // From here on edits touch the copy alone, so closing without saving needs no restoring.
    tileset.copyTile(work_, index);
    if (work_.empty())
        return -1;
    if (paletteMode()) {
        // In palette mode the colours are indices: 1 for the left button and 0, the possibly
        // see-through one, for the right.
        leftColour_ = 1;
        rightColour_ = 0;
    } else {
        leftColour_ = rightColour_ = rgba(0, 0, 0, 255);
    }
    brightness_ = alpha_ = 255;
    ended_ = false;
    leftWasDown_ = rightWasDown_ = false;
    strokeGoing_ = false;
    keys_ = loadAccelerators(instance, tileset_ids::kPixelEditorAccelerators);

    // The images must exist before runModal(), since the dialog's first WM_PAINT already draws
    // them.
    refreshView();
    makeSwatches();
    undoThumb_.create(work_.width(), work_.height());
    undoThumb_.fill(0);
    redoThumb_.create(work_.width(), work_.height());
    redoThumb_.fill(0);
    buildPicker();

    const int64_t result = runModal(instance, tileset_ids::kPixelEditorTemplate, owner);
    // The window is gone once runModal() returns, and refreshCounter() and onMouse() take a null
    // window_ to mean that there is nothing to update. The key table is released only now because
    // the dialog used it until its end.
    window_ = nullptr;
    destroyAcceleratorTable(keys_);
    keys_ = nullptr;
    view_.free();
    preview_.free();
    picker_.free();
    leftSwatch_.free();
    rightSwatch_.free();
    return result;
}

// Must follow a change of work_; until then a repaint still shows the old pixels.
void CPixelEditor::refreshView()
{
    // Two squares of the board across each tile pixel in the enlarged view;
    // squares of two pixels in the one-to-one preview.
    composeWork(view_, 2, 1);
    composeWork(preview_, 1, 2);
}

void CPixelEditor::refreshThumb(CGfxImage& thumb)
{
    composeWork(thumb, 1, 2);
}

// Shows the zero-based index, the same number askToWriteBack() names: the first of 300 tiles reads
// "Tile 0 of 300".
void CPixelEditor::refreshCounter()
{
    if (window_ && tileset_)
        setDlgItemText(window_, tileset_ids::kTileCounterText,
                       formatText("Tile %i of %i", static_cast<int>(index_), static_cast<int>(tileset_->tileCount())));
}

void CPixelEditor::makeSwatches()
{
    leftSwatch_.makeShade(8, 8);
    rightSwatch_.makeShade(8, 8);
}

// In palette mode the square is a grid of 16 by 16 entries: x = 40, y = 20 falls on entry 1 * 16 +
// 2 = 18. Otherwise red grows to the right, green downwards, and blue fades as red grows.
// kPickerSize may be 256 at most, or the entry would leave the palette and 255 - x would wrap
// round. pickFromPicker() repeats these formulas and must stay in step.
void CPixelEditor::buildPicker()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kPickerSize) * kPickerSize);
    for (uint32_t y = 0; y < kPickerSize; ++y)
        for (uint32_t x = 0; x < kPickerSize; ++x) {
            uint32_t colour = 0;
            if (paletteMode()) {
                const uint32_t entry = (y / 16) * 16 + x / 16;
                const uint8_t* p = work_.palette().data() + entry * 3;
                colour = rgba((p[0] & 63u) * 4, (p[1] & 63u) * 4, (p[2] & 63u) * 4, 255);
            } else {
                colour = brighten(brightness_, rgba(x, y, 255 - x, 0));
            }
            pixels[y * kPickerSize + x] = colour;
        }
    picker_.setPixels(pixels.data(), nullptr, kPickerSize, kPickerSize);
}

// Call it before changing work_, as it stores the state to come back to. A press that only picks a
// colour leaves the tile equal to the last step, and the comparison keeps it from adding a second
// copy.
void CPixelEditor::pushUndo()
{
    if (!undoStack_.empty() && undoStack_.back().samePixels(work_))
        return;
    undoStack_.push_back(work_);
    // The newest step is at the back, so a full history loses its oldest one.
    while (undoStack_.size() > static_cast<size_t>(kUndoDepth))
        undoStack_.pop_front();
    refreshThumb(undoThumb_);
}

void CPixelEditor::pushRedo()
{
    if (!redoStack_.empty() && redoStack_.back().samePixels(work_))
        return;
    redoStack_.push_back(work_);
    refreshThumb(redoThumb_);
}

// The current tile goes to the redo history before work_ is overwritten; afterwards it would be
// lost. redo() does the same the other way round.
void CPixelEditor::undo()
{
    if (undoStack_.empty())
        return;
    pushRedo();
    work_ = undoStack_.back();
    undoStack_.pop_back();
    refreshThumb(undoThumb_);
}

void CPixelEditor::redo()
{
    if (redoStack_.empty())
        return;
    pushUndo();
    work_ = redoStack_.back();
    redoStack_.pop_back();
    refreshThumb(redoThumb_);
}

// Wraps at both ends: with 300 tiles, 300 leads to 0 and -1 to 299. Unwritten edits are dropped,
// so callers ask through askToWriteBack() first.
void CPixelEditor::gotoTile(int32_t i)
{
    const int32_t count = tileset_ ? tileset_->tileCount() : 0;
    if (count < 1)
        return;
    if (i >= count)
        i = 0;
    if (i < 0)
        i = count - 1;
    // A tile of another size or depth cannot come from this tileset, but the
    // working copy is only replaced by a complete tile.
    CTileBuffer next;
    tileset_->copyTile(next, i);
    if (next.empty())
        return;
    index_ = i;
    // The histories hold pixels of the tile being left; an undo after the move would put them into
    // the new one.
    undoStack_.clear();
    redoStack_.clear();
    work_ = next;
    leftWasDown_ = rightWasDown_ = false;
    refreshView();
    makeSwatches();
    buildPicker();
    refreshCounter();
}

// Compares the pixels instead of keeping a flag, so a tile undone to its stored state, or just
// written back, raises no question. The size is checked before memcmp() so that it cannot read
// past the shorter tile.
bool CPixelEditor::hasUnwrittenEdits() const
{
    if (!tileset_ || work_.empty())
        return false;
    // The const tileset reads without counting as a change of the tile.
    const CTileset& tiles = std::as_const(*tileset_);
    const uint8_t* tile = tiles.tilePixels(index_);
    return !tile || tiles.tileBytes() != work_.byteCount() ||
           std::memcmp(tile, work_.pixels(), work_.byteCount()) != 0;
}

// True means the caller may leave the tile: nothing differed, or the user answered Yes, which
// writes first, or No. Cancel gives false, and the caller must then stay.
bool CPixelEditor::askToWriteBack()
{
    if (!hasUnwrittenEdits())
        return true;
    const std::string question = "Save changes to tile " + std::to_string(index_) + "?";
    switch (messageBox(window_, question.c_str(), "Pixmend v1.0.3", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: runCommand(tileset_ids::kCmdUpdateTile); return true;
    case IDNO: return true;
    default: return false;
    }
}

// Moves, presses and releases all come here; a press is recognised by comparing the button flags
// with those of the previous message.
void CPixelEditor::onMouse(int32_t x, int32_t y, uint32_t keyFlags)
{
    const bool leftDown = (keyFlags & MK_LBUTTON) != 0;
    const bool rightDown = (keyFlags & MK_RBUTTON) != 0;
    // Every press starts a stroke: the same pixel is skipped only within one.
    if (leftDown && !leftWasDown_) {
        pushUndo();
        strokeGoing_ = false;
    }
    if (rightDown && !rightWasDown_) {
        pushUndo();   // a duplicate when both went down together, and skipped as one
        strokeGoing_ = false;
    }
    leftWasDown_ = leftDown;
    rightWasDown_ = rightDown;

    // A stroke begins in the view; once going it follows the pointer out of
    // the view and back, painting the part of each line inside the tile.
    if (leftDown != rightDown && (strokeGoing_ || inside(kViewRect, x, y)))
        paintOrPick(x - kViewRect.left, y - kViewRect.top, keyFlags, leftDown ? leftColour_ : rightColour_);
    else if (leftDown == rightDown)
        strokeGoing_ = false;
    // Not limited to one button: with both held, both colours take the value under the pointer.
    if (inside(kPickerRect, x, y)) {
        if (leftDown)
            pickFromPicker(x - kPickerRect.left, y - kPickerRect.top, leftColour_);
        if (rightDown)
            pickFromPicker(x - kPickerRect.left, y - kPickerRect.top, rightColour_);
    }
    // A click on a swatch gives that colour the alpha slider's current value and keeps its red,
    // green and blue. Palette indices have no alpha to set.
    if (!paletteMode()) {
        if (inside(kLeftSwatchRect, x, y) && leftDown)
            leftColour_ = withAlpha(alpha_, leftColour_);
        else if (inside(kRightSwatchRect, x, y) && rightDown)
            rightColour_ = withAlpha(alpha_, rightColour_);
    }
    if (window_)
        postMessage(window_, WM_PAINT, 0, 0);
}

// x and y count from the view's corner and may be negative or beyond it during a stroke. colour
// refers to the chosen colour of the pressed button, so a pick with Shift writes straight into it.
void CPixelEditor::paintOrPick(int32_t x, int32_t y, uint32_t keyFlags, uint32_t& colour)
{
    const int32_t column = floorDiv(int64_t{x} * work_.width(), kViewRect.width());
    const int32_t row = floorDiv(int64_t{y} * work_.height(), kViewRect.height());
    const bool onTile = column >= 0 && row >= 0 && column < work_.width() && row < work_.height();
    if (keyFlags & MK_SHIFT) {
        // A pick ends the line: painting goes on from where it starts again.
        strokeGoing_ = false;
        if (onTile) {
            const uint32_t value = work_.getPixel(column, row);
            colour = paletteMode() ? (value & 0xFF) : value;
        }
        return;
    }
    // Several mouse messages can fall on one enlarged pixel; repeating it would only rebuild the
    // images again.
    if (strokeGoing_ && strokePixel_.x == column && strokePixel_.y == row)
        return;
    if (strokeGoing_) {
        // Every pixel between the last message's and this one, as the
        // messages of a fast movement lie far apart; the first has its colour.
        bool first = true;
        // The line may run over points off the tile, as the pointer can have left the view since
        // the last message.
        walkCellLine(strokePixel_.x, strokePixel_.y, column, row, [&](int32_t px, int32_t py) {
            if (!first)
                work_.setPixel(px, py, colour);
            first = false;
        });
    } else {
        work_.setPixel(column, row, colour);
    }
    strokeGoing_ = true;
    strokePixel_ = {column, row};
    refreshView();
}

// Scales the point from the size on screen to the picker image, then computes the colour as
// buildPicker() does, so the user gets the shade shown. The true-colour result also takes the
// alpha slider's value.
void CPixelEditor::pickFromPicker(int32_t x, int32_t y, uint32_t& colour) const
{
    const int32_t xs = x * kPickerSize / kPickerRect.width();
    const int32_t ys = y * kPickerSize / kPickerRect.height();
    if (paletteMode()) {
        colour = static_cast<uint32_t>(std::clamp((ys / 16) * 16 + xs / 16, 0, 255));
        return;
    }
    const uint32_t raw = rgba(static_cast<uint32_t>(xs) & 0xFF, static_cast<uint32_t>(ys) & 0xFF,
                              static_cast<uint32_t>(255 - xs) & 0xFF, 0);
    colour = withAlpha(alpha_, brighten(brightness_, raw));
}

// Menu items, keys and buttons all end here. Commands that leave the switch by break get a rebuilt
// view and a repaint; writing the tile back returns early, since work_ does not change.
void CPixelEditor::runCommand(uint32_t command)
{
    switch (command) {
    case tileset_ids::kCmdPreviousTile:
        // The question comes before the move because gotoTile() replaces work_; Cancel leaves tile
        // and edits in place.
        if (askToWriteBack())
            gotoTile(index_ - 1);
        break;
    case tileset_ids::kCmdNextTile:
        if (askToWriteBack())
            gotoTile(index_ + 1);
        break;
    case tileset_ids::kCmdRotate: work_.rotate(); break;
    case tileset_ids::kCmdFlip: work_.flip(); break;
    case tileset_ids::kCmdMirror: work_.mirror(); break;
    case tileset_ids::kCmdNoise: break;
    case tileset_ids::kCmdClear: work_.fillRect(0, 0, work_.width(), work_.height(), rightColour_); break;
    case tileset_ids::kCmdUndo: undo(); break;
    case tileset_ids::kCmdRedo: redo(); break;
    case tileset_ids::kCmdUpdateTile:
        // The tileset refuses a tile whose index, size or depth it does not have.
        tileset_->pasteTile(work_, index_);
        return;
    case tileset_ids::kCmdUpdateAndExit:
        // Pasting before the close is posted means that, once the tileset has taken the tile,
        // WM_CLOSE finds no difference and asks nothing.
        tileset_->pasteTile(work_, index_);
        postMessage(window_, WM_CLOSE, 0, 0);
        break;
    case tileset_ids::kCmdExit: postMessage(window_, WM_CLOSE, 0, 0); break;
    // Escape closes the editor as its close box does, asking first.
    case IDCANCEL: postMessage(window_, WM_CLOSE, 0, 0); break;
    default: break;
    }
    refreshView();
    postMessage(window_, WM_PAINT, 0, 0);
}

// Both sliders share this code; the control's id selects the value and its readout, and other
// scroll bars are ignored. Values stay within 0 to 255.
void CPixelEditor::onScroll(Hwnd control, uint16_t request, uint16_t position)
{
    const int32_t id = getControlId(control);
    int32_t* value = nullptr;
    int32_t readout = 0;
    if (id == tileset_ids::kBrightnessScroll) {
        value = &brightness_;
        readout = tileset_ids::kBrightnessText;
    } else if (id == tileset_ids::kAlphaScroll) {
        value = &alpha_;
        readout = tileset_ids::kAlphaText;
    } else {
        return;
    }
    int32_t& v = *value;
    switch (request) {
    case SB_LINEUP: if (v > 0) --v; break;
    case SB_LINEDOWN: if (v < 255) ++v; break;
    case SB_PAGEUP: v = std::max(0, v - 10); break;
    case SB_PAGEDOWN: v = std::min(255, v + 10); break;
    case SB_THUMBPOSITION:
    // The position arrives as an unsigned 16-bit number, so only the upper limit needs a check.
    case SB_THUMBTRACK: v = std::min<int32_t>(position, 255); break;
    case SB_TOP: v = 0; break;
    case SB_BOTTOM: v = 255; break;
    default: break;
    }
    if (paletteMode()) {
        setDlgItemText(window_, readout, "");
    } else {
        ScrollInfo info;
        info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.min = 0;
        info.max = 255;
        // A page of 1 lets the thumb reach 255; the highest position is max - page + 1.
        info.page = 1;
        info.pos = v;
        setScrollInfo(control, SB_CTL, info, true);
        setDlgItemText(window_, readout, formatText("%i", v));
        // The picker shows its colours at the current brightness, so it is rebuilt. Colours
        // already chosen stay as they are.
        buildPicker();
    }
    postMessage(window_, WM_PAINT, 0, 0);
}

void CPixelEditor::blitInto(const CGfxImage& image, const Rect& r) const
{
    image.directBlit(r.left, r.top, r.width(), r.height(), false);
}

// The target window and clip area must be set before the first blit. The picker is drawn before
// the markers, which lie on top of it.
void CPixelEditor::paint()
{
    gfx.gfxSetWnd(window_);
    gfx.gfxClipWnd(0, 0, 640, 480);
    blitInto(picker_, kPickerRect);
    if (paletteMode()) {
        // Entries appear as cells of 8 pixels, and the 10-pixel marker stands out by one on each
        // side. Index 18 is column 2, row 1, so its marker starts 15 pixels right of and 7 below
        // the picker's corner.
        const auto marker = [this](const CGfxImage& swatch, uint32_t index) {
            index &= 0xFF;
            swatch.directBlit(kPickerRect.left + static_cast<int32_t>(index % 16) * 8 - 1,
                              kPickerRect.top + static_cast<int32_t>(index / 16) * 8 - 1, 10, 10, false);
        };
        fillSwatch(leftSwatch_, leftColour_ & 0xFF);
        marker(leftSwatch_, leftColour_);
        // Drawn after the left marker, so it covers that one when both buttons hold the same
        // index.
        fillSwatch(rightSwatch_, rightColour_ & 0xFF);
        marker(rightSwatch_, rightColour_);
    } else {
        fillSwatch(leftSwatch_, leftColour_);
        fillSwatch(rightSwatch_, rightColour_);
    }
    blitInto(leftSwatch_, kLeftSwatchRect);
    blitInto(rightSwatch_, kRightSwatchRect);
    if (paletteMode())
        setDlgItemText(window_, tileset_ids::kColourText,
                       formatText("Index: %i  |  Index: %i", static_cast<int>(leftColour_ & 0xFF),
                                  static_cast<int>(rightColour_ & 0xFF)));
    else
        setDlgItemText(window_, tileset_ids::kColourText,
                       formatText("(%i, %i, %i, %i)  |  (%i, %i, %i, %i)", static_cast<int>(red(leftColour_)),
                                  static_cast<int>(green(leftColour_)), static_cast<int>(blue(leftColour_)),
                                  static_cast<int>(alphaOf(leftColour_)), static_cast<int>(red(rightColour_)),
                                  static_cast<int>(green(rightColour_)), static_cast<int>(blue(rightColour_)),
                                  static_cast<int>(alphaOf(rightColour_))));
    blitInto(view_, kViewRect);
    blitInto(preview_, previewRect());
    undoThumb_.directBlit(595, 298, work_.width(), work_.height(), false);
    redoThumb_.directBlit(555, 298, work_.width(), work_.height(), false);
}

// The key table and the counter both need the window, so they wait for this call instead of being
// set in run().
bool CPixelEditor::onInitDialog(Hwnd window)
{
    window_ = window;
    setDialogAccelerators(window, keys_);
    refreshCounter();
    return true;
}

int32_t CPixelEditor::msgHandler(Hwnd window, uint32_t message, WParam wParam, LParam lParam)
{
    window_ = window;
    switch (message) {
    case WM_PAINT: {
        PaintInfo info;
        beginPaint(window, info);
        paint();
        endPaint(window, info);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // The words are read as signed, so a pointer one pixel left of the window gives -1 and not
        // 65535; a stroke that leaves the window depends on it.
        onMouse(static_cast<int16_t>(loWord(static_cast<uint64_t>(lParam))),
                static_cast<int16_t>(hiWord(static_cast<uint64_t>(lParam))), loWord(wParam));
        return 0;
    case WM_COMMAND:
        runCommand(loWord(wParam));
        return 0;
    case WM_VSCROLL:
        onScroll(reinterpret_cast<Hwnd>(lParam), loWord(wParam), hiWord(wParam));
        return 0;
    case WM_CLOSE:
        // ended_ is tested first, so a second WM_CLOSE still in the queue neither asks again nor
        // ends the dialog twice. On Cancel it stays false and a later close asks anew.
        if (!ended_ && askToWriteBack()) {
            ended_ = true;
            endDialog(window, 0);
        }
        // Handled: left to the dialog manager, closing would also arrive as a
        // cancel command.
        return 1;
    default:
        return 0;
    }
}
