// The decoder over outside bytes: never fails to return, never grows a value, and undoes the encoder.
#include "blowfish.h"
#include "decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string decoded = BlowFish::DecodeText(text, "", false);
    if (decoded.size() > text.size()) {
        std::abort();
    }
    const std::string fromHex = BlowFish::DecodeText(text, "", true);
    if (fromHex.size() > (text.size() + 1) / 2) {
        std::abort();
    }
    if (BlowFish::DecodeText(BlowFish::EncodeText(text, "", false), "", false) != text) {
        std::abort();
    }
    return 0;
}
