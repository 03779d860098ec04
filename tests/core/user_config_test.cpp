/*
 * Feeds short configuration texts to the reader and compares the resulting fields. The text is
 * taken as a run of words, not as lines: a key takes the words it needs after it, and an unknown
 * word ends the reading with the values so far kept. The libdir key writes to the program-wide
 * folder table, which is why the fixture resets that table around each test.
 */
#include "editor/core/lib_dirs.h"
#include "editor/core/user_config.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

using namespace testing_support;

namespace {

class UserConfigTest : public ::testing::Test {
protected:
    void SetUp() override { libDirsResetForTest(); }
    void TearDown() override { libDirsResetForTest(); }

    UserConfig read(const std::string& text)
    {
        writeText("user.cfg", text);
        UserConfig c;
        EXPECT_TRUE(readUserConfig(c, nullptr, "user.cfg"));
        return c;
    }
    ScratchDir dir;
};

// Numbers and switches are compared with a fresh UserConfig and so follow its defaults, but the
// two driver names are spelled out and must be changed here along with them.
void expectDefaults(const UserConfig& c)
{
    const UserConfig d;
    EXPECT_EQ(c.vidWidth, d.vidWidth);
    EXPECT_EQ(c.vidHeight, d.vidHeight);
    EXPECT_EQ(c.bitDepth, d.bitDepth);
    EXPECT_EQ(c.fullScreen, d.fullScreen);
    EXPECT_EQ(c.soundOn, d.soundOn);
    EXPECT_STREQ(c.graphDriver, "SYS\\BLITDRV.DLL");
    EXPECT_STREQ(c.soundDriver, "SYS\\SONADRV.DLL");
    EXPECT_EQ(c.frameSkip, d.frameSkip);
}

TEST_F(UserConfigTest, MissingFileKeepsDefaults)
{
    UserConfig c;
    EXPECT_FALSE(readUserConfig(c, nullptr, "user.cfg"));
    expectDefaults(c);
}

TEST_F(UserConfigTest, EveryKeyInAnyCaseAndSpacing)
{
    const UserConfig c = read(
        "GraphDriver   mydrv.dll\r\nSOUNDDRIVER\tsnd.dll\r\n"
        "vidMode 640 480 bitdepth 32\n\n window  frameskip 3 NoSound");
    EXPECT_STREQ(c.graphDriver, "mydrv.dll");
    EXPECT_STREQ(c.soundDriver, "snd.dll");
    EXPECT_EQ(c.vidWidth, 640);
    EXPECT_EQ(c.vidHeight, 480);
    EXPECT_EQ(c.bitDepth, 32);
    EXPECT_FALSE(c.fullScreen);
    EXPECT_EQ(c.frameSkip, 3);
    EXPECT_FALSE(c.soundOn);
}

TEST_F(UserConfigTest, RangeRules)
{
    struct Case {
        const char* text;
        int32_t width, height, depth, skip;
    };
    // Sizes and the frame skip are raised to at least 1, so 0, -5 and "x7", which has no leading
    // digits, all give 1. "12abc" gives 12, and 99999999999 stops at the largest 32-bit value.
    // Depths 8 and 33 are refused and leave 16, while 15 and 24 are taken. Fields that a text does
    // not name are expected at 320, 240, 16 and 10.
    const Case cases[] = {
        {"vidmode 0 -5 bitdepth 8 frameskip 0", 1, 1, 16, 1},
        {"vidmode 12abc x7 bitdepth 15 frameskip -3", 12, 1, 15, 1},
        {"vidmode +800 99999999999 bitdepth 24", 800, 2147483647, 24, 10},
        {"bitdepth 16 bitdepth 33", 320, 240, 16, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const UserConfig got = read(c.text);
        EXPECT_EQ(got.vidWidth, c.width);
        EXPECT_EQ(got.vidHeight, c.height);
        EXPECT_EQ(got.bitDepth, c.depth);
        EXPECT_EQ(got.frameSkip, c.skip);
    }
}

TEST_F(UserConfigTest, UnknownWordStopsReading)
{
    // "#" starts no comment; it is an unknown word like any other. In the next text ";" does the
    // same: "window" before it has taken effect, "nosound" after it has not.
    expectDefaults(read("# graphdriver other.dll"));
    const UserConfig c = read("window ; nosound graphdriver x.dll");
    EXPECT_FALSE(c.fullScreen);
    EXPECT_TRUE(c.soundOn);
    EXPECT_STREQ(c.graphDriver, "SYS\\BLITDRV.DLL");
}

TEST_F(UserConfigTest, MissingArgumentAtTheEndKeepsTheDefault)
{
    for (const char* text : {"graphdriver", "graphdriver  \r\n", "vidmode 640", "frameskip"}) {
        SCOPED_TRACE(text);
        const UserConfig c = read(text);
        EXPECT_STREQ(c.graphDriver, "SYS\\BLITDRV.DLL");
        EXPECT_EQ(c.vidHeight, 240);
        EXPECT_EQ(c.frameSkip, 10);
    }
    // Arguments are stored one by one, so the width is set even though the height is missing and
    // stays at 240.
    EXPECT_EQ(read("vidmode 640").vidWidth, 640);
}

TEST_F(UserConfigTest, LongWordsAreCutToTheirField)
{
    const std::string path(400, 'p');
    // The 400 letters are cut to 254, and "window" after them is still read as a key.
    const UserConfig c = read("graphdriver " + path + " window");
    EXPECT_EQ(std::string(c.graphDriver), std::string(254, 'p'));
    EXPECT_FALSE(c.fullScreen);  // the rest of the long word is skipped, not read as a key
    // A key word longer than 255 characters is no key.
    expectDefaults(read(std::string(300, 'w') + " window"));
}

TEST_F(UserConfigTest, LibdirSetsTheFolderForVhFiles)
{
    // The second libdir replaces the folder of the first, so one entry is left.
    read("libdir data\nlibdir other\\");
    EXPECT_EQ(libDirCount(), 1u);
    EXPECT_EQ(resolveLibPath("foo.VH"), "other\\foo.VH");
}

TEST_F(UserConfigTest, ConfigNameItselfGoesThroughTheTable)
{
    // The table puts "cfgdir\\" before the name, while the file is made with a forward slash, so
    // opening it also relies on the backslash being taken as a folder separator.
    ASSERT_EQ(mkdir("cfgdir", 0755), 0);
    writeText("cfgdir/x.cfg", "window");
    addLibDir("cfg", "cfgdir");
    UserConfig c;
    EXPECT_TRUE(readUserConfig(c, nullptr, "x.cfg"));
    EXPECT_FALSE(c.fullScreen);
}

}  // namespace
