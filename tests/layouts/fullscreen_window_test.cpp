// wendril's window: borderless at the screen's size, its toggle and panel, and its resize rule.
#include "fullscreen_window.h"
#include "layout_books.h"
#include "line_control.h"
#include "twips.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

using layouttest::WaitUntil;

// SetUp writes the guide e-book and starts the window on it before each test, so every test begins
// with the home page loaded.
class FullScreenLayout : public ::testing::Test {
protected:
    void SetUp() override {
        layouttest::WriteGuide(folder_, viewertest::BuiltSettings(layouttest::kTitle));
        window_ = layouttest::Started<FullScreenWindow>(folder_);
        // The size of the screen the window is on, read once the window has started, is the size
        // every layout check compares against.
        screen_ = window_->screen()->geometry().size();
    }

    // Compares the window's client size only; the frame size is checked in
    // ExpectLayoutFollowsTheScreen.
    bool AtScreenSize() const { return window_->size() == screen_; }

    // The rules that hold after every resize.
    void ExpectLayoutFollowsTheScreen() const {
        EXPECT_EQ(window_->frameGeometry().size(), screen_);
        // W and H are the surface's size, which the browser must fill exactly.
        const int W = window_->Surface()->width(), H = window_->Surface()->height();
        EXPECT_EQ(QSize(W, H), screen_);
        // The outer height in twips: the toggle's top sits 700 twips above it.
        const double outer = viewer::Twips(window_->frameGeometry().height());
        // The toggle stays at x 8 with a 17 by 17 size; only its top follows the screen's height.
        EXPECT_EQ(window_->cmdMenu->geometry(), QRect(8, viewer::Px(outer - 700), 17, 17));
        EXPECT_EQ(window_->FMenu->x(), viewer::Px(400));
        // The panel's own height is fixed, so its top moves with the toggle.
        EXPECT_EQ(window_->FMenu->geometry().bottom(), window_->cmdMenu->geometry().bottom())
            << "the panel's bottom is level with the toggle's";
        EXPECT_EQ(window_->WebView->geometry(), QRect(0, 0, W, H));
        // Each line must reach the surface's right edge in twips.
        for (const viewer::LineControl* line : window_->Line1)
            EXPECT_EQ(line->RightEndTwips(), viewer::Twips(W));
    }

    viewertest::Folder folder_;
    std::unique_ptr<FullScreenWindow> window_;
    QSize screen_;
};

TEST_F(FullScreenLayout, BorderlessAtTheScreensSizeWithItsControlsInPlace) {
    EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
    // Frame and client geometry are equal only when there is no border and no title bar.
    EXPECT_EQ(window_->frameGeometry(), window_->geometry()) << "no border, no title bar";
    EXPECT_EQ(window_->Caption(), layouttest::kTitle);
    ExpectLayoutFollowsTheScreen();

    EXPECT_EQ(window_->cmdMenu->text(), ">");
    EXPECT_EQ(window_->cmdMenu->toolTip(), "Click this button for showing / hiding menu");
    EXPECT_EQ(window_->cmdMenu->font().family(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(window_->cmdMenu->font().pointSizeF(), 8.25);
    EXPECT_TRUE(window_->cmdMenu->font().bold());
    EXPECT_FALSE(window_->FMenu->isVisible());
    EXPECT_EQ(window_->FMenu->size(), QSize(113, 161));
    EXPECT_EQ(window_->Shape1->geometry(), QRect(0, 0, 113, 161));
    EXPECT_FALSE(window_->txtTemp->isVisible());

    const QPushButton* buttons[] = {window_->mnBack,    window_->mnNext, window_->mnStop,
                                    window_->mnRefresh, window_->mnHome, window_->mnfind,
                                    window_->mnPrint,   window_->mnInfo, window_->mnExit};
    const char* captions[] = {"Back",   "Next",  "Stop",       "Refresh", "Home",
                              "Search", "Print", "Ebook Info", "Exit"};
    // The k-th button's top is 120 + 240k twips, so Back is at 120 and Exit at 2040.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(buttons[k]->text(), captions[k]);
        EXPECT_EQ(buttons[k]->geometry(), viewer::TwipRect(120, 120 + 240 * k, 1455, 255)) << captions[k];
        EXPECT_EQ(buttons[k]->parentWidget(), window_->FMenu);
        EXPECT_TRUE(buttons[k]->icon().isNull());
        EXPECT_TRUE(buttons[k]->toolTip().isEmpty());
    }

    // Panel and toggle above the browser; the lines beneath it.
    const QObjectList& order = window_->Surface()->children();
    // A later child is drawn above an earlier one, so the position in the children list gives the
    // stacking order.
    EXPECT_GT(order.indexOf(window_->FMenu), order.indexOf(window_->WebView));
    EXPECT_GT(order.indexOf(window_->cmdMenu), order.indexOf(window_->WebView));
    for (viewer::LineControl* line : window_->Line1)
        EXPECT_LT(order.indexOf(line), order.indexOf(window_->WebView));
}

TEST_F(FullScreenLayout, ToggleOpensAndClosesThePanel) {
    const QPoint toggle = window_->cmdMenu->rect().center();
    // Two rounds check that the panel opens again after it has been closed.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(window_->cmdMenu, Qt::LeftButton, {}, toggle);
        EXPECT_TRUE(window_->FMenu->isVisible());
        EXPECT_EQ(window_->cmdMenu->text(), "<");
        QTest::mouseClick(window_->cmdMenu, Qt::LeftButton, {}, toggle);
        EXPECT_FALSE(window_->FMenu->isVisible());
        EXPECT_EQ(window_->cmdMenu->text(), ">");
    }
    // Any caption other than ">" counts as open.
    window_->cmdMenu->setText("x");
    // The caption says neither ">" nor "<", and the panel is open, so the click must close it and
    // set ">".
    window_->FMenu->setVisible(true);
    window_->cmdMenu_Click();
    EXPECT_FALSE(window_->FMenu->isVisible());
    EXPECT_EQ(window_->cmdMenu->text(), ">");
}

TEST_F(FullScreenLayout, ResizeReturnsToTheScreensSizeAndMovesToggleAndPanel) {
    // Opens the panel first, so the test can check that a resize leaves it open.
    window_->cmdMenu_Click();
    // One size wider than tall and one taller than wide, both unlike the screen.
    for (const QSize size : {QSize(640, 480), QSize(300, 900)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window_->resize(size);
        // The window returns to the screen's size; after the display catches up, it is checked
        // again, as a late answer could move it once more.
        ASSERT_TRUE(WaitUntil("the window back at the screen's size", [&] { return AtScreenSize(); }));
        ASSERT_TRUE(layouttest::DisplayCaughtUp()); // the display's answer to the resize may come later
        ASSERT_TRUE(WaitUntil("the window back at the screen's size", [&] { return AtScreenSize(); }));
        ExpectLayoutFollowsTheScreen();
        EXPECT_TRUE(window_->FMenu->isVisible()) << "the resize rule leaves the panel alone";
        EXPECT_EQ(window_->cmdMenu->text(), "<");
    }
}

} // namespace
