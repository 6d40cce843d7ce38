/*
 * Converts between byte strings and QString: plain texts go straight through Qt's UTF-8 codec,
 * while paths are decoded by hand. FromPath walks the bytes with Utf8SequenceAt, writes each valid
 * code point (as a surrogate pair above U+FFFF), and escapes each other byte as a lone low
 * surrogate. ToPath joins pairs, turns those escapes back into their bytes and encodes everything
 * else with AppendUtf8.
 */
#include "qt_text.h"

#include <cstdint>

namespace platform {
namespace {

// Bytes below 0x80 always decode, so only 0x80–0xFF are escaped, giving units U+DC80–U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00; // + byte 0x80-0xFF
constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence starting at bytes[at] and its code point, or 0 when the
// byte starts none (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only
    // code points past U+10FFFF, so they fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end, such as E2 82 as the last two bytes, yields 0, and each byte
    // is then escaped alone.
    if (bytes.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and ED A0 80 to the surrogate 0xD800; rejecting both
    // keeps decoded text from ever matching an escape unit.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsCarriedByte(char16_t unit) {
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

} // namespace

QString FromText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromPath(std::string_view pathBytes) {
    QString text;
    // Each byte yields at most one UTF-16 unit (a four-byte sequence gives two), so this reserve
    // is never exceeded.
    text.reserve(static_cast<qsizetype>(pathBytes.size()));
    for (std::size_t at = 0; at < pathBytes.size();) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8SequenceAt(pathBytes, at, codePoint);
        // Byte 0xFF becomes U+DCFF; only one byte is consumed, so the next byte is tried as a
        // fresh sequence start.
        if (length == 0) {
            text.append(
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(pathBytes[at]))));
            ++at;
            continue;
        }
        if (codePoint >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(static_cast<char16_t>(codePoint)));
        }
        at += length;
    }
    return text;
}

std::string ToPath(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    const qsizetype length = path.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = path.at(i).unicode();
        // The pair test comes first so that a valid high and low surrogate are joined into one
        // code point.
        if (QChar::isHighSurrogate(unit) && i + 1 < length &&
            QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, path.at(i + 1).unicode()));
            ++i;
        } else if (IsCarriedByte(unit)) {
            bytes.push_back(static_cast<char>(unit - kEscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(bytes, kReplacement); // a lone surrogate no name can hold
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace platform
