// The help file as built, read through our help reader and help windows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include "tests/ui/help/help_topics.h"
#include "ui/help/help_browser.h"
#include "ui/help/help_sitemap.h"
#include "ui/help/html_help_unit.h"

namespace {

using helptest::BuiltHelpFile;
using helptest::ContextTopics;
using helptest::HtmlHelp;

// Every test needs chmlib; TearDown closes every help window through HH_CLOSE_ALL, so the window
// counts in one test do not carry over to the next.
class HelpFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(unit.HelpReaderLibrary) << "chmlib did not load"; }
    void TearDown() override { HtmlHelpA(nullptr, nullptr, nullptr, HH_CLOSE_ALL, 0); }
    // A request through the unit's reader.
    THelpWindow* Help(const QString& file, uint32_t command, uintptr_t data = 0) const {
        // Goes through the helper with the unit's own reader library, the way the program asks for
        // help.
        return HtmlHelp(*unit.HelpReaderLibrary, file, command, data);
    }

    // Declared before unit so it is built first, since unit is given it on construction, and
    // destroyed after it.
    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    HtmlHelpUnit unit{*helpSystem};
};

// Records the addresses handed to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // The addresses in the order they arrived.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name "Open" with a QUrl, so the name and signature
    // must stay; the moc include at the end of the file is needed for Q_OBJECT.
    void Open(const QUrl& url) { opened.append(url); }
};

// Each context number in the table must open its own page with its title.
TEST_F(HelpFile, EachContextNumberOpensItsPage) {
    for (const auto& c : ContextTopics) {
        SCOPED_TRACE(c.context);
        THelpWindow* window = Help(BuiltHelpFile, HH_HELP_CONTEXT, c.context);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->CurrentTopic(), c.topic);
        EXPECT_EQ(window->Browser()->documentTitle(), c.title);
        // The window's title starts with the page title and " - "; the rest is not checked.
        EXPECT_TRUE(window->windowTitle().startsWith(c.title + QStringLiteral(" - ")));
    }
    // One window per file: every request above went to the same one.
    EXPECT_EQ(OpenHelpWindowCount(), 1);
}

TEST_F(HelpFile, AContextNumberTheFileDoesNotMapOpensNothing) {
    // 240 has no entry in the file's context map, so no window is created.
    EXPECT_EQ(Help(BuiltHelpFile, HH_HELP_CONTEXT, 240), nullptr);
    EXPECT_EQ(OpenHelpWindowCount(), 0);

    // A window already open stays at its page.
    THelpWindow* window = Help(BuiltHelpFile, HH_HELP_CONTEXT, 220);
    ASSERT_NE(window, nullptr);
    // An unmapped number with a window already open returns null and leaves that window at the
    // page 220 opened.
    EXPECT_EQ(Help(BuiltHelpFile, HH_HELP_CONTEXT, 240), nullptr);
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/destination.htm"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HelpFile, FilesThatCannotBeReadOpenNothing) {
    QTemporaryDir folder;
    const QString notHelp = folder.filePath(QStringLiteral("not_help.chm"));
    QFile file(notHelp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("This is no compiled help file, only a few words of text.");
    file.close();
    // Three unreadable cases (a missing file, a text file, a folder), each tried with four
    // commands; context 200 is one the real file maps, so any failure comes from the file alone.
    for (const QString& path : {folder.filePath(QStringLiteral("absent.chm")), notHelp, folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        for (uint32_t command : {HH_DISPLAY_TOPIC, HH_DISPLAY_TOC, HH_DISPLAY_INDEX, HH_HELP_CONTEXT})
            EXPECT_EQ(Help(path, command, command == HH_HELP_CONTEXT ? 200 : 0), nullptr);
    }
    EXPECT_EQ(OpenHelpWindowCount(), 0);
}

TEST_F(HelpFile, ATopicIsNamedAfterTheFileWithABlankTwoColonsAndASlash) {
    struct Case {
        QString request;
        QString topic;  // empty: nothing opens
    } cases[] = {
        {BuiltHelpFile + QStringLiteral(" ::/destination.htm"), QStringLiteral("/destination.htm")},
        {BuiltHelpFile + QStringLiteral("::/quick_convert.htm"), QStringLiteral("/quick_convert.htm")},
        {BuiltHelpFile + QStringLiteral(" ::/files.htm#convert"), QStringLiteral("/files.htm")},
        {BuiltHelpFile, QStringLiteral("/contents.htm")},  // no topic: the default one
        {BuiltHelpFile + QStringLiteral(" ::/no_such_page.htm"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        // Closed between cases so each request opens a fresh window instead of moving one already
        // open.
        HtmlHelpA(nullptr, nullptr, nullptr, HH_CLOSE_ALL, 0);
        THelpWindow* window = Help(c.request, HH_DISPLAY_TOPIC);
        if (c.topic.isEmpty()) {
            EXPECT_EQ(window, nullptr);
            EXPECT_EQ(OpenHelpWindowCount(), 0);
        } else {
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->CurrentTopic(), c.topic);
        }
    }
}

TEST_F(HelpFile, TableOfContentsListsEveryPageAndStartsAtTheContentsPage) {
    THelpWindow* window = Help(BuiltHelpFile, HH_DISPLAY_TOC);
    ASSERT_NE(window, nullptr);
    // Tab 0 of the navigation is the contents tree.
    EXPECT_EQ(window->Navigation()->currentIndex(), 0);
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/contents.htm"));
    QTreeWidget* tree = window->Contents();
    // A single top-level entry whose children are the pages.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QStringList pages;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) pages << tree->topLevelItem(0)->child(i)->text(0);
    for (const auto& c : ContextTopics) EXPECT_TRUE(pages.contains(c.title)) << c.title.toStdString();

    // Choosing an entry shows its page and marks it.
    QTreeWidgetItem* destination = tree->findItems(QStringLiteral("3. Destination"), Qt::MatchRecursive).value(0);
    ASSERT_NE(destination, nullptr);
    // Emitting the signal directly stands in for the user activating the entry.
    emit tree->itemActivated(destination, 0);
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/destination.htm"));
    // A later request for context 260 also moves the tree's selection, so the tree follows the
    // shown page.
    Help(BuiltHelpFile, HH_HELP_CONTEXT, 260);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Quick Convert"));
}

TEST_F(HelpFile, AKeywordOpensTheIndexAtItsFirstEntry) {
    const QByteArray keyword = "reset";
    // HH_DISPLAY_INDEX takes its data as a pointer to the keyword's bytes; the QByteArray keeps
    // them alive during the call.
    THelpWindow* window = Help(BuiltHelpFile, HH_DISPLAY_INDEX, reinterpret_cast<uintptr_t>(keyword.constData()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Navigation()->currentIndex(), 1);
    EXPECT_EQ(window->IndexKeyword()->text(), QStringLiteral("reset"));
    ASSERT_NE(window->Index()->currentItem(), nullptr);
    // "Reset all" is the first entry matching "reset"; it opens format_settings.htm at the
    // fragment "reset".
    EXPECT_EQ(window->Index()->currentItem()->text(), QStringLiteral("Reset all"));
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/format_settings.htm"));
    EXPECT_EQ(window->Browser()->source().fragment(), QStringLiteral("reset"));

    // A keyword without an entry selects none and keeps the page.
    const QByteArray none = "zzz";
    // "zzz" matches no entry.
    Help(BuiltHelpFile, HH_DISPLAY_INDEX, reinterpret_cast<uintptr_t>(none.constData()));
    EXPECT_EQ(window->Index()->currentItem(), nullptr);
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/format_settings.htm"));
}

TEST_F(HelpFile, LinksStayInTheFileAndPicturesComeFromIt) {
    THelpWindow* window = Help(BuiltHelpFile, HH_DISPLAY_TOC);
    ASSERT_NE(window, nullptr);
    THelpBrowser* browser = window->Browser();

    const QImage picture = QImage::fromData(
        browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chm:///images/tonvale.png")))
            .toByteArray());
    EXPECT_EQ(picture.size(), QSize(72, 72));
    // The contents page's picture, as the page names it, is in its document.
    const QVariant shown = browser->document()->resource(
        QTextDocument::ImageResource, browser->source().resolved(QUrl(QStringLiteral("images/tonvale.png"))));
    EXPECT_TRUE(shown.isValid());

    // Nothing from outside the file, even when a page asks for it.
    EXPECT_FALSE(browser->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("file:///etc/hostname")))
                     .isValid());

    UrlRecorder desktop;
    // The recorder handles http only for the next two clicks; it is removed right after so no
    // other test sees it.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &desktop, "Open");
    // A relative link moves inside the file; its fragment is not part of CurrentTopic.
    emit browser->anchorClicked(QUrl(QStringLiteral("files.htm#list")));
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/files.htm"));
    // An http link goes to the desktop handler, and the window stays on its page.
    emit browser->anchorClicked(QUrl(QStringLiteral("http://www.tonvale.example/")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/files.htm"));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.tonvale.example/"))});

    // Back returns to the page before.
    browser->backward();
    // Back goes past files.htm to the contents page the window opened at.
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/contents.htm"));
}

TEST_F(HelpFile, EveryLinkOfEveryPageLeadsToAPageOfTheFile) {
    THelpWindow* window = Help(BuiltHelpFile, HH_DISPLAY_TOC);
    ASSERT_NE(window, nullptr);
    const QStringList pages = {"/contents.htm", "/files.htm", "/format_settings.htm", "/destination.htm",
                               "/developer.htm", "/quick_convert.htm", "/player.htm"};
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        ASSERT_TRUE(window->ShowTopic(page));
        // Links are kept in the character format of text fragments, so every fragment of every
        // block is visited.
        for (QTextBlock block = window->Browser()->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (href.isEmpty()) continue;
                // Only the path is resolved, since QUrl::path drops the fragment.
                EXPECT_FALSE(window->File().ResolveTopic(QUrl(href).path()).isEmpty()) << href.toStdString();
            }
    }
}

TEST_F(HelpFile, CloseAllClosesEveryHelpWindow) {
    QTemporaryDir folder;
    const QString second = folder.filePath(QStringLiteral("second.chm"));
    ASSERT_TRUE(QFile::copy(BuiltHelpFile, second));
    // QPointer turns null when the window is deleted, which is how closing is observed here.
    QPointer<THelpWindow> first = Help(BuiltHelpFile, HH_HELP_CONTEXT, 200);
    QPointer<THelpWindow> other = Help(second, HH_HELP_CONTEXT, 210);
    ASSERT_TRUE(first && other);
    // A different file gets a window of its own.
    EXPECT_NE(first.data(), other.data());
    EXPECT_EQ(OpenHelpWindowCount(), 2);

    // HH_CLOSE_ALL returns null.
    EXPECT_EQ(HtmlHelpA(nullptr, nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(other.isNull());
    EXPECT_EQ(OpenHelpWindowCount(), 0);

    // A window the user closed is gone too, and the next request opens a new one.
    QPointer<THelpWindow> again = Help(BuiltHelpFile, HH_HELP_CONTEXT, 200);
    ASSERT_TRUE(again);
    again->close();
    // Delivers pending deferred deletions so the closed window is destroyed before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(again.isNull());
    EXPECT_NE(Help(BuiltHelpFile, HH_HELP_CONTEXT, 200), nullptr);
}

// Compiles a help project the way the build does; the exit status, and the
// compiler's complaint on failure.
struct Compiled {
    // -1 when the compiler did not finish in time or did not exit normally.
    int status;
    std::string said;
};
// Runs CMake in script mode (-P) on the help compiler script, passing the help compiler, project,
// staging folder and output as -D variables; the TONVALE_ macros come from the build.
Compiled CompileHelp(const QString& project, const QString& staging, const QString& output) {
    QProcess compile;
    compile.start(QStringLiteral(TONVALE_CMAKE),
                  {QStringLiteral("-DCHMCMD=" TONVALE_CHMCMD), QStringLiteral("-DPROJECT=") + project,
                   QStringLiteral("-DSTAGING=") + staging, QStringLiteral("-DOUTPUT=") + output,
                   QStringLiteral("-P"), QStringLiteral(TONVALE_HELP_COMPILER)});
    // Two minutes at most; a hang counts as failure.
    if (!compile.waitForFinished(120000)) return {-1, "the compiler did not finish"};
    return {compile.exitStatus() == QProcess::NormalExit ? compile.exitCode() : -1,
            compile.readAllStandardError().toStdString()};
}

// The compiler stores the context map's topics as absolute paths of the
// folder it compiled in; the file must work wherever it is read.
TEST_F(HelpFile, AHelpFileBuiltInOneFolderIsReadFromAnother) {
    // Held in a unique_ptr so the build folder can be deleted partway through the test.
    auto buildFolder = std::make_unique<QTemporaryDir>();
    QTemporaryDir readFolder;
    const QString staging = QDir(buildFolder->path()).filePath(QStringLiteral("staging"));
    // The output goes to a folder other than the one the help was compiled in.
    const QString output = readFolder.filePath(QStringLiteral("zidorazudozid.chm"));
    const Compiled compiled = CompileHelp(QStringLiteral(TONVALE_HELP_PROJECT), staging, output);
    ASSERT_EQ(compiled.status, 0) << compiled.said;

    {
        ChmFile file(*unit.HelpReaderLibrary, output);
        ASSERT_TRUE(file.IsOpen());
        // #STRINGS must hold the staging path; otherwise this test would no longer exercise
        // absolute build paths.
        const QByteArray names = file.Read(QStringLiteral("/#STRINGS")).value_or(QByteArray());
        ASSERT_TRUE(names.contains(staging.toUtf8())) << "the compiler no longer stores build paths";
    }
    // With the staging folder gone, reading cannot fall back to files left on disk.
    buildFolder.reset();  // nothing of the build folder is left to read from

    for (const auto& c : ContextTopics) {
        SCOPED_TRACE(c.context);
        THelpWindow* window = Help(output, HH_HELP_CONTEXT, c.context);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->CurrentTopic(), c.topic);
        EXPECT_EQ(window->Browser()->documentTitle(), c.title);
    }
}

// Four broken projects; each must end with a nonzero status and leave no output file.
TEST(HelpCompiler, FailsOnAMissingPageOrPictureOrProject) {
    const QString page = QStringLiteral("<html><head><title>P</title></head><body>%1</body></html>");
    struct Case {
        const char* what;
        QString project;  // empty: no project file at all
        QString html;
    } cases[] = {
        {"a picture the page shows is missing", "[OPTIONS]\nCompiled file=t.chm\n[FILES]\np.htm\n",
         page.arg(QStringLiteral("<img src=\"gone.png\">"))},
        {"a page the project lists is missing", "[OPTIONS]\nCompiled file=t.chm\n[FILES]\np.htm\ngone.htm\n",
         page.arg(QStringLiteral("text"))},
        {"the project names no output", "[OPTIONS]\n[FILES]\np.htm\n", page.arg(QStringLiteral("text"))},
        {"there is no project", QString(), page.arg(QStringLiteral("text"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir source, build;
        auto write = [&](const char* name, const QString& text) {
            QFile file(source.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        };
        write("p.htm", c.html);
        // An empty project string writes no t.hhp, so the compile is pointed at a file that does
        // not exist.
        if (!c.project.isEmpty()) write("t.hhp", c.project);
        const QString output = build.filePath(QStringLiteral("t.chm"));
        const Compiled compiled =
            CompileHelp(source.filePath(QStringLiteral("t.hhp")), build.filePath(QStringLiteral("staging")), output);
        EXPECT_NE(compiled.status, 0);
        // A failed compile must not leave a partial t.chm behind.
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

TEST_F(HelpFile, TopicNamesResolveToTheObjectsOfTheFile) {
    ChmFile file(*unit.HelpReaderLibrary, BuiltHelpFile);
    ASSERT_TRUE(file.IsOpen());
    struct Case {
        QString name;
        QString object;
    } cases[] = {
        {"files.htm", "/files.htm"},
        {"/files.htm", "/files.htm"},
        {"/home/someone/build/help/staging/files.htm", "/files.htm"},
        {"C:\\Projects\\help\\destination.htm#top", "/destination.htm#top"},
        {"/build/help/staging/images/tonvale.png", "/images/tonvale.png"},
        {"/build/help/staging/missing.htm", ""},
        {"", ""},
    };
    // The cases cover a bare name, an absolute name, a build path, a Windows path with backslashes
    // that keeps its fragment, a picture in a subfolder, a file not in the help and an empty name,
    // the last two resolving to nothing.
    for (const Case& c : cases) EXPECT_EQ(file.ResolveTopic(c.name), c.object) << c.name.toStdString();

    EXPECT_EQ(file.Title(), QStringLiteral("Tonvale Midi to Audio Converter Help"));
    EXPECT_EQ(file.DefaultTopic(), QStringLiteral("/contents.htm"));
    EXPECT_EQ(file.TopicOfContext(200), QStringLiteral("/files.htm"));
    // Context 0 has no topic.
    EXPECT_EQ(file.TopicOfContext(0), QString());
}

TEST(HelpSitemap, NestedListsBecomeATreeOfEntries) {
    // The sample mixes upper- and lower-case tags and attributes, single-quoted and unquoted
    // values, an &amp; entity, a site-properties object that is no entry, and an entry with two
    // Name params.
    const QString html = QStringLiteral(R"(<HTML><BODY>
<OBJECT type="text/site properties"><param name="Window Styles" value="0x800025"></OBJECT>
<UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Top &amp; more"><param name="Local" value="top.htm"></OBJECT>
  <UL>
    <LI><OBJECT type="text/sitemap"><param name="Name" value="Child"><param name="Local" value='child.htm#x'></OBJECT>
    <UL><LI><object TYPE="text/sitemap"><PARAM NAME="name" VALUE="Grandchild"><param name="Local" value=g.htm></object></UL>
  </UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Second"><param name="Name" value="Alias"></OBJECT>
</UL></BODY></HTML>)");
    const auto entries = ParseSitemap(html);
    ASSERT_EQ(entries.size(), 2u);
    // The &amp; entity is decoded.
    EXPECT_EQ(entries[0].name, QStringLiteral("Top & more"));
    EXPECT_EQ(entries[0].local, QStringLiteral("top.htm"));
    ASSERT_EQ(entries[0].children.size(), 1u);
    EXPECT_EQ(entries[0].children[0].local, QStringLiteral("child.htm#x"));
    ASSERT_EQ(entries[0].children[0].children.size(), 1u);
    EXPECT_EQ(entries[0].children[0].children[0].name, QStringLiteral("Grandchild"));
    EXPECT_EQ(entries[0].children[0].children[0].local, QStringLiteral("g.htm"));
    // With two Name params the first wins; without a Local param the entry's local is empty.
    EXPECT_EQ(entries[1].name, QStringLiteral("Second"));
    EXPECT_TRUE(entries[1].local.isEmpty());
    EXPECT_TRUE(entries[1].children.empty());
}

TEST(HelpSitemap, BrokenListsDoNotCrash) {
    // Stray closing tags, unclosed lists, a param outside any object and an unterminated attribute
    // value; each must give no entries.
    for (const char* html : {"</UL></UL><UL>", "<UL><UL><UL><OBJECT type=\"text/sitemap\">", "<param name=Name value=x>",
                             "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"unclosed"}) {
        SCOPED_TRACE(html);
        const auto entries = ParseSitemap(QString::fromLatin1(html));
        EXPECT_TRUE(entries.empty());
    }
}

}  // namespace

#include "help_file_test.moc"
