// The templates of the property dialogs.
#pragma once

#include "platform/winsys/resources.h"

#include <cstdint>

// Registers every property dialog template with the window system; false
// when one is refused.
bool registerDialogTemplates();

// The registered templates, for inspecting their layout.
const winsys::DialogTemplate* dialogTemplates(int32_t& count);
