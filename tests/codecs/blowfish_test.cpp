/*
 * Tests for the BlowFish helpers: the frame the encoder builds, how blocks are chained, how the
 * random start number is drawn, hex output, a shared growing byte buffer, big-endian word access
 * and wrapping 32-bit addition. Frame and ChainByHand rebuild the expected output by hand. This
 * works because the last test shows that the round tables are all zero, so a block step only
 * exchanges the two halves. The buffer is shared by all callers, so the buffer tests reset it
 * before and after use.
 */
#include "blowfish.h"

#include "temp_dir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace {

// Values above 127 wrap into the signed char range, so each one stands for its byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

// The frame as the encoder lays it out before chaining, built here by hand.
std::string Frame(std::uint32_t first, std::uint32_t second, std::string_view text) {
    std::string frame;
    // Three little-endian words (the two start numbers and the text length) come first, then the
    // text, padded with zeros to a multiple of 8; for example, "abc" gives 12 + 3 = 15 bytes,
    // padded to 16.
    for (std::uint32_t word : {first, second, static_cast<std::uint32_t>(text.size())}) {
        for (int i = 0; i < 4; ++i) {
            frame += static_cast<char>((word >> (8 * i)) & 0xffu);
        }
    }
    frame += text;
    frame.resize((frame.size() + 7) / 8 * 8, '\0');
    return frame;
}

// Chaining at byte level: stored block i is bytes 4..7 then 0..3 of (frame block i XOR stored block i-1).
std::string ChainByHand(const std::string& frame) {
    std::string stored(frame.size(), '\0');
    for (std::size_t block = 0; block < frame.size(); block += 8) {
        char x[8];
        for (std::size_t i = 0; i < 8; ++i) {
            // Block 0 is combined with zero, so it is stored only with its halves exchanged.
            x[i] = static_cast<char>(frame[block + i] ^ (block == 0 ? 0 : stored[block - 8 + i]));
        }
        for (std::size_t i = 0; i < 4; ++i) {
            stored[block + i] = x[4 + i];
            stored[block + 4 + i] = x[i];
        }
    }
    return stored;
}

TEST(BlowFishEncode, ByteExamples) {
    std::string zeroStart = "abc";
    BlowFish::EncodeBytes(zeroStart, "", 0, 0);
    // Block 1 of the frame, 03 00 00 00 61 62 63 00, is stored with its halves exchanged as 61 62
    // 63 00 03 00 00 00, and block 0 is all zeros.
    EXPECT_EQ(zeroStart, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x62, 0x63, 0, 3, 0, 0, 0}));

    std::string fixedStart = "abc";
    BlowFish::EncodeBytes(fixedStart, "", 0x01020304, 0x05060708);
    // Block 0 is 04 03 02 01 08 07 06 05 and is stored exchanged as 08 07 06 05 04 03 02 01; block
    // 1 is then combined with that stored block.
    EXPECT_EQ(fixedStart, Bytes({8, 7, 6, 5, 4, 3, 2, 1, 0x65, 0x61, 0x61, 0x01, 0x0B, 0x07, 0x06, 0x05}));
}

TEST(BlowFishEncode, FrameLengthAndLayoutForEveryLength) {
    const std::string allBytes = AllByteValues();
    for (std::size_t n = 0; n <= 40; ++n) {
        // The last n byte values are taken, so the texts differ in length and each ends in 0xFF.
        const std::string text = allBytes.substr(256 - n); // ends in 0xFF, holds 0 at n = 256
        std::string encoded = text;
        BlowFish::EncodeBytes(encoded, "", 0x7fffffff, 12345);
        // For example, n = 13 gives 13 + 12 = 25 bytes, rounded up to 32.
        const std::size_t expectedLength = n <= 4 ? 16 : (n + 12 + 7) / 8 * 8;
        EXPECT_EQ(encoded.size(), expectedLength) << n;
        EXPECT_EQ(encoded, ChainByHand(Frame(0x7fffffff, 12345, text))) << n;
    }
    const std::pair<std::size_t, std::size_t> lengths[] = {{0, 16},  {4, 16},  {5, 24}, {12, 24},
                                                           {13, 32}, {20, 32}, {21, 40}};
    for (const auto& [n, length] : lengths) {
        EXPECT_EQ(BlowFish::EncodeText(std::string(n, 'x'), "", false).size(), length) << n;
    }
}

TEST(BlowFishEncode, KeyHasNoEffect) {
    std::string withKey = "the same text";
    std::string withoutKey = withKey;
    BlowFish::EncodeBytes(withKey, "a key", 77, 88);
    BlowFish::EncodeBytes(withoutKey, "", 77, 88);
    EXPECT_EQ(withKey, withoutKey);
}

TEST(BlowFishEncode, RandomStartBlockChangesAndKeepsTopBitClear) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string encoded = BlowFish::EncodeText("", "", false);
        ASSERT_EQ(encoded.size(), 16u);
        // Block 0 is stored with its halves exchanged: the numbers' top bytes are at 7 and 3.
        EXPECT_EQ(static_cast<unsigned char>(encoded[7]) & 0x80u, 0u);
        EXPECT_EQ(static_cast<unsigned char>(encoded[3]) & 0x80u, 0u);
        seen.insert(encoded);
    }
    // At least two of the 20 results differ, so a new start number is drawn on each call.
    EXPECT_GT(seen.size(), 1u);

    std::string one = "same";
    std::string other = "same";
    BlowFish::EncodeBytes(one, "", 1, 2);
    BlowFish::EncodeBytes(other, "", 3, 2);
    // Only the first start number differs, and the output changes with it.
    EXPECT_NE(one, other);
}

TEST(BlowFishEncode, StartNumberStaysWithinRange) {
    const std::pair<float, std::int32_t> cases[] = {
        {0.0f, 0},
        {0.5f, 1073741824},                       // 1073741823.5 rounds to even
        {std::nextafter(1.0f, 0.0f), 2147483519}, // the largest fraction below 1
        {1.0f, 2147483647},                       // what a float draw can return in practice
        {1.5f, 2147483647},
        {-0.25f, 0},
    };
    for (const auto& [fraction, number] : cases) {
        EXPECT_EQ(BlowFish::StartNumberFromFraction(fraction), number) << fraction;
    }
}

TEST(BlowFishEncode, AsHexGivesTheHexTextOfTheFrame) {
    const std::string hex = BlowFish::EncodeText("abc", "", true);
    ASSERT_EQ(hex.size(), 32u);
    ASSERT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    std::string stored;
    // Each pair of hex digits is turned back into one byte.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        stored += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    // Undo the chaining by hand: frame block 1 = halves of stored block 1 exchanged, XOR stored block 0.
    std::string block1;
    for (std::size_t i = 0; i < 8; ++i) {
        // stored[8 + (i + 4) % 8] exchanges the halves of stored block 1, and the XOR with stored
        // block 0 undoes the chaining, leaving the length word and "abc".
        block1 += static_cast<char>(stored[8 + (i + 4) % 8] ^ stored[i]);
    }
    EXPECT_EQ(block1, Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0}));
}

TEST(BlowFishHex, BytesToHexTextLeavesBufferEmpty) {
    EXPECT_EQ(BlowFish::BytesToHexText("abc"), "616263");
    EXPECT_EQ(BlowFish::BytesToHexText(Bytes({0, 10, 255})), "000AFF");
    EXPECT_EQ(BlowFish::BytesToHexText(""), "");
    const std::string hex = BlowFish::BytesToHexText(AllByteValues());
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0, 6), "000102");
    EXPECT_EQ(hex.substr(506), "FDFEFF");
    // Hex conversion uses the shared buffer and leaves it empty, still at its starting capacity of
    // 1024.
    EXPECT_EQ(BlowFish::BufferTake(), "");
    EXPECT_EQ(BlowFish::BufferCapacity(), 1024);
}

TEST(BlowFishBuffer, AppendTakeAndReset) {
    BlowFish::BufferReset();
    EXPECT_EQ(BlowFish::BufferTake(), "");
    EXPECT_EQ(BlowFish::BufferCapacity(), 1024);

    BlowFish::BufferAppend(Bytes({'a', 0, 'b', 'c'}), 2); // first count bytes only
    BlowFish::BufferAppend("xyz", 0);                     // 0 or less: the whole text
    // A negative count, like 0, appends the whole text.
    BlowFish::BufferAppend(Bytes({0, 0xFF}), -3);
    EXPECT_EQ(BlowFish::BufferTake(), Bytes({'a', 0, 'x', 'y', 'z', 0, 0xFF}));
    EXPECT_EQ(BlowFish::BufferTake(), Bytes({'a', 0, 'x', 'y', 'z', 0, 0xFF})); // take leaves it
    BlowFish::BufferReset();
    EXPECT_EQ(BlowFish::BufferTake(), "");
}

TEST(BlowFishBuffer, GrowsByAsManyStepsAsOneAppendNeeds) {
    BlowFish::BufferReset();
    std::string expected(1000, 'p');
    BlowFish::BufferAppend(expected, 0);
    EXPECT_EQ(BlowFish::BufferCapacity(), 1024);

    std::string big;
    for (int i = 0; i < 20; ++i) {
        big += AllByteValues(); // 5120 bytes in one append
    }
    BlowFish::BufferAppend(big, 0);
    expected += big;
    // 1000 + 5120 = 6120 bytes; capacity grows in steps of 1024, so it takes 6 × 1024 = 6144.
    EXPECT_EQ(BlowFish::BufferCapacity(), 6144); // 6120 bytes: five steps on top of the first
    EXPECT_EQ(BlowFish::BufferTake(), expected);

    // 6120 + 24 = 6144 fills the buffer exactly without growing it, and one more byte adds a step
    // to reach 7168.
    BlowFish::BufferAppend(std::string(24, 'q'), 0); // exactly full
    EXPECT_EQ(BlowFish::BufferCapacity(), 6144);
    BlowFish::BufferAppend("r", 0);
    EXPECT_EQ(BlowFish::BufferCapacity(), 7168);
    EXPECT_EQ(BlowFish::BufferTake(), expected + std::string(24, 'q') + "r");
    // The buffer is left empty for later tests.
    BlowFish::BufferReset();
}

TEST(BlowFishWords, ReadAndWriteMostSignificantFirst) {
    std::string bytes = Bytes({0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF});
    std::uint32_t word = 0;
    BlowFish::ReadWordBE(word, bytes, 0);
    EXPECT_EQ(word, 0x01020304u);
    BlowFish::ReadWordBE(word, bytes, 2);
    EXPECT_EQ(word, 0x0304FEFFu);

    BlowFish::WriteWordBE(0xA1B2C3D4u, bytes, 1);
    EXPECT_EQ(bytes, Bytes({0x01, 0xA1, 0xB2, 0xC3, 0xD4, 0xFF}));

    // Each offset that leaves fewer than four bytes, or is negative, throws: 3 + 4 = 7 runs past
    // the 6 bytes. The bytes stay unchanged.
    for (std::int32_t offset : {-1, 3, 6, 100}) {
        EXPECT_THROW(BlowFish::ReadWordBE(word, bytes, offset), std::out_of_range) << offset;
        EXPECT_THROW(BlowFish::WriteWordBE(0, bytes, offset), std::out_of_range) << offset;
    }
    EXPECT_EQ(bytes, Bytes({0x01, 0xA1, 0xB2, 0xC3, 0xD4, 0xFF}));
}

TEST(BlowFishWords, AddUnsigned32WrapsAndCarries) {
    // The sum is taken modulo 2^32; for example, DEADBEEF + CAFEBABE = 1A9AC79AD, and the top 1 is
    // dropped.
    const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> cases[] = {
        {0xFFFFFFFFu, 1u, 0u},
        {0x80000000u, 0x80000000u, 0u},
        {0x000000FFu, 1u, 0x00000100u},
        {0x00FFFFFFu, 1u, 0x01000000u},
        {0x12345678u, 0x87654321u, 0x99999999u},
        {0xDEADBEEFu, 0xCAFEBABEu, 0xA9AC79ADu},
    };
    for (const auto& [a, b, sum] : cases) {
        EXPECT_EQ(BlowFish::AddUnsigned32(a, b), sum) << std::hex << a << " + " << b;
    }
}

TEST(BlowFishRounds, ZeroTablesMakeTheBlockStepAnExchange) {
    // All 18 P entries and all four 256-entry S boxes are zero, so RoundMix returns 0 and
    // EncodeBlock only exchanges left and right.
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(BlowFish::PArray()[i], 0u);
    }
    for (int box = 0; box < 4; ++box) {
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(BlowFish::SBox(box)[i], 0u) << box << ',' << i;
        }
    }
    for (std::uint32_t x : {0u, 1u, 0x01020304u, 0xFFFFFFFFu}) {
        EXPECT_EQ(BlowFish::RoundMix(x), 0u);
    }
    std::uint32_t left = 0x11223344u;
    std::uint32_t right = 0xAABBCCDDu;
    BlowFish::EncodeBlock(left, right);
    EXPECT_EQ(left, 0xAABBCCDDu);
    EXPECT_EQ(right, 0x11223344u);
}

} // namespace
