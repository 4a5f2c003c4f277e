// The one way the window's program reports on standard error, one line with
// one prefix: failures it goes on after without telling the user (an error
// that ends a handler, a conversion of the developer page that fails), so
// that they are never lost without trace, and the messages of a run without
// a user, who could not answer a box.
#pragma once

#include <QString>
#include <exception>

void LogFailure(const QString& text);
// The words an error carries, whatever its kind.
QString ErrorText(std::exception_ptr error);
