/*
 * Logs a failure as one prefixed line on standard error; ErrorText rethrows the pointer to read a
 * standard exception's text, else gives a fixed one.
 */
#include "app/error_log.h"

#include <cstdio>

void LogFailure(const QString& text) { std::fprintf(stderr, "tonvale: %s\n", qPrintable(text)); }

QString ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error.");
    }
}
