// E-books built with quorrel and wendril by the real build, started as programs on the display:
// their window title, their home page from their own resources, wendril over the whole screen.
#include "built_book.h"
#include "ebook_process.h"
#include "layout_test_support.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using layouttest::Keep;
using layouttest::PixelIs;
using layouttest::WaitUntil;

using testsupport::RunTool;

struct XWindow : testsupport::XWindow {
    QString name;
    QString state;
};

// The visible top-level window of the started program.
std::optional<XWindow> ShownWindow(qint64 pid) {
    const auto windows = testsupport::ProgramWindows(pid, ".", 100);
    if (windows.empty())
        return std::nullopt;
    const QString props = RunTool("xprop", {"-id", windows.front().id, "_NET_WM_NAME", "_NET_WM_STATE"});
    const auto name = QRegularExpression(R"re(_NET_WM_NAME\(UTF8_STRING\) = "(.*)")re").match(props);
    const auto state = QRegularExpression(R"(_NET_WM_STATE\(ATOM\) = (.*))").match(props);
    return XWindow{windows.front(), name.captured(1), state.captured(1)};
}

QImage Screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

class BuiltEbook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "layout_ebook_tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }

    // guide.exe from one page of `colour`, or the page `text`, with `templateFile`.
    std::string Build(const std::string& templateFile, const std::string& colour, std::string text = {}) {
        if (text.empty())
            text = "<html><head><title>Home</title></head><body style='background:" + colour +
                   "'></body></html>";
        return testsupport::BuildBook(root_.path(), templateFile, {{"index.htm", text}});
    }

    // Starts the e-book and waits for its window and its page's colour at `probe` (window coordinates).
    XWindow Start(const std::string& path) {
        const QProcess& process = ebooks_.Start(path);
        std::optional<XWindow> window;
        EXPECT_TRUE(WaitUntil(
            "the started e-book's window",
            [&] { return (window = ShownWindow(process.processId())).has_value(); }, 120000));
        return window.value_or(XWindow{});
    }

    static constexpr const char* kTitle = "Harbour Lights";
    QTemporaryDir root_;
    testsupport::StartedEbooks ebooks_;
};

TEST_F(BuiltEbook, QuorrelShowsItsHomePageUnderTheMenuBarTitledWithTheBook) {
    const QColor colour(0x1f, 0x8f, 0x3a);
    const XWindow shown = Start(Build("quorrel.tpl", colour.name().toStdString()));
    EXPECT_EQ(shown.name, kTitle);
    const QRect place = shown.geometry;
    // Across the browser: the middle, near the right edge, near the left edge and above the status bar.
    const QPoint probes[] = {place.center(),
                             {place.right() - 2, place.center().y()},
                             {place.left() + 1, place.center().y()},
                             {place.center().x(), place.bottom() - 30}};
    QImage shot;
    EXPECT_TRUE(WaitUntil(
        "the page's colour across the browser",
        [&] {
            shot = Screenshot();
            return std::all_of(std::begin(probes), std::end(probes),
                               [&](QPoint p) { return PixelIs(shot, p.x(), p.y(), colour); });
        },
        120000));
    Keep(shot, "quorrel");
    // The menu bar's top row is not the page.
    EXPECT_FALSE(PixelIs(shot, place.center().x(), place.top() + 3, colour));
}

TEST_F(BuiltEbook, WendrilCoversTheWholeScreenWithoutBorderAndItsToggleOpensThePanel) {
    const QColor colour(0x8f, 0x1f, 0x6a);
    const XWindow shown = Start(Build("wendril.tpl", colour.name().toStdString()));
    EXPECT_EQ(shown.name, kTitle);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(shown.geometry, screen);
    EXPECT_TRUE(shown.state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << shown.state.toStdString();

    const int right = screen.width() - 1, bottom = screen.height() - 1;
    const QPoint corners[] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}, screen.center()};
    QImage shot;
    EXPECT_TRUE(WaitUntil(
        "the page's colour in every corner of the screen",
        [&] {
            shot = Screenshot();
            return std::all_of(std::begin(corners), std::end(corners),
                               [&](QPoint p) { return PixelIs(shot, p.x(), p.y(), colour); });
        },
        120000));
    Keep(shot, "wendril_closed");

    // The toggle: 255 twips square at 120 from the left, its top 700 twips above the bottom edge.
    const int toggleTop = static_cast<int>(std::lround((screen.height() * 15.0 - 700) / 15));
    EXPECT_FALSE(PixelIs(shot, 8 + 8, toggleTop + 8, colour)) << "the toggle is drawn over the page";
    // The panel, when open, lies right of the toggle with its bottom level with the toggle's.
    const QPoint panelGround(27 + 3, toggleTop + 17 - 80);
    EXPECT_TRUE(PixelIs(shot, panelGround.x(), panelGround.y(), colour)) << "the panel starts closed";
    RunTool("xdotool", {"mousemove", QString::number(16), QString::number(toggleTop + 8), "click", "1"});
    EXPECT_TRUE(WaitUntil(
        "the panel to open after a click on the toggle",
        [&] {
            shot = Screenshot();
            return PixelIs(shot, panelGround.x(), panelGround.y(), Qt::white);
        },
        20000));
    Keep(shot, "wendril_open");
    EXPECT_TRUE(PixelIs(shot, 26, panelGround.y(), Qt::black) ||
                PixelIs(shot, 27, panelGround.y(), Qt::black))
        << "the panel's black border";
    EXPECT_TRUE(PixelIs(shot, 27 + 113 + 5, panelGround.y(), colour));
}

// The page's first column shows at the window's inner left edge: a page without margins keeps its
// mark there.
TEST_F(BuiltEbook, QuorrelAndWendrilShowThePageFromItsLeftEdge) {
    const QColor mark(0x10, 0x10, 0x10), ground(0xf0, 0xd0, 0x20);
    for (const char* templateFile : {"quorrel.tpl", "wendril.tpl"}) {
        SCOPED_TRACE(templateFile);
        const XWindow shown =
            Start(Build(templateFile, "",
                        "<html><head><title>Home</title><style>html,body{margin:0;height:100%;background:" +
                            ground.name().toStdString() +
                            "}</style></head><body><div style='width:3px;height:100%;background:" +
                            mark.name().toStdString() + "'></div></body></html>"));
        const int x = shown.geometry.left(), y = shown.geometry.center().y();
        QImage shot;
        EXPECT_TRUE(WaitUntil(
            "the page's mark at the window's left edge",
            [&] {
                shot = Screenshot();
                return PixelIs(shot, x, y, mark) && PixelIs(shot, x + 2, y, mark) &&
                       PixelIs(shot, x + 3, y, ground);
            },
            120000));
        Keep(shot, QString(templateFile) + "_left_edge");
        ebooks_.StopAll();
    }
}

} // namespace
