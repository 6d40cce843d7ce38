// E-books built by the real build from the fixture book with every strip template and every
// protection mode, started as programs on the display and watched from the outside: the window
// title, the colours of a screenshot, the password prompt.
#include "ebook_fixture.h"
#include "pdf_file.h"
#include "window_manager.h"

#include <QBuffer>
#include <filesystem>
#include <fstream>

namespace {

using namespace ebooktest;

TEST_F(EbookProcess, EveryTemplateAndProtectionModeShowsTheHomePageFromItsOwnFile) {
    for (const char* templateName : {"stylist.tpl", "standard.tpl", "default.tpl"}) {
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string(templateName) + " mode " + std::to_string(mode));
            QProcess& process = Start(Build(templateName, mode));
            const XWindow window = WaitForWindow(process, "Harbour Lights");
            EXPECT_TRUE(WaitForColour(BrowserProbes(window.geometry), kHomeColour,
                                      QString("%1-mode%2").arg(templateName).arg(mode)));
            process.kill();
            process.waitForFinished(10000);
            QFile::remove(root.filePath("out/guide.exe"));
        }
    }
}

TEST_F(EbookProcess, LinksReachTheSecondPageItsPictureAndTheUpperCasePage) {
    for (int mode : {0, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        QProcess& process = Start(Build("stylist.tpl", mode));
        const XWindow window = WaitForWindow(process, "Harbour Lights");
        const auto probes = BrowserProbes(window.geometry);
        ASSERT_TRUE(WaitForColour(probes, kHomeColour, "link-home"));
        const QPoint middle = probes[0];
        // Without --sync: the pointer may already stand there from the book before.
        RunTool("xdotool", {"mousemove", QString::number(middle.x()), QString::number(middle.y())});
        RunTool("xdotool", {"click", "1"});
        EXPECT_TRUE(WaitForColour(probes, kPictureColour, "link-page2"));
        RunTool("xdotool", {"click", "1"});
        EXPECT_TRUE(WaitForColour(probes, kNotesColour, "link-notes"));
        process.kill();
        process.waitForFinished(10000);
        QFile::remove(root.filePath("out/guide.exe"));
    }
}

TEST_F(EbookProcess, UpperCaseHomePageIsHiddenAsAnyPageAndShows) {
    QProcess& process = Start(Build("default.tpl", 3, false, "NOTES.HTM"));
    const XWindow window = WaitForWindow(process, "Harbour Lights");
    EXPECT_TRUE(WaitForColour(BrowserProbes(window.geometry), kNotesColour, "upper-case-home"));
}

TEST_F(EbookProcess, TemplateStartedByItselfIsTitledWithTheDefaultTitle) {
    QProcess& process = Start(WD_TEMPLATE_DIR "/standard.tpl");
    const XWindow window = WaitForWindow(process, "My Ebook");
    EXPECT_GT(window.geometry.width(), 400);
}

TEST_F(EbookProcess, ProtectedEbookAsksFirstAndOpensOnTheRightPassword) {
    QProcess& process = Start(Build("standard.tpl", 2, true));
    const XWindow prompt = WaitForWindow(process, "Password Required");
    EXPECT_FALSE(FindWindow(process.processId(), "Harbour Lights").has_value());
    GiveThePassword(prompt);
    const XWindow window = WaitForWindow(process, "Harbour Lights");
    EXPECT_TRUE(WaitForColour(BrowserProbes(window.geometry), kHomeColour, "after-password"));
    EXPECT_FALSE(FindWindow(process.processId(), "Password Required").has_value());
}

TEST_F(EbookProcess, WrongPasswordKeepsThePromptCancelEndsWithoutClosingAction) {
    QProcess& process = Start(Build("default.tpl", 1, true));
    const XWindow prompt = WaitForWindow(process, "Password Required");
    RunTool("xdotool", {"windowfocus", "--sync", prompt.id, "type", "--delay", "30", "tulip7"});
    Key(prompt.id, {"Tab", "space"}); // Ok by the keyboard
    const XWindow refusal = WaitForWindow(process, "Wrong Password");
    Key(refusal.id, {"Return"});
    EXPECT_TRUE(WaitUntil([&] { return !FindWindow(process.processId(), "Wrong Password"); }, 20000));
    EXPECT_TRUE(FindWindow(process.processId(), "Password Required").has_value());
    EXPECT_FALSE(FindWindow(process.processId(), "Harbour Lights").has_value());

    // From the password box: Tab to Ok, Tab to Cancel, press it.
    Key(prompt.id, {"Tab", "Tab", "space"});
    EXPECT_TRUE(process.waitForFinished(30000)); // a closing message would still be on the screen
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// A book as people name things: a content folder "Bücher" with UTF-8 names, one name that is not
// UTF-8 at all (the Latin-1 byte E9), the e-book in "Téléchargements", a title in two scripts, a
// UTF-8 page and a Latin-1 page.
class NamedEbook : public EbookProcess {
protected:
    static constexpr const char* kTitle =
        "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC"; // Книга 日本
    const QColor cafeLink{0x20, 0x50, 0xa0}, uberLink{0xa0, 0x50, 0x20};
    const QColor euroPicture{0x30, 0xb0, 0x60}, latinPicture{0xc0, 0xc0, 0x20};
    const QColor cafeRead{0x1f, 0x6f, 0xb4}, uberRead{0x7a, 0x3f, 0xb4};

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream file(path, std::ios::binary);
        file << bytes;
        ASSERT_TRUE(file.good()) << path;
    }
    static std::string Png(QColor colour) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }
    // A 1x1 GIF of one colour.
    static std::string Gif(QColor colour) {
        std::string bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
        bytes += {static_cast<char>(colour.red()),
                  static_cast<char>(colour.green()),
                  static_cast<char>(colour.blue()),
                  0,
                  0,
                  0};
        bytes += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
        return bytes;
    }
    // A page whose colour says whether the browser reads its text as written: the expected text is
    // given to the script in escapes, so it cannot be decoded the same wrong way as the page.
    static std::string ReadingPage(const std::string& charset, const std::string& text, const char* escaped,
                                   QColor right) {
        return "<html><head><meta charset=\"" + charset +
               "\"><title>t</title></head><body style=\"margin:0\">"
               "<p id=\"text\" style=\"display:none\">" +
               text +
               "</p><a href=\"index.htm\" style=\"display:block;position:fixed;left:0;top:0;right:0;"
               "bottom:0\"></a><script>document.body.style.background = "
               "document.getElementById(\"text\").textContent == \"" +
               escaped + "\" ? \"" + right.name().toStdString() + "\" : \"#ff0000\";</script></body></html>";
    }

    std::string BuildNamed(int mode) {
        const std::string base = QFile::encodeName(root.path()).toStdString();
        const std::string content = base + "/B\xC3\xBC"
                                           "cher/";
        const std::string out = base + "/T\xC3\xA9l\xC3\xA9"
                                       "chargements/";
        QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(content)));
        QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(out)));
        const std::string square = "position:fixed;width:50%;height:50%;display:block;";
        const std::pair<std::string, std::string> files[] = {
            {"index.htm",
             "<html><head><meta charset=\"utf-8\"><title>Home</title></head><body style=\"margin:0\">"
             "<a href=\"caf\xC3\xA9.htm\" style=\"" +
                 square + "left:0;top:0;background:" + cafeLink.name().toStdString() +
                 "\"></a>"
                 "<a href=\"\xC3\x9C"
                 "ber uns.htm\" style=\"" +
                 square + "right:0;top:0;background:" + uberLink.name().toStdString() +
                 "\"></a>"
                 "<img src=\"\xE2\x82\xAC.png\" style=\"" +
                 square +
                 "left:0;bottom:0\">"
                 "<img src=\"caf%E9.gif\" style=\"" +
                 square + "right:0;bottom:0\"></body></html>"},
            {"caf\xC3\xA9.htm", ReadingPage("utf-8", "caf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve",
                                            "caf\\u00e9 \\u20ac na\\u00efve", cafeRead)},
            {"\xC3\x9C"
             "ber uns.htm",
             // An older single-byte page: hidden, it is read one character per byte.
             ReadingPage("windows-1252",
                         "\xDC"
                         "ber uns",
                         "\\u00dcber uns", uberRead)},
            {"\xE2\x82\xAC.png", Png(euroPicture)},
            {"caf\xE9.gif", Gif(latinPicture)},
        };
        FakeBuildWindow window;
        for (const auto& [name, bytes] : files) {
            Write(content + name, bytes);
            window.files.push_back({name});
        }
        window.template_ = "default.tpl";
        window.path = content;
        window.homepage = "index.htm";
        window.outfolder = out;
        window.outfile = "guide";
        window.title_ = kTitle;
        window.norightclick_ = mode & 1;
        window.encrypt_ = (mode >> 1) & 1;
        ModMain::ProjectFolder = window.path;
        testsupport::ScriptedDesktop desktop;
        const ModMain::BuildResult result = ModMain::BuildEbook(window, WD_BIN_DIR);
        EXPECT_TRUE(result.built) << (desktop.msgBoxes.empty() ? "" : desktop.msgBoxes.back().text);
        std::filesystem::remove_all(content); // Qt cannot spell the Latin-1 name
        return result.outputPath;
    }
};

TEST_F(NamedEbook, EveryNameIsReachedAndHiddenPagesReadAsWrittenInEveryMode) {
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string path = BuildNamed(mode);
        ASSERT_NE(path.find("/T\xC3\xA9l\xC3\xA9"
                            "chargements/guide.exe"),
                  std::string::npos)
            << path;
        QProcess& process = Start(path);
        // The caption is the title as written, found by its UTF-8 name.
        std::optional<XWindow> found;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto windows = testsupport::ProgramWindows(
                    process.processId(), QString::fromUtf8("^") + QString::fromUtf8(kTitle) + "$", 51);
                if (!windows.empty())
                    found = windows.front();
                return found.has_value();
            },
            60000))
            << "waited 60 s for a window titled with the Cyrillic and Japanese title";
        const QRect browser = found->geometry.adjusted(4, 60, -4, -27);
        const auto quarter = [&](int column, int row) {
            return QPoint(browser.left() + browser.width() * (1 + 2 * column) / 4,
                          browser.top() + browser.height() * (1 + 2 * row) / 4);
        };
        const std::vector<QPoint> whole = {quarter(0, 0), quarter(1, 0), quarter(0, 1), quarter(1, 1)};
        const QString shot = QString("names-mode%1").arg(mode);
        EXPECT_TRUE(WaitForColour({quarter(0, 0)}, cafeLink, shot + "-home")) << "the home page";
        EXPECT_TRUE(WaitForColour({quarter(0, 1)}, euroPicture, shot + "-euro")) << "\xE2\x82\xAC.png";
        EXPECT_TRUE(WaitForColour({quarter(1, 1)}, latinPicture, shot + "-latin")) << "caf\\xE9.gif";
        Click(quarter(0, 0));
        EXPECT_TRUE(WaitForColour(whole, cafeRead, shot + "-cafe")) << "caf\xC3\xA9.htm read as written";
        Click(quarter(0, 0));
        EXPECT_TRUE(WaitForColour({quarter(1, 0)}, uberLink, shot + "-back")) << "back home";
        Click(quarter(1, 0));
        EXPECT_TRUE(WaitForColour(whole, uberRead, shot + "-uber")) << "\xC3\x9C"
                                                                       "ber uns.htm read as written";
        process.kill();
        process.waitForFinished(10000);
        QFile::remove(QFile::decodeName(QByteArray::fromStdString(path)));
    }
}

} // namespace

namespace {

// The label's access key only moves the focus to Ok: with a wrong password typed, Alt+P, Tab and
// Space press Cancel and the program ends. Had Alt+P pressed Ok, the wrong-password box would hold
// the program open.
TEST_F(EbookProcess, AltPMovesTheFocusToOkWithoutPressingIt) {
    QProcess& process =
        Start(Build("stylist.tpl", 0, true, "index.htm", {}, [](FakeBuildWindow& w) { w.exitMsg = false; }));
    const XWindow prompt = WaitForWindow(process, "Password Required");
    RunTool("xdotool", {"windowfocus", "--sync", prompt.id, "type", "--delay", "30", "tulip7"});
    Key(prompt.id, {"alt+p"});
    Key(prompt.id, {"Tab", "space"});
    bool refused = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            refused = refused || FindWindow(process.processId(), "Wrong Password").has_value();
            return process.waitForFinished(100);
        },
        30000))
        << "Cancel was not pressed: the program still runs";
    EXPECT_FALSE(refused) << "Alt+P pressed Ok";
}

// Renamed as Linux users name programs, with the upper-case name the builder accepts, and started
// through a symbolic link from another folder: the e-book still finds its settings and pages.
TEST_F(EbookProcess, RenamedOrLinkedEbookOpensWithItsPromptTitleAndHomePage) {
    const QString built = QString::fromStdString(Build("stylist.tpl", 0, true));
    const QString elsewhere = root.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const struct {
        const char* what;
        QString file;  // the e-book's name on disk
        QString start; // what is started
    } cases[] = {
        {"no extension", root.filePath("out/harbour-lights"), root.filePath("out/harbour-lights")},
        {"upper case", root.filePath("out/GUIDE.EXE"), root.filePath("out/GUIDE.EXE")},
        {"symbolic link", built, elsewhere + "/book-link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file != built)
            ASSERT_TRUE(QFile::rename(built, c.file));
        if (c.start != c.file)
            ASSERT_TRUE(QFile::link(c.file, c.start));
        QProcess& process =
            ebooks.Start(c.start.toStdString(), [&](QProcess& p) { p.setWorkingDirectory(elsewhere); });
        GiveThePassword(WaitForWindow(process, "Password Required"));
        const XWindow window = WaitForWindow(process, "Harbour Lights");
        EXPECT_TRUE(WaitForColour(BrowserProbes(window.geometry), kHomeColour, "renamed"));
        process.kill();
        process.waitForFinished(10000);
        if (c.start != c.file)
            QFile::remove(c.start);
        if (c.file != built)
            ASSERT_TRUE(QFile::rename(c.file, built));
    }
}

TEST_F(EbookProcess, TemplatePreviewShowsThePlainMissingPageText) {
    QProcess& process = Start(WD_TEMPLATE_DIR "/default.tpl");
    const XWindow window = WaitForWindow(process, "My Ebook");
    QString text;
    EXPECT_TRUE(WaitUntil([&] { return (text = CopiedPageText(window)).contains("index.htm"); }, 60000))
        << "the page shows: " << text.toStdString();
    EXPECT_EQ(text, "This e-book holds no page named \"index.htm\".");
}

// Addresses without a scheme reach the desktop's opener as web addresses; one that looks like an
// option never reaches it as an option.
TEST_F(EbookProcess, AddressesReachTheDesktopOpenerWithAScheme) {
    const struct {
        const char* opening;
        const char* closing; // nullptr: none; else the program is ended by its Exit button
        const char* awaited; // what the opener gets last
    } cases[] = {
        {"www.example.com/hello", nullptr, "http://www.example.com/hello"},
        {"--help", "example.com", "http://example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening);
        QFile::remove(root.filePath("opener.log"));
        QProcess& process =
            StartWithOpener(Build("stylist.tpl", 0, false, "index.htm", {}, [&](FakeBuildWindow& w) {
                w.loadUrl = true;
                w.loadUrlText = c.opening;
                w.exitMsg = false;
                w.exitUrl = c.closing != nullptr;
                w.exitUrlText = c.closing ? c.closing : "";
            }));
        const XWindow window = WaitForWindow(process, "Harbour Lights");
        if (c.closing) {
            // Exit, the last strip button: the closing address goes to the opener, then the program ends.
            RunTool("xdotool", {"mousemove", QString::number(window.geometry.left() + 476),
                                QString::number(window.geometry.top() + 24), "click", "1"});
            EXPECT_TRUE(process.waitForFinished(30000));
        }
        EXPECT_TRUE(WaitUntil([&] { return OpenerLog().contains(c.awaited); }, 30000))
            << "the opener got: " << OpenerLog().join(' ').toStdString();
        for (const QString& argument : OpenerLog())
            EXPECT_TRUE(argument.startsWith("http://")) << argument.toStdString();
        process.kill();
        process.waitForFinished(10000);
        QFile::remove(root.filePath("out/guide.exe"));
    }
}

// Links with a target and window.open(): the e-book's own pages show in its own browser, a web
// address goes to the desktop's browser.
TEST_F(EbookProcess, NewWindowLinksShowOwnPagesHereAndWebPagesOnTheDesktop) {
    const std::string full = "display:block;position:fixed;left:0;top:0;right:0;bottom:0";
    const struct {
        const char* home;
        QColor colour;
    } cases[] = {
        {"blank.htm", kPictureColour},
        {"opener.htm", kNotesColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        QProcess& process = StartWithOpener(
            Build("stylist.tpl", 0, false, c.home,
                  {{"blank.htm", "<html><body style='margin:0;background:#b4327a'><a target='_blank' "
                                 "href='page2.htm' style='" +
                                     full + "'></a></body></html>"},
                   {"opener.htm", "<html><body style='margin:0;height:100vh;background:#b4327a' "
                                  "onclick=\"window.open('https://quill.example/from-page');"
                                  "window.open('NOTES.HTM')\"></body></html>"}},
                  [](FakeBuildWindow& w) { w.exitMsg = false; }));
        const XWindow window = WaitForWindow(process, "Harbour Lights");
        const auto probes = BrowserProbes(window.geometry);
        ASSERT_TRUE(WaitForColour(probes, kHomeColour, "new-window-home"));
        RunTool("xdotool", {"mousemove", QString::number(probes[0].x()), QString::number(probes[0].y())});
        RunTool("xdotool", {"click", "1"});
        EXPECT_TRUE(WaitForColour(probes, c.colour, "new-window-shown"));
        if (c.colour == kNotesColour) {
            EXPECT_TRUE(
                WaitUntil([&] { return OpenerLog().contains("https://quill.example/from-page"); }, 30000))
                << "the opener got: " << OpenerLog().join(' ').toStdString();
        }
        process.kill();
        process.waitForFinished(10000);
        QFile::remove(root.filePath("out/guide.exe"));
    }
}

// The opening message shows before the e-book window, centred on the screen.
TEST_F(EbookProcess, OpeningMessageBoxIsCentredOnTheScreen) {
    QProcess& process = Start(Build("stylist.tpl", 0, false, "index.htm", {}, [](FakeBuildWindow& w) {
        w.loadMsg = true;
        w.loadMsgText = "Welcome aboard";
        w.exitMsg = false;
    }));
    const XWindow box = WaitForWindow(process, "Pagewright");
    const QString screen = RunTool("xdotool", {"getdisplaygeometry"}).trimmed();
    const QStringList size = screen.split(' ');
    ASSERT_EQ(size.size(), 2) << screen.toStdString();
    // No window manager draws a frame here: the box itself stands centred.
    const QPoint offset = (box.geometry.topLeft() + box.geometry.bottomRight()) -
                          QPoint(size[0].toInt() - 1, size[1].toInt() - 1);
    EXPECT_TRUE(std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2)
        << "box at " << box.geometry.x() << "," << box.geometry.y() << " size " << box.geometry.width() << "x"
        << box.geometry.height();
}

// After a wrong password and its message box, closed by Enter, Space or the mouse, the typed text is
// selected in the password box with the focus there: what the reader types next replaces it, so the
// right password opens the e-book.
TEST_F(EbookProcess, AfterAWrongPasswordTypingReplacesTheText) {
    // A real window manager, for what only a desktop does: giving the focus back to the prompt when a
    // message box closes.
    testsupport::WindowManager desktop("openbox");
    ASSERT_TRUE(desktop.Ready()) << desktop.WhyNotReady().toStdString();
    const std::string book =
        Build("stylist.tpl", 0, true, "index.htm", {}, [](FakeBuildWindow& w) { w.exitMsg = false; });
    // One call: the server takes the move before the click. (Waiting for the move would wait for
    // ever when the pointer stands there already.)
    auto click = [](QPoint at) {
        RunTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    };
    auto okOf = [](const XWindow& prompt) { return prompt.geometry.topLeft() + QPoint(32 + 44, 48 + 12); };
    for (const char* way : {"Return", "space", "mouse"}) {
        SCOPED_TRACE(way);
        QProcess& process = Start(book);
        const XWindow prompt = WaitForWindow(process, "Password Required");
        // The window manager gives the new prompt the focus; the reader types at once.
        EXPECT_TRUE(
            WaitUntil([&] { return RunTool("xdotool", {"getactivewindow"}).trimmed() == prompt.id; }, 30000))
            << "the prompt never became the active window";
        RunTool("xdotool", {"type", "--delay", "30", "tulip7"});
        click(okOf(prompt));
        const XWindow box = WaitForWindow(process, "Wrong Password");
        EXPECT_TRUE(
            WaitUntil([&] { return RunTool("xdotool", {"getactivewindow"}).trimmed() == box.id; }, 30000))
            << "the message box never became the active window";
        if (std::string(way) == "mouse")
            click(box.geometry.bottomRight() - QPoint(11 + 40, 11 + 12)); // its OK button
        else
            RunTool("xdotool", {"key", way});
        EXPECT_TRUE(WaitUntil([&] { return !FindWindow(process.processId(), "Wrong Password"); }, 30000))
            << "the message box stayed open";
        RunTool("xdotool", {"type", "--delay", "30", "Tulip7"});
        click(okOf(prompt));
        bool opened = false;
        EXPECT_TRUE(WaitUntil(
            [&] {
                opened = FindWindow(process.processId(), "Harbour Lights").has_value();
                return opened || FindWindow(process.processId(), "Wrong Password").has_value();
            },
            60000))
            << "neither the e-book nor the message box showed";
        EXPECT_TRUE(opened) << "the second password was refused: it did not replace the first";
        process.kill();
        process.waitForFinished(10000);
    }
}

// The reader prints a long page to a PDF file with the Print button and presses Exit while it is being
// written: the program ends only once the file is whole, every sheet and its text in it.
TEST_F(EbookProcess, ExitDuringAPrintEndsOnceThePdfFileIsWhole) {
    // The window is active, so the Print button's Ctrl+P reaches the browser.
    testsupport::WindowManager desktop("openbox");
    ASSERT_TRUE(desktop.Ready()) << desktop.WhyNotReady().toStdString();
    constexpr int kSheets = 300; // a few seconds of printing, well past the click on Exit
    std::string page =
        "<html><head><title>Long</title><style>body{background:" + kHomeColour.name().toStdString() +
        "} section{break-after:page}</style></head><body>";
    for (int sheet = 1; sheet <= kSheets; ++sheet)
        page += "<section><h1>Chapter " + std::to_string(sheet) +
                "</h1><p>The keeper wrote the evening's weather into the log.</p></section>";
    page += "</body></html>";
    const std::string book = Build("stylist.tpl", 0, false, "long.htm", {{"long.htm", page}},
                                   [](FakeBuildWindow& w) { w.exitMsg = false; });
    // The print dialog offers $HOME/print.pdf on a desktop without printers.
    const QString home = root.filePath("home");
    QDir().mkpath(home);
    QProcess& process = ebooks.Start(book, [&](QProcess& p) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        p.setProcessEnvironment(environment);
        p.setWorkingDirectory(home);
    });
    const XWindow window = WaitForWindow(process, "Harbour Lights");
    const auto probes = BrowserProbes(window.geometry);
    // In the page's margin: text covers the middle, a scroll bar the right edge.
    ASSERT_TRUE(WaitForColour({probes[1], probes[3]}, kHomeColour, "print-long-page"));
    const QPoint strip = window.geometry.topLeft() + QPoint(28, 24);
    Click(strip + QPoint(336, 0)); // cmdPrint
    const XWindow dialog = WaitForWindow(process, "Print");
    Key(dialog.id, {"Return"});
    ASSERT_TRUE(WaitUntil([&] { return !FindWindow(process.processId(), "Print"); }, 30000));
    const QString file = home + "/print.pdf";
    ASSERT_FALSE(QFile::exists(file) && testsupport::PdfEndsWhole(file))
        << "the print was over before Exit was pressed";
    Click(strip + QPoint(448, 0)); // cmdExit
    ASSERT_TRUE(process.waitForFinished(180000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(testsupport::PdfEndsWhole(file));
    EXPECT_EQ(testsupport::PdfInfo(file, "Pages"), QString::number(kSheets));
    EXPECT_TRUE(testsupport::PdfText(file).contains(QString("Chapter %1").arg(kSheets)));
}

} // namespace
