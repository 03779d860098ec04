// Edit/Add Layer and Edit/Entity Properties.
#include "editor/core/commands.h"
#include "editor/core/editor.h"

#include "editor/core/format_text.h"
#include "editor/dialogs/ent_dlg.h"
#include "editor/map/map_tools.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/message_box.h"

using namespace winsys;

void CEditor::addLayerCommand()
{
    // A stroke in progress owns the history until its button comes up.
    if (leftDown || rightDown || strokeStep)
        return;
    AddLayerResult result = AddLayerResult::kAllLayers;
    {
        // The inner block ends the history step right after the layer is added, before a message
        // box can open.
        const CEditStep step(history);
        result = addLayer(map);
    }
    switch (result) {
    // Nothing was added and nothing is said; updateLayerMenu below disables the menu item once the
    // map has MaxLayers layers.
    case AddLayerResult::kAllLayers:
        break;
    case AddLayerResult::kNoMemory:
        messageBox(hwndMain, "There is not enough memory for another layer of this map.", "Add Layer",
                   MB_OK | MB_ICONEXCLAMATION);
        break;
    case AddLayerResult::kUnnamed:
        messageBox(hwndMain,
                   formatText("Layer %i was added, but the render string is full, so the view does not draw "
                              "it. Name it in the render string under Edit/Map Properties.",
                              map.layerCount()),
                   "Add Layer", MB_OK | MB_ICONINFORMATION);
        // The layer exists even though it has no name, so the tool bar and the view are refreshed
        // as after a full success.
        [[fallthrough]];
    case AddLayerResult::kAdded:
        updateToolbar();
        repaint();
        break;
    }
    updateLayerMenu();
}

void CEditor::updateLayerMenu()
{
    const Hmenu menu = getMenu(hwndMain);
    if (menu)
        enableMenuItem(menu, CMD_ADD_LAYER, map.layerCount() < MaxLayers);
}

void CEditor::entityPropertiesCommand()
{
    // The entity is looked up at the clicked position each time, not remembered by number, so
    // changes to the map since the click are taken into account. No click yet and no entity found
    // there both give a negative number and the hint.
    const int32_t entity = entityClicked ? map.entityAt(entityClickX, entityClickY) : -1;
    if (entity < 0) {
        messageBox(hwndMain, "Click an entity in entity mode first.", "Entity Properties",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    {
        // What the dialog stores is one step, as when the click opens it.
        const CEditStep step(history);
        CEntDlg dialog;
        dialog.run(instance, hwndMain, map, entity);
    }
    repaint();
}
