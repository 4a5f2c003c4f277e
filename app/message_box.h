// The program's message boxes. Each is modal to its owner (to the whole
// program without one) but returns at once: the event loop goes on, and
// `closed` runs when the user has dismissed the box. A run without a user
// never shows one: the text goes to standard error and `closed` runs from
// the event loop.
#pragma once

#include <QMessageBox>
#include <functional>

void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                    std::function<void()> closed = {});
