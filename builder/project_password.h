#pragma once
// The project's password between the password box and the project file, which keeps it sealed with
// the per-user data protection. The keyring behind the protection may wait on its unlock prompt for
// as long as the user leaves it open, so the window never waits on it: an open fills the box once
// the keyring answers, and a save lets the window repaint meanwhile.
#include "data_protection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class ProjectWindow;
class SettingsBag;

namespace ProjectPassword {

// The key of the sealed password, so it is never mistaken for the clear PASSWORD of older files.
inline constexpr const char* kSealedKey = "PASSWORDSEALED";

// How long a save waits for the keyring, and after how long an open says that the password was not
// recovered (the unlock prompt stays open for the user either way).
void SetPatience(std::chrono::milliseconds patience);

// The password as a project file stores it: a value under `key` ("PASSWORD" for the empty one,
// kSealedKey otherwise), or nothing when it could not be sealed.
struct Stored {
    std::string key;
    std::string value;
    bool kept() const { return !key.empty(); }
};

// What the password box cannot show: the project's sealed password while it is on its way from the
// keyring, or after it could not be recovered and until the author types one.
class BoxState {
public:
    // Open: puts the password the bag stores into the box, or empties the box and starts recovering
    // a sealed one.
    void Load(ProjectWindow& window, const SettingsBag& bag);
    // Run from the window's event loop while Waiting(): puts a recovered password into the box, or
    // says once that it must be typed again.
    void Settle(ProjectWindow& window);
    bool Waiting() const { return opening_ != nullptr; }
    // For callers without an event loop: waits at most `timeout` for the keyring, then settles.
    void SettleWithin(ProjectWindow& window, std::chrono::milliseconds timeout);
    // The author typed a password, or the box got a new project's: the box holds the password.
    void Forget();
    // The box lacks the project's password: a build must not take it for the e-book's.
    bool Unrecovered() const { return sealed_.has_value(); }
    // The project's sealed password, saved again as it was while the box lacks it.
    const std::optional<std::string>& Sealed() const { return sealed_; }

private:
    std::shared_ptr<platform::ProtectionRequest> opening_;
    std::optional<std::string> sealed_;
    std::chrono::steady_clock::time_point asked_;
    bool told_ = false;
};

// Save Project: the password to store, sealed while the window repaints (the author's input waits)
// for at most the patience.
Stored ForSave(ProjectWindow& window);
// Programs without a window: waits on the keyring at most `timeout`.
Stored ForWrite(const ProjectWindow& window, std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace ProjectPassword
