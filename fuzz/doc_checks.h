// What the fuzz targets check on one input, shared with the regression test
// that replays the seed corpora and every kept finding in the normal suite.
//
// Each check feeds the bytes to one reader and, when the reader accepts them,
// writes the document back and reads it again: whatever a reader accepts must
// survive a save and a reopen unchanged. A check returns an empty text when
// all held, else what went wrong. Memory faults are left to the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace doc_checks {

// The file readers work on files; the checks write the input and their own
// saves into this folder (it must exist and be writable).
struct Workspace {
    std::string folder;
    std::string file(const char* name) const { return folder + "/" + name; }
};

// CTileset::load of any version; on success a version-6 save and, for 16 x 16
// tiles, an old-style save, each loaded back and compared.
std::string checkTilesetFile(const Workspace& ws, const uint8_t* data, size_t size);

// CMap::load; on success the map is saved, loaded and saved again: the two
// saved files are the same bytes and the two maps hold the same content.
std::string checkMapFile(const Workspace& ws, const uint8_t* data, size_t size);

// readUserConfig; the record and the library-directory table afterwards keep
// the ranges and forms the reader promises. The table is emptied afterwards.
std::string checkUserConfig(const Workspace& ws, const uint8_t* data, size_t size);

// The four run-length codecs on the bytes (taken as a little-endian cell
// count followed by the source): both decoders fill what they say and no
// more, the word and byte forms of the 16-bit decoder agree, and both
// encoders stay within their capacities and decode back to their input.
std::string checkRunLength(const uint8_t* data, size_t size);

}  // namespace doc_checks
