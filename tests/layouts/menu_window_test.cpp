// quorrel's window: its menu bar, its controls and its resize rule.
#include "layout_books.h"
#include "line_control.h"
#include "menu_window.h"
#include "twips.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>

namespace {

using layouttest::WaitUntil;

// Each test gets a fresh window. SetUp writes a guide with the built settings titled kTitle into
// folder_, then starts a MenuWindow from that folder, and window_ owns the window.
class MenuLayout : public ::testing::Test {
protected:
    void SetUp() override {
        layouttest::WriteGuide(folder_, viewertest::BuiltSettings(layouttest::kTitle));
        window_ = layouttest::Started<MenuWindow>(folder_);
    }

    // The browser from the inner edge to the right edge, from the top down to the status bar; the
    // status bar along the bottom; the lines at the full width, beneath the browser.
    void ExpectLayoutFills() const {
        // Geometries are relative to Surface(), so a left and top of 0 mean the browser starts at
        // the surface's top-left corner.
        const QWidget* surface = window_->Surface();
        const QRect web = window_->WebView->geometry();
        EXPECT_EQ(web.left(), 0);
        EXPECT_EQ(web.top(), 0);
        EXPECT_EQ(web.right() + 1, surface->width());
        // The status bar is a fixed 25 px strip flush with the bottom. For a 700x460 surface that
        // is QRect(0, 435, 700, 25), so the browser's bottom row must be 434.
        EXPECT_EQ(window_->Stb->geometry(), QRect(0, surface->height() - 25, surface->width(), 25));
        EXPECT_EQ(web.bottom() + 1, window_->Stb->y());
        for (const viewer::LineControl* line : window_->Line1) {
            // Each line's right end, measured in twips, must equal the surface width converted by
            // viewer::Twips.
            EXPECT_EQ(line->RightEndTwips(), viewer::Twips(surface->width()));
            // The order of a widget's children is its stacking order, so an earlier index means
            // the line is painted beneath the browser.
            EXPECT_LT(surface->children().indexOf(const_cast<viewer::LineControl*>(line)),
                      surface->children().indexOf(window_->WebView))
                << "the lines lie under the browser";
            EXPECT_TRUE(web.contains(line->geometry()));
        }
    }

    viewertest::Folder folder_;
    std::unique_ptr<MenuWindow> window_;
};

TEST_F(MenuLayout, NineTopLevelItemsWithoutMenusKeysOrShortcuts) {
    const QList<QAction*> actions = window_->menuBar()->actions();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"mnBack", "Back"},       {"mnNext", "Next"},       {"mnStop", "Stop"},
        {"mnRefresh", "Refresh"}, {"mnHome", "Home"},       {"mnFind", "Search"},
        {"mnPrint", "Print"},     {"mnInfo", "Ebook Info"}, {"mnExit", "Exit"}};
    // An ASSERT here stops the test before the loop indexes past the end of a shorter action list.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QAction* action = actions[static_cast<qsizetype>(i)];
        EXPECT_EQ(action->objectName(), expected[i].first);
        EXPECT_EQ(action->text(), expected[i].second);
        EXPECT_EQ(action->menu(), nullptr);
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->isVisible());
        // A non-empty action geometry shows that the menu bar actually laid out the item, not only
        // that it holds it.
        EXPECT_FALSE(window_->menuBar()->actionGeometry(const_cast<QAction*>(action)).isEmpty());
    }
    EXPECT_EQ(window_->Caption(), layouttest::kTitle);
    EXPECT_TRUE(window_->isMaximized());
    EXPECT_FALSE(window_->txtTemp->isVisible());
    // The hidden txtTemp still keeps this fixed geometry.
    EXPECT_EQ(window_->txtTemp->geometry(), QRect(312, 240, 201, 19));
}

TEST_F(MenuLayout, ResizeKeepsTheBrowserBetweenTheEdgesAndTheStatusBar) {
    // SetUp leaves the window maximised, so the layout is checked in that state before showNormal.
    ExpectLayoutFills(); // maximised
    window_->showNormal();
    // The sizes cover a wide, short window and a narrow, tall one, as well as an ordinary one.
    for (const QSize size : {QSize(700, 500), QSize(1000, 260), QSize(300, 700)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window_->resize(size);
        // The resize reaches the window asynchronously, so the check waits until the window
        // reports the new size.
        ASSERT_TRUE(WaitUntil("the window to take the new size", [&] { return window_->size() == size; }));
        ExpectLayoutFills();
    }
}

TEST_F(MenuLayout, TooSmallForTheStatusBarKeepsTheBrowsersHeight) {
    window_->showNormal();
    window_->resize(400, 300);
    ASSERT_TRUE(WaitUntil("the window to take 400x300", [&] { return window_->size() == QSize(400, 300); }));
    const int heightBefore = window_->WebView->height();
    // The menu bar's height plus 10 leaves an inner area lower than the 25 px status bar. In that
    // case the browser keeps its earlier height instead of shrinking to zero or below, while its
    // right edge still follows the width.
    window_->resize(400, window_->menuBar()->height() + 10); // inner height below the status bar's
    ASSERT_TRUE(WaitUntil("the inner area to be lower than the status bar",
                          [&] { return window_->Surface()->height() < 25; }));
    EXPECT_EQ(window_->WebView->height(), heightBefore);
    EXPECT_EQ(window_->WebView->geometry().right() + 1, window_->Surface()->width());
}

} // namespace
