/*
 * Loads the sample shared library built beside the tests and calls one of its exports, then tries
 * names, files and handles that must be refused with a null result.
 */
#include "platform/winsys/library.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace winsys;

namespace {

std::string sampleLibrary()
{
    return std::string(WINSYS_SAMPLE_DIR) + "/SampleLib.so";
}

TEST(Library, LoadsByAMappedPathAndFindsExportsByName)
{
    testing_support::ScratchDir scratch;
    std::filesystem::create_directories("Sys");
    std::filesystem::copy_file(sampleLibrary(), "Sys/SampleLib.so");
    // The copy on disk is Sys/SampleLib.so, so this load needs the backslash turned and the case
    // of both folder and file matched.
    Library* library = loadLibrary("sys\\SAMPLELIB.so");
    ASSERT_NE(library, nullptr);
    auto answer = reinterpret_cast<int (*)()>(getProcAddress(library, "sampleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(getProcAddress(library, "gfxPaletteMorph"), nullptr);
    EXPECT_EQ(getProcAddress(library, nullptr), nullptr);
    freeLibrary(library);
}

TEST(Library, MissingOrBrokenFilesAreRefused)
{
    testing_support::ScratchDir scratch;
    // This file exists, so its load fails on content and not on a missing path.
    testing_support::writeText("notalib.so", "plain text");
    EXPECT_EQ(loadLibrary("SYS\\BLITDRV.DLL"), nullptr);
    EXPECT_EQ(loadLibrary("notalib.so"), nullptr);
    EXPECT_EQ(loadLibrary(""), nullptr);
    EXPECT_EQ(getProcAddress(nullptr, "x"), nullptr);
    freeLibrary(nullptr);
}

}  // namespace
