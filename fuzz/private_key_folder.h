#pragma once
// Fuzz runs seal and open passwords with a key of their own run, in a folder of their own, never the
// user's; the folder goes when the run ends.
#include "data_protection_internal.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline void UsePrivateKeyFolder(const char* prefix) {
    static std::string folder;
    folder = std::string("/tmp/") + prefix + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        std::abort();
    }
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(folder); });
    platform::detail::SetKeySource(platform::detail::KeySource::KeyFileOnly);
}
