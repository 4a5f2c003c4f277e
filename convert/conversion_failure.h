// Why one file could not be converted, in words for the user. ConvertFile
// raises it only after closing everything it opened, with no output file
// left under the destination's name (an earlier file there is kept).
#pragma once

#include <QString>
#include <stdexcept>

class ConversionFailure : public std::runtime_error {
public:
    explicit ConversionFailure(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString Reason() const { return QString::fromStdString(what()); }
};
