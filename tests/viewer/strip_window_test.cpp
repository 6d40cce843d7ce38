// The picture-strip main window on a real display, with a real browser: its layout and resize rule,
// the nine commands, the print setting, the information box and the closing action.
#include "find_dialog.h"
#include "frm_about.h"
#include "layouts/strip_window.h"
#include "line_control.h"
#include "print_handler.h"
#include "scripted_desktop.h"
#include "stalled_load.h"
#include "viewer_book.h"
#include "viewer_test_main.h"
#include "wait_for.h"
#include "web_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <optional>

using testsupport::WaitFor;
using viewertest::Encoded;

namespace {

// Each test page carries a title because the tests tell which page has finished loading by the
// browser's title.
std::string Page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// Reads the title from the browser inside the window, not the window title, which shows the e-book
// title instead.
QString Title(const StripWindow& window) {
    return window.WebView->view()->title();
}

::testing::AssertionResult WaitForExposed(QWidget& window) {
    // Geometry is checked only after the display has exposed the window, because before that the
    // resize rule may not have been applied yet.
    return WaitFor("the window to show on the display",
                   [&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

::testing::AssertionResult WaitForTitle(const StripWindow& window, const QString& title) {
    return WaitFor("the page titled " + title.toStdString(), [&] { return Title(window) == title; });
}

// SetUp stores the program-end count, so Ends reports only the ends that happened during the
// current test.
class StripWindowTest : public ::testing::Test {
protected:
    void SetUp() override { endsBefore = viewertest::ProgramEnds(); }
    int Ends() const { return viewertest::ProgramEnds() - endsBefore; }

    // guide.exe with a home page linking to a second one, started with `bag`'s settings.
    std::unique_ptr<StripWindow> Started(SettingsBag bag, const char* templateName = "stylist") {
        // The home page links to page2.htm, and its title "Home" is what the tests wait for after
        // start-up.
        viewertest::WriteBook(folder.File("guide.exe"), bag,
                              {browsertest::Content("index.htm", Page("Home", "<a href='page2.htm'>on</a>")),
                               browsertest::Content("page2.htm", Page("Second", "second"))});
        auto window = std::make_unique<StripWindow>(StripSettingsFor(templateName), folder.path(), "guide.exe");
        // Form_Load runs before the window is resized and shown. It reads the settings appended to
        // the book and starts loading the home page.
        window->Form_Load();
        window->resize(800, 600);
        window->show();
        return window;
    }

    // The commands that send a keystroke send it to the focus, so the window must hold it first.
    static ::testing::AssertionResult FocusOnHome(StripWindow& window) {
        // Activation and focus arrive through the event loop, so a wait follows rather than an
        // immediate check.
        window.activateWindow();
        window.cmdHome->setFocus();
        return WaitFor("the e-book window to be active with the focus on Home", [&] {
            return window.isActiveWindow() && QApplication::focusWidget() == window.cmdHome;
        });
    }

    // The desktop records message boxes and opened addresses in msgBoxes and opened instead of
    // showing them, and the tests inspect those lists.
    viewertest::Folder folder;
    testsupport::ScriptedDesktop desktop;
    int endsBefore = 0;
};

// The settings hold twips, which the rule turns into pixels at 15 twips per pixel. For "standard"
// at W=900, H=500, webViewTop 750 gives 50, so the browser is expected at (1, 50, 899, 425), the
// status bar at (0, 475, 900, 25), and both lines end at 13500 twips.
void ExpectResizeRule(StripWindow& window, const StripSettings& settings) {
    const int W = window.Surface()->width(), H = window.Surface()->height();
    EXPECT_EQ(window.Line1[0]->RightEndTwips(), W * 15.0);
    EXPECT_EQ(window.Line1[1]->RightEndTwips(), W * 15.0);
    EXPECT_EQ(window.Line1[0]->geometry(), QRect(0, static_cast<int>(settings.line0Y / 15), W, 1));
    EXPECT_EQ(window.Line1[1]->geometry(), QRect(0, static_cast<int>(settings.line1Y / 15), W, 1));
    EXPECT_EQ(window.Picture1->geometry(), QRect(0, 0, W - 1, 49));
    EXPECT_EQ(window.WebView->geometry(), QRect(1, static_cast<int>(settings.webViewTop / 15), W - 1,
                                                H - static_cast<int>(settings.webViewTop / 15) - 25));
    EXPECT_EQ(window.Stb->geometry(), QRect(0, H - 25, W, 25));
}

TEST_F(StripWindowTest, LayoutOfTheThreeTemplates) {
    // Each case gives a template's twips for the browser top and the two lines, along with its
    // nine icon sizes. In "stylist", the fifth button (Home) has a 28x30 icon.
    struct Case {
        const char* name;
        double top, line1, line0;
        QSize pictures[9];
    };
    const QSize s28(28, 28), s32(32, 32);
    // The twips shown are 870 (58 px), 795 (53 px) and 810 (54 px) for "stylist" and "default",
    // and 750 (50 px) and 720 (48 px) for "standard".
    const Case cases[] = {
        {"stylist", 870, 795, 810, {s28, s28, s28, s28, QSize(28, 30), s32, s32, s32, s32}},
        {"standard", 750, 720, 720, {s28, s28, s28, s28, s28, s28, s28, s28, s28}},
        {"default", 870, 795, 810, {s32, s32, s32, s32, s32, s32, s32, s32, s32}},
    };
    for (const Case& c : cases) {
        const StripSettings settings = StripSettingsFor(c.name);
        EXPECT_EQ(settings.webViewTop, c.top) << c.name;
        EXPECT_EQ(settings.line1Y, c.line1) << c.name;
        EXPECT_EQ(settings.line0Y, c.line0) << c.name;
        // "none" names no book file, and Form_Load is never called, so only the layout from the
        // settings is exercised here.
        StripWindow window(settings, folder.path(), "none");
        window.resize(900, 500);
        window.show();
        ASSERT_TRUE(WaitForExposed(window));
        ExpectResizeRule(window, settings);
        EXPECT_EQ(window.Line1[1]->Color(), QColor(128, 128, 128));
        EXPECT_EQ(window.Line1[0]->Color(), QColor(Qt::white));
        const QToolButton* buttons[] = {window.cmdback,    window.CmdNext, window.CmdStop,
                                        window.cmdRefresh, window.cmdHome, window.cmdFind,
                                        window.cmdPrint,   window.cmdInfo, window.cmdExit};
        const char* captions[] = {"Back", "Next", "Stop", "Refresh", "Home", "Find", "Print", "Info", "Exit"};
        for (int i = 0; i < 9; ++i) {
            // Each button is 57 px wide but placed every 56 px, so neighbours overlap by one
            // pixel; the ninth button ends at 56*8+57 = 505 px.
            EXPECT_EQ(buttons[i]->geometry(), QRect(56 * i, 0, 57, 49)) << c.name << " " << i;
            EXPECT_EQ(buttons[i]->text(), captions[i]);
            EXPECT_EQ(buttons[i]->iconSize(), c.pictures[i]) << c.name << " " << captions[i];
            EXPECT_FALSE(buttons[i]->icon().isNull());
            EXPECT_EQ(buttons[i]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            EXPECT_TRUE(buttons[i]->toolTip().isEmpty());
        }
        EXPECT_FALSE(window.txtTemp->isVisible());
        EXPECT_FALSE(window.windowIcon().isNull());
    }
}

TEST_F(StripWindowTest, ResizeRuleFollowsEverySizeAndSkipsWhatCannotBe) {
    const StripSettings settings = StripSettingsFor("standard");
    StripWindow window(settings, folder.path(), "none");
    window.show();
    ASSERT_TRUE(WaitForExposed(window));
    // 333x222 is narrower than the 505 px button strip, and the rule must still hold there.
    for (QSize size : {QSize(640, 480), QSize(1200, 900), QSize(333, 222)}) {
        window.resize(size);
        QCoreApplication::processEvents();
        ExpectResizeRule(window, settings);
    }
    // Too low for the browser: its height step is skipped, the widths still follow.
    const int heightBefore = window.WebView->height();
    // With a surface only about 40 px high, the browser height H - top - 25 would be negative, for
    // example 40 - 48 - 25 = -33 for "standard".
    window.resize(500, 40);
    QCoreApplication::processEvents();
    const int W = window.Surface()->width();
    EXPECT_EQ(window.WebView->height(), heightBefore);
    EXPECT_EQ(window.WebView->width(), W - 1);
    EXPECT_EQ(window.Picture1->width(), W - 1);
    EXPECT_EQ(window.Line1[0]->RightEndTwips(), W * 15.0);
    // Growing back to 640x480 shows the skipped height step does not stick.
    window.resize(640, 480);
    QCoreApplication::processEvents();
    ExpectResizeRule(window, settings);
}

TEST_F(StripWindowTest, CommandsMoveThroughTheHistory) {
    auto window = Started(viewertest::BuiltSettings("Garden Notes"));
    ASSERT_TRUE(WaitForTitle(*window, "Home"));
    EXPECT_EQ(window->windowTitle(), "Garden Notes");
    EXPECT_EQ(window->HomeUrl, "RES://" + folder.path() + "/guide.exe/index.htm");
    QWebEngineHistory* history = window->WebView->view()->history();

    // Back at the first page and Next at the last have no entry to go to.
    QTest::mouseClick(window->cmdback, Qt::LeftButton);
    QTest::mouseClick(window->CmdNext, Qt::LeftButton);
    // Neither click moved the browser: there is still only the first entry.
    EXPECT_EQ(history->currentItemIndex(), 0);
    EXPECT_EQ(Title(*window), "Home");

    // The browser is navigated directly, which adds a second history entry without depending on
    // the link.
    window->Navigate("RES://" + folder.path() + "/guide.exe/page2.htm");
    ASSERT_TRUE(WaitForTitle(*window, "Second"));
    // Next at the last entry leaves the index at 1.
    QTest::mouseClick(window->CmdNext, Qt::LeftButton);
    EXPECT_EQ(history->currentItemIndex(), 1);
    EXPECT_EQ(Title(*window), "Second");
    QTest::mouseClick(window->cmdback, Qt::LeftButton);
    ASSERT_TRUE(WaitForTitle(*window, "Home"));
    QTest::mouseClick(window->CmdNext, Qt::LeftButton);
    ASSERT_TRUE(WaitForTitle(*window, "Second"));

    QTest::mouseClick(window->cmdHome, Qt::LeftButton);
    ASSERT_TRUE(WaitForTitle(*window, "Home"));
    // Home after Second adds an entry instead of going back, so the history goes Home, Second,
    // Home.
    EXPECT_EQ(history->count(), 3) << "Home navigates anew";
    EXPECT_TRUE(desktop.msgBoxes.empty());
    // Navigation alone must not end the program.
    EXPECT_EQ(Ends(), 0);
}

TEST_F(StripWindowTest, RefreshLoadsThePageAgain) {
    auto window = Started(viewertest::BuiltSettings("Garden Notes"));
    ASSERT_TRUE(WaitForTitle(*window, "Home"));
    QWebEnginePage* page = window->WebView->view()->page();
    // A value a script leaves behind lives only as long as the page.
    auto mark = [&] {
        std::optional<QVariant> value;
        // The script answers asynchronously. The callback stores its answer in value, and WaitFor
        // keeps the events moving until it arrives.
        page->runJavaScript("window.mark", [&](const QVariant& seen) { value = seen; });
        EXPECT_TRUE(WaitFor("the page's answer to a script", [&] { return value.has_value(); }));
        return value.value_or(QVariant());
    };
    page->runJavaScript("window.mark = 42");
    ASSERT_EQ(mark().toInt(), 42);
    QTest::mouseClick(window->cmdRefresh, Qt::LeftButton);
    EXPECT_TRUE(WaitFor("the page loaded again, without the value a script left", [&] {
        const QVariant value = mark();
        // After the reload, window.mark is undefined, which arrives as an invalid QVariant; any
        // value other than 42 also shows the old page is gone.
        return !value.isValid() || value.toInt() != 42;
    }));
    EXPECT_EQ(Title(*window), "Home");
    // Reloading adds no history entry.
    EXPECT_EQ(window->WebView->view()->history()->count(), 1);
}

TEST_F(StripWindowTest, StopEndsTheLoadInProgress) {
    auto window = Started(viewertest::BuiltSettings("Garden Notes"));
    ASSERT_TRUE(WaitForTitle(*window, "Home"));
    // The shared helper receives the ways to navigate and to press Stop, so the same check can
    // serve other windows.
    EXPECT_TRUE(viewertest::StopEndsAStalledLoad(
        *window->WebView->view()->page(), [&](const std::string& address) { window->Navigate(address); },
        [&] { QTest::mouseClick(window->CmdStop, Qt::LeftButton); }));
    EXPECT_TRUE(desktop.msgBoxes.empty());
}

TEST_F(StripWindowTest, PrintSettingDisablesOnlyPrint) {
    // Printing is tried at 0, 1 and 2, and only 1 is expected to disable Print.
    for (int printing : {0, 1, 2}) {
        SCOPED_TRACE(printing);
        SettingsBag bag = viewertest::BuiltSettings("P");
        bag.WriteProperty("Printing", static_cast<std::int16_t>(printing));
        auto window = Started(bag);
        ASSERT_TRUE(FocusOnHome(*window));
        EXPECT_EQ(window->cmdPrint->isEnabled(), printing != 1);
        for (QToolButton* other : {window->cmdback, window->CmdNext, window->CmdStop, window->cmdRefresh,
                                   window->cmdHome, window->cmdFind, window->cmdInfo, window->cmdExit})
            EXPECT_TRUE(other->isEnabled());
        QTest::mouseClick(window->cmdPrint, Qt::LeftButton);
        if (printing == 1) {
            // A disabled button takes no click: nothing is even posted that a wait could see.
            QCoreApplication::processEvents();
            EXPECT_EQ(window->WebView->printHandler()->dialog(), nullptr);
        } else {
            ASSERT_TRUE(WaitFor("the print dialog to show after Print",
                                [&] { return window->WebView->printHandler()->dialog(); }));
            // The dialog is rejected so that nothing prints and no modal dialog stays open.
            window->WebView->printHandler()->dialog()->reject();
        }
    }
}

TEST_F(StripWindowTest, FindAndPrintReachTheBrowserFromAStripButton) {
    auto window = Started(viewertest::BuiltSettings("F"));
    ASSERT_TRUE(WaitForTitle(*window, "Home"));
    WebView* web = window->WebView;
    ASSERT_TRUE(FocusOnHome(*window));
    // Find starts from a button holding the focus, which is where the sent keystroke must land.
    QTest::mouseClick(window->cmdFind, Qt::LeftButton);
    ASSERT_TRUE(WaitFor("the find dialog to show after Find",
                        [&] { return web->findDialog() && web->findDialog()->isVisible(); }));
    // Find opens no print dialog.
    EXPECT_EQ(web->printHandler()->dialog(), nullptr);
    web->findDialog()->hide(); // it held the focus while it showed

    // The focus is taken back, since the find dialog held it while it showed.
    ASSERT_TRUE(FocusOnHome(*window));
    QTest::mouseClick(window->cmdPrint, Qt::LeftButton);
    ASSERT_TRUE(WaitFor("the print dialog to show after Print", [&] { return web->printHandler()->dialog(); }));
    // Print does not bring back the hidden find dialog.
    EXPECT_FALSE(web->findDialog()->isVisible());
    web->printHandler()->dialog()->reject();
}

TEST_F(StripWindowTest, InfoShowsTheBoxModallyAndUnloadsItAfterwards) {
    auto window = Started(viewertest::BuiltSettings("Garden Notes"));
    ASSERT_NE(window->LoadedAboutBox(), nullptr); // loaded hidden by the start-up
    EXPECT_FALSE(window->LoadedAboutBox()->isVisible());
    // Twice: the first time shows the box the start-up loaded, the second a box loaded anew.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::string title;
        // WhileModalBoxShows clicks Info and runs the checks while the box is up, because a modal
        // box blocks the click until it closes.
        EXPECT_TRUE(testsupport::WhileModalBoxShows(
            "the information box after Info", [&] { QTest::mouseClick(window->cmdInfo, Qt::LeftButton); },
            [&](QWidget& shown) {
                frmAbout* box = window->LoadedAboutBox();
                ASSERT_EQ(&shown, box);
                title = box->InfoText(0);
                EXPECT_TRUE(box->isModal());
                EXPECT_EQ(box->parentWidget(), window.get());
                // A click in the box's margin closes it, which ends the modal wait and lets the
                // loop go on.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, 3)); // the margin
            }));
        EXPECT_EQ(title, "Garden Notes");
        // Closing the box unloads it, so the second turn of the loop finds none loaded and Info
        // must load a new one.
        EXPECT_EQ(window->LoadedAboutBox(), nullptr);
    }
}

TEST_F(StripWindowTest, ExitShowsTheClosingMessageTitledWithTheEbookTitleThenEnds) {
    SettingsBag bag = viewertest::BuiltSettings("Garden Notes");
    bag.WriteProperty("Exit", "MSG");
    // Traced, the expected text shows "MSG:" and "msg:" both dropped from the value: "Thanks,
    // MSG:reader msg:" becomes "Thanks, reader ".
    bag.WriteProperty("ExitValue", Encoded("Thanks, MSG:reader msg:"));
    auto window = Started(bag);
    EXPECT_TRUE(desktop.msgBoxes.empty()); // never at start-up
    QTest::mouseClick(window->cmdExit, Qt::LeftButton);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].title, "Garden Notes");
    EXPECT_EQ(desktop.msgBoxes[0].text, "Thanks, reader ");
    // EXPECT_GE is used because Exit may reach the program end more than once, for example through
    // the click and the close it causes.
    EXPECT_GE(Ends(), 1);
}

TEST_F(StripWindowTest, ClosingTheWindowOpensTheClosingAddress) {
    SettingsBag bag = viewertest::BuiltSettings("Garden Notes");
    bag.WriteProperty("Load", "MSG");
    bag.WriteProperty("LoadValue", Encoded("Hello"));
    bag.WriteProperty("Exit", "URL");
    bag.WriteProperty("ExitValue", Encoded("https://bye.example/URL:x"));
    auto window = Started(bag);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    // The start-up message box is titled differently from the closing one, which carries the
    // e-book title.
    EXPECT_EQ(desktop.msgBoxes[0].title, "Pagewright");
    EXPECT_TRUE(desktop.opened.empty());
    // The window is closed directly, not through Exit, and this still opens the closing address
    // exactly once.
    window->close();
    EXPECT_EQ(desktop.opened, std::vector<std::string>{"https://bye.example/x"});
    // Closing adds no message box on top of the start-up one.
    EXPECT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(Ends(), 1);
}

// Closing texts far longer than a single-line box holds by default arrive whole, line breaks included.
TEST_F(StripWindowTest, LongClosingMessageAndAddressArriveWhole) {
    // At 40000 and 70000 characters, both texts are far past what a single-line box holds by
    // default.
    const std::string message = "Thanks\r\nfor reading " + std::string(40000, 'm') + " the end";
    const std::string address = "https://bye.example/" + std::string(70000, 'a') + "?end=1";
    for (const auto& [kind, text] : {std::pair{"MSG", message}, std::pair{"URL", address}}) {
        SCOPED_TRACE(kind);
        // The desktop is shared by both turns of the loop, so its lists are emptied first.
        desktop.msgBoxes.clear();
        desktop.opened.clear();
        SettingsBag bag = viewertest::BuiltSettings("Garden Notes");
        bag.WriteProperty("Exit", kind);
        bag.WriteProperty("ExitValue", Encoded(text));
        auto window = Started(bag);
        window->close();
        if (std::string(kind) == "MSG") {
            ASSERT_EQ(desktop.msgBoxes.size(), 1u);
            // The result is compared with EXPECT_TRUE on == so that a mismatch prints only the
            // length, not tens of thousands of characters.
            EXPECT_TRUE(desktop.msgBoxes[0].text == message) << desktop.msgBoxes[0].text.size();
        } else {
            ASSERT_EQ(desktop.opened.size(), 1u);
            EXPECT_TRUE(desktop.opened[0] == address) << desktop.opened[0].size();
        }
    }
}

TEST_F(StripWindowTest, TemplateAloneOpensOnDefaults) {
    // The template has no settings appended, so every value comes from the defaults.
    browsertest::MakeBook(folder.File("stylist.tpl"), {});
    StripWindow window(StripSettingsFor("stylist"), folder.path(), "stylist.tpl");
    window.Form_Load();
    // With no settings, the title, Print state and home page fall back to "My Ebook", enabled and
    // the template's index.htm.
    EXPECT_EQ(window.windowTitle(), "My Ebook");
    EXPECT_TRUE(window.cmdPrint->isEnabled());
    EXPECT_EQ(window.HomeUrl, "RES://" + folder.path() + "/stylist.tpl/index.htm");
    EXPECT_TRUE(window.TxtTempText().empty());
    EXPECT_TRUE(desktop.msgBoxes.empty());
    // Closing with no settings shows no message and opens no address.
    window.close();
    EXPECT_TRUE(desktop.msgBoxes.empty());
    EXPECT_TRUE(desktop.opened.empty());
}

} // namespace
