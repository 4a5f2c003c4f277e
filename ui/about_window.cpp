#include "ui/about_window.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/handled.h"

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
    connect(BitBtn1, &QPushButton::clicked, this, Handled([this] { closeClicked(BitBtn1); }));
    connect(Label2, &TLinkLabel::Click, this, Handled([this] { homePageLinkClicked(Label2); }));
}

void TForm4::showEvent(QShowEvent* event) {
    // Decoded when first shown, not at every start of the program.
    if (Image1->pixmap().isNull()) Image1->setPixmap(QPixmap(QStringLiteral(":/about/about.png")));
    QDialog::showEvent(event);
}

void TForm4::closeClicked(QObject* /*Sender*/) { close(); }

void TForm4::homePageLinkClicked(QObject* /*Sender*/) {
    // Whether a browser opened or not, the window closes: there is nothing
    // the user could do about it here.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(ProductPage)));
    close();
}
