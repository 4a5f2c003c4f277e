#include "convert/overwrite_prompt.h"

#include <QCloseEvent>
#include <utility>

#include "app/application.h"
#include "app/error_log.h"
#include "app/handled.h"
#include "convert/window_centring.h"

TForm2::TForm2(const QWidget& mainWindow, QWidget* parent) : QDialog(parent), mainWindow_(mainWindow) {
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(BitBtn1, &QPushButton::clicked, this, Handled([this] { overwriteClicked(BitBtn1); }));
    connect(BitBtn2, &QPushButton::clicked, this, Handled([this] { overwriteAllClicked(BitBtn2); }));
    connect(BitBtn3, &QPushButton::clicked, this, Handled([this] { skipClicked(BitBtn3); }));
    connect(BitBtn4, &QPushButton::clicked, this, Handled([this] { skipAllClicked(BitBtn4); }));
    // Taken first: the answer may ask again.
    connect(this, &QDialog::finished, this, Handled([this] {
        if (Answered answered = std::exchange(answered_, nullptr)) answered(Tag);
    }));
}

void TForm2::Ask(const QString& fileName, Answered answered) {
    Label2->setText(fileName);
    if (TApplication::Unattended()) {
        // No one to answer: the cautious answer, said on standard error.
        LogFailure(fileName + QStringLiteral(" exists; skipped"));
        Tag = 2;
        QMetaObject::invokeMethod(this, Handled([answered = std::move(answered)] { answered(2); }), Qt::QueuedConnection);
        return;
    }
    // No answer yet for this file: the last file's answer must not apply to
    // it when the prompt is closed some other way.
    Tag = -1;
    answered_ = std::move(answered);
    open();
}

void TForm2::Answer(int code) {
    Tag = code;
    accept();
}

void TForm2::overwriteClicked(QObject* /*Sender*/) { Answer(0); }
void TForm2::overwriteAllClicked(QObject* /*Sender*/) { Answer(1); }
void TForm2::skipClicked(QObject* /*Sender*/) { Answer(2); }
void TForm2::skipAllClicked(QObject* /*Sender*/) { Answer(3); }

void TForm2::FormShow(QObject* /*Sender*/) { CentreOnMainWindow(*this, mainWindow_); }

void TForm2::FormCloseQuery(QObject* /*Sender*/, bool& CanClose) { CanClose = Tag != -1; }

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Handled([this] { FormShow(this); })();
}

void TForm2::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    Handled([&] { FormCloseQuery(this, canClose); })();
    if (!canClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm2::reject() {
    bool canClose = true;
    Handled([&] { FormCloseQuery(this, canClose); })();
    if (canClose) QDialog::reject();
}
