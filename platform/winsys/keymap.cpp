// Qt key events to virtual keys. The virtual key names the physical key, not
// the character: under X11 Qt reports Shift+1 as Key_Exclam, so printable keys
// are looked up through the key's scan code in the keymap's unshifted level.
// Without an X display (offscreen) the shifted symbols of a US layout are
// folded back onto their keys.
#include "platform/winsys/internal.h"
#include "platform/winsys/keys.h"

#include <QGuiApplication>

// WINSYS_HAVE_X11 comes from the build when Xlib is there.
#if defined(WINSYS_HAVE_X11) && defined(QT_FEATURE_xcb) && QT_CONFIG(xcb)
#include <X11/XKBlib.h>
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

uint16_t fromScanCode(quint32 scanCode)
{
    Display* display = x11Display();
    if (!display || scanCode < 8 || scanCode > 255)
        return 0;
    KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(scanCode), 0, 0);
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<uint16_t>(VK_NUMPAD0 + (sym - XK_KP_0));
    if (sym >= 0x20 && sym <= 0x7E)   // Latin-1 keysyms are the characters themselves
        return fromCharacter(static_cast<uint32_t>(sym));
    return 0;
}
#else
uint16_t fromScanCode(quint32)
{
    return 0;
}
#endif

}  // namespace

uint16_t virtualKeyFor(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    if (uint16_t vk = specialKey(qtKey))
        return vk;
    if ((modifiers & Qt::KeypadModifier) && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint16_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    if (uint16_t vk = fromScanCode(nativeScanCode))
        return vk;
    if (qtKey >= 0x20 && qtKey <= 0x7E)   // Qt's keys for Latin-1 match the characters
        return fromCharacter(static_cast<uint32_t>(qtKey));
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
