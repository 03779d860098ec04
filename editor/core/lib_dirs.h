// The program-wide library-directory table: folders in which files are
// looked up by their extension when they are opened for reading.
#pragma once

#include <string>
#include <string_view>

// Texts the table handles are cut to this many characters.
constexpr size_t kLibDirTextMax = 1023;

// Sets the folder for a key (exact, case-sensitive key match), or adds a new
// entry at the end. The stored folder always ends with a backslash.
void addLibDir(std::string_view key, std::string_view folder);

// The name under which a file is opened for reading: the folder of the first
// entry whose key matches the name's extension (ASCII case-blind) followed by
// the whole name, or the name itself.
std::string resolveLibPath(std::string_view name);

// Number of entries, and the folder stored for a key ("" when none).
size_t libDirCount();
std::string libDirFolder(std::string_view key);

// Empties the table; tests start from the program-start state with it.
void libDirsResetForTest();
