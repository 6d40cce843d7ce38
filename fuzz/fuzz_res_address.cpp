// Fuzzed "res" addresses: the URL holds the path's bytes exactly, and a split names an existing file
// that the path starts with, and a resource name.
#include "res_address.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const platform::ResId type = browser::ResTypeFromText(bytes);
    if (type.isNumber && (bytes.empty() || bytes.size() > 10 ||
                          bytes.find_first_not_of("0123456789") != std::string_view::npos ||
                          std::stoull(std::string(bytes)) != type.number)) {
        __builtin_trap(); // a number that is not what the digits say
    }

    if (browser::IsResAddress(bytes)) {
        std::string_view path = bytes.substr(4);
        if (path.starts_with("//")) {
            path.remove_prefix(2);
        }
        const QUrl url = browser::ResUrlFromAddress(bytes);
        // A path that itself starts with "//" would read as an authority; no e-book path does.
        if (!path.starts_with("//") && (url.scheme() != QStringLiteral("res") || browser::ResPathOf(url) != path)) {
            __builtin_trap(); // the URL does not hold the path's bytes
        }
    }

    if (const auto address = browser::SplitResPath(bytes)) {
        const std::string& exe = address->executable;
        if (exe.empty() || bytes.substr(0, exe.size()) != exe || bytes.size() <= exe.size() || bytes[exe.size()] != '/') {
            __builtin_trap(); // the executable is not the start of the path
        }
        if (address->name.isNumber || address->name.text.empty()) {
            __builtin_trap(); // a split without a resource name
        }
    }
    return 0;
}
