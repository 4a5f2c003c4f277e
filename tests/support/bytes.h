// Integers as the bytes of a file format and back, for building and checking
// fixtures without the engine's own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// The low `size` bytes of `value`, most significant first.
inline std::vector<uint8_t> BigEndianBytes(uint64_t value, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[size - 1 - i] = uint8_t(value >> (8 * i));
    return bytes;
}

// The low `size` bytes of `value`, least significant first.
inline std::vector<uint8_t> LittleEndianBytes(uint64_t value, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(value >> (8 * i));
    return bytes;
}

inline void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Stores the low `size` bytes of `value` at `p`, least significant first.
inline void PutLittleEndian(uint8_t* p, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) p[i] = uint8_t(value >> (8 * i));
}

// The `size` bytes at `p`, least significant first.
inline uint64_t LittleEndianAt(const uint8_t* p, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value |= uint64_t(p[i]) << (8 * i);
    return value;
}

}  // namespace testsupport
