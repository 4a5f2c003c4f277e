/*
 * Converts the form-style filter to QFileDialog's and shows a self-deleting dialog whose finished
 * signal reports the choice. The chosen paths are stored in the object's fields before `answered`
 * runs, so the callback can read FileName and Files.
 */
#include "app/widgets/open_dialog.h"

#include <QFileDialog>

#include "app/handled.h"

QStringList TOpenDialog::QtFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Reads description and patterns in pairs; a trailing description without patterns is dropped.
    // Example: "MIDI|*.mid;*.midi" gives "MIDI (*.mid *.midi)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

void TOpenDialog::Open(QWidget* owner, std::function<void(bool chosen)> answered) {
    auto* dialog = new QFileDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilters(QtFilters(Filter));
    // The handler writes this object's fields, so the TOpenDialog must stay alive until the dialog
    // finishes.
    QObject::connect(dialog, &QDialog::finished, owner, Handled([this, dialog, answered = std::move(answered)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // An accepted dialog with no selected file counts as a cancel; FileName and Files then
        // keep their earlier values.
        if (result != QDialog::Accepted || chosen.isEmpty()) return answered(false);
        Files = chosen;
        FileName = Files.first();
        answered(true);
    }));
    dialog->open();
}
