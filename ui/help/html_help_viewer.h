// Our help viewer for compiled HTML help, the selector that always picks it,
// and the tester that turns every old-style WinHelp request away.
#pragma once

#include "ui/help/help_manager.h"

class HtmlHelpUnit;

class THtmlHelpViewer : public ISpecialWinHelpViewer {
public:
    // `unit` gives the reader, its entry point, the viewer's name and the
    // help system the viewer serves.
    explicit THtmlHelpViewer(const HtmlHelpUnit& unit) : unit_(unit) {}

    QString GetViewerName() override;
    int UnderstandsKeyword(const QString& keyword) override;
    QStringList GetHelpStrings(const QString& keyword) override;
    bool CanShowTableOfContents() override;
    void ShowTableOfContents() override;
    void ShowHelp(const QString& keyword) override;
    void NotifyID(int viewerID) override;
    void SoftShutDown() override;
    void ShutDown() override;
    bool UnderstandsTopic(const QString& topic) override;
    void DisplayTopic(const QString& topic) override;
    bool UnderstandsContext(int contextID, const QString& helpFile) override;
    void DisplayHelpByContext(int contextID, const QString& helpFile) override;
    bool CallWinHelp(QWidget* window, const QString& helpFile, uint32_t command, uintptr_t data) override;

    int ViewerID() const { return viewerID_; }
    const std::shared_ptr<IHelpManager>& HelpManager() const { return helpManager_; }
    void SetHelpManager(std::shared_ptr<IHelpManager> manager) { helpManager_ = std::move(manager); }

private:
    // The help manager's current file, else the application's.
    QString HelpFile() const;
    QWidget* Window() const;
    // Hands a request to the help reader's entry point; without one, nothing
    // happens.
    void CallHtmlHelp(QWidget* window, const QString& file, uint32_t command, uintptr_t data) const;

    const HtmlHelpUnit& unit_;
    int32_t viewerID_ = 0;
    std::shared_ptr<IHelpManager> helpManager_;
};

class THtmlHelpSelector : public IHelpSelector {
public:
    explicit THtmlHelpSelector(std::shared_ptr<THtmlHelpViewer> viewer) : viewer_(std::move(viewer)) {}
    int SelectKeyword(const QStringList& keywords) override;
    int TableOfContents(const QStringList& contents) override;

private:
    std::shared_ptr<THtmlHelpViewer> viewer_;
};

class THtmlHelpTester : public IWinHelpTester {
public:
    bool CanShowALink(const QString& link, const QString& helpFile) override;
    bool CanShowTopic(const QString& topic, const QString& helpFile) override;
    bool CanShowContext(int contextID, const QString& helpFile) override;
    std::unique_ptr<QStringList> GetHelpStrings(const QString& keyword) override;
    QString GetHelpPath() override;
    QString GetDefaultHelpFile() override;
};
