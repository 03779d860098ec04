/*
 * Tests the entity and zone dialogs by scripting clicks and typing, then comparing the map with
 * what was entered. Each fixture fills the map with known records, and its run helper opens the
 * dialog, which returns once a scripted step has closed it. Checks inside a step see the dialog
 * while it is open; checks after run see what was stored. A click takes effect only after its step
 * ends, so its result is checked in the following step or after run.
 */
#include "editor/dialogs/dialog_ids.h"
#include "editor/dialogs/ent_dlg.h"
#include "editor/dialogs/zone_dlg.h"
#include "tests/dialogs/dialog_script.h"

#include "platform/winsys/message_box.h"
#include "platform/winsys/window_class.h"

#include <cstring>

namespace {

using namespace winsys;
using dialog_test::DialogTest;
using dialog_test::Step;

class EntityDialogTest : public DialogTest {
protected:
    // Entity 0 keeps what addEntity gave it at (2,3), while entity 1 gets distinct values, so a
    // test can tell which of the two was shown, changed or deleted.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_EQ(map.addEntity(2, 3), 0);
        ASSERT_EQ(map.addEntity(6, 7), 1);
        EntityInfo e{};
        // Read back before editing so that the position (6,7) set by addEntity survives the write.
        map.getEntity(e, 1);
        std::strcpy(e.name, "Guard");
        e.chrIndex = 3;
        e.movePattern = kMoveWander;
        e.steps = 12;
        map.setEntity(e, 1);
        map.setChrName("guard.chr", 3);
    }
    EntityInfo entity(int32_t index) {
        EntityInfo e{};
        map.getEntity(e, index);
        return e;
    }
    void run(int32_t index) {
        CEntDlg dialog;
        dialog.run(nullptr, nullptr, map, index);
    }
};

// The labels beside the numeric fields depend on the movement pattern: wandering uses the first
// two, and the third is blank. The chr name comes from the map's list at the entity's chrIndex, 3.
TEST_F(EntityDialogTest, ShowsTheEntityAndItsPatternLabels) {
    script("EntDlg", {[&](Hwnd d) {
        EXPECT_EQ(text(d, dlg::kRecordLabel), "Entity 1");
        EXPECT_EQ(text(d, dlg::kEntName), "Guard");
        EXPECT_EQ(text(d, dlg::kEntX), "6");
        EXPECT_EQ(text(d, dlg::kEntChrName), "guard.chr");
        EXPECT_EQ(text(d, dlg::kEntSteps), "12");
        EXPECT_TRUE(checked(d, dlg::kEntPatternFirst + kMoveWander));
        EXPECT_EQ(text(d, dlg::kEntLabelFirst + 0), "Steps");
        EXPECT_EQ(text(d, dlg::kEntLabelFirst + 1), "Delay");
        EXPECT_EQ(text(d, dlg::kEntLabelFirst + 2), "");
        click(d, dlg::kCancel);
    }});
    run(1);
}

// Numbers are cut to the width of their field: 65541 - 65536 leaves 5 for tileY, 300 - 256 leaves
// 44 for chrIndex, and the 32-bit script number keeps 4294967295 whole. Text that is no unsigned
// number, including "-5" and an empty field, gives 0. The name keeps 19 characters.
TEST_F(EntityDialogTest, NumbersKeepTheirLowBitsAndInvalidTextIsZero) {
    script("EntDlg", {[&](Hwnd d) {
        type(d, dlg::kEntX, "65536");
        type(d, dlg::kEntY, "65541");
        type(d, dlg::kEntChrIndex, "300");
        type(d, dlg::kEntActivationScript, "4294967295");
        // Pasted text passes the digit filter of the number fields.
        setDlgItemText(d, dlg::kEntSpeed, "fast");
        setDlgItemText(d, dlg::kEntSteps, "-5");
        setDlgItemText(d, dlg::kEntDelay, "");
        type(d, dlg::kEntName, "A name far longer than nineteen");
        click(d, dlg::kEntObstructs);
        click(d, dlg::kOk);
    }});
    run(1);
    const EntityInfo e = entity(1);
    EXPECT_EQ(e.tileX, 0);
    EXPECT_EQ(e.tileY, 5);
    EXPECT_EQ(e.chrIndex, 44);
    EXPECT_EQ(e.activationScript, 4294967295u);
    EXPECT_EQ(e.speed, 0);
    EXPECT_EQ(e.steps, 0);
    EXPECT_EQ(e.delay, 0);
    EXPECT_STREQ(e.name, "A name far longer t");
    // The check box sets obstructs alone; the separate isObstructedFlag stays 0.
    EXPECT_EQ(e.obstructs, 1);
    EXPECT_EQ(e.isObstructedFlag, 0);
}

// Choosing a pattern reloads the other fields from the stored entity, so the typed "Renamed" and
// "99" give way to "Guard" and "12", while the newly chosen button stays checked. The pattern
// itself is in the map once Apply has been clicked.
TEST_F(EntityDialogTest, PatternButtonsSetLabelsAndBringBackStoredValues) {
    script("EntDlg", {
        [&](Hwnd d) { click(d, dlg::kEntPatternFirst + kMoveWanderRect); },
        [&](Hwnd d) {
            const char* expected[] = {"Steps", "Delay", "x1", "y1", "x2", "y2"};
            for (int k = 0; k < 6; ++k) EXPECT_EQ(text(d, dlg::kEntLabelFirst + k), expected[k]);
            type(d, dlg::kEntName, "Renamed");
            type(d, dlg::kEntSteps, "99");
            click(d, dlg::kEntPatternFirst + kMoveStopped);
        },
        [&](Hwnd d) {
            for (int k = 0; k < 6; ++k) EXPECT_EQ(text(d, dlg::kEntLabelFirst + k), "");
            EXPECT_EQ(text(d, dlg::kEntName), "Guard");
            EXPECT_EQ(text(d, dlg::kEntSteps), "12");
            EXPECT_TRUE(checked(d, dlg::kEntPatternFirst + kMoveStopped));
            EXPECT_FALSE(checked(d, dlg::kEntPatternFirst + kMoveWanderRect));
            // Every field stays usable in every pattern.
            EXPECT_TRUE(isWindowEnabled(getDlgItem(d, dlg::kEntWanderY2)));
            click(d, dlg::kApply);
        },
        [&](Hwnd d) {
            EXPECT_EQ(entity(1).movePattern, kMoveStopped);
            click(d, dlg::kCancel);
        },
    });
    run(1);
    EXPECT_STREQ(entity(1).name, "Guard");
}

TEST_F(EntityDialogTest, DeleteAsksAndRemovesOnlyOnYes) {
    script("EntDlg", {
        [&](Hwnd d) {
            // The answer is queued before the click because the message box opens while that click
            // is being handled.
            automation::queueMessageBoxAnswer(IDNO);
            click(d, dlg::kDelete);
        },
        [&](Hwnd d) {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].caption, "You sure?");
            EXPECT_EQ(boxes()[0].text,
                      "You are about to completely destroy this entity.\r\nAre you sure you want to proceed?");
            EXPECT_EQ(boxes()[0].flags, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
            EXPECT_EQ(boxes()[0].owner, nullptr);
            // After No the dialog is still open on entity 0, whose x is 2, so the second click can
            // ask again.
            EXPECT_EQ(map.entityCount(), 2);
            EXPECT_EQ(text(d, dlg::kEntX), "2");
            automation::queueMessageBoxAnswer(IDYES);
            click(d, dlg::kDelete);
        },
    });
    run(0);
    EXPECT_EQ(map.entityCount(), 1);
    // Entity 1 has moved down to index 0, which shows that the right one was removed.
    EXPECT_STREQ(entity(0).name, "Guard");
}

// Two lists for one template serve two showings in order: the first leaves by the close box, the
// second by Cancel.
TEST_F(EntityDialogTest, CloseBoxAndCancelStoreNothing) {
    script("EntDlg", {[&](Hwnd d) {
        type(d, dlg::kEntName, "Lost");
        automation::clickCloseBox(d);
    }});
    script("EntDlg", {[&](Hwnd d) {
        type(d, dlg::kEntName, "Lost");
        click(d, dlg::kCancel);
    }});
    run(1);
    run(1);
    EXPECT_STREQ(entity(1).name, "Guard");
}

// The list dialogs open while the entity dialog pumps the messages of its first two steps, so
// their scripts run nested inside this one. Unlike the entity dialog, they keep typed entries even
// when left with Cancel. Row 3 is the entry that the entity's chrIndex refers to, yet the name
// already on display stays as it was.
TEST_F(EntityDialogTest, ListButtonsOpenTheListDialogsOverTheSameMap) {
    script("EntDlg", {
        [&](Hwnd d) { click(d, dlg::kEntChrList); },
        [&](Hwnd d) { click(d, dlg::kEntMoveScripts); },
        [&](Hwnd d) {
            // Not refreshed until the dialog is shown again.
            EXPECT_EQ(text(d, dlg::kEntChrName), "guard.chr");
            click(d, dlg::kOk);
        },
    });
    script("CHRListDlg", {[&](Hwnd d) {
        EXPECT_EQ(getParent(d) != nullptr, true);
        type(d, dlg::kListEditFirst + 3, "knight.chr");
        click(d, dlg::kCancel);
    }});
    script("MoveScriptDlg", {[&](Hwnd d) {
        type(d, dlg::kListEditFirst + 0, "L1R1");
        click(d, dlg::kCancel);
    }});
    run(1);
    EXPECT_STREQ(map.chrName(3), "knight.chr");
    EXPECT_STREQ(map.moveScript(0), "L1R1");
}

// With two entities, index 7 has no record: the fields show zeros and empty text, and OK adds no
// entity.
TEST_F(EntityDialogTest, AnIndexWithoutEntityShowsZerosAndStoresNothing) {
    script("EntDlg", {[&](Hwnd d) {
        EXPECT_EQ(text(d, dlg::kEntName), "");
        EXPECT_EQ(text(d, dlg::kEntX), "0");
        EXPECT_EQ(text(d, dlg::kEntChrName), "");
        type(d, dlg::kEntName, "Ghost");
        click(d, dlg::kOk);
    }});
    run(7);
    EXPECT_EQ(map.entityCount(), 2);
}

class ZoneDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Zones 0 and 254 have a record at the ends of the range used here, 10 and 11 are
        // neighbours for Next, and zone 255 is left without one.
        for (int32_t z : {0, 10, 11, 254}) {
            ZoneInfo info{};
            std::snprintf(info.description, sizeof info.description, "zone %d", z);
            info.script = static_cast<uint16_t>(z + 100);
            map.setZoneInfo(info, z);
        }
    }
    ZoneInfo zone(int32_t z) {
        ZoneInfo info{};
        map.getZoneInfo(info, z);
        return info;
    }
    void run(int32_t z) {
        // The hold must last for the whole showing, since instance() is null when nothing holds
        // the dialog.
        CZoneDlgHold hold;
        ASSERT_NE(CZoneDlg::instance(), nullptr);
        CZoneDlg::instance()->show(nullptr, nullptr, z, map);
    }
};

// A single hold brings the count to 2, and its end brings it back to 0 and removes the instance.
TEST_F(ZoneDialogTest, InstanceLivesWhileHeld) {
    EXPECT_EQ(CZoneDlg::instance(), nullptr);
    EXPECT_EQ(CZoneDlg::refCount(), 0);
    {
        CZoneDlgHold hold;
        EXPECT_NE(CZoneDlg::instance(), nullptr);
        EXPECT_EQ(CZoneDlg::refCount(), 2);
    }
    EXPECT_EQ(CZoneDlg::instance(), nullptr);
    EXPECT_EQ(CZoneDlg::refCount(), 0);
    // Without an instance the procedure leaves every message alone.
    EXPECT_EQ(CZoneDlg::dialogProc(nullptr, WM_COMMAND, dlg::kOk, 0), 0);
}

// The chance of 1000 fits its field, while the delay keeps the low 16 bits: 70000 - 65536 = 4464.
// "x1" reads as 0 and not as 1, and the description keeps 39 characters.
TEST_F(ZoneDialogTest, StoresFieldsWithTheirWidths) {
    script("ZoneDlg", {[&](Hwnd d) {
        EXPECT_EQ(text(d, dlg::kRecordLabel), "Zone: 10");
        EXPECT_EQ(text(d, dlg::kZoneDescription), "zone 10");
        type(d, dlg::kZoneChance, "1000");
        type(d, dlg::kZoneDelay, "70000");
        setDlgItemText(d, dlg::kZoneScript, "x1");
        type(d, dlg::kZoneDescription, "A description longer than thirty-nine characters");
        click(d, dlg::kZoneAdjacent);
        click(d, dlg::kOk);
    }});
    run(10);
    const ZoneInfo z = zone(10);
    EXPECT_EQ(z.chance, 1000);
    EXPECT_EQ(z.delay, 70000 & 0xFFFF);
    EXPECT_EQ(z.script, 0);
    EXPECT_EQ(z.adjacentActivation, 1);
    EXPECT_STREQ(z.description, "A description longer than thirty-nine c");
}

// Next stores zone 10 before it loads zone 11. Previous at zone 0 has nowhere to go, so the label
// and the typed text stay, and the following Cancel drops that text.
TEST_F(ZoneDialogTest, PreviousAndNextStoreBeforeMovingAndStopAtTheEnds) {
    script("ZoneDlg", {
        [&](Hwnd d) {
            type(d, dlg::kZoneDescription, "edited 10");
            click(d, dlg::kNext);
        },
        [&](Hwnd d) {
            EXPECT_STREQ(zone(10).description, "edited 10");
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Zone: 11");
            EXPECT_EQ(text(d, dlg::kZoneDescription), "zone 11");
            click(d, dlg::kCancel);
        },
    });
    script("ZoneDlg", {
        [&](Hwnd d) {
            type(d, dlg::kZoneDescription, "not stored");
            click(d, dlg::kPrevious);
        },
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Zone: 0");
            EXPECT_EQ(text(d, dlg::kZoneDescription), "not stored");
            click(d, dlg::kCancel);
        },
    });
    run(10);
    run(0);
    EXPECT_STREQ(zone(0).description, "zone 0");
}

// Apply stores and leaves the dialog open, so a later Cancel loses only what was typed after it.
TEST_F(ZoneDialogTest, CancelAfterApplyKeepsWhatApplyStored) {
    script("ZoneDlg", {
        [&](Hwnd d) {
            type(d, dlg::kZoneDescription, "applied");
            click(d, dlg::kApply);
        },
        [&](Hwnd d) {
            type(d, dlg::kZoneDescription, "dropped");
            click(d, dlg::kCancel);
        },
    });
    run(11);
    EXPECT_STREQ(zone(11).description, "applied");
}

// Next leads from 254 to 255, which has no record, and then stays there. Neither that second Next
// nor OK may store the text typed for 255.
TEST_F(ZoneDialogTest, ZoneWithoutRecordShowsEmptyFieldsAndStoresNothing) {
    script("ZoneDlg", {
        [&](Hwnd d) { click(d, dlg::kNext); },
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Zone: 255");
            EXPECT_EQ(text(d, dlg::kZoneDescription), "");
            EXPECT_EQ(text(d, dlg::kZoneScript), "0");
            type(d, dlg::kZoneDescription, "nowhere");
            click(d, dlg::kNext);   // no further zone
        },
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Zone: 255");
            click(d, dlg::kOk);
        },
    });
    run(254);
    EXPECT_STREQ(zone(254).description, "zone 254");
    // Looks through every zone, so text stored under a wrong number would be found as well.
    for (int32_t z = 0; z < kMapZoneCount; ++z) EXPECT_STRNE(zone(z).description, "nowhere") << z;
}

TEST_F(ZoneDialogTest, CloseBoxStoresNothing) {
    script("ZoneDlg", {[&](Hwnd d) {
        type(d, dlg::kZoneDescription, "lost");
        automation::clickCloseBox(d);
    }});
    run(0);
    EXPECT_STREQ(zone(0).description, "zone 0");
}

}  // namespace
