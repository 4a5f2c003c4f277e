// The main window's pages. A page's tab can be hidden while the page itself
// is still shown (reached through a link); the tab bar then draws no tab as
// current instead of drawing the hidden one's caption at its empty place.
#pragma once

#include <QTabBar>
#include <QTabWidget>

class TPageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TPageTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}

protected:
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);
};
