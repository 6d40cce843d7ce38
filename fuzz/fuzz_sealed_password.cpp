// Fuzzed sealed passwords: opening refuses or gives the clear text, never a crash, and whatever is
// sealed opens again to the same bytes.
#include "data_protection.h"
#include "private_key_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UsePrivateKeyFolder("wd-fuzz-sealed");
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
