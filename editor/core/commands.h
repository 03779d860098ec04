// Command numbers of the main window's menu, accelerators and tool bar, and
// the private messages of the main window.
#pragma once

#include <cstdint>

enum : uint16_t {
    CMD_NEW_MAP = 40001,
    CMD_OPEN_MAP = 40002,
    CMD_SAVE_MAP = 40003,
    CMD_SAVE_MAP_AS = 40004,
    CMD_EXIT = 40005,
    CMD_TILE_SELECTOR = 40006,
    CMD_ZONE_PROPERTIES = 40007,
    CMD_ENTITY_PROPERTIES = 40008,
    CMD_CHR_LIST = 40009,
    CMD_MOVE_SCRIPTS = 40010,
    CMD_MAP_PROPERTIES = 40011,
    CMD_LAYER_PROPERTIES = 40012,
    CMD_ADD_LAYER = 40013,
    CMD_OBSTRUCTION_THINGIE = 40015,
    CMD_EDIT_MODE_FIRST = 40020,  // 40020-40028: edit modes 0-8
    CMD_EDIT_MODE_LAST = 40028,
    CMD_ZOOM_FIRST = 40029,       // 40029-40032: zoom 1x-4x
    CMD_ZOOM_LAST = 40032,
    CMD_SHOW_FIRST = 40033,       // 40033-40041: show or hide 0-8
    CMD_SHOW_LAST = 40041,
    CMD_OPTIONS = 40042,
    CMD_UNDO = 40201,
    CMD_REDO = 40202,
    CMD_IMPORT_TMX = 40311,
    CMD_EXPORT_TMX = 40312,
    CMD_EXPORT_PICTURE = 40313,
    CMD_TOOL_PEN = 40400,         // 40400-40402: the tools, in kTool order
    CMD_TOOL_FILL = 40401,
    CMD_TOOL_RECTANGLE = 40402,
    CMD_REPLACE_TILE = 40403,
    CMD_VIEW_GRID = 40404,
    CMD_VIEW_HIGHLIGHT = 40405,
    CMD_SCROLL_FIRST = 40430,     // 40430-40437: the view's keys, in kScroll order
    CMD_SCROLL_LAST = 40437,
};

// What the view's keys do to the scroll position: a tile each way, a view
// up or down, the map's top-left or bottom-right corner.
constexpr int32_t kScrollLeft = 0;
constexpr int32_t kScrollRight = 1;
constexpr int32_t kScrollUp = 2;
constexpr int32_t kScrollDown = 3;
constexpr int32_t kScrollPageUp = 4;
constexpr int32_t kScrollPageDown = 5;
constexpr int32_t kScrollHome = 6;
constexpr int32_t kScrollEnd = 7;

// Edit modes and display flags share one numbering.
constexpr int32_t kModeObstructions = 6;
constexpr int32_t kModeZones = 7;
constexpr int32_t kModeEntities = 8;

// The copy rectangle being dragged out on a tile layer, if any.
constexpr int32_t kDragNone = 0;
constexpr int32_t kDragCopyLayer = 1;    // Ctrl+left: the edited layer
constexpr int32_t kDragCopyVisible = 2;  // Ctrl+right: every visible layer

// What the left and right buttons do on the edited plane (not on entities).
constexpr int32_t kToolPen = 0;        // one cell; the pick and the stamps
constexpr int32_t kToolFill = 1;       // the region of equal cells under the pointer
constexpr int32_t kToolRectangle = 2;  // the rectangle dragged out

// Private messages of the main window.
constexpr uint32_t UM_SETLEFTTILE = 1024;
constexpr uint32_t UM_SETRIGHTTILE = 1025;
constexpr uint32_t UM_TILESETCHANGED = 1026;

// Control identifiers of the main window's bars.
constexpr int32_t IDC_TOOLBAR = 103;
constexpr int32_t IDC_STATUSBAR = 104;
