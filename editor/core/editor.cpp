// Construction, start-up, the message loop and shutdown of the editor.
#include "editor/core/editor.h"
#include "editor/core/editor_options.h"

#include "common/log.h"
#include "editor/core/app_paths.h"
#include "editor/core/user_config.h"
#include "editor/render/gfx_api.h"
#include "editor/resources/resources.h"
#include "platform/winsys/menu.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

#include <cstdlib>
#include <string>

CEditor::CEditor() = default;

CEditor::~CEditor()
{
    shutdown();
}

bool CEditor::init(winsys::Hinstance instanceHandle, int32_t showCommand)
{
    // In a run folder these are "tarnix.log", "user.cfg" and the driver's
    // default path; an installed editor keeps them in the user's folders.
    const AppPaths paths = decideAppPaths(currentAppPathInputs());
    std::string folderError;
    const bool foldersMade = prepareAppFolders(paths, folderError);
    logStart(paths.logFile.c_str());
    if (!foldersMade)
        logWrite("Could not make the folders for the configuration and the logs: %s", folderError.c_str());
    if (paths.mode == AppPathMode::Installed) {
        logWrite("Installed: configuration %s, driver %s", paths.configFile.c_str(), paths.installedDriver.c_str());
        // The driver starts its own log in the current folder unless told
        // where the logs go.
        setenv("BLITDRV_LOG_DIR", paths.stateFolder.c_str(), 0);
    }
    instance = instanceHandle;
    optionsFile = paths.optionsFile;
    EditorOptions options;
    readEditorOptions(options, optionsFile.c_str());
    keepTilePlaces = options.keepTilePlaces;

    registerEditorResources();
    hwndMain = createMainWindow(instance);
    hwndToolbar = createToolbar(instance);
    hwndStatus = createStatusBar(instance);
    accelerators = winsys::loadAccelerators(instance, IDR_ACCELERATORS);
    if (!hwndMain) {
        winsys::messageBox(nullptr, "Couldn't create main window.\r\nAborting.", "Something fucked up",
                           winsys::MB_OK);
        return false;
    }

    UserConfig config;
    // Installed, no default path: a driver that user.cfg does not name is
    // the installation's own.
    if (paths.mode == AppPathMode::Installed)
        config.graphDriver[0] = '\0';
    readUserConfig(config, instance, paths.configFile.c_str());

    if (!loadGfxDriver(driverToLoad(paths, config.graphDriver).c_str())) {
        winsys::messageBox(hwndMain, "Failed to load the graphics driver", "", winsys::MB_OK);
        return false;
    }
    // Every later driver call needs an initialised driver, so a failure
    // here ends start-up like a missing driver does.
    if (!gfx.gfxInit(hwndMain, 600, 450, 16, false)) {
        winsys::messageBox(hwndMain, "Failed to initialise the graphics driver", "", winsys::MB_OK);
        return false;
    }

    overlayImage.makeShade(16, 16);
    layoutView(600, 450);
    viewWidth = 600;
    viewHeight = 450;
    tileset.makeDefault();
    map.initDefaults();
    history.attach(map, tileset);
    history.setListener([this] { historyChanged(); });
    setEditMode(0);
    winsys::showWindow(hwndMain, showCommand);
    winsys::setFocus(hwndMain);
    fileName[0] = '\0';
    startRecovery();
    return true;
}

int32_t CEditor::run(winsys::Hinstance instanceHandle, int32_t showCommand, const char* mapPath)
{
    if (!init(instanceHandle, showCommand)) {
        shutdown();
        return 0;
    }
    if (mapPath)
        openMapFile(mapPath);
    messageLoop();
    shutdown();
    return 1;
}

void CEditor::messageLoop()
{
    winsys::Msg msg;
    while (winsys::getMessage(msg)) {
        if (winsys::translateAccelerator(msg.hwnd, accelerators, msg))
            continue;
        winsys::translateMessage(msg);
        winsys::dispatchMessage(msg);
    }
}

void CEditor::historyChanged()
{
    refreshTitle();
    updateUndoMenu();
    updateLayerMenu();
    recoveryHistoryChanged();
}

void CEditor::shutdown()
{
    // A clean exit: the user has saved or let the changes go.
    stopRecovery();
    tileImages.freeAll();
    overlayImage.free();
    zoomImage.free();
    tileSelector.hide();
    unloadGfxDriver();
    if (hwndMain) {
        // Messages that destroying the window sends need no editor any more.
        winsys::setWindowUserData(hwndMain, 0);
        winsys::destroyWindow(hwndMain);
        hwndMain = nullptr;
        hwndToolbar = nullptr;
        hwndStatus = nullptr;
    }
    if (accelerators) {
        winsys::destroyAcceleratorTable(accelerators);
        accelerators = nullptr;
    }
}
