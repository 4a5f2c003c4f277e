// The linked drive, folder and file lists of the developer page. This
// platform has no drives: the "drives" are the mounted file systems, each
// named by the folder it is mounted on. Choosing one lists its folders,
// choosing a folder lists its files that match the mask. The lists are
// filled when first shown: the page is hidden unless asked for, and reading
// the mounts and folders would only hold up the program's start.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

signals:
    void DriveChanged(const QString& root);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();
    bool filled_ = false;
};

// Shows the chain of folders down to the current one, then its subfolders;
// a double click opens a folder.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    QString Directory() const { return directory_; }
    void SetDirectory(const QString& directory);

signals:
    void DirectoryChanged(const QString& directory);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refill();

    QString directory_;
    bool filled_ = false;
};

class TFileListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QString fileMask READ fileMask WRITE setFileMask)
public:
    explicit TFileListBox(QWidget* parent = nullptr);

    QString fileMask() const { return mask_; }
    void setFileMask(const QString& mask);

    QString Directory() const { return directory_; }
    void SetDirectory(const QString& directory);
    // The selected file's full path; empty when none is selected.
    QString SelectedPath() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refill();

    QString mask_ = QStringLiteral("*.*");
    QString directory_;
    bool filled_ = false;
};
