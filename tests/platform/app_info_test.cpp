/*
 * Checks the platform helpers that split a file name from its extension, trim a folder's trailing
 * slash, and read a dotted version text into three numbers. It also checks the running program's
 * version, name, folder and maker address. The first three helpers are pure functions, each driven
 * by a table of inputs and expected results. The last test needs a live QCoreApplication: it sets
 * the application version on it and expects ProgramVersion to report that version.
 */
#include "app_info.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Only the last dot is cut, so "my.book.exe" keeps "my.book". Folders are dropped, a name that
// starts with a dot keeps it, and a trailing dot is removed with nothing after it.
TEST(AppInfo, NameWithoutExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"ebook.exe", "ebook"},
        {"default.tpl", "default"},
        {"wrightdesk", "wrightdesk"},
        {"my.book.exe", "my.book"},
        {"/opt/x/stylist.tpl", "stylist"},
        {".hidden", ".hidden"},
        {"name.", "name"},
        {"", ""},
    };
    for (const auto& [file, name] : cases)
        EXPECT_EQ(platform::NameWithoutExtension(file), name) << file;
}

TEST(AppInfo, FolderWithoutTrailingSlash) {
    EXPECT_EQ(platform::FolderWithoutTrailingSlash("/opt/books/"), "/opt/books");
    EXPECT_EQ(platform::FolderWithoutTrailingSlash("/opt/books"), "/opt/books");
    EXPECT_EQ(platform::FolderWithoutTrailingSlash("/"), "/");
    EXPECT_EQ(platform::FolderWithoutTrailingSlash("//"), "/");
}

TEST(AppInfo, ParseVersion) {
    struct Case {
        const char* text;
        int major, minor, revision;
    };
    const Case cases[] = {{"2.5.0", 2, 5, 0}, {"2.4", 2, 4, 0},   {"10.20.30", 10, 20, 30},
                          {"", 0, 0, 0},      {"x.3.y", 0, 3, 0}, {"1.2.3.4", 1, 2, 3}};
    for (const auto& c : cases) {
        const auto v = platform::ParseVersion(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.revision, c.revision) << c.text;
    }
}

TEST(AppInfo, RunningProgram) {
    int argc = 1;
    char name[] = "wd_platform_text_tests";
    char* argv[] = {name, nullptr};
    // ProgramName is expected to return argv[0] of this QCoreApplication.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion("2.5.7");
    const auto v = platform::ProgramVersion();
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 5);
    EXPECT_EQ(v.revision, 7);
    EXPECT_EQ(platform::ProgramName(), "wd_platform_text_tests");
    EXPECT_EQ(platform::ProgramFolder(), WD_BIN_DIR);
    EXPECT_EQ(platform::MakerAddress(), "https://quillamore.example");
}

} // namespace
