// The driver's life as the editor sees it: init, a second init, shutdown with
// live images, failures undone, the result-code lines, re-targeting and the
// presented region.
#include <elf.h>

#include <algorithm>
#include <cstring>

#include "platform/winsys/surface.h"
#include "platform/winsys/window.h"
#include "tests/gfxdriver/driver_fixture.h"

using namespace driver_test;
using display::testing::Call;
using Lines = std::vector<std::string>;

namespace {

// The complete log of a successful windowed init, in call order. Other tests insert at index 8 and
// use the size as an offset into the log, so a new entry here shifts what they check.
const Lines kWindowedInit = {
    "Directdrawcreate", "setcooperativelevel (windowed)", "createsurface", "createclipper", "sethwnd",
    "Setclipper", "making client fit", "Initing gamma stuff...", "creating screen image...",
    "polling hardware for pixel format", "gfxInit completed successfully",
};

// Takes the first list by value, so a constant such as kWindowedInit can be extended without being
// altered.
Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Names of the defined symbols in the library's dynamic symbol table.
std::vector<std::string> dynamicSymbols(const std::string& path)
{
    const std::vector<uint8_t> file = testing_support::readBytes(path);
    std::vector<std::string> names;
    // A file too short for an ELF header gives an empty list, which makes the comparison with the
    // expected names fail instead of reading past the buffer.
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        // The bytes are copied into a local header because a position in the byte vector need not
        // be aligned for the struct. The cast to size_t keeps the offset arithmetic in 64 bits.
        std::memcpy(&sh, file.data() + eh.e_shoff + size_t(i) * eh.e_shentsize, sizeof sh);
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings;
        // For a dynamic symbol section, sh_link is the index of the section that holds its
        // strings, so the names are found through that second header.
        std::memcpy(&strings, file.data() + eh.e_shoff + size_t(sh.sh_link) * eh.e_shentsize, sizeof strings);
        // Starts one entry in, because entry 0 of an ELF symbol table is the reserved null symbol.
        for (size_t off = sh.sh_entsize; off < sh.sh_size; off += sh.sh_entsize) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + off, sizeof sym);
            // An undefined section index marks a symbol the library imports, which is not one of
            // its exports.
            if (sym.st_shndx != SHN_UNDEF)
                names.emplace_back(reinterpret_cast<const char*>(file.data() + strings.sh_offset + sym.st_name));
        }
    }
    return names;
}

TEST(BlitdrvLibrary, ExportsExactlyTheTwentyNineNames)
{
    std::vector<std::string> got = dynamicSymbols(BLITDRV_PATH);
    std::vector<std::string> want(std::begin(kExportNames), std::end(kExportNames));
    // The order of a symbol table carries no meaning, so both lists are sorted. Comparing whole
    // vectors then reports a missing name, an extra one and a repeated one alike.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_P(DriverTest, WindowedInitLogsItsStepsAndFitsTheClient)
{
    EXPECT_EQ(api.gfxGetVersion(), 1);
    init();
    EXPECT_EQ(logLines(), kWindowedInit);
    winsys::Rect client;
    // The client area is read back from the window itself, which shows that the "making client
    // fit" step had its effect and was not merely logged.
    ASSERT_TRUE(winsys::getClientRect(window, client));
    EXPECT_EQ(client.width(), 600);
    EXPECT_EQ(client.height(), 450);
    const GfxImage screen = api.gfxGetScreenImage();
    EXPECT_EQ(api.gfxImageWidth(screen), 600);
    EXPECT_EQ(api.gfxImageHeight(screen), 450);
}

// Sizes at the int32 limit: the window grows as far as it can, the display
// refuses a screen image it cannot hold, and drawing onto the empty screen
// image does nothing; the driver shuts down and starts again as usual.
TEST_P(DriverTest, InitWithSizesAtTheLimitLeavesAnEmptyScreenImage)
{
    // One case has only the width at the limit, one only the height, and one has both at the
    // negative end. Init must succeed for the three of them.
    for (const auto& [w, h] : {std::pair{INT32_MAX, 450}, std::pair{600, INT32_MAX}, std::pair{INT32_MIN, INT32_MIN}}) {
        ASSERT_TRUE(api.gfxInit(window, w, h, bits(), false)) << w << " x " << h;
        const GfxImage screen = api.gfxGetScreenImage();
        EXPECT_EQ(api.gfxImageWidth(screen), 0);
        // The empty screen image refuses drawing by returning false; the rectangle and line here
        // would fit an image of ordinary size.
        EXPECT_FALSE(api.gfxRect(screen, 0, 0, 10, 10, 1, true));
        EXPECT_FALSE(api.gfxLine(screen, 0, 0, 10, 10, 1));
        api.gfxShowPage();
        // Needed inside the loop, because gfxInit refuses to run while the driver is already open.
        api.gfxShutdown();
    }
    init();
    EXPECT_EQ(api.gfxImageWidth(api.gfxGetScreenImage()), 600);
}

TEST_P(DriverTest, WithoutGammaInitSaysSoAndMorphReturnsFalse)
{
    // Set before init, since init is where the driver finds out about gamma and writes the line
    // expected below.
    display::testing::setGammaAvailable(false);
    init();
    Lines expected = kWindowedInit;
    // Index 8 is "creating screen image...", so the failure line lands right after "Initing gamma
    // stuff..." and init still goes on to complete.
    expected.insert(expected.begin() + 8, "gfxInit: gamma init stuff failed!! :o");
    EXPECT_EQ(logLines(), expected);
    EXPECT_FALSE(api.gfxPaletteMorph(128, 128, 128));
    display::GammaRamp ramp;
    // False here means that the refused morph handed no ramp to the display.
    EXPECT_FALSE(display::testing::lastGammaRamp(ramp));
}

TEST_P(DriverTest, PaletteMorphHandsTheScaledRampToTheDisplay)
{
    init();
    EXPECT_TRUE(api.gfxPaletteMorph(128, 128, 128));
    display::GammaRamp ramp;
    ASSERT_TRUE(display::testing::lastGammaRamp(ramp));
    // An entry is its index times the factor: 255 * 128 = 32640 for the last one, and 1 * 128 =
    // 128 for entry 1.
    EXPECT_EQ(ramp.red[255], 32640);
    EXPECT_EQ(ramp.green[1], 128);
    EXPECT_TRUE(api.gfxPaletteMorph(256, 64, 300));
    ASSERT_TRUE(display::testing::lastGammaRamp(ramp));
    // A factor of 256 gives 255 * 256 = 65280, and 64 gives 255 * 64 = 16320. With 300 the product
    // 76500 no longer fits 16 bits and leaves 76500 - 65536 = 10964.
    EXPECT_EQ(ramp.red[255], 65280);
    EXPECT_EQ(ramp.green[255], 16320);
    EXPECT_EQ(ramp.blue[255], (255 * 300) & 0xFFFF);  // wraps in the upper entries
}

TEST_P(DriverTest, SecondInitIsRefusedAndLeavesTheDisplayAlone)
{
    init();
    const GfxImage screen = api.gfxGetScreenImage();
    // The size differs from the first init, so a screen image rebuilt by mistake would show up in
    // the width check below.
    EXPECT_FALSE(api.gfxInit(window, 320, 200, 16, false));
    EXPECT_EQ(logLines(), concat(kWindowedInit, {"Wtf?!?!", "dasdafljsdhlfjsd"}));
    EXPECT_EQ(api.gfxGetScreenImage(), screen);
    EXPECT_EQ(api.gfxImageWidth(screen), 600);
}

// Lines logged since the last call.
Lines linesSince(size_t& mark)
{
    const Lines all = logLines();
    // The mark is clamped to the log's length, so a log that has become shorter gives an empty
    // result instead of an iterator past the end.
    Lines out(all.begin() + std::min(mark, all.size()), all.end());
    mark = all.size();
    return out;
}

TEST_P(DriverTest, ShutdownCountsLiveImagesAndOnlyLogsWhenClosed)
{
    // The lines are those of two shutdowns in a row. The second one finds the driver closed and
    // writes just its opening line, without counting images again.
    struct Case {
        int live;
        Lines lines;
    };
    const Case cases[] = {
        {0, {"gfxShutdown...", "gfxShutdown..."}},
        {1, {"gfxShutdown...", "gfxShutdown:: 1 image unaccounted for!!!", "gfxShutdown..."}},
        {2, {"gfxShutdown...", "gfxShutdown:: 2 images unaccounted for!!!", "gfxShutdown..."}},
    };
    size_t mark = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(api.gfxInit(window, 600, 450, 16, false));
        std::vector<GfxImage> images;
        for (int i = 0; i < c.live; ++i)
            images.push_back(api.gfxCreateImage(8, 8));
        // An image that was freed must not appear in the count, and freeing handle 0 is accepted
        // as a success that changes nothing.
        EXPECT_TRUE(api.gfxFreeImage(api.gfxCreateImage(4, 4)));
        EXPECT_TRUE(api.gfxFreeImage(0));
        // Called for its effect on the mark: it discards the init lines so that the next call
        // returns what the two shutdowns wrote.
        linesSince(mark);
        api.gfxShutdown();
        api.gfxShutdown();
        EXPECT_EQ(linesSince(mark), c.lines) << c.live;
        // Handles from before the shutdown act as none.
        for (GfxImage image : images) {
            EXPECT_EQ(api.gfxImageWidth(image), 0);
            // Freeing a stale handle returns true, as freeing 0 does, so a caller may release its
            // images after the driver has gone.
            EXPECT_TRUE(api.gfxFreeImage(image));
        }
    }
}

TEST_P(DriverTest, FailingStepIsLoggedAndUndoneSoTheNextInitStartsOver)
{
    struct Case {
        Call call;
        display::Result code;
        Lines lines;
    };
    // The lines end at the step that failed, which shows how far init got. DirectDrawCreate is the
    // exception: its failure writes no "DDerr" line, just the step's own name.
    const Case cases[] = {
        {Call::SetCooperativeLevel, display::DDERR_INVALIDPARAMS,
         {"Directdrawcreate", "setcooperativelevel (windowed)", "DDerr: INVALIDPARAMS"}},
        {Call::CreateSurface, display::DDERR_NOBLTHW,
         {"Directdrawcreate", "setcooperativelevel (windowed)", "createsurface", "DDerr: NOBLTHW"}},
        {Call::CreateClipper, display::DDERR_GENERIC,
         {"Directdrawcreate", "setcooperativelevel (windowed)", "createsurface", "createclipper", "DDerr: GENERIC"}},
        {Call::SetClipper, display::DDERR_INVALIDCLIPLIST,
         {"Directdrawcreate", "setcooperativelevel (windowed)", "createsurface", "createclipper", "sethwnd",
          "Setclipper", "DDerr: INVALIDCLIPLIST"}},
        {Call::DirectDrawCreate, display::DDERR_GENERIC, {"Directdrawcreate"}},
    };
    size_t mark = 0;
    bool first = true;
    for (const Case& c : cases) {
        // A failure is spent by the init it was armed for. The CreateSurface case relies on this,
        // as its log has to get past the cooperative level call that failed one round earlier.
        display::testing::failCall(c.call, c.code);
        EXPECT_FALSE(api.gfxInit(window, 600, 450, 16, false));
        // Every gfxInit after the first of the run finds the log started.
        EXPECT_EQ(linesSince(mark), first ? c.lines : concat({"Wtf?!?!"}, c.lines));
        first = false;
        // Surfaces and objects made before the failing step must have been released. The
        // SetClipper case, for example, fails after a surface and a clipper were created.
        EXPECT_EQ(display::testing::liveSurfaces(), 0);
        EXPECT_EQ(display::testing::liveObjects(), 0);
        EXPECT_EQ(api.gfxGetScreenImage(), 0u);
    }
    init();
    EXPECT_EQ(linesSince(mark), concat({"Wtf?!?!"}, kWindowedInit));
}

TEST_P(DriverTest, EveryResultCodeHasItsLine)
{
    init();
    // The last entry is a code without a name of its own and checks the fallback line.
    const std::pair<display::Result, const char*> cases[] = {
        {display::DDERR_UNSUPPORTED, "DDerr: UNSUPPORTED"},
        {display::DDERR_GENERIC, "DDerr: GENERIC"},
        {display::DDERR_INVALIDPARAMS, "DDerr: INVALIDPARAMS"},
        {display::DDERR_INVALIDCLIPLIST, "DDerr: INVALIDCLIPLIST"},
        {display::DDERR_INVALIDOBJECT, "DDerr: INVALIDOBJECT"},
        {display::DDERR_INVALIDRECT, "DDerr: INVALIDRECT"},
        {display::DDERR_NOALPHAHW, "DDerr: NOALPHAHW"},
        {display::DDERR_SURFACEBUSY, "DDerr: SURFACEBUSY"},
        {display::DDERR_SURFACELOST, "DDerr: SURFACELOST"},
        {display::DDERR_WASSTILLDRAWING, "DDerr: WASSTILLDRAWING"},
        {display::DDERR_NOBLTHW, "DDerr: NOBLTHW"},
        {display::code(0x88760001u), "DDerr: Unknown DirectDraw Error"},
    };
    // The numeric values are pinned as well, so that the constants stay equal to the HRESULTs of
    // DirectDraw.
    EXPECT_EQ(uint32_t(display::DDERR_SURFACELOST), 0x887601C2u);
    EXPECT_EQ(uint32_t(display::DDERR_INVALIDPARAMS), 0x80070057u);
    for (const auto& [code, line] : cases) {
        display::testing::failCall(Call::SetHWnd, code);
        // gfxSetWnd returns true even though the display call fails, so the log is where the
        // failure can be seen.
        EXPECT_TRUE(api.gfxSetWnd(window));
        const Lines lines = logLines();
        ASSERT_GE(lines.size(), 2u);
        // Two lines are written per failure, first the function's own message and then the text of
        // the code.
        EXPECT_EQ(lines[lines.size() - 2], "gfxsetwnd failed");
        EXPECT_EQ(lines.back(), line);
    }
    // A call that succeeds writes nothing.
    const size_t count = logLines().size();
    EXPECT_TRUE(api.gfxSetWnd(window));
    EXPECT_EQ(logLines().size(), count);
}

TEST_P(DriverTest, CallsBeforeInitAreHarmless)
{
    EXPECT_EQ(api.gfxCreateImage(4, 4), 0u);
    EXPECT_EQ(api.gfxGetScreenImage(), 0u);
    EXPECT_FALSE(api.gfxShowPage());
    EXPECT_FALSE(api.gfxBlitImage(1, 0, 0, true));
    EXPECT_FALSE(api.gfxSwitchResolution(100, 100));
    EXPECT_FALSE(api.gfxSwitchToFullScreen());
    // This call answers true without an open driver, unlike the drawing and switching calls around
    // it.
    EXPECT_TRUE(api.gfxSetWnd(window));
    EXPECT_FALSE(api.gfxPaletteMorph(1, 1, 1));
    EXPECT_EQ(api.gfxImageWidth(12345), 0);
    api.gfxShutdown();
    // The log file comes into being with gfxInit, so neither these calls nor a shutdown without an
    // init may create it.
    EXPECT_FALSE(testing_support::fileExists("blitdrv.log"));
}

TEST_P(DriverTest, SetWndGrowsTheScreenImageButNeverShrinksIt)
{
    init();
    const GfxImage screen = api.gfxGetScreenImage();
    // Fills the screen image with a non-zero value, without which the zeros read back after the
    // growth would prove nothing.
    clearScreen(0x1F);
    winsys::Hwnd small = makeWindow(200, 150);
    EXPECT_TRUE(api.gfxSetWnd(small));
    EXPECT_EQ(api.gfxImageWidth(screen), 600);
    EXPECT_EQ(api.gfxImageHeight(screen), 450);

    winsys::Hwnd wide = makeWindow(1000, 300);
    winsys::Rect client;
    ASSERT_TRUE(winsys::getClientRect(wide, client));
    // The window's real client width is measured and must exceed 600, or the growth checked next
    // would not be exercised.
    ASSERT_GT(client.width(), 600);
    EXPECT_TRUE(api.gfxSetWnd(wide));
    EXPECT_EQ(api.gfxImageWidth(screen), client.width());
    // Width and height grow independently: 300 rows are fewer than the 450 already there, so the
    // height stays. The handle taken before the growth remains valid.
    EXPECT_EQ(api.gfxImageHeight(screen), 450);
    // The grown image is cleared: presenting it shows zeros.
    api.gfxClipWnd(0, 0, client.width(), client.height());
    EXPECT_TRUE(api.gfxShowPage());
    EXPECT_EQ(clientPixels(wide, 0, 0, 4, 1), (std::vector<uint32_t>(4, 0)));
    // Points the driver back at the fixture's window before the two temporary windows are closed.
    EXPECT_TRUE(api.gfxSetWnd(window));
    closeWindow(small);
    closeWindow(wide);
}

TEST_P(DriverTest, ShowPagePresentsTheClipRegionAtItsPlace)
{
    init();
    // A screen image whose every pixel tells its position.
    const GfxImage screen = api.gfxGetScreenImage();
    // Fifteen bands of 30 rows, with blue from 8 to 120. Steps of 8 stay distinct even where a
    // channel keeps just five bits.
    for (int y = 0; y < 450; y += 30)
        api.gfxRect(screen, 0, y, 600, y + 30, api.gfxPackPixel(0, 0, 8 * (1 + y / 30), 255), true);
    api.gfxRect(screen, 599, 0, 600, 450, api.gfxPackPixel(255, 0, 0, 255), true);

    // Right after init the clip is (0, 0, 599, 449): the last column and row
    // are not presented.
    std::vector<uint32_t> before = clientPixels(window, 598, 448, 2, 2);
    EXPECT_TRUE(api.gfxShowPage());
    std::vector<uint32_t> after = clientPixels(window, 598, 448, 2, 2);
    // Row 448 belongs to the band starting at 420, whose blue is 8 * (1 + 14) = 120. Indices 1 and
    // 3 are the two pixels of column 599, which must keep their earlier value although the screen
    // image is red there.
    EXPECT_EQ(after[0], uint32_t(api.gfxPackPixel(0, 0, 8 * 15, 255)));
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[3], before[3]);

    clearScreen(0);
    api.gfxRect(screen, 0, 0, 600, 450, api.gfxPackPixel(255, 255, 0, 255), true);
    api.gfxRect(screen, 0, 0, 600, 1, api.gfxPackPixel(0, 255, 0, 255), true);
    winsys::SurfaceLock lk;
    ASSERT_TRUE(winsys::lockClientSurface(window, lk));
    // Clears the window's own pixels directly, row padding included, so that rows outside the clip
    // region read as 0 afterwards.
    std::memset(lk.pixels, 0, size_t(lk.pitch) * size_t(lk.height));
    winsys::unlockClientSurface(window, nullptr);
    // Right and bottom are exclusive, so the region covers rows 30 to 419. The copy starts at the
    // top of the screen image, which puts its green first row at client row 30.
    EXPECT_TRUE(api.gfxClipWnd(0, 30, 600, 420));
    EXPECT_TRUE(api.gfxShowPage());
    const uint32_t green = uint32_t(api.gfxPackPixel(0, 255, 0, 255));
    const uint32_t yellow = uint32_t(api.gfxPackPixel(255, 255, 0, 255));
    // Screen row 0 lands on client row 30; 390 rows are presented.
    EXPECT_EQ(clientPixels(window, 0, 29, 1, 1)[0], 0u);
    EXPECT_EQ(clientPixels(window, 0, 30, 600, 1), std::vector<uint32_t>(600, green));
    EXPECT_EQ(clientPixels(window, 599, 419, 1, 1)[0], yellow);
    EXPECT_EQ(clientPixels(window, 0, 420, 1, 1)[0], 0u);
}

TEST_P(DriverTest, ShowPageWithARegionBeyondTheScreenImageLogsTheRectangles)
{
    init();
    // The region is 700 - 10 = 690 wide and 30 - 20 = 10 high, while the screen image has 600
    // columns, so the source rectangle is too wide.
    api.gfxClipWnd(10, 20, 700, 30);
    EXPECT_FALSE(api.gfxShowPage());
    const Lines lines = logLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
              (Lines{"srcrect: 0,0  690,10", "maincliprect: 10,20  700,30", "destrect:" + [&] {
                         winsys::Point o;
                         // The destination is logged in screen coordinates, so the expected text
                         // adds the position of the client origin to the clip region.
                         winsys::clientToScreen(window, o);
                         return std::to_string(10 + o.x) + "," + std::to_string(20 + o.y) + "  " +
                                std::to_string(700 + o.x) + "," + std::to_string(30 + o.y);
                     }(),
                     "DDerr: INVALIDRECT"}));
}

TEST_P(DriverTest, SwitchResolutionReplacesTheScreenImageInWindowedModeOnly)
{
    init();
    const GfxImage old = api.gfxGetScreenImage();
    EXPECT_TRUE(api.gfxSwitchResolution(320, 240));
    const GfxImage now = api.gfxGetScreenImage();
    EXPECT_EQ(api.gfxImageWidth(now), 320);
    EXPECT_EQ(api.gfxImageHeight(now), 240);
    EXPECT_EQ(api.gfxImageWidth(old), 0);  // stale
    const GfxImage tile = upload(std::vector<uint32_t>(4, 0xFFFFFFFF), 2, 2);
    EXPECT_TRUE(api.gfxBlitImage(tile, 0, 0, false));  // renderDest followed
    // Already in windowed mode, so this switch answers false, whereas asking twice for full screen
    // below answers true both times.
    EXPECT_FALSE(api.gfxSwitchToWindowed());

    EXPECT_TRUE(api.gfxSwitchToFullScreen());
    EXPECT_TRUE(api.gfxSwitchToFullScreen());
    const GfxImage full = api.gfxGetScreenImage();
    // The full-screen image is back at the 600 columns given to init, not the 320 chosen by
    // gfxSwitchResolution.
    EXPECT_EQ(api.gfxImageWidth(full), 600);
    EXPECT_FALSE(api.gfxSwitchResolution(100, 100));
    EXPECT_EQ(api.gfxGetScreenImage(), full);
    EXPECT_TRUE(api.gfxShowPage());
    api.gfxFreeImage(tile);
}

TEST_P(DriverTest, FullScreenInitFlipsTheComposedFrameIntoTheWindow)
{
    ASSERT_TRUE(api.gfxInit(window, 320, 200, bits(), true));
    // Compared with the windowed log there is a display mode and an attached surface, but no
    // clipper and no fitting of the client.
    EXPECT_EQ(logLines(), (Lines{"Directdrawcreate", "setcooperativelevel", "setdisplaymode", "createsurface",
                                 "getattachedsurface", "Initing gamma stuff...", "creating screen image...",
                                 "polling hardware for pixel format", "gfxInit completed successfully"}));
    const GfxImage screen = api.gfxGetScreenImage();
    const int32_t colour = api.gfxPackPixel(0, 255, 0, 255);
    api.gfxRect(screen, 0, 0, 320, 200, colour, true);
    EXPECT_TRUE(api.gfxShowPage());
    EXPECT_EQ(clientPixels(window, 0, 0, 3, 1), std::vector<uint32_t>(3, uint32_t(colour)));
    // Drawing straight onto the full-screen primary shows at once.
    const GfxImage tile = api.gfxCreateImage(2, 2);
    const std::vector<uint32_t> white(4, 0xFFFFFFFF);
    api.gfxCopyPixelData(tile, white.data(), 2, 2);
    EXPECT_TRUE(api.gfxDirectBlitImage(tile, 10, 10, 2, 2, false));
    EXPECT_TRUE(api.gfxDirectBlitImage(tile, 20, 10, 2, 2, true));
    // The two direct blits differ in their last argument, and both must show white without a
    // gfxShowPage in between. The second is read at its far corner: 20 + 1, 10 + 1.
    EXPECT_EQ(clientPixels(window, 10, 10, 1, 1)[0], uint32_t(api.gfxPackPixel(255, 255, 255, 255)));
    EXPECT_EQ(clientPixels(window, 21, 11, 1, 1)[0], uint32_t(api.gfxPackPixel(255, 255, 255, 255)));
    api.gfxFreeImage(tile);
    // Fails the flip itself, so the page is refused with a message of its own followed by the text
    // of the code.
    display::testing::failCall(Call::Flip, display::DDERR_SURFACELOST);
    EXPECT_FALSE(api.gfxShowPage());
    const Lines lines = logLines();
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"fullscreen showpage flip error", "DDerr: SURFACELOST"}));
    api.gfxShutdown();
    EXPECT_EQ(logLines().back(), "restoring gfx mode...");
}

TEST_P(DriverTest, FullScreenAtDepthsTheDisplayLacksFailsCleanly)
{
    // 8- and 24-bit modes are not offered.
    EXPECT_FALSE(api.gfxInit(window, 320, 200, 24, true));
    // The log ends at the display mode, so no surface was created, and the object made in the
    // first step must have been released again.
    EXPECT_EQ(logLines(), (Lines{"Directdrawcreate", "setcooperativelevel", "setdisplaymode", "DDerr: UNSUPPORTED"}));
    EXPECT_EQ(display::testing::liveSurfaces(), 0);
    EXPECT_EQ(display::testing::liveObjects(), 0);
}

TEST_P(DriverTest, FailedSwitchToFullScreenShutsTheDisplayDown)
{
    init();
    // Left alive on purpose: the shutdown caused by the failed switch has to count it and log one
    // image.
    const GfxImage tile = api.gfxCreateImage(4, 4);
    display::testing::failCall(Call::SetDisplayMode, display::DDERR_GENERIC);
    EXPECT_FALSE(api.gfxSwitchToFullScreen());
    const Lines lines = logLines();
    // Skips the lines of the first init. What remains shows the order: the error code first, then
    // the shutdown it leads to.
    EXPECT_EQ(Lines(lines.begin() + long(kWindowedInit.size()), lines.end()),
              (Lines{"DDerr: GENERIC", "gfxShutdown...", "gfxShutdown:: 1 image unaccounted for!!!"}));
    EXPECT_EQ(display::testing::liveSurfaces(), 0);
    EXPECT_EQ(api.gfxGetScreenImage(), 0u);
    EXPECT_FALSE(api.gfxShowPage());
    EXPECT_FALSE(api.gfxBlitImage(tile, 0, 0, false));
}

// Runs the parameterised tests once at 32 and once at 16 bits per pixel. The export test is a
// plain TEST and runs a single time.
INSTANTIATE_TEST_SUITE_P(Desktop, DriverTest, ::testing::Values(32, 16));

}  // namespace
