/*
 * Two byte-wise transforms: one swaps the high and low four bits of each byte, the other writes
 * each byte as two upper-case hex digits.
 */
#include "text_codec.h"

std::string SwapNibbles(std::string_view text) {
    std::string swapped;
    swapped.reserve(text.size());
    for (char c : text) {
        const unsigned code = static_cast<unsigned char>(c);
        // For 0x3A, p is 0x3A0, so p % 256 is 0xA0 and p / 256 is 3, giving 0xA3.
        const unsigned p = 16 * code;
        swapped += static_cast<char>(p % 256 + p / 256);
    }
    return swapped;
}

std::string StringToHex(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * text.size());
    for (char c : text) {
        const unsigned code = static_cast<unsigned char>(c);
        hex += kDigits[code >> 4];
        hex += kDigits[code & 0xfu];
    }
    return hex;
}
