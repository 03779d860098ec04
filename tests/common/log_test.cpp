/*
 * Each test writes a log in a scratch folder, reads the file back as text and compares it line by
 * line. The log's state lives outside the fixture, so it is reset before and after each test;
 * without that, a start in one test would turn the start in the next into a second one. The
 * indexes count on a header of four lines, 0 to 3, so the first message is at index 4.
 */
#include "common/log.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testing_support::ScratchDir;
using testing_support::readText;

namespace {

// Splits on CR LF; fails the test on a bare LF.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        // EXPECT_NE does not leave the function, so the break must: npos + 2 wraps round to 1, and
        // the loop could scan the same text again without end.
        if (end == std::string::npos)
            break;
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        out.push_back(line);
        start = end + 2;
    }
    return out;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { logResetForTest(); }
    void TearDown() override { logResetForTest(); }
    ScratchDir dir;
};

TEST_F(LogTest, StartWritesHeaderThenLinesInCrLf)
{
    // Leaves no trace: the six lines counted below are the four of the header and the two messages
    // written after the start.
    logWrite("dropped before start");
    logSetProgram("Tarnix v0.99999");
    logStart("tarnix.log");
    logWrite("value %d of %s", 42, "x");
    logOK();
    auto got = lines(readText("tarnix.log"));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], "Tarnix v0.99999 log");
    // rfind from position 0 can match at the very start only, so this is a prefix test and the
    // rest of the line is left open.
    EXPECT_EQ(got[1].rfind("Started ", 0), 0u);
    EXPECT_EQ(got[2], "Working folder: " + dir.path());
    EXPECT_EQ(got[3].find_first_not_of('-'), std::string::npos);
    EXPECT_EQ(got[4], "value 42 of x");
    EXPECT_EQ(got[5], "OK.");
}

TEST_F(LogTest, SecondStartOnlyWritesWtfToTheFirstLog)
{
    logStart("first.log");
    logStart("second.log");
    auto got = lines(readText("first.log"));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4], "Wtf?!?!");
    EXPECT_FALSE(testing_support::fileExists("second.log"));
}

TEST_F(LogTest, NewRunStartsTheFileAfresh)
{
    testing_support::writeText("tarnix.log", "old run\r\nmore\r\n");
    logStart("tarnix.log");
    auto got = lines(readText("tarnix.log"));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(readText("tarnix.log").find("old run"), std::string::npos);
}

TEST_F(LogTest, LongLineIsCutAt1023AndEmbeddedLineFeedsBecomeCrLf)
{
    logStart("tarnix.log");
    std::string longText(1500, 'a');
    logWrite("%s", longText.c_str());
    logWrite("one\ntwo");
    auto got = lines(readText("tarnix.log"));
    // Four header lines, one line cut from 1500 to 1023 characters, and two from the embedded line
    // feed.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[4], std::string(1023, 'a'));
    EXPECT_EQ(got[5], "one");
    EXPECT_EQ(got[6], "two");
}

// A file dialog makes the chosen folder current; the log stays where it began.
TEST_F(LogTest, LinesGoToTheFileItStartedWithAfterTheFolderChanges)
{
    logStart("tarnix.log");
    std::filesystem::create_directories("maps");
    std::filesystem::current_path("maps");
    logWrite("written from the maps folder");
    std::filesystem::current_path(dir.path());
    auto got = lines(readText("tarnix.log"));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4], "written from the maps folder");
    EXPECT_FALSE(testing_support::fileExists("maps/tarnix.log"));
}

}  // namespace
