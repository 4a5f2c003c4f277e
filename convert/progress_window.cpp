#include "convert/progress_window.h"

#include <QCloseEvent>
#include <QTimer>
#include <utility>

#include "app/handled.h"
#include "convert/overwrite_prompt.h"
#include "convert/window_centring.h"

TForm3::TForm3(QWidget& mainWindow, TForm2& prompt, ConversionBatch& batch, QWidget* parent)
    : QDialog(parent), main_(mainWindow), prompt_(prompt), batch_(batch) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(BitBtn1, &QPushButton::clicked, this, Handled([this] { cancelClicked(BitBtn1); }));
    connect(Timer1, &QTimer::timeout, this, Handled([this] { batchTimerTicked(Timer1); }));
    connect(&batch_, &ConversionBatch::fileStarted, this,
            Handled([this](int number, int count, const QString& source, const QString& destination) {
                ShowFile(number, count, source, destination);
            }));
    connect(&batch_, &ConversionBatch::progress, this, Handled([this](int percent) { ProgressBar1->setValue(percent); }));
    connect(&batch_, &ConversionBatch::finished, this, Handled([this](bool completed) { BatchEnded(completed); }));
}

void TForm3::Open(ConversionBatch::Plan plan) {
    plan_ = std::move(plan);
    show();
}

void TForm3::FormShow(QObject* /*Sender*/) {
    CentreOnMainWindow(*this, main_);
    ProgressBar1->setValue(0);
    Label1->clear();
    Label2->clear();
    Label3->clear();
    batchStarted_ = false;
    Timer1->start();
}

void TForm3::cancelClicked(QObject* /*Sender*/) {
    batch_.Cancel(CheckBox1->isChecked());
    main_.setEnabled(true);
    close();
}

// A window closed before its first tick (Cancel, the frame) starts no batch.
void TForm3::FormClose(QObject* /*Sender*/) {
    Timer1->stop();
    main_.setEnabled(true);
}

bool TForm3::HoldMainWindowClose() {
    if (!isVisible() && !batch_.Running()) return false;
    // The main window's close would free the engine under the conversion:
    // it waits until the conversion has wound down.
    batch_.Cancel(CheckBox1->isChecked());
    if (prompt_.isVisible()) prompt_.skipAllClicked(prompt_.BitBtn4);
    close();
    closeMainWindowAfterBatch_ = batch_.Running();
    return closeMainWindowAfterBatch_;
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Handled([this] { FormShow(this); })();
}

void TForm3::closeEvent(QCloseEvent* event) {
    // Closing the window by its frame while a file converts cancels the
    // batch: otherwise the main window would come back to life while the
    // conversion still works on the streams and settings it shares.
    if (event->spontaneous()) batch_.Cancel(CheckBox1->isChecked());
    Handled([this] { FormClose(this); })();
    event->accept();
}

void TForm3::reject() {
    Handled([this] { cancelClicked(BitBtn1); })();
}
