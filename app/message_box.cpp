#include "app/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "app/application.h"

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, owner);
    if (!TApplication::Unattended()) return QMessageBox::StandardButton(box.exec());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString line = text.simplified();
    if (!title.isEmpty()) line = title + QLatin1Char(' ') + line;
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(line));
    // The cautious answer where the box offers one.
    QAbstractButton* answer = box.escapeButton() ? box.escapeButton() : box.buttons().value(0);
    return answer ? box.standardButton(answer) : QMessageBox::NoButton;
}
