// The application object: start-up, the message loop, shutdown, the main
// window with its commands, edit modes, file commands and scrolling. There
// is exactly one, owned by the entry function for the whole run.
//
// Its methods live by subject in editor/core:
//   editor.cpp            start-up, the message loop, shutdown, history changes
//   main_window.cpp       the main window, tool bar, status bar, layout,
//                         drawing, scrolling and zoom
//   command_table.cpp     menu and key commands, edit modes, menu states
//   editor_tools.cpp      the mouse: strokes, tools, copy drags, entities,
//                         the status line, tile renumbering
//   file_commands.cpp     New, Open, Save, Save As, Exit, the title and the
//                         questions before changes are dropped
//   dialog_commands.cpp   the property dialogs and New Map
//   layer_commands.cpp    Add Layer and Entity Properties
//   recovery_commands.cpp crash recovery: writing, the timer, the offer
//   interop_commands.cpp  TMX import and export, the picture export (functions
//                         taking the editor)
//   startup_open.cpp      a map named on the command line
#pragma once

#include "editor/core/commands.h"
#include "editor/history/edit_history.h"
#include "editor/map/map.h"
#include "editor/recovery/recovery_keeper.h"
#include "editor/render/gfx_image.h"
#include "editor/render/tile_image_cache.h"
#include "editor/tileset/tile_selector.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/types.h"

#include <cstdint>
#include <string>

constexpr int32_t kFileNameSize = 260;   // 255 characters from a dialog, room for ".map"
// The main window's title until a document is named or changed.
constexpr const char* kStartTitle = "Tarnix v0.99999";

// The four numbers the New Map dialog gives.
struct NewMapValues {
    int32_t tileWidth = 16;
    int32_t tileHeight = 16;
    int32_t mapWidth = 100;
    int32_t mapHeight = 100;
};

class CEditor : private CTileNumbering {
public:
    CEditor();
    ~CEditor();
    CEditor(const CEditor&) = delete;
    CEditor& operator=(const CEditor&) = delete;

    // 1 after a normal run, 0 when start-up failed. A map path given opens
    // that map once start-up is done.
    int32_t run(winsys::Hinstance instance, int32_t showCommand, const char* mapPath = nullptr);
    bool init(winsys::Hinstance instance, int32_t showCommand);
    // Fetches and dispatches messages until the quit message.
    void messageLoop();
    // Frees the images, releases the driver and destroys the main window;
    // every step skips what is already gone.
    void shutdown();

    winsys::Hwnd createMainWindow(winsys::Hinstance instance);
    winsys::Hwnd createToolbar(winsys::Hinstance instance);
    winsys::Hwnd createStatusBar(winsys::Hinstance instance);
    static winsys::LResult mainWndProc(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                                       winsys::LParam lParam);
    winsys::LResult windowProc(uint32_t message, winsys::WParam wParam, winsys::LParam lParam);

    void onCommand(uint32_t command);
    void layoutView(int32_t clientWidth, int32_t clientHeight);
    void setScroll(int32_t x, int32_t y);
    // A scroll-bar request (SB_*) for the horizontal (SB_HORZ) or vertical
    // bar; position is the thumb's, in map pixels like the scroll position.
    void onScrollRequest(int32_t bar, uint16_t request, int32_t position);
    // View pixels per map pixel, 1-4 (F1-F4); the checked menu item follows.
    void setZoom(int32_t factor);
    // A view key (kScroll*): the arrows move a tile, Page Up and Page Down a
    // view, Home and End to the map's corners; clamped like the bars.
    void scrollKey(int32_t action);
    // A distance in view pixels as map pixels at the zoom, rounded down so
    // that a pixel left of or above the view lies in the cell before.
    int32_t viewToMap(int32_t viewPixels) const;
    // The map pixels a view's width or height shows whole at the zoom: the
    // scroll bars' page and a page step.
    int32_t pageWidth() const;
    int32_t pageHeight() const;
    void wheelStep(bool forward);
    // The tile the left button paints, framed in the tile selector.
    void setLeftTile(int32_t tile);

    void setEditMode(int32_t mode);
    // Pen, Fill or Rectangle (kTool*); the tool bar and status line follow.
    void setTool(int32_t chosen);
    // Edit/Replace Tile: the dialog, then the replacement as one step.
    void replaceTileCommand();
    // Edit/Add Layer: one empty layer more, drawn last, as one step.
    void addLayerCommand();
    // Add Layer is greyed while the map has all six layers.
    void updateLayerMenu();
    // Edit/Entity Properties: the entity dialog for the entity under the
    // last click in entity mode.
    void entityPropertiesCommand();
    void toggleLayer(int32_t number);
    void updateToolbar();

    void newMap();
    // Steps of New after the dialog: a fresh map and tileset of the sizes.
    // False (the user told, nothing changed) when they do not fit in memory.
    bool applyNewMap(const NewMapValues& values);
    bool openMap();
    // Opens the map at a path (absolute, or relative to the current folder)
    // as File/Open does with a chosen file; a map that cannot be read is
    // reported and the open one stays.
    bool openMapFile(const char* path);
    // The steps of Open after its dialog, for a map named relative to the
    // current folder: the map and its tileset replace the open ones only when
    // both were read; a failure is reported and changes nothing.
    bool loadMapNamed(const char* name);
    bool saveMap();
    bool saveMapAs();
    void fatalError(const char* text);
    // Before unsaved changes would be dropped: asks "Save changes to NAME?".
    // True when the caller may go on (saved, or not to be saved, or nothing
    // changed); false on Cancel or when the save failed.
    bool askToSaveChanges();
    // File/Exit: asks, then ends the message loop.
    void exitProgram();

    // The mouse tools: the pointer in client coordinates and the MK_* flags.
    void onMouse(int32_t x, int32_t y, uint32_t keyFlags);
    void updateStatusLine(int32_t column, int32_t row);
    // The status line again for the pointer's last place in the view, as
    // the edit mode now reads it.
    void refreshStatusLine();
    // The cell of the edit layer (with its parallax) under a client point.
    void pointerCell(int32_t x, int32_t y, int32_t& column, int32_t& row) const;
    // Status bar parts 0-2; other part numbers are ignored.
    void setStatusText(int32_t part, const char* text);
    // Part 1, with the tool's name before it when the tool is not the pen.
    void setToolStatus(const char* text);
    // The commands that open a property dialog.
    void runDialogCommand(uint32_t command);
    // The history's state changed: the title and the Undo and Redo items
    // follow it.
    void historyChanged();

    // Crash recovery (recovery_commands.cpp). startRecovery offers the
    // recovery sets found at start and starts the timer that writes the open
    // document's set while it has unsaved changes; stopRecovery, at a clean
    // exit, removes it.
    void startRecovery();
    void stopRecovery();
    void offerRecovery();
    // Opens a recovered set as changed under its original name and folder;
    // a set that cannot be read is reported and removed.
    bool openRecoverySet(const RecoverySet& set);
    // The history's state changed: a clean document needs no recovery set.
    void recoveryHistoryChanged();
    void onTimer(uintptr_t id);
    void recoveryTick();
    // Puts a map and tileset read or made on the side in place of the open
    // ones (which the two objects then hold), under name ("" for untitled),
    // with edit mode 0 and an empty history.
    void adoptDocuments(CMap& fresh, CTileset& tiles, const std::string& name, bool titled);
    void refreshTitle();
    void updateUndoMenu();
    // Edit/Undo (back) and Edit/Redo; nothing while a mouse button is held.
    void undoRedo(bool back);
    // Posts the main window a paint request.
    void repaint();
    void renderView();

    winsys::Hwnd hwndMain = nullptr;
    winsys::Hwnd hwndToolbar = nullptr;
    winsys::Hwnd hwndStatus = nullptr;
    winsys::Haccel accelerators = nullptr;
    winsys::Hinstance instance = nullptr;
    bool saveV2Tiles = false;
    CTileSelector tileSelector;
    CMap map;
    CTileset tileset;
    CLayerClipboard clipboard;
    CTileImageCache tileImages;
    // After the documents, so that it stops watching them before they go.
    CEditHistory history;
    CRecoveryKeeper recovery;
    CGfxImage overlayImage;
    // The zoomed frame is stretched into this image, made at the view's size.
    CGfxImage zoomImage;
    int32_t zoom = 1;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    winsys::Rect viewRect;
    int32_t viewLeft = 0;
    int32_t viewTop = 0;
    char fileName[kFileNameSize] = {};
    // New, Open or Save As named the document, so the title shows its name
    // ("untitled" without a file).
    bool documentTitled = false;
    int32_t editMode = 0;
    int32_t dragState = kDragNone;
    int32_t leftTile = 0;
    int32_t rightTile = 0;
    int32_t currentZone = 0;
    bool leftDown = false;
    bool rightDown = false;
    bool middleDown = false;
    // Where the pointer last was, in client coordinates.
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int32_t dragStartX = 0;
    int32_t dragStartY = 0;
    int32_t dragEndX = 0;
    int32_t dragEndY = 0;
    // A press of a mouse button opened a step of the history; the release
    // closes it, so one stroke is one step.
    bool strokeStep = false;
    // The cell each button's stroke (0 left, 1 right) reached with its last
    // message, in the edit mode of that message, so that the next message
    // gives the cells between the two the tool as well.
    struct StrokeCell {
        bool valid = false;
        int32_t x = 0;
        int32_t y = 0;
        int32_t mode = 0;
    };
    StrokeCell strokeCells[2];
    // The cell of the last click in entity mode, while the map it was made
    // on is open.
    bool entityClicked = false;
    int32_t entityClickX = 0;
    int32_t entityClickY = 0;
    // The tool of the buttons (kToolPen, the default, kToolFill,
    // kToolRectangle), the view's grid and the edited layer's highlight.
    int32_t tool = 0;
    bool showGrid = false;
    bool highlightLayer = false;
    // A fill happens once a press; the rectangle is dragged out by one
    // button (1 left, 2 right, 0 none) from its first cell to the pointer.
    bool fillDone[2] = {};
    int32_t rectButton = 0;
    int32_t rectX0 = 0;
    int32_t rectY0 = 0;
    int32_t rectX1 = 0;
    int32_t rectY1 = 0;
    // Tile inserts and deletes of the selector renumber the map's cells so
    // that each keeps its picture (the Options dialog turns it off).
    bool keepTilePlaces = true;
    // Where that option is kept between runs.
    std::string optionsFile;
    // What the Undo and Redo items show (bit 0 undo, bit 1 redo enabled), so
    // that the menu is only touched when that changes.
    uint8_t undoMenuShown = 0;

private:
    // The tools of onMouse for a button held, and the steps when it is not.
    void leftTool(int32_t column, int32_t row, uint32_t keyFlags);
    void rightTool(int32_t column, int32_t row, uint32_t keyFlags);
    void leftRelease();
    void rightRelease();
    void entityTool(int32_t column, int32_t row);
    void startDrag(int32_t column, int32_t row, int32_t state);
    // Fill and Rectangle on the edited plane; false when the pen's tools
    // apply (the pen chosen, or entities edited).
    bool areaTool(int32_t column, int32_t row, bool left);
    void areaRelease(bool left);

    // CTileNumbering
    bool tileDeleting(int32_t index) override;
    void tileInserted(int32_t index) override;
    void tileDeleted(int32_t index) override;

    // The New Map dialog; false when it was cancelled.
    bool promptNewMap(NewMapValues& values);
    enum class WriteResult { kNothing, kMapOnly, kTilesetOnly, kBoth };
    // Writes the map and the tileset under the map's tileset name as a pair:
    // both files are on disk before either replaces its old one. Tells the
    // user what could not be written and what the files on disk now hold.
    // sameFile: the map's own file again, where an unchanged tileset outside
    // the map's folder needs no writing. anotherName: set when a place that
    // refuses the files made the user choose to save under another name.
    WriteResult writeMapAndTileset(const char* name, bool oldStyleTileset, bool sameFile, const char* caption,
                                   bool& anotherName);
    // "Could not read / write the map / tileset NAME:" and the reason.
    void reportFileError(const char* caption, bool writing, const char* what, const char* name,
                         const char* reason);
};

// A tileset name from a map file may only name a file in the map's folder
// or below it: not absolute, no drive, no ".." component.
bool tilesetNameStaysInFolder(const char* name);
