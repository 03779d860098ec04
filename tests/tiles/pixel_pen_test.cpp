// The tile editor's pen with mouse messages far apart: every pixel on the
// line between two messages is painted, a stroke that leaves the view paints
// up to the tile's edge, and the stroke is one undo step.
#include "tests/tiles/editor_fixture.h"

#include "editor/resources/tileset_resource_ids.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/messages.h"

#include <set>
#include <utility>
#include <vector>

namespace tiles_test {
namespace {

using namespace winsys;
using Pixel = std::pair<int32_t, int32_t>;

constexpr uint32_t kInk = 0xFF10C0E0u;

void move(Hwnd dialog, Point p, uint32_t keys)
{
    automation::mouseInput(dialog, automation::MouseAction::MOVE, automation::MouseButton::NONE, p.x, p.y, keys);
    automation::pumpMessages();
}

// Press at the first point, a move to each further one, release at the last.
void penStroke(Hwnd dialog, const std::vector<Point>& points)
{
    mouse(dialog, points.front().x, points.front().y, true, true, MK_LBUTTON);
    for (size_t i = 1; i < points.size(); ++i)
        move(dialog, points[i], MK_LBUTTON);
    mouse(dialog, points.back().x, points.back().y, false, true, 0);
}

std::set<Pixel> inked(const CPixelEditor& pixels)
{
    std::set<Pixel> found;
    for (int32_t y = 0; y < pixels.work().height(); ++y)
        for (int32_t x = 0; x < pixels.work().width(); ++x)
            if (pixels.work().getPixel(x, y) == kInk)
                found.insert({x, y});
    return found;
}

class PixelPenTest : public ColouredSelectorFixture {};

TEST_F(PixelPenTest, AStrokeFillsEveryPixelBetweenItsMessagesAsOneUndoStep)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        ASSERT_EQ(pixels.work().width(), 16);
        const std::vector<uint8_t> before = workBytes(pixels);
        pixels.setLeftColour(kInk);
        const size_t depth = pixels.undoDepth();
        penStroke(dialog, {viewPoint(pixels, 1, 1), viewPoint(pixels, 7, 4), viewPoint(pixels, 7, 9)});
        const std::set<Pixel> line = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4},
                                      {7, 5}, {7, 6}, {7, 7}, {7, 8}, {7, 9}};
        EXPECT_EQ(inked(pixels), line);
        EXPECT_EQ(pixels.undoDepth(), depth + 1);
        command(dialog, tileset_ids::kCmdUndo);
        EXPECT_EQ(workBytes(pixels), before);
    });
}

TEST_F(PixelPenTest, AStrokeOutOfTheViewPaintsUpToTheEdgeAndGoesOnWhenItComesBack)
{
    editCell(0, 0, [](Hwnd dialog, CPixelEditor& pixels) {
        pixels.setLeftColour(kInk);
        const Point start = viewPoint(pixels, 12, 5);
        const Rect v = CPixelEditor::kViewRect;
        // Right of the view on the same row, then back in on row 10.
        penStroke(dialog, {start, Point{v.right + 40, start.y}, viewPoint(pixels, 13, 10)});
        const std::set<Pixel> got = inked(pixels);
        for (int32_t x = 12; x < 16; ++x)
            EXPECT_TRUE(got.count({x, 5})) << x;
        EXPECT_TRUE(got.count({13, 10}));
        EXPECT_FALSE(got.count({11, 5}));
        for (const Pixel& p : got)
            EXPECT_GE(p.first, 12) << p.first << "," << p.second;

        // A stroke that begins outside the view paints from where it enters.
        const size_t before = got.size();
        penStroke(dialog, {Point{v.left - 30, viewPoint(pixels, 0, 2).y}, viewPoint(pixels, 3, 2)});
        EXPECT_EQ(inked(pixels).size(), before + 1);
        EXPECT_EQ(pixels.work().getPixel(3, 2), kInk);
    });
}

}  // namespace
}  // namespace tiles_test
