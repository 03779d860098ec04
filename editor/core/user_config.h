// The start-up settings read from "user.cfg": a sequence of whitespace-
// separated words, each key followed by its arguments.
#pragma once

#include "platform/winsys/types.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kConfigPathSize = 255;  // 254 characters and the NUL

struct UserConfig {
    int32_t vidWidth = 320;
    int32_t vidHeight = 240;
    int32_t bitDepth = 16;
    bool fullScreen = true;
    bool soundOn = true;
    char graphDriver[kConfigPathSize] = "SYS\\BLITDRV.DLL";
    char soundDriver[kConfigPathSize] = "SYS\\SONADRV.DLL";
    int32_t frameSkip = 10;
};

// Reads the file into the record (the instance is not used). False when the
// file cannot be opened; the record then keeps its values. A word that is no
// key stops reading; the range rules apply to whatever was read.
bool readUserConfig(UserConfig& config, winsys::Hinstance instance, const char* fileName);

// The number a configuration word gives: an optional sign and the decimal
// digits up to the first other character ("12abc" gives 12); 0 when the
// word starts otherwise. Values beyond 32 bits are held at the nearest end.
int32_t configNumber(const char* word);
