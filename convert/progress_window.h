// The progress window of a batch: counter, source and destination, the
// current file's progress, Cancel, and whether Cancel deletes what the batch
// wrote. A fixed dialog that stays above other windows.
#pragma once

#include <QDialog>

#include "ui_progress_window.h"

class QTimer;

class TForm3 : public QDialog, public Ui::TForm3 {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QTimer* Timer1;  // starts the batch: interval 100 ms, off until the window is shown

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void BitBtn1Click(QObject* Sender);
    void FormClose(QObject* Sender);
    // Deletes every file the running batch has begun to write.
    void DeleteCreatedFiles();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is the Cancel button.
    void reject() override;
};
