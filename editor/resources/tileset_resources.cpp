/*
 * Describes the windows, menus and keys of the tile selector and the tile editor as constant
 * tables and hands them to the window system. Menu items, buttons and accelerator rows refer to
 * one shared set of command numbers, so Flip reaches the tile editor as the same command from its
 * menu and from its button. The editor's template names its menu by number, while its key table is
 * loaded separately by CPixelEditor::run().
 */
#include "editor/resources/tileset_resources.h"

#include "editor/resources/tileset_resource_ids.h"
#include "platform/winsys/resources.h"
#include "platform/winsys/window_class.h"

#include <iterator>

namespace {

using winsys::ControlKind;
using winsys::DialogControl;
using winsys::DialogTemplate;
using winsys::MenuEntry;
using namespace tileset_ids;

// The items lie inside a single popup, so the menu has one top-level entry and the commands are
// found in its submenu.
const MenuEntry kTileSelectorMenuEntries[] = {
    {MenuEntry::POPUP, "TileSel"},
    {MenuEntry::ITEM, "&Insert tile here\tI", kCmdInsertTile},
    {MenuEntry::ITEM, "&Delete this tile\tDel", kCmdDeleteTile},
    {MenuEntry::ITEM, "&Copy this tile\tC", kCmdCopyTile},
    {MenuEntry::SEPARATOR},
    {MenuEntry::ITEM, "&Paste tile here\tP", kCmdPasteTile},
    {MenuEntry::ITEM, "Paste tile here &transparently\tShift+P", kCmdPasteTransparent},
    {MenuEntry::ITEM, "I&nsert tile and Paste\tCtrl+P", kCmdInsertAndPaste},
    {MenuEntry::SEPARATOR},
    {MenuEntry::ITEM, "&Edit...", kCmdEditTile},
    {MenuEntry::END},
};

// Kept flat in the source, but each END still closes the POPUP before it; the three groups become
// three menus on the bar.
const MenuEntry kPixelEditorMenuEntries[] = {
    {MenuEntry::POPUP, "&Pixmend"},
    {MenuEntry::ITEM, "Update tile", kCmdUpdateTile},
    {MenuEntry::ITEM, "&Update TIX and Exit", kCmdUpdateAndExit},
    {MenuEntry::ITEM, "E&xit", kCmdExit},
    {MenuEntry::END},
    {MenuEntry::POPUP, "&Edit"},
    {MenuEntry::ITEM, "Undo\tCtrl+Z", kCmdUndo},
    {MenuEntry::ITEM, "Redo\tCtrl+Y", kCmdRedo},
    {MenuEntry::ITEM, "&Clear", kCmdClear},
    {MenuEntry::END},
    {MenuEntry::POPUP, "Effe&cts"},
    {MenuEntry::ITEM, "&Mirror\tAlt+X", kCmdMirror},
    {MenuEntry::ITEM, "&Flip\tAlt+Y", kCmdFlip},
    {MenuEntry::ITEM, "&Rotate\tAlt+Z", kCmdRotate},
    {MenuEntry::ITEM, "&Noise", kCmdNoise},
    {MenuEntry::END},
};

// The tile editor's own history, under the keys every editor uses for it.
const winsys::AccelEntry kPixelEditorKeys[] = {
    {winsys::ACC_CONTROL, 'Z', kCmdUndo},
    {winsys::ACC_CONTROL, 'Y', kCmdRedo},
    {static_cast<uint8_t>(winsys::ACC_CONTROL | winsys::ACC_SHIFT), 'Z', kCmdRedo},
};

// WS_DISABLED creates the button greyed, so it takes no clicks until something enables it.
const DialogControl kTileSelectorControls[] = {
    {ControlKind::PUSHBUTTON, kTileAnimationButton, "&Tile animation...", 3, 3, 56, 14, winsys::WS_DISABLED},
};

// Position and size are in dialog units, which scale with the font named here. The 0 after the
// font means no menu bar; WS_THICKFRAME lets the user resize the window.
const DialogTemplate kTileSelectorDialog = {
    kTileSelectorTemplate, 0, 0, 330, 222, "TIX...",
    winsys::WS_CAPTION | winsys::WS_SYSMENU | winsys::WS_THICKFRAME | winsys::WS_VSCROLL,
    8, "MS Sans Serif", 0, kTileSelectorControls, static_cast<int32_t>(std::size(kTileSelectorControls)),
};

// Controls numbered -1 are frames and labels that no code looks up. The buttons carry command
// numbers, cast because control ids are signed, so a click arrives in runCommand() like a menu
// choice. Both readouts start at "255" to agree with the values CPixelEditor::run() sets; the tile
// counter starts empty and is filled when the dialog opens.
const DialogControl kPixelEditorControls[] = {
    {ControlKind::RTEXT, kBrightnessText, "255", 340, 97, 15, 9, 0},
    {ControlKind::GROUPBOX, -1, "Current Tile", 1, 1, 290, 268, 0},
    {ControlKind::PUSHBUTTON, static_cast<int32_t>(kCmdFlip), "&Flip", 339, 136, 41, 14, winsys::WS_TABSTOP},
    {ControlKind::PUSHBUTTON, static_cast<int32_t>(kCmdMirror), "&Mirror", 295, 136, 41, 14, winsys::WS_TABSTOP},
    {ControlKind::PUSHBUTTON, static_cast<int32_t>(kCmdRotate), "&Rotate", 383, 136, 41, 14, winsys::WS_TABSTOP},
    {ControlKind::VSCROLLBAR, kBrightnessScroll, "", 302, 12, 10, 78, 0},
    {ControlKind::GROUPBOX, -1, "Color Picker", 295, 1, 134, 134, 0},
    {ControlKind::LTEXT, -1, "Brightness:", 301, 97, 37, 9, 0},
    {ControlKind::VSCROLLBAR, kAlphaScroll, "", 316, 12, 10, 78, 0},
    {ControlKind::RTEXT, kAlphaText, "255", 340, 108, 15, 9, 0},
    {ControlKind::LTEXT, -1, "Alpha:", 301, 108, 35, 9, 0},
    // Wide enough for both colours at their longest, "(255, 255, 255, 255)".
    {ControlKind::CTEXT, kColourText, "(0, 0, 0)", 297, 121, 130, 9, 0},
    {ControlKind::GROUPBOX, -1, "Preview:", 293, 219, 59, 50, 0},
    {ControlKind::PUSHBUTTON, static_cast<int32_t>(kCmdPreviousTile), "<", 396, 253, 16, 16, winsys::WS_TABSTOP},
    {ControlKind::PUSHBUTTON, static_cast<int32_t>(kCmdNextTile), ">", 414, 253, 16, 16, winsys::WS_TABSTOP},
    {ControlKind::RTEXT, kTileCounterText, "", 355, 242, 75, 9, 0},
};

// The editor draws its images at fixed pixel positions inside these frames, while the template
// counts in dialog units. A change of font, size or frame position here therefore needs the
// matching rectangles in CPixelEditor changed too.
const DialogTemplate kPixelEditorDialog = {
    kPixelEditorTemplate, 0, 0, 432, 271, "Pixmend v1.0.3",
    winsys::WS_CAPTION | winsys::WS_SYSMENU | winsys::DS_MODALFRAME,
    8, "MS Sans Serif", kPixelEditorMenu, kPixelEditorControls,
    static_cast<int32_t>(std::size(kPixelEditorControls)),
};

}  // namespace

// The menus go first, so the tile editor's menu is already registered when the dialog that names
// it follows.
void registerTilesetResources()
{
    winsys::registerMenu(kTileSelectorMenu, kTileSelectorMenuEntries,
                         static_cast<int32_t>(std::size(kTileSelectorMenuEntries)));
    winsys::registerMenu(kPixelEditorMenu, kPixelEditorMenuEntries,
                         static_cast<int32_t>(std::size(kPixelEditorMenuEntries)));
    winsys::registerAccelerators(kPixelEditorAccelerators, kPixelEditorKeys,
                                 static_cast<int32_t>(std::size(kPixelEditorKeys)));
    winsys::registerDialog(kTileSelectorDialog);
    winsys::registerDialog(kPixelEditorDialog);
}
