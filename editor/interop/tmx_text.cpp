/*
 * Carries fixed-size character fields and numbers through the properties of an XML map file and
 * back without losing bytes. On the way out, addTextProperty turns a Latin-1 field into UTF-8
 * text, or into hex when XML would not keep its control bytes, and can save what follows the
 * terminator separately. On the way in, readProperties collects a node's properties into a map,
 * and readTextProperty rebuilds the field from it by the same name suffixes. Both directions must
 * agree on those suffixes and on where the text ends.
 */
#include "editor/interop/tmx_text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tmx {

std::string latin1ToUtf8(const char* text, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
            // becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool utf8ToLatin1(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Only lead bytes 0xC2 and 0xC3 encode 0x80 to 0xFF; any other lead, or a missing
        // continuation byte, fails and leaves the converted prefix in out.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

std::string toHex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Plain: every byte is one that an XML attribute keeps as it is.
bool plainText(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Multi-line: tabs and line ends as well, which only element text keeps.
bool lineText(const std::string& text)
{
    // A carriage return is refused because XML parsing turns it into a line feed; such text is
    // written as hex instead.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            return false;
    return true;
}

}  // namespace

bool fromHex(const std::string& hex, std::string& out)
{
    out.clear();
    if (hex.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<char>(high << 4 | low));
    }
    return true;
}

std::map<std::string, std::string> readProperties(const pugi::xml_node& node)
{
    std::map<std::string, std::string> props;
    for (const pugi::xml_node p : node.child("properties").children("property")) {
        const pugi::xml_attribute value = p.attribute("value");
        // An empty value attribute still wins over element text, and the last of several
        // properties with one name is kept.
        props[p.attribute("name").value()] = value ? value.value() : p.text().get();
    }
    return props;
}

void addProperty(pugi::xml_node& properties, const std::string& name, const std::string& value, const char* type)
{
    pugi::xml_node p = properties.append_child("property");
    p.append_attribute("name") = name.c_str();
    if (type)
        p.append_attribute("type") = type;
    if (plainText(value))
        p.append_attribute("value") = value.c_str();
    else
        p.text() = value.c_str();
}

void addProperty(pugi::xml_node& properties, const std::string& name, long long value)
{
    pugi::xml_node p = properties.append_child("property");
    p.append_attribute("name") = name.c_str();
    p.append_attribute("type") = "int";
    p.append_attribute("value") = value;
}

void addTextProperty(pugi::xml_node& properties, const std::string& name, const char* field, size_t size,
                     bool keepPadding)
{
    // The field may fill its whole size without a terminator, so the search is bounded.
    const size_t length = strnlen(field, size);
    const std::string text(field, length);
    if (lineText(text))
        addProperty(properties, name, latin1ToUtf8(field, length));
    else
        addProperty(properties, name + ".hex", toHex(reinterpret_cast<const uint8_t*>(field), length));
    if (!keepPadding)
        return;
    const auto* tail = reinterpret_cast<const uint8_t*>(field) + length;
    const size_t tailSize = length < size ? size - length : 0;
    // Padding is written only if some byte in it is nonzero, and then whole, with the terminator.
    // An 8-byte field holding "ab", two zeros, "x" and three zeros gives "000078000000".
    for (size_t i = 0; i < tailSize; ++i)
        if (tail[i] != 0) {
            addProperty(properties, name + ".padding", toHex(tail, tailSize));
            break;
        }
}

bool readTextProperty(const std::map<std::string, std::string>& props, const std::string& name, char* field,
                      size_t size, bool& found, std::string& error)
{
    const auto plain = props.find(name);
    const auto hex = props.find(name + ".hex");
    const auto padding = props.find(name + ".padding");
    found = plain != props.end() || hex != props.end() || padding != props.end();
    if (!found)
        return true;
    std::string text;
    // Hex takes precedence when both forms are present.
    if (hex != props.end()) {
        if (!fromHex(hex->second, text)) {
            error = "property '" + name + ".hex' is not hexadecimal";
            return false;
        }
    } else if (plain != props.end() && !utf8ToLatin1(plain->second, text)) {
        error = "property '" + name + "' holds characters beyond Latin-1";
        return false;
    }
    if (text.find('\0') != std::string::npos)
        text.resize(text.find('\0'));
    // Earlier failures leave the field untouched; from here it is overwritten, even if the padding
    // is then refused.
    std::memset(field, 0, size);
    // One byte is kept for the terminator, so longer text is cut; size must be at least 1.
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    if (padding != props.end()) {
        std::string tail;
        // The tail must fill the field exactly and start with the terminator, or it would lengthen
        // the text. The size test also ensures that tail[0] exists.
        if (!fromHex(padding->second, tail) || tail.size() != size - length || tail[0] != '\0') {
            error = "property '" + name + ".padding' does not fit the field";
            return false;
        }
        std::memcpy(field + length, tail.data(), tail.size());
    }
    return true;
}

bool parseInteger(const std::string& text, long long low, long long high, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Trailing characters are refused, so "12px" fails, and out changes only on success.
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

}  // namespace tmx
