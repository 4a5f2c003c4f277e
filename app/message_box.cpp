/*
 * Shows a message box without blocking the caller, or in an unattended run logs its text as one
 * line and still runs `closed` later from the event loop, so callers see the same order of events
 * either way.
 */
#include "app/message_box.h"

#include <QCoreApplication>

#include "app/application.h"
#include "app/error_log.h"
#include "app/handled.h"

void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                    std::function<void()> closed) {
    // Both the queued call and the finished connection are tied to this object, so `closed` is
    // dropped if it is destroyed first.
    QObject* context = owner ? static_cast<QObject*>(owner) : QCoreApplication::instance();
    if (TApplication::Unattended()) {
        // Folds line breaks into single spaces so the logged message stays on one line.
        QString line = text.simplified();
        if (!title.isEmpty()) line = title + QLatin1Char(' ') + line;
        LogFailure(line);
        if (closed) QMetaObject::invokeMethod(context, Handled(std::move(closed)), Qt::QueuedConnection);
        return;
    }
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, owner);
    // The box deletes itself once dismissed; no pointer to it is kept here.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) QObject::connect(box, &QDialog::finished, context, Handled(std::move(closed)));
    box->open();
}
