#include "convert/progress_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QTimer>

#include "app/forms.h"
#include "app/main_window.h"
#include "app/shared_state.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
    FormCreate(this);
}

void TForm3::FormCreate(QObject* /*Sender*/) { CreatedFiles = SortedStringList(); }

void TForm3::FormShow(QObject* /*Sender*/) {
    // Centred on the main window, outer sizes, halves rounded toward zero.
    const QRect main = Form1->frameGeometry();
    const QRect own = frameGeometry();
    move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
    ProgressBar1->setValue(0);
    Label1->clear();
    Label2->clear();
    Label3->clear();
    Timer1->start();
}

void TForm3::BitBtn1Click(QObject* /*Sender*/) {
    CancelRequested = 1;
    Form1->setEnabled(true);
    close();
}

void TForm3::FormClose(QObject* /*Sender*/) { Form1->setEnabled(true); }

void TForm3::DeleteCreatedFiles() {
    // A file that cannot be deleted is left; the others still go.
    for (const QString& file : CreatedFiles) QFile::remove(file);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow(this);
}

void TForm3::closeEvent(QCloseEvent* event) {
    // Closing the window by its frame while a file converts cancels the
    // batch: otherwise the main window would come back to life while the
    // conversion still works on the streams and settings it shares.
    if (event->spontaneous()) CancelRequested = 1;
    FormClose(this);
    event->accept();
}

void TForm3::reject() { BitBtn1Click(BitBtn1); }
