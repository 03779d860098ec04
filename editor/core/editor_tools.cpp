// The mouse tools of the map view and the status line: the pointer becomes a
// cell of the edit layer (with its parallax), then the tool of the edit mode
// runs for each button held, and a drag ends on the first message without
// its button.
#include "editor/core/commands.h"
#include "editor/core/editor.h"

#include "editor/core/format_text.h"
#include "editor/dialogs/ent_dlg.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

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

}  // namespace

void CEditor::setStatusText(int32_t part, const char* text)
{
    if (part < 0 || part > 2)
        return;
    sendMessage(hwndStatus, SB_SETTEXT, static_cast<WParam>(part), reinterpret_cast<LParam>(text));
}

void CEditor::updateStatusLine(int32_t column, int32_t row)
{
    updateToolbar();
    setStatusText(0, formatText("(%i,%i)", column, row));
    if (isTileMode(editMode)) {
        setStatusText(1, formatText("Left tile: %i  Right tile: %i", leftTile, rightTile));
        setStatusText(2, formatText("Tile under cursor: %i", map.tileAt(column, row, editMode)));
    } else if (editMode == kModeObstructions) {
        setStatusText(1, "Obstruction layer");
        setStatusText(2, "");
    } else if (editMode == kModeZones) {
        char description[sizeof(ZoneInfo::description) + 1];
        const int32_t under = map.zoneAt(column, row);
        zoneDescription(map, under, description);
        setStatusText(1, formatText("#%i: %s", under, description));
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

void CEditor::onMouse(int32_t x, int32_t y, uint32_t keyFlags)
{
    if (!(keyFlags & MK_LBUTTON))
        leftDown = false;
    if (!(keyFlags & MK_RBUTTON))
        rightDown = false;
    if (!(keyFlags & MK_MBUTTON))
        middleDown = false;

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
    const int32_t column = (scrollX * multX / divX - viewLeft + x) / tileW;
    const int32_t row = (scrollY * multY / divY - viewTop + y) / tileH;

    updateStatusLine(column, row);

    // Everything a press changes until its button comes up is one step: a
    // stroke, a stamp dragged along, an entity asked for and edited.
    if ((leftDown || rightDown) && !strokeStep) {
        history.beginStep();
        strokeStep = true;
    }
    if (leftDown)
        leftTool(column, row, keyFlags);
    else
        leftRelease();
    if (rightDown)
        rightTool(column, row, keyFlags);
    else
        rightRelease();
    if (!leftDown && !rightDown && strokeStep) {
        strokeStep = false;
        history.endStep();
    }
}

void CEditor::leftTool(int32_t column, int32_t row, uint32_t keyFlags)
{
    switch (editMode) {
    case kModeObstructions:
        map.setObstructed(column, row, 1);
        repaint();
        return;
    case kModeZones:
        map.setZone(column, row, static_cast<uint8_t>(currentZone));
        repaint();
        return;
    case kModeEntities:
        entityTool(column, row);
        return;
    default:
        break;
    }
    if (!isTileMode(editMode))
        return;
    if (dragState == 1) {
        dragEndX = column + 1;
        dragEndY = row + 1;
        repaint();
    } else if (dragState == 2) {
        // the right button's drag owns the tools
    } else if (keyFlags & MK_SHIFT) {
        leftTile = map.tileAt(column, row, editMode);
        repaint();
    } else if (keyFlags & MK_CONTROL) {
        startDrag(column, row, 1);
    } else {
        map.setTile(column, row, editMode, static_cast<uint16_t>(leftTile));
        repaint();
    }
}

void CEditor::entityTool(int32_t column, int32_t row)
{
    // One action a press: holding the button does not ask again.
    leftDown = false;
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
    if (!isTileMode(editMode) || dragState != 1)
        return;
    normaliseAxis(dragStartX, dragEndX);
    normaliseAxis(dragStartY, dragEndY);
    map.copyRect(clipboard, dragStartX, dragStartY, dragEndX, dragEndY, editMode);
    dragState = 0;
    repaint();
}

void CEditor::rightTool(int32_t column, int32_t row, uint32_t keyFlags)
{
    switch (editMode) {
    case kModeObstructions:
        map.setObstructed(column, row, 0);
        repaint();
        return;
    case kModeZones:
        map.setZone(column, row, 0);
        repaint();
        return;
    default:
        break;
    }
    if (!isTileMode(editMode))
        return;
    if (dragState == 2) {
        dragEndX = column + 1;
        dragEndY = row + 1;
        repaint();
    } else if (dragState == 1) {
        // the left button's drag owns the tools
    } else if (keyFlags & MK_CONTROL) {
        startDrag(column, row, 2);
    } else {
        map.paste(clipboard, column, row, editMode);
        repaint();
    }
}

void CEditor::rightRelease()
{
    if (!isTileMode(editMode) || dragState != 2)
        return;
    normaliseAxis(dragStartX, dragEndX);
    normaliseAxis(dragStartY, dragEndY);
    map.copyRectVisible(clipboard, dragStartX, dragStartY, dragEndX, dragEndY);
    dragState = 0;
    repaint();
}
