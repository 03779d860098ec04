// Why an import, export or picture failed: the file it concerns (empty when
// it is the one the caller named) and the reason, for one line of a tool or
// a message box.
#pragma once

#include <string>

struct InteropError {
    std::string file;
    std::string reason;

    void set(std::string inFile, std::string why)
    {
        file = std::move(inFile);
        reason = std::move(why);
    }
    // "file: reason", with the caller's file when none is set.
    std::string text(const std::string& callerFile) const
    {
        return (file.empty() ? callerFile : file) + ": " + reason;
    }
};
