/*
 * Tests that a protected project's password is saved only in sealed form, never in clear. The
 * sealing key lives in the desktop keyring or, when no keyring answers, in a key file. On opening,
 * a password that cannot be unsealed leaves the box empty and shows a message. The
 * ProjectPasswordTest fixture saves through ProjectFile::SaveProject, with a ScriptedDesktop
 * supplying file and message answers, then reopens with loadProject or inspects the settings bag
 * directly. Cases that need another key home, or no keyring at all, start this same executable
 * again, filtered to one ProjectPasswordChild test. RunChild passes paths to the child in
 * environment variables and reads back the lines the child's Report wrote.
 */
#include "bag_package.h"
#include "fake_project_window.h"
#include "keyring_control.h"
#include "project_file.h"
#include "project_test_support.h"
#include "scripted_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using projecttest::ReadFile;
using projecttest::TempFolder;
using projecttest::WriteFile;
using testsupport::UserAtThePrompt;

namespace {

// Passed as the program's own version to every save and load; the older-file cases write the same
// 2.5.3 into the banner and ProjectVer.
const platform::Version kOwn{2, 5, 3};
// The box text expected when a protected file holds neither password key, as the OTHERKEY case
// checks.
const std::string kMissing = "Type In Your Password";
// The password the Save child seals; tests then search the saved bytes to prove it is not there in
// clear.
const std::string kUnsealable = "no key store for me";
// Expected as the only message when a sealed password cannot be unsealed on load; children report
// it flattened by Report.
const std::string kNotRecovered =
    "The password of this project could not be recovered on this computer: the keyring was not unlocked, "
    "or it no longer holds the key the password was sealed with.\r\n"
    "Type the password again in the password box before you build the ebook.";
// Expected on save when no key store can seal the password.
const std::string kSavedWithout = "The password could not be protected on this computer, so the project was "
                                  "saved without it.\r\nType the password again after opening the project.";

// Header text an older project file starts with; BagPackage::Append writes the bag after it.
std::string Banner() {
    const std::string rule(35, '=');
    return rule + "\r\n    PAGEWRIGHT PRO PROJECT      \r\n  Version : 2.5.3\r\n" + rule + "\r\n\r\n\r\n";
}

// Empty when the file does not open or lacks the key, so callers assert a non-empty result before
// comparing sealed values.
std::string Sealed(const std::string& path) {
    SettingsBag bag;
    if (!BagPackage::Open(path, bag) || !bag.Contains("PASSWORDSEALED"))
        return {};
    return bag.ReadProperty("PASSWORDSEALED").asText();
}

// Every failure path in RunChild returns a default object, so ran stays false unless the child's
// output was fully read.
struct ChildResult {
    std::string password;              // the password box after opening
    std::vector<std::string> messages; // texts of the message boxes shown
    bool ran = false;
};

// Runs one of the child tests below in a fresh process whose key file lives in `keyHome`, so that
// nothing the key store keeps in memory here can help or hinder. `withoutKeyring` gives it a
// desktop where no Secret Service answers.
ChildResult RunChild(const char* test, const std::string& project, const std::string& keyHome,
                     bool withoutKeyring = false) {
    // The scratch folder, and the result file in it, are removed when RunChild returns, after the
    // file has been read.
    TempFolder scratch;
    const std::string out = scratch / "result";
    std::vector<std::string> env;
    // Copies the parent's environment, dropping the bus address only when withoutKeyring, so the
    // replacement pushed below is the only one the child sees.
    for (char** e = environ; *e; ++e)
        if (!withoutKeyring || std::string_view(*e).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            env.emplace_back(*e);
    // The child's KeyStoreOfThisRun reads this and makes it XDG_DATA_HOME, so its key file lands
    // under keyHome.
    env.push_back("WD_TEST_KEY_HOME=" + keyHome);
    env.push_back("WD_CHILD_PROJECT=" + project);
    env.push_back("WD_CHILD_OUT=" + out);
    if (withoutKeyring)
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/wd-no-bus");
    // envp points into the strings held by env, which must stay alive until posix_spawn has run.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=ProjectPasswordChild.") + test;
    // The filter makes the child run only the named ProjectPasswordChild test.
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    // /proc/self/exe starts this same test binary again.
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A crash or failed expectation in the child gives a non-zero status; an empty result file
    // also gives ran false, because reading the password line fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // One line for the password, then one per message (none of them holds a line feed).
    ChildResult result;
    // An empty password still arrives as one empty line, since Report always writes the line feed.
    std::istringstream lines(ReadFile(out));
    if (!std::getline(lines, result.password))
        return {};
    for (std::string line; std::getline(lines, line);)
        result.messages.push_back(line);
    result.ran = true;
    return result;
}

struct ChildArguments {
    const char* project = std::getenv("WD_CHILD_PROJECT");
    const char* out = std::getenv("WD_CHILD_OUT");
    bool given() const { return project && out; }
};

// Writes the password line, then one line per message box with every CR and LF turned into a
// space. For example, "A\r\nB" becomes "A  B", which is why comparisons go through OneLine.
void Report(const char* out, const std::string& password, const testsupport::ScriptedDesktop& desk) {
    std::string text = password + "\n";
    for (const auto& box : desk.msgBoxes) {
        std::string line = box.text;
        for (char& c : line)
            c = (c == '\r' || c == '\n') ? ' ' : c;
        text += line + "\n";
    }
    WriteFile(out, text);
}

// The same CR/LF-to-space mapping as Report, so expected texts compare equal to what a child
// reported.
std::string OneLine(std::string text) {
    for (char& c : text)
        c = (c == '\r' || c == '\n') ? ' ' : c;
    return text;
}

// These run only inside RunChild.
TEST(ProjectPasswordChild, Open) {
    // In an ordinary run the environment variables are unset, so the test skips instead of
    // failing.
    const ChildArguments args;
    if (!args.given())
        GTEST_SKIP() << "started by the password tests only";
    testsupport::ScriptedDesktop desk;
    FakeProjectWindow w;
    ProjectFile::loadProject(w, args.project, kOwn);
    Report(args.out, w.f.password, desk);
}

TEST(ProjectPasswordChild, Save) {
    const ChildArguments args;
    if (!args.given())
        GTEST_SKIP() << "started by the password tests only";
    testsupport::ScriptedDesktop desk;
    FakeProjectWindow w;
    // The save dialog is answered with the path from the parent; no message answer is queued,
    // because each child saves to a fresh path.
    w.setPassprotect(1);
    w.f.password = kUnsealable;
    desk.fileAnswers.push_back(std::string(args.project));
    ProjectFile::SaveProject(w, kOwn);
    Report(args.out, w.f.password, desk);
}

class ProjectPasswordTest : public ::testing::Test {
protected:
    // Every fixture test needs the private keyring set up by the script, since tests add, remove
    // and lock its items.
    void SetUp() override {
        if (!testsupport::PrivateKeyring())
            GTEST_SKIP() << "runs under tests/support/private_keyring.sh";
    }
    // Checked after each test, including those that lock the keyring or refuse its prompt.
    void TearDown() override {
        if (testsupport::PrivateKeyring()) {
            EXPECT_TRUE(testsupport::KeyringAlive()) << "the keyring daemon died";
        }
    }

    TempFolder tmp;
    testsupport::ScriptedDesktop desk;

    std::string SaveWithPassword(const std::string& password, const std::string& name = "protected.pgw") {
        FakeProjectWindow w;
        // txtpath ends in a slash, so it names the temporary folder itself.
        w.f.txtpath = tmp.path() + "/";
        w.setPassprotect(1);
        w.f.password = password;
        return Save(w, name);
    }
    std::string Save(FakeProjectWindow& w, const std::string& name = "protected.pgw") {
        const std::string path = tmp / name;
        desk.fileAnswers.push_back(path);
        // Answers an overwrite question, which comes up when a test such as EachSaveSealsAfresh
        // saves the same name twice.
        desk.msgAnswers.push_back(platform::MsgResult::Yes); // over an earlier save
        ProjectFile::SaveProject(w, kOwn);
        return path;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& box : desk.msgBoxes)
            texts.push_back(box.text);
        return texts;
    }
};

TEST_F(ProjectPasswordTest, SavedPasswordIsNowhereInClearAndItsKeyIsInTheKeyring) {
    // Includes bytes above 0x7F, so sealing is checked on non-ASCII text as well.
    const std::string password = "Tr0ub4dor&3-\xE9t\xE9";
    const std::string path = SaveWithPassword(password);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Project saved!"}));
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.find(password), std::string::npos);
    // Searching for a prefix catches a partly clear copy as well as the whole password.
    EXPECT_EQ(bytes.find("Tr0ub4dor"), std::string::npos);
    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(path, bag));
    EXPECT_FALSE(bag.Contains("PASSWORD"));
    EXPECT_TRUE(bag.Contains("PASSWORDSEALED"));
    // One save with a keyring that answers leaves exactly one key item in it.
    EXPECT_EQ(testsupport::KeyItems(), 1);
    EXPECT_FALSE(std::filesystem::exists(projecttest::KeyHome() + "/wrightdesk/protection.key"))
        << "a key file beside a keyring that answers";

    FakeProjectWindow here;
    ProjectFile::loadProject(here, path, kOwn);
    EXPECT_EQ(here.f.password, password);
    EXPECT_TRUE(here.f.passwordEnabled);
    EXPECT_FALSE(here.passwordState.Unrecovered());

    // Another process of the same user, with no key file of its own, finds the key in the keyring.
    TempFolder elsewhere;
    // elsewhere is an empty key home, so only the keyring can supply the key.
    const ChildResult sameUser = RunChild("Open", path, elsewhere.path());
    ASSERT_TRUE(sameUser.ran);
    EXPECT_EQ(sameUser.password, password);
    EXPECT_TRUE(sameUser.messages.empty());
}

TEST_F(ProjectPasswordTest, APasswordThatCannotBeRecoveredLeavesTheBoxEmptyAndSaysSo) {
    TempFolder otherKeyHome;
    struct Case {
        const char* what;
        std::function<std::string()> project; // saves a project, then makes its password unrecoverable
    };
    // Three ways to make a sealed password unrecoverable: the key removed, the password sealed
    // with a key file in another home, or the keyring locked with its unlock refused.
    const Case cases[] = {
        {"key removed from the keyring",
         [&] {
             const std::string path = SaveWithPassword("the real one", "removed.pgw");
             EXPECT_EQ(testsupport::RemoveKeyItems(), 1);
             return path;
         }},
        {"sealed under another key",
         [&] {
             const std::string path = tmp / "other key.pgw";
             // Without a keyring, the child seals with a key file under otherKeyHome, which
             // neither this process nor the keyring knows.
             EXPECT_TRUE(RunChild("Save", path, otherKeyHome.path(), true).ran);
             return path;
         }},
        {"keyring locked, unlock refused",
         [&] {
             const std::string path = SaveWithPassword("the real one", "locked.pgw");
             EXPECT_TRUE(testsupport::LockKeyring());
             return path;
         }},
    };
    // round gives each re-save a distinct file name.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        const std::string path = c.project();
        const std::string sealed = Sealed(path);
        ASSERT_FALSE(sealed.empty());
        // Drops the "Project saved!" left by the save inside c.project, so only load messages are
        // compared.
        desk.msgBoxes.clear();
        // Refusing matters in the locked case, where opening asks to unlock the keyring.
        UserAtThePrompt user(UserAtThePrompt::Answer::Refuse);
        FakeProjectWindow w;
        ProjectFile::loadProject(w, path, kOwn);
        EXPECT_EQ(w.f.password, "") << "a placeholder in the box would become the password";
        EXPECT_TRUE(w.f.passwordEnabled);
        EXPECT_TRUE(w.passwordState.Unrecovered());
        EXPECT_EQ(Messages(), (std::vector<std::string>{kNotRecovered}));
        desk.msgBoxes.clear();

        // Saved untouched, the project keeps the sealed password it had, and nothing in its place.
        const std::string again = Save(w, "again " + std::to_string(round) + ".pgw");
        // The sealed text is written back unchanged, so the password stays recoverable wherever
        // its key is still present.
        EXPECT_EQ(Sealed(again), sealed);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"Project saved!"}));
    }
}

TEST_F(ProjectPasswordTest, ATypedPasswordReplacesOneThatWasNotRecovered) {
    const std::string path = SaveWithPassword("lost");
    ASSERT_EQ(testsupport::RemoveKeyItems(), 1);
    FakeProjectWindow w;
    ProjectFile::loadProject(w, path, kOwn);
    ASSERT_TRUE(w.passwordState.Unrecovered());
    w.f.password = "typed again";
    w.passwordState.Forget(); // what the window does on the author's keystrokes
    // Only after Forget does the typed text replace the sealed value on save.
    const std::string saved = Save(w, "typed.pgw");
    FakeProjectWindow back;
    ProjectFile::loadProject(back, saved, kOwn);
    EXPECT_EQ(back.f.password, "typed again");
}

TEST_F(ProjectPasswordTest, LockedKeyringUnlockedAtThePromptKeepsThePassword) {
    const std::string path = SaveWithPassword("first");
    ASSERT_TRUE(testsupport::LockKeyring());
    desk.msgBoxes.clear();
    {
        UserAtThePrompt user(UserAtThePrompt::Answer::Unlock);
        // The locked keyring prompts once during the save; answering Unlock lets sealing go on.
        SaveWithPassword("second", "second.pgw");
        EXPECT_EQ(user.answered(), 1);
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Project saved!"}));
    FakeProjectWindow back;
    ProjectFile::loadProject(back, tmp / "second.pgw", kOwn);
    EXPECT_EQ(back.f.password, "second");
    ProjectFile::loadProject(back, path, kOwn);
    EXPECT_EQ(back.f.password, "first");
    // Both files open with the single key item, so the second save reused the existing key.
    EXPECT_EQ(testsupport::KeyItems(), 1);
}

TEST_F(ProjectPasswordTest, RefusedUnlockSavesEverythingButThePasswordAndSaysSo) {
    // Creates the key item before the keyring is locked.
    SaveWithPassword("first");
    ASSERT_TRUE(testsupport::LockKeyring());
    desk.msgBoxes.clear();
    FakeProjectWindow w;
    w.f.txtpath = tmp.path() + "/";
    w.f.title = "Kept Title";
    w.setPassprotect(1);
    w.f.password = "refused";
    std::string path;
    {
        UserAtThePrompt user(UserAtThePrompt::Answer::Refuse);
        path = Save(w, "refused.pgw");
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{kSavedWithout}));
    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(path, bag));
    EXPECT_EQ(bag.ReadProperty("EBOOKTITLE").asText(), "Kept Title");
    EXPECT_FALSE(bag.Contains("PASSWORD"));
    EXPECT_FALSE(bag.Contains("PASSWORDSEALED"));
    EXPECT_EQ(ReadFile(path).find("refused"), std::string::npos);
    EXPECT_EQ(w.f.password, "refused") << "the window keeps what the author typed";
    // A refused unlock does not fall back to a key file.
    EXPECT_FALSE(std::filesystem::exists(projecttest::KeyHome() + "/wrightdesk/protection.key"));
}

TEST_F(ProjectPasswordTest, WithoutAnyKeyStoreTheProjectIsSavedWithoutThePasswordAndSaysSo) {
    // No Secret Service, and a key folder that cannot be made: its parent is a plain file.
    const std::string blocked = tmp / "not a folder";
    // Writing a plain file where the key home should be means the key folder under it cannot be
    // created.
    WriteFile(blocked, "x");
    const std::string path = tmp / "unsealed.pgw";
    const ChildResult saved = RunChild("Save", path, blocked, true);
    ASSERT_TRUE(saved.ran);
    EXPECT_EQ(saved.messages, (std::vector<std::string>{OneLine(kSavedWithout)}));
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.find(kUnsealable), std::string::npos);
    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(path, bag));
    EXPECT_FALSE(bag.Contains("PASSWORD"));
    EXPECT_FALSE(bag.Contains("PASSWORDSEALED"));
    // The project stays marked as protected even though no password was stored.
    EXPECT_EQ(bag.ReadProperty("PASSPROTECT"), PropertyValue(std::int16_t{1}));
}

TEST_F(ProjectPasswordTest, AKeyFileSealedPasswordStillOpensWhereAKeyringAnswers) {
    TempFolder keyHome;
    const std::string path = tmp / "from a plain desktop.pgw";
    // With no keyring, the child's Save writes protection.key under keyHome.
    ASSERT_TRUE(RunChild("Save", path, keyHome.path(), true).ran);
    ASSERT_TRUE(std::filesystem::exists(keyHome.path() + "/wrightdesk/protection.key"));
    // Same key home, but now with the keyring reachable; the key file must still be used to
    // unseal.
    const ChildResult opened = RunChild("Open", path, keyHome.path());
    ASSERT_TRUE(opened.ran);
    EXPECT_EQ(opened.password, kUnsealable);
    EXPECT_TRUE(opened.messages.empty());
}

TEST_F(ProjectPasswordTest, EachSaveSealsAfresh) {
    const std::string path = SaveWithPassword("same password");
    const std::string first = Sealed(path);
    SaveWithPassword("same password");
    // Sealing the same password twice gives different sealed texts.
    EXPECT_NE(first, Sealed(path));
}

TEST_F(ProjectPasswordTest, ClearPasswordsOfOlderFilesOpenWithoutAMessage) {
    struct Case {
        const char* key;
        std::string stored;
        std::string shown;
        bool message;
    };
    const Case cases[] = {
        {"PASSWORD", "legacy pass \xA3", "legacy pass \xA3", false},
        {"PASSWORD", "", "", false},
        {"OTHERKEY", "x", kMissing, false},
        // A sealed value that is no sealed value is no password either.
        {"PASSWORDSEALED", "not a sealed value", "", true},
        {"PASSWORDSEALED", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (": " + c.stored));
        SettingsBag bag;
        bag.WriteProperty("PASSPROTECT", std::int16_t{1});
        bag.WriteProperty(c.key, c.stored);
        bag.WriteProperty("ProjectVer", "2.5.3");
        const std::string path = tmp / "older.pgw";
        // Recreates an older file layout: the banner text followed by the appended bag.
        WriteFile(path, Banner());
        ASSERT_TRUE(BagPackage::Append(bag, path));
        FakeProjectWindow w;
        ProjectFile::loadProject(w, path, kOwn);
        EXPECT_EQ(w.f.password, c.shown);
        EXPECT_TRUE(w.f.passwordEnabled);
        EXPECT_EQ(w.passwordState.Unrecovered(), c.message);
        EXPECT_EQ(Messages(),
                  c.message ? std::vector<std::string>{kNotRecovered} : std::vector<std::string>{});
        desk.msgBoxes.clear();
    }
}

TEST_F(ProjectPasswordTest, AnEmptyPasswordReopensEmpty) {
    const std::string path = SaveWithPassword("");
    FakeProjectWindow w;
    ProjectFile::loadProject(w, path, kOwn);
    EXPECT_EQ(w.f.password, "");
    // An empty saved password is not treated as unrecovered.
    EXPECT_FALSE(w.passwordState.Unrecovered());
}

} // namespace
