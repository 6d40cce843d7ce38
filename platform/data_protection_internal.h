#pragma once
// Where the per-user key comes from, selectable for tests; programs keep Automatic.
#include <chrono>
#include <optional>
#include <string>

namespace platform::detail {

enum class KeySource {
    Automatic,         // the Secret Service where one answers, else the key file
    SecretServiceOnly, // fail where the Secret Service does not answer
    KeyFileOnly,       // never ask the Secret Service
};

void SetKeySource(KeySource source);
// How long the session bus may take to say whether a Secret Service is there (a bus that takes the
// connection and never answers counts as none).
void SetBusProbeTimeout(std::chrono::milliseconds timeout);
// The fallback key file under $XDG_DATA_HOME (or ~/.local/share) as it is now.
std::string KeyFilePath();
// The 32 key bytes that the key file at `path` gives, as the key store reads it; empty when the file
// or its folder is not the user's own to write, or it holds no key.
std::optional<std::string> ReadKeyFileKey(const std::string& path);

} // namespace platform::detail
