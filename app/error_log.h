// Failures the program goes on after without telling the user (an error
// that ends a handler, a conversion of the developer page that fails) leave
// one line each on standard error, so that they are never lost without trace.
#pragma once

#include <QString>
#include <exception>

void LogFailure(const QString& text);
// The words an error carries, whatever its kind.
QString ErrorText(std::exception_ptr error);
