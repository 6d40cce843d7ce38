/*
 * Tests SwapNibbles, which exchanges the high and low four bits of each byte and so undoes itself,
 * and StringToHex, which writes each byte as two upper-case hex digits.
 */
#include "text_codec.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(SwapNibbles, ExamplesAndInverse) {
    // 'a' is 0x61, so it becomes 0x16.
    EXPECT_EQ(SwapNibbles("abc"), "\x16\x26\x36");
    EXPECT_EQ(SwapNibbles("\x16\x26\x36"), "abc");
    // Bytes whose halves are equal, such as 0x33 and 0x00, stay the same, and the zero byte does
    // not end the string.
    EXPECT_EQ(SwapNibbles(std::string("3\0", 2)), std::string("3\0", 2));
    EXPECT_EQ(SwapNibbles(""), "");
}

TEST(SwapNibbles, EveryByteValue) {
    const std::string all = AllByteValues();
    const std::string swapped = SwapNibbles(all);
    ASSERT_EQ(swapped.size(), 256u);
    for (int c = 0; c < 256; ++c) {
        // For c = 74 (0x4A): (74 % 16) * 16 + 74 / 16 = 160 + 4 = 164, which is 0xA4.
        const int expected = (c % 16) * 16 + c / 16;
        EXPECT_EQ(static_cast<unsigned char>(swapped[static_cast<std::size_t>(c)]), expected) << c;
    }
    EXPECT_EQ(SwapNibbles(swapped), all);
}

TEST(StringToHex, Examples) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "616263"}, {"\n", "0A"}, {std::string(1, '\0'), "00"}, {"\xFF", "FF"}, {"A", "41"}, {"", ""},
    };
    for (const auto& [text, hex] : cases) {
        EXPECT_EQ(StringToHex(text), hex);
    }
    const std::string hex = StringToHex(AllByteValues());
    // Two characters per byte, as printf's %02X writes them.
    ASSERT_EQ(hex.size(), 512u);
    for (int c = 0; c < 256; ++c) {
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02X", c);
        EXPECT_EQ(hex.substr(static_cast<std::size_t>(2 * c), 2), expected);
    }
}

} // namespace
