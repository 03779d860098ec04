// The real editor started in a scratch folder under the offscreen platform,
// with the built driver as SYS/BLITDRV.DLL, driven through winsys's
// automation hooks.
#pragma once

#include "editor/core/editor.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editor_test {

// Places the built driver where the default driver path finds it.
void installDriver();
// The lines of a log file after its four header lines.
std::vector<std::string> logBody(const std::string& fileName);
bool quitQueued();

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the editor; false when start-up failed.
    bool start();
    void pump();
    void key(uint16_t virtualKey, uint32_t modifiers = 0);
    void command(uint32_t id);
    std::string title() const;

    // Paints and returns the view as 0xRRGGBB, viewWidth x viewHeight.
    const std::vector<uint32_t>& paintView();
    uint32_t viewPixel(int32_t x, int32_t y) const;

    testing_support::ScratchDir scratch;
    std::unique_ptr<CEditor> editor = std::make_unique<CEditor>();

private:
    std::vector<uint32_t> view_;
    int32_t viewStride_ = 0;
};

}  // namespace editor_test
