// Built e-books started as programs, for what they must keep to themselves: a protected book whose
// settings are damaged opens nothing, a page hands only what the reader clicked to the desktop's
// opener, a running book serves the pages of the file it started from.
#include "ebook_fixture.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

using namespace ebooktest;

// Damaged the ways a broken download or a failing disk damages a file: the book says so and ends, with
// no password prompt and none of its pages, in every window layout.
TEST_F(EbookProcess, DamagedProtectedEbookSaysSoAndEndsShowingNothing) {
    const struct {
        const char* templateName;
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"stylist.tpl", "one byte cut off the end", [](std::string& bytes) { bytes.pop_back(); }},
        {"standard.tpl", "the package's start moved by one",
         [](std::string& bytes) { ++bytes[bytes.size() - 4]; }},
        {"default.tpl", "TRUE of the protection changed",
         [](std::string& bytes) {
             std::uint32_t n = 0;
             std::memcpy(&n, bytes.data() + bytes.size() - 4, 4);
             const auto at = bytes.find("TRUE", n - 1);
             ASSERT_NE(at, std::string::npos);
             bytes[at] = 'F';
         }},
        {"quorrel.tpl", "the last tenth cut off",
         [](std::string& bytes) { bytes.resize(bytes.size() * 9 / 10); }},
        {"wendril.tpl", "one byte cut off the end", [](std::string& bytes) { bytes.pop_back(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.templateName) + ", " + c.what);
        const QString path = QString::fromStdString(Build(c.templateName, 0, true));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        std::string bytes = file.readAll().toStdString();
        c.damage(bytes);
        ASSERT_TRUE(file.resize(0));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
        file.close();

        QProcess& process = Start(path.toStdString());
        const XWindow box = WaitForWindow(process, "Pagewright");
        EXPECT_FALSE(FindWindow(process.processId(), "Password Required").has_value());
        EXPECT_FALSE(FindWindow(process.processId(), "Harbour Lights").has_value());
        // The message's text is checked through the desktop layer in the start-up's tests; here the
        // box is the only window the book shows, and closing it ends the book.
        Key(box.id, {"Return"});
        EXPECT_TRUE(process.waitForFinished(30000)) << "the damaged book did not end";
        EXPECT_FALSE(FindWindow(process.processId(), "Harbour Lights").has_value());
        process.kill();
        process.waitForFinished(10000);
        QFile::remove(path);
    }
}

// Five stripes down the page, each a link; the script tries every way out that needs no reader.
std::string WaysOutPage() {
    const char* links[] = {
        "href='foo:clicked'",
        "href='file:///etc/hosts' target='_blank'",
        "href='data:text/html,hi' target='_blank'",
        "href='mailto:reader@example.com'",
        "href='https://web.example/clicked' target='_blank'",
    };
    std::string page = "<html><body style='margin:0;background:#b4327a'>";
    for (int i = 0; i < 5; ++i)
        page +=
            std::string("<a ") + links[i] +
            " style='display:block;position:fixed;left:0;right:0;height:20%;top:" + std::to_string(i * 20) +
            "%'></a>";
    page += "<script>"
            "for (let i = 0; i < 5; ++i) window.open('http://scripted.example/' + i);"
            "for (const a of ['data:text/html,x', 'file:///etc/hosts', 'javascript:void(0)', 'foo:scripted',"
            "                 'mailto:scripted@example.com', 'https://scripted.example/'])"
            "  window.open(a);"
            "setTimeout(() => { location.href = 'mailto:timer@example.com'; }, 50);"
            "</script></body></html>";
    return page;
}

// Only web addresses leave the book, and only when the reader clicks them: scripts open nothing,
// other schemes open nothing even from a click.
TEST_F(EbookProcess, OnlyWebAddressesTheReaderClicksReachTheDesktopOpener) {
    QProcess& process =
        StartWithOpener(Build("stylist.tpl", 0, false, "ways.htm", {{"ways.htm", WaysOutPage()}},
                              [](FakeBuildWindow& w) { w.exitMsg = false; }));
    const XWindow window = WaitForWindow(process, "Harbour Lights");
    const auto probes = BrowserProbes(window.geometry);
    ASSERT_TRUE(WaitForColour(probes, kHomeColour, "ways-out"));
    const int top = window.geometry.top() + 60, bottom = window.geometry.bottom() - 27;
    for (int stripe = 0; stripe < 5; ++stripe) {
        const int y = top + (bottom - top) * (2 * stripe + 1) / 10;
        RunTool("xdotool", {"mousemove", QString::number(window.geometry.center().x()), QString::number(y)});
        RunTool("xdotool", {"click", "1"});
    }
    const QStringList clicked = {"https://web.example/clicked", "mailto:reader@example.com"};
    EXPECT_TRUE(WaitUntil(
        [&] {
            const QStringList log = OpenerLog();
            return std::all_of(clicked.begin(), clicked.end(),
                               [&](const QString& a) { return log.contains(a); });
        },
        30000))
        << "the opener got: " << OpenerLog().join(' ').toStdString();
    process.kill();
    process.waitForFinished(10000);
    QStringList log = OpenerLog();
    log.sort();
    EXPECT_EQ(log.join(' ').toStdString(), clicked.join(' ').toStdString());
}

// The book is rebuilt at its path while it runs, with other pages and a password: the running window
// goes on showing the pages of the file it started from, and asks for nothing.
TEST_F(EbookProcess, ARunningBookServesTheFileItStartedFromAfterARebuild) {
    const auto noClosingMessage = [](FakeBuildWindow& w) { w.exitMsg = false; };
    const std::string path = Build("stylist.tpl", 0, false, "index.htm", {}, noClosingMessage);
    QProcess& process = Start(path);
    const XWindow window = WaitForWindow(process, "Harbour Lights");
    const auto probes = BrowserProbes(window.geometry);
    ASSERT_TRUE(WaitForColour(probes, kHomeColour, "rebuilt-before"));

    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const QColor newColour(0x30, 0x50, 0xd0);
    const std::string rebuilt =
        Build("stylist.tpl", 0, true, "index.htm",
              {{"page2.htm", "<html><body style='margin:0;background:" + newColour.name().toStdString() +
                                 "'></body></html>"}},
              [&](FakeBuildWindow& w) {
                  noClosingMessage(w);
                  // The page given here takes the place of the fixture's.
                  w.files.erase(std::find_if(w.files.begin(), w.files.end(),
                                             [](const FakeListEntry& f) { return f.name == "page2.htm"; }));
              });
    ASSERT_EQ(rebuilt, path);
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_NE(before.st_ino, after.st_ino) << "the rebuild did not put a new file at the path";

    // The home page links to page2.htm, then page2.htm to NOTES.HTM.
    const QPoint middle = probes[0];
    RunTool("xdotool", {"mousemove", QString::number(middle.x()), QString::number(middle.y())});
    RunTool("xdotool", {"click", "1"});
    EXPECT_TRUE(WaitForColour(probes, kPictureColour, "rebuilt-page2")) << "not the first file's page2.htm";
    RunTool("xdotool", {"click", "1"});
    EXPECT_TRUE(WaitForColour(probes, kNotesColour, "rebuilt-notes"));
    EXPECT_FALSE(FindWindow(process.processId(), "Password Required").has_value());
}

} // namespace
