// The pieces the TMX writer and reader share: how the map's 8-bit texts
// travel in XML properties, hex for the bytes that cannot, and the names of
// the properties that carry the engine's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace pugi {
class xml_node;
}

namespace tmx {

// Marks on tilesets, layers and the map that say which engine data they hold.
inline constexpr const char* kTilesProperty = "tarnix.tiles";   // on a tileset
inline constexpr const char* kTilesEngine = "engine";           // id = engine tile index
inline constexpr const char* kTilesMarks = "marks";             // obstruction and zone marks
inline constexpr const char* kGridProperty = "tarnix.grid";     // on a tile layer
inline constexpr const char* kGridObstructions = "obstructions";
inline constexpr const char* kGridZones = "zones";
inline constexpr const char* kEntitiesProperty = "tarnix.entities";  // on an object layer
// The marks tileset: obstruction byte v (1..255) is tile v - 1, zone z
// (1..255) is tile 254 + z. It starts at a gid beyond every engine index.
inline constexpr int32_t kMarkTiles = 510;
inline constexpr uint32_t kMarksFirstGid = 65537;

// Texts are 8-bit; bytes above 127 are taken as Latin-1.
std::string latin1ToUtf8(const char* text, size_t size);
// False when the text holds a character beyond Latin-1 or bad UTF-8.
bool utf8ToLatin1(const std::string& text, std::string& out);

std::string toHex(const uint8_t* data, size_t size);
bool fromHex(const std::string& hex, std::string& out);

// The properties of a node (its <properties> child), name to value; a value
// given as the element's text (multi-line strings) counts the same.
std::map<std::string, std::string> readProperties(const pugi::xml_node& node);

void addProperty(pugi::xml_node& properties, const std::string& name, const std::string& value,
                 const char* type = nullptr);
void addProperty(pugi::xml_node& properties, const std::string& name, long long value);

// A fixed text field of `size` bytes as the property `name`: plain text when
// XML can carry it, else `name.hex`. With keepPadding, bytes after the
// terminator that are not all zero go to `name.padding` (for the texts of
// records, which the map takes whole; its own texts it stores zero-padded).
void addTextProperty(pugi::xml_node& properties, const std::string& name, const char* field, size_t size,
                     bool keepPadding = false);
// Fills the field (zeroed first) from those properties. False with a reason
// when they are there but cannot be taken; true (and the field untouched)
// when none of them is there, with found set to false.
bool readTextProperty(const std::map<std::string, std::string>& props, const std::string& name, char* field,
                      size_t size, bool& found, std::string& error);

// A whole number in low..high from text, nothing else.
bool parseInteger(const std::string& text, long long low, long long high, long long& out);

}  // namespace tmx
