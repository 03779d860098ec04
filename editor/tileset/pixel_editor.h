// The tile editor: a modal dialog that edits one tile of the tileset pixel by
// pixel on a private copy, written back only on "Update tile" or
// "&Update TIX and Exit". It draws straight into its window through the
// driver.
#pragma once

#include "editor/dialogs/modal_dialog.h"
#include "editor/render/gfx_image.h"
#include "editor/tileset/tile_buffer.h"
#include "platform/winsys/types.h"

#include <cstdint>
#include <deque>

class CTileset;

class CPixelEditor : public CModalDialog {
public:
    static constexpr int32_t kUndoDepth = 10;
    static constexpr winsys::Rect kViewRect{10, 20, 430, 430};
    static constexpr winsys::Rect kPickerRect{497, 20, 625, 148};
    static constexpr winsys::Rect kLeftSwatchRect{555, 158, 585, 188};
    static constexpr winsys::Rect kRightSwatchRect{595, 158, 625, 188};
    static constexpr int32_t kPickerSize = 256;
    // See-through pixels are shown over squares of these two greys (0xRRGGBB).
    static constexpr uint32_t kCheckerLight = 0xC8C8C8;
    static constexpr uint32_t kCheckerDark = 0x787878;

    CPixelEditor() = default;
    ~CPixelEditor() override = default;

    // Edits tile `index` of the tileset in the "PixmendDlg" dialog until it
    // closes. Returns the dialog's end result; -1 without running for an
    // index the tileset does not have.
    int64_t run(winsys::Hinstance instance, winsys::Hwnd owner, CTileset& tileset, int32_t index);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    // Only remembers the window; the dialog sets up nothing of its own.
    bool onInitDialog(winsys::Hwnd window) override;

    // Switches to tile i (wrapping at both ends) with a fresh history.
    void gotoTile(int32_t i);
    // The working copy differs from the tile in the tileset: closing or
    // moving to another tile would drop the edits.
    bool hasUnwrittenEdits() const;
    void pushUndo();
    void pushRedo();
    void undo();
    void redo();
    // The 256 x 256 colour picker image for the current brightness and alpha.
    void buildPicker();
    // Each component times b / 128, at most 255; the alpha setting as alpha.
    uint32_t brighten(int32_t b, uint32_t colour) const;
    static uint32_t withAlpha(int32_t a, uint32_t colour);
    // Every mouse move, press and release in the client area.
    void onMouse(int32_t x, int32_t y, uint32_t keyFlags);
    // x, y relative to the view rectangle; beyond it only while a stroke is
    // going, to join the last pixel to the tile's edge.
    void paintOrPick(int32_t x, int32_t y, uint32_t keyFlags, uint32_t& colour);
    // x, y relative to the picker rectangle.
    void pickFromPicker(int32_t x, int32_t y, uint32_t& colour) const;

    // State, for the window's drawing and for tests.
    bool paletteMode() const { return work_.bytesPerPixel() == 1; }
    int32_t tileIndex() const { return index_; }
    const CTileBuffer& work() const { return work_; }
    CTileBuffer& work() { return work_; }
    uint32_t leftColour() const { return leftColour_; }
    uint32_t rightColour() const { return rightColour_; }
    void setLeftColour(uint32_t c) { leftColour_ = c; }
    void setRightColour(uint32_t c) { rightColour_ = c; }
    int32_t brightness() const { return brightness_; }
    int32_t alpha() const { return alpha_; }
    void setBrightness(int32_t b) { brightness_ = b; }
    void setAlpha(int32_t a) { alpha_ = a; }
    size_t undoDepth() const { return undoStack_.size(); }
    size_t redoDepth() const { return redoStack_.size(); }
    winsys::Rect previewRect() const;
    // The pixel as it is shown (0xAABBGGRR, opaque): a see-through pixel
    // (alpha 0) as the checkerboard square, `dark` or light. Palette index 0
    // is see-through when it is black, as the map's colour key makes it.
    uint32_t shownOver(uint32_t pixel, bool dark) const;
    winsys::Hwnd window() const { return window_; }
    // The dialog was told to end; its loop closes it after the current message.
    bool ended() const { return ended_; }

private:
    void refreshView();
    void refreshThumb(CGfxImage& thumb);
    void refreshCounter();
    // The working copy drawn over a checkerboard, each tile pixel `scale`
    // image pixels wide and a square of the board `square` image pixels.
    void composeWork(CGfxImage& image, int32_t scale, int32_t square) const;
    void fillSwatch(CGfxImage& swatch, uint32_t colour) const;
    void makeSwatches();
    void runCommand(uint32_t command);
    // Before edits that were not written back are dropped: asks "Save changes
    // to tile N?"; Yes writes the tile back as "Update tile" does. True when
    // the caller may go on.
    bool askToWriteBack();
    void onScroll(winsys::Hwnd control, uint16_t request, uint16_t position);
    void paint();
    void blitInto(const CGfxImage& image, const winsys::Rect& r) const;

    CTileset* tileset_ = nullptr;
    int32_t index_ = 0;
    winsys::Hwnd window_ = nullptr;
    CTileBuffer work_;
    std::deque<CTileBuffer> undoStack_;
    std::deque<CTileBuffer> redoStack_;
    CGfxImage view_;
    CGfxImage preview_;
    winsys::Haccel keys_ = nullptr;
    CGfxImage picker_;
    CGfxImage leftSwatch_;
    CGfxImage rightSwatch_;
    CGfxImage undoThumb_;
    CGfxImage redoThumb_;
    int32_t brightness_ = 255;
    int32_t alpha_ = 255;
    uint32_t leftColour_ = 0;
    uint32_t rightColour_ = 0;
    bool ended_ = false;
    // The tile pixel (inside the tile or not) that the stroke of the button
    // held reached with its last message.
    bool strokeGoing_ = false;
    winsys::Point strokePixel_{};

    // The buttons as of the previous mouse message, program-wide.
    static bool leftWasDown_;
    static bool rightWasDown_;
};
