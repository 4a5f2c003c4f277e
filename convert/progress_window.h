// The progress window of a batch: counter, source and destination, the
// current file's progress, Cancel, and whether Cancel deletes what the batch
// wrote. A fixed dialog that stays above other windows. It shows the batch
// and cancels it; the batch itself runs in ConversionBatch.
#pragma once

#include <QDialog>
#include <QStringList>

#include "convert/batch/conversion_batch.h"
#include "ui_progress_window.h"

class QTimer;
class TForm2;

class TForm3 : public QDialog, public Ui::TForm3 {
    Q_OBJECT
public:
    // `mainWindow` is disabled while the window is up; `prompt` is the
    // overwrite prompt the batch asks through.
    TForm3(QWidget& mainWindow, TForm2& prompt, ConversionBatch& batch, QWidget* parent = nullptr);

    QTimer* Timer1;  // starts the batch: interval 100 ms, off until the window is shown

    // Shows the window; its first tick starts `plan`.
    void Open(ConversionBatch::Plan plan);

    void FormShow(QObject* Sender);
    void cancelClicked(QObject* Sender);
    void FormClose(QObject* Sender);

    // The batch: the first tick of Timer1 starts it.
    void batchTimerTicked(QObject* Sender);
    // The main window is closing: cancels a started or running batch. True
    // while a conversion still winds down; the main window is then closed
    // again when the batch has ended.
    bool HoldMainWindowClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is the Cancel button.
    void reject() override;

private:
    void ShowFile(int number, int count, const QString& source, const QString& destination);
    // The batch has ended: completed, or cancelled (or ended by the main window's close).
    void BatchEnded(bool completed);
    void ReportEnd(const QStringList& failures);

    QWidget& main_;
    TForm2& prompt_;
    ConversionBatch& batch_;
    ConversionBatch::Plan plan_;
    bool batchStarted_ = false;  // by this showing of the window
    bool closeMainWindowAfterBatch_ = false;
};
