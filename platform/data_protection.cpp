/*
 * Seals and opens short secret texts with XChaCha20-Poly1305. Keys come from the keyring, from a
 * key file under the user's data folder, or from both, depending on g_source. Each request is
 * posted to the keyring thread and waits in one queue there, and Handle runs them one at a time.
 * Finish completes the current request and starts the next. A sealed value is "v1:" followed by
 * base64 of the nonce, the cipher text and the tag. ProtectData and UnprotectData wait on a
 * request with a timeout and abandon it when the timeout passes.
 */
#include "data_protection.h"

#include "data_protection_internal.h"
#include "keyring.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using protection::Key;
using protection::KeyringAnswer;

constexpr std::string_view kPrefix = "v1:";
// Binds a sealed value to this format, so that it cannot pass for another use of the key.
constexpr std::string_view kAssociatedData = "wrightdesk protected value v1";
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

std::string Base64(const unsigned char* bytes, std::size_t size) {
    // The encoded length libsodium reports counts the terminating NUL, which is cut off after
    // encoding.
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
    // Every four characters decode to at most three bytes, with slack for a short last group:
    // eight characters get room for nine bytes.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Decoding stops at the first character that is not base64 and no characters are skipped, so
    // requiring end to reach the text's end refuses trailing or embedded junk.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

} // namespace

namespace protection {

std::optional<Key> KeyFromText(std::string_view text) {
    // Trailing newlines, returns and spaces are stripped so that the line CreateKeyFile writes,
    // ending in "\n", reads back.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    auto bytes = FromBase64(text);
    // A text that decodes to the wrong number of bytes is refused, and the decoded bytes are wiped
    // first.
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

} // namespace protection

namespace {

using protection::KeyFromText;
using protection::KeyToText;

// ---- the key file ----

std::string DataHome() {
    // Only an absolute XDG_DATA_HOME counts. Otherwise the path is built from HOME, or from the
    // password database when HOME is unset or relative.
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
    // The search starts at index 1 so the leading "/" does not yield an empty first part. "/a/b"
    // creates "/a" and then "/a/b", each 0700, and folders that already exist are accepted.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    // After creation the final folder must be a directory owned by us that no one else may write.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !OnlyOursToWrite(info))
        return false;
    if ((info.st_mode & 077) != 0)
        chmod(folder.c_str(), 0700);
    return true;
}

std::optional<Key> ReadKeyFile(const std::string& path) {
    const auto slash = path.rfind('/');
    struct stat folder {};
    // The folder is checked before the file because whoever may write the folder could swap the
    // file.
    if (slash == std::string::npos || stat(path.substr(0, slash).c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode) || !OnlyOursToWrite(folder))
        return std::nullopt;
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO planted at the path from
    // blocking the open; the S_ISREG test then rejects it.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<Key> key;
    struct stat info {};
    // The size must lie between 1 and 255 bytes, so one read into the 256-byte buffer takes the
    // whole file.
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
    // The process id and random hex make the temporary name unique, and O_EXCL refuses any file
    // already there.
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
        // link fails with EEXIST when another process placed the key first, and then its key is
        // read instead. The temporary name is removed in every case.
        if (link(temporary.c_str(), path.c_str()) == 0)
            result = key;
        else if (errno == EEXIST)
            result = ReadKeyFile(path);
    }
    unlink(temporary.c_str());
    return result;
}

// ---- sealing and opening ----

bool SodiumReady() {
    // Initialised once, on first use; a failure makes every later request end with no key.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string Seal(std::string_view clear, const Key& key) {
    std::vector<unsigned char> sealed(kNonceSize + clear.size() + kTagSize);
    // The random nonce leads the buffer, and the cipher text with its tag follows it: the length
    // is the nonce size plus the clear size plus the tag size.
    randombytes_buf(sealed.data(), kNonceSize);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + kNonceSize, &sealedLength, reinterpret_cast<const unsigned char*>(clear.data()),
        clear.size(), reinterpret_cast<const unsigned char*>(kAssociatedData.data()), kAssociatedData.size(),
        nullptr, sealed.data(), key.data());
    return std::string(kPrefix) + Base64(sealed.data(), kNonceSize + sealedLength);
}

// The nonce and sealed bytes of a value in our form.
std::optional<std::vector<unsigned char>> SealedBytes(std::string_view text) {
    if (text.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    auto sealed = FromBase64(text.substr(kPrefix.size()));
    // The minimum length also keeps the subtraction in Open from wrapping.
    if (!sealed || sealed->size() < kNonceSize + kTagSize)
        return std::nullopt;
    return sealed;
}

std::optional<std::string> Open(const std::vector<unsigned char>& sealed, const Key& key) {
    std::string clear(sealed.size() - kNonceSize - kTagSize, '\0');
    unsigned long long clearLength = 0;
    // Decryption checks the tag against the key and kAssociatedData, so a wrong key or an altered
    // value gives nullopt.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(clear.data()), &clearLength, nullptr, sealed.data() + kNonceSize,
            sealed.size() - kNonceSize, reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
            kAssociatedData.size(), sealed.data(), key.data()) != 0)
        return std::nullopt;
    clear.resize(clearLength);
    return clear;
}

std::atomic<detail::KeySource> g_source{detail::KeySource::Automatic};
// Holds milliseconds; the keyring probe is given 10000 unless SetBusProbeTimeout changes it.
std::atomic<long long> g_probeTimeoutMs{10000};

class Request final : public ProtectionRequest {
public:
    enum class Kind { Seal, Open };
    Request(Kind what, std::string given) : kind(what), input(std::move(given)) {}
    ~Request() override {
        sodium_memzero(input.data(), input.size());
        sodium_memzero(text_.data(), text_.size());
    }

    Status status() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    bool waitFor(std::chrono::milliseconds timeout) const override {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wake-ups; false means the timeout passed while the
        // request was still pending.
        return finished_.wait_for(lock, timeout, [this] { return status_ != Status::Pending; });
    }
    std::string text() const override {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Only sets a flag. RunNext drops the request if it has not started; one already running still
    // completes.
    void abandon() override { abandoned = true; }

    void complete(std::optional<std::string> result) {
        {
            std::lock_guard lock(mutex_);
            // An empty result becomes NoKey.
            status_ = result ? Status::Done : Status::NoKey;
            if (result)
                text_ = std::move(*result);
        }
        finished_.notify_all();
    }

    const Kind kind;
    std::string input;
    std::atomic<bool> abandoned{false};

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable finished_;
    Status status_ = Status::Pending;
    std::string text_;
};

// The requests wait their turn, one at a time, on the keyring thread: two questions at once could
// each find no key and store two different ones. Touched only on the keyring thread; never
// destroyed, as that thread may outlive the program's static objects.
struct Queue {
    std::deque<std::shared_ptr<Request>> waiting;
    bool busy = false;
};
Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

void RunNext();

// busy must be cleared before RunNext, or the next request would never start. RunNext may recurse
// into Handle from here.
void Finish(const std::shared_ptr<Request>& request, std::optional<std::string> result) {
    request->complete(std::move(result));
    TheQueue().busy = false;
    RunNext();
}

// Opening passes false so that it never creates a key; only sealing does.
std::optional<Key> FileKey(bool create) {
    const std::string path = detail::KeyFilePath();
    if (path.empty())
        return std::nullopt;
    if (auto key = ReadKeyFile(path))
        return key;
    return create ? CreateKeyFile(path, Key::Fresh()) : std::nullopt;
}

std::chrono::milliseconds ProbeTimeout() {
    return std::chrono::milliseconds(g_probeTimeoutMs.load());
}

void Handle(const std::shared_ptr<Request>& request) {
    // The source is read once, so a change of setting affects only later requests.
    const auto source = g_source.load();
    const std::string_view input = request->input;
    if (request->kind == Request::Kind::Seal) {
        if (source == detail::KeySource::KeyFileOnly) {
            const auto key = FileKey(true);
            return Finish(request, key ? std::optional(Seal(input, *key)) : std::nullopt);
        }
        // The key lives in the keyring wherever one answers; the key file only where none does.
        return protection::AskKeyring(true, ProbeTimeout(), [request, source](const KeyringAnswer& answer) {
            std::optional<Key> key;
            // A found or newly stored keyring key seals the value. The key file serves only when
            // no keyring service exists and the source is Automatic; every other answer ends in
            // NoKey.
            if (answer.kind == KeyringAnswer::Kind::Found || answer.kind == KeyringAnswer::Kind::Stored)
                key = answer.key;
            else if (answer.kind == KeyringAnswer::Kind::NoService && source == detail::KeySource::Automatic)
                key = FileKey(true);
            Finish(request, key ? std::optional(Seal(request->input, *key)) : std::nullopt);
        });
    }
    // A value not in the "v1:" form finishes as NoKey without any key being looked up.
    auto sealed = SealedBytes(input);
    if (!sealed)
        return Finish(request, std::nullopt);
    // A value sealed while no keyring answered opens without asking one.
    if (source != detail::KeySource::SecretServiceOnly)
        if (const auto key = FileKey(false))
            if (auto clear = Open(*sealed, *key))
                return Finish(request, std::move(clear));
    if (source == detail::KeySource::KeyFileOnly)
        return Finish(request, std::nullopt);
    protection::AskKeyring(false, ProbeTimeout(),
                           [request, sealed = std::move(*sealed)](const KeyringAnswer& answer) {
                               std::optional<std::string> clear;
                               if (answer.kind == KeyringAnswer::Kind::Found)
                                   clear = Open(sealed, answer.key);
                               Finish(request, std::move(clear));
                           });
}

void RunNext() {
    Queue& queue = TheQueue();
    // Abandoned requests are completed empty and skipped. The loop stops once Handle sets busy and
    // resumes when Finish calls it again.
    while (!queue.busy && !queue.waiting.empty()) {
        const std::shared_ptr<Request> next = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        if (next->abandoned) {
            next->complete(std::nullopt);
            continue;
        }
        queue.busy = true;
        Handle(next);
    }
}

std::shared_ptr<ProtectionRequest> Submit(Request::Kind kind, std::string input) {
    auto request = std::make_shared<Request>(kind, std::move(input));
    // When libsodium fails to initialise, the request is never queued and completes at once as
    // NoKey.
    if (!SodiumReady()) {
        request->complete(std::nullopt);
        return request;
    }
    // Pushing and running happen on the keyring thread, the only thread that touches the queue.
    protection::PostToKeyringThread([request] {
        TheQueue().waiting.push_back(request);
        RunNext();
    });
    return request;
}

std::optional<std::string> Wait(const std::shared_ptr<ProtectionRequest>& request,
                                std::chrono::milliseconds timeout) {
    // After a timeout the request is abandoned; any result that arrives later goes unread.
    if (!request->waitFor(timeout)) {
        request->abandon();
        return std::nullopt;
    }
    if (request->status() != ProtectionRequest::Status::Done)
        return std::nullopt;
    return request->text();
}

} // namespace

namespace detail {

void SetKeySource(KeySource source) {
    g_source = source;
}

void SetBusProbeTimeout(std::chrono::milliseconds timeout) {
    g_probeTimeoutMs = timeout.count();
}

std::string KeyFilePath() {
    const std::string folder = KeyFolder();
    // Empty when no data folder can be found, which makes FileKey give no key.
    return folder.empty() ? std::string() : folder + "/protection.key";
}

std::optional<std::string> ReadKeyFileKey(const std::string& path) {
    const std::optional<Key> key = ReadKeyFile(path);
    if (!key)
        return std::nullopt;
    // The raw key bytes, not their base64 text.
    return std::string(reinterpret_cast<const char*>(key->data()), key->size());
}

} // namespace detail

std::shared_ptr<ProtectionRequest> ProtectDataAsync(std::string clear) {
    return Submit(Request::Kind::Seal, std::move(clear));
}

std::shared_ptr<ProtectionRequest> UnprotectDataAsync(std::string sealed) {
    return Submit(Request::Kind::Open, std::move(sealed));
}

std::optional<std::string> ProtectData(std::string_view clear, std::chrono::milliseconds timeout) {
    return Wait(ProtectDataAsync(std::string(clear)), timeout);
}

std::optional<std::string> UnprotectData(std::string_view sealed, std::chrono::milliseconds timeout) {
    return Wait(UnprotectDataAsync(std::string(sealed)), timeout);
}

} // namespace platform
