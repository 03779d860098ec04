// The resource files' own registration steps, run by registerEditorResources.
#pragma once

bool registerMenuResources();
bool registerImageResources();
