/*
 * Connects the main window's Help and About links: Help turns the current tab into a context
 * number and asks the help system for it, and About centres and opens the about window.
 */
#include "ui/help_links.h"

#include <QTabWidget>
#include <iterator>

#include "app/app_paths.h"
#include "app/handled.h"
#include "app/widgets/link_label.h"
#include "ui/about_window.h"
#include "ui/help/help_manager.h"

namespace {
// The help file's context numbers, by page index.
constexpr int PageContexts[] = {200, 210, 220, 230, 260};
}  // namespace

HelpLinks::HelpLinks(TLinkLabel& help, TLinkLabel& about, const QTabWidget& pages, QWidget& window,
                     const AppPaths& paths, TForm4& aboutWindow, THelpManager& helpSystem)
    : pages_(pages), window_(window), paths_(paths), aboutWindow_(aboutWindow), helpSystem_(helpSystem) {
    connect(&help, &TLinkLabel::Click, this, Handled([this] { ShowHelpTopic(); }));
    connect(&about, &TLinkLabel::Click, this, Handled([this] { aboutClicked(); }));
}

void HelpLinks::ShowHelpTopic() {
    // The path is rebuilt and set as the application help file on every click, even when the tab
    // has no context.
    const QString file = paths_.AppDir + QStringLiteral("zidorazudozid.chm");
    helpSystem_.SetApplicationHelpFile(file);
    const int page = pages_.currentIndex();
    // No tab (-1) or a tab past the table shows nothing; tab 2 asks for context 220.
    if (page < 0 || page >= static_cast<int>(std::size(PageContexts))) return;
    helpSystem_.ShowContextHelp(PageContexts[page], file);
}

void HelpLinks::aboutClicked() {
    // Shifting by the difference of the two centres puts the about window's centre on the main
    // window's frame centre.
    aboutWindow_.move(window_.frameGeometry().center() - aboutWindow_.rect().center());
    aboutWindow_.open();
}
