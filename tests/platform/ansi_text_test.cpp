/*
 * Tests the platform layer's two text conversions: single-byte code page text to and from QString
 * with FromAnsi/ToAnsi, and file paths to and from the file system's bytes with FromPath/ToPath.
 * The byte tests check that all 256 byte values map one-to-one and round-trip, check a table of
 * characters in both directions, and check that unmappable characters become '?'. The path test
 * shows that paths use UTF-8 bytes rather than the code page.
 */
#include "ansi_text.h"

#include <gtest/gtest.h>

namespace {

// Builds the bytes 0 to 255 in order, so a character's index in the converted text equals its byte
// value.
std::string EveryByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(AnsiText, EveryByteSurvivesTheRoundTrip) {
    const std::string bytes = EveryByte();
    const QString text = platform::FromAnsi(bytes);
    // Exactly one QChar per byte: no byte is dropped or expands into a surrogate pair.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(platform::ToAnsi(text), bytes);
    // Each byte is one distinct character: no two bytes share one.
    for (int a = 0; a < 256; ++a)
        for (int b = a + 1; b < 256; ++b)
            ASSERT_NE(text[a], text[b]) << a << " " << b;
}

TEST(AnsiText, CodePageCharacters) {
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    const Case cases[] = {
        {0x00, 0x0000},
        {0x41, 0x0041},
        {0x7F, 0x007F},
        {0x80, 0x20AC},
        {0x82, 0x201A},
        {0x83, 0x0192},
        {0x85, 0x2026},
        {0x8A, 0x0160},
        {0x8C, 0x0152},
        {0x8E, 0x017D},
        {0x91, 0x2018},
        {0x92, 0x2019},
        {0x93, 0x201C},
        {0x94, 0x201D},
        {0x96, 0x2013},
        {0x97, 0x2014},
        {0x99, 0x2122},
        {0x9C, 0x0153},
        {0x9E, 0x017E},
        {0x9F, 0x0178},
        {0xA0, 0x00A0},
        {0xE9, 0x00E9},
        {0xFF, 0x00FF},
        // The five bytes without a character stand for the control character of their number.
        {0x81, 0x0081},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
    };
    // Each case is checked both ways, so a mapping that only decodes correctly still fails.
    for (const auto& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(platform::FromAnsi(byte), QString(QChar(c.character))) << int(c.byte);
        EXPECT_EQ(platform::ToAnsi(QString(QChar(c.character))), byte) << int(c.byte);
    }
}

TEST(AnsiText, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // U+0080 and U+0099 are control characters whose bytes hold other characters here.
    const QString text = QString::fromUtf16(u"a\u0080b\u0099c\u4E2D\u0100") +
                         QString::fromUcs4(U"\U0001F600") + QString(QChar(0xD800)) + QStringLiteral("z");
    // Traced: a, then U+0080 gives ? because byte 0x80 holds the euro sign, b, U+0099 gives ?, c,
    // then U+4E2D, U+0100, the emoji and the lone surrogate give one ? each. The emoji is two
    // UTF-16 units yet yields a single ?.
    EXPECT_EQ(platform::ToAnsi(text), "a?b?c????z");
}

TEST(AnsiText, EuroSignAndTheNullByte) {
    // The explicit length of 12 keeps the embedded null: 1 euro byte, 6 for " costs", 1 null and 4
    // for "more". Without the length the string would end at the null.
    const std::string bytes("\x80 costs\0more", 12);
    const QString text = platform::FromAnsi(bytes);
    EXPECT_EQ(text, QString::fromUtf16(u"\u20AC costs\u0000more", 12));
    EXPECT_EQ(platform::ToAnsi(text), bytes);
}

TEST(AnsiText, PathsConvertToTheFileSystemsBytes) {
    // Paths keep their UTF-8 bytes: é stays the two bytes C3 A9 here, while ToAnsi would turn it
    // into the single byte 0xE9.
    EXPECT_EQ(platform::ToPath(QString::fromUtf8("/tmp/caf\xC3\xA9/\xE2\x82\xAC.htm")),
              "/tmp/caf\xC3\xA9/\xE2\x82\xAC.htm");
    EXPECT_EQ(platform::FromPath("/tmp/caf\xC3\xA9.htm"), QString::fromUtf8("/tmp/caf\xC3\xA9.htm"));
    EXPECT_EQ(platform::ToPath(platform::FromPath("/plain/ascii")), "/plain/ascii");
}

} // namespace
