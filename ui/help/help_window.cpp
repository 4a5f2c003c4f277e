/*
 * Builds a top-level help window over one ChmFile: a tab widget with a contents tree and a keyword
 * index on one side, and a THelpBrowser page with Back, Forward and Home on the other. Both
 * navigation panes are filled once, in the constructor, from the file's sitemaps, each item
 * holding its resolved topic under TopicRole. Every route to a page goes through ShowTopic, which
 * resolves the object name and sets the browser's source; the browser's sourceChanged signal then
 * selects the matching contents item and retitles the window.
 */
#include "ui/help/help_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/help/help_browser.h"

namespace {

// Item data role that holds the resolved topic of a contents or index item.
constexpr int TopicRole = Qt::UserRole;

// No sitemap name, or an object the file cannot read, gives an empty list rather than an error;
// the bytes are decoded as UTF-8.
std::vector<SitemapEntry> ReadSitemap(const ChmFile& file, const QString& objectName) {
    if (objectName.isEmpty()) return {};
    return ParseSitemap(QString::fromUtf8(file.Read(objectName).value_or(QByteArray())));
}

QToolButton* NavigationButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

THelpWindow::THelpWindow(std::unique_ptr<ChmFile> file, QWidget* parent)
    : QWidget(parent, Qt::Window), file_(std::move(file)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FileTitle());
    resize(820, 560);

    navigation_ = new QTabWidget(this);
    contents_ = new QTreeWidget(navigation_);
    contents_->header()->hide();
    navigation_->addTab(contents_, tr("Contents"));

    auto* indexPage = new QWidget(navigation_);
    indexKeyword_ = new QLineEdit(indexPage);
    indexKeyword_->setPlaceholderText(tr("Type in the keyword to find"));
    index_ = new QListWidget(indexPage);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(indexKeyword_);
    indexLayout->addWidget(index_);
    navigation_->addTab(indexPage, tr("Index"));

    auto* pagePane = new QWidget(this);
    auto* back = NavigationButton(tr("Back"), pagePane);
    auto* forward = NavigationButton(tr("Forward"), pagePane);
    auto* home = NavigationButton(tr("Home"), pagePane);
    // The browser is handed the file itself, so it must not outlive file_; see the destructor.
    browser_ = new THelpBrowser(*file_, pagePane);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(home);
    buttons->addStretch();
    auto* pageLayout = new QVBoxLayout(pagePane);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addLayout(buttons);
    pageLayout->addWidget(browser_);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(navigation_);
    splitter->addWidget(pagePane);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The tree is filled before anything can ask for Home, since HomeTopic falls back on the first
    // contents item.
    FillContents(ReadSitemap(*file_, file_->ContentsFile()), nullptr);
    contents_->expandAll();
    FillIndex(ReadSitemap(*file_, file_->IndexFile()));

    back->setEnabled(false);
    forward->setEnabled(false);
    // Back and Forward start disabled and then follow the browser's history signals.
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    // Home is resolved again at each click; when it gives no topic, ShowTopic leaves the page as
    // it is.
    connect(home, &QToolButton::clicked, this, [this] { ShowTopic(HomeTopic()); });
    // Emitted before source() changes: the new address is the argument.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& address) {
        // The path drops the fragment, so "/files.htm#list" still matches the item stored as
        // "/files.htm".
        MarkInContents(address.path());
        // The page's title first: it tells help windows apart in a task bar.
        const QString page = browser_->documentTitle();
        setWindowTitle(page.isEmpty() ? FileTitle() : page + QStringLiteral(" - ") + FileTitle());
    });
    // Items whose topic did not resolve hold an empty string, which ShowTopic refuses, so clicking
    // them changes nothing.
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowTopic(item->data(0, TopicRole).toString()); });
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowTopic(item->data(0, TopicRole).toString()); });
    // Typing only moves the selection; Enter or activating a row shows the topic.
    connect(indexKeyword_, &QLineEdit::textEdited, this, &THelpWindow::SelectInIndex);
    connect(indexKeyword_, &QLineEdit::returnPressed, this, &THelpWindow::ShowIndexSelection);
    connect(index_, &QListWidget::itemActivated, this, &THelpWindow::ShowIndexSelection);
}

// QWidget's destructor deletes child widgets only after file_ is already destroyed, so the browser
// is deleted here, earlier.
THelpWindow::~THelpWindow() {
    // The page view reads from the file: it goes first.
    delete browser_;
}

// When the file cannot resolve `objectName`, returns false before the browser is touched.
bool THelpWindow::ShowTopic(const QString& objectName) {
    const QString topic = file_->ResolveTopic(objectName);
    if (topic.isEmpty()) return false;
    browser_->setSource(THelpBrowser::AddressOf(topic));
    return true;
}

// Tab 0 is Contents, the first tab added in the constructor.
void THelpWindow::ShowContents() {
    navigation_->setCurrentIndex(0);
    if (CurrentTopic().isEmpty()) ShowTopic(HomeTopic());
}

void THelpWindow::ShowIndex(const QString& keyword) {
    // Tab 1 is Index. A keyword matching no row clears the selection, so ShowIndexSelection shows
    // nothing and the home topic appears only if no page was shown before.
    navigation_->setCurrentIndex(1);
    indexKeyword_->setText(keyword);
    SelectInIndex(keyword);
    ShowIndexSelection();
    if (CurrentTopic().isEmpty()) ShowTopic(HomeTopic());
}

// The URL path carries no fragment, so a page shown as "/files.htm#list" gives "/files.htm".
QString THelpWindow::CurrentTopic() const { return browser_->source().path(); }

// Recurses down the sitemap tree; a null parent makes the item a top-level item of contents_.
void THelpWindow::FillContents(const std::vector<SitemapEntry>& entries, QTreeWidgetItem* parent) {
    for (const SitemapEntry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, entry.name);
        item->setData(0, TopicRole, file_->ResolveTopic(entry.local));
        FillContents(entry.children, item);
    }
}

// Flattens the index tree into one list in depth-first order: a keyword's subentries follow it,
// without indentation.
void THelpWindow::FillIndex(const std::vector<SitemapEntry>& entries) {
    for (const SitemapEntry& entry : entries) {
        auto* item = new QListWidgetItem(entry.name, index_);
        item->setData(TopicRole, file_->ResolveTopic(entry.local));
        FillIndex(entry.children);
    }
}

// Selects the first row in list order whose text starts with the trimmed keyword, ignoring case; "
// fi" picks "Files" before a later "Filters". An empty keyword matches the first row, and no match
// clears the selection.
void THelpWindow::SelectInIndex(const QString& keyword) {
    for (int row = 0; row < index_->count(); ++row) {
        if (index_->item(row)->text().startsWith(keyword.trimmed(), Qt::CaseInsensitive)) {
            index_->setCurrentRow(row);
            return;
        }
    }
    index_->setCurrentRow(-1);
}

void THelpWindow::ShowIndexSelection() {
    // Nothing happens when no row is selected.
    if (QListWidgetItem* item = index_->currentItem()) ShowTopic(item->data(TopicRole).toString());
}

// Walks the whole tree in pre-order and selects the first item with that topic; with no match, the
// old selection stays.
void THelpWindow::MarkInContents(const QString& objectName) {
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        if ((*it)->data(0, TopicRole).toString() == objectName) {
            contents_->setCurrentItem(*it);
            return;
        }
    }
}

// Without a title, the file's name without its directory stands in.
QString THelpWindow::FileTitle() const {
    return file_->Title().isEmpty() ? QFileInfo(file_->Path()).fileName() : file_->Title();
}

// The file's default topic, else the first contents item's topic, else empty; depends on contents_
// already being filled.
QString THelpWindow::HomeTopic() const {
    if (!file_->DefaultTopic().isEmpty()) return file_->DefaultTopic();
    QTreeWidgetItemIterator first(contents_);
    return *first ? (*first)->data(0, TopicRole).toString() : QString();
}
