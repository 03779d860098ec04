// The desktop's file types for maps and tilesets, read by Qt's copy of the
// shared-mime-info rules from the package file we install: maps are known
// by their signature whatever their name, tilesets by their name or, in the
// current version, by their first bytes.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef TARNIX_MIME_XML
#error "TARNIX_MIME_XML names the shared-mime-info file"
#endif

namespace {

using testing_support::writeBytes;

struct TypeCase {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* type;   // expected, or "" for neither of ours
};

void PrintTo(const TypeCase& c, std::ostream* out)
{
    *out << c.file;
}

std::vector<uint8_t> mapHead(uint8_t fifth)
{
    std::vector<uint8_t> bytes = {0x4D, 0x41, 0x50, 0xF9, fifth, 0x00};
    bytes.resize(205, 0);
    return bytes;
}

std::vector<uint8_t> tixHead(uint8_t version, uint8_t depth)
{
    std::vector<uint8_t> bytes = {version, 0x00, depth, 16, 0, 16, 0, 1, 0, 0, 0};
    bytes.resize(80, 0x5A);
    return bytes;
}

// The mime folder lives for the whole program: Qt reads it once.
class MimeTypes : public ::testing::TestWithParam<TypeCase> {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::filesystem::temp_directory_path() / ("tarnix-mime-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "mime" / "packages");
        std::filesystem::copy_file(TARNIX_MIME_XML, folder_ / "mime" / "packages" / "tarnix.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        setenv("XDG_DATA_DIRS", folder_.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    static std::filesystem::path folder_;
};

std::filesystem::path MimeTypes::folder_;

TEST_P(MimeTypes, AreRecognised)
{
    const TypeCase& c = GetParam();
    testing_support::ScratchDir dir;
    writeBytes(c.file, c.bytes);
    const QMimeDatabase database;
    const std::string found = database.mimeTypeForFile(QString::fromStdString(dir.file(c.file))).name().toStdString();
    if (c.type[0] != '\0')
        EXPECT_EQ(found, c.type);
    else
        EXPECT_EQ(found.find("zenthar"), std::string::npos) << found;
}

constexpr const char* kMap = "application/x-zenthar-map";
constexpr const char* kTix = "application/x-zenthar-tileset";

INSTANTIATE_TEST_SUITE_P(
    Files, MimeTypes,
    ::testing::Values(TypeCase{"level.map", mapHead(0x35), kMap},
                      // The signature alone tells a map, whatever its name.
                      TypeCase{"level_without_extension", mapHead(0x35), kMap},
                      TypeCase{"level.dat", mapHead(0x35), kMap},
                      // One byte off is no map.
                      TypeCase{"almost_a_map", mapHead(0x36), ""},
                      TypeCase{"tiles.tix", tixHead(3, 0x10), kTix},
                      TypeCase{"tiles_v6_palette", tixHead(6, 1), kTix},
                      TypeCase{"tiles_v6_rgba", tixHead(6, 4), kTix},
                      TypeCase{"tiles_v6_bad_depth", tixHead(6, 2), ""}),
    [](const ::testing::TestParamInfo<TypeCase>& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (c == '.')
                c = '_';
        return name;
    });

}  // namespace
