// The destination page: the outputs go beside their sources or into one
// folder the user picks.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

class DestinationPage : public QObject {
    Q_OBJECT
public:
    DestinationPage(QRadioButton& sameFolder, QRadioButton& otherFolder, QLineEdit& folder, QPushButton& browse);

    // The folder the outputs go to; empty when each goes beside its source.
    QString OutputFolder() const;
    // "Other folder" is chosen and its box names no existing folder: the
    // outputs would be named from the file system's root.
    bool FolderMissing() const;

    // The folder box and its Browse button serve the "other folder" choice only.
    void folderChoiceChanged();
    void browseClicked();
    // Asks for a folder, starting at the one in the box; `chosen` runs with
    // it unless the user cancels.
    void BrowseForFolder(const QString& title, std::function<void(const QString&)> chosen);

private:
    QRadioButton& sameFolder_;
    QLineEdit& folder_;
    QPushButton& browse_;
};
