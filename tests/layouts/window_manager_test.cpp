// E-books started as programs under real window managers, each on a display of its own, watched and
// driven from the outside as a reader would: the active window, the keys typed, the places of the
// windows with their frames, and a screenshot's pixels.
#include "built_book.h"
#include "ebook_process.h"
#include "layout_test_support.h"
#include "window_manager.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using layouttest::Keep;
using layouttest::PixelIs;
using layouttest::WaitUntil;
using testsupport::ActiveWindow;
using testsupport::RunTool;
using testsupport::WindowManager;
using testsupport::XWindow;

const QColor kTop(0x8f, 0x1f, 0x6a);
const QColor kBelow(0x1f, 0x6a, 0x8f);
const QColor kPanel(0x20, 0xc0, 0x40);

// A home page two screens tall: its top half one colour, the rest another, so a key that scrolls it
// shows; no scroll bar, so that the page reaches every edge.
std::string TallPage() {
    return "<html><head><title>Home</title>"
           "<style>html,body{margin:0}div{height:100vh}::-webkit-scrollbar{width:0}</style></head>"
           "<body><div style='background:" +
           kTop.name().toStdString() + "'></div><div style='background:" + kBelow.name().toStdString() +
           "'></div></body></html>";
}

QImage Screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// A panel along the screen's bottom edge, as desktops have them: a dock window that keeps its strip of
// the screen from ordinary windows.
class BottomPanel {
public:
    explicit BottomPanel(QRect screen) {
        constexpr int kHeight = 40;
        panel_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        panel_.setAttribute(Qt::WA_ShowWithoutActivating);
        QPalette palette = panel_.palette();
        palette.setColor(QPalette::Window, kPanel);
        panel_.setPalette(palette);
        panel_.setAutoFillBackground(true);
        panel_.setGeometry(0, screen.height() - kHeight, screen.width(), kHeight);
        const QString id = QString::number(panel_.winId());
        RunTool("xprop", {"-id", id, "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set", "_NET_WM_WINDOW_TYPE",
                          "_NET_WM_WINDOW_TYPE_DOCK"});
        RunTool("xprop", {"-id", id, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL",
                          QString("0,0,0,%1,0,0,0,0,0,0,0,%2").arg(kHeight).arg(screen.width() - 1)});
        panel_.show();
    }
    ::testing::AssertionResult Shown() {
        QImage shot;
        auto result = WaitUntil(
            "the panel to show",
            [&] {
                shot = Screenshot();
                return PixelIs(shot, shot.width() / 2, shot.height() - 2, kPanel);
            },
            30000);
        if (!result)
            result
                << "; the screen's bottom shows "
                << shot.pixelColor(shot.width() / 2, shot.height() - 2).name().toStdString()
                << "; the panel: "
                << RunTool("xwininfo", {"-id", QString::number(panel_.winId())}).simplified().toStdString();
        return result;
    }

private:
    QWidget panel_;
};

class UnderWindowManager : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "layout_window_manager_tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }

    void SetUp() override {
        wm_ = std::make_unique<WindowManager>(QString::fromStdString(GetParam()));
        ASSERT_TRUE(wm_->Ready()) << wm_->WhyNotReady().toStdString();
        screen_ = testsupport::ScreenPlace();
        // Where the window manager draws no panel of its own, a dock stands for one.
        if (!wm_->HasTaskBar()) {
            panel_ = std::make_unique<BottomPanel>(screen_);
            ASSERT_TRUE(panel_->Shown());
        }
    }

    // Waits for the visible window of `process` titled exactly `title`.
    static ::testing::AssertionResult Shown(const QProcess& process, const QString& title, XWindow& window) {
        std::vector<XWindow> windows;
        auto result = WaitUntil("a window titled " + title.toStdString(), [&] {
            windows = testsupport::ProgramWindows(process.processId(),
                                                  "^" + QRegularExpression::escape(title) + "$", 51);
            return !windows.empty();
        });
        if (!windows.empty())
            window = windows.front();
        return result;
    }

    ::testing::AssertionResult BecomesActive(const XWindow& window, const std::string& what) {
        return WaitUntil(
            what + " to be the active window", [&] { return ActiveWindow() == window.id; }, 30000);
    }

    // Whether the screen shows `colour` at every probe.
    ::testing::AssertionResult Shows(QColor colour, const std::vector<QPoint>& probes,
                                     const QString& shotName, int timeoutMs = 30000) {
        QImage shot;
        auto result = WaitUntil(
            "the page's colour at every probe",
            [&] {
                shot = Screenshot();
                return std::all_of(probes.begin(), probes.end(),
                                   [&](QPoint p) { return PixelIs(shot, p.x(), p.y(), colour); });
            },
            timeoutMs);
        Keep(shot, QString::fromStdString(GetParam()) + "_" + shotName);
        return result;
    }
    // The screen's corners, the middle of its bottom edge and its centre.
    std::vector<QPoint> Everywhere() const {
        const int right = screen_.width() - 1, bottom = screen_.height() - 1;
        return {{0, 0},          {right, 0},          {0, bottom},
                {right, bottom}, {right / 2, bottom}, {right / 2, bottom / 2}};
    }
    // The lower half of the screen.
    std::vector<QPoint> LowerHalf() const {
        const int right = screen_.width() - 1, bottom = screen_.height() - 1;
        return {{right / 2, bottom / 2}, {0, bottom}, {right, bottom}};
    }

    // The window's frame, as the window manager drew it, stands centred on `over` to the pixel, once
    // the window has been placed again within its frame.
    static ::testing::AssertionResult CentredOn(const XWindow& window, QRect over) {
        QRect frame;
        QPoint off;
        const auto centred = WaitUntil(
            "the frame to stand centred",
            [&] {
                frame = testsupport::FramePlace(window.id);
                off = (frame.topLeft() + frame.bottomRight()) - (over.topLeft() + over.bottomRight());
                return std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2; // twice the offset: 1 px either way
            },
            5000);
        if (centred)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "frame at " << frame.x() << "," << frame.y() << " size " << frame.width() << "x"
               << frame.height() << " is " << off.x() / 2.0 << "," << off.y() / 2.0 << " px off the centre";
    }

    // The window carries the state that task bars honour.
    static ::testing::AssertionResult OutOfTheTaskBar(const XWindow& window) {
        const QStringList states = testsupport::WindowStates(window.id);
        if (states.contains("_NET_WM_STATE_SKIP_TASKBAR"))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "states: " << states.join(' ').toStdString();
    }

    // Opens a dialog with `keys`, closes it with Escape, and waits for `main` to be active again.
    void OpenAndClose(QProcess& process, const XWindow& main, const QString& keys, const QString& title) {
        SCOPED_TRACE(title.toStdString());
        Key(keys);
        XWindow dialog;
        ASSERT_TRUE(Shown(process, title, dialog));
        EXPECT_TRUE(BecomesActive(dialog, "the dialog"));
        Key("Escape");
        EXPECT_TRUE(WaitUntil("the dialog to close", [&] {
            return testsupport::ProgramWindows(process.processId(), "^" + title + "$", 51).empty();
        }));
        EXPECT_TRUE(BecomesActive(main, "the e-book window after the dialog"));
    }

    void Key(const QString& keys) { RunTool("xdotool", {"key", "--clearmodifiers", keys}); }

    // Alt+F4 ends the e-book; where it does not, says which windows it still shows and which is active.
    ::testing::AssertionResult EndsOnAltF4(QProcess& process) {
        Key("alt+F4");
        auto result = WaitUntil(
            "the e-book to end on Alt+F4", [&] { return process.state() == QProcess::NotRunning; }, 30000);
        if (!result) {
            result << "; the active window: " << ActiveWindow().toStdString() << "; the e-book shows:";
            for (const XWindow& window : testsupport::ProgramWindows(process.processId(), ".*", 1))
                result << " " << window.id.toStdString() << " ("
                       << RunTool("xprop", {"-id", window.id, "WM_NAME"}).trimmed().toStdString() << ")";
        }
        return result;
    }

    std::unique_ptr<WindowManager> wm_;
    std::unique_ptr<BottomPanel> panel_;
    QRect screen_;
    QTemporaryDir root_;
    testsupport::StartedEbooks ebooks_;
};

// The full-screen window is active from the start and above every panel: the keys a reader presses
// first reach it, and Alt+F4 closes it.
TEST_P(UnderWindowManager, WendrilStartsActiveOverTheWholeScreen) {
    QProcess& process =
        ebooks_.Start(testsupport::BuildBook(root_.path(), "wendril.tpl", {{"index.htm", TallPage()}}));
    XWindow window;
    ASSERT_TRUE(Shown(process, "Harbour Lights", window));
    EXPECT_TRUE(BecomesActive(window, "the e-book window"));
    const QStringList states = testsupport::WindowStates(window.id);
    EXPECT_TRUE(states.contains("_NET_WM_STATE_FULLSCREEN")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << states.join(' ').toStdString();
    EXPECT_TRUE(Shows(kTop, Everywhere(), "wendril_start", 120000));

    Key("Next");
    EXPECT_TRUE(Shows(kBelow, LowerHalf(), "wendril_page_down")) << "Page Down did not scroll the page";
    EXPECT_TRUE(EndsOnAltF4(process));
}

// Every dialog gives the keyboard back to the full-screen window when it closes: the prompt and the
// opening message before it shows, then Find, Print and the information box. The prompt and the
// boxes stand centred, frame included, and the prompt stays out of the task bar.
TEST_P(UnderWindowManager, WendrilHasTheKeysAgainAfterEveryDialog) {
    QProcess& process = ebooks_.Start(testsupport::BuildBook(
        root_.path(), "wendril.tpl", {{"index.htm", TallPage()}}, [](FakeBuildWindow& w) {
            w.passprotect_ = true;
            w.password_ = "Tulip7";
            w.loadMsg = true;
            w.loadMsgText = "Welcome aboard";
        }));
    const QRect workArea = testsupport::WorkArea().value_or(screen_);
    XWindow prompt;
    ASSERT_TRUE(Shown(process, "Password Required", prompt));
    EXPECT_TRUE(BecomesActive(prompt, "the password prompt"));
    EXPECT_TRUE(OutOfTheTaskBar(prompt)) << "the password prompt";
    EXPECT_TRUE(CentredOn(prompt, workArea)) << "the password prompt";
    // Ok by the keyboard: Tab moves to it, Enter presses it.
    RunTool("xdotool", {"type", "--delay", "30", "Tulip7"});
    Key("Tab");
    Key("Return");

    XWindow message;
    ASSERT_TRUE(Shown(process, "Pagewright", message)) << "Enter on the focused Ok did not press it";
    EXPECT_TRUE(BecomesActive(message, "the opening message"));
    EXPECT_TRUE(CentredOn(message, workArea)) << "the opening message";
    Key("Return");

    XWindow main;
    ASSERT_TRUE(Shown(process, "Harbour Lights", main));
    EXPECT_TRUE(BecomesActive(main, "the e-book window after the opening message"));
    EXPECT_TRUE(Shows(kTop, Everywhere(), "dialogs_start", 120000));
    ASSERT_NO_FATAL_FAILURE(OpenAndClose(process, main, "ctrl+f", "Find"));
    ASSERT_NO_FATAL_FAILURE(OpenAndClose(process, main, "ctrl+p", "Print"));
    Key("Next");
    EXPECT_TRUE(Shows(kBelow, LowerHalf(), "dialogs_page_down")) << "Page Down did not scroll the page";

    // The toggle opens the panel; its "Ebook Info" shows the information box.
    const int toggleTop = static_cast<int>(std::lround((screen_.height() * 15.0 - 700) / 15));
    auto click = [](int x, int y) {
        RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"});
    };
    click(16, toggleTop + 8);
    click(27 + 8 + 48, toggleTop - 144 + 120 + 8);
    XWindow info;
    ASSERT_TRUE(Shown(process, "About This Ebook", info));
    EXPECT_TRUE(BecomesActive(info, "the information box"));
    EXPECT_TRUE(CentredOn(info, screen_)) << "the information box";
    EXPECT_TRUE(OutOfTheTaskBar(info)) << "the information box";
    Key("alt+F4");
    EXPECT_TRUE(BecomesActive(main, "the e-book window after the information box"));
    EXPECT_TRUE(EndsOnAltF4(process));
}

// The information box of a framed, maximised window stands centred on that window's frame.
TEST_P(UnderWindowManager, StripInformationBoxIsCentredOnItsWindow) {
    QProcess& process =
        ebooks_.Start(testsupport::BuildBook(root_.path(), "stylist.tpl", {{"index.htm", TallPage()}}));
    XWindow main;
    ASSERT_TRUE(Shown(process, "Harbour Lights", main));
    ASSERT_TRUE(BecomesActive(main, "the e-book window"));
    // Info, the eighth button of the strip: 855 x 735 twips at 5880 twips from the left.
    RunTool("xdotool", {"mousemove", QString::number(main.geometry.x() + 392 + 28),
                        QString::number(main.geometry.y() + 24), "click", "1"});
    XWindow info;
    ASSERT_TRUE(Shown(process, "About This Ebook", info));
    EXPECT_TRUE(CentredOn(info, testsupport::FramePlace(main.id)));
    EXPECT_TRUE(OutOfTheTaskBar(info));
    Key("alt+F4");
    EXPECT_TRUE(BecomesActive(main, "the e-book window after the information box"));
}

INSTANTIATE_TEST_SUITE_P(, UnderWindowManager, ::testing::ValuesIn(WindowManager::Names()),
                         [](const auto& test) { return test.param; });

} // namespace
