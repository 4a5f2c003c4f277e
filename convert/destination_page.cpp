/*
 * Ties the destination radio buttons, the folder box and the Browse button together. Turning on
 * either choice enables the box and the button only when the other-folder choice is on. Browse
 * opens a folder dialog without blocking and writes the chosen path into the box. OutputFolder and
 * FolderMissing read the buttons and the box each time they are called.
 */
#include "convert/destination_page.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/handled.h"

DestinationPage::DestinationPage(QRadioButton& sameFolder, QRadioButton& otherFolder, QLineEdit& folder,
                                 QPushButton& browse)
    : sameFolder_(sameFolder), folder_(folder), browse_(browse) {
    // A radio button acts when it is turned on, not off.
    for (QRadioButton* choice : {&sameFolder, &otherFolder})
        connect(choice, &QRadioButton::toggled, this, Handled([this](bool on) { if (on) folderChoiceChanged(); }));
    connect(&browse, &QPushButton::clicked, this, Handled([this] { browseClicked(); }));
}

QString DestinationPage::OutputFolder() const { return sameFolder_.isChecked() ? QString() : folder_.text(); }

// A path that names a file rather than a folder also counts as missing.
bool DestinationPage::FolderMissing() const { return !sameFolder_.isChecked() && !QFileInfo(folder_.text()).isDir(); }

void DestinationPage::folderChoiceChanged() {
    const bool otherFolder = !sameFolder_.isChecked();
    folder_.setEnabled(otherFolder);
    browse_.setEnabled(otherFolder);
}

void DestinationPage::browseClicked() {
    BrowseForFolder(QStringLiteral("Choose destination folder"), [this](const QString& folder) { folder_.setText(folder); });
}

void DestinationPage::BrowseForFolder(const QString& title, std::function<void(const QString&)> chosen) {
    // Owned by the application rather than the main window; folders only.
    auto* dialog = new QFileDialog(nullptr, title, folder_.text());
    // No parent owns the dialog, so it deletes itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QFileDialog::fileSelected, this, Handled([chosen = std::move(chosen)](const QString& folder) {
        if (!folder.isEmpty()) chosen(folder);
    }));
    // open() returns at once; `chosen` runs later from fileSelected, and only for a path that is
    // not empty.
    dialog->open();
}
