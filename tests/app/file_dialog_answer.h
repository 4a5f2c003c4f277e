// Answers file dialogs the moment they open, as a user would. The dialogs
// return at once and answer later: Await waits for that.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>

namespace apptest {

// Answers the next file dialog: picks `file`, or cancels when it is empty.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString file) : file_(std::move(file)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            ++shown;
            filters = dialog->nameFilters();
            fileMode = dialog->fileMode();
            if (file_.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file_);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        timer_.start(5);
    }
    // Runs the event loop until a dialog was answered and its answer has
    // been acted on; false when none opened within `ms`.
    bool Await(int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (shown == 0 && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The answer's handler runs as the dialog finishes; one more pass for what it queued.
        QCoreApplication::processEvents();
        return shown > 0;
    }
    int shown = 0;
    QStringList filters;  // the last dialog's name filters
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;  // the last dialog's

private:
    QString file_;
    QTimer timer_;
};

}  // namespace apptest
