/*
 * Decodes a byte string in chained 8-byte blocks, then strips its 12-byte header and its padding.
 * DecodeText optionally turns hex text into bytes first; DecodeBytes runs DecodeBlock on each
 * block, XORs in the previous still-encoded block (zero for the first) and trims by the length
 * stored at byte 8. HexTextToBytes collects its bytes through the Buffer functions, resetting them
 * before and after.
 */
#include "decoder.h"

#include "blowfish.h"

#include <stdexcept>

namespace BlowFish {
namespace {

constexpr std::int32_t kHeaderBytes = 12;

// Raised inside DecodeBytes only; it never leaves it.
class SizeDescriptorError final : public std::runtime_error {
public:
    SizeDescriptorError() : std::runtime_error("Incorrect size descriptor in Blowfish decryption") {}
};

std::int32_t ReadLengthLE(const std::string& bytes, std::size_t offset) {
    if (bytes.size() < offset + 4) {
        throw std::out_of_range("length field outside the byte array");
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    throw std::invalid_argument("not a hexadecimal digit");
}

} // namespace

std::string DecodeText(std::string_view text, std::string_view key, bool asHex) {
    try {
        std::string bytes = asHex ? HexTextToBytes(text) : std::string(text);
        DecodeBytes(bytes, key);
        return bytes;
    } catch (...) {
        return {};
    }
}

void DecodeBytes(std::string& bytes, std::string_view /*key*/) {
    // Each failing step leaves the array as it stands; nothing reaches the caller.
    try {
        const std::size_t total = bytes.size();
        std::uint32_t previousLeft = 0;
        std::uint32_t previousRight = 0;
        for (std::size_t offset = 0; offset < total; offset += 8) {
            // ReadWordBE and WriteWordBE take an int32 offset, so the loop stops before offset + 4
            // could leave that range.
            if (offset > static_cast<std::size_t>(INT32_MAX) - 8) {
                throw std::length_error("frame too long");
            }
            const auto at = static_cast<std::int32_t>(offset);
            std::uint32_t left = 0;
            std::uint32_t right = 0;
            ReadWordBE(left, bytes, at);
            ReadWordBE(right, bytes, at + 4);
            const std::uint32_t storedLeft = left;
            const std::uint32_t storedRight = right;
            DecodeBlock(left, right);
            left ^= previousLeft;
            right ^= previousRight;
            // The chain takes this block's words as they were before decoding.
            previousLeft = storedLeft;
            previousRight = storedRight;
            WriteWordBE(left, bytes, at);
            WriteWordBE(right, bytes, at + 4);
        }
        const std::int64_t n = ReadLengthLE(bytes, 8);
        const std::int64_t spare = static_cast<std::int64_t>(total) - n;
        // Total minus the stated length must be the 12 header bytes plus 0 to 7 of padding: with
        // 32 bytes, n 15 leaves 17 and passes, n 21 leaves 11 and is refused.
        if (n < 0 || spare < kHeaderBytes || spare > kHeaderBytes + 7) {
            throw SizeDescriptorError();
        }
        bytes.erase(0, kHeaderBytes);
        // The check keeps n at most total - 12, so after the header goes this only drops padding.
        bytes.resize(static_cast<std::size_t>(n));
    } catch (const std::exception&) {
    }
}

void DecodeBlock(std::uint32_t& xL, std::uint32_t& xR) {
    const std::uint32_t* p = PArray();
    const std::uint32_t oldLeft = xL;
    // Undoes the last step with p[16] and p[17], swapping the halves, then runs eight double
    // rounds from p[15] down to p[0].
    xL = xR ^ p[16];
    xR = oldLeft ^ p[17];
    for (int i = 14; i >= 0; i -= 2) {
        xL ^= RoundMix(xR);
        xR ^= p[i + 1];
        xR ^= RoundMix(xL);
        xL ^= p[i];
    }
}

std::string HexTextToBytes(std::string_view text) {
    BufferReset();
    try {
        // An odd count makes the last lone digit a byte of its own: "ABC" gives 0xAB, then 0x0C.
        for (std::size_t i = 0; i < text.size(); i += 2) {
            int code = HexDigitValue(text[i]);
            if (i + 1 < text.size()) {
                code = code * 16 + HexDigitValue(text[i + 1]);
            }
            const char byte = static_cast<char>(code);
            BufferAppend(std::string_view(&byte, 1), 1);
        }
    } catch (...) {
        BufferReset();
        throw;
    }
    std::string result = BufferTake();
    BufferReset();
    return result;
}

} // namespace BlowFish
