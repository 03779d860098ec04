// The tile editor asks before it drops edits that were not written back: its
// close box, Escape, "E&xit", "<" and ">", each without edits, and with edits
// answered Save, Don't Save and Cancel.
#include "tests/tiles/editor_fixture.h"

#include "editor/resources/tileset_resource_ids.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/keys.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/window_class.h"

#include <cctype>
#include <string>
#include <vector>

namespace tiles_test {
namespace {

using namespace winsys;
using namespace tileset_ids;

// Runs one tile editor session on tile 3 for each row of a table: it paints a pixel if the row
// wants edits, queues the answer for the message box, fires the trigger and counts the boxes that
// came up. The editor's state is copied out inside the callback, and most checks run on those
// copies once editCell has returned. The answer must be queued before the trigger, since the box
// takes it from the queue. A last test covers edits that were undone.
enum class Trigger { kCloseBox, kEscape, kExit, kPrevious, kNext };
enum class Answer { kNoEdits, kSave, kDontSave, kCancel };

// The name goes into failure messages and, stripped to letters and digits, becomes the test's
// name, so rows must still differ after stripping.
struct Case {
    const char* name;
    Trigger trigger;
    Answer answer;
};

class TileQuestionTest : public ColouredSelectorFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(TileQuestionTest, AsksOnlyAboutEditsNotWrittenBack)
{
    const Case& c = GetParam();
    // Read before the editor opens; the tile must still hold these bytes after every answer but
    // Save.
    const std::vector<uint8_t> original = tileBytes(3);
    std::vector<uint8_t> edited;
    size_t questions = 0;
    bool ended = false;
    // No expected index is -1, so a callback that stopped early cannot pass the index checks.
    int32_t indexAfter = -1;
    std::vector<uint8_t> workAfter;
    editCell(3, 0, [&](Hwnd dialog, CPixelEditor& pixels) {
        if (c.answer != Answer::kNoEdits) {
            pixels.setLeftColour(0xFF2040F0u);
            click(dialog, viewPoint(pixels, 4, 5).x, viewPoint(pixels, 4, 5).y, true);
            // Makes sure the click really painted. A failed ASSERT leaves only this lambda; the
            // checks after editCell still run.
            ASSERT_TRUE(pixels.hasUnwrittenEdits());
        }
        // Taken after the paint and before the trigger: Save must write these bytes, Cancel must
        // leave them in the editor.
        edited = workBytes(pixels);
        switch (c.answer) {
        case Answer::kSave: automation::queueMessageBoxAnswer(IDYES); break;
        case Answer::kDontSave: automation::queueMessageBoxAnswer(IDNO); break;
        case Answer::kCancel: automation::queueMessageBoxAnswer(IDCANCEL); break;
        case Answer::kNoEdits: break;
        }
        // The list may hold earlier boxes, so only those from this index on count as questions.
        const size_t before = automation::messageBoxes().size();
        switch (c.trigger) {
        case Trigger::kCloseBox: ASSERT_TRUE(automation::clickCloseBox(dialog)); break;
        case Trigger::kEscape: {
            Msg escape;
            escape.hwnd = dialog;
            escape.message = WM_KEYDOWN;
            escape.wParam = VK_ESCAPE;
            isDialogMessage(dialog, escape);
            break;
        }
        case Trigger::kExit: command(dialog, kCmdExit); break;
        case Trigger::kPrevious: command(dialog, kCmdPreviousTile); break;
        case Trigger::kNext: command(dialog, kCmdNextTile); break;
        }
        automation::pumpMessages();
        for (size_t i = before; i < automation::messageBoxes().size(); ++i) {
            const auto& box = automation::messageBoxes()[i];
            EXPECT_EQ(box.text, "Save changes to tile 3?");
            // The mask drops the icon and default button bits, leaving the set of buttons.
            EXPECT_EQ(box.flags & MB_TYPEMASK, MB_YESNOCANCEL);
            ++questions;
        }
        ended = pixels.ended();
        indexAfter = pixels.tileIndex();
        workAfter = workBytes(pixels);
    });
    EXPECT_EQ(questions, c.answer == Answer::kNoEdits ? 0u : 1u) << c.name;
    // Cancel counts with Don't Save here: neither may change the tileset.
    EXPECT_EQ(tileBytes(3), c.answer == Answer::kSave ? edited : original) << c.name;

    // No edits, Save and Don't Save all let the trigger do its work; only Cancel stops it.
    const bool goesOn = c.answer != Answer::kCancel;
    const bool closes = c.trigger == Trigger::kCloseBox || c.trigger == Trigger::kEscape || c.trigger == Trigger::kExit;
    if (closes) {
        EXPECT_EQ(ended, goesOn) << c.name;
        return;
    }
    EXPECT_FALSE(ended) << c.name;
    if (goesOn) {
        EXPECT_EQ(indexAfter, c.trigger == Trigger::kNext ? 4 : 2) << c.name;
        // The editor must have loaded the neighbour's own pixels, with none of tile 3's edits
        // carried over.
        EXPECT_EQ(workAfter, tileBytes(indexAfter)) << c.name;
    } else {
        EXPECT_EQ(indexAfter, 3) << c.name;
        EXPECT_EQ(workAfter, edited) << c.name;   // Cancel keeps the edits in the editor
    }
}

// Exit runs with Save and Cancel, the other triggers with all four answers.
const Case kCases[] = {
    {"close box, no edits", Trigger::kCloseBox, Answer::kNoEdits},
    {"close box, Save", Trigger::kCloseBox, Answer::kSave},
    {"close box, Don't Save", Trigger::kCloseBox, Answer::kDontSave},
    {"close box, Cancel", Trigger::kCloseBox, Answer::kCancel},
    {"Escape, no edits", Trigger::kEscape, Answer::kNoEdits},
    {"Escape, Save", Trigger::kEscape, Answer::kSave},
    {"Escape, Don't Save", Trigger::kEscape, Answer::kDontSave},
    {"Escape, Cancel", Trigger::kEscape, Answer::kCancel},
    {"Exit, Save", Trigger::kExit, Answer::kSave},
    {"Exit, Cancel", Trigger::kExit, Answer::kCancel},
    {"previous, no edits", Trigger::kPrevious, Answer::kNoEdits},
    {"previous, Save", Trigger::kPrevious, Answer::kSave},
    {"previous, Don't Save", Trigger::kPrevious, Answer::kDontSave},
    {"previous, Cancel", Trigger::kPrevious, Answer::kCancel},
    {"next, no edits", Trigger::kNext, Answer::kNoEdits},
    {"next, Save", Trigger::kNext, Answer::kSave},
    {"next, Don't Save", Trigger::kNext, Answer::kDontSave},
    {"next, Cancel", Trigger::kNext, Answer::kCancel},
};

INSTANTIATE_TEST_SUITE_P(Triggers, TileQuestionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest takes only letters, digits and underscores here: "close
                             // box, Don't Save" becomes "closeboxDontSave".
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Painting a pixel back to what it was leaves nothing to write back.
TEST_F(EditorFixture, EditsUndoneToTheTileAskNothing)
{
    openSelector();
    colourTiles();
    const size_t before = automation::messageBoxes().size();
    editCell(3, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        pixels.setLeftColour(0xFF2040F0u);
        click(dialog, viewPoint(pixels, 1, 1).x, viewPoint(pixels, 1, 1).y, true);
        ASSERT_TRUE(pixels.hasUnwrittenEdits());
        command(dialog, kCmdUndo);
        // The answer must follow the pixels: a flag set by the first paint and left standing would
        // fail here.
        EXPECT_FALSE(pixels.hasUnwrittenEdits());
        // No answer is queued, as no box is expected.
        automation::clickCloseBox(dialog);
        automation::pumpMessages();
        EXPECT_TRUE(pixels.ended());
    });
    EXPECT_EQ(automation::messageBoxes().size(), before);
}

}  // namespace
}  // namespace tiles_test
