/*
 * Turns static menu and accelerator tables into live objects and checks which WM_COMMAND messages
 * come out of them. The fixture registers one menu table under 501 before each test, and the tests
 * load their own copies of it. Choices from a menu bar or a popup reach the recorder window only
 * once the queue is pumped, while an accelerator's command has arrived by the time its key has
 * been translated. Answers for popups must be queued before the popup is tracked.
 */
#include "platform/winsys/keys.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/resources.h"
#include "tests/winsys/recorder.h"

using namespace winsys;
using namespace winsys_test;

namespace {

// The table is flat: POPUP opens a level and END closes it, and the indentation is only for the
// reader. Positions count within one level, separators and submenus included, so "La&yer Edit" is
// position 3 of "&File".
const MenuEntry kMenu[] = {
    {MenuEntry::POPUP, "&File"},
        {MenuEntry::ITEM, "&Open Map\tCtrl+O", 40002},
        {MenuEntry::SEPARATOR},
        {MenuEntry::ITEM, "E&xit\tAlt+F4", 40005},
        {MenuEntry::POPUP, "La&yer Edit"},
            {MenuEntry::ITEM, "Edit Layer &1\t1", 40020},
            {MenuEntry::ITEM, "Greyed", 40099, MF_GRAYED},
        {MenuEntry::END},
    {MenuEntry::END},
    {MenuEntry::POPUP, "&View"},
        {MenuEntry::ITEM, "Zoom &1x\tF1", 40029},
    {MenuEntry::END},
};

// One key may stand in several rows with different modifiers: 'O' gives 40026 alone, 40039 with
// Shift and 40002 with Ctrl.
const AccelEntry kAccelerators[] = {
    {0, '1', 40020},
    {ACC_SHIFT, '1', 40033},
    {0, 'O', 40026},
    {ACC_SHIFT, 'O', 40039},
    {ACC_CONTROL, 'O', 40002},
    {ACC_CONTROL, 'S', 40003},
    {0, VK_F10, 40003},
};

class MenuTest : public WinsysTest {
protected:
    void SetUp() override
    {
        WinsysTest::SetUp();
        ASSERT_TRUE(registerMenu(501, kMenu, static_cast<int32_t>(std::size(kMenu))));
    }
};

TEST_F(MenuTest, ResourceTablesBecomeMenusWithSubmenusAndSeparators)
{
    // The popup is never closed by an END, so the whole table is refused.
    const MenuEntry unbalanced[] = {{MenuEntry::POPUP, "&File"}, {MenuEntry::ITEM, "x", 1}};
    EXPECT_FALSE(registerMenu(502, unbalanced, 2));
    EXPECT_EQ(loadMenu(currentInstance(), 999), nullptr);

    Hmenu menu = loadMenu(currentInstance(), 501);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(getMenuItemCount(menu), 2);
    Hmenu file = getSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    // Open Map, separator, Exit and Layer Edit; the two items inside Layer Edit belong to their
    // own level.
    EXPECT_EQ(getMenuItemCount(file), 4);
    EXPECT_EQ(getMenuItemId(file, 0), 40002);
    EXPECT_EQ(getMenuItemId(file, 1), 0);    // separator
    EXPECT_EQ(getMenuItemId(file, 3), -1);   // submenu
    char text[64];
    getMenuItemText(file, 0, text, sizeof text);
    EXPECT_STREQ(text, "&Open Map\tCtrl+O");
    Hmenu layers = getSubMenu(file, 3);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(getMenuItemId(layers, 0), 40020);
    EXPECT_EQ(getSubMenu(menu, 5), nullptr);
    destroyMenu(menu);
}

TEST_F(MenuTest, MenuBarChoicesQueueTheCommandForTheWindow)
{
    Hwnd w = createWindow(recorderClass(), "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                          loadMenu(currentInstance(), 501), currentInstance(), nullptr);
    made.push_back(w);
    showWindow(w, SW_SHOW);
    clearReceived();
    ASSERT_TRUE(automation::chooseMenuCommand(w, 40020));
    // The choice is only queued so far; the window procedure sees it in the pump below.
    EXPECT_TRUE(receivedOf(WM_COMMAND).empty());
    automation::pumpMessages();
    auto commands = receivedOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // The low word is the item's identifier and the high word tells where the command came from,
    // here a menu.
    EXPECT_EQ(commands[0].wParam, makeLong(40020, CMD_FROM_MENU));
    EXPECT_EQ(commands[0].lParam, 0);
    EXPECT_FALSE(automation::chooseMenuCommand(w, 40099));   // greyed
    // The change must go to the window's own menu from getMenu, since each loadMenu call is
    // followed by its own handle.
    ASSERT_TRUE(enableMenuItem(getMenu(w), 40099, true));
    EXPECT_TRUE(automation::chooseMenuCommand(w, 40099));
}

TEST_F(MenuTest, PopupMenusSendTheChosenCommandToTheirOwner)
{
    Hwnd owner = makeTopLevel();
    Hmenu menu = loadMenu(currentInstance(), 501);
    Hmenu popup = getSubMenu(menu, 0);
    clearReceived();
    automation::queuePopupMenuAnswer(40005);
    // Without TPM_RETURNCMD the result only says whether something was chosen, 1 or 0, and the
    // identifier travels to the owner as WM_COMMAND.
    EXPECT_EQ(trackPopupMenu(popup, TPM_RIGHTBUTTON, 100, 100, owner), 1);
    automation::queuePopupMenuAnswer(0);   // dismissed
    EXPECT_EQ(trackPopupMenu(popup, TPM_RIGHTBUTTON, 100, 100, owner), 0);
    automation::queuePopupMenuAnswer(40002);
    // With TPM_RETURNCMD the identifier is the result and no message is sent, which is why only
    // 40005 is found in the queue afterwards.
    EXPECT_EQ(trackPopupMenu(popup, TPM_RETURNCMD, 100, 100, owner), 40002);
    automation::pumpMessages();
    auto commands = receivedOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(loWord(commands[0].wParam), 40005);
    destroyMenu(menu);
}

struct AccelCase {
    uint16_t vk;
    uint32_t keyState;
    uint16_t command;   // 0: not in the table
};

TEST_F(MenuTest, AcceleratorsMatchKeyAndExactModifiersAndGoToTheGivenWindow)
{
    // Two windows, so that the test can tell the window the key went to from the window named in
    // the translateAccelerator call.
    Hwnd focus = makeTopLevel();
    Hwnd target = makeTopLevel();
    showWindow(focus, SW_SHOW);
    Haccel table = createAcceleratorTable(kAccelerators, static_cast<int32_t>(std::size(kAccelerators)));
    ASSERT_NE(table, nullptr);
    const AccelCase cases[] = {
        {'1', 0, 40020},        {'1', MK_SHIFT, 40033},  {'O', 0, 40026},  {'O', MK_SHIFT, 40039},
        {'O', MK_CONTROL, 40002}, {'S', MK_CONTROL, 40003}, {VK_F10, 0, 40003}, {'1', MK_CONTROL, 0},
        {'O', MK_SHIFT | MK_CONTROL, 0}, {'X', 0, 0},
    };
    for (const AccelCase& c : cases) {
        // Empties the queue of what the set-up or the last case left, so that the next two peeks
        // give this key's press and release.
        automation::pumpMessages();
        clearReceived();
        // Through the real input path: Qt reports Shift+1 as '!'.
        ASSERT_TRUE(automation::keyInput(focus, c.vk, c.keyState));
        Msg down;
        ASSERT_TRUE(peekMessage(down, nullptr, true));
        ASSERT_EQ(down.hwnd, focus);
        // Modifiers must match exactly: '1' with Ctrl finds nothing although '1' alone and Shift+1
        // are both in the table.
        EXPECT_EQ(translateAccelerator(target, table, down), c.command != 0) << c.vk << "/" << c.keyState;
        Msg up;
        ASSERT_TRUE(peekMessage(up, nullptr, true));
        EXPECT_FALSE(translateAccelerator(target, table, up));   // key releases never match
        auto commands = receivedOf(WM_COMMAND);
        if (c.command == 0) {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        ASSERT_EQ(commands.size(), 1u) << c.vk;
        EXPECT_EQ(commands[0].hwnd, target);
        EXPECT_EQ(commands[0].wParam, makeLong(c.command, CMD_FROM_ACCELERATOR));
    }
    destroyAcceleratorTable(table);
}

TEST_F(MenuTest, AcceleratorResourcesLoadByIdentifier)
{
    ASSERT_TRUE(registerAccelerators(101, kAccelerators, static_cast<int32_t>(std::size(kAccelerators))));
    Haccel table = loadAccelerators(currentInstance(), 101);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(loadAccelerators(currentInstance(), 102), nullptr);
    Hwnd w = makeTopLevel();
    Msg msg;
    // A message filled in by hand is enough, as the table is matched against the message itself
    // and not against the queue.
    msg.hwnd = w;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F10;
    clearReceived();
    EXPECT_TRUE(translateAccelerator(w, table, msg));
    ASSERT_EQ(receivedOf(WM_COMMAND).size(), 1u);
    EXPECT_EQ(loWord(receivedOf(WM_COMMAND)[0].wParam), 40003);
    destroyAcceleratorTable(table);
}

}  // namespace
