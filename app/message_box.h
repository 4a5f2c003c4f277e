// Modal message boxes that never wait in a run without a user: there the
// text goes to standard error and the box's default answer is taken.
#pragma once

#include <QMessageBox>

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);
