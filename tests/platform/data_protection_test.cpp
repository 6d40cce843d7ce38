#include "data_protection.h"
#include "data_protection_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::ProtectData;
using platform::UnprotectData;
using platform::detail::KeySource;
using platform::detail::SetKeySource;

const std::string kPassword = "Sw0rdf1sh-\x80-geheim";

// Each test gets its own data folder and keyring file; libsecret settles on its backend once per
// process, and each test runs in a process of its own.
class DataProtection : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wd-protect-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        useDataHome("a");
        setenv("SECRET_BACKEND", "file", 1);
        setenv("SECRET_FILE_TEST_PATH", (root_ / "keyring").c_str(), 1);
        setenv("SECRET_FILE_TEST_PASSWORD", "test keyring", 1);
        SetKeySource(KeySource::Automatic);
    }
    void TearDown() override {
        SetKeySource(KeySource::Automatic);
        fs::remove_all(root_);
    }
    void useDataHome(const std::string& name) { setenv("XDG_DATA_HOME", (root_ / name).c_str(), 1); }
    // No Secret Service: the bus address leads nowhere and no file backend is chosen.
    static void withoutSecretService() {
        unsetenv("SECRET_BACKEND");
        unsetenv("SECRET_FILE_TEST_PASSWORD");
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wd-no-bus", 1);
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }
    fs::path keyFile() const { return platform::detail::KeyFilePath(); }

    fs::path root_;
};

std::string Sealed(std::string_view clear) {
    auto sealed = ProtectData(clear);
    EXPECT_TRUE(sealed.has_value());
    return sealed.value_or(std::string());
}

void ExpectSealedForm(const std::string& sealed, const std::string& clear) {
    ASSERT_EQ(sealed.rfind("v1:", 0), 0u) << sealed;
    for (char c : sealed)
        EXPECT_TRUE(c >= 0x21 && c <= 0x7E) << "unprintable byte in " << sealed;
    if (!clear.empty()) {
        EXPECT_EQ(sealed.find(clear), std::string::npos);
    }
    // nonce (24) + tag (16) + the clear bytes, in base64
    EXPECT_EQ(sealed.size() - 3, (24 + 16 + clear.size() + 2) / 3 * 4);
}

TEST_F(DataProtection, SecretServiceKeepsTheKey) {
    const std::string sealed = Sealed(kPassword);
    ExpectSealedForm(sealed, kPassword);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    // A fresh nonce per value.
    EXPECT_NE(Sealed(kPassword), sealed);
    EXPECT_TRUE(fs::exists(root_ / "keyring"));
    EXPECT_FALSE(fs::exists(keyFile())) << "the key went to the fallback file";

    SetKeySource(KeySource::SecretServiceOnly);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    SetKeySource(KeySource::KeyFileOnly);
    EXPECT_EQ(UnprotectData(sealed), std::nullopt);
}

TEST_F(DataProtection, KeyFileWhenNoSecretServiceAnswers) {
    withoutSecretService();
    const std::string sealed = Sealed(kPassword);
    ExpectSealedForm(sealed, kPassword);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    ASSERT_TRUE(fs::exists(keyFile()));
    EXPECT_EQ(keyFile(), root_ / "a" / "wrightdesk" / "protection.key");
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    EXPECT_EQ(modeOf(keyFile().parent_path()), 0700u);
    std::ifstream in(keyFile(), std::ios::binary);
    const std::string keyText((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(keyText.find(kPassword), std::string::npos);
}

TEST_F(DataProtection, NoBusAtAllFallsBackWithoutStartingOne) {
    unsetenv("SECRET_BACKEND");
    unsetenv("SECRET_FILE_TEST_PASSWORD");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    // With a display GLib would launch a bus of its own; a stand-in launcher notes any attempt.
    setenv("DISPLAY", ":99", 1);
    const fs::path launcher = root_ / "dbus-launch";
    {
        std::ofstream out(launcher);
        out << "#!/bin/sh\ntouch '" << (root_ / "launched").string() << "'\nexit 1\n";
    }
    fs::permissions(launcher, fs::perms::owner_all);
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
    ASSERT_EQ(listen(listener, 4), 0);
    unsetenv("SECRET_BACKEND");
    unsetenv("SECRET_FILE_TEST_PASSWORD");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str(), 1);
    platform::detail::SetSecretServiceTimeout(std::chrono::milliseconds(300));

    const std::string sealed = Sealed(kPassword);
    EXPECT_EQ(UnprotectData(sealed), kPassword);
    EXPECT_TRUE(fs::exists(keyFile()));
    close(listener);
}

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

TEST_F(DataProtection, ValuesSealedUnderEitherKeyStayReadable) {
    SetKeySource(KeySource::SecretServiceOnly);
    const std::string underService = Sealed("one");
    SetKeySource(KeySource::KeyFileOnly);
    const std::string underFile = Sealed("two");
    EXPECT_EQ(UnprotectData(underService), std::nullopt);

    SetKeySource(KeySource::Automatic);
    EXPECT_EQ(UnprotectData(underService), "one");
    EXPECT_EQ(UnprotectData(underFile), "two");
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
    const std::string allOnes = std::string(42, '/') + "8=\n"; // 32 bytes of FF
    fs::create_directories(keyFile().parent_path());
    fs::permissions(keyFile().parent_path(), fs::perms::owner_all);
    {
        std::ofstream out(keyFile(), std::ios::binary);
        out << allOnes;
    }
    fs::permissions(keyFile(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(platform::detail::ReadKeyFileKey(keyFile()), std::string(32, '\xff'));
    const std::string sealed = Sealed(kPassword);
    ASSERT_EQ(UnprotectData(sealed), kPassword);

    std::string altered = allOnes;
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
    for (int attempt = 0; attempt < 200 && withSlash.find('/', 3) == std::string::npos; ++attempt)
        withSlash = Sealed(kPassword);
    const auto slash = withSlash.find('/', 3);
    ASSERT_NE(slash, std::string::npos) << "no sealed value with a '/' in 200";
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue; // the mode cases still run
        useDataHome(c.what);
        const std::string sealed = Sealed(kPassword);
        ASSERT_TRUE(fs::exists(keyFile()));
        std::ifstream in(keyFile(), std::ios::binary);
        const std::string planted((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(c.change(keyFile()), 0);
        EXPECT_EQ(UnprotectData(sealed), std::nullopt);
        EXPECT_EQ(ProtectData(kPassword), std::nullopt);
        std::ifstream again(keyFile(), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), planted) << "key replaced";
    }
}

} // namespace
