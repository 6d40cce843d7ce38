// Arbitrary file bytes through the resource reader: it must refuse or read, never crash or read outside.
#include "exe_resources.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto index = platform::ResourceIndex::FromBytes(bytes, &error);
    if (!index) {
        return 0;
    }
    // Every entry handed out must lie inside the resource section, which lies inside the bytes.
    const std::uint64_t start = index->sectionOffset();
    const std::uint64_t end = start + index->sectionSize();
    if (end < start || end > size) {
        __builtin_trap();
    }
    std::uint64_t sum = 0;
    for (const platform::ResourceEntry& e : index->entries()) {
        if (e.offset < start || e.offset > end || e.size > end - e.offset) {
            __builtin_trap();
        }
        for (std::uint64_t i = 0; i < e.size && i < 64; ++i) {
            sum += static_cast<unsigned char>(bytes[e.offset + i]);
        }
        (void)index->find(e.type, e.name);
    }
    return static_cast<int>(sum & 0);
}
