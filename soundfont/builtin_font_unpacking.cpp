/*
 * Shows a progress dialog with no cancel button and a busy indicator, runs the unpacking on a
 * worker thread, then queues the dialog's close and the Finished signal onto this object's thread.
 */
#include "soundfont/builtin_font_unpacking.h"

#include <QMetaObject>
#include <QProgressDialog>

#include "soundfont/builtin_font.h"

BuiltInFontUnpacking::BuiltInFontUnpacking(const QString& programFolder, QWidget* window)
    : word_(std::make_unique<QProgressDialog>(QStringLiteral("Unpacking the built-in sound for its first use..."),
                                              QString(), 0, 0, window)) {
    word_->setWindowModality(Qt::NonModal);
    word_->setMinimumDuration(0);
    word_->show();
    worker_ = std::thread([this, programFolder] {
        const bool unpacked = UnpackBuiltInFont(programFolder);
        // The queued call runs the lambda in the thread this object lives in, so the worker itself
        // never touches the dialog.
        QMetaObject::invokeMethod(
            this,
            [this, unpacked] {
                word_->close();
                emit Finished(unpacked);
            },
            Qt::QueuedConnection);
    });
}

BuiltInFontUnpacking::~BuiltInFontUnpacking() {
    if (worker_.joinable()) worker_.join();
}
