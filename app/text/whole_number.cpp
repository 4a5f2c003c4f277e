/*
 * Checks each character before converting, then lets toInt reject values outside the int range,
 * e.g. "3000000000".
 */
#include "app/text/whole_number.h"

NotANumberError::NotANumberError(const QString& text)
    : std::runtime_error(("'" + text + "' is not a whole number").toStdString()) {}

int WholeNumber(const QString& text) {
    const qsizetype firstDigit = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
    // Empty text or a lone sign has no digit: both "" and "-" are rejected here.
    if (text.size() == firstDigit) throw NotANumberError(text);
    for (qsizetype i = firstDigit; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) throw NotANumberError(text);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) throw NotANumberError(text);
    return value;
}
