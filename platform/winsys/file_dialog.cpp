// The open-file and save-file dialogs. The answer (a person's choice in a Qt
// file dialog, or a scripted one) is checked against the flags, then its
// folder becomes the current directory and its bare name is returned.
#include "platform/winsys/file_dialog.h"

#include "platform/winsys/internal.h"
#include "platform/winsys/message_box.h"
#include "platform/winsys/messages.h"

#include <QFileDialog>

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace winsys {
namespace {

namespace fs = std::filesystem;

bool askPerson(const FileDialogParams& p, bool save, std::string& chosen)
{
    QFileDialog dialog(nullptr, fromSystem(p.title), QDir::currentPath(),
                       QStringLiteral("%1 (%2)").arg(fromSystem(p.filterName), fromSystem(p.filterPattern)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);   // asked below, in our own box
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode((p.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (p.fileName && *p.fileName)
        dialog.selectFile(fromSystem(p.fileName));
    OwnerDisabler disabler(live(p.owner));
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished]() {
        finished = true;
        postMessage(nullptr, WM_NULL, 0, 0);   // wakes the loop, which waits for messages
    });
    dialog.show();
    if (!runModalLoop([&]() { return finished || !dialog.isVisible(); }))
        return false;
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = toSystem(dialog.selectedFiles().front());
    return true;
}

bool accept(FileDialogParams& p, bool save, const std::string& chosen)
{
    std::error_code error;
    fs::path path(chosen);
    if (path.is_relative())
        path = fs::current_path(error) / path;
    path = path.lexically_normal();
    const fs::path folder = path.parent_path();
    const std::string name = path.filename().string();
    if (name.empty() || static_cast<int32_t>(name.size()) + 1 > p.fileNameCapacity)
        return false;
    if (!fs::is_directory(folder, error))
        return false;   // a file in a folder that does not exist cannot be opened or made
    const bool exists = fs::exists(path, error);
    if ((p.flags & OFN_FILEMUSTEXIST) && !exists)
        return false;
    // A file that cannot be written is no answer for a save; an open only
    // reads it, so a read-only file or disk still opens.
    if (save && (p.flags & OFN_NOREADONLYRETURN) && exists && ::access(path.c_str(), W_OK) != 0)
        return false;
    if (save && exists && (p.flags & OFN_OVERWRITEPROMPT)) {
        const std::string question = name + " already exists.\r\nDo you want to replace it?";
        if (messageBox(p.owner, question.c_str(), p.title, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    if (::chdir(folder.c_str()) != 0)
        return false;
    std::memcpy(p.fileName, name.c_str(), name.size() + 1);
    return true;
}

bool run(FileDialogParams& p, bool save)
{
    ensureApp();
    if (!p.fileName || p.fileNameCapacity <= 0)
        return false;
    const std::string suggested(p.fileName, strnlen(p.fileName, static_cast<size_t>(p.fileNameCapacity)));
    std::string chosen;
    bool answered = false;
    if (takeFileDialogAnswer(chosen))
        answered = !chosen.empty();
    else if (!automationHeadless())
        answered = askPerson(p, save, chosen);
    const bool accepted = answered && accept(p, save, chosen);
    recordFileDialog(save, p.title, p.filterName, p.filterPattern, p.flags, accepted, suggested.c_str());
    return accepted;
}

}  // namespace

bool getOpenFileName(FileDialogParams& params)
{
    return run(params, false);
}

bool getSaveFileName(FileDialogParams& params)
{
    return run(params, true);
}

}  // namespace winsys
