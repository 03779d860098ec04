// The zone properties dialog. Unlike the other dialogs its state lives in one
// shared instance that exists only while a caller holds it (acquire ...
// release), and its own dialog procedure reaches that instance through a
// program-wide pointer.
#pragma once

#include "editor/map/map_records.h"
#include "platform/winsys/types.h"

#include <cstdint>

class CMap;

class CZoneDlg {
public:
    static void acquire();
    static void release();
    // The instance while one is held, else nullptr.
    static CZoneDlg* instance() { return instance_; }
    static int32_t refCount() { return refCount_; }

    // Runs the dialog on `zone` of the map; returns 0 when it closes.
    int32_t show(winsys::Hinstance instance, winsys::Hwnd parent, int32_t zone, CMap& map);

    static winsys::LResult dialogProc(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                                      winsys::LParam lParam);
    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam, winsys::LParam lParam);

    CZoneDlg(const CZoneDlg&) = delete;
    CZoneDlg& operator=(const CZoneDlg&) = delete;

private:
    CZoneDlg();
    ~CZoneDlg();

    bool hasRecord() const;
    void load();
    void showFields(winsys::Hwnd window);
    void store(winsys::Hwnd window);

    CMap* map_ = nullptr;
    int32_t zone_ = 0;
    ZoneInfo work_{};

    static int32_t refCount_;
    static CZoneDlg* instance_;
};

// Holds the zone dialog for a scope: acquire on entry, release on every way out.
class CZoneDlgHold {
public:
    CZoneDlgHold() { CZoneDlg::acquire(); }
    ~CZoneDlgHold() { CZoneDlg::release(); }
    CZoneDlgHold(const CZoneDlgHold&) = delete;
    CZoneDlgHold& operator=(const CZoneDlgHold&) = delete;
};
