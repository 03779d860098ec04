// Template names and control identifiers shared by the dialog templates and
// the dialog classes.
#pragma once

#include <cstdint>

namespace dlg {

// Buttons every dialog knows.
constexpr int32_t kOk = 1;
// CEntDlg also ends with this result when it receives WM_CLOSE.
constexpr int32_t kCancel = 2;
constexpr int32_t kApply = 41000;
constexpr int32_t kPrevious = 41001;
constexpr int32_t kNext = 41002;
// Serves as the button's identifier and, in CEntDlg, as the dialog's result after a confirmed
// deletion.
constexpr int32_t kDelete = 41003;
constexpr int32_t kRecordLabel = 40057;   // "Entity %i", "Zone: %d", "Layer %i"

// Entity dialog.
constexpr const char* kEntTemplate = "EntDlg";
constexpr int32_t kEntName = 40065;
constexpr int32_t kEntX = 40066;
constexpr int32_t kEntY = 40067;
constexpr int32_t kEntChrIndex = 40068;
// Written by CEntDlg but not read back: the name follows from the number in kEntChrIndex.
constexpr int32_t kEntChrName = 40058;
constexpr int32_t kEntSpeed = 40069;
// Identifiers are unique only within one template: 40052 and 40054 appear in both the entity and
// the zone dialog, so a handler must use the constants of its own dialog.
constexpr int32_t kEntActivationScript = 40052;
constexpr int32_t kEntMovementScript = 40070;
constexpr int32_t kEntSteps = 40071;
constexpr int32_t kEntDelay = 40054;
constexpr int32_t kEntWanderX1 = 40072;
constexpr int32_t kEntWanderY1 = 40073;
constexpr int32_t kEntWanderX2 = 40074;
constexpr int32_t kEntWanderY2 = 40075;
// CEntDlg gets the pattern by subtracting this base, so 40078 means pattern 2. The five buttons
// must stay consecutive and in this order, or the stored patterns change meaning.
constexpr int32_t kEntPatternFirst = 40076;   // 40076 + movePattern, "Stopped" .. "Scripted"
constexpr int32_t kEntPatternLast = 40080;
constexpr int32_t kEntObstructs = 40081;
constexpr int32_t kEntIsObstructed = 40082;
// Reached as this base plus 0 to 5; the next number, 40065, is already the name field.
constexpr int32_t kEntLabelFirst = 40059;     // labels 40059..40064 of the pattern fields
constexpr int32_t kEntChrList = 40009;
constexpr int32_t kEntMoveScripts = 40010;

// Zone dialog.
constexpr const char* kZoneTemplate = "ZoneDlg";
constexpr int32_t kZoneDescription = 40051;
constexpr int32_t kZoneScript = 40052;
constexpr int32_t kZoneChance = 40053;
constexpr int32_t kZoneDelay = 40054;
constexpr int32_t kZoneEntityScript = 40055;
constexpr int32_t kZoneAdjacent = 40056;

// Map dialog.
constexpr const char* kMapTemplate = "MapDlg";
constexpr int32_t kMapMusic = 40045;
constexpr int32_t kMapRenderString = 40046;
constexpr int32_t kMapTix = 40047;
constexpr int32_t kMapWidth = 40048;
constexpr int32_t kMapHeight = 40049;
constexpr int32_t kMapResize = 40050;

// Layer dialog.
constexpr const char* kLayerTemplate = "LayerDlg";
// These four rise in steps of two, so one cannot be reached by adding 1 to another.
constexpr int32_t kLayerMultX = 40109;
constexpr int32_t kLayerDivX = 40111;
constexpr int32_t kLayerMultY = 40113;
constexpr int32_t kLayerDivY = 40115;
constexpr int32_t kLayerOpaque = 40104;
constexpr int32_t kLayerNormal = 40105;
constexpr int32_t kLayerAdditive = 40106;
constexpr int32_t kLayerSubtractive = 40107;
constexpr int32_t kLayerHline = 40103;

// List dialogs.
constexpr const char* kChrListTemplate = "CHRListDlg";
constexpr const char* kMoveScriptTemplate = "MoveScriptDlg";
constexpr int32_t kListRows = 10;
// Ten labels fill 40083 to 40092, right up to the first edit field. An eleventh row counted on
// from this base would take the identifier 40093 from that field.
constexpr int32_t kListLabelFirst = 40083;
constexpr int32_t kListEditFirst = 40093;

// New map dialog.
constexpr const char* kNewMapTemplate = "NEWMAPDLG";
// 1035 and 1036 also lie in the layer range of the obstruction dialog, which is a separate
// template.
constexpr int32_t kNewTix = 1035;
constexpr int32_t kLoadTix = 1036;
constexpr int32_t kNewTileWidth = 1043;
constexpr int32_t kNewTileHeight = 1045;
constexpr int32_t kNewMapWidth = 1046;
constexpr int32_t kNewMapHeight = 1047;
constexpr int32_t kNewTixName = 1048;

// Options dialog.
constexpr const char* kConfigTemplate = "CONFIGDLG";
constexpr int32_t kConfigSaveV2 = 1052;
constexpr int32_t kConfigKeepTiles = 40410;

// Replace Tile dialog.
constexpr const char* kReplaceTemplate = "ReplaceTileDlg";
constexpr int32_t kReplaceFrom = 40411;
constexpr int32_t kReplaceTo = 40412;
constexpr int32_t kReplaceAllLayers = 40413;
constexpr int32_t kReplaceTakeSelector = 40414;
constexpr int32_t kReplaceTakeLeft = 40415;

// Obstruction dialog.
constexpr const char* kObstructionTemplate = "ObstructionThingieDlg";
constexpr int32_t kObsObstruct = 1011;
constexpr int32_t kObsUnobstruct = 1012;
constexpr int32_t kObsBetween = 1032;
constexpr int32_t kObsExcept = 1033;
constexpr int32_t kObsLow = 1013;
constexpr int32_t kObsHigh = 1014;
// Layer n of the six has the identifier 1034 + n, so layer 6 is 1040. kObsAllLayers lies outside
// this range and needs its own case.
constexpr int32_t kObsLayerFirst = 1035;   // "Layer &1" .. "Layer &6"
constexpr int32_t kObsLayerLast = 1040;
constexpr int32_t kObsAllLayers = 1042;

}  // namespace dlg
