// Identifiers of the tile selector's and the tile editor's resources, controls
// and commands.
#pragma once

#include <cstdint>

namespace tileset_ids {

// Tile selector window "TileSelDlg" and its context menu.
constexpr const char* kTileSelectorTemplate = "TileSelDlg";
constexpr int32_t kTileSelectorMenu = 107;
constexpr int32_t kTileAnimationButton = 1005;
constexpr uint32_t kCmdInsertTile = 40108;
constexpr uint32_t kCmdDeleteTile = 40110;
constexpr uint32_t kCmdCopyTile = 40112;
constexpr uint32_t kCmdPasteTile = 40114;
constexpr uint32_t kCmdPasteTransparent = 40116;
constexpr uint32_t kCmdInsertAndPaste = 40117;
constexpr uint32_t kCmdEditTile = 40118;

// Tile editor dialog "PixmendDlg" and its menu bar.
constexpr const char* kPixelEditorTemplate = "PixmendDlg";
constexpr int32_t kPixelEditorMenu = 108;
constexpr int32_t kPixelEditorAccelerators = 108;
constexpr int32_t kBrightnessScroll = 1006;
constexpr int32_t kAlphaScroll = 1007;
constexpr int32_t kBrightnessText = 1008;
constexpr int32_t kAlphaText = 1009;
constexpr int32_t kColourText = 1050;
constexpr uint32_t kCmdPreviousTile = 1051;
constexpr uint32_t kCmdNextTile = 1052;
constexpr int32_t kTileCounterText = 1053;   // "Tile 12 of 300"
constexpr uint32_t kCmdExit = 40014;
constexpr uint32_t kCmdRotate = 40015;
constexpr uint32_t kCmdNoise = 40016;
constexpr uint32_t kCmdFlip = 40017;
constexpr uint32_t kCmdMirror = 40018;
constexpr uint32_t kCmdUpdateTile = 40019;
constexpr uint32_t kCmdClear = 40020;
constexpr uint32_t kCmdUndo = 40021;
constexpr uint32_t kCmdRedo = 40022;
constexpr uint32_t kCmdUpdateAndExit = 40095;

}  // namespace tileset_ids
