// Layouts are in dialog units of the 8-point font: labels sit left of their
// field on the field's row (text rows 2 units below the top of a 12-unit
// edit), rows are 18 units apart, and no two controls share any area except a
// group box and what it holds.
#include "editor/resources/dialog_templates.h"

#include "editor/dialogs/dialog_ids.h"
#include "platform/winsys/window_class.h"

#include <iterator>

namespace {

using winsys::ControlKind;
using winsys::DialogControl;
using winsys::DialogTemplate;
using winsys::WS_GROUP;
using winsys::WS_TABSTOP;

// Static layout tables for the editor's property dialogs, and the two functions that hand them
// out. Each control table lists one dialog's controls as kind, id, caption, position, size and
// style bits; kTemplates joins a table to its title, frame size, style and font.
// registerDialogTemplates passes every entry to the window system, and dialogTemplates exposes the
// same array for reading. Nothing here changes at run time. The order of a table matters as well
// as its coordinates: in Windows-style dialogs it sets the tab order, and a group runs from one
// control with G to the next.
constexpr uint32_t kModalStyle = winsys::WS_CAPTION | winsys::WS_SYSMENU | winsys::DS_MODALFRAME;
// T and G keep the style column narrow. T lets the Tab key stop at a control. G opens a group that
// lasts until the next control carrying G, so a run of radio buttons needs G on its first button
// and again on whatever follows the run.
constexpr uint32_t T = WS_TABSTOP;
constexpr uint32_t G = WS_GROUP;

// Labels mostly use id -1. Many controls share that id, so it cannot pick one out; a label whose
// text has to be set or found by the program needs an id of its own, as dlg::kRecordLabel has.
constexpr ControlKind LT = ControlKind::LTEXT;
constexpr ControlKind CT = ControlKind::CTEXT;
constexpr ControlKind ED = ControlKind::EDIT;
constexpr ControlKind NUM = ControlKind::NUMBEREDIT;
constexpr ControlKind BTN = ControlKind::PUSHBUTTON;
// The default button, the one Enter presses in a Windows dialog. Each control table has exactly
// one, and a new table should keep to that.
constexpr ControlKind DEF = ControlKind::DEFPUSHBUTTON;
constexpr ControlKind RB = ControlKind::RADIOBUTTON;
constexpr ControlKind CB = ControlKind::CHECKBOX;
constexpr ControlKind GB = ControlKind::GROUPBOX;

// Entity dialog: two columns of label and field on the left, the movement
// pattern and the two flags on the right, the buttons along the bottom.
constexpr int32_t kEA = 7, kEAF = 75, kEB = 127, kEBF = 195, kEW = 44, kEL = 66, kER = 249;
// The column constants interlock: a label at 7 and 66 wide ends at 73, before its field at 75;
// that field ends at 119, before the second column at 127, whose fields end at 239, before the
// right part at 249. The Name field spans both columns: 195 + 44 - 75 = 164 wide. The labels from
// kEntLabelFirst have no text here but do have ids, each standing beside the number field that
// follows it. The record label and the arrows sit at the top yet come late in the table, so Name
// comes first in tab order. The G on "Entity obstructs" ends the radio group.
const DialogControl kEntControls[] = {
    {LT, -1, "Name", kEA, 26, kEL, 8, 0},
    {ED, dlg::kEntName, "", kEAF, 24, kEBF + kEW - kEAF, 12, T},
    {LT, -1, "X", kEA, 44, kEL, 8, 0},
    {NUM, dlg::kEntX, "", kEAF, 42, kEW, 12, T},
    {LT, -1, "Y", kEB, 44, kEL, 8, 0},
    {NUM, dlg::kEntY, "", kEBF, 42, kEW, 12, T},
    {LT, -1, "CHR Index", kEA, 62, kEL, 8, 0},
    {NUM, dlg::kEntChrIndex, "", kEAF, 60, kEW, 12, T},
    {LT, dlg::kEntChrName, "CHR Filename", kEB, 62, kEBF + kEW - kEB, 8, 0},
    {LT, -1, "Speed", kEA, 80, kEL, 8, 0},
    {NUM, dlg::kEntSpeed, "", kEAF, 78, kEW, 12, T},
    {LT, -1, "Activation Script", kEB, 80, kEL, 8, 0},
    {NUM, dlg::kEntActivationScript, "", kEBF, 78, kEW, 12, T},
    {LT, -1, "Movement Script", kEA, 98, kEL, 8, 0},
    {NUM, dlg::kEntMovementScript, "", kEAF, 96, kEW, 12, T},
    {LT, dlg::kEntLabelFirst + 0, "", kEA, 116, kEL, 8, 0},
    {NUM, dlg::kEntSteps, "", kEAF, 114, kEW, 12, T},
    {LT, dlg::kEntLabelFirst + 1, "", kEB, 116, kEL, 8, 0},
    {NUM, dlg::kEntDelay, "", kEBF, 114, kEW, 12, T},
    {LT, dlg::kEntLabelFirst + 2, "", kEA, 134, kEL, 8, 0},
    {NUM, dlg::kEntWanderX1, "", kEAF, 132, kEW, 12, T},
    {LT, dlg::kEntLabelFirst + 3, "", kEB, 134, kEL, 8, 0},
    {NUM, dlg::kEntWanderY1, "", kEBF, 132, kEW, 12, T},
    {LT, dlg::kEntLabelFirst + 4, "", kEA, 152, kEL, 8, 0},
    {NUM, dlg::kEntWanderX2, "", kEAF, 150, kEW, 12, T},
    {LT, dlg::kEntLabelFirst + 5, "", kEB, 152, kEL, 8, 0},
    {NUM, dlg::kEntWanderY2, "", kEBF, 150, kEW, 12, T},
    {GB, -1, "Movement pattern", kER, 20, 92, 80, 0},
    {RB, dlg::kEntPatternFirst + 0, "Stopped", kER + 6, 32, 80, 10, G | T},
    {RB, dlg::kEntPatternFirst + 1, "Wander", kER + 6, 45, 80, 10, 0},
    {RB, dlg::kEntPatternFirst + 2, "Wander zone", kER + 6, 58, 80, 10, 0},
    {RB, dlg::kEntPatternFirst + 3, "Wander rect", kER + 6, 71, 80, 10, 0},
    {RB, dlg::kEntPatternFirst + 4, "Scripted", kER + 6, 84, 80, 10, 0},
    {CB, dlg::kEntObstructs, "Entity obstructs", kER, 110, 92, 10, G | T},
    {CB, dlg::kEntIsObstructed, "Entity is obstructed", kER, 126, 92, 10, T},
    {LT, dlg::kRecordLabel, "Entity", kEA, 8, 90, 8, 0},
    {BTN, dlg::kPrevious, "<", 104, 5, 18, 14, T},
    {BTN, dlg::kNext, ">", 126, 5, 18, 14, T},
    {BTN, dlg::kApply, "Apply", 7, 176, 50, 14, T},
    {DEF, dlg::kOk, "Ok", 63, 176, 50, 14, T},
    {BTN, dlg::kCancel, "Cancel", 119, 176, 50, 14, T},
    {BTN, dlg::kDelete, "Delete", 175, 176, 50, 14, T},
    {BTN, dlg::kEntChrList, "CHR List", 231, 176, 50, 14, T},
    {BTN, dlg::kEntMoveScripts, "Move Scripts", 287, 176, 54, 14, T},
};

// Label width and field column of the zone dialog. Labels start at 7 and end at 89, three units
// short of the fields at 92, so a longer caption needs both values raised together.
constexpr int32_t kZL = 82, kZF = 92;
// The description field reaches 92 + 140 = 232, one unit inside the template's width of 233, so
// widening it means widening the template too. The other number fields keep to 50 units. An
// ampersand in a caption marks the letter after it as the keyboard shortcut, here A for the check
// box.
const DialogControl kZoneControls[] = {
    {LT, -1, "Description", 7, 26, kZL, 8, 0},
    {ED, dlg::kZoneDescription, "", kZF, 24, 140, 12, T},
    {LT, -1, "Script", 7, 44, kZL, 8, 0},
    {NUM, dlg::kZoneScript, "", kZF, 42, 50, 12, T},
    {LT, -1, "Chance (out of 255)", 7, 62, kZL, 8, 0},
    {NUM, dlg::kZoneChance, "", kZF, 60, 50, 12, T},
    {LT, -1, "Delay", 7, 80, kZL, 8, 0},
    {NUM, dlg::kZoneDelay, "", kZF, 78, 50, 12, T},
    {LT, -1, "Entity Script", 7, 98, kZL, 8, 0},
    {NUM, dlg::kZoneEntityScript, "", kZF, 96, 50, 12, T},
    {CB, dlg::kZoneAdjacent, "&Allow adjacent activation", 7, 116, 140, 10, T},
    {LT, dlg::kRecordLabel, "Zone:", 7, 8, 90, 8, 0},
    {DEF, dlg::kOk, "OK", 64, 134, 50, 14, T},
    {BTN, dlg::kApply, "Apply", 120, 134, 50, 14, T},
    {BTN, dlg::kCancel, "Cancel", 176, 134, 50, 14, T},
    {BTN, dlg::kPrevious, "<", 186, 5, 18, 14, T},
    {BTN, dlg::kNext, ">", 208, 5, 18, 14, T},
};

// The group box covers 62 to 114 vertically and holds the two size fields and the Resize button;
// the button row starts below it at 122. Resize has its own id apart from OK, so the dialog can
// tell the two requests apart. The text fields, the group box and Cancel all end at 218, which
// leaves 7 units of the 225 wide template.
const DialogControl kMapControls[] = {
    {LT, -1, "Music:", 7, 9, 58, 8, 0},
    {ED, dlg::kMapMusic, "", 68, 7, 150, 12, T},
    {LT, -1, "Render String:", 7, 27, 58, 8, 0},
    {ED, dlg::kMapRenderString, "", 68, 25, 150, 12, T},
    {LT, -1, "TIX:", 7, 45, 58, 8, 0},
    {ED, dlg::kMapTix, "", 68, 43, 150, 12, T},
    {GB, -1, "Map Dimensions", 7, 62, 211, 52, 0},
    {LT, -1, "Map Width:", 14, 78, 48, 8, 0},
    {NUM, dlg::kMapWidth, "", 64, 76, 44, 12, T},
    {LT, -1, "Map Height:", 14, 96, 48, 8, 0},
    {NUM, dlg::kMapHeight, "", 64, 94, 44, 12, T},
    {BTN, dlg::kMapResize, "Resize", 140, 84, 60, 14, T},
    {DEF, dlg::kOk, "OK", 112, 122, 50, 14, T},
    {BTN, dlg::kCancel, "Cancel", 168, 122, 50, 14, T},
};

// The Mult and Div headings sit over columns 30 and 74 with the same 38 unit width as the fields
// below them, so a heading and its column must move together. The four transparency buttons form
// one group, opened by G on Opaque and closed by G on the HLine label. That label is not a tab
// stop; it carries G only to end the run, and without it the group would extend over the controls
// that follow.
const DialogControl kLayerControls[] = {
    {GB, -1, "Parallax", 7, 20, 112, 62, 0},
    {CT, -1, "Mult", 30, 32, 38, 8, 0},
    {CT, -1, "Div", 74, 32, 38, 8, 0},
    {LT, -1, "X", 14, 46, 12, 8, 0},
    {NUM, dlg::kLayerMultX, "", 30, 44, 38, 12, T},
    {NUM, dlg::kLayerDivX, "", 74, 44, 38, 12, T},
    {LT, -1, "Y", 14, 64, 12, 8, 0},
    {NUM, dlg::kLayerMultY, "", 30, 62, 38, 12, T},
    {NUM, dlg::kLayerDivY, "", 74, 62, 38, 12, T},
    {GB, -1, "Transparency", 127, 20, 80, 62, 0},
    {RB, dlg::kLayerOpaque, "Opaque", 133, 31, 70, 10, G | T},
    {RB, dlg::kLayerNormal, "Normal", 133, 43, 70, 10, 0},
    {RB, dlg::kLayerAdditive, "Additive", 133, 55, 70, 10, 0},
    {RB, dlg::kLayerSubtractive, "Subtractive", 133, 67, 70, 10, 0},
    {LT, -1, "HLine", 7, 94, 28, 8, G},
    {NUM, dlg::kLayerHline, "", 38, 92, 40, 12, T},
    {LT, dlg::kRecordLabel, "Layer", 7, 8, 80, 8, 0},
    {BTN, dlg::kPrevious, "<", 167, 5, 18, 14, T},
    {BTN, dlg::kNext, ">", 189, 5, 18, 14, T},
    {DEF, dlg::kOk, "OK", 157, 92, 50, 14, T},
};

// Both list dialogs: ten rows of label and edit and the one button.
#define TRX_LIST_ROW(k)                                                     \
    {LT, dlg::kListLabelFirst + (k), "", 7, 9 + 18 * (k), 40, 8, 0},        \
    {ED, dlg::kListEditFirst + (k), "", 50, 7 + 18 * (k), 230, 12, T}
// Both the CHR list and the movement script templates point at this one table, so a change here
// shows in both. Ids and positions follow from the row number: row 3 has its label at 9 + 54 = 63
// and its edit at 7 + 54 = 61, with ids kListLabelFirst + 3 and kListEditFirst + 3. The last edit
// ends at 181, above the button at 190. The button reads OK but carries kCancel, so it reports the
// same id as the Cancel button of the other dialogs.
const DialogControl kListControls[] = {
    TRX_LIST_ROW(0), TRX_LIST_ROW(1), TRX_LIST_ROW(2), TRX_LIST_ROW(3), TRX_LIST_ROW(4),
    TRX_LIST_ROW(5), TRX_LIST_ROW(6), TRX_LIST_ROW(7), TRX_LIST_ROW(8), TRX_LIST_ROW(9),
    {DEF, dlg::kCancel, "OK", 230, 190, 50, 14, T},
};
#undef TRX_LIST_ROW

// kNewTix and kLoadTix are two choices of one group even though labels and number fields stand
// between them: no control between them carries G, and the "Map size" box closes the group. An
// extra G in that stretch would split the pair, and each could then stay checked on its own. The
// first radio button has no caption because the box title above it names the choice.
const DialogControl kNewMapControls[] = {
    {GB, -1, "New TIX", 7, 7, 190, 36, 0},
    {RB, dlg::kNewTix, "", 14, 23, 12, 10, G | T},
    {LT, -1, "width", 30, 24, 26, 8, 0},
    {NUM, dlg::kNewTileWidth, "", 58, 22, 36, 12, T},
    {LT, -1, "height", 102, 24, 26, 8, 0},
    {NUM, dlg::kNewTileHeight, "", 130, 22, 36, 12, T},
    {RB, dlg::kLoadTix, "Load TIX:", 14, 53, 50, 10, T},
    {ED, dlg::kNewTixName, "", 66, 52, 131, 12, T},
    {GB, -1, "Map size", 7, 72, 190, 36, G},
    {LT, -1, "width", 30, 89, 26, 8, 0},
    {NUM, dlg::kNewMapWidth, "", 58, 87, 36, 12, T},
    {LT, -1, "height", 102, 89, 26, 8, 0},
    {NUM, dlg::kNewMapHeight, "", 130, 87, 36, 12, T},
    {DEF, dlg::kOk, "OK", 91, 116, 50, 14, T},
    {BTN, dlg::kCancel, "Cancel", 147, 116, 50, 14, T},
};

// The second check box's caption continues in a separate label beneath it, indented 12 units to
// line up with the text after the box. The label starts at 33, exactly where the check box ends
// (23 + 10), so neither can grow taller without moving the other.
const DialogControl kConfigControls[] = {
    {CB, dlg::kConfigSaveV2, "Save v&2 style TIXs (16x16 only)", 7, 9, 150, 10, T},
    {CB, dlg::kConfigKeepTiles, "&Keep map cells on their tiles", 7, 23, 150, 10, T},
    {LT, -1, "when tiles are inserted or deleted", 19, 33, 138, 8, 0},
    {DEF, dlg::kOk, "OK", 51, 48, 50, 14, T},
    {BTN, dlg::kCancel, "Cancel", 107, 48, 50, 14, T},
};

// Replace Tile: two rows of label, number and the button that takes the
// number from elsewhere, the layer choice, the buttons along the bottom.
const DialogControl kReplaceControls[] = {
    {LT, -1, "Replace tile", 7, 10, 50, 8, 0},
    {NUM, dlg::kReplaceFrom, "", 60, 8, 40, 12, T},
    {BTN, dlg::kReplaceTakeLeft, "&Left tile", 106, 7, 70, 14, T},
    {LT, -1, "by tile", 7, 28, 50, 8, 0},
    {NUM, dlg::kReplaceTo, "", 60, 26, 40, 12, T},
    {BTN, dlg::kReplaceTakeSelector, "&Selector's click", 106, 25, 70, 14, T},
    {CB, dlg::kReplaceAllLayers, "On &all layers (else the edited layer)", 7, 46, 169, 10, T},
    {DEF, dlg::kOk, "OK", 70, 64, 50, 14, T},
    {BTN, dlg::kCancel, "Cancel", 126, 64, 50, 14, T},
};

// One sentence from left to right: obstruct/unobstruct "all tiles"
// between/except low "to" high "on layer" layer.
const DialogControl kObstructionControls[] = {
    {RB, dlg::kObsObstruct, "&Obstruct", 7, 10, 58, 10, G | T},
    {RB, dlg::kObsUnobstruct, "&Unobstruct", 7, 24, 58, 10, 0},
    {LT, -1, "all tiles", 70, 18, 32, 8, G},
    {RB, dlg::kObsBetween, "&between", 106, 10, 50, 10, G | T},
    {RB, dlg::kObsExcept, "e&xcept", 106, 24, 50, 10, 0},
    {NUM, dlg::kObsLow, "", 160, 16, 30, 12, G | T},
    {CT, -1, "to", 193, 18, 12, 8, 0},
    {NUM, dlg::kObsHigh, "", 208, 16, 30, 12, T},
    {LT, -1, "on layer", 242, 18, 34, 8, 0},
    {RB, dlg::kObsLayerFirst + 0, "Layer &1", 280, 6, 44, 10, G | T},
    {RB, dlg::kObsLayerFirst + 1, "Layer &2", 280, 18, 44, 10, 0},
    {RB, dlg::kObsLayerFirst + 2, "Layer &3", 280, 30, 44, 10, 0},
    {RB, dlg::kObsLayerFirst + 3, "Layer &4", 326, 6, 44, 10, 0},
    {RB, dlg::kObsLayerFirst + 4, "Layer &5", 326, 18, 44, 10, 0},
    {RB, dlg::kObsLayerFirst + 5, "Layer &6", 326, 30, 44, 10, 0},
    {RB, dlg::kObsAllLayers, "&All Layers", 280, 42, 60, 10, 0},
    {DEF, dlg::kOk, "Okay!", 264, 62, 50, 14, G | T},
    {BTN, dlg::kCancel, "Cancel", 320, 62, 50, 14, T},
};

// Takes the table by reference to an array, so the length comes from its type and follows whenever
// a row is added or removed. A plain pointer does not compile here, which rules out a wrong count.
template <size_t N>
constexpr int32_t countOf(const DialogControl (&)[N]) {
    return static_cast<int32_t>(N);
}

// Frame sizes are written by hand and do not follow the controls: the entity dialog's rightmost
// control ends at 341 and its buttons at 190, inside 348 by 198. Moving or adding controls at an
// edge means adjusting the frame here. The entries hold pointers to the tables above, which live
// as long as the program. Only the two list dialogs add a vertical scroll bar.
const DialogTemplate kTemplates[] = {
    {dlg::kEntTemplate, 20, 20, 348, 198, "Entity Properties", kModalStyle, 8, "MS Sans Serif", 0,
     kEntControls, countOf(kEntControls)},
    {dlg::kZoneTemplate, 20, 20, 233, 156, "Zone Properties", kModalStyle, 8, "MS Sans Serif", 0,
     kZoneControls, countOf(kZoneControls)},
    {dlg::kMapTemplate, 20, 20, 225, 144, "Map Properties", kModalStyle, 8, "MS Sans Serif", 0, kMapControls,
     countOf(kMapControls)},
    {dlg::kLayerTemplate, 20, 20, 214, 114, "Layers", kModalStyle, 8, "MS Sans Serif", 0, kLayerControls,
     countOf(kLayerControls)},
    {dlg::kChrListTemplate, 20, 20, 287, 212, "CHR List", kModalStyle | winsys::WS_VSCROLL, 8, "MS Sans Serif",
     0, kListControls, countOf(kListControls)},
    {dlg::kMoveScriptTemplate, 20, 20, 287, 212, "Movement scripts", kModalStyle | winsys::WS_VSCROLL, 8,
     "MS Sans Serif", 0, kListControls, countOf(kListControls)},
    {dlg::kNewMapTemplate, 20, 20, 204, 138, "New Map", kModalStyle, 8, "MS Sans Serif", 0, kNewMapControls,
     countOf(kNewMapControls)},
    {dlg::kReplaceTemplate, 20, 20, 183, 85, "Replace Tile", kModalStyle, 8, "MS Sans Serif", 0, kReplaceControls,
     countOf(kReplaceControls)},
    {dlg::kConfigTemplate, 20, 20, 164, 70, "Options", kModalStyle, 8, "MS Sans Serif", 0, kConfigControls,
     countOf(kConfigControls)},
    {dlg::kObstructionTemplate, 20, 20, 377, 84, "The Obstruction Thingie", kModalStyle, 8, "MS Sans Serif", 0,
     kObstructionControls, countOf(kObstructionControls)},
};

}  // namespace

bool registerDialogTemplates() {
    bool ok = true;
    // The call stands left of && so that it runs for every template; with ok first, one refusal
    // would skip all the templates after it. Once false, ok stays false.
    for (const DialogTemplate& t : kTemplates) ok = winsys::registerDialog(t) && ok;
    return ok;
}

// Returns the static array itself, so the caller must not free it, and writes its length to count.
// It does not depend on registerDialogTemplates having run.
const DialogTemplate* dialogTemplates(int32_t& count) {
    count = static_cast<int32_t>(std::size(kTemplates));
    return kTemplates;
}
