// An open-file dialog in the manner of the handlers that use it: set the
// filter, Open, then read FileName when it reports a choice. The filter is
// written "Description|pattern;pattern|Description|pattern", as the forms
// give it. The dialog is modal to its owner but Open returns at once: the
// event loop goes on, and the answer comes through `answered`.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class TOpenDialog {
public:
    QString Filter;
    QString FileName;  // the chosen file's full path after a choice
    bool MultiSelect = false;  // several files may be chosen at once
    // The chosen files' full paths after a choice; also filled by code that
    // hands names over without the dialog.
    QStringList Files;

    // Shows the dialog over `owner`. `answered(true)` runs once the user
    // chose a file (FileName and Files are then set), `answered(false)` once
    // the dialog was cancelled; neither when `owner` is gone by then.
    void Open(QWidget* owner, std::function<void(bool chosen)> answered);

    // The filter in the form QFileDialog takes ("Description (*.a *.b)").
    static QStringList QtFilters(const QString& filter);
};
