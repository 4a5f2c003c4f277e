// The destination page: the source's folder or another one.
#include <QFileDialog>

#include "app/handled.h"
#include "app/main_window.h"

void TForm1::sameFolderChosen(QObject* /*Sender*/) {
    const bool otherFolder = !RadioButton1->isChecked();
    Edit1->setEnabled(otherFolder);
    BitBtn1->setEnabled(otherFolder);
}

void TForm1::otherFolderChosen(QObject* Sender) { sameFolderChosen(Sender); }

void TForm1::browseDestinationClicked(QObject* /*Sender*/) {
    BrowseForFolder(QStringLiteral("Choose destination folder"), [this](const QString& folder) { Edit1->setText(folder); });
}

void TForm1::BrowseForFolder(const QString& title, std::function<void(const QString&)> chosen) {
    // Owned by the application rather than the main window; folders only.
    auto* dialog = new QFileDialog(nullptr, title, Edit1->text());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QFileDialog::fileSelected, this, Handled([chosen = std::move(chosen)](const QString& folder) {
        if (!folder.isEmpty()) chosen(folder);
    }));
    dialog->open();
}
