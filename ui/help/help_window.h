// The window that shows one compiled help file: its table of contents and
// keyword index beside the page, with Back, Forward and Home.
#pragma once

#include <QWidget>
#include <memory>

#include "ui/help/chm_file.h"
#include "ui/help/help_sitemap.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class THelpBrowser;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(std::unique_ptr<ChmFile> file, QWidget* parent = nullptr);
    ~THelpWindow() override;

    const ChmFile& File() const { return *file_; }

    // Shows an object of the file ("/files.htm", "/files.htm#list"); false,
    // and nothing changes, when the file has no such object.
    bool ShowTopic(const QString& objectName);
    // The contents tab, with the default topic when no page is shown yet.
    void ShowContents();
    // The index tab with `keyword` typed in; the first entry that begins with
    // it is selected and its topic shown.
    void ShowIndex(const QString& keyword);

    // The object shown, without its fragment ("/files.htm"); empty before any.
    QString CurrentTopic() const;

    QTabWidget* Navigation() const { return navigation_; }
    QTreeWidget* Contents() const { return contents_; }
    QLineEdit* IndexKeyword() const { return indexKeyword_; }
    QListWidget* Index() const { return index_; }
    THelpBrowser* Browser() const { return browser_; }

private:
    void FillContents(const std::vector<SitemapEntry>& entries, QTreeWidgetItem* parent);
    void FillIndex(const std::vector<SitemapEntry>& entries);
    void SelectInIndex(const QString& keyword);
    void ShowIndexSelection();
    void MarkInContents(const QString& objectName);
    QString HomeTopic() const;
    QString FileTitle() const;

    std::unique_ptr<ChmFile> file_;
    QTabWidget* navigation_;
    QTreeWidget* contents_;
    QLineEdit* indexKeyword_;
    QListWidget* index_;
    THelpBrowser* browser_;
};
