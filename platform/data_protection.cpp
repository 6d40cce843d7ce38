#include "data_protection.h"

#include "data_protection_internal.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view kPrefix = "v1:";
// Binds a sealed value to this format, so that it cannot pass for another use of the key.
constexpr std::string_view kAssociatedData = "wrightdesk protected value v1";
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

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

private:
    std::array<unsigned char, kKeySize> bytes_{};
};

std::string Base64(const unsigned char* bytes, std::size_t size) {
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
    // libsodium reads every byte from 80 up as "/", so that other texts would give the same bytes.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::optional<Key> KeyFromText(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    auto bytes = FromBase64(text);
    if (!bytes || bytes->size() != kKeySize) {
        if (bytes)
            sodium_memzero(bytes->data(), bytes->size());
        return std::nullopt;
    }
    Key key;
    std::copy(bytes->begin(), bytes->end(), key.data());
    sodium_memzero(bytes->data(), bytes->size());
    return key;
}

std::string KeyToText(const Key& key) {
    return Base64(key.data(), key.size());
}

// ---- the key file ----

std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') // a relative setting is to be ignored
        return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
        home = env;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty())
        return {};
    return home + "/.local/share";
}

std::string KeyFolder() {
    const std::string dataHome = DataHome();
    return dataHome.empty() ? std::string() : dataHome + "/wrightdesk";
}

// Whoever else may write the key or its folder could have planted a key of their own, and would
// then read every value sealed under it.
bool OnlyOursToWrite(const struct stat& info) {
    return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !OnlyOursToWrite(info))
        return false;
    if ((info.st_mode & 077) != 0)
        chmod(folder.c_str(), 0700);
    return true;
}

std::optional<Key> ReadKeyFile(const std::string& path) {
    const auto slash = path.rfind('/');
    struct stat folder {};
    if (slash == std::string::npos || stat(path.substr(0, slash).c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode) || !OnlyOursToWrite(folder))
        return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<Key> key;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && OnlyOursToWrite(info) && info.st_size > 0 &&
        info.st_size < 256) {
        if ((info.st_mode & 077) != 0)
            fchmod(fd, 0600);
        std::array<char, 256> text{};
        const ssize_t got = read(fd, text.data(), text.size());
        if (got > 0)
            key = KeyFromText(std::string_view(text.data(), static_cast<std::size_t>(got)));
        sodium_memzero(text.data(), text.size());
    }
    close(fd);
    return key;
}

// Writes the key beside its place and links it in, so that two programs starting at once agree on
// one key: the second one takes the file the first one made.
std::optional<Key> CreateKeyFile(const std::string& path, const Key& key) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || !MakeFolders(path.substr(0, slash)))
        return std::nullopt;
    std::array<unsigned char, 8> suffix{};
    randombytes_buf(suffix.data(), suffix.size());
    std::array<char, 2 * 8 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), suffix.data(), suffix.size());
    const std::string temporary = path + ".new-" + std::to_string(getpid()) + "-" + hex.data();
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    std::string text = KeyToText(key) + "\n";
    const bool written =
        write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    sodium_memzero(text.data(), text.size());
    close(fd);
    std::optional<Key> result;
    if (written) {
        if (link(temporary.c_str(), path.c_str()) == 0)
            result = key;
        else if (errno == EEXIST)
            result = ReadKeyFile(path);
    }
    unlink(temporary.c_str());
    return result;
}

// ---- the Secret Service ----

const SecretSchema* KeySchema() {
    static const SecretSchema schema = {
        "org.wrightdesk.ProjectKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}
constexpr const char* kPurpose = "data-protection";

std::atomic<detail::KeySource> g_source{detail::KeySource::Automatic};
std::atomic<bool> g_secretServiceFailed{false};
std::atomic<long long> g_timeoutMs{20000};

// Without a session bus address GLib would start a bus of its own on an X display, and that bus
// would start a keyring that waits for a password nobody types: ask only a bus that is there.
bool SecretServiceReachable() {
    const char* backend = std::getenv("SECRET_BACKEND");
    if (backend && std::string_view(backend) == "file" && std::getenv("SECRET_FILE_TEST_PASSWORD"))
        return true;
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && address[0])
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return false;
    struct stat info {};
    return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Cancels a Secret Service call that takes too long (a prompt nobody answers).
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds timeout) : cancellable_(g_cancellable_new()) {
        watcher_ = std::thread([this, timeout] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, timeout, [this] { return finished_; }))
                g_cancellable_cancel(cancellable_);
        });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watcher_;
};

enum class Lookup { Found, Missing, Unavailable };

Lookup LookupSecretServiceKey(Key& key) {
    if (g_secretServiceFailed || !SecretServiceReachable())
        return Lookup::Unavailable;
    Deadline deadline{std::chrono::milliseconds(g_timeoutMs.load())};
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(KeySchema(), deadline.cancellable(), &error, "purpose",
                                              kPurpose, nullptr);
    if (error) {
        g_error_free(error);
        if (text)
            secret_password_free(text);
        g_secretServiceFailed = true;
        return Lookup::Unavailable;
    }
    if (!text)
        return Lookup::Missing;
    auto found = KeyFromText(text);
    secret_password_free(text);
    if (!found)
        return Lookup::Missing; // not ours to read; a new key replaces it
    key = *found;
    return Lookup::Found;
}

bool StoreSecretServiceKey(const Key& key) {
    if (g_secretServiceFailed || !SecretServiceReachable())
        return false;
    Deadline deadline{std::chrono::milliseconds(g_timeoutMs.load())};
    std::string text = KeyToText(key);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(
        KeySchema(), SECRET_COLLECTION_DEFAULT, "wrightdesk data protection key", text.c_str(),
        deadline.cancellable(), &error, "purpose", kPurpose, nullptr);
    sodium_memzero(text.data(), text.size());
    if (error) {
        g_error_free(error);
        g_secretServiceFailed = true;
        return false;
    }
    return stored;
}

// ---- the keys of this user ----

struct Keys {
    std::optional<Key> primary; // seals new values
    std::vector<Key> readable;  // opens values (the primary first)
};

std::mutex g_keyMutex;

Keys ObtainKeys(bool create) {
    std::lock_guard lock(g_keyMutex);
    const auto source = g_source.load();
    Keys keys;
    Key serviceKey;
    Lookup service = Lookup::Unavailable;
    if (source != detail::KeySource::KeyFileOnly)
        service = LookupSecretServiceKey(serviceKey);
    std::optional<Key> fileKey;
    const std::string path = detail::KeyFilePath();
    if (source != detail::KeySource::SecretServiceOnly && !path.empty())
        fileKey = ReadKeyFile(path);

    if (service == Lookup::Found)
        keys.primary = serviceKey;
    else if (fileKey)
        keys.primary = fileKey;
    else if (create) {
        Key fresh;
        randombytes_buf(fresh.data(), fresh.size());
        if (service == Lookup::Missing && StoreSecretServiceKey(fresh))
            keys.primary = fresh;
        else if (source != detail::KeySource::SecretServiceOnly && !path.empty())
            keys.primary = CreateKeyFile(path, fresh);
    }
    if (keys.primary)
        keys.readable.push_back(*keys.primary);
    // A value sealed while the Secret Service did not answer stays readable when it answers again.
    if (fileKey && !(keys.primary && *fileKey == *keys.primary))
        keys.readable.push_back(*fileKey);
    return keys;
}

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

namespace detail {

void SetKeySource(KeySource source) {
    g_source = source;
    g_secretServiceFailed = false;
}

void SetSecretServiceTimeout(std::chrono::milliseconds timeout) {
    g_timeoutMs = timeout.count();
}

std::string KeyFilePath() {
    const std::string folder = KeyFolder();
    return folder.empty() ? std::string() : folder + "/protection.key";
}

void ResetSecretServiceState() {
    g_secretServiceFailed = false;
}

std::optional<std::string> ReadKeyFileKey(const std::string& path) {
    const std::optional<Key> key = ReadKeyFile(path);
    if (!key)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(key->data()), key->size());
}

} // namespace detail

std::optional<std::string> ProtectData(std::string_view clear) {
    if (!SodiumReady())
        return std::nullopt;
    const Keys keys = ObtainKeys(true);
    if (!keys.primary)
        return std::nullopt;
    std::vector<unsigned char> sealed(kNonceSize + clear.size() + kTagSize);
    randombytes_buf(sealed.data(), kNonceSize);
    unsigned long long sealedLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            sealed.data() + kNonceSize, &sealedLength, reinterpret_cast<const unsigned char*>(clear.data()),
            clear.size(), reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
            kAssociatedData.size(), nullptr, sealed.data(), keys.primary->data()) != 0)
        return std::nullopt;
    return std::string(kPrefix) + Base64(sealed.data(), kNonceSize + sealedLength);
}

std::optional<std::string> UnprotectData(std::string_view sealedText) {
    if (!SodiumReady() || sealedText.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    const auto sealed = FromBase64(sealedText.substr(kPrefix.size()));
    if (!sealed || sealed->size() < kNonceSize + kTagSize)
        return std::nullopt;
    const Keys keys = ObtainKeys(false);
    std::string clear(sealed->size() - kNonceSize - kTagSize, '\0');
    for (const Key& key : keys.readable) {
        unsigned long long clearLength = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                reinterpret_cast<unsigned char*>(clear.data()), &clearLength, nullptr,
                sealed->data() + kNonceSize, sealed->size() - kNonceSize,
                reinterpret_cast<const unsigned char*>(kAssociatedData.data()), kAssociatedData.size(),
                sealed->data(), key.data()) == 0) {
            clear.resize(clearLength);
            return clear;
        }
    }
    return std::nullopt;
}

} // namespace platform
