#pragma once
// The test's side of the keyring that private_keyring.sh starts: its state, and its unlock prompt
// answered (or not) on the display as a user would.
#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

// True when the test runs under private_keyring.sh.
bool PrivateKeyring();
// The keyring daemon is still the one that started with the test, running and answering.
bool KeyringAlive();
// Locks the login collection, as the desktop does when the screen locks.
bool LockKeyring();
// Deletes the items that hold the data protection key; the number deleted, -1 on failure.
int RemoveKeyItems();
// Items holding the data protection key, locked ones included; -1 on failure.
int KeyItems();

// The daemon's unlock prompt is showing on the display.
bool UnlockPromptShowing();
// Types the keyring's password into the prompt and presses Return.
bool AnswerUnlockPrompt();
// Presses Escape in the prompt: the user refuses to unlock.
bool RefuseUnlockPrompt();

// The user at the desktop, answering the unlock prompts that show (up to `prompts` of them) from a
// thread of its own, while the test's thread may be inside a call.
class UserAtThePrompt {
public:
    enum class Answer { Unlock, Refuse };
    explicit UserAtThePrompt(Answer answer, int prompts = 1);
    ~UserAtThePrompt(); // stops looking for prompts
    UserAtThePrompt(const UserAtThePrompt&) = delete;
    UserAtThePrompt& operator=(const UserAtThePrompt&) = delete;
    int answered() const { return answered_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// A session bus of its own with no keyring on it, ended with this object.
class BusWithoutKeyring {
public:
    BusWithoutKeyring();
    ~BusWithoutKeyring();
    BusWithoutKeyring(const BusWithoutKeyring&) = delete;
    BusWithoutKeyring& operator=(const BusWithoutKeyring&) = delete;
    const std::string& address() const { return address_; } // empty when it did not start

private:
    int pid_ = -1;
    std::string address_;
};

} // namespace testsupport
