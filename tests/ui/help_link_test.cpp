// The "Help" and "About" links, the help unit's start and end, our viewer's
// answers to the help system, and the About window's web link.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/application.h"
#include "tests/ui/help/help_topics.h"
#include "tests/app/main_window_fixture.h"
#include "ui/about_window.h"
#include "ui/help/html_help_unit.h"

namespace {

using helptest::BuiltHelpFile;
using helptest::ContextTopics;

// A viewer that records the context requests it is asked to show.
class RecordingViewer : public IExtendedHelpViewer {
public:
    // One context request exactly as DisplayHelpByContext received it.
    struct Request {
        int context;
        QString file;
    };
    // Requests in order of arrival; the tests read the last one and the total count.
    std::vector<Request> shown;
    // The ID that the help system handed over through NotifyID at registration, used afterwards to
    // release the viewer.
    int id = 0;

    QString GetViewerName() override { return QStringLiteral("Recorder"); }
    int UnderstandsKeyword(const QString&) override { return 0; }
    QStringList GetHelpStrings(const QString&) override { return {}; }
    bool CanShowTableOfContents() override { return false; }
    void ShowTableOfContents() override {}
    void ShowHelp(const QString&) override {}
    void NotifyID(int viewerID) override { id = viewerID; }
    void SoftShutDown() override {}
    void ShutDown() override {}
    bool UnderstandsTopic(const QString&) override { return false; }
    void DisplayTopic(const QString&) override {}
    // Claims every context for every file, so the help system sends each context request to this
    // viewer.
    bool UnderstandsContext(int, const QString&) override { return true; }
    void DisplayHelpByContext(int context, const QString& file) override { shown.push_back({context, file}); }
};

// Opens the main window with its program folder in a fresh temporary folder, so each test decides
// whether a help file lies beside the program.
class HelpLink : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(programFolder.isValid());
        CreateForm();
        form->show();
        // Set after CreateForm and ending in '/', because HelpFileBesideProgram appends the file
        // name directly.
        form->paths.AppDir = programFolder.path() + QLatin1Char('/');
    }
    void TearDown() override {
        // A null reader with HH_CLOSE_ALL closes any help window a test left open before the main
        // window goes away.
        HtmlHelpA(nullptr, nullptr, nullptr, HH_CLOSE_ALL, 0);
        apptest::MainWindowFixture::TearDown();
    }

    // Picks the page first, so the click on the help link asks for that page's context number.
    void ClickHelpOnPage(int page) {
        form->PageControl1->setCurrentIndex(page);
        QTest::mouseClick(form->Label6, Qt::LeftButton);
    }
    QString HelpFileBesideProgram() const { return form->paths.AppDir + QStringLiteral("zidorazudozid.chm"); }
    // QFile::copy fails when the target already exists, so each test copies the file at most once.
    void PutHelpFileBesideProgram() { ASSERT_TRUE(QFile::copy(BuiltHelpFile, HelpFileBesideProgram())); }

    QTemporaryDir programFolder;
};

// Needs no help file: the recorder answers every context, and each click must name the file beside
// the program.
TEST_F(HelpLink, AsksTheHelpSystemForTheContextNumberOfThePageShown) {
    auto recorder = std::make_shared<RecordingViewer>();
    auto manager = helpSystem->RegisterViewer(recorder);
    for (const auto& c : ContextTopics) {
        SCOPED_TRACE(c.page);
        ClickHelpOnPage(c.page);
        ASSERT_FALSE(recorder->shown.empty());
        EXPECT_EQ(recorder->shown.back().context, c.context);
        EXPECT_EQ(recorder->shown.back().file, HelpFileBesideProgram());
        // A click also sets both the application's help file and the help system's current file.
        EXPECT_EQ(helpSystem->ApplicationHelpFile(), HelpFileBesideProgram());
        EXPECT_EQ(helpSystem->GetHelpFile(), HelpFileBesideProgram());
    }
    // Exactly one request per click: five pages, five requests.
    EXPECT_EQ(recorder->shown.size(), std::size(ContextTopics));
    // Releases the recorder before the fixture tears the help system down.
    manager->Release(recorder->id);
}

// With the real viewer and the file in place, each page opens a visible window at that page's
// topic from ContextTopics.
TEST_F(HelpLink, OpensTheHelpWindowAtThePageShown) {
    HtmlHelpUnit unit(*helpSystem);
    PutHelpFileBesideProgram();
    for (const auto& c : ContextTopics) {
        SCOPED_TRACE(c.page);
        ClickHelpOnPage(c.page);
        THelpWindow* window = OpenHelpWindow(HelpFileBesideProgram());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->CurrentTopic(), c.topic);
    }
    // No message box appears for any of the pages.
    EXPECT_TRUE(catcher.boxes.empty());
}

// Without the file, ShowHelpTopic returns without throwing, and no window opens.
TEST_F(HelpLink, DoesNothingWithoutTheHelpFile) {
    HtmlHelpUnit unit(*helpSystem);
    for (const auto& c : ContextTopics) {
        ClickHelpOnPage(c.page);
        form->helpLinks->ShowHelpTopic();  // and raises nothing
    }
    EXPECT_EQ(OpenHelpWindowCount(), 0);
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(HelpLink, ClosingHelpAtProgramEndClosesItsWindows) {
    PutHelpFileBesideProgram();
    HtmlHelpUnit unit(*helpSystem);
    // Counted after the unit has registered its viewer, so End must bring the count back down by
    // exactly one.
    const int viewers = helpSystem->ViewerCount();
    ClickHelpOnPage(2);
    QPointer<THelpWindow> window = OpenHelpWindow(HelpFileBesideProgram());
    ASSERT_TRUE(window);

    // End closes the open window, unregisters the viewer, clears the viewer name and lets go of
    // the reader library.
    unit.End();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(helpSystem->ViewerCount(), viewers - 1);
    EXPECT_TRUE(unit.HtmlHelpViewerName.isEmpty());
    EXPECT_FALSE(unit.HelpReaderLibrary);
}

// A reader library that cannot be loaded gives one warning box with this title, text, icon and an
// Ok button, and no viewer is registered.
TEST_F(HelpLink, WithoutTheHelpReaderStartWarnsAndHelpOpensNothing) {
    const int viewers = helpSystem->ViewerCount();
    HtmlHelpUnit unit(*helpSystem, QStringLiteral("libno-such-help-reader.so.1"));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].title, QStringLiteral("Warning!"));
    EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Unable to view HTML help (*.chm). Update windows help system. "
                                                    "Get new \"HHCTRL.OCX\" library."));
    EXPECT_EQ(catcher.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(catcher.boxes[0].buttons, QMessageBox::Ok);
    EXPECT_FALSE(unit.HelpReaderLibrary);
    EXPECT_EQ(helpSystem->ViewerCount(), viewers);

    // No viewer for context numbers: the request fails, and the program
    // drops the error of a click.
    PutHelpFileBesideProgram();
    // With no viewer at all, nothing answers the context, so a direct ShowHelpTopic throws
    // HelpRequestError, while the click swallows that error.
    ASSERT_EQ(viewers, 0);
    EXPECT_THROW(form->helpLinks->ShowHelpTopic(), HelpRequestError);
    ClickHelpOnPage(0);
    EXPECT_EQ(OpenHelpWindowCount(), 0);
    unit.End();
}

// In an unattended run the same warning goes to standard error instead of into a box that nobody
// would answer.
TEST_F(HelpLink, WithoutTheHelpReaderARunWithoutAUserWarnsOnStandardError) {
    TApplication::SetUnattended(true);
    ::testing::internal::CaptureStderr();
    HtmlHelpUnit unit(*helpSystem, QStringLiteral("libno-such-help-reader.so.1"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The flag is reset straight after the capture so that later tests run attended again.
    TApplication::SetUnattended(false);
    EXPECT_NE(said.find(HelpUnavailableText.toStdString()), std::string::npos) << said;
    EXPECT_TRUE(catcher.boxes.empty()) << "a box that no one would answer";
    unit.End();
}

// libm loads but lacks the help entry: the unit keeps the library, prints nothing, leaves
// HtmlHelpEntry null, and its viewer opens no window.
TEST_F(HelpLink, AReaderWithoutTheFunctionsHelpNeedsRegistersAViewerThatShowsNothing) {
    PutHelpFileBesideProgram();
    ::testing::internal::CaptureStderr();
    HtmlHelpUnit unit(*helpSystem, QStringLiteral("libm.so.6"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string());
    EXPECT_TRUE(unit.HelpReaderLibrary);
    EXPECT_EQ(unit.HtmlHelpEntry, nullptr);
    ClickHelpOnPage(0);
    EXPECT_EQ(OpenHelpWindowCount(), 0);
    unit.End();
}

// The unit lives in an optional so that it is built after HelpLink::SetUp has made the help system
// and destroyed before HelpLink::TearDown.
class HtmlHelpViewerTest : public HelpLink {
protected:
    void SetUp() override {
        HelpLink::SetUp();
        unit.emplace(*helpSystem);
        ASSERT_TRUE(unit->HtmlViewer);
        PutHelpFileBesideProgram();
        // As the program leaves it after a first "Help": both the
        // application's and the help system's current file are set.
        form->helpLinks->ShowHelpTopic();
        // Closes the window that first Help opened, so that every test starts with no window open.
        HtmlHelpA(nullptr, nullptr, nullptr, HH_CLOSE_ALL, 0);
    }
    void TearDown() override {
        unit.reset();
        HelpLink::TearDown();
    }
    // The window currently open on the file beside the program, or null if there is none.
    THelpWindow* Window() const { return OpenHelpWindow(HelpFileBesideProgram()); }

    std::optional<HtmlHelpUnit> unit;
};

TEST_F(HtmlHelpViewerTest, AnswersTheHelpSystemAsAnHtmlHelpViewer) {
    THtmlHelpViewer& viewer = *unit->HtmlViewer;
    EXPECT_EQ(viewer.GetViewerName(), QStringLiteral("HtmlHelp"));
    // Any keyword, even an empty one, is understood with 1 and gives one string, "HtmlHelp: "
    // followed by the keyword.
    for (const QString& keyword : {QString(), QStringLiteral("anything")}) {
        EXPECT_EQ(viewer.UnderstandsKeyword(keyword), 1);
        EXPECT_EQ(viewer.GetHelpStrings(keyword), QStringList{QStringLiteral("HtmlHelp: ") + keyword});
    }
    EXPECT_TRUE(viewer.CanShowTableOfContents());
    EXPECT_TRUE(viewer.UnderstandsTopic(QStringLiteral("x.htm")));
    // Every context is claimed, even a negative one in a file that does not exist.
    EXPECT_TRUE(viewer.UnderstandsContext(-5, QStringLiteral("/nowhere.chm")));
    EXPECT_FALSE(viewer.CallWinHelp(nullptr, HelpFileBesideProgram(), 0, 0));
    EXPECT_EQ(viewer.HelpManager().get(), static_cast<IHelpManager*>(helpSystem.get()));
    EXPECT_GT(viewer.ViewerID(), 0);

    // The selector picks this viewer; the tester turns WinHelp away.
    ASSERT_EQ(helpSystem->HelpSelector(), unit->HtmlSelector.get());
    // The selector answers with the index one below the viewer's ID, for example 0 when the ID is
    // 1.
    EXPECT_EQ(unit->HtmlSelector->SelectKeyword({QStringLiteral("a"), QStringLiteral("b")}), viewer.ViewerID() - 1);
    EXPECT_EQ(unit->HtmlSelector->TableOfContents({}), viewer.ViewerID() - 1);
    ASSERT_EQ(helpSystem->WinHelpTester(), unit->HtmlTester.get());
    // The tester refuses every WinHelp link, topic and context, and offers no strings, path or
    // default file.
    EXPECT_FALSE(helpSystem->WinHelpTester()->CanShowALink(QStringLiteral("a"), HelpFileBesideProgram()));
    EXPECT_FALSE(helpSystem->WinHelpTester()->CanShowTopic(QStringLiteral("a"), HelpFileBesideProgram()));
    EXPECT_FALSE(helpSystem->WinHelpTester()->CanShowContext(200, HelpFileBesideProgram()));
    EXPECT_EQ(helpSystem->WinHelpTester()->GetHelpStrings(QStringLiteral("a")), nullptr);
    EXPECT_TRUE(helpSystem->WinHelpTester()->GetHelpPath().isEmpty());
    EXPECT_TRUE(helpSystem->WinHelpTester()->GetDefaultHelpFile().isEmpty());
}

TEST_F(HtmlHelpViewerTest, ShowsTopicsContentsKeywordsAndContextsOfTheApplicationsHelpFile) {
    THtmlHelpViewer& viewer = *unit->HtmlViewer;
    // A topic without a leading slash is opened as "/destination.htm".
    viewer.DisplayTopic(QStringLiteral("destination.htm"));
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->CurrentTopic(), QStringLiteral("/destination.htm"));

    // A keyword switches the window's navigation to its second tab and opens the matching topic.
    viewer.ShowHelp(QStringLiteral("Quick"));
    EXPECT_EQ(Window()->Navigation()->currentIndex(), 1);
    EXPECT_EQ(Window()->CurrentTopic(), QStringLiteral("/quick_convert.htm"));

    viewer.ShowTableOfContents();
    EXPECT_EQ(Window()->Navigation()->currentIndex(), 0);

    // Context 230 is the developer page's number in ContextTopics.
    viewer.DisplayHelpByContext(230, QString());  // no file named: the application's
    EXPECT_EQ(Window()->CurrentTopic(), QStringLiteral("/developer.htm"));

    QPointer<THelpWindow> window = Window();
    // SoftShutDown closes the viewer's windows.
    viewer.SoftShutDown();
    EXPECT_TRUE(window.isNull());
}

// A missing file opens nothing through any path: context, manager context, topic, contents or
// keyword.
TEST_F(HtmlHelpViewerTest, NamedFilesThatDoNotExistOpenNothing) {
    THtmlHelpViewer& viewer = *unit->HtmlViewer;
    viewer.DisplayHelpByContext(200, programFolder.filePath(QStringLiteral("absent.chm")));
    helpSystem->SetApplicationHelpFile(programFolder.filePath(QStringLiteral("absent.chm")));
    helpSystem->ShowContextHelp(200, QString());  // the manager's file is now empty too
    viewer.DisplayTopic(QStringLiteral("files.htm"));
    viewer.ShowTableOfContents();
    viewer.ShowHelp(QStringLiteral("Convert"));
    EXPECT_EQ(OpenHelpWindowCount(), 0);
}

TEST_F(HtmlHelpViewerTest, ShutDownClosesItsWindowsAndLetsGoOfTheHelpSystem) {
    unit->HtmlViewer->DisplayHelpByContext(200, HelpFileBesideProgram());
    QPointer<THelpWindow> window = Window();
    ASSERT_TRUE(window);
    // ShutDown closes the window, clears the viewer's help manager and removes the WinHelp tester
    // from the help system.
    unit->HtmlViewer->ShutDown();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(unit->HtmlViewer->HelpManager(), nullptr);
    EXPECT_EQ(helpSystem->WinHelpTester(), nullptr);
    // The viewer's ID is then released from the help system by the test itself.
    helpSystem->Release(unit->HtmlViewer->ViewerID());
}

// Records what the About window asks the desktop to open.
class Desktop : public QObject {
    Q_OBJECT
public:
    // Registers this object as the handler for http and https, so QDesktopServices::openUrl calls
    // Open instead of starting a browser.
    Desktop() {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // Unregisters in the destructor, so that no later test's openUrl reaches a destroyed object.
    ~Desktop() override {
        for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

// The link opens the product page exactly once, its host matches the text shown on the label, and
// the window then closes.
TEST(AboutWindow, TheWebLinkAsksTheDesktopToOpenTheProductPageAndCloses) {
    Desktop desktop;
    TForm4 about;
    about.show();
    QTest::mouseClick(about.Label2, Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl(QString::fromLatin1(TForm4::ProductPage)));
    EXPECT_EQ(desktop.opened[0].path(), QStringLiteral("/zido_razudozid/mc.htm"));
    EXPECT_EQ(desktop.opened[0].host(), about.Label2->text());
    EXPECT_FALSE(about.isVisible());
}

// The Close button hides the window without opening anything.
TEST(AboutWindow, CloseClosesIt) {
    Desktop desktop;
    TForm4 about;
    about.show();
    QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// After the click has returned, the About window is still visible and is the active modal widget;
// its Close button then hides it.
TEST_F(HelpLink, AboutShowsTheAboutWindowUntilItIsClosed) {
    TForm4& about = *form->Form4;
    QTest::mouseClick(form->Label10, Qt::LeftButton);
    // Shown modal, and the click has returned: the window waits without holding its caller.
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &about);
    QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

}  // namespace

#include "help_link_test.moc"
