/*
 * Keeps one program-wide list of key and folder pairs and puts the matching folder in front of a
 * file name. Adding compares keys exactly, while resolving ignores ASCII case: "TIX" and "tix" can
 * be two entries, and "town.Tix" then takes the folder of the older one. The list has no lock, so
 * use from several threads must be ordered by the callers.
 */
#include "editor/core/lib_dirs.h"

#include <vector>

namespace {

struct LibDirEntry {
    std::string key;
    std::string folder;
};

// Order of addition is kept: the first matching entry wins on lookup.
std::vector<LibDirEntry>& table()
{
    // Built on first use, so the table works even when called during static initialisation.
    static std::vector<LibDirEntry> entries;
    return entries;
}

std::string cut(std::string_view text)
{
    return std::string(text.substr(0, kLibDirTextMax));
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

}  // namespace

void addLibDir(std::string_view key, std::string_view folder)
{
    std::string dir = cut(folder);
    if ((dir.empty() || dir.back() != '\\') && dir.size() < kLibDirTextMax)
        dir.push_back('\\');
    const std::string k = cut(key);
    for (LibDirEntry& entry : table()) {
        if (entry.key == k) {
            entry.folder = dir;
            return;
        }
    }
    table().push_back({k, dir});
}

std::string resolveLibPath(std::string_view name)
{
    const std::string text = cut(name);
    // A search from position 0 tests the prefix only. Names given relative to the current folder
    // bypass the table.
    if (text.rfind(".\\", 0) == 0 || text.rfind("./", 0) == 0)
        return text;
    const size_t dot = text.rfind('.');
    // A name without a dot is compared whole, so "readme" matches a key "readme". A name whose
    // only dot is its first character is returned unchanged.
    std::string_view extension = text;
    if (dot != std::string::npos) {
        if (dot == 0)
            return text;
        extension = std::string_view(text).substr(dot + 1);
    }
    for (const LibDirEntry& entry : table())
        if (equalsIgnoringCase(entry.key, extension))
            return cut(entry.folder + text);
    return text;
}

size_t libDirCount()
{
    return table().size();
}

std::string libDirFolder(std::string_view key)
{
    for (const LibDirEntry& entry : table())
        if (entry.key == key)
            return entry.folder;
    return {};
}

void libDirsResetForTest()
{
    table().clear();
}
