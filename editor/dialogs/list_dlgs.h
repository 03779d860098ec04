// The two list dialogs: ten rows over the map's 100 CHR file names or 100
// movement scripts, scrolled with the dialog's own vertical scroll bar or the
// mouse wheel. Rows are stored before every scroll and on closing.
#pragma once

#include "editor/dialogs/modal_dialog.h"

class CMap;

class CListDlg : public CModalDialog {
public:
    static constexpr int32_t kEntries = 100;
    static constexpr int32_t kLastFirstRow = 89;
    static constexpr int32_t kWheelRows = 3;   // entries a notch of the wheel

    void run(winsys::Hinstance instance, winsys::Hwnd parent, CMap& map);

    int32_t msgHandler(winsys::Hwnd window, uint32_t message, winsys::WParam wParam,
                       winsys::LParam lParam) override;
    bool onInitDialog(winsys::Hwnd window) override;

    void fillRows(winsys::Hwnd window, int32_t first);
    void storeRows(winsys::Hwnd window, int32_t first);

protected:
    virtual const char* templateName() const = 0;
    virtual const char* rowLabel(int32_t entry) const = 0;   // formatted with formatText
    virtual const char* entry(int32_t index) const = 0;
    virtual void setEntry(int32_t index, const char* text) = 0;
    virtual bool closesOn(int32_t command) const = 0;
    // The row that scrolling starts from; one per dialog class.
    virtual int32_t& firstRow() = 0;

    CMap* map_ = nullptr;

private:
    void scroll(winsys::Hwnd window, uint16_t request, int32_t position);
    // delta in the wheel's units (WHEEL_DELTA a notch, positive away from
    // the user); parts of a notch add up.
    void wheel(winsys::Hwnd window, int32_t delta);

    int32_t wheelRest_ = 0;
};

class CCHRListDlg : public CListDlg {
public:
    static int32_t firstRowValue;

protected:
    const char* templateName() const override;
    const char* rowLabel(int32_t entry) const override;
    const char* entry(int32_t index) const override;
    void setEntry(int32_t index, const char* text) override;
    bool closesOn(int32_t command) const override;
    int32_t& firstRow() override { return firstRowValue; }
};

class CMoveScriptDlg : public CListDlg {
public:
    static int32_t firstRowValue;

protected:
    const char* templateName() const override;
    const char* rowLabel(int32_t entry) const override;
    const char* entry(int32_t index) const override;
    void setEntry(int32_t index, const char* text) override;
    bool closesOn(int32_t command) const override;
    int32_t& firstRow() override { return firstRowValue; }
};
