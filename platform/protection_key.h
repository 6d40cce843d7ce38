#pragma once
// The per-user key of the data protection, and its text form in the keyring and the key file.
#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform::protection {

constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// A key that wipes itself.
class Key {
public:
    Key() = default;
    Key(const Key& other) : bytes_(other.bytes_) {}
    Key& operator=(const Key& other) {
        bytes_ = other.bytes_;
        return *this;
    }
    ~Key() { sodium_memzero(bytes_.data(), bytes_.size()); }
    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return kKeySize; }
    bool operator==(const Key& other) const { return sodium_memcmp(data(), other.data(), size()) == 0; }
    static Key Fresh() {
        Key key;
        randombytes_buf(key.data(), key.size());
        return key;
    }

private:
    std::array<unsigned char, kKeySize> bytes_{};
};

std::optional<Key> KeyFromText(std::string_view text);
std::string KeyToText(const Key& key);

} // namespace platform::protection
