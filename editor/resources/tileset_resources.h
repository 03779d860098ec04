// The tile selector's and the tile editor's templates and menus.
#pragma once

// Registers "TileSelDlg", "PixmendDlg" and menus 107 and 108 with the window
// system. Safe to call more than once.
void registerTilesetResources();
