// The program-wide state, the Qt application underneath and handle checks.
#include "platform/winsys/internal.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstring>

namespace winsys {

struct Module {
    int unused = 0;
};

namespace {

Module programModule;

QElapsedTimer& clock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

QtMessageHandler previousHandler = nullptr;

// The offscreen platform (tests) reports every window-manager request it
// cannot honour; those lines say nothing about the program.
void filterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

}  // namespace

Core& core()
{
    static Core* state = new Core;   // lives to the end of the process, like the windows
    return *state;
}

void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tarnix";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: windows may exist until the process ends.
    new QApplication(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        previousHandler = qInstallMessageHandler(filterQtMessages);
    QApplication::setQuitOnLastWindowClosed(false);
    clock();
    registerBuiltInClasses();
    installDialogKeyFilter();
}

Window* live(Hwnd window)
{
    if (!window || !core().liveWindows.count(window))
        return nullptr;
    return window;
}

Window* windowOf(const QWidget* widget)
{
    for (const QWidget* p = widget; p; p = p->parentWidget()) {
        QVariant v = p->property("winsysWindow");
        if (v.isValid()) {
            Window* w = static_cast<Window*>(v.value<void*>());
            return live(w);
        }
    }
    return nullptr;
}

WindowClassEntry* findClass(const char* name)
{
    if (!name)
        return nullptr;
    for (const auto& c : core().classes)
        if (c->name.size() == std::strlen(name) && qstricmp(c->name.c_str(), name) == 0)
            return c.get();
    return nullptr;
}

uint32_t nowMs()
{
    return static_cast<uint32_t>(clock().elapsed());
}

QString fromSystem(const char* text)
{
    return text ? QString::fromLatin1(text) : QString();
}

std::string toSystem(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

Hinstance currentInstance()
{
    return &programModule;
}

}  // namespace winsys
