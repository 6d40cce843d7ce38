// The nine commands from quorrel's menu bar and from wendril's panel, on a real browser.
#include "find_dialog.h"
#include "frm_about.h"
#include "fullscreen_window.h"
#include "layout_books.h"
#include "menu_window.h"
#include "print_handler.h"
#include "program_end.h"
#include "scripted_desktop.h"
#include "stalled_load.h"
#include "viewer_test_main.h"
#include "wait_for.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <optional>

namespace {

using layouttest::PageTitle;
using layouttest::WaitUntil;

// The two layouts each test runs on: a menu bar, or a full-screen window with a panel.
enum class Layout { Menu, FullScreen };

// Names the instances after the layouts' template names, so a failing run shows which window
// failed.
std::string Name(const ::testing::TestParamInfo<Layout>& info) {
    return info.param == Layout::Menu ? "quorrel" : "wendril";
}

class Commands : public ::testing::TestWithParam<Layout> {
protected:
    // A window on a fresh e-book; the window before it is closed first.
    void Start(const SettingsBag& bag) {
        // The old window is destroyed first; earlier folders are kept in folders_ until the
        // fixture ends.
        window_.reset();
        menu_ = nullptr;
        full_ = nullptr;
        folders_.push_back(std::make_unique<viewertest::Folder>());
        const viewertest::Folder& folder = *folders_.back();
        layouttest::WriteGuide(folder, bag);
        if (GetParam() == Layout::Menu) {
            // menu_ keeps typed access while window_ owns the window through its base class.
            menu_ = layouttest::Started<MenuWindow>(folder).release();
            window_.reset(menu_);
        } else {
            full_ = layouttest::Started<FullScreenWindow>(folder).release();
            window_.reset(full_);
            // Pressing a panel button needs the panel open, so wendril's window opens it right
            // after starting.
            full_->cmdMenu_Click(); // the panel's buttons are pressed with the panel open
        }
    }
    void Start() { Start(viewertest::BuiltSettings(layouttest::kTitle)); }

    // A click on the menu item or the panel button of that name.
    void Press(const char* name) {
        if (menu_) {
            auto* action = menu_->findChild<QAction*>(name);
            ASSERT_NE(action, nullptr) << name;
            QMenuBar* bar = menu_->menuBar();
            // The item is clicked at the centre of its place on the menu bar, as a reader would
            // click it.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
        } else {
            auto* button = full_->FMenu->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // The two layouts spell the Search object's name differently.
    const char* FindName() const { return menu_ ? "mnFind" : "mnfind"; }

    bool Enabled(const char* name) const {
        // Expects an item of that name to exist in the layout.
        if (menu_)
            return menu_->findChild<QAction*>(name)->isEnabled();
        return full_->FMenu->findChild<QPushButton*>(name)->isEnabled();
    }

    void ExpectPanelStillOpen() const {
        // Only wendril has a panel; for quorrel there is nothing to check.
        if (full_) {
            EXPECT_TRUE(full_->FMenu->isVisible());
            EXPECT_EQ(full_->cmdMenu->text(), "<");
        }
    }

    ::testing::AssertionResult WaitForTitle(const QString& title) {
        return WaitUntil("the page titled " + title.toStdString(),
                         [&] { return PageTitle(window_->WebView) == title; });
    }

    // What a script left in the page as window.mark; gone once the page loads again.
    QVariant Mark() {
        std::optional<QVariant> value;
        // runJavaScript answers later through the callback, so the wait below must see the answer
        // arrive before the value is read.
        window_->WebView->view()->page()->runJavaScript("window.mark",
                                                        [&](const QVariant& seen) { value = seen; });
        EXPECT_TRUE(WaitUntil("the page's answer to a script", [&] { return value.has_value(); }));
        // Without an answer, the result is an invalid QVariant, as it is for a mark that was never
        // set.
        return value.value_or(QVariant());
    }

    std::vector<std::unique_ptr<viewertest::Folder>> folders_;
    testsupport::ScriptedDesktop desktop_;
    std::unique_ptr<ViewerWindow> window_;
    MenuWindow* menu_ = nullptr;
    FullScreenWindow* full_ = nullptr;
};

TEST_P(Commands, BackNextHomeAndRefreshDriveTheBrowser) {
    Start();
    // The view's history, read after each command to see whether it moved through the history or
    // navigated anew.
    QWebEngineHistory* history = window_->WebView->view()->history();

    // At both ends of the history there is no entry to go to.
    Press("mnBack");
    Press("mnNext");
    // With only one entry, neither Back nor Next may move.
    EXPECT_EQ(history->currentItemIndex(), 0);
    EXPECT_EQ(PageTitle(window_->WebView), "Home");

    // Browser-initiated: the browser skips entries that a script left without a user's gesture.
    std::string second = window_->HomeUrl;
    // The second page's address is the home address with its last "index.htm" (9 characters)
    // replaced.
    second.replace(second.rfind("index.htm"), 9, "second.htm");
    window_->WebView->Navigate(second);
    ASSERT_TRUE(WaitForTitle("Second"));
    Press("mnBack");
    ASSERT_TRUE(WaitForTitle("Home"));
    Press("mnNext");
    ASSERT_TRUE(WaitForTitle("Second"));
    ExpectPanelStillOpen();

    Press("mnHome");
    ASSERT_TRUE(WaitForTitle("Home"));
    // History holds Home, Second and the new Home, so Home adds an entry instead of going back.
    EXPECT_EQ(history->count(), 3) << "Home navigates anew";
    EXPECT_TRUE(window_->WebView->currentUrl().endsWith("/guide.exe/index.htm", Qt::CaseInsensitive))
        << window_->WebView->currentUrl().toStdString();

    // Refresh loads the page again: a value a script left behind is gone.
    window_->WebView->view()->page()->runJavaScript("window.mark = 42");
    ASSERT_EQ(Mark().toInt(), 42);
    Press("mnRefresh");
    // Reloading takes time, so Mark is asked again until the value is gone or changed.
    EXPECT_TRUE(WaitUntil("the page loaded again, without the value a script left", [&] {
        const QVariant mark = Mark();
        return !mark.isValid() || mark.toInt() != 42;
    }));
    // A reload must not add a history entry.
    EXPECT_EQ(history->count(), 3);
    ExpectPanelStillOpen();
}

TEST_P(Commands, StopEndsTheLoadInProgress) {
    Start();
    EXPECT_TRUE(viewertest::StopEndsAStalledLoad(
        *window_->WebView->view()->page(), [&](const std::string& address) { window_->Navigate(address); },
        [&] { Press("mnStop"); }));
    ExpectPanelStillOpen();
}

TEST_P(Commands, SearchAndPrintOpenTheBrowsersOwnDialogs) {
    Start();
    if (full_)
        full_->cmdMenu->setFocus(); // the focus away from the browser
    Press(FindName());
    ASSERT_TRUE(WaitUntil("the find dialog to show after Search", [&] {
        return window_->WebView->findDialog() && window_->WebView->findDialog()->isVisible();
    }));
    window_->WebView->findDialog()->hide();
    ExpectPanelStillOpen();
    // The find dialog takes activation; Print is pressed only after the e-book window is active
    // again.
    window_->activateWindow(); // as when the reader comes back from the find dialog
    ASSERT_TRUE(WaitUntil("the e-book window to be active again", [&] { return window_->isActiveWindow(); }));
    if (full_)
        full_->cmdMenu->setFocus();

    Press("mnPrint");
    ASSERT_TRUE(WaitUntil("the print dialog to show after Print", [&] {
        QPrintDialog* dialog = window_->WebView->printHandler()->dialog();
        return dialog && dialog->isVisible();
    }));
    // Rejecting closes the print dialog without printing.
    window_->WebView->printHandler()->dialog()->reject();
    ExpectPanelStillOpen();
}

TEST_P(Commands, InfoShowsTheTallBoxWhoseButtonSendsThisBrowserToTheMaker) {
    Start();
    bool stayedOpen = false;
    QSize boxSize;
    // The checks run inside the box while it is shown modally, since the press does not return
    // until the box is closed.
    EXPECT_TRUE(testsupport::WhileModalBoxShows(
        "the information box after Ebook Info", [&] { Press("mnInfo"); },
        [&](QWidget& shown) {
            auto* box = qobject_cast<frmAbout*>(&shown);
            ASSERT_NE(box, nullptr);
            boxSize = box->size();
            layouttest::Keep(box->grab().toImage(), "about_tall");
            ASSERT_NE(box->Command1, nullptr);
            EXPECT_EQ(box->InfoText(0), layouttest::kTitle);
            QTest::mouseClick(box->Command1, Qt::LeftButton);
            // The box's button must neither close the box nor let another window become the modal
            // one.
            stayedOpen = box->isVisible() && QApplication::activeModalWidget() == box;
            box->reject();
        }));
    EXPECT_TRUE(stayedOpen);
    // The box's size was measured while it was shown.
    EXPECT_EQ(boxSize, QSize(326, 544));
    EXPECT_EQ(window_->LoadedAboutBox(), nullptr) << "closing the box unloads it";
    ASSERT_TRUE(WaitUntil("the browser sent to the maker's site", [&] {
        return window_->WebView->currentUrl().startsWith("https://quillamore.example");
    }));
    ExpectPanelStillOpen();

    // Ends the test back on the home page.
    Press("mnHome");
    ASSERT_TRUE(WaitForTitle("Home"));
}

TEST_P(Commands, ExitShowsTheClosingMessageTitledWithTheBookThenEnds) {
    SettingsBag bag = viewertest::BuiltSettings(layouttest::kTitle);
    // Exit set to "MSG" with an encoded ExitValue makes Exit show that text before the program
    // ends.
    bag.WriteProperty("Exit", "MSG");
    bag.WriteProperty("ExitValue", viewertest::Encoded("See you soon"));
    Start(bag);
    std::vector<std::size_t> boxesAtEnd;
    // The hook records how many message boxes had shown when the end was reached.
    viewer::SetEndProgramHook([&] { boxesAtEnd.push_back(desktop_.msgBoxes.size()); });
    Press("mnExit");
    // Puts back a hook that only counts program ends, since the one above refers to a local vector
    // that is gone once the test ends.
    viewer::SetEndProgramHook([] { ++viewertest::ProgramEnds(); });

    ASSERT_EQ(desktop_.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop_.msgBoxes[0].text, "See you soon");
    EXPECT_EQ(desktop_.msgBoxes[0].title, layouttest::kTitle);
    EXPECT_EQ(desktop_.msgBoxes[0].icon, platform::MsgIcon::Information);
    ASSERT_FALSE(boxesAtEnd.empty()) << "the program must end";
    EXPECT_EQ(boxesAtEnd.front(), 1u) << "the message shows before the end";
    EXPECT_FALSE(window_->isVisible());
}

TEST_P(Commands, ForbiddenPrintingGreysPrintFromTheStart) {
    // Printing values 0, 1 and 2; only 1 greys Print, and the other commands stay enabled for each
    // value.
    for (int printing : {0, 1, 2}) {
        SCOPED_TRACE(printing);
        SettingsBag bag = viewertest::BuiltSettings(layouttest::kTitle);
        bag.WriteProperty("Printing", static_cast<std::int16_t>(printing));
        Start(bag);
        EXPECT_EQ(Enabled("mnPrint"), printing != 1);
        for (const char* other : {"mnBack", "mnNext", "mnStop", "mnRefresh", "mnHome", "mnInfo", "mnExit"})
            EXPECT_TRUE(Enabled(other)) << other;
        if (printing == 1) {
            // A disabled item posts no event, so a single processEvents stands in for a wait.
            Press("mnPrint"); // cannot be chosen: nothing is even posted that a wait could see
            QCoreApplication::processEvents();
            EXPECT_EQ(window_->WebView->printHandler()->dialog(), nullptr);
            if (full_) {
                // Closing and reopening the panel must leave Print greyed.
                full_->cmdMenu_Click();
                full_->cmdMenu_Click();
                EXPECT_FALSE(full_->mnPrint->isEnabled());
            }
        }
    }
}

// Each TEST_P runs once with the menu layout and once full screen.
INSTANTIATE_TEST_SUITE_P(Layouts, Commands, ::testing::Values(Layout::Menu, Layout::FullScreen), Name);

} // namespace
