/*
 * Tests the BlowFish text and byte decoders against frames chained by ChainByHand, which is
 * written apart from the module. A well-formed frame, as the tests build it, holds 8 leading
 * bytes, a 4-byte little-endian text length, the text and padding. The tests check three things:
 * decoding such a frame gives its text, encoding then decoding gives back texts of 0 to 40 bytes
 * with every byte value, and odd inputs come back unchanged or only unchained.
 */
#include "decoder.h"

#include "blowfish.h"
#include "temp_dir.h"
#include "text_codec.h"

#include <gtest/gtest.h>

namespace {

// Each integer is cut to one char, so values above 127 such as 0xFF keep their low 8 bits.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

// Byte-level chaining, written independently of the module: stored block i is the halves of
// (frame block i XOR stored block i-1) exchanged.
std::string ChainByHand(const std::string& frame) {
    std::string stored(frame.size(), '\0');
    // Only whole 8-byte blocks are written; a remainder shorter than 8 bytes stays as zero bytes,
    // so callers pass whole blocks and append any tail themselves.
    for (std::size_t block = 0; block + 8 <= frame.size(); block += 8) {
        for (std::size_t i = 0; i < 8; ++i) {
            // The first block is XORed with nothing, so it is only half-exchanged: frame bytes 0-3
            // land at 4-7 and 4-7 land at 0-3.
            const char previous = block == 0 ? 0 : stored[block - 8 + i];
            stored[block + (i + 4) % 8] = static_cast<char>(frame[block + i] ^ previous);
        }
    }
    return stored;
}

// Goes through uint32 so negatives keep their two's-complement bits: LE32(-1) gives four 0xFF
// bytes and LE32(3) gives 03 00 00 00.
std::string LE32(std::int32_t n) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xffu);
    }
    return bytes;
}

// Both a zero and a non-zero first block decode to the text, the key argument gives the same
// result here, and with true as last argument the hex spelling of the frame is accepted.
TEST(BlockDecoder, ByteExamplesGiveAbc) {
    EXPECT_EQ(
        BlowFish::DecodeText(Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x62, 0x63, 0, 3, 0, 0, 0}), "", false),
        "abc");
    EXPECT_EQ(BlowFish::DecodeText(
                  Bytes({8, 7, 6, 5, 4, 3, 2, 1, 0x65, 0x61, 0x61, 0x01, 0x0B, 0x07, 0x06, 0x05}), "", false),
              "abc");
    const std::string frame = Bytes({8, 7, 6, 5, 4, 3, 2, 1, 0x65, 0x61, 0x61, 0x01, 0x0B, 0x07, 0x06, 0x05});
    EXPECT_EQ(BlowFish::DecodeText(frame, "some key", false), "abc");
    EXPECT_EQ(BlowFish::DecodeText(StringToHex(frame), "", true), "abc");
}

TEST(BlockDecoder, RoundTripsEveryLengthAndEveryByteValue) {
    const std::string allBytes = AllByteValues();
    // Length n takes n bytes from offset 5n, so the 41 texts reach offset 240 and hold different
    // byte values.
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string text = allBytes.substr(n * 5, n); // includes 0x00 at n = 0 start
        EXPECT_EQ(BlowFish::DecodeText(BlowFish::EncodeText(text, "", false), "", false), text) << n;
        std::string fixed = text;
        // The in-place pair must also restore the string: EncodeBytes followed by DecodeBytes.
        BlowFish::EncodeBytes(fixed, "", 0x7fffffff, 0x7fffffff);
        BlowFish::DecodeBytes(fixed, "");
        EXPECT_EQ(fixed, text) << n;
    }
    // 512 bytes with three zero bytes inserted at offset 100, round-tripped both as raw bytes and
    // as hex text.
    std::string withZeros = allBytes + allBytes;
    withZeros.insert(100, 3, '\0');
    EXPECT_EQ(BlowFish::DecodeText(BlowFish::EncodeText(withZeros, "", false), "", false), withZeros);
    EXPECT_EQ(BlowFish::DecodeText(BlowFish::EncodeText(withZeros, "", true), "", true), withZeros);
}

// Every case goes through DecodeBytes, which must not throw and must leave the expected bytes in
// place, and through DecodeText with the same expectation.
TEST(BlockDecoder, FailureTable) {
    const std::string good = std::string(8, '\x11') + LE32(3) + "abc" + std::string(1, '\0'); // 16 bytes
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    const std::string sizeFive = std::string(8, 'r') + LE32(5) + "wxyz";                 // 16 - 5 = 11
    const std::string sizeZero24 = std::string(8, 'r') + LE32(0) + std::string(12, 'f'); // 24 - 0 = 24
    const std::string negative = std::string(8, 'r') + LE32(-1) + "wxyz";                // 16 - (-1) = 17
    const std::string huge = std::string(8, 'r') + LE32(0x7fffffff) + "wxyz";
    const std::string tail = ChainByHand(good) + "TAIL"; // T = 20
    // Inputs under 8 bytes come back unchanged, a partial last block is kept as is, and frames
    // whose size field is 5, 0, -1 or the largest int32 come back unchained instead of as text;
    // with the 4-byte tail even the well-formed frame is only unchained.
    const Case cases[] = {
        {"T = 0", "", ""},
        {"well formed", ChainByHand(good), "abc"},
        {"T = 8", "abcdefgh", "efghabcd"},
        {"T below 8", "abc", "abc"},
        {"T = 20", tail, good + "TAIL"},
        {"T = 13",
         "abcdefgh"
         "12345",
         "efghabcd"
         "12345"},
        {"n leaves 11", ChainByHand(sizeFive), sizeFive},
        {"n leaves 24", ChainByHand(sizeZero24), sizeZero24},
        {"negative n", ChainByHand(negative), negative},
        {"huge n", ChainByHand(huge), huge},
    };
    for (const auto& c : cases) {
        std::string bytes = c.input;
        EXPECT_NO_THROW(BlowFish::DecodeBytes(bytes, "")) << c.what;
        EXPECT_EQ(bytes, c.expected) << c.what;
        EXPECT_EQ(BlowFish::DecodeText(c.input, "", false), c.expected) << c.what;
    }
}

// Pairs of digits in either letter case become bytes, and an odd last digit becomes one byte of
// its own value; afterwards BufferTake must give empty text.
TEST(BlockDecoder, HexTextToBytes) {
    EXPECT_EQ(BlowFish::HexTextToBytes("616263"), "abc");
    EXPECT_EQ(BlowFish::HexTextToBytes("00ff7F0a"), Bytes({0, 0xFF, 0x7F, 0x0A}));
    EXPECT_EQ(BlowFish::HexTextToBytes("414"), Bytes({'A', 4})); // a lone last digit is its own number
    EXPECT_EQ(BlowFish::HexTextToBytes(""), "");
    EXPECT_EQ(BlowFish::HexTextToBytes(StringToHex(AllByteValues())), AllByteValues());
    EXPECT_EQ(BlowFish::BufferTake(), "");
}

// With hex input, a non-hex character makes the result empty rather than an error, and BufferTake
// stays empty.
TEST(BlockDecoder, HexTextThatIsNotHexDecodesToEmpty) {
    EXPECT_EQ(BlowFish::DecodeText("zz00000000000000", "", true), "");
    EXPECT_EQ(BlowFish::DecodeText("0G", "", true), "");
    EXPECT_EQ(BlowFish::BufferTake(), "");
}

} // namespace
