/*
 * Checks the pure helpers behind the desktop layer. One turns a typed address into the URL given
 * to the opener, and others convert "label|pattern" filter text into Qt name filters and find a
 * filter's 1-based index. Further helpers trim a folder path, split a start path into folder and
 * file, and turn CR and CRLF into line breaks. The last test shows that while a ScriptedDesktop
 * lives, platform::desktop() returns it; it answers message boxes from its queued answers and
 * records them. When it is destroyed, the previous desktop comes back.
 */
#include "desktop.h"
#include "qt_desktop_helpers.h"
#include "scripted_desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::detail::FilterIndexOf;
using platform::detail::ToQtFilters;

TEST(DesktopOpener, AddressesAlwaysReachTheOpenerWithAScheme) {
    QTemporaryDir work;
    ASSERT_TRUE(QDir().mkpath(work.filePath("www.example.com")));
    QFile page(work.filePath("notes.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    const QString here = QUrl::fromLocalFile(work.path()).toString();
    const struct {
        QString address;
        QString url; // empty: nothing is opened
    } cases[] = {
        {"www.example.com/hello", "http://www.example.com/hello"},
        {"example.com", "http://example.com"},
        {"  quillamore.example/a b  ", "http://quillamore.example/a%20b"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"https://a.example/x?y=1", "https://a.example/x?y=1"},
        {"mailto:ada@quill.example", "mailto:ada@quill.example"},
        {"notes.htm", here + "/notes.htm"},            // an existing file in the working folder
        {"www.example.com", here + "/www.example.com"}, // an existing folder wins over the web
        {work.filePath("notes.htm"), here + "/notes.htm"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = platform::detail::OpenerUrl(c.address, work.path());
        EXPECT_EQ(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), c.url) << c.address.toStdString();
    }
    // What looks like an option is never handed on as one.
    for (const QString option : {"--help", "-x", "--version=1", "-"}) {
        const QUrl url = platform::detail::OpenerUrl(option, work.path());
        EXPECT_FALSE(url.toString(QUrl::FullyEncoded).startsWith('-')) << option.toStdString();
        EXPECT_TRUE(!url.isValid() || url.toString().startsWith("http://")) << option.toStdString();
    }
}

TEST(DesktopFilters, ConvertToQtFilters) {
    struct Case {
        QString filter;
        QStringList qt;
    };
    // "*.*" becomes "*", and ';'-separated patterns become space-separated inside parentheses. A
    // label with the same patterns is kept, a label with different ones gets the patterns
    // appended, and a lone label matches everything.
    const Case cases[] = {
        {"Pagewright Pro Project (*.pgw)|*.pgw", {"Pagewright Pro Project (*.pgw)"}},
        {"Htm File (*.htm)|*.htm|Html File (*.html)|*.html|All Files (*.*)|*.*",
         {"Htm File (*.htm)", "Html File (*.html)", "All Files (*)"}},
        {"Pictures|*.png;*.jpg", {"Pictures (*.png *.jpg)"}},
        {"Web (*.htm;*.html)|*.htm;*.html", {"Web (*.htm *.html)"}},
        {"Odd (*.a)|*.b", {"Odd (*.a) (*.b)"}},
        {"Lonely", {"Lonely (*)"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToQtFilters(c.filter), c.qt) << c.filter.toStdString();
}

TEST(DesktopFilters, IndexOfTheChosenFilter) {
    const QStringList filters = ToQtFilters("A (*.a)|*.a|B (*.b)|*.b");
    // Indices count from 1, and a filter not in the list gives 0.
    EXPECT_EQ(FilterIndexOf(filters, "A (*.a)"), 1);
    EXPECT_EQ(FilterIndexOf(filters, "B (*.b)"), 2);
    EXPECT_EQ(FilterIndexOf(filters, "C (*.c)"), 0);
}

TEST(DesktopPaths, TrimFolderAndStartingPlace) {
    EXPECT_EQ(platform::detail::TrimFolder("/home/a/"), "/home/a");
    EXPECT_EQ(platform::detail::TrimFolder("/home/a"), "/home/a");
    EXPECT_EQ(platform::detail::TrimFolder("/"), "/");

    // With a file path, folder and file both come from it and the fallback is ignored. With an
    // empty path, the fallback folder is kept as given, trailing slash included.
    auto place = platform::detail::StartingPlaceOf("/books/one/x.pgw", "/elsewhere");
    EXPECT_EQ(place.folder, "/books/one");
    EXPECT_EQ(place.file, "x.pgw");
    place = platform::detail::StartingPlaceOf("/x.pgw", "");
    EXPECT_EQ(place.folder, "/");
    EXPECT_EQ(place.file, "x.pgw");
    place = platform::detail::StartingPlaceOf("", "/books/");
    EXPECT_EQ(place.folder, "/books/");
    EXPECT_EQ(place.file, "");
}

TEST(DesktopMessages, CrLfBecomesLineBreaks) {
    EXPECT_EQ(platform::detail::ToDisplayLines("one\r\ntwo\rthree\nfour"), "one\ntwo\nthree\nfour");
}

TEST(DesktopInstall, ScriptedDesktopReplacesAndRestores) {
    platform::Desktop* qt = &platform::desktop();
    {
        testsupport::ScriptedDesktop scripted;
        EXPECT_EQ(&platform::desktop(), &scripted);
        // The queued Yes is what the following MsgBox call is expected to return.
        scripted.msgAnswers.push_back(platform::MsgResult::Yes);
        EXPECT_EQ(platform::desktop().MsgBox(nullptr, "Sure?", platform::MsgButtons::YesNo,
                                             platform::MsgIcon::None, "Title"),
                  platform::MsgResult::Yes);
        ASSERT_EQ(scripted.msgBoxes.size(), 1u);
        EXPECT_EQ(scripted.msgBoxes[0].text, "Sure?");
    }
    EXPECT_EQ(&platform::desktop(), qt);
}

} // namespace
