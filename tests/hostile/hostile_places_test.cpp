// Every file the readers, the tool and the editor take from outside, named
// as something that is no regular file: each is refused with the reason at
// once, and nothing waits. A driver that is cut short or no library at all
// stops start-up with the usual message instead of ending the process.
#include "editor/core/editor_options.h"
#include "editor/core/user_config.h"
#include "editor/interop/png_rows.h"
#include "editor/interop/tmx_import.h"
#include "editor/map/map.h"
#include "editor/tileset/tileset.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/library.h"
#include "platform/winsys/window.h"
#include "platform/winsys/window_class.h"
#include "tests/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <ostream>
#include <vector>

namespace editor_test {
namespace {

namespace automation = winsys::automation;
using testing_support::readBytes;
using testing_support::readText;
using testing_support::ScratchDir;
using testing_support::writeBytes;
using testing_support::writeText;

// A refusal is immediate; a step that takes longer than this is waiting on
// the place, and the watchdog ends the program with its name.
constexpr auto kDeadline = std::chrono::seconds(1);

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::milliseconds limit) : what_(std::move(what))
    {
        thread_ = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                std::fprintf(stderr, "hung: %s did not return within %lld ms\n", what_.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

template <typename F>
auto withinDeadline(const std::string& what, F&& step)
{
    Watchdog watchdog(what, std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));
    return step();
}

enum class Place { kFifo, kZeroDevice, kDirectory, kSymlinkLoop, kSocket };

struct PlaceCase {
    const char* name;
    Place place;
    const char* reason;  // what the refusal says
};

// The case's name in test output, in place of its bytes.
void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

const PlaceCase kPlaces[] = {
    {"Fifo", Place::kFifo, "is not a regular file (it is a named pipe)"},
    {"DevZero", Place::kZeroDevice, "is not a regular file (it is a character device)"},
    {"Directory", Place::kDirectory, "is not a regular file (it is a directory)"},
    {"SymlinkLoop", Place::kSymlinkLoop, "too many levels of symbolic links"},
    {"Socket", Place::kSocket, "is not a regular file (it is a socket)"},
};

void makePlace(Place place, const std::string& path)
{
    switch (place) {
    case Place::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; break;
    case Place::kZeroDevice: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path; break;
    case Place::kDirectory: ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; break;
    case Place::kSymlinkLoop: ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0) << path; break;
    case Place::kSocket: {
        // The name stays a socket after the descriptor is closed.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        close(fd);
        break;
    }
    }
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The document readers, the configuration, the driver and the interchange
// inputs, each named as every kind of place.
TEST(HostilePlaces, EveryReaderRefusesEveryPlaceAtOnce)
{
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        makePlace(c.place, "place");
        auto map = std::make_unique<CMap>();
        EXPECT_FALSE(withinDeadline(std::string("map ") + c.name, [&] { return map->load("place"); }));
        EXPECT_PRED2(contains, map->lastError(), c.reason);

        auto tileset = std::make_unique<CTileset>();
        EXPECT_FALSE(withinDeadline(std::string("tileset ") + c.name, [&] { return tileset->load("place"); }));
        EXPECT_PRED2(contains, tileset->lastError(), c.reason);

        UserConfig config;
        EXPECT_FALSE(withinDeadline(std::string("user.cfg ") + c.name,
                                    [&] { return readUserConfig(config, nullptr, "place"); }));
        EditorOptions options;
        EXPECT_FALSE(withinDeadline(std::string("options ") + c.name,
                                    [&] { return readEditorOptions(options, "place"); }));

        EXPECT_EQ(withinDeadline(std::string("driver ") + c.name, [] { return winsys::loadLibrary("place"); }),
                  nullptr);
        EXPECT_PRED2(contains, winsys::libraryError(), c.reason);

        RgbaImage image;
        std::string why;
        EXPECT_FALSE(withinDeadline(std::string("PNG ") + c.name, [&] { return readPngFile("place", image, why); }));
        EXPECT_PRED2(contains, why, c.reason);

        InteropError error;
        EXPECT_FALSE(withinDeadline(std::string("TMX ") + c.name,
                                    [&] { return importTmx("place", "t.tix", *map, *tileset, error); }));
        EXPECT_PRED2(contains, error.reason, c.reason);
    }
}

// Runs the built tool with a watchdog of its own: a tool that waits is
// killed, and the run reports it.
struct ToolRun {
    int exitCode = -1;  // -1: killed by the watchdog or by a signal
    std::string err;
};

ToolRun runTool(const std::string& args)
{
    // More time than a refusal inside the program: starting a process that
    // loads Qt takes part of a second itself.
    const std::string command =
        std::string("timeout -s KILL 5 '") + TARNIX_TOOL + "' " + args + " >out.txt 2>err.txt </dev/null";
    const int status = std::system(command.c_str());
    ToolRun run;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 137 && WEXITSTATUS(status) != 124)
        run.exitCode = WEXITSTATUS(status);
    run.err = readText("err.txt");
    return run;
}

TEST(HostilePlaces, TheToolRefusesEveryPlaceAsEveryInput)
{
    const char* commands[] = {"map-info place", "tix-info place", "tix-import-png place out.tix --tile 16x16",
                              "map-import-tmx place out.map", "map-resave place out.map", "tix-resave place out.tix"};
    for (const PlaceCase& c : kPlaces) {
        ScratchDir scratch;
        makePlace(c.place, "place");
        for (const char* args : commands) {
            SCOPED_TRACE(std::string(c.name) + ": " + args);
            const ToolRun run = runTool(args);
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_PRED2(contains, run.err, c.reason);
            EXPECT_FALSE(testing_support::fileExists("out.map") || testing_support::fileExists("out.tix"));
        }
    }
}

// The running editor: a map or a tileset at such a place is reported with
// the reason and the open map stays; user.cfg at such a place is passed
// over; a driver at such a place stops start-up with the usual message.
class HostileEditorPlace : public EditorTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(HostileEditorPlace, MapAndTilesetAreRefusedWithTheReasonAndTheOpenMapStays)
{
    installDriver();
    ASSERT_TRUE(start());
    makePlace(GetParam().place, "place");
    auto named = std::make_unique<CMap>();
    named->resize(30, 10);
    named->setTilesetName("place");
    ASSERT_TRUE(named->save("named.map"));

    for (const char* mapName : {"place", "named.map"}) {
        SCOPED_TRACE(mapName);
        const size_t boxes = automation::messageBoxes().size();
        EXPECT_FALSE(withinDeadline(mapName, [&] { return editor->loadMapNamed(mapName); }));
        ASSERT_EQ(automation::messageBoxes().size(), boxes + 1);
        const std::string told = automation::messageBoxes().back().text;
        EXPECT_PRED2(contains, told, std::string(mapName == std::string("place") ? "map place" : "tileset place"));
        EXPECT_PRED2(contains, told, GetParam().reason);
        EXPECT_EQ(editor->map.width(), 100);
    }
    // The map given on the command line goes the same way.
    const size_t boxes = automation::messageBoxes().size();
    EXPECT_FALSE(withinDeadline("command line", [&] { return editor->openMapFile("place"); }));
    EXPECT_EQ(automation::messageBoxes().size(), boxes + 1);
}

TEST_P(HostileEditorPlace, UserCfgThereIsPassedOver)
{
    installDriver();
    makePlace(GetParam().place, "user.cfg");
    EXPECT_TRUE(withinDeadline("start-up", [&] { return start(); }));
    EXPECT_TRUE(automation::messageBoxes().empty());
}

TEST_P(HostileEditorPlace, DriverThereStopsStartUpWithTheUsualMessage)
{
    makePlace(GetParam().place, "driver.so");
    writeText("user.cfg", "graphdriver driver.so\n");
    EXPECT_EQ(withinDeadline("start-up", [&] { return editor->run(winsys::currentInstance(), winsys::SW_SHOW); }),
              0);
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(automation::messageBoxes()[0].text, "Failed to load the graphics driver");
}

INSTANTIATE_TEST_SUITE_P(Places, HostileEditorPlace, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// The built driver's bytes, changed one way or another.
std::vector<uint8_t> driverBytes()
{
    return readBytes(BLITDRV_PATH);
}

ElfW(Ehdr)& headerOf(std::vector<uint8_t>& bytes)
{
    return *reinterpret_cast<ElfW(Ehdr)*>(bytes.data());
}

struct DriverCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    bool loadable;
};

TEST(DriverFile, OnlyAWholeSharedObjectOfThisMachineIsHandedToTheLoader)
{
    const std::vector<DriverCase> cases = {
        {"as built", [](std::vector<uint8_t>&) {}, true},
        {"cut to 12 KiB", [](std::vector<uint8_t>& b) { b.resize(12 * 1024); }, false},
        {"cut inside its header", [](std::vector<uint8_t>& b) { b.resize(20); }, false},
        {"a text file", [](std::vector<uint8_t>& b) { b.assign({'n', 'o', ' ', 'E', 'L', 'F', '\n'}); }, false},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, false},
        {"the other class",
         [](std::vector<uint8_t>& b) { b[EI_CLASS] = b[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; }, false},
        {"the other byte order",
         [](std::vector<uint8_t>& b) { b[EI_DATA] = b[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB; }, false},
        {"another machine",
         [](std::vector<uint8_t>& b) { headerOf(b).e_machine = headerOf(b).e_machine == EM_386 ? EM_ARM : EM_386; },
         false},
        {"program headers past the end",
         [](std::vector<uint8_t>& b) { headerOf(b).e_phoff = b.size() - sizeof(ElfW(Phdr)); }, false},
        {"a segment past the end",
         [](std::vector<uint8_t>& b) {
             auto* table = reinterpret_cast<ElfW(Phdr)*>(b.data() + headerOf(b).e_phoff);
             table[headerOf(b).e_phnum - 1].p_filesz = b.size();
             table[headerOf(b).e_phnum - 1].p_offset = 1;
         },
         false},
    };
    ScratchDir scratch;
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = driverBytes();
        ASSERT_GT(bytes.size(), 12u * 1024);
        c.change(bytes);
        writeBytes("driver.so", bytes);
        const int fd = open("driver.so", O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(winsys::isLoadableLibraryFile(fd, bytes.size()), c.loadable);
        close(fd);
    }
}

// Start-up with a driver cut short (which the loader would map and then
// fault on) or with a file that is no library: the usual message, and run
// returns 0 as after any failed start-up.
class BrokenDriver : public EditorTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BrokenDriver, StartUpReportsItAndRunReturnsZero)
{
    std::filesystem::create_directories("SYS");
    std::vector<uint8_t> bytes = driverBytes();
    if (std::string(GetParam()) == "cut")
        bytes.resize(12 * 1024);
    else
        bytes.assign(4096, 'x');
    writeBytes("SYS/BLITDRV.DLL", bytes);
    EXPECT_EQ(editor->run(winsys::currentInstance(), winsys::SW_SHOW), 0);
    EXPECT_EQ(editor->hwndMain, nullptr);
    ASSERT_EQ(automation::messageBoxes().size(), 1u);
    EXPECT_EQ(automation::messageBoxes()[0].text, "Failed to load the graphics driver");
    bool logged = false;
    for (const std::string& line : logBody("tarnix.log"))
        logged = logged || contains(line, "cut short");
    EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(Drivers, BrokenDriver, ::testing::Values("cut", "text"));

}  // namespace
}  // namespace editor_test
