// The help labels, the Help menu's programs and the About menu.
#include "app_info.h"
#include "controls.h"
#include "ui_fixture.h"
#include "wait_for.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>

using namespace uitest;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

class HelpMenusTest : public WindowTest {};

// The help programs lie beside the test program; only one test touches them.
struct HelperFiles {
    // Removing the files on construction means the test starts with neither helper program
    // present, whatever an earlier run left. Removing them again on destruction keeps them out of
    // later tests.
    HelperFiles() { Remove(); }
    ~HelperFiles() { Remove(); }
    static void Remove() {
        // std::filesystem::remove returns false for a path that does not exist, so both calls do
        // no harm when nothing was written.
        for (const char* name : {"/help.exe", "/tutorial.exe"})
            std::filesystem::remove(platform::ProgramFolder() + name);
    }
};

TEST_F(HelpMenusTest, EveryHelpLabelShowsItsBox) {
    // Each row names a help label by pointer to member of frmmain::Controls, so one loop can reach
    // every label through window->ui. tab is the SSTab1 page that shows the label.
    struct Row {
        ClickLabel* frmmain::Controls::*label;
        int tab;
        const char* title;
        const char* text;
    };
    using C = frmmain::Controls;
    // Titles and texts are compared byte for byte. This includes the lowercase "help" title of
    // Label10 and the CRLF break inside Label17's text.
    const Row rows[] = {
        {&C::Label8, 0, "Help", "Click browse to select your saved project"},
        {&C::Label9, 1, "Help", "Select your default index page / home page (index.htm,default.htm)"},
        {&C::Label10, 1, "help", "check or uncheck to Include of Exclude files into your ebook"},
        {&C::Label13, 2, "Help",
         "Protect your ebook with password, if password is incorrect ebook will not open"},
        {&C::Label14, 2, "Help", "Disable View Html Source and disable the mouse right click button"},
        {&C::Label15, 2, "Help", "Encrypt All Html files source code included in your ebook"},
        {&C::Label29, 2, "Help", "Protect your Ebook From Printing"},
        {&C::Label30, 3, "Help", "Display a Message box when opening ebook"},
        {&C::Label31, 3, "Help", "Visit a URL / Website Address with default browser when opening ebook"},
        {&C::Label32, 3, "Help", "Display a Message box when closing ebook"},
        {&C::Label33, 3, "Help", "Visit a URL / Website Address with default browser when closing ebook"},
        {&C::Label27, 4, "Select Template", "Select Your Ebook Template"},
        {&C::Label17, 5, "Help",
         "Encrypt All Ebook resource or content, including ebook info,html files\r\n"
         "images,flash animation, sound/audio,video, etc.."},
    };
    for (const Row& row : rows) {
        ClickLabel* label = window->ui.*row.label;
        SCOPED_TRACE(label->objectName().toStdString());
        // Clearing before each click makes the size check count only the box that this label
        // raised.
        desktop.msgBoxes.clear();
        // The tab must be selected first, because a label on a page that is not showing is not
        // visible and the visibility check would fail.
        window->ui.SSTab1->setCurrentIndex(row.tab);
        ASSERT_TRUE(label->isVisible());
        QTest::mouseClick(label, Qt::LeftButton);
        // ASSERT stops this row before indexing msgBoxes[0] when no box or more than one box
        // appeared.
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_EQ(desktop.msgBoxes[0].title, row.title);
        EXPECT_EQ(desktop.msgBoxes[0].text, row.text);
        EXPECT_EQ(desktop.msgBoxes[0].icon, MsgIcon::Information);
        EXPECT_EQ(desktop.msgBoxes[0].buttons, MsgButtons::Ok);
        // Label17 is left out of the look checks; only its box is checked.
        if (label != window->ui.Label17) {
            EXPECT_EQ(label->text().toStdString(), "?");
            EXPECT_TRUE(label->font().bold());
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
            EXPECT_EQ(label->size(), QSize(17, 17));
        }
    }
    // The started list is never cleared between rows, so this single check covers every label:
    // none of them may start a program.
    EXPECT_TRUE(desktop.started.empty());
}

TEST_F(HelpMenusTest, HelpAndTutorialStartOnlyAFileWithData) {
    // The guard removes both helper files now and again when the test ends, so the "missing" pass
    // really finds nothing.
    const HelperFiles clean;
    struct Row {
        QAction* frmmain::Controls::*item;
        const char* file;
        const char* text;
        const char* title;
    };
    using C = frmmain::Controls;
    const Row rows[] = {
        {&C::mnHelpContent, "/help.exe", "Thereis No help file currently available", "Missing Help File"},
        {&C::mnTutorial, "/tutorial.exe", "Sorry There is no Tutorial curently available",
         "Missing Tutorial"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = platform::ProgramFolder() + row.file;
        QAction* item = window->ui.*row.item;
        // Each helper is tried first absent and then present with zero bytes. Both must give the
        // same message and start nothing, so an empty file counts as missing. The order matters:
        // the "empty" pass creates the file that the "missing" pass needs absent.
        for (const char* state : {"missing", "empty"}) {
            SCOPED_TRACE(state);
            if (std::string(state) == "empty")
                WriteFile(path, "");
            desktop.msgBoxes.clear();
            item->trigger();
            ASSERT_EQ(desktop.msgBoxes.size(), 1u);
            EXPECT_EQ(desktop.msgBoxes[0].text, row.text);
            EXPECT_EQ(desktop.msgBoxes[0].title, row.title);
            EXPECT_EQ(desktop.msgBoxes[0].icon, MsgIcon::Information);
            EXPECT_TRUE(desktop.started.empty());
        }
        // Once the file has content it is started: there is no message, and there is one start
        // request with the full path and the normal window style.
        WriteFile(path, "#!/bin/sh\n");
        desktop.msgBoxes.clear();
        item->trigger();
        EXPECT_TRUE(desktop.msgBoxes.empty());
        ASSERT_EQ(desktop.started.size(), 1u);
        EXPECT_EQ(desktop.started[0].path, path);
        EXPECT_EQ(desktop.started[0].style, platform::WindowStyle::Normal);

        // There, but it will not start: the builder goes on without a word.
        desktop.startSucceeds = false;
        // A failed start is still recorded by the fake desktop, which is why the count reaches 2.
        // The check then confirms that no message appeared and the window is still showing.
        item->trigger();
        EXPECT_EQ(desktop.started.size(), 2u);
        EXPECT_TRUE(desktop.msgBoxes.empty());
        EXPECT_TRUE(window->isVisible());
        // Restoring the fake's defaults lets the next row begin with starts succeeding and an
        // empty started list.
        desktop.startSucceeds = true;
        desktop.started.clear();
    }
}

TEST_F(HelpMenusTest, AboutItemsShowTheTabAndOpenTheMakersPages) {
    // The About item only switches SSTab1 to its page at index 5.
    window->ui.mnThisSoftware->trigger();
    EXPECT_EQ(window->ui.SSTab1->currentIndex(), 5);
    // Both items open pages in the default browser in the order triggered. The vector compare
    // checks that order and that nothing else was opened.
    window->ui.mnWebsite->trigger();
    window->ui.mnUpdate->trigger();
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"https://quillamore.example",
                                                        "https://quillamore.example/update/wrightdesk.php"}));
    EXPECT_TRUE(desktop.started.empty());
}

TEST_F(HelpMenusTest, WizardItemIsModalAndReturnsWhenItCloses) {
    // The parent check is recorded inside the callback while the wizard is still alive, and
    // asserted only after the helper returns.
    bool ownedHere = false;
    // trigger() blocks in the wizard's modal loop, so the inspection has to run from inside that
    // loop. The helper's result must be true for the test to pass.
    EXPECT_TRUE(testsupport::WhileModalBoxShows(
        "the wizard after Help > Wizard", [&] { window->ui.mnWizard->trigger(); },
        [&](QWidget& modal) {
            EXPECT_EQ(modal.objectName(), QStringLiteral("wizard"));
            ownedHere = modal.parentWidget() == window.get();
            // Closing ends the modal loop, which lets trigger() return.
            modal.close();
        }));
    EXPECT_TRUE(ownedHere);
    // Opened and closed at once: the Content tab stays selected.
    EXPECT_EQ(window->ui.SSTab1->currentIndex(), 1);
    // No child named "wizard" remains after it closes, so the dialog is destroyed on close rather
    // than hidden.
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("wizard"))); // unloaded
}

} // namespace
