// An open-file dialog in the manner of the handlers that use it: set the
// filter, Execute, then read FileName. The filter is written
// "Description|pattern;pattern|Description|pattern", as the forms give it.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class TOpenDialog {
public:
    QString Filter;
    QString FileName;  // the chosen file's full path after a successful Execute
    bool MultiSelect = false;  // several files may be chosen at once
    // The chosen files' full paths after a successful Execute; also filled by
    // code that hands names over without the dialog.
    QStringList Files;

    // Shows the dialog over `owner`; true when the user chose a file.
    bool Execute(QWidget* owner);

    // The filter in the form QFileDialog takes ("Description (*.a *.b)").
    static QStringList QtFilters(const QString& filter);
};
