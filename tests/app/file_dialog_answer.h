// Answers file dialogs the moment they open, as a user would.
#pragma once

#include <QApplication>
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
    int shown = 0;
    QStringList filters;  // the last dialog's name filters
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;  // the last dialog's

private:
    QString file_;
    QTimer timer_;
};

}  // namespace apptest
