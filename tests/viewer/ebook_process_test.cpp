// E-books built by the real build from the fixture book with every strip template and every
// protection mode, started as programs on the display and watched from the outside: the window
// title, the colours of a screenshot, the password prompt.
#include "build_engine.h"
#include "ebook_process.h"
#include "fake_build_window.h"
#include "modmain.h"
#include "scripted_desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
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

} // namespace
