/*
 * Adds the offset to every byte, keeping the low eight bits: 0xF0 plus 0x4D gives 0x3D.
 */
#include "settings/scramble.h"

QByteArray ScrambleText(const QByteArray& text, uint8_t offset) {
    QByteArray result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) result[i] = char(uint8_t(text[i]) + offset);
    return result;
}
