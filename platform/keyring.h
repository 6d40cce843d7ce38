#pragma once
// The Secret Service side of the data protection. Everything here runs on one thread of its own
// with its own GLib main context, so that a keyring call waiting on an unlock prompt holds up
// nobody but the requests queued behind it.
#include "protection_key.h"

#include <chrono>
#include <functional>

namespace platform::protection {

struct KeyringAnswer {
    enum class Kind {
        NoService, // no Secret Service on this desktop: the key file's turn
        Found,     // `key` is the keyring's
        Stored,    // the keyring held no key; `key` is a fresh one it now keeps
        Missing,   // the keyring holds no key and none was to be made
        Refused,   // the keyring is there but gave no key (stayed locked, refused to store, failed)
    };
    Kind kind = Kind::NoService;
    Key key;
};

// Runs `task` on the keyring thread (started on first use), after the tasks posted before it.
void PostToKeyringThread(std::function<void()> task);

// On the keyring thread: asks the Secret Service for this user's key, and with `create` gives it a
// fresh one where it holds none. `done` runs once, on the keyring thread, possibly much later (an
// unlock prompt stays open until the user answers it).
void AskKeyring(bool create, std::chrono::milliseconds probeTimeout, std::function<void(KeyringAnswer)> done);

} // namespace platform::protection
