/*
 * Tests the md5 class in four ways: upper-case hex digests of strings and files, the MD5Init,
 * MD5Update and MD5Final sequence fed in pieces, the state words shown as signed decimal, and its
 * rotate helper. Pattern supplies repeatable inputs of any length, so digests at block and padding
 * edges can be pinned. File digests are checked across several reads, and an unopenable file must
 * raise an error.
 */
#include "md5.h"

#include "temp_dir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <system_error>

namespace {

// Byte k is (7k + 3) mod 256, giving 3, 10, 17 and so on; since 7 is odd, any 256 consecutive
// bytes hold each value once.
std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t k = 0; k < n; ++k) {
        bytes[k] = static_cast<char>((k * 7 + 3) & 0xff);
    }
    return bytes;
}

struct DigestCase {
    std::string text;
    const char* digest;
};

// Standard MD5 test vectors, expected in upper-case hex.
TEST(Md5Digest, Rfc1321TestSuiteInUpperCase) {
    const DigestCase cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    md5 digest; // one object for all: every call starts a new digest
    for (const auto& c : cases) {
        EXPECT_EQ(digest.DigestStrToHexStr(c.text), c.digest) << '"' << c.text << '"';
    }
}

// Padding adds at least one byte and an 8-byte length, so 55 bytes fit one 64-byte block (55 + 1 +
// 8 = 64) while 56 needs two; 119 and 120 are the same edge one block later.
TEST(Md5Digest, EveryPaddingRemainderAndLongTexts) {
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "52C0E574E1198DE5FE3F8F11440DCB1B"},     {56, "46C9907FC908EE68B1E7B8E71286A518"},
        {57, "1C805DD236C35CAB25FCB1BC73802C51"},     {63, "A62F6D59E837867693F042F5B8F5A236"},
        {64, "7160B8FB5E9E4023D549C3971FBAEEAD"},     {119, "E84905D4214F4D1CA56C2CDCC152B143"},
        {120, "E3EB5A6C8669EA01A8C185B8ABC8A5DC"},    {127, "ACCE2474D6CC8302120D09C818D17EF7"},
        {100000, "59F08777FCD1AA2B8E0C8F892CFAAE09"}, // past what 16-bit counters could hold
    };
    for (const auto& [length, expected] : cases) {
        EXPECT_EQ(md5().DigestStrToHexStr(Pattern(length)), expected) << length << " bytes";
    }
}

TEST(Md5Digest, TextIsBytesZeroByteIncluded) {
    std::string allBytes;
    for (int round = 0; round < 3; ++round) {
        allBytes += AllByteValues();
    }
    // 768 bytes, each value three times, show the text is hashed by its length and not cut at a
    // zero byte.
    EXPECT_EQ(md5().DigestStrToHexStr(allBytes), "E6899EAAF06FD702F3ED3F988EB19362");
    EXPECT_NE(md5().DigestStrToHexStr("Secret"), md5().DigestStrToHexStr("secret"));
}

TEST(Md5Digest, UpdateInPiecesMatchesOneCall) {
    const std::string text = Pattern(1000);
    const std::string whole = md5().DigestStrToHexStr(text);
    // Piece sizes around the 64-byte block; for 63 the sixteenth and last piece is 1000 - 15 * 63
    // = 55 bytes.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
        md5 digest;
        digest.MD5Init();
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::size_t n = std::min(piece, text.size() - at);
            // The byte count comes first, then a pointer to the bytes.
            digest.MD5Update(static_cast<std::int64_t>(n),
                             reinterpret_cast<const std::uint8_t*>(text.data()) + at);
        }
        digest.MD5Final();
        // After MD5Final, GetValues gives the same hex text DigestStrToHexStr returned.
        EXPECT_EQ(digest.GetValues(), whole) << "pieces of " << piece;
    }
}

// Register strings print each 32-bit state word as a signed int, so 0xEFCDAB89 prints as
// -271733879; GetValues writes each word low byte first, so A, 0x67452301, appears as 01234567.
TEST(Md5Registers, SignedDecimalOfTheStateWords) {
    md5 digest;
    digest.MD5Init();
    EXPECT_EQ(digest.RegisterA(), "1732584193");
    EXPECT_EQ(digest.RegisterB(), "-271733879");
    EXPECT_EQ(digest.RegisterC(), "-1732584194");
    EXPECT_EQ(digest.RegisterD(), "271733878");
    EXPECT_EQ(digest.GetValues(), "0123456789ABCDEFFEDCBA9876543210");

    // After a digest the registers hold the final state: the empty digest begins D41D8CD9, which
    // read low byte first is 0xD98C1DD4, printed as -645128748.
    digest.DigestStrToHexStr("");
    EXPECT_EQ(digest.RegisterA(), "-645128748");
    EXPECT_EQ(digest.RegisterB(), "78774415");
    EXPECT_EQ(digest.RegisterC(), "-1744207639");
    EXPECT_EQ(digest.RegisterD(), "2118318316");
}

// Both arguments change: bits becomes its remainder modulo 32 with its sign kept (36 to 4, 32 to
// 0, -37 to -5), and value is rotated left by that count and returned, so 0x80000001 by 1 gives 3;
// a count of zero or less leaves value as it is.
TEST(Md5Registers, LongLeftRotate) {
    struct Case {
        std::uint32_t value;
        std::int32_t bits;
        std::uint32_t rotated;
        std::int32_t bitsAfter;
    };
    const Case cases[] = {
        {0x80000001u, 1, 0x00000003u, 1},   {0x12345678u, 4, 0x23456781u, 4},
        {0x12345678u, 36, 0x23456781u, 4},  {0x12345678u, 31, 0x091A2B3Cu, 31},
        {0x12345678u, 32, 0x12345678u, 0},  {0x12345678u, 0, 0x12345678u, 0},
        {0x12345678u, -5, 0x12345678u, -5}, {0x12345678u, -37, 0x12345678u, -5},
    };
    md5 digest;
    for (const auto& c : cases) {
        std::uint32_t value = c.value;
        std::int32_t bits = c.bits;
        EXPECT_EQ(digest.LongLeftRotate(value, bits), c.rotated)
            << std::hex << c.value << " by " << std::dec << c.bits;
        EXPECT_EQ(value, c.rotated);
        EXPECT_EQ(bits, c.bitsAfter);
    }
}

// One md5 object digests all three files, from empty up to 3 MiB plus 64 bytes.
TEST(Md5File, DigestsWholeFileAcrossReadBlocks) {
    TempDir dir;
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "D41D8CD98F00B204E9800998ECF8427E"},
        {128, "10B2DA1A82F16D99A81A7203FE9F02CB"},                 // a multiple of 64: last block counted
        {3 * (1u << 20) + 64, "E16A108B0C7258B3F4D463A20036AA93"}, // several reads, multiple of 64
    };
    md5 digest;
    for (const auto& [length, expected] : cases) {
        const std::string path = dir.File("content-" + std::to_string(length));
        WriteBytes(path, Pattern(length));
        EXPECT_EQ(digest.DigestFileToHexStr(path), expected) << length << " bytes";
    }
}

// A file that cannot be opened raises std::system_error with errno ENOENT and a message naming the
// path, instead of returning a digest.
TEST(Md5File, UnopenableFileThrowsNamingIt) {
    TempDir dir;
    const std::string missing = dir.File("no-such-file.bin");
    try {
        md5().DigestFileToHexStr(missing);
        FAIL() << "no error for a missing file";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
}

} // namespace
