// Reading and writing integers in either byte order at any width.
#include <gtest/gtest.h>

#include <array>

#include "util/byte_order.h"

namespace {

using engine::ReadBigEndian;
using engine::ReadLittleEndian;

// Eight different bytes, so each width and each byte order reads a different value.
const std::array<uint8_t, 8> kBytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// `size` is how many leading bytes of kBytes are read, and the other two fields are the expected
// values in each order.
struct Width {
    size_t size;
    uint64_t bigEndian;
    uint64_t littleEndian;
};

TEST(ByteOrder, ReadsEveryWidthInBothOrders) {
    // For example, width 3 reads 01 23 45. Big-endian gives 0x012345; little-endian puts the first
    // byte lowest and gives 0x452301.
    const Width widths[] = {
        {1, 0x01, 0x01},
        {2, 0x0123, 0x2301},
        {3, 0x012345, 0x452301},
        {4, 0x01234567, 0x67452301},
        {8, 0x0123456789ABCDEF, 0xEFCDAB8967452301},
    };
    for (const Width& w : widths) {
        EXPECT_EQ(ReadBigEndian(kBytes.data(), w.size), w.bigEndian) << w.size;
        EXPECT_EQ(ReadLittleEndian(kBytes.data(), w.size), w.littleEndian) << w.size;
    }
    // High bytes are not sign-extended.
    const uint8_t high[] = {0xFF, 0x80, 0x00, 0x90};
    EXPECT_EQ(engine::ReadBe32(high), 0xFF800090u);
    EXPECT_EQ(engine::ReadLe32(high), 0x900080FFu);
    // Only the first three bytes are read, so 0x90 is left out.
    EXPECT_EQ(engine::ReadBe24(high), 0xFF8000u);
    EXPECT_EQ(engine::ReadLe16(high), 0x80FFu);
}

TEST(ByteOrder, WritesOnlyTheGivenWidthLittleEndianAndReadsBack) {
    std::array<uint8_t, 10> buffer;
    buffer.fill(0xAA);
    // Only the low three bytes of the value are written, lowest first, starting at offset 1. The
    // bytes from offset 4 on stay 0xAA.
    engine::WriteLittleEndian(buffer.data() + 1, 0x1122334455667788, 3);
    EXPECT_EQ(buffer, (std::array<uint8_t, 10>{0xAA, 0x88, 0x77, 0x66, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));

    engine::WriteLe32(buffer.data(), 0xDEADBEEF);
    engine::WriteLe16(buffer.data() + 4, 0xC0DE);
    EXPECT_EQ(engine::ReadLe32(buffer.data()), 0xDEADBEEFu);
    EXPECT_EQ(engine::ReadLe16(buffer.data() + 4), 0xC0DEu);
    // The lowest byte comes first. Byte 6 stays 0xAA, so the 16-bit write at offset 4 touches only
    // bytes 4 and 5.
    EXPECT_EQ(buffer[0], 0xEF);
    EXPECT_EQ(buffer[6], 0xAA);
}

}  // namespace
