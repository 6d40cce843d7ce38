#pragma once
// Per-user data protection: XChaCha20-Poly1305 under a random per-user key kept by the Secret
// Service (libsecret), or in a 0600 key file under $XDG_DATA_HOME/wrightdesk/ when none answers.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The sealed value as printable text (version, nonce, sealed bytes); empty optional on failure.
std::optional<std::string> ProtectData(std::string_view clear);
// Empty optional for a value sealed under another user's or machine's key, or damaged.
std::optional<std::string> UnprotectData(std::string_view sealed);

} // namespace platform
