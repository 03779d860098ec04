// The recording stand-in driver seen from a test: the path of a variant, and
// a holder that keeps the library loaded and collects its call lines.
#pragma once

#include <string>
#include <vector>

namespace editor_test {

// The file of a stand-in driver variant: "full", "no_gfxGetVersion",
// "no_gfxRect", "no_gfxPaletteMorph" or "failing_init".
std::string testDriverPath(const std::string& variant);

// While it lives, every call into the variant is appended to calls(). It
// holds its own reference to the library, so the driver's state survives
// the editor's unloading.
class RecordingDriver {
public:
    explicit RecordingDriver(const std::string& variant = "full");
    ~RecordingDriver();
    RecordingDriver(const RecordingDriver&) = delete;
    RecordingDriver& operator=(const RecordingDriver&) = delete;

    const std::string& path() const { return path_; }
    const std::vector<std::string>& calls() const;
    void clear();
    // Lines that start with the prefix, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    int count(const std::string& prefix) const { return static_cast<int>(callsStartingWith(prefix).size()); }

private:
    std::string path_;
    void* library_ = nullptr;
};

}  // namespace editor_test
