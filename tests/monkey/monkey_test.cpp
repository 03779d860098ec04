// The running editor under a seeded random stream of user actions: mouse
// moves, clicks and drags in every edit mode, wheel steps, keys, tool-bar and
// menu commands (undo and redo, zoom, the tools, TMX import and export, the
// picture export), the tile selector and its menu, and every dialog that
// opens, filled in at random (tileset names that lead out of the folder,
// absolute ones, missing files) and closed; interleaved with saves and
// reopens. After
// it, the saved map and tileset load again and tarnix-tool writes the same
// bytes from them.
//
// TARNIX_MONKEY_SEED and TARNIX_MONKEY_EVENTS replay one run; a failure
// names its seed and the event it happened at.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/resources/tileset_resource_ids.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/resources.h"
#include "platform/winsys/scroll.h"
#include "platform/winsys/window.h"
#include "tests/editor/editor_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using automation::MouseAction;
using automation::MouseButton;
using testing_support::readBytes;

uint32_t envNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && text[0] != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

// Runs tarnix-tool with the arguments; true when it exits with 0.
bool runTool(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string tool = TARNIX_TOOL_PATH;
        argv.push_back(tool.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Tileset names the Map dialog is given: most of them good, some that the
// save refuses (outside the folder, in a folder that does not exist, an
// absolute name) and some that name no file. "ABSOLUTE" stands for an
// absolute name inside the run's folder.
const char* const kTilesetNames[] = {"tiles.tix", "other.tix",  "TILES.TIX",   "..\\up.tix", "nofolder\\x.tix",
                                     "../up.tix", "missing.tix", "/nonexistent/abs.tix", "ABSOLUTE",
                                     "..\\..\\..\\..\\etc\\x.tix"};

const uint32_t kMenuCommands[] = {
    CMD_NEW_MAP,         CMD_OPEN_MAP,          CMD_SAVE_MAP,          CMD_SAVE_MAP_AS,
    CMD_TILE_SELECTOR,   CMD_ZONE_PROPERTIES,   CMD_ENTITY_PROPERTIES, CMD_CHR_LIST,
    CMD_MOVE_SCRIPTS,    CMD_MAP_PROPERTIES,    CMD_LAYER_PROPERTIES,  CMD_ADD_LAYER,
    CMD_OBSTRUCTION_THINGIE, CMD_OPTIONS,       CMD_ZOOM_FIRST,        CMD_ZOOM_FIRST + 1,
    CMD_ZOOM_FIRST + 2,  CMD_ZOOM_FIRST + 3,    CMD_UNDO,              CMD_REDO,
    CMD_UNDO,            CMD_REDO,              CMD_IMPORT_TMX,        CMD_EXPORT_TMX,
    CMD_EXPORT_PICTURE,  CMD_TOOL_PEN,          CMD_TOOL_FILL,         CMD_TOOL_RECTANGLE,
    CMD_REPLACE_TILE,    CMD_VIEW_GRID,         CMD_VIEW_HIGHLIGHT,
};

const uint32_t kToolbarCommands[] = {
    CMD_NEW_MAP,        CMD_OPEN_MAP,       CMD_SAVE_MAP,       CMD_SHOW_FIRST + 0, CMD_SHOW_FIRST + 1,
    CMD_SHOW_FIRST + 2, CMD_SHOW_FIRST + 3, CMD_SHOW_FIRST + 4, CMD_SHOW_FIRST + 5, CMD_SHOW_FIRST + 6,
    CMD_SHOW_FIRST + 7, CMD_SHOW_FIRST + 8,
};

const uint32_t kSelectorCommands[] = {
    0, tileset_ids::kCmdInsertTile, tileset_ids::kCmdDeleteTile, tileset_ids::kCmdCopyTile,
    tileset_ids::kCmdPasteTile, tileset_ids::kCmdPasteTransparent, tileset_ids::kCmdInsertAndPaste,
    tileset_ids::kCmdEditTile,
};

const uint32_t kTileEditorCommands[] = {
    tileset_ids::kCmdUpdateTile, tileset_ids::kCmdClear,  tileset_ids::kCmdUndo,   tileset_ids::kCmdRedo,
    tileset_ids::kCmdMirror,     tileset_ids::kCmdFlip,   tileset_ids::kCmdRotate, tileset_ids::kCmdNoise,
    tileset_ids::kCmdPreviousTile, tileset_ids::kCmdNextTile,
};

const uint16_t kKeys[] = {
    '1', '2', '3', '4', '5', '6', 'O', 'N', 'E', 'S', 'A', 'Z', 'X', 'P', 'I', 'C', 'Y', 'Z', 'F', 'R',
    'G', 'H',
    winsys::VK_LEFT, winsys::VK_RIGHT, winsys::VK_UP, winsys::VK_DOWN, winsys::VK_PRIOR, winsys::VK_NEXT,
    winsys::VK_HOME, winsys::VK_END, winsys::VK_SPACE, winsys::VK_RETURN, winsys::VK_ESCAPE, winsys::VK_TAB,
    winsys::VK_DELETE, winsys::VK_INSERT, winsys::VK_F1, winsys::VK_F2, winsys::VK_F3, winsys::VK_F4,
    winsys::VK_F10, winsys::VK_F12,
    winsys::VK_MINUS, winsys::VK_COMMA,
};

class MonkeyTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
    }

    template <typename T, size_t N>
    T pick(const T (&items)[N])
    {
        return items[rng_() % N];
    }
    int32_t range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng_() % uint32_t(hi - lo + 1)); }
    bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }

    void note(const std::string& what)
    {
        recent_.push_back(std::to_string(events_) + ": " + what);
        if (recent_.size() > 40)
            recent_.pop_front();
    }
    std::string recent() const
    {
        std::string text;
        for (const std::string& line : recent_)
            text += "  " + line + "\n";
        return text;
    }

    uint32_t modifiers()
    {
        uint32_t m = 0;
        if (chance(20))
            m |= winsys::MK_SHIFT;
        if (chance(15))
            m |= winsys::MK_CONTROL;
        return m;
    }

    // A point mostly inside the view, sometimes just outside it.
    void viewPoint(int32_t& x, int32_t& y)
    {
        const winsys::Rect& r = editor->viewRect;
        x = range(r.left - 8, r.right + 8);
        y = range(r.top - 8, r.bottom + 8);
    }

    // popups: the window answers a right click with a pop-up menu, which
    // then takes a queued answer instead of waiting for a person.
    void mouseEvent(winsys::Hwnd window, int32_t x, int32_t y, bool popups)
    {
        const int kind = range(0, 9);
        if (kind <= 3) {
            automation::mouseInput(window, MouseAction::MOVE, MouseButton::NONE, x, y, held_ | modifiers());
            note("move " + std::to_string(x) + "," + std::to_string(y));
            return;
        }
        const MouseButton button = kind <= 6 ? MouseButton::LEFT : kind <= 8 ? MouseButton::RIGHT : MouseButton::MIDDLE;
        const uint32_t flag = button == MouseButton::LEFT    ? winsys::MK_LBUTTON
                              : button == MouseButton::RIGHT ? winsys::MK_RBUTTON
                                                             : winsys::MK_MBUTTON;
        const uint32_t mods = modifiers();
        if (button == MouseButton::RIGHT && popups)
            automation::queuePopupMenuAnswer(pick(kSelectorCommands));
        held_ |= flag;
        automation::mouseInput(window, MouseAction::PRESS, button, x, y, held_ | mods);
        // A drag of a few steps, or a plain click.
        const int steps = chance(50) ? range(1, 12) : 0;
        for (int i = 0; i < steps; ++i) {
            x += range(-40, 40);
            y += range(-40, 40);
            automation::mouseInput(window, MouseAction::MOVE, MouseButton::NONE, x, y, held_ | mods);
            pump();
        }
        held_ &= ~flag;
        automation::mouseInput(window, MouseAction::RELEASE, button, x, y, held_ | mods);
        note("button " + std::to_string(static_cast<int>(button)) + " at " + std::to_string(x) + "," +
             std::to_string(y) + " drag " + std::to_string(steps) + " mods " + std::to_string(mods));
    }

    std::string randomText()
    {
        static const char kChars[] = "abcXYZ019 _.-\\/%";
        std::string text;
        const int length = chance(5) ? range(100, 300) : range(0, 12);
        for (int i = 0; i < length; ++i)
            text += kChars[rng_() % (sizeof kChars - 1)];
        return text;
    }

    // Numbers as a user might type them: small ones mostly, now and then a
    // zero, a negative or an out-of-range one. Map and tile sizes stay small
    // so one run does not need gigabytes.
    std::string randomNumber(bool isSize)
    {
        if (isSize)
            return std::to_string(chance(5) ? range(0, 2) : range(1, isSize ? 120 : 300));
        switch (range(0, 9)) {
        case 0: return "-" + std::to_string(range(1, 1000));
        case 1: return std::to_string(range(0, 1 << 30)) + std::to_string(range(0, 99999));
        case 2: return "12abc";
        default: return std::to_string(range(0, 300));
        }
    }

    // Fills in a dialog at random and closes it. Every close is queued
    // behind the actions, OK or Cancel first and the close box last, so the
    // dialog ends whatever its buttons decide.
    void onDialog(winsys::Hwnd dialog, const std::string& name)
    {
        ++dialogs_;
        ++dialogsByName_[name];
        note("dialog " + name);
        // The tile selector is a window of its own that stays open; the
        // monkey clicks in it and closes it as a user would.
        if (name == tileset_ids::kTileSelectorTemplate)
            return;
        if (name == tileset_ids::kPixelEditorTemplate) {
            tileEditor(dialog);
            return;
        }
        const winsys::DialogTemplate* t = winsys::findDialog(name.c_str());
        const bool sizes = name == dlg::kNewMapTemplate || name == dlg::kMapTemplate;
        const int actions = t != nullptr && t->controlCount > 0 ? range(0, 8) : 0;
        for (int i = 0; i < actions; ++i) {
            const winsys::DialogControl& c = t->controls[rng_() % t->controlCount];
            if (c.id < 0 || c.id == dlg::kOk || c.id == dlg::kCancel)
                continue;
            using winsys::ControlKind;
            switch (c.kind) {
            case ControlKind::EDIT:
                if (name == dlg::kMapTemplate && c.id == dlg::kMapTix) {
                    const std::string tileset = pick(kTilesetNames);
                    winsys::setDlgItemText(dialog, c.id,
                                           (tileset == "ABSOLUTE" ? folder_ + "/abs.tix" : tileset).c_str());
                } else
                    winsys::setDlgItemText(dialog, c.id, randomText().c_str());
                break;
            case ControlKind::NUMBEREDIT:
                winsys::setDlgItemText(dialog, c.id, randomNumber(sizes).c_str());
                break;
            case ControlKind::CHECKBOX:
            case ControlKind::RADIOBUTTON:
            case ControlKind::PUSHBUTTON:
            case ControlKind::DEFPUSHBUTTON:
                // Buttons that open further dialogs are followed up there.
                automation::clickDlgItem(dialog, c.id);
                break;
            case ControlKind::HSCROLLBAR:
            case ControlKind::VSCROLLBAR:
                if (winsys::Hwnd bar = winsys::getDlgItem(dialog, c.id))
                    automation::scrollBarAction(bar, winsys::SB_CTL, static_cast<uint16_t>(range(0, 7)),
                                                range(0, 300));
                break;
            default:
                break;
            }
        }
        automation::clickDlgItem(dialog, chance(50) ? dlg::kOk : dlg::kCancel);
        automation::clickDlgItem(dialog, dlg::kCancel);
        automation::clickCloseBox(dialog);
    }

    void tileEditor(winsys::Hwnd dialog)
    {
        winsys::Rect client;
        winsys::getClientRect(dialog, client);
        const int actions = range(0, 10);
        for (int i = 0; i < actions; ++i) {
            if (chance(60)) {
                const int32_t x = range(0, std::max(1, client.width()));
                const int32_t y = range(0, std::max(1, client.height()));
                const MouseButton b = chance(70) ? MouseButton::LEFT : MouseButton::RIGHT;
                const uint32_t flag = b == MouseButton::LEFT ? winsys::MK_LBUTTON : winsys::MK_RBUTTON;
                automation::mouseInput(dialog, MouseAction::PRESS, b, x, y, flag);
                automation::mouseInput(dialog, MouseAction::MOVE, MouseButton::NONE, x + range(-20, 20),
                                       y + range(-20, 20), flag);
                automation::mouseInput(dialog, MouseAction::RELEASE, b, x, y, 0);
            } else {
                automation::chooseMenuCommand(dialog, pick(kTileEditorCommands));
            }
        }
        automation::chooseMenuCommand(dialog, chance(50) ? tileset_ids::kCmdUpdateAndExit : tileset_ids::kCmdExit);
        // Each close may meet the question about edits not written back, and
        // an answer waiting in the queue may be a Cancel; the question takes
        // the default, Save, once the waiting answers are used up.
        for (size_t i = 0; i <= pending_; ++i)
            automation::clickCloseBox(dialog);
    }

    void queueAnswer(int32_t answer)
    {
        automation::queueMessageBoxAnswer(answer);
        ++pending_;
    }

    // Every box takes the next waiting answer, if there is one.
    void countAnsweredBoxes()
    {
        const size_t shown = automation::messageBoxes().size();
        const size_t taken = std::min(pending_, shown - boxesSeen_);
        pending_ -= taken;
        boxesSeen_ = shown;
    }

    // Open and New first ask whether to save the changes. The monkey answers
    // Don't Save, now and then Cancel. True when the command goes on to its
    // dialog; an answer already waiting takes the question instead, and then
    // the caller queues no file answer, so none is left over for a later
    // dialog (a file dialog without one is cancelled).
    bool answerSaveQuestion()
    {
        if (!editor->history.modified())
            return true;
        if (pending_ > 0)
            return false;
        const bool cancel = chance(20);
        queueAnswer(static_cast<int32_t>(cancel ? winsys::IDCANCEL : winsys::IDNO));
        note(cancel ? "question: cancel" : "question: don't save");
        return !cancel;
    }

    // Saves under a new name, reopens that file and saves it again under
    // another: the two files must be the same bytes. Skipped when the save
    // was refused (a tileset name that the save does not follow).
    void saveAndReopen()
    {
        const std::string first = "round" + std::to_string(saves_) + "a.map";
        const std::string second = "round" + std::to_string(saves_) + "b.map";
        ++saves_;
        const size_t boxes = automation::messageBoxes().size();
        automation::queueFileDialogAnswer(folder_ + "/" + first);
        command(CMD_SAVE_MAP_AS);
        note("save as " + first);
        if (automation::messageBoxes().size() != boxes)
            return;
        automation::queueFileDialogAnswer(folder_ + "/" + first);
        command(CMD_OPEN_MAP);
        note("reopen " + first);
        ASSERT_STREQ(editor->fileName, first.c_str()) << recent();
        automation::queueFileDialogAnswer(folder_ + "/" + second);
        command(CMD_SAVE_MAP_AS);
        ASSERT_EQ(automation::messageBoxes().size(), boxes)
            << "reopening and saving again was refused: " << automation::messageBoxes().back().caption << ": "
            << automation::messageBoxes().back().text << "\n" << recent();
        EXPECT_EQ(readBytes(folder_ + "/" + first), readBytes(folder_ + "/" + second))
            << "a reopened map saves as other bytes\n" << recent();
        // Only the newest round's map is kept, so the folder, which every
        // save looks through for leftovers, stays small on long runs.
        std::error_code ignored;
        std::filesystem::remove(folder_ + "/" + second, ignored);
        if (lastGood_.rfind("round", 0) == 0)
            std::filesystem::remove(folder_ + "/" + lastGood_, ignored);
        lastGood_ = first;
        ++reopens_;
    }

    void step()
    {
        // Boxes take the default answer unless one is waiting; now and then
        // the next box gets another.
        countAnsweredBoxes();
        if (chance(5))
            queueAnswer(static_cast<int32_t>(chance(50) ? winsys::IDNO : winsys::IDCANCEL));
        const int kind = range(0, 99);
        if (kind < 40) {
            int32_t x = 0, y = 0;
            viewPoint(x, y);
            mouseEvent(editor->hwndMain, x, y, false);
        } else if (kind < 45) {
            int32_t x = 0, y = 0;
            viewPoint(x, y);
            automation::mouseInput(editor->hwndMain, MouseAction::WHEEL, MouseButton::NONE, x, y, modifiers(),
                                   chance(50) ? 120 : -120);
            note("wheel");
        } else if (kind < 60) {
            const uint16_t k = pick(kKeys);
            const uint32_t mods = modifiers();
            if (k == 'O' && mods == winsys::MK_CONTROL && answerSaveQuestion()) {
                if (!lastGood_.empty() && chance(50))
                    automation::queueFileDialogAnswer(folder_ + "/" + (chance(40) ? std::string("start.map") : lastGood_));
                else
                    automation::queueFileDialogCancel();
            }
            // Save without a name asks for one.
            const bool saves = (k == 'S' && mods == winsys::MK_CONTROL) || (k == winsys::VK_F10 && mods == 0);
            if (saves && editor->fileName[0] == '\0')
                automation::queueFileDialogCancel();
            note("key " + std::to_string(k) + " mods " + std::to_string(mods));
            automation::keyInput(editor->hwndMain, k, mods);
        } else if (kind < 72) {
            uint32_t c = chance(50) ? pick(kMenuCommands)
                                    : static_cast<uint32_t>(chance(50) ? CMD_EDIT_MODE_FIRST + range(0, 8)
                                                                             : CMD_SHOW_FIRST + range(0, 8));
            if (c == CMD_NEW_MAP && chance(70))
                c = CMD_TILE_SELECTOR;  // New drops the layers; keep it rarer than the rest
            if (c == CMD_NEW_MAP) {
                answerSaveQuestion();
            } else if (c == CMD_OPEN_MAP) {
                if (!answerSaveQuestion()) {
                    // The question is cancelled; no file dialog follows.
                } else if (!lastGood_.empty() && chance(60))
                    automation::queueFileDialogAnswer(folder_ + "/" + (chance(40) ? std::string("start.map") : lastGood_));
                else
                    automation::queueFileDialogCancel();
            } else if (c == CMD_SAVE_MAP_AS || (c == CMD_SAVE_MAP && editor->fileName[0] == '\0')) {
                automation::queueFileDialogAnswer(folder_ + "/monkey" + std::to_string(range(0, 3)) + ".map");
            } else if (c == CMD_IMPORT_TMX) {
                // An earlier export, a file that is not TMX, one that is not there, or Cancel.
                if (answerSaveQuestion()) {
                    const int which = range(0, 3);
                    if (which == 3)
                        automation::queueFileDialogCancel();
                    else
                        automation::queueFileDialogAnswer(folder_ + "/" +
                                                          (which == 0   ? "monkey" + std::to_string(range(0, 1)) + ".tmx"
                                                           : which == 1 ? std::string("start.map")
                                                                        : std::string("gone.tmx")));
                }
            } else if (c == CMD_EXPORT_TMX || c == CMD_EXPORT_PICTURE) {
                const std::string name = folder_ + "/monkey" + std::to_string(range(0, 1)) +
                                         (c == CMD_EXPORT_TMX ? ".tmx" : ".png");
                automation::queueFileDialogAnswer(name);
                // Mostly replace an earlier export when asked.
                if (pending_ == 0 && std::filesystem::exists(name) && chance(80))
                    queueAnswer(static_cast<int32_t>(winsys::IDYES));
            }
            note("menu " + std::to_string(c));
            automation::chooseMenuCommand(editor->hwndMain, c);
        } else if (kind < 80) {
            uint32_t c = pick(kToolbarCommands);
            if (c == CMD_NEW_MAP && chance(70))
                c = CMD_SHOW_FIRST;
            if (c == CMD_NEW_MAP)
                answerSaveQuestion();
            else if ((c == CMD_OPEN_MAP && answerSaveQuestion()) || c == CMD_SAVE_MAP_AS ||
                     (c == CMD_SAVE_MAP && editor->fileName[0] == '\0'))
                automation::queueFileDialogCancel();
            note("tool bar " + std::to_string(c));
            // The buttons of layers the map does not have are disabled.
            if (!automation::clickToolbarButton(editor->hwndToolbar, c))
                note("tool bar button disabled");
        } else if (kind < 84) {
            note("scroll bar");
            automation::scrollBarAction(editor->hwndMain, chance(50) ? winsys::SB_HORZ : winsys::SB_VERT,
                                        static_cast<uint16_t>(range(0, 8)), range(0, 2000));
        } else if (kind < 97) {
            if (!editor->tileSelector.visible()) {
                note("menu tile selector");
                automation::chooseMenuCommand(editor->hwndMain, CMD_TILE_SELECTOR);
            } else {
                winsys::Hwnd selector = editor->tileSelector.window();
                winsys::Rect client;
                winsys::getClientRect(selector, client);
                if (chance(15)) {
                    note("selector scroll");
                    automation::scrollBarAction(selector, winsys::SB_VERT, static_cast<uint16_t>(range(0, 8)),
                                                range(0, 50));
                } else if (chance(10)) {
                    note("selector close");
                    automation::clickCloseBox(selector);
                } else {
                    // Mostly where the first rows of tiles are.
                    const int32_t y = chance(70) ? range(20, 120) : range(0, client.height());
                    mouseEvent(selector, range(0, client.width()), y, true);
                }
            }
        } else {
            saveAndReopen();
        }
        pump();
        ++events_;
        if (editor->editMode >= 0 && editor->editMode < 9)
            ++modeEvents_[editor->editMode];
    }

    std::mt19937 rng_;
    size_t pending_ = 0;      // message box answers queued and not yet taken
    size_t boxesSeen_ = 0;
    uint32_t held_ = 0;
    uint32_t events_ = 0;
    uint32_t dialogs_ = 0;
    uint32_t saves_ = 0;
    uint32_t reopens_ = 0;
    std::string folder_;
    std::string lastGood_;
    std::deque<std::string> recent_;
    std::map<std::string, int> dialogsByName_;
    int modeEvents_[9] = {};
};

TEST_F(MonkeyTest, RandomUseKeepsTheEditorAliveAndItsFilesSound)
{
    const uint32_t seed = envNumber("TARNIX_MONKEY_SEED", 20261222);
    const uint32_t count = envNumber("TARNIX_MONKEY_EVENTS", TARNIX_MONKEY_DEFAULT_EVENTS);
    rng_.seed(seed);
    folder_ = scratch.path();
    SCOPED_TRACE("monkey seed " + std::to_string(seed) + " (set TARNIX_MONKEY_SEED to replay)");
    // The run starts from a map of six layers on a tileset of 40 tiles, so
    // every edit mode has a layer; reopens go back to it until a save of
    // the run's own has been reopened.
    {
        auto map = std::make_unique<CMap>();
        map->resize(60, 40);
        ASSERT_TRUE(map->setLayerCount(6));
        for (int32_t layer = 0; layer < 6; ++layer)
            map->setTile(layer, layer, layer, static_cast<uint16_t>(layer + 1));
        map->setTilesetName("tiles.tix");
        ASSERT_TRUE(map->save((folder_ + "/start.map").c_str()));
        auto tileset = std::make_unique<CTileset>();
        ASSERT_TRUE(tileset->resetTiles(4, 16, 16, 40));
        for (size_t i = 0; i < tileset->pixelBytes(); ++i)
            tileset->pixels()[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(tileset->save(folder_ + "/tiles.tix"));
    }
    ASSERT_TRUE(start());
    automation::queueFileDialogAnswer(folder_ + "/start.map");
    command(CMD_OPEN_MAP);
    ASSERT_EQ(editor->map.layerCount(), 6);
    lastGood_ = "start.map";
    automation::setDialogCallback([this](winsys::Hwnd dialog, const std::string& name) { onDialog(dialog, name); });

    size_t fatalChecked = 0;
    while (events_ < count) {
        step();
        if (HasFatalFailure() || quitQueued() || !winsys::isWindow(editor->hwndMain)) {
            ADD_FAILURE() << "the editor quit or lost its window at event " << events_ << "\n" << recent();
            break;
        }
        // Only the boxes shown since the last look: a long run shows tens of
        // thousands.
        const auto& boxes = automation::messageBoxes();
        for (; fatalChecked < boxes.size(); ++fatalChecked)
            if (boxes[fatalChecked].caption == "Fatal Error") {
                ADD_FAILURE() << "fatal error \"" << boxes[fatalChecked].text << "\" at event " << events_ << "\n"
                              << recent();
                events_ = count;
                break;
            }
    }
    std::printf("monkey: seed %u, %u events, %u dialogs, %u save and reopen rounds, %zu message boxes\n", seed,
                events_, dialogs_, reopens_, automation::messageBoxes().size());
    std::printf("  events in edit modes 0-8:");
    for (int n : modeEvents_)
        std::printf(" %d", n);
    std::printf("\n  dialogs:");
    for (const auto& [name, times] : dialogsByName_)
        std::printf(" %s %d", name.c_str(), times);
    std::printf("\n");
    // What the user was told, by kind, for the log of the run.
    std::map<std::string, int> told;
    for (const auto& box : automation::messageBoxes()) {
        // Numbers and file names vary; what was said is counted once by kind.
        const std::string said = box.caption + ": " + box.text.substr(0, box.text.find_first_of("\r\n:"));
        std::string text;
        for (size_t i = 0; i < said.size(); ++i) {
            const bool digit = said[i] >= '0' && said[i] <= '9';
            if (!digit)
                text += said[i];
            else if (i == 0 || said[i - 1] < '0' || said[i - 1] > '9')
                text += 'N';
        }
        ++told[text];
    }
    for (const auto& [what, times] : told)
        std::printf("  %dx %s\n", times, what.c_str());
    automation::setDialogCallback(nullptr);
    if (HasFailure())
        return;

    // The last word: the editor saves map and tileset under a name that it
    // follows, and both read back whole.
    editor->map.setTilesetName("final.tix");
    const size_t boxes = automation::messageBoxes().size();
    automation::queueFileDialogAnswer(folder_ + "/final.map");
    command(CMD_SAVE_MAP_AS);
    ASSERT_EQ(automation::messageBoxes().size(), boxes)
        << automation::messageBoxes().back().text << "\nseed " << seed;
    auto map = std::make_unique<CMap>();
    ASSERT_TRUE(map->load((folder_ + "/final.map").c_str())) << map->lastError() << "\nseed " << seed;
    auto tileset = std::make_unique<CTileset>();
    ASSERT_TRUE(tileset->load(folder_ + "/final.tix")) << tileset->lastError() << "\nseed " << seed;
    EXPECT_EQ(map->layerCount(), editor->map.layerCount());
    EXPECT_EQ(map->width(), editor->map.width());
    EXPECT_EQ(tileset->tileCount(), editor->tileset.tileCount());
    ASSERT_EQ(tileset->pixelBytes(), editor->tileset.pixelBytes());
    EXPECT_EQ(std::vector<uint8_t>(tileset->pixels(), tileset->pixels() + tileset->pixelBytes()),
              std::vector<uint8_t>(editor->tileset.pixels(), editor->tileset.pixels() + tileset->pixelBytes()));

    ASSERT_TRUE(runTool({"map-resave", folder_ + "/final.map", folder_ + "/resaved.map"})) << "seed " << seed;
    EXPECT_EQ(readBytes(folder_ + "/resaved.map"), readBytes(folder_ + "/final.map")) << "seed " << seed;
    ASSERT_TRUE(runTool({"tix-resave", folder_ + "/final.tix", folder_ + "/resaved.tix"})) << "seed " << seed;
    EXPECT_EQ(readBytes(folder_ + "/resaved.tix"), readBytes(folder_ + "/final.tix")) << "seed " << seed;
}

}  // namespace
}  // namespace editor_test
