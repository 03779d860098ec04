/*
 * Turns a word-by-word configuration file into a UserConfig record. readUserConfig takes one key
 * at a time, and the branch for that key pulls its own arguments from the same stream, so position
 * alone decides whether a word is a key or an argument. Numbers go through configNumber, while
 * library folders go to addLibDir and not into the record. Once reading ends, the numeric fields
 * are forced into usable ranges, which also covers values the caller had set beforehand.
 */
#include "editor/core/user_config.h"

#include "common/log.h"
#include "editor/core/lib_dirs.h"
#include "editor/map/file_stream.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kWordSize = 256;  // 255 characters and the NUL

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the word is folded, so the key must be passed in lower case: "VidMode" matches "vidmode".
// Both strings must end together, so "windows" does not match "window".
bool isKey(const char* word, const char* key)
{
    for (; *word != '\0' && *key != '\0'; ++word, ++key)
        if (lowerAscii(*word) != *key)
            return false;
    return *word == '\0' && *key == '\0';
}

// The next word, or false at the end of the file (an argument that is
// missing leaves its field as it was).
bool nextWord(CFileStream& in, char* word, size_t size)
{
    // Emptied first, so an old word in the buffer cannot pass for a new one.
    word[0] = '\0';
    in.readWord(word, size);
    return word[0] != '\0';
}

void readNumber(CFileStream& in, int32_t& field)
{
    char word[kWordSize];
    if (nextWord(in, word, sizeof word))
        field = configNumber(word);
}

}  // namespace

int32_t configNumber(const char* word)
{
    const char* p = word;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    // One past the largest int32_t, so that -2147483648 can still be formed. Holding the value
    // here at each digit keeps the 64-bit product from overflowing on long input; "2147483648"
    // without a sign is brought down to 2147483647 below.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), kLimit);
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

bool readUserConfig(UserConfig& config, winsys::Hinstance /*instance*/, const char* fileName)
{
    CFileStream in;
    if (!in.openRead(fileName, true)) {
        // No file is the usual case and says nothing; anything else is told.
        if (in.errorNumber() != ENOENT)
            logWrite("Configuration %s not read: %s", fileName != nullptr ? fileName : "",
                     in.openErrorText(fileName).c_str());
        return false;
    }
    char word[kWordSize];
    while (!in.atEnd()) {
        if (!nextWord(in, word, sizeof word))
            break;
        if (isKey(word, "graphdriver")) {
            // Same size as the record's field, so the whole-array copy fits exactly.
            char path[kConfigPathSize];
            if (nextWord(in, path, sizeof path))
                std::memcpy(config.graphDriver, path, sizeof path);
        } else if (isKey(word, "sounddriver")) {
            char path[kConfigPathSize];
            if (nextWord(in, path, sizeof path))
                std::memcpy(config.soundDriver, path, sizeof path);
        } else if (isKey(word, "libdir")) {
            char folder[kWordSize];
            if (nextWord(in, folder, sizeof folder))
                addLibDir("vh", folder);
        } else if (isKey(word, "vidmode")) {
            readNumber(in, config.vidWidth);
            readNumber(in, config.vidHeight);
        } else if (isKey(word, "bitdepth")) {
            readNumber(in, config.bitDepth);
        } else if (isKey(word, "window")) {
            config.fullScreen = false;
        } else if (isKey(word, "frameskip")) {
            readNumber(in, config.frameSkip);
        } else if (isKey(word, "nosound")) {
            config.soundOn = false;
        } else {
            break;  // no key: the rest of the file is not read
        }
    }
    if (config.frameSkip < 1)
        config.frameSkip = 1;
    if (config.vidWidth < 1)
        config.vidWidth = 1;
    if (config.vidHeight < 1)
        config.vidHeight = 1;
    // A depth outside these four falls back to 16, so "bitdepth 8" gives 16.
    if (config.bitDepth != 15 && config.bitDepth != 16 && config.bitDepth != 24 && config.bitDepth != 32)
        config.bitDepth = 16;
    in.close();
    return true;
}
