// The settings file is not meant to be edited by hand: its bytes are shifted
// by a fixed offset.
#pragma once

#include <QByteArray>
#include <cstdint>

// The offset the program writes with; reading shifts back by 256 - K.
constexpr uint8_t SettingsScrambleOffset = 0x4D;

// Every byte of `text` plus `offset`, modulo 256.
QByteArray ScrambleText(const QByteArray& text, uint8_t offset);
