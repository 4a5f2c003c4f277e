// The application's help system: the program sends it help requests, and it
// hands each one to the first registered viewer that understands it. Viewers,
// the selector and the WinHelp tester are reference counted (shared_ptr), so
// whoever registered them and the help system can both hold them; so is the
// help system itself, since each viewer keeps the one it is registered with.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

class QWidget;

// What a viewer learns from the help system it is registered with.
class IHelpManager {
public:
    virtual ~IHelpManager() = default;
    virtual QWidget* GetHandle() const = 0;    // the window that owns help windows
    virtual QString GetHelpFile() const = 0;   // the file of the request being served
    virtual void Release(int viewerID) = 0;    // unregisters that viewer
};

class ICustomHelpViewer {
public:
    virtual ~ICustomHelpViewer() = default;
    virtual QString GetViewerName() = 0;
    virtual int UnderstandsKeyword(const QString& keyword) = 0;  // number of matches
    virtual QStringList GetHelpStrings(const QString& keyword) = 0;
    virtual bool CanShowTableOfContents() = 0;
    virtual void ShowTableOfContents() = 0;
    virtual void ShowHelp(const QString& keyword) = 0;
    virtual void NotifyID(int viewerID) = 0;
    virtual void SoftShutDown() = 0;
    virtual void ShutDown() = 0;
};

class IExtendedHelpViewer : public ICustomHelpViewer {
public:
    virtual bool UnderstandsTopic(const QString& topic) = 0;
    virtual void DisplayTopic(const QString& topic) = 0;
    virtual bool UnderstandsContext(int contextID, const QString& helpFile) = 0;
    virtual void DisplayHelpByContext(int contextID, const QString& helpFile) = 0;
};

class ISpecialWinHelpViewer : public IExtendedHelpViewer {
public:
    virtual bool CallWinHelp(QWidget* window, const QString& helpFile, uint32_t command, uintptr_t data) = 0;
};

// Chooses among several viewers that can serve a request; returns an index.
class IHelpSelector {
public:
    virtual ~IHelpSelector() = default;
    virtual int SelectKeyword(const QStringList& keywords) = 0;
    virtual int TableOfContents(const QStringList& contents) = 0;
};

// Asked by an old-style WinHelp viewer before it accepts a request.
class IWinHelpTester {
public:
    virtual ~IWinHelpTester() = default;
    virtual bool CanShowALink(const QString& link, const QString& helpFile) = 0;
    virtual bool CanShowTopic(const QString& topic, const QString& helpFile) = 0;
    virtual bool CanShowContext(int contextID, const QString& helpFile) = 0;
    virtual std::unique_ptr<QStringList> GetHelpStrings(const QString& keyword) = 0;  // none: no list
    virtual QString GetHelpPath() = 0;
    virtual QString GetDefaultHelpFile() = 0;
};

// Raised when no registered viewer can serve a request.
class HelpRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THelpManager : public IHelpManager, public std::enable_shared_from_this<THelpManager> {
    struct CreationKey {
        explicit CreationKey() = default;
    };

public:
    // Only ever owned through a shared_ptr: registering a viewer shares it.
    static std::shared_ptr<THelpManager> Create() { return std::make_shared<THelpManager>(CreationKey()); }
    explicit THelpManager(CreationKey) {}

    // Adds a viewer after those already registered, gives it its number and
    // returns the manager for it to keep.
    std::shared_ptr<IHelpManager> RegisterViewer(const std::shared_ptr<ICustomHelpViewer>& viewer);
    void Release(int viewerID) override;
    int ViewerCount() const { return static_cast<int>(viewers_.size()); }

    // Keeps `helpFile` as the current help file, then asks the viewers that
    // understand contexts, in registration order; the first that understands
    // the number shows it. Raises HelpRequestError when none does.
    void ShowContextHelp(int contextID, const QString& helpFile);

    void AssignHelpSelector(std::shared_ptr<IHelpSelector> selector) { selector_ = std::move(selector); }
    IHelpSelector* HelpSelector() const { return selector_.get(); }

    // What the old-style WinHelp viewer consults; none means it accepts.
    void AssignWinHelpTester(std::shared_ptr<IWinHelpTester> tester) { winHelpTester_ = std::move(tester); }
    IWinHelpTester* WinHelpTester() const { return winHelpTester_.get(); }

    // The owner of help windows: the application's active window.
    QWidget* GetHandle() const override;
    QString GetHelpFile() const override { return currentHelpFile_; }

    // The application's help file, which a viewer falls back to when a
    // request names none.
    QString ApplicationHelpFile() const { return applicationHelpFile_; }
    void SetApplicationHelpFile(const QString& file) { applicationHelpFile_ = file; }

private:
    struct Registration {
        int id;
        std::shared_ptr<ICustomHelpViewer> viewer;
    };
    std::vector<Registration> viewers_;
    int lastID_ = 0;
    QString currentHelpFile_;
    QString applicationHelpFile_;
    std::shared_ptr<IHelpSelector> selector_;
    std::shared_ptr<IWinHelpTester> winHelpTester_;
};
