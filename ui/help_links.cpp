// The main window's "Help" and "About" links.
#include "app/main_window.h"
#include "ui/about_window.h"
#include "ui/help/help_manager.h"

namespace {
// The help file's context numbers, by page index.
constexpr int PageContexts[] = {200, 210, 220, 230, 260};
}  // namespace

void TForm1::ShowHelpTopic() {
    const QString file = paths.AppDir + QStringLiteral("zidorazudozid.chm");
    SetApplicationHelpFile(file);
    const int page = PageControl1->currentIndex();
    if (page < 0 || page >= static_cast<int>(std::size(PageContexts))) return;
    HelpSystem().ShowContextHelp(PageContexts[page], file);
}

void TForm1::helpClicked(QObject* /*Sender*/) { ShowHelpTopic(); }

void TForm1::aboutClicked(QObject* /*Sender*/) {
    if (!Form4) return;
    Form4->move(frameGeometry().center() - Form4->rect().center());
    Form4->open();
}
