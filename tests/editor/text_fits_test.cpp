// Every text of every dialog template and of every status bar part fits the
// room its control gives it, measured with the font the window system uses.
#include "editor/dialogs/dialog_ids.h"
#include "editor/resources/tileset_resource_ids.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"
#include "tests/editor/editor_fixture.h"

#include <string>
#include <vector>

namespace {

using winsys::ControlKind;
using winsys::Hwnd;

// Texts the program puts into a control after its dialog opens, at their
// longest.
struct LaterText {
    // Compared by content with the name of the template being checked. It is needed beside the id
    // because ids repeat across templates: kRecordLabel occurs in three of them.
    const char* templateName;
    int32_t id;
    const char* text;
};
// A control may have several rows, as kColourText does, and each text is measured on its own. A
// row whose template and id match no control is silently skipped, so the two must be kept in step
// with the dialogs.
const LaterText kLaterTexts[] = {
    {dlg::kEntTemplate, dlg::kRecordLabel, "Entity 254"},
    {dlg::kEntTemplate, dlg::kEntLabelFirst + 0, "Steps"},
    {dlg::kEntTemplate, dlg::kEntLabelFirst + 1, "Delay"},
    {dlg::kEntTemplate, dlg::kEntLabelFirst + 2, "Zone"},
    {dlg::kZoneTemplate, dlg::kRecordLabel, "Zone: 255"},
    {dlg::kLayerTemplate, dlg::kRecordLabel, "Layer 6"},
    {dlg::kChrListTemplate, dlg::kListLabelFirst, "CHR 99"},
    {dlg::kMoveScriptTemplate, dlg::kListLabelFirst, "99"},
    {tileset_ids::kPixelEditorTemplate, tileset_ids::kColourText, "(255, 255, 255, 255)  |  (255, 255, 255, 255)"},
    {tileset_ids::kPixelEditorTemplate, tileset_ids::kColourText, "Index: 255  |  Index: 255"},
    {tileset_ids::kPixelEditorTemplate, tileset_ids::kBrightnessText, "255"},
    {tileset_ids::kPixelEditorTemplate, tileset_ids::kAlphaText, "255"},
    {tileset_ids::kPixelEditorTemplate, tileset_ids::kTileCounterText, "Tile 65535 of 65536"},
};

bool showsText(ControlKind kind)
{
    // Edit fields and scroll bars have no fixed caption to measure. Any kind not named here is
    // measured, so a new kind of control is covered by default.
    switch (kind) {
    case ControlKind::EDIT:
    case ControlKind::NUMBEREDIT:
    case ControlKind::HSCROLLBAR:
    case ControlKind::VSCROLLBAR:
        return false;
    default:
        return true;
    }
}

// Fails with the numbers when the text does not fit the control's room.
void expectFits(Hwnd control, int32_t part, const std::string& text, const std::string& where)
{
    winsys::Rect room;
    winsys::TextSize size;
    // A failed ASSERT leaves only this helper; the caller goes on with its next text.
    ASSERT_TRUE(winsys::automation::textRoom(control, part, room)) << where;
    ASSERT_TRUE(winsys::automation::drawnTextSize(control, text.c_str(), size)) << where;
    // Both directions must fit, and an exact fit passes: 60 x 13 px fits a room of 60 x 13, while
    // 61 x 13 does not.
    EXPECT_TRUE(size.width <= room.width() && size.height <= room.height())
        << where << ": \"" << text << "\" takes " << size.width << " x " << size.height << " px, room "
        << room.width() << " x " << room.height();
}

class TextFitsTest : public editor_test::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor_test::installDriver();
    }
};

TEST_F(TextFitsTest, EveryTemplateControlShowsItsWholeText)
{
    ASSERT_TRUE(start());
    const int32_t count = winsys::dialogCount();
    // Guards against a pass with nothing checked, should the templates not be registered.
    ASSERT_GE(count, 12);   // the property dialogs, the tile selector and the tile editor
    for (int32_t t = 0; t < count; ++t) {
        const winsys::DialogTemplate& d = *winsys::dialogAt(t);
        // No dialog procedure is passed, so none of the program's own code fills the controls.
        // That is why the texts set later have to come from kLaterTexts.
        Hwnd dialog = winsys::createDialogParam(winsys::currentInstance(), d.name, nullptr, nullptr, 0);
        ASSERT_NE(dialog, nullptr) << d.name;
        const std::vector<Hwnd> controls = winsys::automation::childWindows(dialog);
        // The loop below pairs window i with template entry i, which relies on the child windows
        // being listed in template order and on the counts being equal.
        ASSERT_EQ(static_cast<int32_t>(controls.size()), d.controlCount) << d.name;
        for (int32_t i = 0; i < d.controlCount; ++i) {
            const winsys::DialogControl& c = d.controls[i];
            if (!showsText(c.kind))
                continue;
            // The template's own text comes first, with a null one turned into an empty string
            // that is skipped below. The matching later texts follow, so the brightness control,
            // for example, is also measured with "255".
            std::vector<std::string> texts{c.text ? c.text : ""};
            for (const LaterText& later : kLaterTexts)
                if (std::string(later.templateName) == d.name && later.id == c.id)
                    texts.emplace_back(later.text);
            for (const std::string& text : texts)
                if (!text.empty())
                    expectFits(controls[static_cast<size_t>(i)], 0, text, std::string(d.name) + " control " + std::to_string(i));
        }
        // Each dialog is closed before the next opens, so they do not pile up over the run.
        winsys::destroyWindow(dialog);
    }
}

TEST_F(TextFitsTest, EveryStatusPartShowsItsLongestText)
{
    ASSERT_TRUE(start());
    // The outer index is the number of the status bar part, so the order of the rows matters.
    // Several candidates are listed per part because the widest depends on the font.
    const std::vector<std::vector<std::string>> longest = {
        {"(65535,65535)", "(-1,-1)"},
        {"Left tile: 65535  Right tile: 65535", "Rectangle - Left tile: 65535  Right tile: 65535",
         "Fill - Left tile: 65535  Right tile: 65535", "Rectangle - Obstruction layer", "Entity #254: "},
        {"Tile under cursor: 65535", "#255: "},
    };
    // The texts are measured against each part without being put into the status bar. The trace
    // names the part, and expectFits adds the text and the numbers.
    for (size_t part = 0; part < longest.size(); ++part)
        for (const std::string& text : longest[part])
            expectFits(editor->hwndStatus, static_cast<int32_t>(part), text, "status part " + std::to_string(part));
}

}  // namespace
