#include "convert/progress_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QTimer>

#include "app/forms.h"
#include "app/main_window.h"
#include "convert/overwrite_prompt.h"
#include "convert/window_centring.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { cancelClicked(BitBtn1); });
    connect(Timer1, &QTimer::timeout, this, [this] { batchTimerTicked(Timer1); });
}

void TForm3::FormShow(QObject* /*Sender*/) {
    CentreOnMainWindow(*this);
    ProgressBar1->setValue(0);
    Label1->clear();
    Label2->clear();
    Label3->clear();
    Timer1->start();
}

void TForm3::cancelClicked(QObject* /*Sender*/) {
    Form1->batch.CancelRequested = 1;
    Form1->setEnabled(true);
    close();
}

// A window closed before its first tick (Cancel, the frame) starts no batch.
void TForm3::FormClose(QObject* /*Sender*/) {
    Timer1->stop();
    Form1->setEnabled(true);
}

bool TForm3::HoldMainWindowClose() {
    if (!isVisible() && !batchRunning_) return false;
    // The main window's close would free the engine under the conversion:
    // it waits until the conversion has wound down.
    Form1->batch.CancelRequested = 1;
    if (Form2 && Form2->isVisible()) Form2->skipAllClicked(Form2->BitBtn4);
    close();
    closeMainWindowAfterBatch_ = batchRunning_;
    return batchRunning_;
}

void TForm3::DeleteCreatedFiles() {
    // A file that cannot be deleted is left; the others still go.
    for (const QString& file : Form1->batch.CreatedFiles) QFile::remove(file);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow(this);
}

void TForm3::closeEvent(QCloseEvent* event) {
    // Closing the window by its frame while a file converts cancels the
    // batch: otherwise the main window would come back to life while the
    // conversion still works on the streams and settings it shares.
    if (event->spontaneous()) Form1->batch.CancelRequested = 1;
    FormClose(this);
    event->accept();
}

void TForm3::reject() { cancelClicked(BitBtn1); }
