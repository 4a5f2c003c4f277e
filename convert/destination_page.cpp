// The destination page: the source's folder or another one.
#include <QFileDialog>

#include "app/main_window.h"

void TForm1::sameFolderChosen(QObject* /*Sender*/) {
    const bool otherFolder = !RadioButton1->isChecked();
    Edit1->setEnabled(otherFolder);
    BitBtn1->setEnabled(otherFolder);
}

void TForm1::otherFolderChosen(QObject* Sender) { sameFolderChosen(Sender); }

void TForm1::browseDestinationClicked(QObject* /*Sender*/) {
    QString folder;
    if (BrowseForFolder(QStringLiteral("Choose destination folder"), folder)) Edit1->setText(folder);
}

bool TForm1::BrowseForFolder(const QString& title, QString& path) {
    // Owned by the application rather than the main window; folders only.
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, title, Edit1->text(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
}
