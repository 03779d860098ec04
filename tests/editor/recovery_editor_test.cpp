// Crash recovery through the real editor: the offer at start, the recovered
// document opened under its name, sets that fail, the timer's writes and
// their clean-up on save and at exit.
#include "editor/core/commands.h"
#include "editor/recovery/recovery_store.h"
#include "tests/editor/editor_fixture.h"

#include "platform/winsys/automation.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <ctime>
#include <filesystem>
#include <memory>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeText;

class RecoveryEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        installDriver();
        fs::create_directories("maps");
        folder = scratch.file("tarnix/recovery");
        work = std::make_unique<CMap>();
        work->resize(12, 9);
        work->setLayerCount(2);
        work->setTile(4, 5, 1, 3);
        work->setTilesetName("level.tix");
        ASSERT_TRUE(tiles.resetTiles(4, 8, 8, 6));
        tiles.tilePixels(2)[5] = 200;
    }

    // The recovery set of a document, as a crashed editor left it.
    RecoverySet leaveSet(const std::string& originalMap, int64_t savedAt)
    {
        CRecoveryStore store(folder);
        EXPECT_TRUE(store.write(*work, tiles, originalMap, scratch.file("maps/level.tix"), savedAt))
            << store.lastError();
        RecoverySet set;
        EXPECT_TRUE(store.read(CRecoveryStore::keyFor(originalMap), set));
        return set;
    }
    // Sets on disk, this editor's own included.
    size_t setsLeft()
    {
        size_t count = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            count += entry.path().extension() == ".recovery";
        return count;
    }
    std::vector<uint8_t> savedBytes(CMap& m)
    {
        EXPECT_TRUE(m.save(scratch.file("expected.map").c_str()));
        return readBytes(scratch.file("expected.map"));
    }
    std::vector<uint8_t> savedBytes(const CTileset& t)
    {
        EXPECT_TRUE(t.save(scratch.file("expected.tix")));
        return readBytes(scratch.file("expected.tix"));
    }
    // Paints one cell of layer 1 by mouse; the button stays down when
    // release is false.
    void paintCell(int32_t tile, bool release = true)
    {
        editor->leftTile = tile;
        const int32_t x = editor->viewRect.left + 20;
        const int32_t y = editor->viewRect.top + 20;
        automation::mouseInput(editor->hwndMain, automation::MouseAction::PRESS, automation::MouseButton::LEFT, x, y,
                               winsys::MK_LBUTTON);
        if (release)
            automation::mouseInput(editor->hwndMain, automation::MouseAction::RELEASE,
                                   automation::MouseButton::LEFT, x, y, 0);
        pump();
    }
    // What the recovery timer does every time it fires.
    void timerFires()
    {
        winsys::postMessage(editor->hwndMain, winsys::WM_TIMER, 1, 0);
        pump();
    }

    std::string folder;
    std::unique_ptr<CMap> work;
    CTileset tiles;
};

TEST_F(RecoveryEditorTest, YesOpensTheRecoveredDocumentChangedUnderItsNameAndSaveWritesItThere)
{
    const std::string original = scratch.file("maps/level.map");
    {
        auto older = std::make_unique<CMap>();
        ASSERT_TRUE(older->save(original.c_str()));
        fs::last_write_time(original, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    leaveSet(original, std::time(nullptr));
    automation::queueMessageBoxAnswer(winsys::IDYES);
    ASSERT_TRUE(start());

    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    const automation::MessageBoxRecord& offer = automation::messageBoxes()[0];
    EXPECT_EQ(offer.text.rfind("Recover unsaved changes to " + original + " from ", 0), 0u) << offer.text;
    EXPECT_EQ(offer.text.back(), '?');
    EXPECT_EQ(offer.flags & winsys::MB_TYPEMASK, winsys::MB_YESNO);
    EXPECT_EQ(offer.owner, editor->hwndMain);

    EXPECT_STREQ(editor->fileName, "level.map");
    EXPECT_EQ(fs::current_path(), fs::path(scratch.file("maps")));
    EXPECT_TRUE(editor->history.modified());
    EXPECT_EQ(title(), "Tarnix 0.999 - [*level.map]");
    EXPECT_EQ(editor->map.tileAt(4, 5, 1), 3);
    EXPECT_EQ(editor->tileset.tileCount(), 6);
    // Nothing new yet: the set on disk still stands for the document.
    timerFires();
    EXPECT_EQ(setsLeft(), 1u);

    command(CMD_SAVE_MAP);
    EXPECT_EQ(readBytes(original), savedBytes(*work));
    EXPECT_EQ(readBytes(scratch.file("maps/level.tix")), savedBytes(tiles));
    EXPECT_FALSE(editor->history.modified());
    EXPECT_EQ(setsLeft(), 0u);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(RecoveryEditorTest, NoRemovesEachSetAndStartsWithTheDefaultMap)
{
    leaveSet(scratch.file("maps/level.map"), std::time(nullptr) - 10);
    leaveSet("", std::time(nullptr));
    automation::queueMessageBoxAnswer(winsys::IDNO);
    automation::queueMessageBoxAnswer(winsys::IDNO);
    ASSERT_TRUE(start());
    ASSERT_EQ(automation::messageBoxes().size(), 2u);
    // The newest first.
    EXPECT_NE(automation::messageBoxes()[0].text.find("an untitled map"), std::string::npos);
    EXPECT_NE(automation::messageBoxes()[1].text.find(scratch.file("maps/level.map")), std::string::npos);
    EXPECT_EQ(setsLeft(), 0u);
    EXPECT_STREQ(editor->fileName, "");
    EXPECT_FALSE(editor->history.modified());
    EXPECT_EQ(editor->map.width(), CMap().width());
    EXPECT_EQ(title(), "Tarnix v0.99999");
}

TEST_F(RecoveryEditorTest, AnOfferEndedWithoutAnAnswerKeepsEverySet)
{
    leaveSet(scratch.file("maps/level.map"), std::time(nullptr) - 10);
    leaveSet("", std::time(nullptr));
    automation::queueMessageBoxAnswer(0);   // what a box ended by a quit returns
    ASSERT_TRUE(start());
    EXPECT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(setsLeft(), 2u);
    EXPECT_STREQ(editor->fileName, "");
}

TEST_F(RecoveryEditorTest, ASetThatCannotBeReadIsReportedAndRemovedAndTheNextIsOffered)
{
    const RecoverySet broken = leaveSet(scratch.file("maps/level.map"), std::time(nullptr));
    writeText(broken.mapFile, "not a map");
    leaveSet("", std::time(nullptr) - 10);
    automation::queueMessageBoxAnswer(winsys::IDYES);
    automation::queueMessageBoxAnswer(winsys::IDOK);
    automation::queueMessageBoxAnswer(winsys::IDYES);
    ASSERT_TRUE(start());
    const auto& boxes = automation::messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[1].text.find(broken.mapFile), std::string::npos) << boxes[1].text;
    EXPECT_NE(boxes[1].text.find("could not be read"), std::string::npos) << boxes[1].text;
    EXPECT_NE(boxes[2].text.find("an untitled map"), std::string::npos);
    EXPECT_FALSE(quitQueued());
    // The untitled one opened: changed, no name, so Save asks for one.
    EXPECT_STREQ(editor->fileName, "");
    EXPECT_TRUE(editor->history.modified());
    EXPECT_EQ(editor->map.tileAt(4, 5, 1), 3);
    RecoverySet gone;
    EXPECT_FALSE(CRecoveryStore(folder).read(broken.key, gone));
}

TEST_F(RecoveryEditorTest, ChangesAreWrittenWhenNoButtonIsHeldAndGoOnSaveAndExit)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(automation::messageBoxes().empty());   // nothing to offer
    timerFires();
    EXPECT_EQ(setsLeft(), 0u);   // nothing changed

    paintCell(3, false);
    ASSERT_TRUE(editor->leftDown);
    timerFires();
    EXPECT_EQ(setsLeft(), 0u);   // in the middle of a stroke
    automation::mouseInput(editor->hwndMain, automation::MouseAction::RELEASE, automation::MouseButton::LEFT,
                           editor->viewRect.left + 20, editor->viewRect.top + 20, 0);
    pump();
    ASSERT_TRUE(editor->history.modified());
    timerFires();
    RecoverySet written;
    ASSERT_TRUE(CRecoveryStore(folder).read("untitled", written));
    // This editor keeps it: another one started now would not offer it.
    EXPECT_TRUE(CRecoveryStore(folder).list().empty());
    auto recovered = std::make_unique<CMap>();
    ASSERT_TRUE(recovered->load(written.mapFile.c_str()));
    EXPECT_EQ(savedBytes(*recovered), savedBytes(editor->map));

    // Save As names the document: the set goes.
    automation::queueFileDialogAnswer("maps/named.map");
    command(CMD_SAVE_MAP_AS);
    ASSERT_FALSE(editor->history.modified());
    EXPECT_EQ(setsLeft(), 0u);

    // A change to the named map, then a clean exit: no set stays behind.
    paintCell(5);
    ASSERT_TRUE(editor->history.modified());
    timerFires();
    ASSERT_TRUE(CRecoveryStore(folder).read(CRecoveryStore::keyFor(scratch.file("maps/named.map")), written));
    EXPECT_EQ(written.originalMap, scratch.file("maps/named.map"));
    editor->shutdown();
    EXPECT_EQ(setsLeft(), 0u);
}

}  // namespace
}  // namespace editor_test
