// Whole numbers read from texts the user can change: list items such as
// "44100 Hz" and edit boxes.
#pragma once

#include <QString>
#include <stdexcept>

// The text is not a whole number. Like every error in a handler it ends the
// handler, and the application drops it unless a caller catches it.
class NotANumberError : public std::runtime_error {
public:
    explicit NotANumberError(const QString& text);
};

// The text as a decimal whole number: an optional sign and digits, nothing
// else (no blanks, no fraction), within 32 bits.
int WholeNumber(const QString& text);
