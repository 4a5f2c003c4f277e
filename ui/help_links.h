// The main window's "Help" and "About" links: the help file opens at the
// topic of the page shown; About opens centred on the window.
#pragma once

#include <QObject>

struct AppPaths;
class THelpManager;
class QTabWidget;
class QWidget;
class TForm4;
class TLinkLabel;

class HelpLinks : public QObject {
    Q_OBJECT
public:
    // The help file is looked up beside the program (`paths.AppDir`) at
    // every request, and becomes `helpSystem`'s application help file.
    HelpLinks(TLinkLabel& help, TLinkLabel& about, const QTabWidget& pages, QWidget& window, const AppPaths& paths,
              TForm4& aboutWindow, THelpManager& helpSystem);

    // Opens the help file at the topic of the page shown.
    void ShowHelpTopic();
    void aboutClicked();

private:
    const QTabWidget& pages_;
    QWidget& window_;
    const AppPaths& paths_;
    TForm4& aboutWindow_;
    THelpManager& helpSystem_;
};
