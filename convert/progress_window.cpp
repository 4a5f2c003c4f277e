#include "convert/progress_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QTimer>

#include "app/handled.h"
#include "app/main_window.h"
#include "convert/overwrite_prompt.h"
#include "convert/window_centring.h"

TForm3::TForm3(TForm1& mainWindow, TForm2& prompt, QWidget* parent)
    : QDialog(parent), main_(mainWindow), prompt_(prompt) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(BitBtn1, &QPushButton::clicked, this, Handled([this] { cancelClicked(BitBtn1); }));
    connect(Timer1, &QTimer::timeout, this, Handled([this] { batchTimerTicked(Timer1); }));
}

void TForm3::FormShow(QObject* /*Sender*/) {
    CentreOnMainWindow(*this, main_);
    ProgressBar1->setValue(0);
    Label1->clear();
    Label2->clear();
    Label3->clear();
    Timer1->start();
}

void TForm3::cancelClicked(QObject* /*Sender*/) {
    main_.batch.CancelRequested = 1;
    main_.setEnabled(true);
    close();
}

// A window closed before its first tick (Cancel, the frame) starts no batch.
void TForm3::FormClose(QObject* /*Sender*/) {
    Timer1->stop();
    main_.setEnabled(true);
}

bool TForm3::HoldMainWindowClose() {
    if (!isVisible() && !batchRunning_) return false;
    // The main window's close would free the engine under the conversion:
    // it waits until the conversion has wound down.
    main_.batch.CancelRequested = 1;
    if (prompt_.isVisible()) prompt_.skipAllClicked(prompt_.BitBtn4);
    close();
    closeMainWindowAfterBatch_ = batchRunning_;
    return batchRunning_;
}

void TForm3::DeleteCreatedFiles() {
    // A file that cannot be deleted is left; the others still go.
    for (const QString& file : main_.batch.CreatedFiles) QFile::remove(file);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Handled([this] { FormShow(this); })();
}

void TForm3::closeEvent(QCloseEvent* event) {
    // Closing the window by its frame while a file converts cancels the
    // batch: otherwise the main window would come back to life while the
    // conversion still works on the streams and settings it shares.
    if (event->spontaneous()) main_.batch.CancelRequested = 1;
    Handled([this] { FormClose(this); })();
    event->accept();
}

void TForm3::reject() {
    Handled([this] { cancelClicked(BitBtn1); })();
}
