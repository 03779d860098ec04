/*
 * Loads a driver variant and hands it a plain function that appends each call line to one list at
 * file scope. The list is shared, so building another RecordingDriver empties what an earlier one
 * collected.
 */
#include "tests/editor/recording_driver.h"

#include "platform/winsys/library.h"

namespace editor_test {

namespace {

std::vector<std::string> recorded;

void recordLine(const char* line)
{
    recorded.emplace_back(line);
}

using SetRecorder = void (*)(void (*)(const char*));

}  // namespace

std::string testDriverPath(const std::string& variant)
{
    return std::string(TEST_DRIVER_DIR) + "/" + variant + ".so";
}

RecordingDriver::RecordingDriver(const std::string& variant) : path_(testDriverPath(variant))
{
    recorded.clear();
    auto* library = winsys::loadLibrary(path_.c_str());
    library_ = library;
    // A library without this entry point is accepted: nothing is recorded then.
    if (auto set = reinterpret_cast<SetRecorder>(winsys::getProcAddress(library, "testDriverSetRecorder")))
        set(recordLine);
}

RecordingDriver::~RecordingDriver()
{
    auto* library = static_cast<winsys::Library*>(library_);
    // The recorder is taken out first, since the library stays loaded if someone else still holds
    // it.
    if (auto set = reinterpret_cast<SetRecorder>(winsys::getProcAddress(library, "testDriverSetRecorder")))
        set(nullptr);
    winsys::freeLibrary(library);
}

const std::vector<std::string>& RecordingDriver::calls() const
{
    return recorded;
}

void RecordingDriver::clear()
{
    recorded.clear();
}

std::vector<std::string> RecordingDriver::callsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    // The prefix has to end at a space or the line's end: "gfxRect" finds "gfxRect 1" but not
    // "gfxRectangle 1".
    for (const auto& line : recorded)
        if (line.compare(0, prefix.size(), prefix) == 0 &&
            (line.size() == prefix.size() || line[prefix.size()] == ' '))
            out.push_back(line);
    return out;
}

}  // namespace editor_test
