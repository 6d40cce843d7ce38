#pragma once
// Nibble-swapping scrambler and hexadecimal text. Texts are bytes: one char per byte.
#include <string>
#include <string_view>

std::string SwapNibbles(std::string_view text);
std::string StringToHex(std::string_view text);
