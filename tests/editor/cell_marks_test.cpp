// The obstruction and zone marks drawn from their kept images against the
// same marks filled rectangle by rectangle: the same pixels, on both desktop
// formats, for odd and tiny cells, cut by the view's edges, and after every
// surface was lost.
#include "editor/render/cell_marks.h"
#include "editor/render/gfx_api.h"
#include "tests/editor/editor_fixture.h"

#include "platform/display/test_hooks.h"
#include "platform/winsys/automation.h"

#include <cstdint>
#include <vector>

namespace editor_test {
namespace {

struct MarkCase {
    int32_t cw;
    int32_t ch;
    int32_t zone;  // 0: the obstruction mark
};

// Tiny cells whose outlines meet, sizes just under and over the number's
// room, odd and tall cells, numbers of one to three digits (255 wider than
// a 16-pixel cell's band allows).
const MarkCase kCases[] = {
    {1, 1, 0},   {2, 5, 0},   {3, 3, 0},    {5, 9, 0},   {16, 16, 0},  {17, 10, 0}, {40, 13, 0},
    {1, 1, 1},   {3, 2, 9},   {7, 7, 3},    {7, 12, 42}, {8, 8, 1},    {8, 8, 42},  {9, 13, 255},
    {16, 16, 1}, {16, 16, 2}, {16, 16, 42}, {16, 16, 255}, {13, 40, 100}, {32, 24, 7}, {64, 64, 208},
};

class CellMarksTest : public EditorTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        display::testing::setDesktopFormat(GetParam());
        EditorTest::SetUp();
        installDriver();
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        display::testing::setDesktopFormat(32);
    }

    // Every case laid out over a grey view, then each again across the view's
    // four edges; presented and read back from the window.
    std::vector<uint32_t> drawAll(bool kept)
    {
        const winsys::Rect& r = editor->viewRect;
        const int32_t w = editor->viewWidth, h = editor->viewHeight;
        gfx.gfxSetWnd(editor->hwndMain);
        gfx.gfxClipWnd(r.left, r.top, r.right, r.bottom);
        const GfxHandle screen = gfx.gfxGetScreenImage();
        gfx.gfxRect(screen, 0, 0, w, h, gfx.gfxPackPixel(128, 128, 128, 255), true);
        auto mark = [&](const MarkCase& c, int32_t x, int32_t y) {
            if (c.zone == 0)
                kept ? drawObstructionMark(x, y, c.cw, c.ch) : fillObstructionMark(x, y, c.cw, c.ch);
            else
                kept ? drawZoneMark(x, y, c.cw, c.ch, c.zone) : fillZoneMark(x, y, c.cw, c.ch, c.zone);
        };
        int32_t x = 2, y = 70, rowHeight = 0;
        int32_t edge = 0;
        for (const MarkCase& c : kCases) {
            if (x + c.cw > w - 70) {
                x = 2;
                y += rowHeight + 2;
                rowHeight = 0;
            }
            mark(c, x, y);
            x += c.cw + 2;
            rowHeight = std::max(rowHeight, c.ch);
            // Cut by the left, top, right and bottom edge in turn.
            const int32_t along = 4 + (edge / 4) * 66;
            switch (edge++ % 4) {
            case 0: mark(c, -c.cw / 2 - 1, along); break;
            case 1: mark(c, along, -c.ch / 2 - 1); break;
            case 2: mark(c, w - c.cw / 2, along); break;
            default: mark(c, along + 33, h - c.ch / 2); break;
            }
        }
        EXPECT_LT(y + rowHeight, h);
        gfx.gfxShowPage();
        std::vector<uint32_t> client;
        int32_t cw = 0, ch = 0;
        EXPECT_TRUE(winsys::automation::grabClient(editor->hwndMain, client, cw, ch));
        return client;
    }
};

TEST_P(CellMarksTest, KeptMarksShowThePixelsOfTheFilledOnes)
{
    const std::vector<uint32_t> filled = drawAll(false);
    ASSERT_FALSE(filled.empty());
    // Twice: the first draw makes the images, the second only blits them.
    for (int32_t pass = 0; pass < 2; ++pass) {
        const std::vector<uint32_t> kept = drawAll(true);
        ASSERT_EQ(kept.size(), filled.size());
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] != filled[i] && wrong++ == 0)
                first = i;
        EXPECT_EQ(wrong, 0u) << "pass " << pass << ", first at " << first << ": " << std::hex << kept[first]
                             << " for " << filled[first];
    }
    // The outlines' dark is the colour key itself, and it shows.
    const winsys::Rect& r = editor->viewRect;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> client;
    ASSERT_TRUE(winsys::automation::grabClient(editor->hwndMain, client, width, height));
    EXPECT_EQ(client[size_t(r.top + 70) * size_t(width) + size_t(r.left + 2)], 0u);

    // Lost surfaces come back from what the images were made of.
    display::testing::loseAllSurfaces();
    drawAll(true);
    EXPECT_EQ(drawAll(true), filled);
}

INSTANTIATE_TEST_SUITE_P(Formats, CellMarksTest, ::testing::Values(32, 16),
                         [](const auto& info) { return std::to_string(info.param) + "bit"; });

}  // namespace
}  // namespace editor_test
