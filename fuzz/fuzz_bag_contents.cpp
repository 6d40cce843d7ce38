// Setting a bag's contents from outside bytes: either a faithful parse or no change at all.
#include "settings_bag.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsBag bag;
    bag.WriteProperty("Sentinel", std::int16_t{17});
    const std::string before = bag.Contents();
    if (!bag.SetContents(bytes)) {
        if (bag.Contents() != before) {
            std::abort(); // a failed set must leave the bag as it was
        }
        return 0;
    }
    // The byte form is canonical: what parsed serializes back to the same bytes.
    if (bag.Contents() != bytes) {
        std::abort();
    }
    SettingsBag again;
    if (!again.SetContents(bag.Contents()) || again.size() != bag.size()) {
        std::abort();
    }
    return 0;
}
