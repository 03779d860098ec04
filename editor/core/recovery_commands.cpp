// Crash recovery in the editor: the offer at start, the timer that writes the
// open document's recovery set while it has unsaved changes, and the
// clean-up once the changes are saved or let go and at a clean exit.
#include "editor/core/editor.h"

#include "common/log.h"
#include "editor/recovery/recovery_folder.h"
#include "platform/files/file_names.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/timer.h"
#include "platform/winsys/window_class.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

using namespace winsys;

namespace {

constexpr uintptr_t kRecoveryTimer = 1;
// How often the timer looks whether a write is due; the writes themselves
// are at least the keeper's interval apart.
constexpr uint32_t kRecoveryCheckMs = 1000;
constexpr const char* kRecoveryCaption = "Recover Unsaved Changes";

// TARNIX_RECOVERY_SECONDS (1 to 30) shortens the time between two recovery
// writes, for tests that must not wait half a minute; anything else keeps
// the normal interval.
int64_t recoveryIntervalMs()
{
    const char* text = std::getenv("TARNIX_RECOVERY_SECONDS");
    if (!text || !*text)
        return CRecoveryKeeper::kDefaultIntervalMs;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < 1 || seconds * 1000 > CRecoveryKeeper::kDefaultIntervalMs)
        return CRecoveryKeeper::kDefaultIntervalMs;
    return seconds * 1000;
}

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string absoluteName(const char* name)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(files::hostPath(name), error);
    return error ? std::string() : path.lexically_normal().string();
}

std::string localTime(int64_t seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts {};
    char text[64] = "";
    if (localtime_r(&when, &parts))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string documentName(const RecoverySet& set)
{
    return set.originalMap.empty() ? std::string("an untitled map") : set.originalMap;
}

}  // namespace

void CEditor::startRecovery()
{
    recovery.useFolder(recoveryFolderPath());
    recovery.setInterval(recoveryIntervalMs());
    offerRecovery();
    if (hwndMain && !setTimer(hwndMain, kRecoveryTimer, kRecoveryCheckMs))
        logWrite("No recovery timer: unsaved changes are not kept for a crash");
}

void CEditor::stopRecovery()
{
    if (hwndMain)
        killTimer(hwndMain, kRecoveryTimer);
    recovery.discard();
}

void CEditor::offerRecovery()
{
    const std::vector<RecoverySet> sets = recovery.store().list();
    if (recovery.store().lastError()[0] != '\0')
        logWrite("Recovery files unavailable: %s", recovery.store().lastError());
    for (const RecoverySet& set : sets) {
        const std::string question = "Recover unsaved changes to " + documentName(set) + " from " +
                                     localTime(set.savedAt) + "?";
        const int32_t answer = messageBox(hwndMain, question.c_str(), kRecoveryCaption, MB_YESNO | MB_ICONEXCLAMATION);
        if (answer == IDNO) {
            recovery.store().remove(set.key);
            continue;
        }
        // A box ended by the program quitting is no answer: the sets stay.
        if (answer != IDYES)
            return;
        // One document is open at a time: the other sets wait for the next
        // start.
        if (openRecoverySet(set))
            return;
    }
}

bool CEditor::openRecoverySet(const RecoverySet& set)
{
    auto report = [&](const char* what, const std::string& file, const char* reason) {
        const std::string text = "Could not recover " + documentName(set) + ": the recovered " + what + " " + file +
                                 " could not be read:\r\n" + reason + "\r\nIts recovery files were removed.";
        messageBox(hwndMain, text.c_str(), kRecoveryCaption, MB_OK | MB_ICONEXCLAMATION);
        recovery.store().remove(set.key);
        return false;
    };
    // Read aside first, so a set that fails leaves the open documents alone.
    auto loaded = std::make_unique<CMap>();
    if (!loaded->load(set.mapFile.c_str()))
        return report("map", set.mapFile, loaded->lastError());
    auto tiles = std::make_unique<CTileset>();
    if (!tiles->load(set.tilesetFile))
        return report("tileset", set.tilesetFile, tiles->lastError());

    // Back under its own name in its own folder, so Save writes it where it
    // belongs; a folder that is gone leaves it untitled for Save As.
    std::string name;
    if (!set.originalMap.empty()) {
        const std::filesystem::path original(set.originalMap);
        std::error_code error;
        std::filesystem::current_path(original.parent_path(), error);
        name = original.filename().string();
        if (error || name.size() >= sizeof fileName) {
            const std::string text = "The folder of " + set.originalMap +
                                     " cannot be entered; the recovered map opens untitled. Save it under a new name.";
            messageBox(hwndMain, text.c_str(), kRecoveryCaption, MB_OK | MB_ICONEXCLAMATION);
            name.clear();
        }
    }
    adoptDocuments(*loaded, *tiles, name, !name.empty());
    setScroll(0, 0);
    // Changed, as it was when the editor ended; this set stands for it until
    // it is saved, rewritten or let go.
    history.markModified();
    recovery.adopt(set.key);
    refreshTitle();
    repaint();
    logWrite("Recovered %s from %s", documentName(set).c_str(), set.mapFile.c_str());
    return true;
}

void CEditor::recoveryHistoryChanged()
{
    recovery.documentChanged();
    // Saved, undone to the saved state, or replaced by Open or New after the
    // changes were let go: nothing is left to recover.
    if (!history.modified())
        recovery.discard();
}

void CEditor::onTimer(uintptr_t id)
{
    if (id == kRecoveryTimer)
        recoveryTick();
}

void CEditor::recoveryTick()
{
    // Not in the middle of an action: a button held, a step open, or a
    // dialog or message box in front of the main window.
    const bool busy = leftDown || rightDown || middleDown || dragState != kDragNone || history.inStep() ||
                      !hwndMain || !isWindowEnabled(hwndMain);
    const std::string originalMap = fileName[0] != '\0' ? absoluteName(fileName) : std::string();
    const std::string originalTileset = absoluteName(map.tilesetName());
    recovery.tick(map, tileset, originalMap, originalTileset, history.modified(), busy, steadyMs());
}
