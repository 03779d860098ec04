// The command table of the menu, the accelerators and the tool bar, and the
// edit-mode and visibility state shown on the tool bar.
#include "editor/core/commands.h"
#include "editor/core/editor.h"
#include "editor/core/interop_commands.h"
#include "editor/resources/resources.h"

#include "platform/winsys/controls.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/messages.h"

using namespace winsys;

// Handles the numbered ranges first, turning a command into an index by subtracting the first
// number of its range, and leaves single commands to the switch. The ranges must stay contiguous
// and in the order of the kMode, kScroll and kTool constants, because the index is passed on
// without translation. Unknown commands do nothing.
void CEditor::onCommand(uint32_t command)
{
    if (command >= CMD_EDIT_MODE_FIRST && command <= CMD_EDIT_MODE_LAST) {
        // Command 40026 gives mode 6, the obstructions. setEditMode only updates state, the tool
        // bar and the status line, so the repaint is asked for here.
        setEditMode(static_cast<int32_t>(command - CMD_EDIT_MODE_FIRST));
        repaint();
        return;
    }
    if (command >= CMD_SHOW_FIRST && command <= CMD_SHOW_LAST) {
        toggleLayer(static_cast<int32_t>(command - CMD_SHOW_FIRST));
        repaint();
        return;
    }
    if (command >= CMD_ZOOM_FIRST && command <= CMD_ZOOM_LAST) {
        // Zoom factors start at 1, unlike the other indexes: 40031 - 40029 + 1 is zoom 3.
        setZoom(static_cast<int32_t>(command - CMD_ZOOM_FIRST) + 1);
        return;
    }
    if (command >= CMD_SCROLL_FIRST && command <= CMD_SCROLL_LAST) {
        scrollKey(static_cast<int32_t>(command - CMD_SCROLL_FIRST));
        return;
    }
    if (command >= CMD_TOOL_PEN && command <= CMD_TOOL_RECTANGLE) {
        setTool(static_cast<int32_t>(command - CMD_TOOL_PEN));
        return;
    }
    switch (command) {
    case CMD_NEW_MAP: newMap(); break;
    case CMD_REPLACE_TILE: replaceTileCommand(); break;
    case CMD_ADD_LAYER: addLayerCommand(); break;
    case CMD_ENTITY_PROPERTIES: entityPropertiesCommand(); break;
    case CMD_VIEW_GRID:
        showGrid = !showGrid;
        checkMenuItem(getMenu(hwndMain), CMD_VIEW_GRID, showGrid);
        repaint();
        break;
    case CMD_VIEW_HIGHLIGHT:
        highlightLayer = !highlightLayer;
        checkMenuItem(getMenu(hwndMain), CMD_VIEW_HIGHLIGHT, highlightLayer);
        repaint();
        break;
    case CMD_OPEN_MAP: openMap(); break;
    case CMD_SAVE_MAP: saveMap(); break;
    case CMD_SAVE_MAP_AS: saveMapAs(); break;
    case CMD_IMPORT_TMX:
    case CMD_EXPORT_TMX:
    case CMD_EXPORT_PICTURE: runInteropCommand(*this, command); break;
    case CMD_EXIT: exitProgram(); break;
    case CMD_UNDO: undoRedo(true); break;
    case CMD_REDO: undoRedo(false); break;
    case CMD_TILE_SELECTOR:
        // The history and the numbering are handed over before the window opens, so that tile
        // edits made there can be undone and can renumber the map's cells through this object's
        // CTileNumbering methods.
        tileSelector.setHistory(&history);
        tileSelector.setNumbering(this);
        tileSelector.show(instance, hwndMain, tileset);
        break;
    // The zone, list and property dialogs and the options.
    case CMD_ZONE_PROPERTIES:
    case CMD_CHR_LIST:
    case CMD_MOVE_SCRIPTS:
    case CMD_MAP_PROPERTIES:
    case CMD_LAYER_PROPERTIES:
    case CMD_OBSTRUCTION_THINGIE:
    case CMD_OPTIONS:
        runDialogCommand(command);
        break;
    default:
        break;
    }
}

// At most one of the obstruction, zone and entity planes is shown after a mode change: all three
// are hidden, then the chosen one is shown again. Tile layers keep their own visibility, except
// that a layer chosen for editing is made visible.
void CEditor::setEditMode(int32_t mode)
{
    map.setVisible(kModeObstructions, false);
    map.setVisible(kModeEntities, false);
    map.setVisible(kModeZones, false);
    // Modes 0 to 5 are valid only while the map has that layer; a number beyond layerCount leaves
    // editMode as it was.
    const bool tileLayer = mode >= 0 && mode < map.layerCount();
    if (tileLayer || mode == kModeObstructions || mode == kModeZones || mode == kModeEntities) {
        map.setVisible(mode, true);
        editMode = mode;
    }
    // Also refreshes the tool bar and the menus.
    refreshStatusLine();
}

// Changes visibility only, never editMode, so the edited layer itself can be hidden. The caller
// repaints.
void CEditor::toggleLayer(int32_t number)
{
    map.setVisible(number, !map.isVisible(number));
    updateToolbar();
}

// Derives every button and menu check from the map, editMode and tool rather than from what was
// shown before, so it can be called after any change to them, in any order.
void CEditor::updateToolbar()
{
    auto setState = [&](int32_t number, uint8_t state) {
        postMessage(hwndToolbar, TB_SETSTATE, static_cast<WParam>(CMD_SHOW_FIRST + number), state);
    };
    auto setImage = [&](int32_t number, int32_t image) {
        postMessage(hwndToolbar, TB_CHANGEBITMAP, static_cast<WParam>(CMD_SHOW_FIRST + number), image);
    };
    const uint8_t shown = TBSTATE_ENABLED | TBSTATE_PRESSED;
    for (int32_t layer = 0; layer < 6; ++layer) {
        // State 0 lacks TBSTATE_ENABLED, so the button of a layer the map does not have cannot be
        // pressed.
        if (layer >= map.layerCount())
            setState(layer, 0);
        else
            setState(layer, map.isVisible(layer) ? shown : TBSTATE_ENABLED);
    }
    for (int32_t number = kModeObstructions; number <= kModeEntities; ++number)
        setState(number, map.isVisible(number) ? shown : TBSTATE_ENABLED);
    // Pictures follow one rule for all nine numbers: 3 + number normally, 12 + number for the edit
    // mode. Layer 2 shows picture 5 or 14, and the obstructions, number 6, show 9 or 18 below.
    for (int32_t layer = 0; layer < map.layerCount() && layer < 6; ++layer)
        setImage(layer, layer == editMode ? 12 + layer : 3 + layer);
    setImage(kModeObstructions, editMode == kModeObstructions ? 18 : 9);
    setImage(kModeEntities, editMode == kModeEntities ? 20 : 11);
    setImage(kModeZones, editMode == kModeZones ? 19 : 10);
    for (int32_t t = kToolPen; t <= kToolRectangle; ++t)
        postMessage(hwndToolbar, TB_CHANGEBITMAP, static_cast<WParam>(CMD_TOOL_PEN + t),
                    kToolImageFirst + t + (t == tool ? 3 : 0));
    // The Layer Edit and Layer View menus say the same as the tool bar; an
    // unchanged item costs nothing, so every refresh sets them all.
    const Hmenu menu = getMenu(hwndMain);
    if (!menu)
        return;
    // One loop serves both menus because edit modes and display flags share the numbers 0 to 8.
    for (int32_t number = 0; number <= kModeEntities; ++number) {
        const uint32_t offset = static_cast<uint32_t>(number);
        checkMenuItem(menu, CMD_EDIT_MODE_FIRST + offset, number == editMode);
        checkMenuItem(menu, CMD_SHOW_FIRST + offset, map.isVisible(number));
    }
}

void CEditor::updateUndoMenu()
{
    const Hmenu menu = getMenu(hwndMain);
    // Bit 0 stands for undo and bit 1 for redo: 1 after a first edit, 2 once that edit is undone,
    // 3 when both are possible.
    const uint8_t shown = static_cast<uint8_t>((history.canUndo() ? 1 : 0) | (history.canRedo() ? 2 : 0));
    // Both start greyed in the menu resource.
    if (!menu || shown == undoMenuShown)
        return;
    undoMenuShown = shown;
    enableMenuItem(menu, CMD_UNDO, (shown & 1) != 0);
    enableMenuItem(menu, CMD_REDO, (shown & 2) != 0);
}

void CEditor::undoRedo(bool back)
{
    // A stroke in progress owns the history until its button comes up.
    if (leftDown || rightDown || strokeStep || history.inStep())
        return;
    uint32_t changed = kChangeNone;
    // The history reports through changed which parts the step touched; when there is nothing to
    // undo or redo, no refresh follows.
    if (!(back ? history.undo(changed) : history.redo(changed)))
        return;
    if (changed & kChangeTileset) {
        // The cached images are built from the tileset's pixels, so they must be rebuilt before
        // the repaint or the view would draw the old tiles.
        tileImages.buildFromTileset(tileset);
        tileSelector.tilesetChanged();
    }
    if (changed & kChangeMapShape) {
        // The edited layer may be gone, and the view may lie beyond the map.
        if (editMode >= 0 && editMode < MaxLayers && editMode >= map.layerCount())
            setEditMode(0);
        // The position passed is the current one; the call matters because the limits it is held
        // to follow the map's new size.
        setScroll(scrollX, scrollY);
    }
    // Needed even when setEditMode has not run, since a step may change which layers exist without
    // changing the edit mode.
    updateToolbar();
    repaint();
}
