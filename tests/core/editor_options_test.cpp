/*
 * Writes editor options to a file and reads them into fresh or altered objects, to show what a
 * read changes and what it leaves alone. A missing file makes the read fail, while a file with
 * unusable lines still counts as read.
 */
#include "editor/core/editor_options.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ScratchDir;

void writeText(const std::string& name, const std::string& text)
{
    testing_support::writeBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(EditorOptions, WrittenOptionsReadBackAndBadLinesArePassedOver)
{
    ScratchDir dir;
    const std::string name = dir.file("options.cfg");
    EditorOptions options;
    EXPECT_FALSE(readEditorOptions(options, name.c_str()));   // no file: the defaults stay
    EXPECT_TRUE(options.keepTilePlaces);

    // The default is true, so only a stored false proves that the value came from the file.
    options.keepTilePlaces = false;
    ASSERT_TRUE(writeEditorOptions(options, name.c_str()));
    EditorOptions read;
    ASSERT_TRUE(readEditorOptions(read, name.c_str()));
    EXPECT_FALSE(read.keepTilePlaces);

    // Starting from false shows that neither a missing value nor 7 switches the option on. The
    // next file shows that an unknown line does not stop the reading.
    writeText(name, "colour blue\nkeeptileplaces\nkeeptileplaces 7\nunknown 1\n");
    EditorOptions odd;
    odd.keepTilePlaces = false;
    ASSERT_TRUE(readEditorOptions(odd, name.c_str()));
    EXPECT_FALSE(odd.keepTilePlaces);
    writeText(name, "unknown 3\nkeeptileplaces 1\n");
    ASSERT_TRUE(readEditorOptions(odd, name.c_str()));
    EXPECT_TRUE(odd.keepTilePlaces);
}

TEST(EditorOptions, AWriteIntoAMissingFolderFailsAndLeavesNothing)
{
    ScratchDir dir;
    const std::string name = dir.file("missing/options.cfg");
    EXPECT_FALSE(writeEditorOptions(EditorOptions{}, name.c_str()));
    EditorOptions options;
    EXPECT_FALSE(readEditorOptions(options, name.c_str()));
}

}  // namespace
