// The editor's resources: menu 101, accelerator table 101, the tool-bar strip
// 105 and the program icon 102, registered with the window system once at
// start-up.
#pragma once

#include <cstdint>

constexpr int32_t IDR_MAINMENU = 101;
constexpr int32_t IDR_ACCELERATORS = 101;
constexpr int32_t IDI_PROGRAM = 102;
constexpr int32_t IDB_TOOLBAR = 105;

// The tool-bar strip: 21 images of 16 x 16 side by side, 16 colours.
constexpr int32_t kToolbarImageSize = 16;
constexpr int32_t kToolbarImageCount = 27;
// Images 21-23: the pen, fill and rectangle tools; 24-26 the chosen one.
constexpr int32_t kToolImageFirst = 21;

// Registering again replaces the same tables; harmless.
bool registerEditorResources();
