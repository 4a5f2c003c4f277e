#include "ui/help/html_help.h"

#include <QFileInfo>
#include <QMap>
#include <QPointer>

#include "ui/help/help_window.h"
#include "ui/help/chm_library.h"

namespace {

// The help windows, by the absolute path of their file.
QMap<QString, QPointer<THelpWindow>>& Windows() {
    static QMap<QString, QPointer<THelpWindow>> windows;
    return windows;
}

QString WindowKey(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

// The window open on `file`, or a new one; none when the file cannot be read.
THelpWindow* WindowFor(const ChmLibrary* reader, const QString& file) {
    if (THelpWindow* open = OpenHelpWindow(file)) return open;
    if (!reader || !QFileInfo(file).isFile()) return nullptr;
    auto chm = std::make_unique<ChmFile>(*reader, file);
    if (!chm->IsOpen()) return nullptr;
    auto* window = new THelpWindow(std::move(chm));
    Windows().insert(WindowKey(file), window);
    return window;
}

// Runs `show` on the window for `path` and brings the window up. A request
// that shows nothing (`show` says false) leaves a window already open as it
// was and opens none.
template <typename Show>
QWidget* Serve(const ChmLibrary* reader, const QString& path, Show show) {
    const bool wasOpen = OpenHelpWindow(path) != nullptr;
    THelpWindow* window = WindowFor(reader, path);
    if (!window) return nullptr;
    if (!show(*window)) {
        if (!wasOpen) {
            Windows().remove(WindowKey(path));
            delete window;
        }
        return nullptr;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void CloseAll() {
    const auto windows = Windows();
    Windows().clear();
    for (const QPointer<THelpWindow>& window : windows)
        if (window) delete window.data();
}

}  // namespace

QWidget* HtmlHelpA(const ChmLibrary* reader, QWidget* /*window*/, const char* file, uint32_t command, uintptr_t data) {
    if (command == HH_CLOSE_ALL) {
        CloseAll();
        return nullptr;
    }
    if (!file) return nullptr;
    QString path = QString::fromUtf8(file);
    QString topic;
    // "help.chm ::/page.htm": the file, then the object inside it.
    if (const qsizetype separator = path.indexOf(QStringLiteral("::")); separator >= 0) {
        topic = path.mid(separator + 2);
        path = path.left(separator).trimmed();
    }

    switch (command) {
        case HH_DISPLAY_TOPIC:
            return Serve(reader, path, [&](THelpWindow& w) {
                if (topic.isEmpty()) w.ShowContents();
                else w.ShowTopic(topic);
                return !w.CurrentTopic().isEmpty();
            });
        case HH_DISPLAY_TOC:
            return Serve(reader, path, [](THelpWindow& w) {
                w.ShowContents();
                return true;
            });
        case HH_DISPLAY_INDEX:
            return Serve(reader, path, [data](THelpWindow& w) {
                const auto* keyword = reinterpret_cast<const char*>(data);
                w.ShowIndex(keyword ? QString::fromUtf8(keyword) : QString());
                return true;
            });
        case HH_HELP_CONTEXT:
            return Serve(reader, path, [data](THelpWindow& w) {
                const QString contextTopic = w.File().TopicOfContext(static_cast<uint32_t>(data));
                return !contextTopic.isEmpty() && w.ShowTopic(contextTopic);
            });
        default:
            return nullptr;
    }
}

THelpWindow* OpenHelpWindow(const QString& file) {
    const auto it = Windows().constFind(WindowKey(file));
    return it == Windows().constEnd() ? nullptr : it->data();
}

int OpenHelpWindowCount() {
    int count = 0;
    for (const QPointer<THelpWindow>& window : Windows())
        if (window) ++count;
    return count;
}
