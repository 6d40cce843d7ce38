// The wizard's four steps and what each writes into the main window.
#include "controls.h"
#include "modmain.h"
#include "qt_text.h"
#include "ui_fixture.h"
#include "window_helpers.h"
#include "wizard.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace uitest;

namespace {

// Converts the box's text with platform::ToText so that it can be compared with std::string
// values.
std::string Text(const QLineEdit* box) {
    return platform::ToText(box->text());
}

class WizardTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Tab 3 is selected before the wizard is built, so the first test can show that building
        // the wizard moves the main window to tab 1.
        window->ui.SSTab1->setCurrentIndex(3);
        steps = std::make_unique<wizard>(*window);
        steps->show();
    }
    void TearDown() override {
        // The wizard is a child of the main window, so it is destroyed first; destroying the
        // window first would delete the wizard as a child while the unique_ptr still held it.
        steps.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<wizard> steps;
};

TEST_F(WizardTest, OpensOnStepOneWithTheContentTabBehind) {
    EXPECT_EQ(window->ui.SSTab1->currentIndex(), 1);
    EXPECT_EQ(steps->VisibleStep(), 1);
    EXPECT_TRUE(steps->ui.F2->isHidden() && steps->ui.F3->isHidden() && steps->ui.F4->isHidden());
    EXPECT_EQ(steps->windowTitle().toStdString(), "Pagewright Wizard...");
    EXPECT_EQ(steps->parentWidget(), window.get());
    // Its boxes keep the sunken border.
    for (QWidget* box :
         std::initializer_list<QWidget*>{steps->ui.txtpath, steps->ui.title, steps->ui.comment})
        EXPECT_FALSE(WindowHelpers::HasFlatBorder(box));
}

TEST_F(WizardTest, StepTwoStartsWithItsOwnTextsAndWritesThemOver) {
    window->setTitle("Main Title");
    window->setAuthor("Main Author");
    window->setEbookid("Main-ID");
    window->setComment("main comment");
    // A new wizard is built after the main window's texts are set, to show that step two starts
    // from its own texts rather than the main window's.
    steps.reset();
    steps = std::make_unique<wizard>(*window);
    steps->ui.cmdNext1->click();
    EXPECT_EQ(steps->VisibleStep(), 2);
    EXPECT_EQ(Text(steps->ui.title), "My Ebook");
    EXPECT_EQ(Text(steps->ui.ebookid), "Book-01");
    EXPECT_EQ(Text(steps->ui.author), "Jorn T. Pakel");
    EXPECT_TRUE(steps->ui.comment->toPlainText().isEmpty());

    steps->ui.author->setText(QStringLiteral("New Author"));
    steps->ui.cmdNext2->click();
    EXPECT_EQ(steps->VisibleStep(), 3);
    // Only the author box was edited, yet all four values arrive, so Next on step two copies every
    // box.
    EXPECT_EQ(window->title(), "My Ebook"); // unchanged texts are written too
    EXPECT_EQ(window->ebookid(), "Book-01");
    EXPECT_EQ(window->author(), "New Author");
    EXPECT_EQ(window->comment(), "");
}

TEST_F(WizardTest, ATypedPathReachesTxtpathOnly) {
    ChooseContentFolder(MakeFolder("book", {{"a.htm", "a"}}));
    // The project folder is recorded after the main window's own Browse, so the typed path can be
    // checked against it.
    const std::string before = ModMain::ProjectFolder;
    QTest::keyClicks(steps->ui.txtpath, QStringLiteral("/typed/by/hand/"));
    steps->ui.cmdNext1->click();
    // Next on step one copies the typed text into txtpath, while the project folder and the file
    // list still reflect the earlier Browse.
    EXPECT_EQ(window->txtpath(), "/typed/by/hand/");
    EXPECT_EQ(ModMain::ProjectFolder, before);
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"a.htm"}));
}

TEST_F(WizardTest, BrowseFillsTheMainWindowButNotStepThreesOutputBox) {
    const std::string folder = MakeFolder("book", {{"b.htm", "b"}, {"A.htm", "a"}, {".h", "h"}});
    desktop.folderAnswers.push_back(folder);
    steps->ui.browse1->click();
    // The prompt is compared word for word, including its spelling.
    EXPECT_EQ(desktop.folderPrompts.back(), "Choose the folder were all your files are in below:");
    // The chosen folder comes back with a "/" added at its end, and the same text reaches every
    // field checked below.
    EXPECT_EQ(Text(steps->ui.txtpath), folder + "/");
    EXPECT_EQ(window->txtpath(), folder + "/");
    EXPECT_EQ(ModMain::ProjectFolder, folder + "/");
    EXPECT_EQ(window->txtoutfolder(), folder + "/");
    // The list holds A.htm before b.htm and leaves ".h" out.
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"A.htm", "b.htm"}));
    EXPECT_TRUE(steps->ui.txtoutfolder->text().isEmpty());

    // Through to the end without choosing an output folder: the main window's ends empty.
    window->setTxtoutfile("kept.exe");
    steps->ui.cmdNext1->click();
    steps->ui.cmdNext2->click();
    steps->ui.cmdNext3->click();
    EXPECT_EQ(steps->VisibleStep(), 4);
    // On step four, Command2 copies step three's boxes over the main window's output folder and
    // file, even when they are empty, then accepts and hides the wizard.
    steps->ui.Command2->click();
    EXPECT_EQ(window->txtoutfolder(), "");
    EXPECT_EQ(window->txtoutfile(), ""); // an empty box empties it too
    EXPECT_FALSE(steps->isVisible());
    EXPECT_EQ(steps->result(), QDialog::Accepted);
}

TEST_F(WizardTest, CancelledBrowsersChangeNothing) {
    ChooseContentFolder(MakeFolder("book", {{"a.htm", "a"}}));
    const std::string folder = window->txtpath();
    for (QPushButton* button : {steps->ui.browse1, steps->ui.cmdoutput}) {
        // An empty answer is how the scripted desktop stands for a cancelled chooser.
        desktop.folderAnswers.push_back("");
        button->click();
    }
    EXPECT_TRUE(steps->ui.txtpath->text().isEmpty());
    EXPECT_TRUE(steps->ui.txtoutfolder->text().isEmpty());
    EXPECT_EQ(window->txtpath(), folder);
    // The main window's output folder equals the content folder because the main window's Browse
    // filled both, and neither cancelled chooser touched it.
    EXPECT_EQ(window->txtoutfolder(), folder);
    EXPECT_EQ(ModMain::ProjectFolder, folder);
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"a.htm"}));
}

TEST_F(WizardTest, OutputBrowseWritesFolderAndFileAndMainSoftwareCopiesThem) {
    ChooseContentFolder(MakeFolder("book", {{"a.htm", "a"}}));
    const std::string out = MakeFolder("out", {});
    steps->ui.cmdNext1->click();
    steps->ui.cmdNext2->click();
    steps->ui.txtoutfile->setText(QStringLiteral("mybook"));
    desktop.folderAnswers.push_back(out);
    steps->ui.cmdoutput->click();
    EXPECT_EQ(Text(steps->ui.txtoutfolder), out + "/");
    EXPECT_EQ(window->txtoutfolder(), out + "/");
    EXPECT_EQ(window->txtoutfile(), "mybook");
    // Choosing the output folder leaves the project folder where the content Browse put it.
    EXPECT_NE(ModMain::ProjectFolder, out + "/");

    // The file name is changed after the output Browse, and finishing copies the box again, so the
    // last text wins.
    steps->ui.txtoutfile->setText(QStringLiteral("final"));
    steps->ui.cmdNext3->click();
    steps->ui.Command2->click();
    EXPECT_EQ(window->txtoutfolder(), out + "/");
    EXPECT_EQ(window->txtoutfile(), "final");
}

TEST_F(WizardTest, BackAndForthKeepsEveryBox) {
    steps->ui.txtpath->setText(QStringLiteral("/p/"));
    steps->ui.cmdNext1->click();
    steps->ui.title->setText(QStringLiteral("T"));
    steps->ui.comment->setPlainText(QStringLiteral("C"));
    steps->ui.cmdNext2->click();
    steps->ui.txtoutfile->setText(QStringLiteral("o"));
    steps->ui.cmdNext3->click();

    std::vector<int> seen;
    // Command3 is the back button of step four, and each later button steps back once, so the
    // steps seen are 3, 2, 1.
    for (QPushButton* back : {steps->ui.Command3, steps->ui.cmdBack3, steps->ui.cmdBack2}) {
        back->click();
        seen.push_back(steps->VisibleStep());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    steps->ui.cmdNext1->click();
    steps->ui.cmdNext2->click();
    EXPECT_EQ(steps->VisibleStep(), 3);
    EXPECT_EQ(Text(steps->ui.txtpath), "/p/");
    EXPECT_EQ(Text(steps->ui.title), "T");
    EXPECT_EQ(steps->ui.comment->toPlainText().toStdString(), "C");
    EXPECT_EQ(Text(steps->ui.txtoutfile), "o");
    // The ebook id was never typed, so it still holds the wizard's own starting text after the
    // round trip.
    EXPECT_EQ(Text(steps->ui.ebookid), "Book-01");
}

TEST_F(WizardTest, ClosingCopiesNothingMore) {
    steps->ui.cmdNext1->click();
    steps->ui.title->setText(QStringLiteral("Not Copied"));
    // Closing rejects the dialog, and the title typed on step two is not copied because Next on
    // step two was never clicked.
    steps->close();
    EXPECT_EQ(window->title(), "My Ebook");
    EXPECT_EQ(steps->result(), QDialog::Rejected);
}

// Opened from the Help menu as the author opens it: Escape in any step leaves it open with what was
// typed; its close box still closes it.
TEST_F(WizardTest, EscapeLeavesTheWizardOpenAndItsBoxesAsTyped) {
    // The fixture's wizard is dropped so that the only wizard is the one the menu opens.
    steps.reset();
    struct Seen {
        int escapes = 0, stillOpen = 0;
        bool closedByCloseBox = false;
    } seen;
    // The menu action runs the wizard modally and does not return until it closes, so this timer
    // drives the wizard from inside that loop and looks it up through activeModalWidget.
    QTimer drive;
    drive.setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&drive, &QTimer::timeout, [&] {
        auto* open = qobject_cast<wizard*>(QApplication::activeModalWidget());
        if (open == nullptr)
            return;
        // After 60 seconds the dialog is ended so that a stuck run fails instead of hanging.
        if (waited.elapsed() > 60000) {
            open->done(0); // something went wrong: end rather than wait for ever
            return;
        }
        QLineEdit* boxes[] = {open->ui.txtpath, open->ui.title, open->ui.txtoutfile};
        QPushButton* next[] = {open->ui.cmdNext1, open->ui.cmdNext2};
        // One Escape is sent per tick: escapes 0, 1 and 2 go to step 1's txtpath, step 2's title
        // and step 3's txtoutfile.
        if (seen.escapes < 3) {
            const int step = seen.escapes + 1;
            // VisibleStep() - 1 picks the Next button of the current step, so clicks go forward
            // until the wanted step shows.
            while (open->VisibleStep() < step)
                next[open->VisibleStep() - 1]->click();
            QLineEdit* box = boxes[seen.escapes];
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("typed"));
            const QString typed = box->text();
            // Escape is sent to both the box and the dialog, so neither the line edit nor the
            // dialog's own handling closes it.
            QTest::keyClick(box, Qt::Key_Escape);
            QTest::keyClick(open, Qt::Key_Escape);
            QApplication::processEvents();
            ++seen.escapes;
            // A step counts only if the wizard is still shown, on the same step, with the typed
            // text intact.
            if (open->isVisible() && open->VisibleStep() == step && box->text() == typed)
                ++seen.stillOpen;
            return;
        }
        open->close(); // the close box
        seen.closedByCloseBox = true;
        drive.stop();
    });
    drive.start();
    window->ui.mnWizard->trigger();
    drive.stop();
    EXPECT_EQ(seen.escapes, 3);
    EXPECT_EQ(seen.stillOpen, 3) << "Escape closed the wizard or lost what was typed";
    EXPECT_TRUE(seen.closedByCloseBox);
    // "typed" was in txtpath when Next on step one was clicked to reach step two, so it reached
    // the main window.
    EXPECT_EQ(window->txtpath(), "typed") << "the first step's Next copied what was typed";
}

TEST_F(WizardTest, KeysInTheTextBoxesPressNoButton) {
    steps->activateWindow();
    // Key clicks reach the focused box only while the wizard is the active window, so the test
    // stops here if it never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(steps.get())) << "the wizard never became the active window";
    const struct {
        int step;
        QLineEdit* box;
    } boxes[] = {{1, steps->ui.txtpath},
                 {2, steps->ui.title},
                 {2, steps->ui.ebookid},
                 {2, steps->ui.author},
                 {3, steps->ui.txtoutfile}};
    QPushButton* next[] = {steps->ui.cmdNext1, steps->ui.cmdNext2};
    // The boxes are listed in step order, so the loop only ever needs to step forward.
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box->objectName().toStdString());
        while (steps->VisibleStep() < b.step)
            next[steps->VisibleStep() - 1]->click();
        const QString before = b.box->text();
        b.box->setFocus();
        for (int key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(b.box, static_cast<Qt::Key>(key));
        // Alt+B is sent as well, to show that no shortcut in a text box starts a folder chooser.
        QTest::keyClick(b.box, Qt::Key_B, Qt::AltModifier);
        // The desktop records every folder prompt, so an empty list shows that no Browse ran.
        EXPECT_TRUE(desktop.folderPrompts.empty()) << "a folder chooser opened";
        EXPECT_EQ(steps->VisibleStep(), b.step);
        EXPECT_TRUE(steps->isVisible());
        EXPECT_EQ(b.box->text(), before);
    }
}

TEST_F(WizardTest, TabLeavesTheCommentBox) {
    steps->ui.cmdNext1->click();
    steps->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(steps.get())) << "the wizard never became the active window";
    steps->ui.comment->setFocus();
    QTest::keyClicks(steps->ui.comment, QStringLiteral("ab"));
    QTest::keyClick(steps->ui.comment, Qt::Key_Tab);
    // The text is still "ab" and focus has moved on, so Tab was not inserted into the comment box.
    EXPECT_EQ(steps->ui.comment->toPlainText(), QStringLiteral("ab"));
    EXPECT_NE(QApplication::focusWidget(), steps->ui.comment);
}

} // namespace
