// The real editor for a benchmark: started in a scratch folder of its own
// that holds the built driver as SYS/BLITDRV.DLL, under the offscreen
// platform, with its recovery files kept in that folder too.
#pragma once

#include "editor/core/editor.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/window_class.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

class CBenchEditor {
public:
    CBenchEditor()
    {
        char pattern[] = "/tmp/tarnix-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        setenv("XDG_STATE_HOME", folder_.c_str(), 1);
        std::filesystem::create_directories("SYS");
        std::filesystem::create_symlink(BLITDRV_PATH, "SYS/BLITDRV.DLL");
        editor = std::make_unique<CEditor>();
        ok = editor->init(winsys::currentInstance(), winsys::SW_SHOW);
        if (ok)
            pump();
    }
    ~CBenchEditor()
    {
        editor.reset();
        std::error_code error;
        std::filesystem::current_path(previous_, error);
        std::filesystem::remove_all(folder_, error);
    }
    CBenchEditor(const CBenchEditor&) = delete;
    CBenchEditor& operator=(const CBenchEditor&) = delete;

    void pump() { winsys::automation::pumpMessages(editor->accelerators); }

    std::unique_ptr<CEditor> editor;
    bool ok = false;

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};
