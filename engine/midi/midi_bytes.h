// The bytes of MIDI messages and of Standard MIDI File events that the
// engine reads or sends, and the one decoding of a tempo event.
#pragma once

#include <cstdint>

#include "util/byte_order.h"

namespace engine {

// Status bytes have the top bit set; data bytes never do.
constexpr uint8_t kStatusBit = 0x80;

// Channel messages: the high nibble of the status byte, the channel in the low one.
constexpr uint8_t kMessageKindMask = 0xF0;
constexpr uint8_t kChannelMask = 0x0F;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kKeyPressure = 0xA0;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kPitchBend = 0xE0;

// Controller numbers (the first data byte of a control change).
constexpr uint8_t kBankSelectMsb = 0;
constexpr uint8_t kBankSelectLsb = 32;
constexpr uint8_t kSustainPedal = 64;
constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kResetAllControllers = 121;
constexpr uint8_t kAllNotesOff = 123;

// Status bytes from here on are not channel messages.
constexpr uint8_t kSysex = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;  // also starts an escaped or continued sysex in a file
constexpr uint8_t kMetaEvent = 0xFF;  // in files only: followed by the meta type

// Meta event types.
constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaCopyright = 0x02;
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;

// The tempo a tempo meta event's body sets, in microseconds per quarter
// note; 0 when the body is no usable tempo (not three bytes, or zero).
constexpr uint32_t TempoOfMetaBody(const uint8_t* body, uint32_t length) {
    return length == 3 ? ReadBe24(body) : 0;
}

}  // namespace engine
