// Virtual keys of XKB keys on the us, fr (AZERTY) and de (QWERTZ) layouts:
// the digit row by place, letters as the layout has them.
#include "platform/winsys/keys.h"

#include <gtest/gtest.h>

using namespace winsys;

namespace {

struct KeyCase {
    const char* layout;
    uint32_t keycode;
    uint32_t unshiftedKeysym;
    uint16_t expected;
};

TEST(KeymapTest, KeysOfEveryLayoutGiveTheirPlatformVirtualKeys)
{
    const KeyCase cases[] = {
        {"us", 10, '1', '1'},
        {"us", 19, '0', '0'},
        {"us", 24, 'q', 'Q'},
        {"us", 20, '-', VK_MINUS},
        {"us", 61, '/', VK_SLASH},
        {"fr", 10, '&', '1'},          // unshifted "&/1"
        {"fr", 11, 0xE9, '2'},         // e acute
        {"fr", 15, '(', '6'},
        {"fr", 19, 0xE0, '0'},         // a grave
        {"fr", 24, 'a', 'A'},          // where US has Q
        {"fr", 38, 'q', 'Q'},
        {"fr", 47, 'm', 'M'},          // where US has ';'
        {"fr", 58, ',', VK_COMMA},     // where US has M
        {"fr", 20, ')', VK_MINUS},     // a shifted digit's symbol off the digit row: by place
        {"de", 29, 'z', 'Z'},          // the key labelled Z, where US has Y
        {"de", 52, 'y', 'Y'},
        {"de", 20, 0xDF, VK_MINUS},    // sharp s, by place
        {"de", 61, '-', VK_MINUS},
        {"ru", 38, 0x6C6, 'A'},        // a Cyrillic letter: the US letter at its place
        {"us", 87, 0xFFB1, VK_NUMPAD0 + 1},
        {"us", 9, 0xFF1B, 0},          // Escape is not named here
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(virtualKeyOfXkbKey(c.keycode, c.unshiftedKeysym), c.expected)
            << c.layout << " keycode " << c.keycode;
}

}  // namespace
