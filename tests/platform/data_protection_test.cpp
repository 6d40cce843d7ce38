/*
 * Exercises ProtectData and UnprotectData. ProtectData seals a text under a per-user key as "v1:"
 * followed by base64, and UnprotectData opens it again or returns nullopt when it cannot. The key
 * comes either from the desktop keyring over the session bus or from a key file under
 * XDG_DATA_HOME, as chosen by SetKeySource. KeyringProtection tests run only under the private
 * keyring script and drive locking, prompts and key items through the testsupport helpers.
 * DataProtection tests force the key file, or set up a bus where no keyring answers. Each test
 * gets its own data home in SetUp, resets the key source, and removes its folder in TearDown.
 */
#include "data_protection.h"
#include "data_protection_internal.h"
#include "keyring_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ProtectData;
using platform::ProtectionRequest;
using platform::UnprotectData;
using platform::detail::KeySource;
using platform::detail::SetKeySource;
using Status = ProtectionRequest::Status;

// The password holds a byte above 0x7F, so sealing is also tried on text that is not plain ASCII.
const std::string kPassword = "Sw0rdf1sh-\x80-geheim";

// Polls without holding anything the keyring thread needs; the deadline only ends a broken test.
::testing::AssertionResult Eventually(const std::string& what, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << "gave up waiting for " << what;
        // Sleeping 50 ms between checks keeps the poll from spinning while the keyring thread
        // works.
        std::this_thread::sleep_for(50ms);
    }
    return ::testing::AssertionSuccess();
}

// Each test gets its own data folder (for the key file) and, under private_keyring.sh, a keyring
// of its own with its login collection unlocked; each test runs in a process of its own.
class DataProtection : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, so afterwards pattern holds the path of the
        // folder it created.
        char pattern[] = "/tmp/wd-protect-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Every test starts as user "a"; some tests switch to other data homes to act as other
        // users with separate key files.
        useDataHome("a");
        // The key source is process-wide state, so it is reset both before and after each test;
        // otherwise a forced source would carry into the next test.
        SetKeySource(KeySource::Automatic);
    }
    void TearDown() override {
        SetKeySource(KeySource::Automatic);
        fs::remove_all(root_);
    }
    // KeyFilePath follows XDG_DATA_HOME, so pointing it at a subfolder of root_ gives each name a
    // key file of its own. The last argument overwrites any earlier value.
    void useDataHome(const std::string& name) { setenv("XDG_DATA_HOME", (root_ / name).c_str(), 1); }
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        // Only the permission bits are kept, so the result compares directly with 0600 or 0700
        // without the file-type bits.
        return info.st_mode & 0777;
    }
    fs::path keyFile() const { return platform::detail::KeyFilePath(); }

    fs::path root_;
};

class KeyringProtection : public DataProtection {
protected:
    void SetUp() override {
        // Skips unless PrivateKeyring reports the isolated keyring, so these tests run only
        // against that keyring.
        if (!testsupport::PrivateKeyring())
            GTEST_SKIP() << "runs under tests/support/private_keyring.sh";
        DataProtection::SetUp();
    }
    void TearDown() override {
        if (!testsupport::PrivateKeyring())
            return;
        // Checked before the base teardown, so a daemon that died during the test is reported
        // against that test.
        EXPECT_TRUE(testsupport::KeyringAlive()) << "the keyring daemon died";
        DataProtection::TearDown();
    }
};

// Records a failure when sealing gave nothing, then returns an empty string so the test can carry
// on.
std::string Sealed(std::string_view clear) {
    auto sealed = ProtectData(clear);
    EXPECT_TRUE(sealed.has_value());
    return sealed.value_or(std::string());
}

// Requires the "v1:" prefix and only printable non-space ASCII. The clear text must not appear
// inside, and the length must match base64 of nonce, tag and text. For an empty text, (24 + 16 + 0
// + 2) / 3 * 4 gives 56 characters after the prefix.
void ExpectSealedForm(const std::string& sealed, const std::string& clear) {
    ASSERT_EQ(sealed.rfind("v1:", 0), 0u) << sealed;
    for (char c : sealed)
        EXPECT_TRUE(c >= 0x21 && c <= 0x7E) << "unprintable byte in " << sealed;
    if (!clear.empty()) {
        // Skipped for an empty text, because find of an empty string matches at position 0.
        EXPECT_EQ(sealed.find(clear), std::string::npos);
    }
    // nonce (24) + tag (16) + the clear bytes, in base64
    EXPECT_EQ(sealed.size() - 3, (24 + 16 + clear.size() + 2) / 3 * 4);
}

// ---- with the desktop's keyring ----

TEST_F(KeyringProtection, KeyringKeepsTheKey) {
    const std::string sealed = Sealed(kPassword);
    ExpectSealedForm(sealed, kPassword);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    // A fresh nonce per value, one key for all.
    EXPECT_NE(Sealed(kPassword), sealed);
    // KeyItems counts the key items in the private keyring; both seals must share the same one.
    EXPECT_EQ(testsupport::KeyItems(), 1);
    EXPECT_FALSE(fs::exists(keyFile())) << "the key went to the fallback file";

    SetKeySource(KeySource::SecretServiceOnly);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    SetKeySource(KeySource::KeyFileOnly);
    // With only the key file allowed, the keyring-sealed value cannot be opened, which shows its
    // key lives only in the keyring.
    EXPECT_EQ(UnprotectData(sealed), std::nullopt);
}

TEST_F(KeyringProtection, LockedKeyringWaitsForTheUserWithoutHoldingUpTheCaller) {
    const std::string sealed = Sealed(kPassword);
    ASSERT_TRUE(testsupport::LockKeyring());
    // UnprotectDataAsync returns a request at once. Its status stays Pending while the prompt
    // waits, and waitFor blocks up to the given time for Done.
    const auto opening = platform::UnprotectDataAsync(sealed);
    ASSERT_TRUE(Eventually("the unlock prompt", testsupport::UnlockPromptShowing));
    // The caller got its request back at once and may go on; the keyring waits for the user.
    EXPECT_EQ(opening->status(), Status::Pending);
    ASSERT_TRUE(testsupport::AnswerUnlockPrompt());
    ASSERT_TRUE(opening->waitFor(60s));
    EXPECT_EQ(opening->status(), Status::Done);
    EXPECT_EQ(opening->text(), kPassword);
}

TEST_F(KeyringProtection, RefusedUnlockGivesNoKeyAndTheKeyringIsAskedAgain) {
    const std::string sealed = Sealed(kPassword);
    ASSERT_TRUE(testsupport::LockKeyring());
    {
        // Every prompt of the two calls is refused.
        testsupport::UserAtThePrompt user(testsupport::UserAtThePrompt::Answer::Refuse, 4);
        EXPECT_EQ(UnprotectData(sealed), std::nullopt);
        EXPECT_EQ(ProtectData(kPassword), std::nullopt);
        // Only at least one answered prompt is required, not one per call.
        EXPECT_GE(user.answered(), 1);
    }
    EXPECT_FALSE(fs::exists(keyFile())) << "a refused keyring sent the key to the fallback file";
    // A refused unlock must not lead to a second key beside the locked one.
    EXPECT_EQ(testsupport::KeyItems(), 1) << "the locked key was replaced";

    // From here on each prompt is answered with Unlock, so the same keyring and its old key serve
    // again.
    testsupport::UserAtThePrompt user(testsupport::UserAtThePrompt::Answer::Unlock);
    const std::string again = Sealed("again");
    EXPECT_EQ(UnprotectData(again), "again");
    EXPECT_EQ(UnprotectData(sealed), kPassword) << "the key under the lock is the one it always was";
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(KeyringProtection, UnansweredPromptIsLeftOpenNeverCancelled) {
    const std::string sealed = Sealed(kPassword);
    ASSERT_TRUE(testsupport::LockKeyring());
    // The caller gives up waiting; the prompt stays for the user.
    EXPECT_EQ(ProtectData("given up", 1s), std::nullopt);
    EXPECT_EQ(UnprotectData(sealed, 1s), std::nullopt);
    ASSERT_TRUE(testsupport::UnlockPromptShowing());
    EXPECT_TRUE(testsupport::KeyringAlive());
    EXPECT_FALSE(fs::exists(keyFile()));

    // Answered late, the keyring serves the next request as before.
    ASSERT_TRUE(testsupport::AnswerUnlockPrompt());
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    const std::string later = Sealed("later");
    EXPECT_EQ(UnprotectData(later), "later");
    EXPECT_EQ(testsupport::KeyItems(), 1);
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(KeyringProtection, RemovedKeyLeavesOldValuesClosedAndANewKeyTakesOver) {
    const std::string before = Sealed(kPassword);
    // RemoveKeyItems returns how many key items it deleted; exactly one existed here.
    ASSERT_EQ(testsupport::RemoveKeyItems(), 1);
    EXPECT_EQ(UnprotectData(before), std::nullopt);
    // Opening only looks a key up and must not create one, so the keyring stays empty after the
    // failed open.
    EXPECT_EQ(testsupport::KeyItems(), 0) << "opening a value made a key";
    const std::string after = Sealed(kPassword);
    EXPECT_EQ(testsupport::KeyItems(), 1);
    EXPECT_EQ(UnprotectData(after), kPassword);
    // The new key cannot open values that were sealed under the removed one.
    EXPECT_EQ(UnprotectData(before), std::nullopt);
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(KeyringProtection, LeftoverKeyFileNeitherTakesOverNorIsLost) {
    // Sealing with the key file forced leaves a key file behind, as it would be on a desktop
    // without a keyring.
    SetKeySource(KeySource::KeyFileOnly);
    const std::string underFile = Sealed("from a desktop without a keyring");
    ASSERT_TRUE(fs::exists(keyFile()));

    SetKeySource(KeySource::Automatic);
    const std::string underKeyring = Sealed(kPassword);
    EXPECT_EQ(testsupport::KeyItems(), 1) << "the key file took over from the keyring";
    EXPECT_EQ(UnprotectData(underKeyring), kPassword);
    // Under Automatic the old key file is still used to open the value sealed under it, while new
    // values go to the keyring key.
    EXPECT_EQ(UnprotectData(underFile), "from a desktop without a keyring");
    SetKeySource(KeySource::KeyFileOnly);
    EXPECT_EQ(UnprotectData(underKeyring), std::nullopt);
}

TEST_F(KeyringProtection, KeyFileOnABusWithoutAKeyring) {
    // BusWithoutKeyring provides a session bus address on which no keyring service answers.
    // Pointing DBUS_SESSION_BUS_ADDRESS at it makes Automatic fall back to the key file.
    testsupport::BusWithoutKeyring bus;
    ASSERT_FALSE(bus.address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const std::string sealed = Sealed(kPassword);
    ExpectSealedForm(sealed, kPassword);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    ASSERT_TRUE(fs::exists(keyFile()));
    // The key file sits at XDG_DATA_HOME/wrightdesk/protection.key.
    EXPECT_EQ(keyFile(), root_ / "a" / "wrightdesk" / "protection.key");
    // Only the owner may read or write the key file, and only the owner may enter its folder.
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    EXPECT_EQ(modeOf(keyFile().parent_path()), 0700u);
    std::ifstream in(keyFile(), std::ios::binary);
    const std::string keyText((std::istreambuf_iterator<char>(in)), {});
    // The key file must not contain the sealed text in clear.
    EXPECT_EQ(keyText.find(kPassword), std::string::npos);
}

// ---- where no keyring answers ----

TEST_F(DataProtection, NoBusAtAllFallsBackWithoutStartingOne) {
    // With neither variable set, there is no session bus address to find.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    // With a display GLib would launch a bus of its own; a stand-in launcher notes any attempt.
    setenv("DISPLAY", ":99", 1);
    const fs::path launcher = root_ / "dbus-launch";
    {
        std::ofstream out(launcher);
        // The script only creates a marker file and then fails; if the marker exists, something
        // ran the script.
        out << "#!/bin/sh\ntouch '" << (root_ / "launched").string() << "'\nexit 1\n";
    }
    fs::permissions(launcher, fs::perms::owner_all);
    // Putting root_ first on PATH makes this script the dbus-launch that a lookup by name finds.
    setenv("PATH", (root_.string() + ":" + std::getenv("PATH")).c_str(), 1);

    const std::string sealed = Sealed(kPassword);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    EXPECT_TRUE(fs::exists(keyFile()));
    EXPECT_FALSE(fs::exists(root_ / "launched")) << "a session bus was launched";
}

TEST_F(DataProtection, BusThatNeverAnswersIsGivenUp) {
    // A socket that takes the connection and never speaks.
    const fs::path socketPath = root_ / "silent-bus";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket listens but never accepts, so a connection waits in the queue and the bus
    // handshake never gets a reply.
    ASSERT_EQ(listen(listener, 4), 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str(), 1);
    // SetBusProbeTimeout shortens how long the bus is tried before the key file is used, which
    // keeps the test short.
    platform::detail::SetBusProbeTimeout(300ms);

    const std::string sealed = Sealed(kPassword);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    EXPECT_TRUE(fs::exists(keyFile()));
    close(listener);
}

// Each data home has its own key file, so a value sealed as one user cannot be opened as another.
TEST_F(DataProtection, AnotherUsersKeyCannotOpenTheValue) {
    SetKeySource(KeySource::KeyFileOnly);
    const std::string fromA = Sealed(kPassword);
    useDataHome("b");
    EXPECT_EQ(UnprotectData(fromA), std::nullopt);
    const std::string fromB = Sealed(kPassword);
    EXPECT_EQ(UnprotectData(fromB), kPassword);
    useDataHome("a");
    EXPECT_EQ(UnprotectData(fromA), kPassword);
    EXPECT_EQ(UnprotectData(fromB), std::nullopt);
    // Nothing was created for a user who only tried to open a value.
    useDataHome("c");
    EXPECT_EQ(UnprotectData(fromA), std::nullopt);
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(DataProtection, DamagedValuesFail) {
    SetKeySource(KeySource::KeyFileOnly);
    const std::string sealed = Sealed(kPassword);
    ASSERT_EQ(UnprotectData(sealed), kPassword);
    // Every character of the sealed part changed in turn.
    for (std::size_t i = 3; i < sealed.size(); ++i) {
        std::string damaged = sealed;
        damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(UnprotectData(damaged), std::nullopt) << i;
    }
    // The cases are: empty text, a bare prefix, a wrong version, a missing prefix, the last four
    // characters cut, four extra characters, a body that is not base64, and the clear text itself.
    const std::string others[] = {"",
                                  "v1:",
                                  "v2" + sealed.substr(2),
                                  sealed.substr(3),
                                  sealed.substr(0, sealed.size() - 4),
                                  sealed + "AAAA",
                                  "v1:" + std::string(60, '*'),
                                  kPassword};
    for (const auto& other : others)
        EXPECT_EQ(UnprotectData(other), std::nullopt) << other;
}

// The text with all 256 byte values includes NUL. The 5000-byte text seals to 3 + (5040 + 2) / 3 *
// 4 = 6723 characters.
TEST_F(DataProtection, EveryByteAndTheEmptyValue) {
    SetKeySource(KeySource::KeyFileOnly);
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.push_back(static_cast<char>(b));
    for (const std::string& clear : {std::string(), everyByte, std::string(5000, 'x')}) {
        const std::string sealed = Sealed(clear);
        ExpectSealedForm(sealed, clear);
        EXPECT_EQ(UnprotectData(sealed), clear);
    }
}

// A key file that does not parse makes both calls fail. No new key is written over it, so the file
// keeps exactly what was written.
TEST_F(DataProtection, DamagedKeyFileIsNeitherUsedNorReplaced) {
    SetKeySource(KeySource::KeyFileOnly);
    const std::string sealed = Sealed(kPassword);
    {
        std::ofstream out(keyFile(), std::ios::binary | std::ios::trunc);
        out << "not a key\n";
    }
    EXPECT_EQ(UnprotectData(sealed), std::nullopt);
    EXPECT_EQ(ProtectData(kPassword), std::nullopt);
    std::ifstream in(keyFile(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not a key\n");
}

// A byte outside the base64 alphabet is not read as some digit: the key file and the sealed value each
// have one text only.
TEST_F(DataProtection, TextsWithBytesOutsideTheAlphabetAreRefused) {
    SetKeySource(KeySource::KeyFileOnly);
    // 44 base64 characters with one '=' pad decode to 33 - 1 = 32 bytes.
    const std::string allOnes = std::string(42, '/') + "8=\n"; // 32 bytes of FF
    fs::create_directories(keyFile().parent_path());
    fs::permissions(keyFile().parent_path(), fs::perms::owner_all);
    {
        std::ofstream out(keyFile(), std::ios::binary);
        out << allOnes;
    }
    fs::permissions(keyFile(), fs::perms::owner_read | fs::perms::owner_write);
    // ReadKeyFileKey gives the decoded key bytes, or nullopt when the text does not decode.
    ASSERT_EQ(platform::detail::ReadKeyFileKey(keyFile()), std::string(32, '\xff'));
    const std::string sealed = Sealed(kPassword);
    ASSERT_EQ(UnprotectData(sealed), kPassword);

    std::string altered = allOnes;
    // A byte outside the alphabet at index 5 must make the whole file unreadable, rather than
    // being skipped or mapped to some digit.
    altered[5] = '\xc6';
    {
        std::ofstream out(keyFile(), std::ios::binary | std::ios::trunc);
        out << altered;
    }
    EXPECT_EQ(platform::detail::ReadKeyFileKey(keyFile()), std::nullopt);
    EXPECT_EQ(UnprotectData(sealed), std::nullopt);

    {
        std::ofstream out(keyFile(), std::ios::binary | std::ios::trunc);
        out << allOnes;
    }
    std::string withSlash;
    // Each seal uses a fresh nonce, so sealing is repeated, at most 200 times, until a value has a
    // '/' after the prefix.
    for (int attempt = 0; attempt < 200 && withSlash.find('/', 3) == std::string::npos; ++attempt)
        withSlash = Sealed(kPassword);
    const auto slash = withSlash.find('/', 3);
    ASSERT_NE(slash, std::string::npos) << "no sealed value with a '/' in 200";
    // The '/' is replaced in turn by bytes above 0x7F, and opening must fail for each one.
    for (const char stranger : {'\x80', '\xc6', '\xff'}) {
        std::string changed = withSlash;
        changed[slash] = stranger;
        EXPECT_EQ(UnprotectData(changed), std::nullopt)
            << static_cast<int>(static_cast<unsigned char>(stranger));
    }
}

TEST_F(DataProtection, KeyFileOrFolderThatAnotherUserControlsIsNotUsed) {
    SetKeySource(KeySource::KeyFileOnly);
    struct Case {
        const char* what;
        bool needsRoot; // giving a file away takes root
        std::function<int(const fs::path& file)> change;
    };
    const uid_t other = 65534;
    const Case cases[] = {
        {"file of another user", true, [&](const fs::path& f) { return chown(f.c_str(), other, -1); }},
        {"folder of another user", true,
         [&](const fs::path& f) { return chown(f.parent_path().c_str(), other, -1); }},
        {"file the group may write", false, [](const fs::path& f) { return chmod(f.c_str(), 0620); }},
        {"folder anyone may write", false,
         [](const fs::path& f) { return chmod(f.parent_path().c_str(), 0777); }},
    };
    // Each case uses a fresh data home named after it, so every case starts with a new key file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue; // the mode cases still run
        useDataHome(c.what);
        const std::string sealed = Sealed(kPassword);
        ASSERT_TRUE(fs::exists(keyFile()));
        std::ifstream in(keyFile(), std::ios::binary);
        const std::string planted((std::istreambuf_iterator<char>(in)), {});
        // change returns the result of chown or chmod, which is 0 on success.
        ASSERT_EQ(c.change(keyFile()), 0);
        EXPECT_EQ(UnprotectData(sealed), std::nullopt);
        EXPECT_EQ(ProtectData(kPassword), std::nullopt);
        std::ifstream again(keyFile(), std::ios::binary);
        // The refused key file must not have been overwritten with a new key.
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), planted) << "key replaced";
    }
}

} // namespace
