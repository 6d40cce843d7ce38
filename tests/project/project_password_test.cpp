#include "bag_package.h"
#include "fake_project_window.h"
#include "project_file.h"
#include "project_test_support.h"
#include "scripted_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using projecttest::ReadFile;
using projecttest::TempFolder;
using projecttest::WriteFile;

namespace {

const platform::Version kOwn{2, 5, 3};
const std::string kMissing = "Type In Your Password";
const std::string kUnsealable = "no key store for me";

std::string Banner() {
    const std::string rule(35, '=');
    return rule + "\r\n    PAGEWRIGHT PRO PROJECT      \r\n  Version : 2.5.3\r\n" + rule + "\r\n\r\n\r\n";
}

struct ChildResult {
    std::string password;              // the password box after opening
    std::vector<std::string> messages; // texts of the message boxes shown
    bool ran = false;
};

// Runs one of the child tests below in a fresh process whose per-user key store is `keyHome`, so
// nothing the key store keeps in memory here can help or hinder.
ChildResult RunChild(const char* test, const std::string& project, const std::string& keyHome) {
    TempFolder scratch;
    const std::string out = scratch / "result";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("WD_TEST_KEY_HOME=" + keyHome);
    env.push_back("WD_CHILD_PROJECT=" + project);
    env.push_back("WD_CHILD_OUT=" + out);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=ProjectPasswordChild.") + test;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // One line for the password, then one per message (none of them holds a line feed).
    ChildResult result;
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

// These run only inside RunChild.
TEST(ProjectPasswordChild, Open) {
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
    w.setPassprotect(1);
    w.f.password = kUnsealable;
    desk.fileAnswers.push_back(std::string(args.project));
    ProjectFile::SaveProject(w, kOwn);
    Report(args.out, w.f.password, desk);
}

class ProjectPasswordTest : public ::testing::Test {
protected:
    TempFolder tmp;
    testsupport::ScriptedDesktop desk;

    std::string SaveWithPassword(const std::string& password) {
        FakeProjectWindow w;
        w.f.txtpath = tmp.path() + "/";
        w.setPassprotect(1);
        w.f.password = password;
        const std::string path = tmp / "protected.pgw";
        desk.fileAnswers.push_back(path);
        ProjectFile::SaveProject(w, kOwn);
        EXPECT_EQ(desk.msgBoxes.back().text, "Project saved!");
        return path;
    }
};

TEST_F(ProjectPasswordTest, SavedPasswordIsNowhereInClearAndOpensOnlyForTheSameUser) {
    const std::string password = "Tr0ub4dor&3-\xE9t\xE9";
    const std::string path = SaveWithPassword(password);
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.find(password), std::string::npos);
    EXPECT_EQ(bytes.find("Tr0ub4dor"), std::string::npos);

    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(path, bag));
    EXPECT_FALSE(bag.Contains("PASSWORD"));
    EXPECT_TRUE(bag.Contains("PASSWORDSEALED"));

    FakeProjectWindow here;
    ProjectFile::loadProject(here, path, kOwn);
    EXPECT_EQ(here.f.password, password);
    EXPECT_TRUE(here.f.passwordEnabled);

    const ChildResult sameUser = RunChild("Open", path, projecttest::KeyHome());
    ASSERT_TRUE(sameUser.ran);
    EXPECT_EQ(sameUser.password, password);
    EXPECT_TRUE(sameUser.messages.empty());

    TempFolder otherUser;
    const ChildResult other = RunChild("Open", path, otherUser.path());
    ASSERT_TRUE(other.ran);
    EXPECT_EQ(other.password, kMissing);
    EXPECT_TRUE(other.messages.empty()) << "the reader asks nothing besides the version question";
}

TEST_F(ProjectPasswordTest, WithoutAKeyStoreTheProjectIsSavedWithoutThePasswordAndSaysSo) {
    // A key folder that cannot be made: its parent is a plain file.
    const std::string blocked = tmp / "not a folder";
    WriteFile(blocked, "x");
    const std::string path = tmp / "unsealed.pgw";
    const ChildResult saved = RunChild("Save", path, blocked);
    ASSERT_TRUE(saved.ran);
    ASSERT_EQ(saved.messages.size(), 1u);
    EXPECT_EQ(saved.messages[0],
              "The password could not be protected on this computer, so the project was saved "
              "without it.  Type the password again after opening the project.");
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.find(kUnsealable), std::string::npos);
    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(path, bag));
    EXPECT_FALSE(bag.Contains("PASSWORD"));
    EXPECT_FALSE(bag.Contains("PASSWORDSEALED"));
    EXPECT_EQ(bag.ReadProperty("PASSPROTECT"), PropertyValue(std::int16_t{1}));
}

TEST_F(ProjectPasswordTest, EachSaveSealsAfresh) {
    const std::string path = SaveWithPassword("same password");
    SettingsBag first, second;
    ASSERT_TRUE(BagPackage::Open(path, first));
    desk.msgAnswers = {platform::MsgResult::Yes};
    SaveWithPassword("same password");
    ASSERT_TRUE(BagPackage::Open(path, second));
    EXPECT_NE(first.ReadProperty("PASSWORDSEALED"), second.ReadProperty("PASSWORDSEALED"));
}

TEST_F(ProjectPasswordTest, ClearPasswordsOfOlderFilesAndDamagedSealsOpenWithoutAMessage) {
    struct Case {
        const char* key;
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {"PASSWORD", "legacy pass \xA3", "legacy pass \xA3"},
        {"PASSWORD", "", ""},
        {"PASSWORDSEALED", "not a sealed value", kMissing},
        {"PASSWORDSEALED", "", kMissing},
        {"OTHERKEY", "x", kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (": " + c.stored));
        SettingsBag bag;
        bag.WriteProperty("PASSPROTECT", std::int16_t{1});
        bag.WriteProperty(c.key, c.stored);
        bag.WriteProperty("ProjectVer", "2.5.3");
        const std::string path = tmp / "older.pgw";
        WriteFile(path, Banner());
        ASSERT_TRUE(BagPackage::Append(bag, path));
        FakeProjectWindow w;
        ProjectFile::loadProject(w, path, kOwn);
        EXPECT_EQ(w.f.password, c.shown);
        EXPECT_TRUE(w.f.passwordEnabled);
        EXPECT_TRUE(desk.msgBoxes.empty());
    }
}

TEST_F(ProjectPasswordTest, AnEmptyPasswordReopensEmpty) {
    const std::string path = SaveWithPassword("");
    FakeProjectWindow w;
    ProjectFile::loadProject(w, path, kOwn);
    EXPECT_EQ(w.f.password, "");
}

} // namespace
