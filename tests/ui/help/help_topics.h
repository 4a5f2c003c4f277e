// The help file's context numbers and the pages they open, shared by the
// help tests.
#pragma once

#include <QString>
#include <memory>

#include "ui/help/help_window.h"
#include "ui/help/html_help.h"

namespace helptest {

struct ContextTopic {
    int page;       // index of the main window's page
    int context;    // the help context number of that page
    QString topic;  // the object the help window shows
    QString title;  // the page's title
};

inline const ContextTopic ContextTopics[] = {
    {0, 200, QStringLiteral("/files.htm"), QStringLiteral("1. Files")},
    {1, 210, QStringLiteral("/format_settings.htm"), QStringLiteral("2. New Format Settings")},
    {2, 220, QStringLiteral("/destination.htm"), QStringLiteral("3. Destination")},
    {3, 230, QStringLiteral("/developer.htm"), QStringLiteral("Developer page")},
    {4, 260, QStringLiteral("/quick_convert.htm"), QStringLiteral("Quick Convert")},
};

inline const QString BuiltHelpFile = QStringLiteral(TONVALE_HELP_FILE);

inline THelpWindow* AsHelpWindow(QWidget* w) { return qobject_cast<THelpWindow*>(w); }

// HtmlHelpA with a QString file.
inline THelpWindow* HtmlHelp(const ChmLibrary& reader, const QString& file, uint32_t command, uintptr_t data = 0) {
    return AsHelpWindow(HtmlHelpA(&reader, nullptr, file.toUtf8().constData(), command, data));
}

}  // namespace helptest
