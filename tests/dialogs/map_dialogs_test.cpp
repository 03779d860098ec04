/*
 * Tests the map, layer, list, new map, options, tile replacement and obstruction dialogs through
 * scripted showings. The tests pin down when each dialog stores: some keep edits on leaving by
 * Cancel or Escape, others only on OK, and moving to another layer or row stores first. They also
 * fix how numbers and texts are cut to their fields. A click or scroll is handled after its step
 * ends, so its effect is checked in the next step or after run. Message boxes are counted over the
 * whole test, so the expected count grows from step to step.
 */
#include "editor/dialogs/config_dlg.h"
#include "editor/dialogs/dialog_ids.h"
#include "editor/dialogs/layer_dlg.h"
#include "editor/dialogs/list_dlgs.h"
#include "editor/dialogs/map_dlg.h"
#include "editor/dialogs/new_map_dlg.h"
#include "editor/dialogs/obstruction_dlg.h"
#include "editor/dialogs/replace_tile_dlg.h"
#include "tests/dialogs/dialog_script.h"

#include "platform/winsys/keys.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/scroll.h"

#include <string>

namespace {

using namespace winsys;
using dialog_test::DialogTest;

// ---- Map dialog ----

class MapDialogTest : public DialogTest {
protected:
    // The only tile set here lies in the far corner of the 10 by 8 map, where a resize that loses
    // or moves cells would show.
    void SetUp() override {
        DialogTest::SetUp();
        map.resize(10, 8);
        map.setTile(9, 7, 0, 5);
    }
    void run() {
        CMapDlg dialog;
        dialog.run(nullptr, nullptr, map);
    }
};

// OK stores the texts, cutting the 80-character tileset name to 59, but ignores the typed width of
// 30. The size changes only through the Resize button.
TEST_F(MapDialogTest, OkStoresTheTextsButNotTheSize) {
    script("MapDlg", {[&](Hwnd d) {
        EXPECT_EQ(text(d, dlg::kMapTix), "untitled.tix");
        EXPECT_EQ(text(d, dlg::kMapWidth), "10");
        EXPECT_EQ(text(d, dlg::kMapHeight), "8");
        type(d, dlg::kMapMusic, "theme.mod");
        type(d, dlg::kMapRenderString, "1E2");
        type(d, dlg::kMapTix, std::string(80, 't').c_str());
        type(d, dlg::kMapWidth, "30");
        click(d, dlg::kOk);
    }});
    run();
    EXPECT_STREQ(map.musicName(), "theme.mod");
    EXPECT_STREQ(map.renderString(), "1E2");
    EXPECT_EQ(std::string(map.tilesetName()), std::string(59, 't'));
    EXPECT_EQ(map.width(), 10);
}

// A zero size is refused with a message and changes nothing. Shrinking asks first, while keeping
// the size or growing does not, so the box count goes 1, 1, 2, 3, 3 over the steps.
TEST_F(MapDialogTest, ResizeRefusesZeroAndAsksBeforeShrinking) {
    script("MapDlg", {
        [&](Hwnd d) {
            type(d, dlg::kMapWidth, "0");
            click(d, dlg::kMapResize);
        },
        [&](Hwnd d) {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].text, "Your maps must be at least one tile wide/high!");
            EXPECT_EQ(boxes()[0].caption, " ");
            EXPECT_EQ(boxes()[0].flags & MB_ICONMASK, MB_ICONSTOP);
            EXPECT_EQ(boxes()[0].owner, nullptr);
            EXPECT_EQ(map.width(), 10);
            // The same size: no question, and everything stays.
            type(d, dlg::kMapWidth, "10");
            click(d, dlg::kMapResize);
        },
        [&](Hwnd d) {
            EXPECT_EQ(boxes().size(), 1u);
            // The corner tile proves that a resize to the same size leaves the cells alone.
            EXPECT_EQ(map.tileAt(9, 7, 0), 5);
            type(d, dlg::kMapHeight, "4");
            automation::queueMessageBoxAnswer(IDNO);
            click(d, dlg::kMapResize);
        },
        [&](Hwnd d) {
            ASSERT_EQ(boxes().size(), 2u);
            EXPECT_EQ(boxes()[1].caption, "Careful!");
            EXPECT_EQ(boxes()[1].text, "You sure you want to resize the map?  Anything outside of the new "
                                       "dimensions will be GONE.");
            EXPECT_EQ(boxes()[1].flags, MB_YESNO | MB_DEFBUTTON2);
            // No leaves the map at 8 rows but the typed 4 stays in the field, so the next click
            // asks about the same change again without retyping.
            EXPECT_EQ(map.height(), 8);
            automation::queueMessageBoxAnswer(IDYES);
            click(d, dlg::kMapResize);
        },
        [&](Hwnd d) {
            EXPECT_EQ(map.height(), 4);
            EXPECT_EQ(text(d, dlg::kMapHeight), "4");
            type(d, dlg::kMapWidth, "20");
            click(d, dlg::kMapResize);   // growing asks nothing
        },
        [&](Hwnd d) {
            EXPECT_EQ(boxes().size(), 3u);
            EXPECT_EQ(map.width(), 20);
            click(d, dlg::kCancel);
        },
    });
    run();
}

// ---- Layer dialog ----

class LayerDialogTest : public DialogTest {
protected:
    // The second layer gets values of its own, so the tests can see that moving between layers
    // loads the right record.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(map.setLayerCount(2));
        LayerInfo info{};
        map.getLayerInfo(info, 1);
        info.parallaxMultX = 2;
        info.parallaxDivX = 3;
        info.transMode = 3;
        info.hline = 7;
        map.setLayerInfo(info, 1);
    }
    LayerInfo layer(int32_t l) {
        LayerInfo info{};
        map.getLayerInfo(info, l);
        return info;
    }
    void run() {
        CLayerDlg dialog;
        dialog.run(nullptr, nullptr, map);
    }
};

// A divisor of 0 is stored as 1 and forces the multiplier to 0, whatever was typed: 5 over 0
// becomes 0 over 1. The Next and Previous steps show the stored result in the fields, and OK then
// stores the same values again. Labels count from 1, so "Layer 1" is index 0.
TEST_F(LayerDialogTest, DivisorRuleLowBitsAndTransparency) {
    script("LayerDlg", {
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Layer 1");
            type(d, dlg::kLayerMultX, "5");
            type(d, dlg::kLayerDivX, "0");
            type(d, dlg::kLayerDivY, "200");
            type(d, dlg::kLayerHline, "300");
            click(d, dlg::kLayerSubtractive);
            click(d, dlg::kNext);
        },
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Layer 2");
            EXPECT_EQ(text(d, dlg::kLayerMultX), "2");
            EXPECT_EQ(text(d, dlg::kLayerHline), "7");
            // Mode 3, set in SetUp, corresponds to the additive button; the subtractive one is
            // stored as 4.
            EXPECT_TRUE(checked(d, dlg::kLayerAdditive));
            EXPECT_FALSE(checked(d, dlg::kLayerSubtractive));
            click(d, dlg::kPrevious);
        },
        [&](Hwnd d) {
            // Stored as 1 with multiplier 0; the negative divisor shows as its byte.
            EXPECT_EQ(text(d, dlg::kLayerMultX), "0");
            EXPECT_EQ(text(d, dlg::kLayerDivX), "1");
            EXPECT_EQ(text(d, dlg::kLayerDivY), "200");
            EXPECT_TRUE(checked(d, dlg::kLayerSubtractive));
            click(d, dlg::kOk);
        },
    });
    run();
    const LayerInfo l0 = layer(0);
    EXPECT_EQ(l0.parallaxMultX, 0);
    EXPECT_EQ(l0.parallaxDivX, 1);
    // The divisor is a signed byte, so 200 is stored as 200 - 256 = -56. The field shows the
    // unsigned 200 again, which makes a second store give the same value.
    EXPECT_EQ(l0.parallaxDivY, -56);
    // 300 keeps its low 8 bits, 44.
    EXPECT_EQ(l0.hline, 300 & 0xFF);
    EXPECT_EQ(l0.transMode, 4);
}

// At either end an arrow still stores the fields but keeps the same layer, so the label is
// unchanged and the map already holds the typed value.
TEST_F(LayerDialogTest, ArrowsStoreAndStayAtTheEnds) {
    script("LayerDlg", {
        [&](Hwnd d) {
            type(d, dlg::kLayerMultY, "9");
            click(d, dlg::kPrevious);
        },
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Layer 1");
            EXPECT_EQ(layer(0).parallaxMultY, 9);
            click(d, dlg::kNext);
        },
        [&](Hwnd d) {
            type(d, dlg::kLayerHline, "42");
            click(d, dlg::kNext);
        },
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kRecordLabel), "Layer 2");
            EXPECT_EQ(text(d, dlg::kLayerHline), "42");
            EXPECT_EQ(layer(1).hline, 42);
            click(d, dlg::kOk);
        },
    });
    run();
}

// Escape stores the 11, while the close box drops the 22. The Escape key is sent in the last step
// of its list because it must be handled in the dialog's own loop, where keys pass the dialog
// manager.
TEST_F(LayerDialogTest, EscapeStoresAndTheCloseBoxDoesNot) {
    script("LayerDlg", {[&](Hwnd d) {
        type(d, dlg::kLayerHline, "11");
        automation::keyInput(getDlgItem(d, dlg::kLayerHline), VK_ESCAPE, 0);
    }});
    script("LayerDlg", {[&](Hwnd d) {
        type(d, dlg::kLayerHline, "22");
        automation::clickCloseBox(d);
    }});
    run();
    EXPECT_EQ(layer(0).hline, 11);
    // The first result is checked before this second showing, so that each way of closing is
    // judged alone.
    run();
    EXPECT_EQ(layer(0).hline, 11);
}

// ---- List dialogs ----

class ListDialogTest : public DialogTest {
protected:
    // Every entry gets its own number in its text, so a row showing the wrong entry is noticed.
    void SetUp() override {
        DialogTest::SetUp();
        for (int32_t i = 0; i < CListDlg::kEntries; ++i) {
            map.setChrName(("chr" + std::to_string(i)).c_str(), i);
            map.setMoveScript(("U" + std::to_string(i)).c_str(), i);
        }
    }
    static void scroll(Hwnd d, uint16_t request, int32_t pos = 0) {
        ASSERT_TRUE(automation::scrollBarAction(d, SB_VERT, request, pos));
    }
    // The rows shown, as the first entry's number and the last's.
    // Entry 2 may have been edited to "edited2".
    static void expectRows(Hwnd d, int32_t first, const char* prefix) {
        // Row k must show entry first + k, and rows beyond entry 99 must be blank. The scroll bar
        // has to agree with the rows.
        for (int32_t k = 0; k < dlg::kListRows; ++k) {
            const int32_t entry = first + k;
            const std::string shown = text(d, dlg::kListEditFirst + k);
            if (entry == 2 && shown == "edited2") continue;
            EXPECT_EQ(shown, entry < 100 ? prefix + std::to_string(entry) : "") << "row " << k;
        }
        EXPECT_EQ(getScrollPos(d, SB_VERT), first);
    }
};

// Walks through the scroll requests and checks the first row after each. Page steps are 10 rows,
// and all requests except dragging the thumb stop at 89: page down from 85 gives 89 and not 95,
// and line down stays there. The rows are stored before each move, so the edit to entry 2 is in
// the map by the time row 85 is shown.
TEST_F(ListDialogTest, ScrollingRulesStoreRowsBeforeMoving) {
    script("CHRListDlg", {
        [&](Hwnd d) {
            expectRows(d, 0, "chr");
            EXPECT_EQ(text(d, dlg::kListLabelFirst + 9), "CHR 9");
            type(d, dlg::kListEditFirst + 2, "edited2");
            scroll(d, SB_THUMBTRACK, 85);
        },
        [&](Hwnd d) {
            EXPECT_STREQ(map.chrName(2), "edited2");
            expectRows(d, 85, "chr");
            EXPECT_EQ(text(d, dlg::kListLabelFirst), "CHR 85");
            scroll(d, SB_PAGEDOWN);
        },
        [&](Hwnd d) {
            expectRows(d, 89, "chr");
            scroll(d, SB_LINEDOWN);
        },
        [&](Hwnd d) {
            expectRows(d, 89, "chr");
            // A thumb position is taken as given, so 90 is reached although paging stops at 89;
            // only then does the tenth row show entry 99.
            scroll(d, SB_THUMBPOSITION, 90);
        },
        [&](Hwnd d) {
            expectRows(d, 90, "chr");
            EXPECT_EQ(text(d, dlg::kListLabelFirst + 9), "CHR 99");
            scroll(d, SB_PAGEUP);
        },
        [&](Hwnd d) {
            expectRows(d, 80, "chr");
            scroll(d, SB_TOP);
        },
        [&](Hwnd d) {
            expectRows(d, 0, "chr");
            // Line up at the top has to stay at 0.
            scroll(d, SB_LINEUP);
        },
        [&](Hwnd d) {
            expectRows(d, 0, "chr");
            scroll(d, SB_BOTTOM);
        },
        [&](Hwnd d) {
            expectRows(d, 89, "chr");
            // Row 0 is entry 89 at this point. Cancel stores it, cut from 70 characters to 59.
            type(d, dlg::kListEditFirst + 0, std::string(70, 'n').c_str());
            click(d, dlg::kCancel);
        },
    });
    CCHRListDlg dialog;
    dialog.run(nullptr, nullptr, map);
    EXPECT_EQ(std::string(map.chrName(89)), std::string(59, 'n'));
}

// The first dialog closes while scrolled to 50, and the next one must start at 0 again. Enter
// closes the first, and the close box of the second stores its rows.
TEST_F(ListDialogTest, ReopeningStartsAtTheTop) {
    script("MoveScriptDlg", {
        [&](Hwnd d) { scroll(d, SB_THUMBTRACK, 50); },
        [&](Hwnd d) {
            expectRows(d, 50, "U");
            EXPECT_EQ(text(d, dlg::kListLabelFirst), "50");
            // Sent in the last step so that Enter passes the dialog manager.
            automation::keyInput(getDlgItem(d, dlg::kListEditFirst), VK_RETURN, 0);
        },
    });
    script("MoveScriptDlg", {[&](Hwnd d) {
        expectRows(d, 0, "U");
        type(d, dlg::kListEditFirst + 1, "R3");
        automation::clickCloseBox(d);
    }});
    CMoveScriptDlg first;
    first.run(nullptr, nullptr, map);
    // The shared first row still holds 50 after closing, so the reset to 0 has to happen when the
    // next dialog opens.
    EXPECT_EQ(CMoveScriptDlg::firstRowValue, 50);
    CMoveScriptDlg second;
    second.run(nullptr, nullptr, map);
    EXPECT_STREQ(map.moveScript(1), "R3");
    // Had the second showing kept the old position, row 1 would have been entry 51 and "R3" would
    // have landed here.
    EXPECT_STREQ(map.moveScript(51), "U51");
}

// ---- New map and options ----

TEST_F(DialogTest, NewMapGivesTheTypedValues) {
    // Empty fields make no map: OK names the first empty field and keeps
    // the dialog open, so the run ends only with Cancel.
    script("NEWMAPDLG", {
        [&](Hwnd d) {
            EXPECT_EQ(text(d, dlg::kNewTileWidth), "");
            click(d, dlg::kOk);
        },
        [&](Hwnd d) {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].text, "Enter a tile width of 1 or more.");
            type(d, dlg::kNewTileWidth, "16");
            type(d, dlg::kNewTileHeight, "16");
            // A zero counts like an empty field. The map height is empty too, but the width is
            // checked before it and is the one named.
            type(d, dlg::kNewMapWidth, "0");
            click(d, dlg::kOk);
        },
        [&](Hwnd d) {
            ASSERT_EQ(boxes().size(), 2u);
            EXPECT_EQ(boxes()[1].text, "Enter a map width of 1 or more.");
            click(d, dlg::kCancel);
        },
    });
    // The second list goes to the second showing: with all sizes filled in, OK closes at once and
    // run returns true.
    script("NEWMAPDLG", {[&](Hwnd d) {
        type(d, dlg::kNewTileWidth, "16");
        type(d, dlg::kNewTileHeight, "24");
        type(d, dlg::kNewMapWidth, "40");
        type(d, dlg::kNewMapHeight, "30");
        type(d, dlg::kNewTixName, "world.tix");
        click(d, dlg::kOk);
    }});
    // Cancel closes with most fields still empty, so the checks made on OK do not apply to it.
    script("NEWMAPDLG", {[&](Hwnd d) {
        type(d, dlg::kNewMapWidth, "40");
        click(d, dlg::kCancel);
    }});
    CNewMapDlg empty;
    EXPECT_FALSE(empty.run(nullptr, nullptr));
    CNewMapDlg typed;
    EXPECT_TRUE(typed.run(nullptr, nullptr));
    EXPECT_EQ(typed.tileWidth, 16);
    EXPECT_EQ(typed.tileHeight, 24);
    EXPECT_EQ(typed.mapWidth, 40);
    EXPECT_EQ(typed.mapHeight, 30);
    EXPECT_STREQ(typed.tilesetName, "world.tix");
    CNewMapDlg cancelled;
    EXPECT_FALSE(cancelled.run(nullptr, nullptr));
}

// The dialog works on the caller's two flags. OK writes both toggled boxes back, and the second
// showing starts from those new values, toggles them again and drops the change on Cancel.
TEST_F(DialogTest, OptionsFlagsChangeOnOkOnly) {
    bool saveV2 = false;
    bool keepTiles = true;
    script("CONFIGDLG", {[&](Hwnd d) {
        EXPECT_FALSE(checked(d, dlg::kConfigSaveV2));
        EXPECT_TRUE(checked(d, dlg::kConfigKeepTiles));
        click(d, dlg::kConfigSaveV2);
        click(d, dlg::kConfigKeepTiles);
        click(d, dlg::kOk);
    }});
    script("CONFIGDLG", {[&](Hwnd d) {
        EXPECT_TRUE(checked(d, dlg::kConfigSaveV2));
        EXPECT_FALSE(checked(d, dlg::kConfigKeepTiles));
        click(d, dlg::kConfigSaveV2);
        click(d, dlg::kConfigKeepTiles);
        click(d, dlg::kCancel);
    }});
    CConfigDlg dialog(saveV2, keepTiles);
    EXPECT_TRUE(dialog.run(nullptr, nullptr));
    EXPECT_TRUE(saveV2);
    EXPECT_FALSE(keepTiles);
    // The result is true after Cancel as well, so the flags and not the result show whether
    // something was stored.
    EXPECT_TRUE(dialog.run(nullptr, nullptr));
    EXPECT_TRUE(saveV2);
    EXPECT_FALSE(keepTiles);
}

// The first showing takes both tiles from the buttons: the selector tile 17 becomes the
// replacement and the left tile 21 the one to be replaced, in place of the preset 4 and 3. The
// second types them, where 70000 becomes 4464. The third is cancelled and leaves from at 0.
TEST_F(DialogTest, ReplaceTileGivesTheChosenTilesAndLayers) {
    script("ReplaceTileDlg", {[&](Hwnd d) {
        EXPECT_EQ(text(d, dlg::kReplaceFrom), "3");
        EXPECT_EQ(text(d, dlg::kReplaceTo), "4");
        EXPECT_FALSE(checked(d, dlg::kReplaceAllLayers));
        click(d, dlg::kReplaceTakeSelector);
        click(d, dlg::kReplaceTakeLeft);
        click(d, dlg::kReplaceAllLayers);
        click(d, dlg::kOk);
    }});
    script("ReplaceTileDlg", {[&](Hwnd d) {
        type(d, dlg::kReplaceFrom, "70000");   // more than a cell holds: its low 16 bits
        type(d, dlg::kReplaceTo, "12");
        click(d, dlg::kOk);
    }});
    script("ReplaceTileDlg", {[&](Hwnd d) {
        type(d, dlg::kReplaceFrom, "9");
        click(d, dlg::kCancel);
    }});
    CReplaceTileDlg taken;
    taken.from = 3;
    taken.to = 4;
    taken.selectorTile = 17;
    taken.leftTile = 21;
    EXPECT_TRUE(taken.run(nullptr, nullptr));
    EXPECT_EQ(taken.from, 21);
    EXPECT_EQ(taken.to, 17);
    EXPECT_TRUE(taken.allLayers);
    CReplaceTileDlg typed;
    EXPECT_TRUE(typed.run(nullptr, nullptr));
    EXPECT_EQ(typed.from, 70000 & 0xFFFF);
    EXPECT_EQ(typed.to, 12);
    EXPECT_FALSE(typed.allLayers);
    CReplaceTileDlg cancelled;
    EXPECT_FALSE(cancelled.run(nullptr, nullptr));
    EXPECT_EQ(cancelled.from, 0);
}

// ---- Obstruction range ----

class ObstructionTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        map.resize(4, 2);
        ASSERT_TRUE(map.setLayerCount(2));
        // Layer 0 row 0: 0 3 5 9; row 1: 0 0 4 1. Layer 1 holds 7 at (0,1).
        const uint16_t tiles[2][4] = {{0, 3, 5, 9}, {0, 0, 4, 1}};
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x) map.setTile(x, y, 0, tiles[y][x]);
        map.setTile(0, 1, 1, 7);
    }
    // Writes the obstruction flags row by row, so character i stands for the cell at x = i % 4, y
    // = i / 4, and '#' marks an obstructed one.
    std::string grid() const {
        std::string s;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x) s += map.isObstructed(x, y) ? '#' : '.';
        return s;
    }
};

// Each case sets the flags, applies one range and compares all eight cells. The range includes
// both ends: 3 to 5 on layer 0 matches tiles 3, 5 and 4, at positions 1, 2 and 6. "Except" matches
// the other five. A reversed range, no chosen layer or a layer past the count of 2 changes
// nothing. With all layers, the 7 on layer 1 marks position 4.
TEST_F(ObstructionTest, RangeCases) {
    struct Case {
        const char* name;
        bool obstruct, between;
        int32_t low, high, layer;
        const char* before;
        const char* after;
    } cases[] = {
        {"low above high", true, true, 5, 3, 0, "........", "........"},
        {"zero to zero", true, true, 0, 0, 0, "........", "#...##.."},
        {"inclusive ends", true, true, 3, 5, 0, "........", ".##...#."},
        {"clear in range", false, true, 3, 5, 0, "########", "#..###.#"},
        {"except", true, false, 3, 5, 0, "........", "#..###.#"},
        {"no layer", true, true, 0, 9, kNoLayerChosen, "........", "........"},
        {"layer past count", true, true, 0, 9, 2, "........", "........"},
        {"all layers", true, true, 7, 7, AllLayersCode, "........", "....#..."},
    };
    for (const Case& c : cases) {
        // All flags are set anew, so no case depends on the one before it.
        for (int32_t i = 0; i < 8; ++i) map.setObstructed(i % 4, i / 4, c.before[i] == '#');
        applyObstructionRange(map, c.obstruct, c.between, c.low, c.high, c.layer);
        EXPECT_EQ(grid(), c.after) << c.name;
    }
}

// No button is checked at first, so each part of the sentence has to be chosen. On layer 0 the
// range 4 to 9 matches tiles 5, 9 and 4, at positions 2, 3 and 6.
TEST_F(ObstructionTest, DialogAppliesTheSentenceOnOkay) {
    script("ObstructionThingieDlg", {[&](Hwnd d) {
        for (int32_t id : {dlg::kObsObstruct, dlg::kObsUnobstruct, dlg::kObsBetween, dlg::kObsExcept,
                           dlg::kObsLayerFirst, dlg::kObsAllLayers})
            EXPECT_FALSE(checked(d, id)) << id;
        click(d, dlg::kObsObstruct);
        click(d, dlg::kObsBetween);
        type(d, dlg::kObsLow, "4");
        type(d, dlg::kObsHigh, "9");
        click(d, dlg::kObsLayerFirst + 0);
        click(d, dlg::kOk);
    }});
    CObstructionThingieDlg dialog;
    dialog.run(nullptr, nullptr, map);
    EXPECT_EQ(grid(), "..##..#.");
    EXPECT_TRUE(boxes().empty());
}

// Choosing all layers warns at once and not on OK, with the dialog as the owner of the box. The
// second showing picks neither a layer nor between or except, and OK then leaves the map alone.
TEST_F(ObstructionTest, AllLayersWarnsAtOnceAndNoLayerChangesNothing) {
    script("ObstructionThingieDlg", {
        [&](Hwnd d) { click(d, dlg::kObsAllLayers); },
        [&](Hwnd d) {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].text, "This can seriously mess up your map!\r\nBe careful!");
            EXPECT_EQ(boxes()[0].caption, "Watch it, dude");
            EXPECT_EQ(boxes()[0].flags, MB_OK);
            EXPECT_EQ(boxes()[0].owner, d);
            click(d, dlg::kObsObstruct);
            // "Except 1 to 9" matches tile 0 here, and a match on any one layer is enough to
            // obstruct the cell.
            click(d, dlg::kObsExcept);
            type(d, dlg::kObsLow, "1");
            type(d, dlg::kObsHigh, "9");
            click(d, dlg::kOk);
        },
    });
    script("ObstructionThingieDlg", {[&](Hwnd d) {
        click(d, dlg::kObsObstruct);
        type(d, dlg::kObsHigh, "99");
        click(d, dlg::kOk);
    }});
    CObstructionThingieDlg all;
    all.run(nullptr, nullptr, map);
    // Layer 1's zeros cover every cell but (0,1), whose tile 0 on layer 0 does too.
    EXPECT_EQ(grid(), "########");
    // Cleared because the first dialog obstructed every cell, which would hide a change made by
    // the second.
    for (int32_t i = 0; i < 8; ++i) map.setObstructed(i % 4, i / 4, 0);
    CObstructionThingieDlg none;
    none.run(nullptr, nullptr, map);
    EXPECT_EQ(grid(), "........");
}

}  // namespace
