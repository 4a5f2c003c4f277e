/*
 * The help viewer the help system calls. Each request picks a file, the manager's current one or
 * else the application's, checks that it exists and passes it with a command to the unit's
 * HtmlHelpEntry as a UTF-8 path. The viewer claims every keyword, topic and context; the selector
 * always picks it, and the tester declines every WinHelp request.
 */
#include "ui/help/html_help_viewer.h"

#include <QFileInfo>

#include "ui/help/html_help_unit.h"

void THtmlHelpViewer::CallHtmlHelp(QWidget* window, const QString& file, uint32_t command, uintptr_t data) const {
    if (!unit_.HtmlHelpEntry) return;
    // The UTF-8 bytes live in `path` until the call returns; a null file is passed as a null
    // pointer, as HH_CLOSE_ALL expects.
    const QByteArray path = file.toUtf8();
    unit_.HtmlHelpEntry(unit_.HelpReaderLibrary.get(), window, file.isNull() ? nullptr : path.constData(), command,
                        data);
}

QString THtmlHelpViewer::GetViewerName() { return unit_.HtmlHelpViewerName; }

// Claims every keyword, as one match.
int THtmlHelpViewer::UnderstandsKeyword(const QString& /*keyword*/) { return 1; }

QStringList THtmlHelpViewer::GetHelpStrings(const QString& keyword) {
    // One entry naming the viewer: keyword "Files" gives "HtmlHelp: Files".
    return {unit_.HtmlHelpViewerName + QStringLiteral(": ") + keyword};
}

bool THtmlHelpViewer::CanShowTableOfContents() { return true; }

void THtmlHelpViewer::ShowTableOfContents() {
    const QString file = HelpFile();
    // A missing file makes the request do nothing.
    if (QFileInfo::exists(file)) CallHtmlHelp(Window(), file, HH_DISPLAY_TOC, 0);
}

void THtmlHelpViewer::ShowHelp(const QString& keyword) {
    const QString file = HelpFile();
    if (!QFileInfo::exists(file)) return;
    const QByteArray text = keyword.toUtf8();
    // The keyword travels in `data` as a pointer to UTF-8 bytes, valid only while `text` lives,
    // which spans the call.
    CallHtmlHelp(Window(), file, HH_DISPLAY_INDEX, reinterpret_cast<uintptr_t>(text.constData()));
}

void THtmlHelpViewer::NotifyID(int viewerID) { viewerID_ = viewerID; }

// A null window and file close every help window.
void THtmlHelpViewer::SoftShutDown() { CallHtmlHelp(nullptr, QString(), HH_CLOSE_ALL, 0); }

// Besides closing the windows, drops the manager and removes the WinHelp tester from the help
// system.
void THtmlHelpViewer::ShutDown() {
    SoftShutDown();
    helpManager_.reset();
    unit_.HelpSystem().AssignWinHelpTester(nullptr);
}

bool THtmlHelpViewer::UnderstandsTopic(const QString& /*topic*/) { return true; }

void THtmlHelpViewer::DisplayTopic(const QString& topic) {
    const QString file = HelpFile();
    // Builds the "file ::/topic" form that HtmlHelpA splits at "::"; "a.chm" and "files.htm" give
    // "a.chm ::/files.htm".
    if (QFileInfo::exists(file)) CallHtmlHelp(Window(), file + QStringLiteral(" ::/") + topic, HH_DISPLAY_TOPIC, 0);
}

bool THtmlHelpViewer::UnderstandsContext(int /*contextID*/, const QString& /*helpFile*/) { return true; }

void THtmlHelpViewer::DisplayHelpByContext(int contextID, const QString& helpFile) {
    const QString file = helpFile.isEmpty() ? HelpFile() : helpFile;
    // An empty helpFile means the manager's or the application's file.
    if (QFileInfo::exists(file)) CallHtmlHelp(Window(), file, HH_HELP_CONTEXT, static_cast<uint32_t>(contextID));
}

// Refuses every WinHelp call.
bool THtmlHelpViewer::CallWinHelp(QWidget* /*window*/, const QString& /*helpFile*/, uint32_t /*command*/,
                                  uintptr_t /*data*/) {
    return false;
}

QString THtmlHelpViewer::HelpFile() const {
    const QString current = helpManager_ ? helpManager_->GetHelpFile() : QString();
    return current.isEmpty() ? unit_.HelpSystem().ApplicationHelpFile() : current;
}

QWidget* THtmlHelpViewer::Window() const { return helpManager_ ? helpManager_->GetHandle() : nullptr; }

// Picks this viewer by returning its ID less one, whatever the keywords offered.
int THtmlHelpSelector::SelectKeyword(const QStringList& /*keywords*/) { return viewer_->ViewerID() - 1; }

int THtmlHelpSelector::TableOfContents(const QStringList& /*contents*/) { return viewer_->ViewerID() - 1; }

// Every old-style question is declined and no path, file or strings are given.
bool THtmlHelpTester::CanShowALink(const QString&, const QString&) { return false; }

bool THtmlHelpTester::CanShowTopic(const QString&, const QString&) { return false; }

bool THtmlHelpTester::CanShowContext(int, const QString&) { return false; }

std::unique_ptr<QStringList> THtmlHelpTester::GetHelpStrings(const QString&) { return nullptr; }

QString THtmlHelpTester::GetHelpPath() { return {}; }

QString THtmlHelpTester::GetDefaultHelpFile() { return {}; }
