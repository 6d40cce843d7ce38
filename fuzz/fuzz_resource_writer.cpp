// Update cycles on fuzzed programs: Begin refuses what the reader refuses; a commit reads back with
// exactly what was stored; a discard or a failed commit leaves the file byte for byte.
// Input: one byte n, then n bytes of steps, then the program.
#include "exe_resources.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

using platform::ResId;
using Stored = std::map<std::string, std::string>; // name of a type 2110 resource -> bytes

std::string Contents(int fd) {
    std::string bytes;
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got <= 0) {
            return bytes;
        }
        bytes.append(block, static_cast<std::size_t>(got));
        at += got;
    }
}

// What the reader gives, when every resource is one of ours; nullopt when it refuses the file.
std::optional<Stored> ReadBack(const std::string& path, bool& othersToo) {
    const auto index = platform::ResourceIndex::Load(path);
    if (!index) {
        return std::nullopt;
    }
    Stored stored;
    othersToo = false;
    for (const platform::ResourceEntry& e : index->entries()) {
        std::string bytes;
        if (!platform::ReadResource(path, e, bytes)) {
            __builtin_trap(); // an entry of the index that cannot be read
        }
        if (e.type.isNumber && e.type.number == 2110 && !e.name.isNumber && e.language == 1033) {
            stored[e.name.text] = bytes;
        } else {
            othersToo = true;
        }
    }
    return stored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size - 1 < data[0]) {
        return 0;
    }
    const std::string_view steps(reinterpret_cast<const char*>(data) + 1, data[0]);
    const std::string_view program(reinterpret_cast<const char*>(data) + 1 + data[0], size - 1 - data[0]);
    const int fd = ::memfd_create("program", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, program.data(), program.size()) != static_cast<ssize_t>(program.size())) {
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    bool othersToo = false;
    std::optional<Stored> committed = ReadBack(path, othersToo);
    platform::ResourceUpdate* handle = nullptr;
    Stored pending;
    std::string before;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto step = static_cast<unsigned char>(steps[i]);
        const std::string name = "R" + std::to_string((step >> 2) & 7);
        switch (step & 3) {
        case 0: // begin, dropping every resource when the top bit is set
            if (handle == nullptr) {
                before = Contents(fd);
                const bool dropOld = (step & 0x80) != 0;
                handle = platform::BeginUpdateResource(path, dropOld);
                if (handle != nullptr && !committed) {
                    __builtin_trap(); // an update began on resources the reader refuses
                }
                if (handle != nullptr) {
                    pending = dropOld ? Stored{} : *committed;
                    othersToo = othersToo && !dropOld;
                }
            }
            break;
        case 1: { // store bytes of a length the step gives
            const std::string bytes(((step >> 5) & 7) * 37u, static_cast<char>(step));
            if (handle != nullptr && platform::UpdateResource(handle, ResId::Number(2110), ResId::Text(name), 1033,
                                                              bytes.data(), bytes.size())) {
                pending[name] = bytes;
            }
            break;
        }
        case 2: // delete
            if (handle != nullptr &&
                platform::UpdateResource(handle, ResId::Number(2110), ResId::Text(name), 1033, nullptr, 0)) {
                pending.erase(name);
            }
            break;
        case 3: { // end: commit unless the top bit is set
            if (handle == nullptr) {
                break;
            }
            const bool discard = (step & 0x80) != 0;
            const bool ok = platform::EndUpdateResource(handle, discard);
            handle = nullptr;
            if (discard || !ok) {
                if (Contents(fd) != before) {
                    __builtin_trap(); // a dropped update changed the file
                }
                break;
            }
            bool othersNow = false;
            const std::optional<Stored> now = ReadBack(path, othersNow);
            if (!now || *now != pending || (othersNow && !othersToo)) {
                __builtin_trap(); // a commit that does not read back with what was stored
            }
            committed = now;
            othersToo = othersNow;
            break;
        }
        }
    }
    if (handle != nullptr) {
        platform::EndUpdateResource(handle, true);
    }
    ::close(fd);
    return 0;
}
