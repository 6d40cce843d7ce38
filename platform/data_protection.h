#pragma once
// Per-user data protection: XChaCha20-Poly1305 under a random per-user key kept by the Secret
// Service (libsecret), or in a 0600 key file under $XDG_DATA_HOME/wrightdesk/ where no Secret
// Service answers. The keyring is asked on a thread of its own: its unlock prompt may stay open for
// as long as the user leaves it, and nothing waits for it unless it chooses to.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ProtectionRequest {
public:
    enum class Status {
        Pending, // for example while the keyring's unlock prompt is open
        Done,
        NoKey, // the keyring stayed locked or kept no key, or the value is another user's or damaged
    };
    virtual ~ProtectionRequest() = default;
    virtual Status status() const = 0;
    // Waits at most `timeout`; true once the request is no longer pending.
    virtual bool waitFor(std::chrono::milliseconds timeout) const = 0;
    // The sealed value (printable: version, nonce, sealed bytes) or the clear text, once Done.
    virtual std::string text() const = 0;
    // Nobody waits for the result any more: a request that has not yet begun leaves the keyring alone.
    // One that has begun runs to its end; a call waiting on the keyring is never cancelled, since
    // cancelling a pending unlock prompt brings the keyring daemon down.
    virtual void abandon() = 0;
};

std::shared_ptr<ProtectionRequest> ProtectDataAsync(std::string clear);
std::shared_ptr<ProtectionRequest> UnprotectDataAsync(std::string sealed);

// Waiting forms for programs without a window; the result is empty for a failure or when the
// request is still pending after `timeout`.
std::optional<std::string> ProtectData(std::string_view clear,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(60));
std::optional<std::string> UnprotectData(std::string_view sealed,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace platform
