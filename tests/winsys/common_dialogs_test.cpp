/*
 * Checks message boxes and the open and save dialogs without a user: a test queues an answer
 * through automation, makes the call, then looks at the result and at the record kept of each box
 * or dialog. An answer has to be queued before the call that takes it. An accepted file dialog
 * changes the process's current folder, so later relative names in the same test depend on the
 * dialogs accepted before them.
 */
#include "platform/winsys/file_dialog.h"
#include "platform/winsys/message_box.h"
#include "tests/support/scratch_dir.h"
#include "tests/winsys/recorder.h"

#include <filesystem>

using namespace winsys;
using namespace winsys_test;

namespace {

class CommonDialogsTest : public WinsysTest {};

TEST_F(CommonDialogsTest, MessageBoxesTakeScriptedAnswersAndAreRecorded)
{
    Hwnd owner = makeTopLevel();
    automation::queueMessageBoxAnswer(IDNO);
    EXPECT_EQ(messageBox(owner, "Do you wish to create a new entity here?", "New Entity?",
                         MB_YESNO | MB_SYSTEMMODAL),
              static_cast<int32_t>(IDNO));
    // Unscripted boxes of a headless run take their default button.
    EXPECT_EQ(messageBox(nullptr, "Sure?", "You sure?", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2),
              static_cast<int32_t>(IDNO));
    // Without a MB_DEFBUTTON flag the first button is the default, which is Yes here; the box
    // before it moved the default to No.
    EXPECT_EQ(messageBox(nullptr, "Sure?", "", MB_YESNO), static_cast<int32_t>(IDYES));
    EXPECT_EQ(messageBox(nullptr, "Failed to load the graphics driver", "", MB_OK), static_cast<int32_t>(IDOK));
    const auto& boxes = automation::messageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "Do you wish to create a new entity here?");
    EXPECT_EQ(boxes[0].caption, "New Entity?");
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].flags, MB_YESNO | MB_SYSTEMMODAL);
    // The record holds the answer given even when it came from the default button and not from the
    // queue.
    EXPECT_EQ(boxes[1].answer, static_cast<int32_t>(IDNO));
    EXPECT_EQ(boxes[3].text, "Failed to load the graphics driver");
}

FileDialogParams openParams(char* buffer, int32_t capacity)
{
    FileDialogParams p;
    p.filterName = "V2.x Map files";
    p.filterPattern = "*.map";
    p.title = "Load Map";
    p.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN;
    p.fileName = buffer;
    p.fileNameCapacity = capacity;
    // The buffer works both ways: its text on entry is the name the dialog offers, and an accepted
    // name is written back into it. It must outlive the returned parameters, which point to it.
    buffer[0] = '\0';
    return p;
}

TEST_F(CommonDialogsTest, OpenGivesTheBareNameAndEntersItsFolder)
{
    testing_support::ScratchDir scratch;
    std::filesystem::create_directories("maps");
    testing_support::writeText("maps/level.map", "x");
    char name[256];
    FileDialogParams p = openParams(name, sizeof name);

    automation::queueFileDialogAnswer("maps/missing.map");   // must exist
    EXPECT_FALSE(getOpenFileName(p));
    EXPECT_EQ(std::filesystem::current_path().string(), scratch.path());
    automation::queueFileDialogCancel();
    EXPECT_FALSE(getOpenFileName(p));

    // The refused and the cancelled dialog left the current folder alone, so this relative path
    // still starts at the scratch folder.
    automation::queueFileDialogAnswer("maps/level.map");
    ASSERT_TRUE(getOpenFileName(p));
    EXPECT_STREQ(name, "level.map");
    EXPECT_EQ(std::filesystem::current_path().string(), scratch.path() + "/maps");

    const auto& records = automation::fileDialogs();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(records[0].accepted);
    EXPECT_TRUE(records[2].accepted);
    EXPECT_EQ(records[2].title, "Load Map");
    EXPECT_EQ(records[2].filterPattern, "*.map");
    EXPECT_FALSE(records[2].save);

    // Each record keeps the name the dialog was offered to start with.
    EXPECT_EQ(records[0].suggestedName, "");
    EXPECT_EQ(records[2].suggestedName, "");
    // The buffer still holds the name accepted above, so this dialog offers level.map.
    automation::queueFileDialogCancel();
    EXPECT_FALSE(getOpenFileName(p));
    EXPECT_EQ(automation::fileDialogs().back().suggestedName, "level.map");

    // A name that does not fit the caller's buffer is refused, not cut.
    char small[6];
    FileDialogParams q = openParams(small, sizeof small);
    // The current folder is maps by now, so the file exists and its length alone is the reason to
    // refuse: level.map needs 10 bytes with its terminator, and the buffer has 6.
    automation::queueFileDialogAnswer("level.map");
    EXPECT_FALSE(getOpenFileName(q));
    // Headless and unscripted: cancelled.
    EXPECT_FALSE(getOpenFileName(p));
}

TEST_F(CommonDialogsTest, SaveAsksBeforeReplacingAFile)
{
    testing_support::ScratchDir scratch;
    std::filesystem::create_directories("out");
    testing_support::writeText("out/old.map", "x");
    char name[256];
    FileDialogParams p = openParams(name, sizeof name);
    p.title = "Save Map As...";
    p.flags = OFN_OVERWRITEPROMPT;

    // Two answers are needed: the path for the dialog and a reply to the overwrite question, which
    // is a message box of its own with the dialog's title as caption.
    automation::queueFileDialogAnswer(scratch.path() + "/out/old.map");
    automation::queueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(getSaveFileName(p));
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(automation::messageBoxes()[0].caption, "Save Map As...");

    automation::queueFileDialogAnswer(scratch.path() + "/out/old.map");
    automation::queueMessageBoxAnswer(IDYES);
    ASSERT_TRUE(getSaveFileName(p));
    EXPECT_STREQ(name, "old.map");

    // A new file needs no question.
    automation::queueFileDialogAnswer("new");
    ASSERT_TRUE(getSaveFileName(p));
    EXPECT_STREQ(name, "new");
    EXPECT_EQ(automation::messageBoxes().size(), 2u);
    EXPECT_EQ(std::filesystem::current_path().string(), scratch.path() + "/out");
    EXPECT_TRUE(automation::fileDialogs().back().save);
}

}  // namespace
