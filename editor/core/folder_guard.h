// The file dialogs make the chosen folder current. A command that fails
// afterwards puts the old folder back, so that the names the editor keeps
// (the map and its tileset are named relative to it) still mean the same
// files.
#pragma once

#include <filesystem>
#include <system_error>

class FolderGuard {
public:
    FolderGuard()
    {
        std::error_code error;
        folder_ = std::filesystem::current_path(error);
        valid_ = !error;
    }
    void restore() const
    {
        std::error_code error;
        if (valid_)
            std::filesystem::current_path(folder_, error);
    }

private:
    std::filesystem::path folder_;
    bool valid_ = false;
};
