// Menus from resource tables, shown as Qt menu bars and pop-up menus, and
// accelerator tables.
#include "platform/winsys/internal.h"
#include "platform/winsys/menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <cstring>

namespace winsys {

// Keeps menus as trees of items and builds Qt widgets from them whenever they are shown, so the
// tree, not the widget, holds the grayed and checked state. Resource tables are registered by id,
// checked once, and parsed into a fresh tree on each load. Setting a menu on a top-level window
// hands the tree to that window; later state changes reach the bar through the tree's root and
// rebuild it. Choices from a bar go into the message queue as WM_COMMAND, while a pop-up can
// return its choice instead. Accelerators follow the same register and load pattern, but send
// their command directly.
struct MenuObject {
    struct Item {
        MenuEntry::Kind kind = MenuEntry::ITEM;
        std::string text;
        uint32_t id = 0;
        uint32_t flags = 0;
        std::unique_ptr<MenuObject> sub;
    };
    std::vector<Item> items;
    // Submenus are pointed at the top of their tree by parseMenu, so a change made through a
    // submenu handle still finds the bar. A menu with itself as root is one that destroyMenu may
    // delete.
    MenuObject* root = this;
    Window* barOwner = nullptr;   // root menus shown as a window's menu bar
};

struct AccelTable {
    std::vector<AccelEntry> entries;
};

namespace {

// Only the pointer and the count are kept, so the registered array must stay in place for as long
// as the id may be loaded.
struct MenuResource {
    const MenuEntry* entries = nullptr;
    int32_t count = 0;
};

// The table is made on the first call, so registering from another file's static initialiser works
// whatever the initialisation order.
std::vector<std::pair<int32_t, MenuResource>>& menuResources()
{
    static std::vector<std::pair<int32_t, MenuResource>> table;
    return table;
}

struct AccelResource {
    const AccelEntry* entries = nullptr;
    int32_t count = 0;
};

std::vector<std::pair<int32_t, AccelResource>>& accelResources()
{
    static std::vector<std::pair<int32_t, AccelResource>> table;
    return table;
}

// Parses entries[pos..] into `menu` up to the matching END (or the end of the
// table at the top level). False for an unbalanced table.
bool parseMenu(const MenuEntry* entries, int32_t count, int32_t& pos, MenuObject* menu,
               MenuObject* root, bool topLevel)
{
    while (pos < count) {
        const MenuEntry& e = entries[pos++];
        if (e.kind == MenuEntry::END)
            return !topLevel;
        MenuObject::Item item;
        item.kind = e.kind;
        item.text = e.text ? e.text : "";
        item.id = e.id;
        item.flags = e.flags;
        // The nested call moves the shared pos past the submenu's END. For POPUP, ITEM, END, ITEM,
        // the outer call leaves pos at 1, the inner one takes the item and the END and returns
        // with pos at 3, and the last ITEM joins the outer menu.
        if (e.kind == MenuEntry::POPUP) {
            item.sub = std::make_unique<MenuObject>();
            item.sub->root = root;
            if (!parseMenu(entries, count, pos, item.sub.get(), root, false))
                return false;
        }
        menu->items.push_back(std::move(item));
    }
    // Running out of entries is the proper end only at the top level; inside a submenu it means
    // that the END is absent.
    return topLevel;
}

// Copies the tree into Qt objects at this moment; later flag changes do not reach a QMenu already
// filled.
void fillQtMenu(QMenu* qmenu, const MenuObject* menu, Window* owner, bool queueCommands)
{
    for (const MenuObject::Item& item : menu->items) {
        switch (item.kind) {
        case MenuEntry::SEPARATOR:
            qmenu->addSeparator();
            break;
        case MenuEntry::POPUP: {
            QMenu* sub = qmenu->addMenu(fromSystem(item.text.c_str()));
            fillQtMenu(sub, item.sub.get(), owner, queueCommands);
            break;
        }
        default: {
            // Qt shows the text after a tab as the shortcut column without
            // making it a shortcut, which is what the tables mean.
            QAction* action = qmenu->addAction(fromSystem(item.text.c_str()));
            // trackPopupMenu reads the id back from here once the user has chosen.
            action->setData(item.id);
            action->setEnabled(!(item.flags & MF_GRAYED));
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // Bar menus queue their command when triggered. A tracked pop-up passes false because
            // trackPopupMenu delivers the choice itself, and the command would otherwise arrive
            // twice.
            if (queueCommands) {
                const uint32_t id = item.id;
                QObject::connect(action, &QAction::triggered, action, [owner, id]() {
                    if (live(owner))
                        queueInput(owner, WM_COMMAND, makeLong(static_cast<uint16_t>(id), CMD_FROM_MENU), 0,
                                   core().keyState);
                });
            }
            break;
        }
        }
    }
}

// Once the last menu of the bar has closed, however it closed, the bar lets
// go of the keyboard: Qt keeps it in keyboard navigation after Escape, where
// the next letter would open a menu instead of reaching the window. The
// window's keys go back to the widget that had them, or its client area.
void giveKeysBack(QMenuBar* bar, Window* w)
{
    QPointer<QMenuBar> guard(bar);
    // aboutToHide comes before the menu is really gone, and also when the user slides to the
    // neighbouring menu. Waiting for the next turn of the event loop lets a following menu open
    // first, so that the popup check can see it. With bar as the context, the call is dropped if
    // the bar is deleted meanwhile.
    QTimer::singleShot(0, bar, [guard, w]() {
        if (!guard || QApplication::activePopupWidget())
            return;   // gone, or the user moved on to the next menu
        if (guard->hasFocus() || guard->activeAction()) {
            QKeyEvent leave(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(guard, &leave);
        }
        Window* owner = live(w);
        if (!owner || !owner->client || !guard->window()->isActiveWindow())
            return;
        // Focus moves only when nobody has it or the bar still does, so a widget that already got
        // it back keeps it.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == guard.data())
            owner->client->setFocus(Qt::MenuBarFocusReason);
    });
}

// Searches depth first and returns the first match, so with duplicate ids only the earliest item
// is found. Separators and pop-up entries do not match by id, though pop-ups are searched inside.
MenuObject::Item* findItem(MenuObject* menu, uint32_t id)
{
    for (MenuObject::Item& item : menu->items) {
        if (item.kind == MenuEntry::ITEM && item.id == id)
            return &item;
        if (item.sub)
            if (MenuObject::Item* found = findItem(item.sub.get(), id))
                return found;
    }
    return nullptr;
}

// Does nothing for a menu that is not on a live window's bar; its new flags show the next time Qt
// widgets are built from it.
void refreshBar(MenuObject* menu)
{
    if (Window* owner = live(menu->root->barOwner)) {
        buildMenuBar(owner);
        layoutFrame(owner);
    }
}

}  // namespace

bool registerMenu(int32_t id, const MenuEntry* entries, int32_t count)
{
    if (!entries || count <= 0)
        return false;
    // A trial parse into a throwaway tree rejects unbalanced tables here, which is why loadMenu
    // can ignore parseMenu's result.
    MenuObject probe;
    int32_t pos = 0;
    if (!parseMenu(entries, count, pos, &probe, &probe, true))
        return false;
    for (auto& [key, res] : menuResources())
        if (key == id) {
            res = MenuResource{entries, count};
            return true;
        }
    menuResources().emplace_back(id, MenuResource{entries, count});
    return true;
}

// Each call builds a separate tree with its own copies of the texts and flags, so changes to one
// loaded menu do not touch another. The caller owns the result until setMenu hands it to a window.
Hmenu loadMenu(Hinstance, int32_t id)
{
    for (auto& [key, res] : menuResources()) {
        if (key != id)
            continue;
        auto* menu = new MenuObject;
        int32_t pos = 0;
        parseMenu(res.entries, res.count, pos, menu, menu, true);
        return menu;
    }
    return nullptr;
}

void destroyMenuObject(MenuObject* menu)
{
    delete menu;
}

void destroyMenu(Hmenu menu)
{
    // A window's menu bar belongs to the window; submenus to their menu.
    if (!menu || menu->root != menu || live(menu->barOwner))
        return;
    delete menu;
}

Hmenu getSubMenu(Hmenu menu, int32_t index)
{
    if (!menu || index < 0 || index >= static_cast<int32_t>(menu->items.size()))
        return nullptr;
    return menu->items[static_cast<size_t>(index)].sub.get();
}

int32_t getMenuItemCount(Hmenu menu)
{
    return menu ? static_cast<int32_t>(menu->items.size()) : -1;
}

// Returns -1 for a bad index or a pop-up and 0 for a separator.
int32_t getMenuItemId(Hmenu menu, int32_t index)
{
    if (!menu || index < 0 || index >= static_cast<int32_t>(menu->items.size()))
        return -1;
    const MenuObject::Item& item = menu->items[static_cast<size_t>(index)];
    if (item.kind == MenuEntry::POPUP)
        return -1;
    return item.kind == MenuEntry::SEPARATOR ? 0 : static_cast<int32_t>(item.id);
}

int32_t getMenuItemText(Hmenu menu, int32_t index, char* buffer, int32_t capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    buffer[0] = '\0';
    if (!menu || index < 0 || index >= static_cast<int32_t>(menu->items.size()))
        return 0;
    const std::string& text = menu->items[static_cast<size_t>(index)].text;
    // One byte is kept for the terminator: "Open" with a capacity of 4 gives "Ope" and returns 3.
    size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

bool enableMenuItem(Hmenu menu, uint32_t id, bool enable)
{
    MenuObject::Item* item = menu ? findItem(menu, id) : nullptr;
    if (!item)
        return false;
    const uint32_t flags = enable ? (item->flags & ~MF_GRAYED) : (item->flags | MF_GRAYED);
    // The bar is built afresh on a change, which costs milliseconds: callers
    // may set the same state after every edit.
    if (flags != item->flags) {
        item->flags = flags;
        refreshBar(menu);
    }
    return true;
}

bool checkMenuItem(Hmenu menu, uint32_t id, bool check)
{
    MenuObject::Item* item = menu ? findItem(menu, id) : nullptr;
    if (!item)
        return false;
    const uint32_t flags = check ? (item->flags | MF_CHECKED) : (item->flags & ~MF_CHECKED);
    if (flags != item->flags) {
        item->flags = flags;
        refreshBar(menu);
    }
    return true;
}

uint32_t getMenuState(Hmenu menu, uint32_t id)
{
    const MenuObject::Item* item = menu ? findItem(menu, id) : nullptr;
    // An enabled, unchecked item gives 0, so a missing one needs the separate kNoMenuItem.
    return item ? item->flags & (MF_GRAYED | MF_CHECKED) : kNoMenuItem;
}

void buildMenuBar(Window* w)
{
    if (!w->frame)
        return;
    // Made afresh each time: clearing a bar would keep its old menus around.
    // The old one may have a menu open right now, so it goes later.
    if (QMenuBar* old = w->menuBar) {
        old->hide();
        old->deleteLater();
    }
    w->menuBar = nullptr;
    if (!w->menu)
        return;
    w->menuBar = new QMenuBar(w->frame);
    w->menuBar->setNativeMenuBar(false);
    w->menuBar->show();
    // This link lets refreshBar find the window and makes destroyMenu refuse the menu while the
    // window lives.
    w->menu->barOwner = w;
    for (const MenuObject::Item& item : w->menu->items) {
        if (item.kind == MenuEntry::POPUP) {
            QMenu* sub = w->menuBar->addMenu(fromSystem(item.text.c_str()));
            fillQtMenu(sub, item.sub.get(), w, true);
            QMenuBar* bar = w->menuBar;
            QObject::connect(sub, &QMenu::aboutToHide, bar, [bar, w]() { giveKeysBack(bar, w); });
        } else if (item.kind == MenuEntry::ITEM) {
            QAction* action = w->menuBar->addAction(fromSystem(item.text.c_str()));
            const uint32_t id = item.id;
            QObject::connect(action, &QAction::triggered, action, [w, id]() {
                if (live(w))
                    queueInput(w, WM_COMMAND, makeLong(static_cast<uint16_t>(id), CMD_FROM_MENU), 0,
                               core().keyState);
            });
        }
    }
}

// On success the window owns the menu and the previous one is deleted, so handles to that one or
// its submenus become invalid. Passing the current menu again only rebuilds the bar; passing null
// removes it. On failure the caller still owns the menu.
bool setMenu(Hwnd window, Hmenu menu)
{
    Window* w = live(window);
    if (!w || w->kind != WindowKind::TOPLEVEL)
        return false;
    if (w->menu && w->menu != menu)
        destroyMenuObject(w->menu);
    w->menu = menu;
    buildMenuBar(w);
    layoutFrame(w);
    return true;
}

Hmenu getMenu(Hwnd window)
{
    Window* w = live(window);
    return w ? w->menu : nullptr;
}

int32_t trackPopupMenu(Hmenu popup, uint32_t flags, int32_t x, int32_t y, Hwnd owner)
{
    Window* w = live(owner);
    if (!popup || !w)
        return 0;
    uint32_t chosen = 0;
    // A queued automation answer replaces showing the menu; otherwise exec blocks in a nested
    // event loop until a choice or a dismissal.
    if (!takePopupAnswer(chosen)) {
        QMenu qmenu;
        fillQtMenu(&qmenu, popup, w, false);
        QAction* action = nullptr;
        {
            // Marks a handler of ours as active while the nested loop runs, so that
            // processQtEvents holds back deferred deletions.
            QtEventScope scope;
            action = qmenu.exec(QPoint(x, y));
        }
        // Dismissal gives 0, so an item with id 0 cannot be told from no choice.
        chosen = action ? action->data().toUInt() : 0;
    }
    // The nested loop may have run code that destroyed the owner, so it is checked again before
    // anything is returned or queued.
    if (!live(w))
        return 0;
    if (flags & TPM_RETURNCMD)
        return static_cast<int32_t>(chosen);
    if (chosen == 0)
        return 0;
    queueInput(w, WM_COMMAND, makeLong(static_cast<uint16_t>(chosen), CMD_FROM_MENU), 0, core().keyState);
    return 1;
}

bool registerAccelerators(int32_t id, const AccelEntry* entries, int32_t count)
{
    if (!entries || count <= 0)
        return false;
    for (auto& [key, res] : accelResources())
        if (key == id) {
            res = AccelResource{entries, count};
            return true;
        }
    accelResources().emplace_back(id, AccelResource{entries, count});
    return true;
}

Haccel loadAccelerators(Hinstance, int32_t id)
{
    for (auto& [key, res] : accelResources())
        if (key == id)
            return createAcceleratorTable(res.entries, res.count);
    return nullptr;
}

Haccel createAcceleratorTable(const AccelEntry* entries, int32_t count)
{
    if (!entries || count <= 0)
        return nullptr;
    auto* table = new AccelTable;
    // The entries are copied, so the table does not depend on the caller's array afterwards.
    table->entries.assign(entries, entries + count);
    return table;
}

void destroyAcceleratorTable(Haccel table)
{
    delete table;
}

bool translateAccelerator(Hwnd window, Haccel table, const Msg& msg)
{
    if (!table || !live(window) || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN))
        return false;
    uint8_t held = 0;
    if (msg.keyState & MK_SHIFT)
        held |= ACC_SHIFT;
    if (msg.keyState & MK_CONTROL)
        held |= ACC_CONTROL;
    if (msg.keyState & KS_ALT)
        held |= ACC_ALT;
    for (const AccelEntry& e : table->entries) {
        // The modifiers must match exactly: with Ctrl and Shift held, an entry for Ctrl alone does
        // not fire. The first matching entry wins.
        if (e.key == msg.wParam && e.modifiers == held) {
            // Sent rather than queued, so the window has handled the command by the time true is
            // returned.
            sendMessage(window, WM_COMMAND, makeLong(e.command, CMD_FROM_ACCELERATOR), 0);
            return true;
        }
    }
    return false;
}

}  // namespace winsys
