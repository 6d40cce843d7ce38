// E-books built by the real build from the fixture book with every strip template and every
// protection mode, started as programs on the display and watched from the outside: the window
// title, the colours of a screenshot, the password prompt.
#include "build_engine.h"
#include "ebook_process.h"
#include "fake_build_window.h"
#include "modmain.h"
#include "scripted_desktop.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QColor kHomeColour(0xb4, 0x32, 0x7a);
const QColor kPictureColour(0x2a, 0x9a, 0x4e);
const QColor kNotesColour(0xe0, 0xa0, 0x10);

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}

using testsupport::RunTool;
using testsupport::XWindow;

// The started program's visible window whose title is exactly `title`.
std::optional<XWindow> FindWindow(qint64 pid, const QString& title) {
    const auto windows = testsupport::ProgramWindows(pid, "^" + QRegularExpression::escape(title) + "$", 51);
    if (windows.empty())
        return std::nullopt;
    return windows.front();
}

// The whole screen, taken by the desktop's own tool.
QImage Screenshot(const QString& file) {
    RunTool("import", {"-window", "root", file});
    return QImage(file);
}

bool PixelIs(const QImage& image, QPoint at, QColor colour) {
    if (!image.valid(at))
        return false;
    const QColor seen = image.pixelColor(at);
    return std::abs(seen.red() - colour.red()) <= 6 && std::abs(seen.green() - colour.green()) <= 6 &&
           std::abs(seen.blue() - colour.blue()) <= 6;
}

// Points inside the browser of a strip window placed at `window`: below the strip, above the status bar.
std::vector<QPoint> BrowserProbes(QRect window) {
    const int top = window.top() + 60, bottom = window.bottom() - 27;
    return {{window.center().x(), (top + bottom) / 2},
            {window.left() + 4, top + 2},
            {window.right() - 4, bottom - 2},
            {window.left() + 4, bottom - 2}};
}

class EbookProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // Builds guide.exe from a copy of the fixture book, then removes the copy: whatever shows can only
    // come from the e-book's own file.
    std::string Build(const std::string& templateName, int mode, bool password = false,
                      const std::string& homepage = "index.htm") {
        const QString content = root.filePath("content");
        QDir().mkpath(content);
        QDir().mkpath(root.filePath("out"));
        FakeBuildWindow window;
        for (const char* name : {"NOTES.HTM", "index.htm", "page2.htm", "pic.png"}) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(WD_FIXTURES_DIR "/book/") + name, content + "/" + name));
            window.files.push_back({name});
        }
        window.template_ = templateName;
        window.path = content.toStdString() + "/";
        window.homepage = homepage;
        window.outfolder = root.filePath("out").toStdString() + "/";
        window.outfile = "guide";
        window.title_ = "Harbour Lights";
        window.author_ = "Ada Quill";
        window.ebookid_ = "EBN-77";
        window.norightclick_ = mode & 1;
        window.encrypt_ = (mode >> 1) & 1;
        window.passprotect_ = password;
        window.password_ = "Tulip7";
        window.exitMsg = true; // a closing message would hold the program open, so it shows if it ran
        window.exitMsgText = "Goodbye";
        ModMain::ProjectFolder = window.path;
        testsupport::ScriptedDesktop desktop; // "test it?" is answered No
        const ModMain::BuildResult result = ModMain::BuildEbook(window, WD_BIN_DIR);
        EXPECT_TRUE(result.built) << (desktop.msgBoxes.empty() ? "" : desktop.msgBoxes.back().text);
        EXPECT_TRUE(QDir(content).removeRecursively());
        return result.outputPath;
    }

    QProcess& Start(const std::string& path) { return ebooks.Start(path); }

    XWindow WaitForWindow(const QProcess& process, const QString& title) {
        std::optional<XWindow> window;
        EXPECT_TRUE(
            WaitUntil([&] { return (window = FindWindow(process.processId(), title)).has_value(); }, 60000))
            << "no window titled " << title.toStdString();
        return window.value_or(XWindow{});
    }

    // Waits until every probe shows `colour`; keeps the screenshot as `name` when WD_VIEWER_SHOTS names a
    // folder.
    bool WaitForColour(const std::vector<QPoint>& probes, QColor colour, const QString& name) {
        QImage shot;
        const bool seen = WaitUntil(
            [&] {
                shot = Screenshot(root.filePath("shot.png"));
                return std::all_of(probes.begin(), probes.end(),
                                   [&](QPoint p) { return PixelIs(shot, p, colour); });
            },
            60000);
        if (const QByteArray folder = qgetenv("WD_VIEWER_SHOTS"); !folder.isEmpty())
            shot.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
        return seen;
    }

    void Key(const QString& window, const QStringList& keys) {
        RunTool("xdotool",
                QStringList{"windowfocus", "--sync", window} + QStringList{"key", "--clearmodifiers"} + keys);
    }

    QTemporaryDir root;
    testsupport::StartedEbooks ebooks;
};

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

TEST_F(EbookProcess, UpperCaseHomePageIsStoredAsReadAndShows) {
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
    RunTool("xdotool", {"windowfocus", "--sync", prompt.id, "type", "--delay", "30", "Tulip7"});
    // The label's access key moves to Ok; the space bar presses it.
    Key(prompt.id, {"alt+p", "space"});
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

    void Click(QPoint at) {
        RunTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
        RunTool("xdotool", {"click", "1"});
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
