#include "qt_text.h"

#include <gtest/gtest.h>

namespace {

TEST(QtText, TypedTextIsUtf8BothWays) {
    const char* const texts[] = {"plain",
                                 "caf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve",
                                 "\xD1\x81\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82",
                                 "\xE6\x97\xA5\xE6\x9C\xAC",
                                 "\xF0\x9F\x93\x96 book",
                                 ""};
    for (const std::string text : texts) {
        const QString shown = platform::FromText(text);
        EXPECT_EQ(shown, QString::fromUtf8(text.c_str())) << text;
        EXPECT_EQ(platform::ToText(shown), text) << text;
    }
    // A character the old single-byte rule had no place for keeps its bytes.
    EXPECT_EQ(platform::ToText(QString::fromUtf8("\xD0\xB6")), "\xD0\xB6");
}

TEST(QtText, EveryFileNameSurvivesTheRoundTrip) {
    struct Case {
        std::string bytes;
        QString shownAs; // what a valid name shows; empty where bytes are carried
    };
    const Case cases[] = {
        {"/tmp/caf\xC3\xA9/\xE2\x82\xAC.htm", QString::fromUtf8("/tmp/caf\xC3\xA9/\xE2\x82\xAC.htm")},
        {"\xF0\x9F\x93\x96.png", QString::fromUtf8("\xF0\x9F\x93\x96.png")},
        {"caf\xE9.gif", {}},          // Latin-1 byte
        {"\x80\xBF\xFE\xFF", {}},     // never valid
        {"\xC0\xAF", {}},             // overlong "/"
        {"\xED\xB2\x80", {}},         // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", {}},     // beyond U+10FFFF
        {"end\xE2\x82", {}},          // cut short
        {"\xC3\xA9\xE9\xC3\xA9", {}}, // valid, invalid, valid
    };
    for (const Case& c : cases) {
        const QString text = platform::FromPath(c.bytes);
        EXPECT_EQ(platform::ToPath(text), c.bytes) << c.bytes;
        if (!c.shownAs.isEmpty()) {
            EXPECT_EQ(text, c.shownAs) << c.bytes;
        }
    }
    // Every single byte value on its own, and no two bytes share one character.
    QString seen;
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const QString text = platform::FromPath(one);
        ASSERT_EQ(platform::ToPath(text), one) << b;
        ASSERT_FALSE(seen.contains(text)) << b;
        seen += text;
    }
}

TEST(QtText, TypedNamesBecomeUtf8) {
    EXPECT_EQ(platform::ToPath(QString::fromUtf8("\xC3\x9C"
                                                 "ber uns.htm")),
              "\xC3\x9C"
              "ber uns.htm");
    // A lone surrogate that carries no byte cannot be part of any name; it does not vanish.
    EXPECT_EQ(platform::ToPath(QString(QChar(0xD800)) + "x"), "\xEF\xBF\xBDx");
}

} // namespace
