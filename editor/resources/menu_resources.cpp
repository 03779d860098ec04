// Menu 101 and accelerator table 101 of the main window.
#include "editor/core/commands.h"
#include "editor/resources/resources.h"
#include "editor/resources/resource_tables.h"

#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/resources.h"

#include <iterator>

using winsys::AccelEntry;
using winsys::MenuEntry;

namespace {

// Read in order as a tree: a POPUP opens a level and its matching END closes it, so a dropped END
// would put the menus after it inside the one before. The bar itself has no END; its length is
// passed by registerMenuResources(). Text after \t is only a label: the key works through its row
// in kAccelerators, so change both together. Layer items count up from a base with the same offset
// in both submenus: zones are CMD_EDIT_MODE_FIRST + 7 and CMD_SHOW_FIRST + 7.
const MenuEntry kMainMenu[] = {
    {MenuEntry::POPUP, "&File"},
        {MenuEntry::ITEM, "&New Map", CMD_NEW_MAP},
        {MenuEntry::ITEM, "&Open Map\tCtrl+O", CMD_OPEN_MAP},
        {MenuEntry::ITEM, "&Save Map\tF10 or Ctrl+S", CMD_SAVE_MAP},
        {MenuEntry::ITEM, "Save Map &As", CMD_SAVE_MAP_AS},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "&Import TMX...", CMD_IMPORT_TMX},
        {MenuEntry::ITEM, "Export &TMX...", CMD_EXPORT_TMX},
        {MenuEntry::ITEM, "Export &Picture...", CMD_EXPORT_PICTURE},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "E&xit\tAlt+F4", CMD_EXIT},
    {MenuEntry::END},
    {MenuEntry::POPUP, "&Edit"},
        // Greyed until the history has a step to move to.
        {MenuEntry::ITEM, "&Undo\tCtrl+Z", CMD_UNDO, winsys::MF_GRAYED},
        {MenuEntry::ITEM, "&Redo\tCtrl+Y", CMD_REDO, winsys::MF_GRAYED},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "&TIX...", CMD_TILE_SELECTOR},
        {MenuEntry::ITEM, "&Zone Properties", CMD_ZONE_PROPERTIES},
        {MenuEntry::ITEM, "&Entity Properties", CMD_ENTITY_PROPERTIES},
        {MenuEntry::ITEM, "&CHR List", CMD_CHR_LIST},
        {MenuEntry::ITEM, "Movement &Scripts", CMD_MOVE_SCRIPTS},
        {MenuEntry::ITEM, "&Map Properties", CMD_MAP_PROPERTIES},
        {MenuEntry::ITEM, "&Layer Properties", CMD_LAYER_PROPERTIES},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "&Add Layer", CMD_ADD_LAYER},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "Re&place Tile...", CMD_REPLACE_TILE},
        {MenuEntry::SEPARATOR},
        {MenuEntry::POPUP, "La&yer Edit"},
            {MenuEntry::ITEM, "Edit Layer &1\t1", CMD_EDIT_MODE_FIRST + 0},
            {MenuEntry::ITEM, "Edit Layer &2\t2", CMD_EDIT_MODE_FIRST + 1},
            {MenuEntry::ITEM, "Edit Layer &3\t3", CMD_EDIT_MODE_FIRST + 2},
            {MenuEntry::ITEM, "Edit Layer &4\t4", CMD_EDIT_MODE_FIRST + 3},
            {MenuEntry::ITEM, "Edit Layer &5\t5", CMD_EDIT_MODE_FIRST + 4},
            {MenuEntry::ITEM, "Edit Layer &6\t6", CMD_EDIT_MODE_FIRST + 5},
            {MenuEntry::ITEM, "Edit &Obstructions\tO", CMD_EDIT_MODE_FIRST + 6},
            {MenuEntry::ITEM, "Edit Zo&nes\tN", CMD_EDIT_MODE_FIRST + 7},
            {MenuEntry::ITEM, "Edit &Entities\tE", CMD_EDIT_MODE_FIRST + 8},
        {MenuEntry::END},
        {MenuEntry::POPUP, "C&ool stuff"},
            {MenuEntry::ITEM, "&Obstruction Thingie", CMD_OBSTRUCTION_THINGIE},
        {MenuEntry::END},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "&Options...", CMD_OPTIONS},
    {MenuEntry::END},
    {MenuEntry::POPUP, "&View"},
        {MenuEntry::ITEM, "Zoom &1x\tF1", CMD_ZOOM_FIRST + 0},
        {MenuEntry::ITEM, "Zoom &2x\tF2", CMD_ZOOM_FIRST + 1},
        {MenuEntry::ITEM, "Zoom &3X\tF3", CMD_ZOOM_FIRST + 2},
        {MenuEntry::ITEM, "Zoom &4X\tF4", CMD_ZOOM_FIRST + 3},
        {MenuEntry::SEPARATOR},
        {MenuEntry::POPUP, "Layer &View"},
            {MenuEntry::ITEM, "Show Layer &1\tShift+1", CMD_SHOW_FIRST + 0},
            {MenuEntry::ITEM, "Show Layer &2\tShift+2", CMD_SHOW_FIRST + 1},
            {MenuEntry::ITEM, "Show Layer &3\tShift+3", CMD_SHOW_FIRST + 2},
            {MenuEntry::ITEM, "Show Layer &4\tShift+4", CMD_SHOW_FIRST + 3},
            {MenuEntry::ITEM, "Show Layer &5\tShift+5", CMD_SHOW_FIRST + 4},
            {MenuEntry::ITEM, "Show Layer &6\tShift+6", CMD_SHOW_FIRST + 5},
            {MenuEntry::ITEM, "Show &Obstructions\tShift+O", CMD_SHOW_FIRST + 6},
            {MenuEntry::ITEM, "Show Zo&nes\tShift+N", CMD_SHOW_FIRST + 7},
            {MenuEntry::ITEM, "Show &Entities\tShift+E", CMD_SHOW_FIRST + 8},
        {MenuEntry::END},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "&Highlight Edited Layer\tH", CMD_VIEW_HIGHLIGHT},
        {MenuEntry::ITEM, "&Grid\tG", CMD_VIEW_GRID},
    {MenuEntry::END},
    {MenuEntry::POPUP, "&Tools"},
        {MenuEntry::ITEM, "&Pen\tP", CMD_TOOL_PEN},
        {MenuEntry::ITEM, "&Fill\tF", CMD_TOOL_FILL},
        {MenuEntry::ITEM, "&Rectangle\tR", CMD_TOOL_RECTANGLE},
    {MenuEntry::END},
};

// Modifier bits for the rows of kAccelerators, where 0 stands for the key pressed alone.
constexpr uint8_t kShift = winsys::ACC_SHIFT;
constexpr uint8_t kCtrl = winsys::ACC_CONTROL;
// Both bits in one value make a row that wants both keys held. It has to differ from kCtrl, since
// Ctrl+Z is undo and Ctrl+Shift+Z is redo.
constexpr uint8_t kCtrlShift = winsys::ACC_CONTROL | winsys::ACC_SHIFT;

// Where a key has a menu item, both send the same command. One letter can serve several commands
// as long as the modifiers differ: 'O' alone edits obstructions (offset 6), Shift+O shows them and
// Ctrl+O opens a map. Several keys can also share a command, as F10 and Ctrl+S do for saving.
// Letters must be capitals, because the rows hold virtual-key codes: a lower-case 'p' is 0x70, the
// code of VK_F1. The arrow and paging keys have no menu item; their command is CMD_SCROLL_FIRST
// plus a kScroll offset.
const AccelEntry kAccelerators[] = {
    {0, '1', CMD_EDIT_MODE_FIRST + 0},
    {0, '2', CMD_EDIT_MODE_FIRST + 1},
    {0, '3', CMD_EDIT_MODE_FIRST + 2},
    {0, '4', CMD_EDIT_MODE_FIRST + 3},
    {0, '5', CMD_EDIT_MODE_FIRST + 4},
    {0, '6', CMD_EDIT_MODE_FIRST + 5},
    {kShift, '1', CMD_SHOW_FIRST + 0},
    {kShift, '2', CMD_SHOW_FIRST + 1},
    {kShift, '3', CMD_SHOW_FIRST + 2},
    {kShift, '4', CMD_SHOW_FIRST + 3},
    {kShift, '5', CMD_SHOW_FIRST + 4},
    {kShift, '6', CMD_SHOW_FIRST + 5},
    {0, 'O', CMD_EDIT_MODE_FIRST + 6},
    {kShift, 'O', CMD_SHOW_FIRST + 6},
    {kCtrl, 'O', CMD_OPEN_MAP},
    {0, 'N', CMD_EDIT_MODE_FIRST + 7},
    {kShift, 'N', CMD_SHOW_FIRST + 7},
    {0, 'E', CMD_EDIT_MODE_FIRST + 8},
    {kShift, 'E', CMD_SHOW_FIRST + 8},
    {kCtrl, 'S', CMD_SAVE_MAP},
    {kCtrl, 'Z', CMD_UNDO},
    {kCtrl, 'Y', CMD_REDO},
    {kCtrlShift, 'Z', CMD_REDO},
    {0, 'P', CMD_TOOL_PEN},
    {0, 'F', CMD_TOOL_FILL},
    {0, 'R', CMD_TOOL_RECTANGLE},
    {0, 'G', CMD_VIEW_GRID},
    {0, 'H', CMD_VIEW_HIGHLIGHT},
    {0, winsys::VK_F10, CMD_SAVE_MAP},
    {0, winsys::VK_F1, CMD_ZOOM_FIRST + 0},
    {0, winsys::VK_F2, CMD_ZOOM_FIRST + 1},
    {0, winsys::VK_F3, CMD_ZOOM_FIRST + 2},
    {0, winsys::VK_F4, CMD_ZOOM_FIRST + 3},
    {0, winsys::VK_LEFT, CMD_SCROLL_FIRST + kScrollLeft},
    {0, winsys::VK_RIGHT, CMD_SCROLL_FIRST + kScrollRight},
    {0, winsys::VK_UP, CMD_SCROLL_FIRST + kScrollUp},
    {0, winsys::VK_DOWN, CMD_SCROLL_FIRST + kScrollDown},
    {0, winsys::VK_PRIOR, CMD_SCROLL_FIRST + kScrollPageUp},
    {0, winsys::VK_NEXT, CMD_SCROLL_FIRST + kScrollPageDown},
    {0, winsys::VK_HOME, CMD_SCROLL_FIRST + kScrollHome},
    {0, winsys::VK_END, CMD_SCROLL_FIRST + kScrollEnd},
    // Reaches the program only where no window manager takes it for itself.
    {winsys::ACC_ALT, winsys::VK_F4, CMD_EXIT},
};

}  // namespace

// True only when both tables were accepted; registerEditorResources() folds this into its own
// result. The menu and the accelerators can share the number 101 because each kind of resource has
// its own registration call.
bool registerMenuResources()
{
    // std::size() takes the row count from the array's type, so a new row in kMainMenu needs no
    // change here. It would not compile for a plain pointer.
    const bool menu = winsys::registerMenu(IDR_MAINMENU, kMainMenu, static_cast<int32_t>(std::size(kMainMenu)));
    // Runs even when the menu was refused: the two results are stored first and joined afterwards,
    // as && between the calls would skip this one.
    const bool keys = winsys::registerAccelerators(IDR_ACCELERATORS, kAccelerators,
                                                   static_cast<int32_t>(std::size(kAccelerators)));
    return menu && keys;
}
