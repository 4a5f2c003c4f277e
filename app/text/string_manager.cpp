/*
 * Implements the 1-based helpers by adding 1 to QString's 0-based indexOf and lastIndexOf results,
 * so their -1 for "not found" becomes 0.
 */
#include "app/text/string_manager.h"

const TStringManager StringManager;

int TStringManager::PosFrom(const QString& separator, const QString& text, int start) const {
    if (separator.isEmpty()) return 0;
    if (start < 1) start = 1;
    if (text.size() < start) return 0;
    // Example: separator "-", text "a-b-c", start 3 searches from index 2, finds index 3 and
    // returns 4.
    return int(text.indexOf(separator, start - 1, Qt::CaseSensitive)) + 1;
}

int TStringManager::LastPos(const QString& separator, const QString& text) const {
    if (separator.isEmpty()) return 0;
    return int(text.lastIndexOf(separator, -1, Qt::CaseSensitive)) + 1;
}

QString TStringManager::BeforeFirst(const QString& separator, const QString& text, int start) const {
    const int pos = PosFrom(separator, text, start);
    // Keeps the pos - 1 characters before the separator: pos 2 in "a-b" gives "a".
    return pos == 0 ? text : text.left(pos - 1);
}

QString TStringManager::BeforeLast(const QString& separator, const QString& text) const {
    const int pos = LastPos(separator, text);
    return pos == 0 ? text : text.left(pos - 1);
}

QString TStringManager::AfterLast(const QString& separator, const QString& text) const {
    const int pos = LastPos(separator, text);
    // Skips the whole separator: in "a::b" LastPos of "::" is 2, so mid(1 + 2) gives "b".
    return pos == 0 ? QString() : text.mid(pos - 1 + separator.size());
}
