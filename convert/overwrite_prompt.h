// The overwrite prompt: asks whether an existing destination file is
// overwritten. A small tool window; its buttons take no focus by tabbing.
// It closes only through one of its four buttons.
#pragma once

#include <QDialog>
#include <functional>

#include "ui_overwrite_prompt.h"

class TForm2 : public QDialog, public Ui::TForm2 {
    Q_OBJECT
public:
    // Opens centred on `mainWindow`.
    explicit TForm2(const QWidget& mainWindow, QWidget* parent = nullptr);

    // The user's last answer: -1 none yet, 0 Overwrite, 1 Overwrite all, 2 Skip, 3 Skip all.
    int Tag = 0;

    // Shows the prompt for one destination file name, modal to the main
    // window, and returns at once; `answered` gets the button's number when
    // one is pressed. In a run without a user the answer is Skip, given
    // from the event loop too.
    using Answered = std::function<void(int answer)>;
    void Ask(const QString& fileName, Answered answered);

    void overwriteClicked(QObject* Sender);  // Overwrite
    void overwriteAllClicked(QObject* Sender);  // Overwrite all
    void skipClicked(QObject* Sender);  // Skip
    void skipAllClicked(QObject* Sender);  // Skip all
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape, like the frame's close button, needs an answer first.
    void reject() override;

private:
    void Answer(int code);

    const QWidget& mainWindow_;
    Answered answered_;
};
