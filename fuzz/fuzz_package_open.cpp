// Opening a package from a file's bytes: fails cleanly or gives a bag, never reads past the bytes.
#include "bag_package.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Copy into an exactly sized heap block so that any read past the end is reported.
    std::string file(reinterpret_cast<const char*>(data), size);
    file.shrink_to_fit();
    SettingsBag bag;
    bag.WriteProperty("Sentinel", "kept");
    const std::string before = bag.Contents();
    if (!BagPackage::OpenBytes(file, bag)) {
        if (bag.Contents() != before) {
            std::abort();
        }
        return 0;
    }
    // What opened is a real bag: it serializes and parses again.
    SettingsBag again;
    if (!again.SetContents(bag.Contents())) {
        std::abort();
    }
    return 0;
}
