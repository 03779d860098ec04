// File names that come from map files, tilesets and "user.cfg" were often made
// on systems that use '\' as separator and ignore letter case. These helpers
// turn such a name into one that opens here.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace files {

// '\' becomes '/'. Where the exact name does not exist, each component is
// looked up in its folder without regard to ASCII letter case; a component
// that matches nothing is kept as given (so a new file can be created).
std::string hostPath(std::string_view name);

// fopen of hostPath(name).
std::FILE* openFile(std::string_view name, const char* mode);

}  // namespace files
