// The progress window of a batch: counter, source and destination, the
// current file's progress, Cancel, and whether Cancel deletes what the batch
// wrote. A fixed dialog that stays above other windows.
#pragma once

#include <QDialog>
#include <QStringList>

#include "app/text/sorted_string_list.h"
#include "ui_progress_window.h"

class QTimer;
class TForm1;
class TForm2;

class TForm3 : public QDialog, public Ui::TForm3 {
    Q_OBJECT
public:
    // The batch runs in `mainWindow`, which it disables meanwhile, and asks
    // through `prompt` before it overwrites a file.
    TForm3(TForm1& mainWindow, TForm2& prompt, QWidget* parent = nullptr);

    QTimer* Timer1;  // starts the batch: interval 100 ms, off until the window is shown

    void FormShow(QObject* Sender);
    void cancelClicked(QObject* Sender);
    void FormClose(QObject* Sender);
    // Deletes every file the running batch has begun to write.
    void DeleteCreatedFiles();

    // The batch: the first tick of Timer1 starts it.
    void batchTimerTicked(QObject* Sender);
    void RunBatch();
    bool BatchRunning() const { return batchRunning_; }
    // The main window is closing: cancels a started or running batch. True
    // while a conversion still winds down; the batch then closes the main
    // window itself when it has ended.
    bool HoldMainWindowClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is the Cancel button.
    void reject() override;

private:
    // Starts the next of ConvertQueue's files, or ends the batch. Each file
    // that could not be converted adds a line to failures_.
    void ConvertNextFile();
    // Starts converting one file of the queue; false when it failed at once.
    bool StartFile(const QString& source, const QString& destination);
    void FileFailed(const QString& source, const QString& destination, const QString& reason,
                    bool firstTimeInBatch);
    // Ends the batch: completed, or cancelled (or ended by the main window's close).
    void EndBatch(bool completed);
    void ReportEnd(const QStringList& failures);

    TForm1& main_;
    TForm2& prompt_;
    bool batchRunning_ = false;
    int nextFile_ = 0;
    QStringList failures_;
    SortedStringList begun_ = SortedStringList::Paths();  // destinations begun
    bool closeMainWindowAfterBatch_ = false;
};
