// Qt key events to virtual keys. The virtual key names the physical key, not
// the character, the way the program's home platform assigns them: the digit
// row gives '0'-'9' on every layout (on AZERTY the unshifted "&/1" key is
// still '1'), a letter key gives the letter the layout puts on it (on QWERTZ
// the key labelled Z is 'Z'), whatever Shift says. Under X11 the key is
// looked up by its keycode in the current group's first level, asked of the
// server each time so that a layout switched while the program runs is seen.
// Without an X display (offscreen) the shifted symbols of a US layout are
// folded back onto their keys.
#include "platform/winsys/internal.h"
#include "platform/winsys/keys.h"

#include <QGuiApplication>

#include <iterator>
#include <string_view>

// WINSYS_HAVE_X11 comes from the build when Xlib is there.
#if defined(WINSYS_HAVE_X11) && defined(QT_FEATURE_xcb) && QT_CONFIG(xcb)
#include <X11/Xlib.h>
#include <X11/keysym.h>
#define WINSYS_X11_KEYMAP 1
#endif

namespace winsys {
namespace {

struct SymbolKey {
    char symbol;
    uint16_t key;
};

// Unshifted and shifted symbols of the US layout's printable keys.
constexpr SymbolKey kUsSymbols[] = {
    {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'},
    {'*', '8'}, {'(', '9'}, {')', '0'}, {'-', VK_MINUS}, {'_', VK_MINUS}, {'=', VK_EQUALS},
    {'+', VK_EQUALS}, {'[', VK_LBRACKET}, {'{', VK_LBRACKET}, {']', VK_RBRACKET},
    {'}', VK_RBRACKET}, {';', VK_SEMICOLON}, {':', VK_SEMICOLON}, {'\'', VK_QUOTE},
    {'"', VK_QUOTE}, {'`', VK_GRAVE}, {'~', VK_GRAVE}, {'\\', VK_BACKSLASH}, {'|', VK_BACKSLASH},
    {',', VK_COMMA}, {'<', VK_COMMA}, {'.', VK_PERIOD}, {'>', VK_PERIOD}, {'/', VK_SLASH},
    {'?', VK_SLASH}, {' ', VK_SPACE},
};

// Keycodes of an XKB keyboard (evdev numbering plus 8) for the keys of the
// main block that are not letters on a US layout, with the virtual key of
// the US symbol at that place.
struct PlaceKey {
    uint8_t keycode;
    uint16_t key;
};
constexpr PlaceKey kUsPlaces[] = {
    {20, VK_MINUS}, {21, VK_EQUALS}, {34, VK_LBRACKET}, {35, VK_RBRACKET}, {47, VK_SEMICOLON},
    {48, VK_QUOTE}, {49, VK_GRAVE}, {51, VK_BACKSLASH}, {59, VK_COMMA}, {60, VK_PERIOD},
    {61, VK_SLASH}, {65, VK_SPACE},
};
// The US letters by keycode: the rows Q-P, A-L and Z-M.
constexpr uint8_t kFirstLetterRow[] = {24, 38, 52};
constexpr const char* kUsLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr uint32_t kDigitRowFirst = 10;   // the key of '1'; '0' is at 19

uint16_t fromCharacter(uint32_t c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<uint16_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return static_cast<uint16_t>(c);
    for (const SymbolKey& s : kUsSymbols)
        if (static_cast<unsigned char>(s.symbol) == c)
            return s.key;
    return 0;
}

uint16_t specialKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

#ifdef WINSYS_X11_KEYMAP
Display* x11Display()
{
    auto* app = qGuiApp;
    if (!app)
        return nullptr;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

// The keysym of the key's first level in the group, from the server's core
// mapping (groups one and two; a third or fourth group falls back to the
// first). No cached table: Qt reads the events, so Xlib never hears of a
// changed layout.
uint32_t unshiftedKeysym(quint32 keycode, uint32_t group)
{
    Display* display = x11Display();
    if (!display || keycode < 8 || keycode > 255)
        return 0;
    int perKey = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &perKey);
    if (!syms)
        return 0;
    KeySym sym = NoSymbol;
    const int index = group < 2 ? static_cast<int>(group) * 2 : 0;
    if (index < perKey)
        sym = syms[index];
    if (sym == NoSymbol && perKey > 0)
        sym = syms[0];
    XFree(syms);
    return static_cast<uint32_t>(sym);
}
#else
uint32_t unshiftedKeysym(quint32, uint32_t)
{
    return 0;
}
#endif

}  // namespace

uint16_t virtualKeyOfXkbKey(uint32_t keycode, uint32_t unshiftedSym)
{
    if (keycode >= kDigitRowFirst && keycode < kDigitRowFirst + 10)
        return static_cast<uint16_t>(keycode == kDigitRowFirst + 9 ? '0' : '1' + (keycode - kDigitRowFirst));
    constexpr uint32_t kKeypad0 = 0xFFB0, kKeypad9 = 0xFFB9;   // XK_KP_0, XK_KP_9
    if (unshiftedSym >= kKeypad0 && unshiftedSym <= kKeypad9)
        return static_cast<uint16_t>(VK_NUMPAD0 + (unshiftedSym - kKeypad0));
    // The layout's own letter on the key.
    if ((unshiftedSym >= 'a' && unshiftedSym <= 'z') || (unshiftedSym >= 'A' && unshiftedSym <= 'Z'))
        return fromCharacter(unshiftedSym);
    // A punctuation key keeps the US symbol's key when it shows one that is
    // not a digit's shifted symbol; anything else is named by its place.
    if (unshiftedSym >= 0x20 && unshiftedSym <= 0x7E) {
        const uint16_t vk = fromCharacter(unshiftedSym);
        if (vk != 0 && (vk < '0' || vk > '9'))
            return vk;
    }
    for (const PlaceKey& p : kUsPlaces)
        if (p.keycode == keycode)
            return p.key;
    // Letters of other scripts: the US letter at the same place.
    for (size_t row = 0; row < std::size(kFirstLetterRow); ++row) {
        const uint32_t first = kFirstLetterRow[row];
        const std::string_view letters = kUsLetterRows[row];
        if (keycode >= first && keycode < first + letters.size())
            return static_cast<uint16_t>(letters[keycode - first]);
    }
    return 0;
}

uint16_t virtualKeyFor(const KeyFacts& key)
{
    if (uint16_t vk = specialKey(key.qtKey))
        return vk;
    if ((key.modifiers & Qt::KeypadModifier) && key.qtKey >= Qt::Key_0 && key.qtKey <= Qt::Key_9)
        return static_cast<uint16_t>(VK_NUMPAD0 + (key.qtKey - Qt::Key_0));
    // The group sits in bits 13 and 14 of an X key event's state.
    if (const uint32_t sym = unshiftedKeysym(key.scanCode, (key.nativeModifiers >> 13) & 3))
        if (uint16_t vk = virtualKeyOfXkbKey(key.scanCode, sym))
            return vk;
    if (key.qtKey >= 0x20 && key.qtKey <= 0x7E)   // Qt's keys for Latin-1 match the characters
        return fromCharacter(static_cast<uint32_t>(key.qtKey));
    return 0;
}

uint32_t keyStateFrom(Qt::KeyboardModifiers modifiers)
{
    uint32_t state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= KS_ALT;
    return state;
}

uint32_t buttonFlagsFrom(Qt::MouseButtons buttons)
{
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    return flags;
}

}  // namespace winsys
