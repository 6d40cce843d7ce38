/*
 * Checks the ModMain helpers the builder uses: appending a slash to a path, wildcard lookup of
 * ordinary files in a folder, writing the info text into a program as a custom resource, and
 * turning a date into locale-dependent build-date text and back. Each test makes its files in its
 * own QTemporaryDir, so nothing outside that folder is touched.
 */
#include "exe_resources.h"
#include "modmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

using namespace ModMain;
using namespace std::string_literals;

TEST(ModMain, AddBackslash) {
    // A slash is added only when the text does not already end in one. An empty text becomes "/",
    // and a trailing backslash is not taken as a separator, so "x\\" still gains a slash.
    const std::pair<std::string, std::string> cases[] = {{"", "/"},      {"/", "/"},      {"/a", "/a/"},
                                                         {"/a/", "/a/"}, {"a b", "a b/"}, {"x\\", "x\\/"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AddBackslash(text), expected) << text;
}

TEST(ModMain, FileFoundCountsOnlyOrdinaryFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    std::ofstream(folder + "index.htm") << "x";
    std::ofstream(folder + ".hidden.htm") << "x";
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.htm"));
    EXPECT_TRUE(FileFound(folder + "index.htm"));
    // Every name in this run, including the wildcard patterns "*.htm" and "ind?x.htm", is
    // satisfied by index.htm alone.
    EXPECT_TRUE(FileFound(folder + "INDEX.HTM")); // the listing ignores letter case
    EXPECT_TRUE(FileFound(folder + "*.htm"));
    EXPECT_TRUE(FileFound(folder + "ind?x.htm"));
    // With the trailing slash the path matches the folder's ordinary file index.htm, so it is
    // found. Without the slash (the last check) the path names the folder itself, which is a
    // directory and does not count.
    EXPECT_TRUE(FileFound(folder));
    // A dot-file is not counted even when it is named exactly, and a directory whose name matches
    // the pattern is not counted either.
    EXPECT_FALSE(FileFound(folder + ".hidden.htm"));
    EXPECT_FALSE(FileFound(folder + "sub.htm"));
    EXPECT_FALSE(FileFound(folder + "*.gif"));
    EXPECT_FALSE(FileFound(dir.path().toStdString()));
}

TEST(ModMain, WriteCustomResourceStoresTheTextOrGivesZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string program = dir.path().toStdString() + "/program";
    const std::string text = dir.path().toStdString() + "/text";
    ASSERT_TRUE(QFile::copy(WD_TINY_PROGRAM, QString::fromStdString(program)));
    std::ofstream(text) << "not a program";

    // The s suffix keeps the embedded NUL and the following "end", so the round trip below shows
    // that the resource stores every byte and not just the text up to the first zero.
    const std::string info = "T:A:id:index.htm:1/2/26:\xE9\0end"s;
    // The result is 1 when the resource was written. It is 0 when the target is a plain text file
    // or does not exist, as the last two checks show.
    EXPECT_EQ(WriteCustomResource(program, info), 1);
    const auto index = platform::ResourceIndex::Load(program);
    ASSERT_TRUE(index);
    // The info text is looked up as resource type "custom", name number 101, and must carry
    // language 1033.
    const auto entry = index->find(platform::ResId::Text("custom"), platform::ResId::Number(101));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->language, 1033);
    std::string stored;
    ASSERT_TRUE(platform::ReadResource(program, *entry, stored));
    EXPECT_EQ(stored, info);

    EXPECT_EQ(WriteCustomResource(text, info), 0);
    EXPECT_EQ(WriteCustomResource(dir.path().toStdString() + "/missing", info), 0);
}

TEST(ModMain, BuildDateTextFollowsTheLocale) {
    const QDate date(2026, 3, 7);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    // The separator follows each locale: "/" for the US, "." for Germany and "-" for Sweden.
    EXPECT_EQ(DateSeparator(us), "/");
    EXPECT_EQ(DateSeparator(german), ".");
    EXPECT_EQ(DateSeparator(swedish), "-");
    // The day comes first, then the English month abbreviation and a two-digit year, even in the
    // US locale: 7 March 2026 gives "07/Mar/26". ShortDateText for the same date follows the
    // locale's own order and gives "3/7/26".
    EXPECT_EQ(BuildDateText(date, us), "07/Mar/26");
    EXPECT_EQ(BuildDateText(QDate(2009, 12, 25), us), "25/Dec/09");
    const std::string germanText = BuildDateText(date, german);
    // Only the two ends of the German text are pinned: a two-digit day with ".", and "." with a
    // two-digit year.
    EXPECT_EQ(germanText.substr(0, 3), "07.");
    EXPECT_EQ(germanText.substr(germanText.size() - 3), ".26");
    EXPECT_EQ(ShortDateText(date, us), "3/7/26");
}

TEST(ModMain, BuildDateTextReadsBack) {
    const QDate today(2026, 3, 7);
    // The round trip covers dates before and after the reference day and the C locale, so every
    // text that BuildDateText writes must parse back to the same date.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::French), QLocale(QLocale::Japanese), QLocale::c()})
        for (const QDate& date : {today, QDate(2026, 12, 31), QDate(2030, 5, 1)})
            EXPECT_EQ(ReadBuildDateText(BuildDateText(date, locale), today, locale), date)
                << locale.name().toStdString() << " " << BuildDateText(date, locale);

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The month name is read in any letter case. With 2026 as today, year "99" reads as 1999 and
    // "75" as 2075.
    EXPECT_EQ(ReadBuildDateText("07/mar/99", today, us), QDate(1999, 3, 7));
    EXPECT_EQ(ReadBuildDateText("07/Mar/75", today, us), QDate(2075, 3, 7));
    // Every unreadable text falls back to the given today and never to an invalid date. The cases
    // are empty text, a one-digit year, an impossible 31 February, the wrong separator for the
    // locale, a non-English month, letters for the day, and a missing month.
    for (const char* unreadable :
         {"", "07/Mar/2", "31/Feb/26", "07-Mar-26", "07/Mär/26", "xx/Mar/26", "07//26"})
        EXPECT_EQ(ReadBuildDateText(unreadable, today, us), today) << unreadable;
}

TEST(ModMain, BuilderVersion) {
    EXPECT_EQ(BuilderVersion(), "2.5.0");
}
