// The mouse tools of the map view and the status line: the pointer becomes a
// cell of the edit layer (with its parallax), then the tool of the edit mode
// runs for each button held, and a drag ends on the first message without
// its button.
#include "editor/core/commands.h"
#include "editor/core/editor.h"

#include "editor/core/format_text.h"
#include "editor/dialogs/ent_dlg.h"
#include "editor/dialogs/replace_tile_dlg.h"
#include "editor/map/cell_line.h"
#include "editor/map/map_tools.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <cstdio>
#include <cstring>
#include <utility>

using namespace winsys;

namespace {

constexpr int32_t kTileLayerModes = 6;   // modes 0-5 edit tile layers

bool isTileMode(int32_t mode) { return mode >= 0 && mode < kTileLayerModes; }

// One axis of the parallax: a divisor of 0 (only a map file can hold one)
// is read as the setter would store it, multiplier 0 over divisor 1.
void parallaxAxis(int8_t mult, int8_t div, int32_t& outMult, int32_t& outDiv)
{
    if (div == 0) {
        outMult = 0;
        outDiv = 1;
    } else {
        outMult = mult;
        outDiv = div;
    }
}

// Keeps the start cell and the far cell (end - 1) inside [start, end).
void normaliseAxis(int32_t& start, int32_t& end)
{
    const int32_t far = end - 1;
    if (far < start) {
        end = start + 1;
        start = far;
    }
}

// A zone's description, or the empty text for a number without a record.
// Copied out so that a description filling its field still ends.
void zoneDescription(const CMap& map, int32_t zone, char (&out)[sizeof(ZoneInfo::description) + 1])
{
    out[0] = '\0';
    if (zone < 0 || zone >= kMapZoneCount)
        return;
    ZoneInfo info{};
    map.getZoneInfo(info, zone);
    std::memcpy(out, info.description, sizeof info.description);
    out[sizeof info.description] = '\0';
}

// Runs apply on the cells that this message adds to a button's stroke: the
// line from the cell the last message reached, that cell left out as it has
// had the tool already; the cell alone when the stroke starts here, or went
// on in another edit mode, whose cells lie elsewhere under the pointer.
template <typename Apply>
void strokeTo(const CEditor::StrokeCell& last, int32_t mode, int32_t column, int32_t row, Apply&& apply)
{
    if (!last.valid || last.mode != mode || (last.x == column && last.y == row)) {
        apply(column, row);
        return;
    }
    bool first = true;
    walkCellLine(last.x, last.y, column, row, [&](int32_t x, int32_t y) {
        if (!first)
            apply(x, y);
        first = false;
    });
}

}  // namespace

void CEditor::setStatusText(int32_t part, const char* text)
{
    if (part < 0 || part > 2)
        return;
    sendMessage(hwndStatus, SB_SETTEXT, static_cast<WParam>(part), reinterpret_cast<LParam>(text));
}

void CEditor::setToolStatus(const char* text)
{
    // The pen shows the part as it always was; another tool is named first.
    if (tool != kToolFill && tool != kToolRectangle) {
        setStatusText(1, text);
        return;
    }
    char line[300];
    std::snprintf(line, sizeof line, "%s - %s", tool == kToolFill ? "Fill" : "Rectangle", text);
    setStatusText(1, line);
}

void CEditor::updateStatusLine(int32_t column, int32_t row)
{
    updateToolbar();
    setStatusText(0, formatText("(%i,%i)", column, row));
    if (isTileMode(editMode)) {
        setToolStatus(formatText("Left tile: %i  Right tile: %i", leftTile, rightTile));
        setStatusText(2, formatText("Tile under cursor: %i", map.tileAt(column, row, editMode)));
    } else if (editMode == kModeObstructions) {
        setToolStatus("Obstruction layer");
        setStatusText(2, "");
    } else if (editMode == kModeZones) {
        char description[sizeof(ZoneInfo::description) + 1];
        const int32_t under = map.zoneAt(column, row);
        zoneDescription(map, under, description);
        setToolStatus(formatText("#%i: %s", under, description));
        zoneDescription(map, currentZone, description);
        setStatusText(2, formatText("#%i: %s", currentZone, description));
    } else if (editMode == kModeEntities) {
        const int32_t entity = map.entityAt(column, row);
        if (entity >= 0) {
            EntityInfo info{};
            map.getEntity(info, entity);
            char name[sizeof info.name + 1];
            std::memcpy(name, info.name, sizeof info.name);
            name[sizeof info.name] = '\0';
            setStatusText(1, formatText("Entity #%i: %s", entity, name));
        } else {
            setStatusText(1, "");
        }
        setStatusText(2, "");
    }
}

void CEditor::refreshStatusLine()
{
    int32_t column = 0;
    int32_t row = 0;
    pointerCell(pointerX, pointerY, column, row);
    updateStatusLine(column, row);
}

void CEditor::pointerCell(int32_t x, int32_t y, int32_t& column, int32_t& row) const
{
    int32_t multX = 1, divX = 1, multY = 1, divY = 1;
    if (isTileMode(editMode) && editMode < map.layerCount()) {
        LayerInfo layer{};
        map.getLayerInfo(layer, editMode);
        parallaxAxis(layer.parallaxMultX, layer.parallaxDivX, multX, divX);
        parallaxAxis(layer.parallaxMultY, layer.parallaxDivY, multY, divY);
    }
    // The cache's tile size equals the tileset's; before the cache is first
    // built the tileset gives it, and a size below 1 never divides.
    int32_t tileW = tileImages.tileWidth() > 0 ? tileImages.tileWidth() : tileset.tileWidth();
    int32_t tileH = tileImages.tileHeight() > 0 ? tileImages.tileHeight() : tileset.tileHeight();
    if (tileW < 1)
        tileW = 1;
    if (tileH < 1)
        tileH = 1;
    // The layer's scroll, then the pointer's distance into the view at the
    // zoom; wide enough for the largest scroll times a parallax factor.
    column = static_cast<int32_t>((int64_t{scrollX} * multX / divX + viewToMap(x - viewLeft)) / tileW);
    row = static_cast<int32_t>((int64_t{scrollY} * multY / divY + viewToMap(y - viewTop)) / tileH);
}

void CEditor::onMouse(int32_t x, int32_t y, uint32_t keyFlags)
{
    if (!(keyFlags & MK_LBUTTON))
        leftDown = false;
    if (!(keyFlags & MK_RBUTTON))
        rightDown = false;
    if (!(keyFlags & MK_MBUTTON))
        middleDown = false;

    pointerX = x;
    pointerY = y;
    int32_t column = 0;
    int32_t row = 0;
    pointerCell(x, y, column, row);
    updateStatusLine(column, row);

    // Everything a press changes until its button comes up is one step: a
    // stroke, a stamp dragged along, an entity asked for and edited.
    if ((leftDown || rightDown) && !strokeStep) {
        history.beginStep();
        strokeStep = true;
    }
    // Whatever a tool did, the button's next message joins this cell.
    if (leftDown) {
        leftTool(column, row, keyFlags);
        strokeCells[0] = {true, column, row, editMode};
    } else {
        leftRelease();
    }
    if (rightDown) {
        rightTool(column, row, keyFlags);
        strokeCells[1] = {true, column, row, editMode};
    } else {
        rightRelease();
    }
    if (!leftDown && !rightDown && strokeStep) {
        strokeStep = false;
        history.endStep();
    }
}

bool CEditor::areaTool(int32_t column, int32_t row, bool left)
{
    if (tool == kToolPen || !(isTileMode(editMode) || editMode == kModeObstructions || editMode == kModeZones))
        return false;
    if (tool == kToolFill) {
        bool& done = fillDone[left ? 0 : 1];
        if (!done) {
            // Left: the left tile, a set obstruction or the current zone;
            // right: 0, which clears.
            uint16_t value = 0;
            if (left)
                value = static_cast<uint16_t>(editMode == kModeObstructions ? 1
                                              : editMode == kModeZones      ? currentZone
                                                                            : leftTile);
            fillRegion(map, editMode, column, row, value);
            done = true;
            repaint();
        }
        return true;
    }
    const int32_t button = left ? 1 : 2;
    if (rectButton == 0) {
        rectButton = button;
        rectX0 = column;
        rectY0 = row;
    }
    if (rectButton == button && (rectX1 != column || rectY1 != row || rectX0 == column)) {
        rectX1 = column;
        rectY1 = row;
        repaint();
    }
    return true;
}

void CEditor::areaRelease(bool left)
{
    fillDone[left ? 0 : 1] = false;
    if (rectButton != (left ? 1 : 2))
        return;
    rectButton = 0;
    uint16_t value = 0;
    if (left)
        value = static_cast<uint16_t>(editMode == kModeObstructions ? 1
                                      : editMode == kModeZones      ? currentZone
                                                                    : leftTile);
    if (isTileMode(editMode) || editMode == kModeObstructions || editMode == kModeZones)
        fillRectangle(map, editMode, rectX0, rectY0, rectX1, rectY1, value);
    repaint();
}

void CEditor::leftTool(int32_t column, int32_t row, uint32_t keyFlags)
{
    const StrokeCell& last = strokeCells[0];
    if (areaTool(column, row, true))
        return;
    switch (editMode) {
    case kModeObstructions:
        strokeTo(last, editMode, column, row, [this](int32_t x, int32_t y) { map.setObstructed(x, y, 1); });
        repaint();
        return;
    case kModeZones: {
        const auto zone = static_cast<uint8_t>(currentZone);
        strokeTo(last, editMode, column, row, [this, zone](int32_t x, int32_t y) { map.setZone(x, y, zone); });
        repaint();
        return;
    }
    case kModeEntities:
        entityTool(column, row);
        return;
    default:
        break;
    }
    if (!isTileMode(editMode))
        return;
    if (dragState == kDragCopyLayer) {
        dragEndX = column + 1;
        dragEndY = row + 1;
        repaint();
    } else if (dragState == kDragCopyVisible) {
        // the right button's drag owns the tools
    } else if (keyFlags & MK_SHIFT) {
        setLeftTile(map.tileAt(column, row, editMode));
        repaint();
    } else if (keyFlags & MK_CONTROL) {
        startDrag(column, row, kDragCopyLayer);
    } else {
        const auto tile = static_cast<uint16_t>(leftTile);
        strokeTo(last, editMode, column, row,
                 [this, tile](int32_t x, int32_t y) { map.setTile(x, y, editMode, tile); });
        repaint();
    }
}

void CEditor::entityTool(int32_t column, int32_t row)
{
    // One action a press: holding the button does not ask again.
    leftDown = false;
    entityClicked = true;
    entityClickX = column;
    entityClickY = row;
    // The question and the dialog are one step of their own, as the release
    // may arrive, and end the stroke's step, while they are open.
    const CEditStep step(history);
    int32_t entity = map.entityAt(column, row);
    if (entity < 0) {
        if (messageBox(hwndMain, "Do you wish to create a new entity here?", "New Entity?",
                       MB_YESNO | MB_SYSTEMMODAL) != static_cast<int32_t>(IDYES))
            return;
        entity = map.addEntity(column, row);
        if (entity < 0) {
            messageBox(hwndMain,
                       formatText("This map already holds %i entities, the most a map can hold.", kMapMaxEntities),
                       "New Entity?", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    CEntDlg dialog;
    dialog.run(instance, hwndMain, map, entity);
    repaint();
}

// The far corner starts on the start cell, so a press and release without a
// movement between copies that one cell rather than what an earlier drag
// left behind.
void CEditor::startDrag(int32_t column, int32_t row, int32_t state)
{
    dragStartX = column;
    dragStartY = row;
    dragEndX = column + 1;
    dragEndY = row + 1;
    dragState = state;
}

void CEditor::leftRelease()
{
    strokeCells[0].valid = false;
    areaRelease(true);
    if (!isTileMode(editMode) || dragState != kDragCopyLayer)
        return;
    normaliseAxis(dragStartX, dragEndX);
    normaliseAxis(dragStartY, dragEndY);
    map.copyRect(clipboard, dragStartX, dragStartY, dragEndX, dragEndY, editMode);
    dragState = kDragNone;
    repaint();
}

void CEditor::rightTool(int32_t column, int32_t row, uint32_t keyFlags)
{
    const StrokeCell& last = strokeCells[1];
    if (areaTool(column, row, false))
        return;
    switch (editMode) {
    case kModeObstructions:
        strokeTo(last, editMode, column, row, [this](int32_t x, int32_t y) { map.setObstructed(x, y, 0); });
        repaint();
        return;
    case kModeZones:
        strokeTo(last, editMode, column, row, [this](int32_t x, int32_t y) { map.setZone(x, y, 0); });
        repaint();
        return;
    default:
        break;
    }
    if (!isTileMode(editMode))
        return;
    if (dragState == kDragCopyVisible) {
        dragEndX = column + 1;
        dragEndY = row + 1;
        repaint();
    } else if (dragState == kDragCopyLayer) {
        // the left button's drag owns the tools
    } else if (keyFlags & MK_CONTROL) {
        startDrag(column, row, kDragCopyVisible);
    } else {
        // The stamp follows the pointer's cell through every cell it passes.
        strokeTo(last, editMode, column, row,
                 [this](int32_t x, int32_t y) { map.paste(clipboard, x, y, editMode); });
        repaint();
    }
}

void CEditor::rightRelease()
{
    strokeCells[1].valid = false;
    areaRelease(false);
    if (!isTileMode(editMode) || dragState != kDragCopyVisible)
        return;
    normaliseAxis(dragStartX, dragEndX);
    normaliseAxis(dragStartY, dragEndY);
    map.copyRectVisible(clipboard, dragStartX, dragStartY, dragEndX, dragEndY);
    dragState = kDragNone;
    repaint();
}

void CEditor::setTool(int32_t chosen)
{
    if (chosen < kToolPen || chosen > kToolRectangle || leftDown || rightDown)
        return;
    tool = chosen;
    rectButton = 0;
    refreshStatusLine();
}

bool CEditor::tileDeleting(int32_t index)
{
    if (!keepTilePlaces)
        return true;
    const int64_t uses = countTileUses(map, static_cast<uint16_t>(index));
    if (uses == 0)
        return true;
    const Hwnd owner = tileSelector.window() ? tileSelector.window() : hwndMain;
    return messageBox(owner,
                      formatText("Tile %i is used by %lld cells of this map. Delete it?", index,
                                 static_cast<long long>(uses)),
                      "Delete Tile", MB_YESNO | MB_ICONEXCLAMATION) == static_cast<int32_t>(IDYES);
}

void CEditor::tileInserted(int32_t index)
{
    if (keepTilePlaces) {
        renumberForInsert(map, index);
        repaint();
    }
}

void CEditor::tileDeleted(int32_t index)
{
    if (keepTilePlaces) {
        renumberForDelete(map, index);
        repaint();
    }
}

void CEditor::replaceTileCommand()
{
    CReplaceTileDlg dialog;
    const Point click = CTileSelector::lastClick();
    const int32_t clicked = tileSelector.tileAt(click.x, click.y);
    dialog.selectorTile = clicked >= 0 ? clicked : 0;
    dialog.leftTile = leftTile;
    dialog.from = leftTile;
    dialog.to = dialog.selectorTile;
    // Away from the tile layers there is no edited layer to keep to.
    const bool tileLayer = isTileMode(editMode) && editMode < map.layerCount();
    dialog.allLayers = !tileLayer;
    if (!dialog.run(instance, hwndMain))
        return;
    int64_t replaced = 0;
    {
        const CEditStep step(history);
        replaced = replaceTile(map, static_cast<uint16_t>(dialog.from), static_cast<uint16_t>(dialog.to),
                               dialog.allLayers || !tileLayer ? -1 : editMode);
    }
    repaint();
    messageBox(hwndMain,
               formatText("Tile %i was replaced by tile %i in %lld cells.", dialog.from, dialog.to,
                          static_cast<long long>(replaced)),
               "Replace Tile", MB_OK | MB_ICONINFORMATION);
}
