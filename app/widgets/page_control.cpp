/*
 * Installs a tab bar that styles each hidden tab with an empty rectangle, no text and no icon, so
 * a hidden current tab draws nothing.
 */
#include "app/widgets/page_control.h"

#include <QStyleOptionTab>

void TPageTabBar::initStyleOption(QStyleOptionTab* option, int tabIndex) const {
    QTabBar::initStyleOption(option, tabIndex);
    if (!isTabVisible(tabIndex)) {
        option->rect = QRect();
        option->text.clear();
        option->icon = QIcon();
    }
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new TPageTabBar(this)); }
