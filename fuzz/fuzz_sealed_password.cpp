// Fuzzed sealed passwords: opening refuses or gives the clear text, never a crash, and whatever is
// sealed opens again to the same bytes.
#include "data_protection.h"
#include "data_protection_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A key of this run only, in a folder of its own, never the user's.
    static char folder[] = "/tmp/wd-fuzz-sealed-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::abort();
    }
    ::setenv("XDG_DATA_HOME", folder, 1);
    std::atexit([] { std::filesystem::remove_all(folder); });
    platform::detail::SetKeySource(platform::detail::KeySource::KeyFileOnly);
    if (!platform::ProtectData("first")) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)platform::UnprotectData(bytes);
    (void)platform::UnprotectData("v1:" + std::string(bytes));
    const auto sealed = platform::ProtectData(bytes);
    if (!sealed || platform::UnprotectData(*sealed) != bytes) {
        __builtin_trap(); // a sealed value that does not open to what was sealed
    }
    return 0;
}
