// The main window's dialog commands and File/New on the running editor.
#include "editor/core/commands.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/dialogs/zone_dlg.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/messages.h"
#include "platform/winsys/window_class.h"

#include <functional>
#include <string>
#include <vector>

namespace {

namespace automation = winsys::automation;
using winsys::Hwnd;

class DialogCommandsTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor_test::installDriver();
        ASSERT_TRUE(start());
    }
    void TearDown() override {
        automation::setDialogCallback(nullptr);
        EditorTest::TearDown();
    }
    // Runs `action` in the next dialog shown and records its name and owner.
    void onDialog(std::function<void(Hwnd)> action) {
        automation::setDialogCallback([this, action](Hwnd dialog, const std::string& name) {
            shown.push_back(name);
            owner = winsys::getParent(dialog);
            action(dialog);
        });
    }
    static std::string text(Hwnd dialog, int32_t id) {
        char buffer[256] = {};
        winsys::getDlgItemText(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    std::vector<std::string> shown;
    Hwnd owner = nullptr;
};

TEST_F(DialogCommandsTest, EachCommandOpensItsDialogOverTheMainWindow) {
    const std::pair<uint32_t, const char*> cases[] = {
        {CMD_CHR_LIST, "CHRListDlg"},          {CMD_MOVE_SCRIPTS, "MoveScriptDlg"},
        {CMD_MAP_PROPERTIES, "MapDlg"},        {CMD_LAYER_PROPERTIES, "LayerDlg"},
        {CMD_OBSTRUCTION_THINGIE, "ObstructionThingieDlg"}, {CMD_OPTIONS, "CONFIGDLG"},
        {CMD_ZONE_PROPERTIES, "ZoneDlg"},      {CMD_NEW_MAP, "NEWMAPDLG"},
    };
    onDialog([](Hwnd dialog) { winsys::endDialog(dialog, winsys::IDCANCEL); });
    for (const auto& [command, name] : cases) {
        shown.clear();
        owner = nullptr;
        this->command(command);
        EXPECT_EQ(shown, std::vector<std::string>{name}) << command;
        EXPECT_EQ(owner, editor->hwndMain) << command;
    }
}

TEST_F(DialogCommandsTest, ZonePropertiesOpensOnTheCurrentZoneAndReleasesTheInstance) {
    editor->currentZone = 12;
    onDialog([](Hwnd dialog) {
        EXPECT_NE(CZoneDlg::instance(), nullptr);
        EXPECT_EQ(text(dialog, dlg::kRecordLabel), "Zone: 12");
        winsys::setDlgItemText(dialog, dlg::kZoneDescription, "bridge");
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_ZONE_PROPERTIES);
    EXPECT_EQ(CZoneDlg::instance(), nullptr);
    EXPECT_EQ(CZoneDlg::refCount(), 0);
    ZoneInfo info{};
    editor->map.getZoneInfo(info, 12);
    EXPECT_STREQ(info.description, "bridge");
}

TEST_F(DialogCommandsTest, OptionsSetTheSaveFlag) {
    onDialog([](Hwnd dialog) {
        automation::clickDlgItem(dialog, dlg::kConfigSaveV2);
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_OPTIONS);
    EXPECT_TRUE(editor->saveV2Tiles);
}

TEST_F(DialogCommandsTest, NewMapKeepsAtLeastOneCellAndUsesTheTypedSizes) {
    editor->map.setTile(0, 0, 0, 9);
    automation::queueMessageBoxAnswer(winsys::IDNO);   // New asks about the change: Don't Save
    onDialog([](Hwnd dialog) { automation::clickDlgItem(dialog, dlg::kOk); });
    command(CMD_NEW_MAP);
    EXPECT_EQ(editor->map.width(), 1);
    EXPECT_EQ(editor->map.height(), 1);
    EXPECT_EQ(editor->map.tileAt(0, 0, 0), 0);
    EXPECT_EQ(editor->tileset.tileWidth(), 1);

    onDialog([](Hwnd dialog) {
        winsys::setDlgItemText(dialog, dlg::kNewTileWidth, "8");
        winsys::setDlgItemText(dialog, dlg::kNewTileHeight, "12");
        winsys::setDlgItemText(dialog, dlg::kNewMapWidth, "30");
        winsys::setDlgItemText(dialog, dlg::kNewMapHeight, "20");
        automation::clickDlgItem(dialog, dlg::kOk);
    });
    command(CMD_NEW_MAP);
    EXPECT_EQ(editor->map.width(), 30);
    EXPECT_EQ(editor->map.height(), 20);
    EXPECT_EQ(editor->tileset.tileWidth(), 8);
    EXPECT_EQ(editor->tileset.tileHeight(), 12);

    // Cancel leaves the map alone.
    onDialog([](Hwnd dialog) { automation::clickDlgItem(dialog, dlg::kCancel); });
    command(CMD_NEW_MAP);
    EXPECT_EQ(editor->map.width(), 30);
}

}  // namespace
