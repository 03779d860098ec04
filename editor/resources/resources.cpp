/*
 * Runs the four registration steps in turn, going on after a failure; the tileset step returns
 * nothing, so three results decide the answer.
 */
#include "editor/resources/resources.h"

#include "editor/resources/dialog_templates.h"
#include "editor/resources/resource_tables.h"
#include "editor/resources/tileset_resources.h"

bool registerEditorResources()
{
    const bool menus = registerMenuResources();
    const bool images = registerImageResources();
    const bool dialogs = registerDialogTemplates();
    registerTilesetResources();
    return menus && images && dialogs;
}
