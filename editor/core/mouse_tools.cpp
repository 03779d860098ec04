// The mouse tools of the map view.
#include "editor/core/editor.h"

// The window procedure keeps the button flags and hands every mouse
// message here. The painting, picking, rectangle and entity tools and the
// status line are not part of the editor yet, so the pointer changes
// nothing for now.
void CEditor::onMouse(int32_t, int32_t, uint32_t)
{
}
