/*
 * Three folder-browsing widgets: a drive box listing the roots of mounted volumes, a folder list
 * showing the path from the root down to one folder and that folder's subfolders, and a file list
 * filtered by a mask. Each one fills itself on its first show, and before that a change only
 * stores the new value; after the first fill, every change refills at once. The drive box and
 * folder list report the user's choices through DriveChanged and DirectoryChanged, and nothing in
 * these classes connects those signals to one another.
 */
#include "ui/developer_file_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    // Only the user's picks raise activated, so the Fill and setCurrentIndex calls made in code
    // emit no DriveChanged.
    connect(this, &QComboBox::activated, this, [this](int index) { emit DriveChanged(itemText(index)); });
}

void TDriveComboBox::showEvent(QShowEvent* event) {
    if (!filled_) Fill();
    QComboBox::showEvent(event);
}

// Only volumes that are valid and ready are kept; roots shared by several mounts appear once. If
// the current folder's root is not among them, indexOf gives -1 and no item is selected.
void TDriveComboBox::Fill() {
    filled_ = true;
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) roots << QDir::toNativeSeparators(volume.rootPath());
    roots.sort();
    roots.removeDuplicates();
    addItems(roots);
    // The file system the program was started in, as the folder list starts there.
    setCurrentIndex(int(roots.indexOf(QDir::toNativeSeparators(QStorageInfo(QDir::currentPath()).rootPath()))));
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { SetDirectory(item->data(Qt::UserRole).toString()); });
    // Runs before anything can be connected, so the DirectoryChanged it emits reaches no one;
    // filled_ is still false, so nothing is listed yet.
    SetDirectory(QDir::currentPath());
}

void TDirectoryListBox::showEvent(QShowEvent* event) {
    if (!filled_) Refill();
    QListWidget::showEvent(event);
}

void TDirectoryListBox::SetDirectory(const QString& directory) {
    QDir dir(directory);
    // A folder that does not exist is ignored: the old folder stays and no signal is sent.
    if (!dir.exists()) return;
    directory_ = dir.absolutePath();
    if (filled_) Refill();
    emit DirectoryChanged(directory_);
}

void TDirectoryListBox::Refill() {
    filled_ = true;
    const QDir dir(directory_);
    clear();

    QStringList chain;
    // Climbs with cdUp until the root, prepending each step, so /home/a gives "/", "/home",
    // "/home/a" in that order.
    for (QDir up = dir; ; ) {
        chain.prepend(up.absolutePath());
        if (!up.cdUp()) break;
    }
    int depth = 0;
    for (const QString& path : chain) {
        // Roots show their full native path, the others only their name, each indented two spaces
        // per level.
        const QString name = QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    // Selects the last entry of the chain, which is the folder itself, before its subfolders are
    // added below it.
    setCurrentRow(count() - 1);
    // Subfolders are indented one level deeper than the folder, because depth now equals the
    // chain's length.
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub.fileName(), this);
        item->setData(Qt::UserRole, sub.absoluteFilePath());
    }
}

// Unlike the folder list, no existence check is made: any path is taken as it is.
TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) { SetDirectory(QDir::currentPath()); }

void TFileListBox::showEvent(QShowEvent* event) {
    if (!filled_) Refill();
    QListWidget::showEvent(event);
}

void TFileListBox::setFileMask(const QString& mask) {
    mask_ = mask;
    if (filled_) Refill();
}

void TFileListBox::SetDirectory(const QString& directory) {
    directory_ = QDir(directory).absolutePath();
    if (filled_) Refill();
}

QString TFileListBox::SelectedPath() const {
    const QListWidgetItem* item = currentItem();
    // An item only counts when it is both current and selected; its text is the bare file name,
    // joined to the folder.
    return item && item->isSelected() ? QDir(directory_).filePath(item->text()) : QString();
}

void TFileListBox::Refill() {
    filled_ = true;
    clear();
    // Several patterns are separated by ';', with empty parts dropped; an empty mask gives no
    // filters, and then entryList returns every file.
    const QStringList filters = mask_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    addItems(QDir(directory_).entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase));
}
