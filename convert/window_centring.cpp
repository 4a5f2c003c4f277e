#include "convert/window_centring.h"

#include <QWidget>

#include "app/forms.h"
#include "app/main_window.h"

void CentreOnMainWindow(QWidget& window) {
    const QRect main = Form1->frameGeometry();
    const QRect own = window.frameGeometry();
    window.move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}
