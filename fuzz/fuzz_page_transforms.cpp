// Fuzzed author's pages through the page transforms of modes 1 to 3: what the streamed writer hands
// out, piece by piece, must be exactly the whole-text form worked out here, and a sink that refuses a
// piece stops the writing.
//
// Input: one control byte (which piece a refusing sink refuses), then the page. The writer's buffer
// is built small here (an odd number of bytes), so that short pages cross its edges.
#include "page_transforms.h"
#include "text_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every "<head>", letters in any ASCII case, replaced left to right by the block.
std::string Blocked(std::string_view page) {
    static const std::string block = ModMain::NoRightClickBlock();
    std::string out;
    std::size_t i = 0;
    while (i < page.size()) {
        bool tag = page.size() - i >= 6 && page[i] == '<' && page[i + 5] == '>';
        for (std::size_t k = 1; tag && k < 5; ++k)
            tag = Lower(page[i + k]) == "head"[k - 1];
        if (tag) {
            out += block;
            i += 6;
        } else {
            out += page[i++];
        }
    }
    return out;
}

// The wrapper around the hexadecimal text, taken from the wrapper of the empty page.
std::string Hidden(std::string_view page) {
    static const std::string empty = ModMain::HiddenPage("");
    static const std::size_t split = empty.find("var ep=\"\"") + 8;
    return empty.substr(0, split) + StringToHex(page) + empty.substr(split);
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const unsigned control = data[0];
    const std::string page(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string blocked = Blocked(page);
    Check(ModMain::BlockRightClick(page) == blocked && ModMain::HiddenPage(page) == Hidden(page));
    for (std::int16_t mode = 1; mode <= 3; ++mode) {
        const std::string expected = mode == 1 ? blocked : Hidden(mode == 2 ? page : blocked);
        std::string streamed;
        std::size_t pieces = 0;
        const bool written = ModMain::WritePage(page, mode, [&](const void* piece, std::size_t n) {
            streamed.append(static_cast<const char*>(piece), n);
            ++pieces;
            return true;
        });
        Check(written && streamed == expected);

        if (pieces == 0)
            continue; // the empty page in mode 1 has nothing to hand out
        // Refusing the piece at (control % pieces): nothing more is handed out, and the writing fails.
        const std::size_t refuseAt = control % pieces;
        std::size_t calls = 0;
        const bool refused =
            !ModMain::WritePage(page, mode, [&](const void*, std::size_t) { return calls++ != refuseAt; });
        Check(refused && calls == refuseAt + 1);
    }
    return 0;
}
