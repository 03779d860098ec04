// The entry function of the editor: one CEditor for the whole run, and exit
// code 0 whatever the run gave.
#include "common/log.h"
#include "editor/core/editor.h"
#include "platform/winsys/window_class.h"

#include <memory>

int main()
{
    logSetProgram("Tarnix v0.99999");
    auto editor = std::make_unique<CEditor>();
    editor->run(winsys::currentInstance(), winsys::SW_SHOWNORMAL);
    editor.reset();
    return 0;
}
