// SIGTERM and SIGINT, turned into a call on the user-interface thread, so
// that the program can end as it would when its window is closed. A second
// signal before the first was dealt with ends the process at once.
#pragma once

#include <QObject>
#include <functional>

void OnTerminationSignal(QObject* context, std::function<void()> handler);
// The same, telling the handler which signal came (SIGTERM or SIGINT).
void OnTerminationSignalNumber(QObject* context, std::function<void(int signal)> handler);
