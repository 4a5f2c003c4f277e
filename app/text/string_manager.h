// Substring helpers over texts, with the conventions the program's callers
// rely on: positions are 1-based, characters are compared exactly (letter
// case matters), the separator is the first argument, and an empty separator
// occurs nowhere. Positions count UTF-16 code units of the QString.
#pragma once

#include <QString>

class TStringManager {
public:
    // Position of the first occurrence of `separator` that begins at or after
    // `start` (a start below 1 counts as 1); 0 when there is none, when the
    // text is shorter than `start`, or when the separator is empty.
    int PosFrom(const QString& separator, const QString& text, int start) const;
    // Position of the occurrence that begins last; 0 when there is none.
    int LastPos(const QString& separator, const QString& text) const;
    // The text before the occurrence PosFrom finds; the whole text when none.
    QString BeforeFirst(const QString& separator, const QString& text, int start) const;
    // The text before the last occurrence; the whole text when none.
    QString BeforeLast(const QString& separator, const QString& text) const;
    // The text after the last occurrence; empty when none.
    QString AfterLast(const QString& separator, const QString& text) const;
};

// The program's one string manager, alive from program start to its end.
extern const TStringManager StringManager;
