/*
 * Writes and reads small files through CFileStream and compares exact bytes, words, positions and
 * end marks. The tests open a stream, move data and check what is on disk or in the buffer; one
 * works on a stream that failed to open, others on name lookup and on a write fault set from
 * outside. The library table and that fault outlive a stream, so the fixture resets them around
 * each test.
 */
#include "editor/core/lib_dirs.h"
#include "editor/map/file_stream.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace testing_support;

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { libDirsResetForTest(); }
    void TearDown() override
    {
        libDirsResetForTest();
        // The fault is global; -1 switches it off, or one set by a test would cut short the files
        // of the next.
        fileStreamFailWritesAfterForTest(-1);
    }
    ScratchDir dir;
};

TEST_F(FileStreamTest, WritesSeeksAndReadsBack)
{
    CFileStream out;
    ASSERT_TRUE(out.openWrite("a.bin", true));
    EXPECT_EQ(out.mode(), CFileStream::kWriting);
    out.write("abcdef", 6);
    EXPECT_EQ(out.tell(), 6);
    // Going back to offset 2 overwrites cd in place and leaves ef, so the file keeps its six
    // bytes.
    out.seek(2);
    out.write("XY", 2);
    out.close();
    EXPECT_FALSE(out.writeFailed());
    EXPECT_EQ(readText("a.bin"), "abXYef");

    CFileStream in;
    ASSERT_TRUE(in.openRead("a.bin", true));
    char buf[8] = "-------";
    in.read(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "abXY");
    EXPECT_FALSE(in.atEnd());
    in.read(buf, 6);  // short read: only two bytes replaced, end mark raised
    EXPECT_EQ(std::string(buf, 7), "efXY---");
    EXPECT_TRUE(in.atEnd());
}

TEST_F(FileStreamTest, ClosedStreamDoesNothing)
{
    CFileStream s;
    EXPECT_FALSE(s.openRead("", true));
    EXPECT_FALSE(s.openRead("missing.bin", true));
    EXPECT_EQ(s.mode(), CFileStream::kClosed);
    char buf[2] = {'q', 'q'};
    s.read(buf, 2);
    s.write(buf, 2);
    s.readWord(buf, sizeof buf);
    s.seek(5);
    EXPECT_EQ(buf[0], 'q');
    EXPECT_EQ(s.tell(), 0);
    EXPECT_TRUE(s.atEnd());
}

TEST_F(FileStreamTest, ReadWordSplitsOnWhitespaceAndCutsLongWords)
{
    writeText("w.cfg", "  one\r\n\ttwo\vthree\fverylongword x");
    CFileStream s;
    ASSERT_TRUE(s.openRead("w.cfg", true));
    char word[6];
    // The buffer's six bytes hold five characters and the NUL, which cuts verylongword to veryl;
    // the rest of that word is skipped, so the next read gives x.
    const char* expected[] = {"one", "two", "three", "veryl", "x"};
    for (const char* e : expected) {
        ASSERT_FALSE(s.atEnd());
        s.readWord(word, sizeof word);
        EXPECT_STREQ(word, e);
    }
    EXPECT_TRUE(s.atEnd());
    std::strcpy(word, "keep");
    s.readWord(word, sizeof word);
    EXPECT_STREQ(word, "keep");
}

TEST_F(FileStreamTest, OpenReadResolvesThroughTheLibraryTableButOpenWriteDoesNot)
{
    ASSERT_EQ(mkdir("data", 0755), 0);
    writeText("data/foo.VH", "in data");
    writeText("foo.VH", "in top");
    // The key vh matches the extension VH, so the lookup ignores case, and the copy in data wins
    // over the file of the same name in the top folder.
    addLibDir("vh", "data");
    CFileStream s;
    ASSERT_TRUE(s.openRead("foo.VH", true));
    char buf[8] = {};
    s.read(buf, 7);
    EXPECT_STREQ(buf, "in data");

    ASSERT_TRUE(s.openWrite("foo.VH", true));
    s.write("new", 3);
    s.close();
    EXPECT_EQ(readText("foo.VH"), "new");
    EXPECT_EQ(readText("data/foo.VH"), "in data");
}

TEST_F(FileStreamTest, InjectedWriteFaultShortensTheFileAndIsReported)
{
    // Three bytes get through: ab fits, and of cd just the c is written, so the failure shows at
    // the second write.
    fileStreamFailWritesAfterForTest(3);
    CFileStream s;
    ASSERT_TRUE(s.openWrite("f.bin", true));
    s.write("ab", 2);
    EXPECT_FALSE(s.writeFailed());
    s.write("cd", 2);
    EXPECT_TRUE(s.writeFailed());
    EXPECT_FALSE(s.sync());
    s.close();
    EXPECT_EQ(readText("f.bin"), "abc");
}

}  // namespace

// What a file gains after it was opened is not read: a file that another
// program keeps appending to ends where it ended at the open, for the
// plain reads, the words and the whole-rest read alike.
TEST_F(FileStreamTest, ReadsEndAtTheSizeTheFileHadWhenOpened)
{
    writeText("grow.cfg", "one two");
    CFileStream words;
    CFileStream bytes;
    CFileStream rest;
    ASSERT_TRUE(words.openRead("grow.cfg", true));
    ASSERT_TRUE(bytes.openRead("grow.cfg", true));
    ASSERT_TRUE(rest.openRead("grow.cfg", true));
    EXPECT_EQ(bytes.size(), 7u);
    // The three streams are already open with seven bytes each; the words added now must stay out
    // of their reach.
    writeText("grow.cfg", "one two three four");

    char word[16] = {};
    words.readWord(word, sizeof word);
    words.readWord(word, sizeof word);
    EXPECT_STREQ(word, "two");
    std::strcpy(word, "kept");
    words.readWord(word, sizeof word);
    EXPECT_STREQ(word, "kept");
    EXPECT_TRUE(words.atEnd());

    char buffer[32] = {};
    EXPECT_EQ(bytes.read(buffer, sizeof buffer), 7u);
    EXPECT_EQ(std::string(buffer), "one two");
    EXPECT_TRUE(bytes.atEnd());
    EXPECT_EQ(bytes.bytesLeft(), 0u);

    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    ASSERT_TRUE(rest.readRest(data, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), size), "one two");
}
