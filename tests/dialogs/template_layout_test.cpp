/*
 * Checks the editor's table of dialog templates as plain data, without opening a window. One test
 * looks at geometry, comparing each control with the dialog's bounds and with the other controls.
 * The other looks up each dialog by name and compares its caption and control identifiers with a
 * fixed list. Both get the table and its length from dialogTemplates, so a dialog added there has
 * to be reflected here too.
 */
#include "editor/dialogs/dialog_ids.h"
#include "editor/resources/dialog_templates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using winsys::ControlKind;
using winsys::DialogControl;
using winsys::DialogTemplate;

// The comparisons are strict, so controls that only share an edge do not overlap: one at x=10 with
// width 40 ends at 50, and a neighbour starting at 50 is clear of it.
bool overlap(const DialogControl& a, const DialogControl& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Edges may coincide here, so a control flush with the border of its group box still counts as
// inside.
bool inside(const DialogControl& inner, const DialogControl& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(DialogTemplates, ControlsStayInsideAndNeverOverlap) {
    int32_t count = 0;
    const DialogTemplate* templates = dialogTemplates(count);
    ASSERT_EQ(count, 10);
    for (int32_t t = 0; t < count; ++t) {
        const DialogTemplate& d = templates[t];
        for (int32_t i = 0; i < d.controlCount; ++i) {
            const DialogControl& a = d.controls[i];
            EXPECT_GT(a.width, 0);
            // Control positions are relative to the dialog, so only its width and height matter,
            // not where it opens.
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= d.width && a.y + a.height <= d.height)
                << d.name << " control " << i << " leaves the dialog";
            // Starting at i + 1 visits each pair once and never compares a control with itself.
            for (int32_t j = i + 1; j < d.controlCount; ++j) {
                const DialogControl& b = d.controls[j];
                if (!overlap(a, b)) continue;
                // The group box may come before or after its contents in the table, so both
                // directions are tried. Partly crossing the frame is still an error.
                const bool boxed = (a.kind == ControlKind::GROUPBOX && inside(b, a)) ||
                                   (b.kind == ControlKind::GROUPBOX && inside(a, b));
                EXPECT_TRUE(boxed) << d.name << ": controls " << i << " and " << j << " overlap";
            }
        }
    }
}

TEST(DialogTemplates, NamesCaptionsAndIdentifiers) {
    // The order of the identifiers does not matter, and a template may hold more than are listed.
    // A listed one that is absent fails.
    struct Expect {
        const char* name;
        const char* caption;
        std::vector<int32_t> ids;
    } expected[] = {
        {"EntDlg", "Entity Properties",
         {40065, 40066, 40067, 40068, 40058, 40069, 40052, 40070, 40071, 40054, 40072, 40073, 40074, 40075,
          40076, 40077, 40078, 40079, 40080, 40081, 40082, 40057, 41001, 41002, 41000, 1, 2, 41003, 40009,
          40010, 40059, 40060, 40061, 40062, 40063, 40064}},
        {"ZoneDlg", "Zone Properties", {40051, 40052, 40053, 40054, 40055, 40056, 40057, 1, 41000, 2, 41001, 41002}},
        {"MapDlg", "Map Properties", {40045, 40046, 40047, 40048, 40049, 40050, 1, 2}},
        {"LayerDlg", "Layers", {40109, 40111, 40113, 40115, 40104, 40105, 40106, 40107, 40103, 40057, 41001, 41002, 1}},
        {"CHRListDlg", "CHR List", {40083, 40092, 40093, 40102, 2}},
        {"MoveScriptDlg", "Movement scripts", {40083, 40092, 40093, 40102, 2}},
        {"NEWMAPDLG", "New Map", {1035, 1043, 1045, 1036, 1048, 1046, 1047, 1, 2}},
        {"CONFIGDLG", "Options", {1052, 40410, 1, 2}},
        {"ReplaceTileDlg", "Replace Tile", {40411, 40414, 40412, 40415, 40413, 1, 2}},
        {"ObstructionThingieDlg", "The Obstruction Thingie",
         {1011, 1012, 1032, 1033, 1013, 1014, 1035, 1036, 1037, 1038, 1039, 1040, 1042, 1, 2}},
    };
    int32_t count = 0;
    const DialogTemplate* templates = dialogTemplates(count);
    for (const Expect& e : expected) {
        const DialogTemplate* found = nullptr;
        for (int32_t t = 0; t < count; ++t)
            if (std::string(templates[t].name) == e.name) found = &templates[t];
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_STREQ(found->caption, e.caption);
        std::set<int32_t> ids;
        for (int32_t i = 0; i < found->controlCount; ++i) {
            const int32_t id = found->controls[i].id;
            // Controls with -1 are exempt from the uniqueness check and may repeat. Any other
            // identifier must occur once in a dialog, since lookup by identifier could not tell
            // two apart.
            if (id != -1) {
                EXPECT_TRUE(ids.insert(id).second) << e.name << " repeats " << id;
            }
        }
        for (int32_t id : e.ids) EXPECT_EQ(ids.count(id), 1u) << e.name << " lacks " << id;
    }
}

}  // namespace
