// Fixed-size integers in a file format's byte order, read from and written
// to byte buffers whatever the machine's own order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// The `size` bytes at `p` (at most 8), most significant first.
constexpr uint64_t ReadBigEndian(const uint8_t* p, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | p[i];
    return value;
}

// The `size` bytes at `p` (at most 8), least significant first.
constexpr uint64_t ReadLittleEndian(const uint8_t* p, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i > 0; --i) value = value << 8 | p[i - 1];
    return value;
}

// Stores the low `size` bytes of `value` at `p`, least significant first.
constexpr void WriteLittleEndian(uint8_t* p, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) p[i] = uint8_t(value >> (8 * i));
}

constexpr uint16_t ReadBe16(const uint8_t* p) { return uint16_t(ReadBigEndian(p, 2)); }
constexpr uint32_t ReadBe24(const uint8_t* p) { return uint32_t(ReadBigEndian(p, 3)); }
constexpr uint32_t ReadBe32(const uint8_t* p) { return uint32_t(ReadBigEndian(p, 4)); }
constexpr uint16_t ReadLe16(const uint8_t* p) { return uint16_t(ReadLittleEndian(p, 2)); }
constexpr uint32_t ReadLe32(const uint8_t* p) { return uint32_t(ReadLittleEndian(p, 4)); }
constexpr void WriteLe16(uint8_t* p, uint16_t value) { WriteLittleEndian(p, value, 2); }
constexpr void WriteLe32(uint8_t* p, uint32_t value) { WriteLittleEndian(p, value, 4); }

}  // namespace engine
