/*
 * Moves a window so that its frame's centre sits on the main window's frame centre.
 */
#include "convert/window_centring.h"

#include <QWidget>

void CentreOnMainWindow(QWidget& window, const QWidget& mainWindow) {
    const QRect main = mainWindow.frameGeometry();
    const QRect own = window.frameGeometry();
    window.move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}
