#include "ui/about_window.h"

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    // The picture lives in the program library, which a static link might
    // otherwise leave out.
    Q_INIT_RESOURCE(about);
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Link text in blue. The texts sit over the picture in a narrower face,
    // so that they fit between their place and the window's edge.
    SetFontColor(Label2, QColor(0x00, 0x00, 0xFF));
    for (QLabel* label : {Label1, static_cast<QLabel*>(Label2), Label3}) {
        QFont font = label->font();
        font.setStretch(QFont::Condensed);
        label->setFont(font);
        label->setAttribute(Qt::WA_TranslucentBackground);
    }
}
