#include "convert/progress_window.h"

#include <QTimer>

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
}
