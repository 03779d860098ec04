#include "editor/resources/resources.h"

#include "editor/resources/resource_tables.h"

bool registerEditorResources()
{
    const bool menus = registerMenuResources();
    const bool images = registerImageResources();
    return menus && images;
}
