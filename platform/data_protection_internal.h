#pragma once
// Where the per-user key comes from, selectable for tests; programs keep Automatic.
#include <chrono>
#include <optional>
#include <string>

namespace platform::detail {

enum class KeySource {
    Automatic,         // the Secret Service, else the key file
    SecretServiceOnly, // fail where the Secret Service does not answer
    KeyFileOnly,       // never ask the Secret Service
};

void SetKeySource(KeySource source);
// How long one Secret Service call may take before it is cancelled and the key file is used.
void SetSecretServiceTimeout(std::chrono::milliseconds timeout);
// The fallback key file under $XDG_DATA_HOME (or ~/.local/share) as it is now.
std::string KeyFilePath();
// Forgets that the Secret Service failed before in this process.
void ResetSecretServiceState();
// The 32 key bytes that the key file at `path` gives, as the key store reads it; empty when the file
// or its folder is not the user's own to write, or it holds no key.
std::optional<std::string> ReadKeyFileKey(const std::string& path);

} // namespace platform::detail
