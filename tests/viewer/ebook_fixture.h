#pragma once
// E-books built by the real build from the fixture book and started as programs on the display,
// watched from the outside with the desktop's own tools: the window title, the colours of a
// screenshot, the password prompt, what the desktop opener was asked to open.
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
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ebooktest {

inline const QColor kHomeColour(0xb4, 0x32, 0x7a);
inline const QColor kPictureColour(0x2a, 0x9a, 0x4e);
inline const QColor kNotesColour(0xe0, 0xa0, 0x10);

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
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
inline std::optional<XWindow> FindWindow(qint64 pid, const QString& title) {
    const auto windows = testsupport::ProgramWindows(pid, "^" + QRegularExpression::escape(title) + "$", 51);
    if (windows.empty())
        return std::nullopt;
    return windows.front();
}

// The whole screen, taken by the desktop's own tool.
inline QImage Screenshot(const QString& file) {
    RunTool("import", {"-window", "root", file});
    return QImage(file);
}

inline bool PixelIs(const QImage& image, QPoint at, QColor colour) {
    if (!image.valid(at))
        return false;
    const QColor seen = image.pixelColor(at);
    return std::abs(seen.red() - colour.red()) <= 6 && std::abs(seen.green() - colour.green()) <= 6 &&
           std::abs(seen.blue() - colour.blue()) <= 6;
}

// Points inside the browser of a strip window placed at `window`: below the strip, above the status bar.
inline std::vector<QPoint> BrowserProbes(QRect window) {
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
    // `pages` are further content files (name, text); `adjust` changes the build's fields.
    std::string Build(const std::string& templateName, int mode, bool password = false,
                      const std::string& homepage = "index.htm",
                      const std::vector<std::pair<std::string, std::string>>& pages = {},
                      const std::function<void(FakeBuildWindow&)>& adjust = {}) {
        const QString content = root.filePath("content");
        QDir().mkpath(content);
        QDir().mkpath(root.filePath("out"));
        FakeBuildWindow window;
        for (const char* name : {"NOTES.HTM", "index.htm", "page2.htm", "pic.png"}) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(WD_FIXTURES_DIR "/book/") + name, content + "/" + name));
            window.files.push_back({name});
        }
        for (const auto& [name, text] : pages) {
            QFile file(content + "/" + QString::fromStdString(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.data(), static_cast<qint64>(text.size()));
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
        if (adjust)
            adjust(window);
        ModMain::ProjectFolder = window.path;
        testsupport::ScriptedDesktop desktop; // "test it?" is answered No
        const ModMain::BuildResult result = ModMain::BuildEbook(window, WD_BIN_DIR);
        EXPECT_TRUE(result.built) << (desktop.msgBoxes.empty() ? "" : desktop.msgBoxes.back().text);
        EXPECT_TRUE(QDir(content).removeRecursively());
        return result.outputPath;
    }

    QProcess& Start(const std::string& path) { return ebooks.Start(path); }

    // Started with a stand-in desktop opener first on the PATH; it writes each argument it gets
    // on a line of OpenerLog().
    QProcess& StartWithOpener(const std::string& path) {
        const QString bin = root.filePath("opener-bin");
        QDir().mkpath(bin);
        QFile opener(bin + "/xdg-open");
        EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n")
                         .arg(root.filePath("opener.log"))
                         .toUtf8());
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return ebooks.Start(path, [&](QProcess& process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("PATH", bin + ":" + environment.value("PATH"));
            process.setProcessEnvironment(environment);
        });
    }
    QStringList OpenerLog() {
        QFile log(root.filePath("opener.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // What the page shows as text: everything selected in the e-book's browser and copied.
    QString CopiedPageText(const XWindow& window) {
        const QPoint middle = BrowserProbes(window.geometry)[0];
        RunTool("xdotool", {"mousemove", QString::number(middle.x()), QString::number(middle.y())});
        RunTool("xdotool", {"click", "1"});
        Key(window.id, {"ctrl+a", "ctrl+c"});
        return RunTool("xclip", {"-o", "-selection", "clipboard"}).trimmed();
    }

    // The right password typed and Ok pressed by the keyboard.
    void GiveThePassword(const XWindow& prompt) {
        RunTool("xdotool", {"windowfocus", "--sync", prompt.id, "type", "--delay", "30", "Tulip7"});
        Key(prompt.id, {"Tab", "space"});
    }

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

    void Click(QPoint at) {
        RunTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
        RunTool("xdotool", {"click", "1"});
    }

    void Key(const QString& window, const QStringList& keys) {
        RunTool("xdotool",
                QStringList{"windowfocus", "--sync", window} + QStringList{"key", "--clearmodifiers"} + keys);
    }

    QTemporaryDir root;
    testsupport::StartedEbooks ebooks;
};

} // namespace ebooktest
