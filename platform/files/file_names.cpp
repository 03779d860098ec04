/*
 * Finds the file a foreign name means by trying the exact spelling first and, failing that,
 * rebuilding the path one component at a time. A folder is scanned just for a component that does
 * not exist as spelled, so an exact match wins over one that differs in case.
 */
#include "platform/files/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace files {
namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `component` ignoring case, if any.
bool findCaseBlind(const std::string& folder, const std::string& component, std::string& found)
{
    // A relative name starts with an empty prefix, which stands for the current folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool matched = false;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
            // Copied before closedir, since the entry belongs to the directory stream.
            found = entry->d_name;
            matched = true;
            break;
        }
    }
    ::closedir(dir);
    return matched;
}

}  // namespace

std::string hostPath(std::string_view name)
{
    std::string mapped(name);
    for (char& c : mapped)
        if (c == '\\')
            c = '/';
    if (mapped.empty() || exists(mapped))
        return mapped;

    // Walk the components, keeping the prefix resolved so far.
    std::string result;
    size_t pos = 0;
    if (mapped[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool resolving = true;
    // With "maps/foo.map" on disk, "Maps\FOO.MAP" grows as "maps", "maps/", "maps/foo.map". Empty
    // components add just their slash, so doubled and trailing slashes survive.
    while (pos <= mapped.size()) {
        size_t slash = mapped.find('/', pos);
        if (slash == std::string::npos)
            slash = mapped.size();
        std::string component = mapped.substr(pos, slash - pos);
        if (!component.empty()) {
            std::string candidate = result + component;
            if (resolving && !exists(candidate) && component != "." && component != "..") {
                std::string found;
                if (findCaseBlind(result, component, found))
                    candidate = result + found;
                else
                    resolving = false;  // nothing below a missing folder can match
            }
            result = candidate;
        }
        if (slash < mapped.size())
            result += '/';
        pos = slash + 1;
    }
    return result;
}

std::FILE* openFile(std::string_view name, const char* mode)
{
    return std::fopen(hostPath(name).c_str(), mode);
}

}  // namespace files
