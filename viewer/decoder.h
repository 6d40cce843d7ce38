#pragma once
// The viewer's block text decoder: turns an encoded text back into the text the build encoded.
// Never reports a failure: a malformed value comes back as what the decoding produced so far.
#include <cstdint>
#include <string>
#include <string_view>

namespace BlowFish {

std::string DecodeText(std::string_view text, std::string_view key, bool asHex);
void DecodeBytes(std::string& bytes, std::string_view key);
void DecodeBlock(std::uint32_t& xL, std::uint32_t& xR);
// Throws std::invalid_argument on a character that is no hexadecimal digit (DecodeText then gives "").
std::string HexTextToBytes(std::string_view text);

} // namespace BlowFish
