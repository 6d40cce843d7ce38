#include "project_password.h"

#include "desktop.h"
#include "project_window.h"
#include "settings_bag.h"

#include <atomic>
#include <functional>

namespace ProjectPassword {
namespace {

using Clock = std::chrono::steady_clock;
using Status = platform::ProtectionRequest::Status;

constexpr const char* kClearKey = "PASSWORD";
constexpr const char* kMissingPassword = "Type In Your Password";
// A save looks at its request this often, and lets the window repaint in between.
constexpr std::chrono::milliseconds kGlance{10};

std::atomic<long long> g_patienceMs{30000};

std::chrono::milliseconds Patience() {
    return std::chrono::milliseconds(g_patienceMs.load());
}

// The stored forms that need no key: the empty password, and a sealed one the box lacks.
std::optional<Stored> WithoutSealing(const ProjectWindow& window) {
    if (const auto& sealed = window.passwordState.Sealed())
        return Stored{kSealedKey, *sealed};
    const std::string password = window.password();
    if (password.empty()) // nothing to hide; keeps saving free of the keyring
        return Stored{kClearKey, password};
    return std::nullopt;
}

Stored Sealing(const ProjectWindow& window, std::chrono::milliseconds patience,
               const std::function<void()>& meanwhile) {
    if (auto stored = WithoutSealing(window))
        return *stored;
    const auto request = platform::ProtectDataAsync(window.password());
    const auto deadline = Clock::now() + patience;
    while (!request->waitFor(kGlance)) {
        if (Clock::now() >= deadline) {
            request->abandon();
            return {};
        }
        meanwhile();
    }
    if (request->status() != Status::Done)
        return {};
    return Stored{kSealedKey, request->text()};
}

} // namespace

void SetPatience(std::chrono::milliseconds patience) {
    g_patienceMs = patience.count();
}

void BoxState::Load(ProjectWindow& window, const SettingsBag& bag) {
    Forget();
    if (!bag.Contains(kSealedKey)) {
        window.setPassword(bag.ReadProperty(kClearKey, PropertyValue(kMissingPassword)).asText());
        return;
    }
    // Never a placeholder in the box: it would be saved, and built, as the password.
    sealed_ = bag.ReadProperty(kSealedKey).asText();
    window.setPassword("");
    opening_ = platform::UnprotectDataAsync(*sealed_);
    asked_ = Clock::now();
    told_ = false;
    window.passwordPending();
}

void BoxState::Settle(ProjectWindow& window) {
    if (!opening_)
        return;
    const Status status = opening_->status();
    if (status == Status::Done) {
        window.setPassword(opening_->text());
        opening_.reset();
        sealed_.reset();
        return;
    }
    if (status == Status::Pending && Clock::now() - asked_ < Patience())
        return;
    // Refused, or another key; a prompt still open may yet give the password.
    if (status == Status::NoKey)
        opening_.reset();
    if (told_)
        return;
    told_ = true;
    platform::desktop().MsgBox(
        window.DialogOwner(),
        "The password of this project could not be recovered on this computer: the keyring was not "
        "unlocked, or it no longer holds the key the password was sealed with.\r\n"
        "Type the password again in the password box before you build the ebook.",
        platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Project Password");
}

void BoxState::SettleWithin(ProjectWindow& window, std::chrono::milliseconds timeout) {
    if (opening_)
        opening_->waitFor(timeout);
    Settle(window);
}

void BoxState::Forget() {
    if (opening_)
        opening_->abandon();
    opening_.reset();
    sealed_.reset();
    told_ = false;
}

Stored ForSave(ProjectWindow& window) {
    return Sealing(window, Patience(), [&window] { window.DoEventsWithoutInput(); });
}

Stored ForWrite(const ProjectWindow& window, std::chrono::milliseconds timeout) {
    return Sealing(window, timeout, [] {});
}

} // namespace ProjectPassword
