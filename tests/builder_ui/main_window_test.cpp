// The main window as an author drives it: start-up, folder choosers, the index page, the file
// list, the options, Preview, leaving the builder, and the project menu items.
#include "controls.h"
#include "modmain.h"
#include "project_file.h"
#include "qt_text.h"
#include "ui_fixture.h"
#include "wait_for.h"
#include "window_helpers.h"
#include "wizard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <tuple>

using namespace uitest;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// The folder prompt each folder chooser is expected to pass to the desktop, which records it in
// desktop.folderPrompts; tests compare against it verbatim.
const std::string kPrompt = "Choose the folder were all your files are in below:";

// Reads a line edit's text as std::string through platform::ToText, so tests can compare it with
// plain string literals.
std::string Text(const QLineEdit* box) {
    return platform::ToText(box->text());
}

// Flattens a menu into its captions in order, writing "-" for each separator, so a whole menu
// layout compares as one vector; captions keep their '&' markers, as the expected "&Exit" shows.
std::vector<std::string> MenuCaptions(const QMenu* menu) {
    std::vector<std::string> captions;
    for (const QAction* action : menu->actions())
        captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return captions;
}

// Uses the window, the recording desktop, the temp folder and the folder helpers that WindowTest
// provides; it adds nothing of its own.
class MainWindowTest : public WindowTest {};

// Start-up checks: window caption, both version labels, today's date as formatted by
// ModMain::BuildDateText, the first tab showing, and a fixed-size window (minimum equals maximum)
// without minimize or maximize buttons.
TEST_F(MainWindowTest, StartUpSetsCaptionVersionsDateTemplatesAndFlatBorders) {
    EXPECT_EQ(window->windowTitle().toStdString(), "Quillamore Pagewright Pro - E-Book Builder");
    EXPECT_EQ(window->ui.lbVer->text().toStdString(), "Ver.2.5");
    EXPECT_EQ(window->ui.Label20->text().toStdString(), "Ver. 2.5 Build 0");
    EXPECT_EQ(Text(window->ui.txtDate), ModMain::BuildDateText(QDate::currentDate()));
    EXPECT_EQ(window->ui.SSTab1->currentIndex(), 0);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // a fixed border
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // The template list starts in TemplateFolder() with its two templates in that order and no row
    // chosen, so File1Selected answers nullopt until a row is picked.
    EXPECT_EQ(window->ui.File1->Path(), TemplateFolder());
    ASSERT_EQ(window->ui.File1->count(), 2);
    EXPECT_EQ(window->ui.File1->List(0), "default.tpl");
    EXPECT_EQ(window->ui.File1->List(1), "plain.tpl");
    EXPECT_EQ(window->File1Selected(), std::nullopt);

    // Flat borders are expected on these five controls while the three in the next loop keep their
    // default frame; the object name streamed into each failure says which control broke the rule.
    for (QWidget* flat :
         std::initializer_list<QWidget*>{window->ui.lstFiles, window->ui.txtpath, window->ui.comment,
                                         window->ui.password, window->ui.txtoutfolder})
        EXPECT_TRUE(WindowHelpers::HasFlatBorder(flat)) << flat->objectName().toStdString();
    for (QWidget* kept :
         std::initializer_list<QWidget*>{window->ui.File1, window->ui.cmdopen, window->ui.passprotect})
        EXPECT_FALSE(WindowHelpers::HasFlatBorder(kept)) << kept->objectName().toStdString();
    // The frame shadows follow the same split: the kept File1 stays sunken, the flattened lstFiles
    // is plain.
    EXPECT_EQ(window->ui.File1->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(window->ui.lstFiles->frameShadow(), QFrame::Plain);
}

TEST_F(MainWindowTest, ControlsStartWithTheirInitialTexts) {
    // Each line edit paired with the text it must hold right after the window is built; an empty
    // string means the box starts blank.
    const std::pair<QLineEdit*, const char*> boxes[] = {
        {window->ui.txtpath, ""},        {window->ui.title, "My Ebook"},
        {window->ui.ebookid, "Book-01"}, {window->ui.author, "Jorn T. Pakel"},
        {window->ui.txthomepage, ""},    {window->ui.password, "Type In your Password"},
        {window->ui.txtoutfolder, ""},   {window->ui.txtoutfile, ""},
        {window->ui.txtLoad_msg, ""},    {window->ui.txtExit_Url, ""}};
    for (const auto& [box, text] : boxes)
        EXPECT_EQ(Text(box), text) << box->objectName().toStdString();
    EXPECT_TRUE(window->ui.comment->toPlainText().isEmpty());
    // The password box starts disabled and masked; checking passprotect is what enables it (see
    // UncheckingPasswordProtectKeepsThePassword).
    EXPECT_FALSE(window->ui.password->isEnabled());
    EXPECT_EQ(window->ui.password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(window->ui.txtoutfolder->isReadOnly());
    // All four action boxes start disabled because none of the four load and exit options is
    // selected, which the getters checked just below confirm.
    for (QLineEdit* box :
         {window->ui.txtLoad_msg, window->ui.txtLoad_Url, window->ui.txtExit_Msg, window->ui.txtExit_Url})
        EXPECT_FALSE(box->isEnabled());
    for (QCheckBox* box :
         {window->ui.passprotect, window->ui.norightclick, window->ui.EncryptContent, window->ui.printing})
        EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(window->onLoad_msg() || window->onLoad_Url() || window->OnExit_msg() ||
                 window->onExit_url());
    // Before any build the progress bar is hidden and its label reads 0%.
    EXPECT_TRUE(window->ui.Bar2->isHidden());
    EXPECT_EQ(window->ui.Label18->text().toStdString(), "Build Progress 0%");

    // Tab captions in index order; later tests select tabs by these indices, Content as 1 and
    // Build as 4.
    std::vector<std::string> tabs;
    for (int i = 0; i < window->ui.SSTab1->count(); ++i)
        tabs.push_back(window->ui.SSTab1->tabText(i).toStdString());
    EXPECT_EQ(tabs,
              (std::vector<std::string>{"Project", "Content", "Security", "Options", "Build", "About"}));

    // Menus are compared caption by caption, with "-" standing where MenuCaptions found a
    // separator.
    EXPECT_EQ(MenuCaptions(window->ui.mnFile),
              (std::vector<std::string>{"New Project", "Open Project", "Save Project", "-", "Build E-Book",
                                        "-", "&Exit"}));
    EXPECT_EQ(MenuCaptions(window->ui.mnNew), (std::vector<std::string>{"Standard Ebook"}));
    EXPECT_EQ(MenuCaptions(window->ui.mnHelp),
              (std::vector<std::string>{"Help Content", "Tutorial", "Wizard"}));
    EXPECT_EQ(MenuCaptions(window->ui.mnabout),
              (std::vector<std::string>{"This Software", "Visit Website", "Check Update"}));
}

TEST_F(MainWindowTest, ContentFolderFillsTheListWithItsOrdinaryFilesUnchecked) {
    // The folder holds a hidden file and a file inside a sub-folder; neither may be listed, and
    // the remaining three must come out in the order expected below, not the order they were
    // created.
    const std::string folder = MakeFolder("book", {{"b.htm", "<p>b</p>"},
                                                   {"A.css", "p{}"},
                                                   {"c.png", "png"},
                                                   {".hidden.htm", "x"},
                                                   {"sub/inner.htm", "x"}});
    // An output folder is chosen first so the check on txtoutfolder below can show that choosing
    // the content folder overwrites it; this answer is used by the cmdoutput click.
    desktop.folderAnswers.push_back("/somewhere/else");
    window->ui.cmdoutput->click();
    ChooseContentFolder(folder);

    // The output chooser and the content chooser show the same prompt, so two identical entries
    // are recorded, one per chooser.
    EXPECT_EQ(desktop.folderPrompts, (std::vector<std::string>{kPrompt, kPrompt}));
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"A.css", "b.htm", "c.png"}));
    for (int i = 0; i < window->lstFilesCount(); ++i)
        EXPECT_FALSE(window->lstFilesChecked(i));
    // The chosen folder gains a trailing slash in txtpath, in ModMain::ProjectFolder and in the
    // output folder alike; "/" itself is not doubled (see RootFolderKeepsItsOneSlash).
    EXPECT_EQ(window->txtpath(), folder + "/");
    EXPECT_EQ(ModMain::ProjectFolder, folder + "/");
    EXPECT_EQ(window->txtoutfolder(), folder + "/"); // replaces the output folder chosen before

    // Choosing it again lists it anew: every check mark is gone.
    window->LbSelect();
    ChooseContentFolder(folder);
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"A.css", "b.htm", "c.png"}));
    for (int i = 0; i < window->lstFilesCount(); ++i)
        EXPECT_FALSE(window->lstFilesChecked(i));

    // Only sub-folders and hidden files: an empty list.
    ChooseContentFolder(MakeFolder("empty", {{".x", "x"}, {"deep/a.htm", "x"}}));
    EXPECT_EQ(window->lstFilesCount(), 0);
}

// A fill too quick to paint at every entry still ends with the list painting again, every entry laid out.
TEST_F(MainWindowTest, ListShowingWhileFilledPaintsAgainWhenTheFillEnds) {
    std::vector<std::pair<std::string, std::string>> files;
    // Names use numbers 10000 to 12999, all five digits, so name order equals creation order and
    // entry 2999 is page12999.htm.
    for (int i = 0; i < 3000; ++i)
        files.emplace_back("page" + std::to_string(10000 + i) + ".htm", "x");
    const std::string folder = MakeFolder("many", files);
    // Shows the Content tab (index 1) so the list is visible while it fills, which is the case
    // this test is about.
    window->ui.SSTab1->setCurrentIndex(1);
    ChooseContentFolder(folder);
    ASSERT_EQ(window->lstFilesCount(), 3000);
    EXPECT_EQ(window->lstFilesItem(2999), "page12999.htm");
    QListWidget* list = window->ui.lstFiles;
    // qWaitFor keeps processing events until the list has updates enabled and its last item has a
    // valid rectangle, i.e. it paints again with every row laid out; it gives up after 60000 ms.
    const bool settled = QTest::qWaitFor(
        [list] { return list->updatesEnabled() && list->visualItemRect(list->item(2999)).isValid(); }, 60000);
    EXPECT_TRUE(settled) << "waited 60 s for the list to paint again with its last entry laid out";
}

TEST_F(MainWindowTest, RootFolderKeepsItsOneSlash) {
    // With "/" as the answer the chooser must not append another slash, so the output folder reads
    // "/" and not "//".
    desktop.folderAnswers.push_back("/");
    window->ui.cmdoutput->click();
    EXPECT_EQ(window->txtoutfolder(), "/");
}

TEST_F(MainWindowTest, CancelledBrowsersChangeNothing) {
    const std::string folder = MakeFolder("book", {{"a.htm", "a"}});
    ChooseContentFolder(folder);
    window->lstFilesSetChecked(0, true);
    // An empty folder answer is a cancelled chooser; for both buttons everything set by the
    // earlier choice, the check mark included, must survive.
    for (QPushButton* button : {window->ui.cmdopen, window->ui.cmdoutput}) {
        desktop.folderAnswers.push_back("");
        button->click();
        EXPECT_EQ(window->txtpath(), folder + "/");
        EXPECT_EQ(ModMain::ProjectFolder, folder + "/");
        EXPECT_EQ(window->txtoutfolder(), folder + "/");
        EXPECT_EQ(Entries(*window), (std::vector<std::string>{"a.htm"}));
        EXPECT_TRUE(window->lstFilesChecked(0));
    }
    // Three prompts in all: one from ChooseContentFolder and one from each cancelled chooser, so a
    // cancel still shows its dialog.
    EXPECT_EQ(desktop.folderPrompts.size(), 3u);
}

// Choosing the output folder touches only txtoutfolder; the content folder, ProjectFolder and the
// list's check marks stay as they were.
TEST_F(MainWindowTest, OutputFolderLeavesContentFolderAndList) {
    const std::string folder = MakeFolder("book", {{"a.htm", "a"}});
    ChooseContentFolder(folder);
    window->lstFilesSetChecked(0, true);
    const std::string out = MakeFolder("out", {});
    desktop.folderAnswers.push_back(out);
    window->ui.cmdoutput->click();
    EXPECT_EQ(window->txtoutfolder(), out + "/");
    EXPECT_EQ(window->txtpath(), folder + "/");
    EXPECT_EQ(ModMain::ProjectFolder, folder + "/");
    EXPECT_TRUE(window->lstFilesChecked(0));
}

// Editing txtpath by keyboard changes only its text; ProjectFolder and the list follow the folder
// chooser alone.
TEST_F(MainWindowTest, TypingAFolderChangesNeitherProjectFolderNorList) {
    const std::string folder = MakeFolder("book", {{"a.htm", "a"}});
    ChooseContentFolder(folder);
    const std::string other = MakeFolder("other", {{"x.htm", "x"}, {"y.htm", "y"}});
    window->ui.txtpath->clear();
    QTest::keyClicks(window->ui.txtpath, QString::fromStdString(other + "/"));
    EXPECT_EQ(window->txtpath(), other + "/");
    EXPECT_EQ(ModMain::ProjectFolder, folder + "/");
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"a.htm"}));
}

TEST_F(MainWindowTest, IndexPageChooserTakesTheFileNameAlone) {
    // The answer is a full path in an unrelated folder; only its last component, space included,
    // lands in txthomepage.
    desktop.fileAnswers.push_back(std::string("/another/folder/start page.htm"));
    window->ui.Command1->click();
    // The recorded dialog shows open mode (not save), the pipe-separated caption and pattern
    // pairs, and FilterIndex 1 choosing the first pair.
    ASSERT_EQ(desktop.dialogs.size(), 1u);
    EXPECT_FALSE(desktop.dialogs[0].save);
    EXPECT_EQ(desktop.dialogs[0].before.Filter,
              "Htm File (*.htm)|*.htm|Html File (*.html)|*.html|All Files (*.*)|*.*");
    EXPECT_EQ(desktop.dialogs[0].before.FilterIndex, 1);
    EXPECT_EQ(window->txthomepage(), "start page.htm");

    // The dialog keeps what it was left with; a cancel changes nothing.
    desktop.fileAnswers.push_back(std::nullopt);
    window->ui.Command1->click();
    EXPECT_EQ(desktop.dialogs[1].before.FileName, "/another/folder/start page.htm");
    EXPECT_EQ(window->txthomepage(), "start page.htm");
}

// The dialogs share one common dialog; each shows its own title, whichever was shown before it.
TEST_F(MainWindowTest, EachFileDialogShowsItsOwnTitle) {
    // With no desktop installed, each open call runs into a modal box; the handler records that
    // box's title and rejects it, so the call returns and the next one can run.
    platform::setDesktop(nullptr); // the real dialogs
    std::vector<std::string> titles;
    const auto show = [&](const std::function<void()>& open) {
        EXPECT_TRUE(testsupport::WhileModalBoxShows("a file dialog", open, [&](QWidget& box) {
            titles.push_back(box.windowTitle().toStdString());
            if (auto* dialog = qobject_cast<QDialog*>(&box))
                dialog->reject();
        }));
    };
    // The home-page chooser alternates with the save and open dialogs, so a title left over from
    // one dialog would show in the next one.
    show([&] { window->ui.mnSave->trigger(); });
    show([&] { window->ui.Command1->click(); });
    show([&] { window->ui.mnOpen->trigger(); });
    show([&] { window->ui.Command1->click(); });
    // Restores the recording desktop so the remaining steps and the fixture's teardown see it
    // again.
    platform::setDesktop(&desktop);
    EXPECT_EQ(titles, (std::vector<std::string>{"Save your project to:", "Select Your Default Home Page",
                                                "Open Your Ebook Project", "Select Your Default Home Page"}));
}

TEST_F(MainWindowTest, SelectAllChecksEveryEntryAndUnchecksNone) {
    // Select All on an empty list does nothing and must not fail; after a fill it checks every
    // row, and row 1, already checked, stays checked instead of toggling off.
    window->ui.cmdselall->click(); // an empty list: nothing happens
    EXPECT_EQ(window->lstFilesCount(), 0);
    ChooseContentFolder(MakeFolder("book", {{"a.htm", "a"}, {"b.htm", "b"}, {"c.htm", "c"}}));
    window->lstFilesSetChecked(1, true);
    window->ui.cmdselall->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->lstFilesChecked(i)) << i;
    // The author's own check marks toggle entries one at a time.
    QListWidgetItem* entry = window->ui.lstFiles->item(0);
    // Entries must stay user-checkable after Select All.
    EXPECT_TRUE(entry->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(MainWindowTest, AnOptionEnablesAndFocusesItsBoxAndEmptiesTheOther) {
    // One frame's radio pair and their boxes; the load frame and the exit frame go through the
    // same steps.
    struct Frame {
        QRadioButton* message;
        QLineEdit* messageBox;
        QRadioButton* address;
        QLineEdit* addressBox;
    };
    const Frame frames[] = {
        {window->ui.onLoad_msg, window->ui.txtLoad_msg, window->ui.onLoad_Url, window->ui.txtLoad_Url},
        {window->ui.OnExit_msg, window->ui.txtExit_Msg, window->ui.onExit_url, window->ui.txtExit_Url}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.message->objectName().toStdString());
        // Real mouse clicks so the radio buttons react as they do for the author: the chosen
        // option's box enables and takes focus, the other box is disabled.
        QTest::mouseClick(f.message, Qt::LeftButton);
        EXPECT_TRUE(f.message->isChecked());
        EXPECT_TRUE(f.messageBox->isEnabled());
        EXPECT_FALSE(f.addressBox->isEnabled());
        EXPECT_EQ(window->focusWidget(), f.messageBox);
        QTest::keyClicks(f.messageBox, QStringLiteral("Welcome"));

        // Switching to the address empties the message typed before; the address is then typed so
        // the return trip below can show it is emptied too.
        QTest::mouseClick(f.address, Qt::LeftButton);
        EXPECT_TRUE(f.address->isChecked());
        EXPECT_FALSE(f.message->isChecked());
        EXPECT_TRUE(f.messageBox->text().isEmpty());
        EXPECT_FALSE(f.messageBox->isEnabled());
        EXPECT_TRUE(f.addressBox->isEnabled());
        EXPECT_EQ(window->focusWidget(), f.addressBox);
        QTest::keyClicks(f.addressBox, QStringLiteral("https://a.example/"));

        // Back to the message: the message does not come back, the address is gone.
        QTest::mouseClick(f.message, Qt::LeftButton);
        EXPECT_TRUE(f.messageBox->text().isEmpty());
        EXPECT_TRUE(f.addressBox->text().isEmpty());
    }
    // The two frames are independent.
    EXPECT_TRUE(window->onLoad_msg());
    EXPECT_TRUE(window->OnExit_msg());
}

TEST_F(MainWindowTest, ProjectCommandsCanClearBothOptionsOfAFrame) {
    // putOption then setOptionValue(false) leaves neither load option set, a state clicks cannot
    // reach since the two radios exclude each other; putOption on the exit frame both selects the
    // option and enables its box, as a click would.
    window->putOption(ActionOption::onLoad_Url, true);
    window->setOptionValue(ActionOption::onLoad_Url, false);
    EXPECT_FALSE(window->onLoad_msg());
    EXPECT_FALSE(window->onLoad_Url());
    window->putOption(ActionOption::onExit_url, true);
    EXPECT_TRUE(window->onExit_url());
    EXPECT_TRUE(window->ui.txtExit_Url->isEnabled());
}

TEST_F(MainWindowTest, UncheckingPasswordProtectKeepsThePassword) {
    // The first click enables the password box; it is cleared so the initial text does not mix
    // with the typed password, and the second click disables it while the text stays.
    QTest::mouseClick(window->ui.passprotect, Qt::LeftButton);
    EXPECT_TRUE(window->ui.password->isEnabled());
    window->ui.password->clear();
    QTest::keyClicks(window->ui.password, QStringLiteral("s3cret"));
    QTest::mouseClick(window->ui.passprotect, Qt::LeftButton);
    EXPECT_FALSE(window->ui.password->isEnabled());
    EXPECT_EQ(window->password(), "s3cret");
}

TEST_F(MainWindowTest, PreviewStartsTheSelectedTemplateOrTheDefaultAndKeepsRunning) {
    // The first Preview runs with no row chosen and starts default.tpl; after row 1 is chosen it
    // starts plain.tpl.
    window->ui.Command3->click();
    window->ui.File1->setCurrentRow(1);
    window->ui.Command3->click();
    ASSERT_EQ(desktop.started.size(), 2u);
    EXPECT_EQ(desktop.started[0].path, TemplateFolder() + "/default.tpl");
    EXPECT_EQ(desktop.started[1].path, TemplateFolder() + "/plain.tpl");
    // Every start is recorded with no arguments and a normal window style.
    for (const auto& start : desktop.started) {
        EXPECT_TRUE(start.arguments.empty());
        EXPECT_EQ(start.style, platform::WindowStyle::Normal);
    }
    EXPECT_TRUE(desktop.msgBoxes.empty());

    // A template that will not start: a notice, and the builder goes on.
    desktop.startSucceeds = false;
    window->ui.Command3->click();
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].text,
              "The template could not be started:\r\n\r\n" + TemplateFolder() + "/plain.tpl");
    EXPECT_TRUE(window->isVisible());
    window->ui.cmdselall->click(); // still answers
}

TEST_F(MainWindowTest, PreviewReallyStartsATemplateProgram) {
    // The tiny program stands in for a template; it runs and ends by itself.
    desktop.reallyStart = true;
    window->ui.File1->setCurrentRow(0);
    window->ui.Command3->click();
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_TRUE(desktop.msgBoxes.empty());
}

TEST_F(MainWindowTest, AltKeysTypeNothingAndReachOnlyTheShownTabsAccessKeys) {
    // With a line edit focused, Alt plus a letter must never type that letter; a button reacts
    // only when the letter is the access key of a button on the tab showing.
    ChooseContentFolder(MakeFolder("book", {{"a.htm", "a"}, {"b.htm", "b"}}));
    window->activateWindow();
    // Key presses sent to the window handle need the builder to be the active window, so the test
    // stops here if it never gets there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the builder never became the active window";
    const auto allChecked = [this] { return window->lstFilesChecked(0) && window->lstFilesChecked(1); };
    const struct {
        const char* what;
        int tab;
        QLineEdit* box;
        Qt::Key key;
        QPushButton* pressed; // the button whose access key it is, when that one shows
    } cases[] = {
        {"Alt+B on Project", 0, window->ui.txtpath, Qt::Key_B, nullptr},
        {"Alt+S on Project", 0, window->ui.title, Qt::Key_S, nullptr},
        {"Alt+Q, no access key anywhere", 1, window->ui.txthomepage, Qt::Key_Q, nullptr},
        {"Alt+S on Content", 1, window->ui.txthomepage, Qt::Key_S, window->ui.cmdselall},
        {"Alt+B on Build", 4, window->ui.txtoutfile, Qt::Key_B, window->ui.cmdcompile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with every mark cleared and no notices, so whatever its key press did
        // is seen on its own.
        for (int i = 0; i < window->lstFilesCount(); ++i)
            window->lstFilesSetChecked(i, false);
        desktop.msgBoxes.clear();
        window->ui.SSTab1->setCurrentIndex(c.tab);
        c.box->setFocus();
        const QString before = c.box->text();
        // Through the window system, as a real key press comes: access keys first.
        QTest::keyClick(window->windowHandle(), c.key, Qt::AltModifier);
        EXPECT_EQ(c.box->text(), before);
        // An access key presses its button at once and clicks it a moment later.
        for (QPushButton* button : {window->ui.cmdselall, window->ui.cmdcompile})
            EXPECT_EQ(button->isDown(), button == c.pressed) << button->objectName().toStdString();
        // Select All's effect comes after the delayed click, so the test waits up to 20 s for both
        // rows to be checked.
        if (c.pressed == window->ui.cmdselall) {
            EXPECT_TRUE(QTest::qWaitFor(allChecked, 20000)) << "Select All never ran";
        }
        // A build shows a notice, so a recorded message box within 20 s means cmdcompile's click
        // ran.
        if (c.pressed == window->ui.cmdcompile) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !desktop.msgBoxes.empty(); }, 20000))
                << "the build never ran";
        }
        // A key with no access key on the shown tab leaves no mark set and shows no notice.
        if (!c.pressed) {
            EXPECT_FALSE(allChecked());
            EXPECT_TRUE(desktop.msgBoxes.empty());
        }
    }
}

TEST_F(MainWindowTest, TabLeavesTheCommentBoxAndCtrlTabPutsATabInIt) {
    // Ctrl+Tab inserts a tab character and keeps focus in the comment box; a plain Tab then moves
    // focus away without adding text.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the builder never became the active window";
    window->ui.comment->setFocus();
    QTest::keyClicks(window->ui.comment, QStringLiteral("ab"));
    QTest::keyClick(window->ui.comment, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->comment(), "ab\t");
    EXPECT_EQ(QApplication::focusWidget(), window->ui.comment);
    QTest::keyClick(window->ui.comment, Qt::Key_Tab);
    EXPECT_EQ(window->comment(), "ab\t");
    EXPECT_NE(QApplication::focusWidget(), window->ui.comment);
}

TEST_F(MainWindowTest, FrameCaptionsSitOnTheirFramesLine) {
    // The wizard is built on this window so its frames are checked together with the window's own
    // group boxes.
    wizard steps(*window);
    QList<QGroupBox*> frames = window->findChildren<QGroupBox*>();
    for (QGroupBox* frame : steps.findChildren<QGroupBox*>())
        frames.push_back(frame);
    for (QGroupBox* frame : frames) {
        SCOPED_TRACE(frame->objectName().toStdString());
        // Asks the style for the frame and caption rectangles as it would paint them: the frame
        // line must start within one font height of the top, and a frame with a caption must have
        // its line cross the caption's vertical span.
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect line =
            frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, frame);
        const QRect caption =
            frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        EXPECT_LE(line.top(), frame->fontMetrics().height()) << "the line lies below the caption's height";
        if (!frame->title().isEmpty()) {
            EXPECT_GT(line.top(), caption.top());
            EXPECT_LT(line.top(), caption.bottom());
        }
    }
}

TEST_F(MainWindowTest, TheTemplateListShowsWholeRows) {
    const FileListBox* list = window->ui.File1;
    ASSERT_GT(list->count(), 0);
    // The inner height (height less both frame widths) must hold a whole number of rows: with 20
    // px rows, 200 px passes and 205 px fails; it must hold at least one row, the whole list must
    // stay within WindowHelpers::Px(675), and rows must be at least one font height tall.
    const int inner = list->height() - 2 * list->frameWidth();
    EXPECT_EQ(inner % list->sizeHintForRow(0), 0) << inner << " px for rows of " << list->sizeHintForRow(0);
    EXPECT_GE(inner, list->sizeHintForRow(0));
    EXPECT_LE(list->height(), WindowHelpers::Px(675));
    EXPECT_GE(list->sizeHintForRow(0), list->fontMetrics().height());
}

TEST_F(MainWindowTest, TheProgressLabelStaysReadableOnTheBar) {
    // Shows the Build tab and the bar, then sets the fill to a quarter, a third, a half and the
    // whole of bar1's width, grabbing the label's area from its parent so bar and text are
    // captured together.
    window->ui.SSTab1->setCurrentIndex(4);
    window->ui.Bar2->show();
    // Loose colour thresholds classify a pixel as red text, light text or blue fill, leaving room
    // for antialiased edges.
    const auto isRed = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    const auto isLight = [](QColor c) { return c.red() > 180 && c.green() > 180 && c.blue() > 180; };
    const auto isBlue = [](QColor c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; };
    for (const int divisor : {4, 3, 2, 1}) {
        SCOPED_TRACE(divisor);
        window->setBar2Width(window->bar1Width() / divisor);
        QApplication::processEvents();
        const QRect label = window->ui.Label18->geometry();
        const QImage picture = window->ui.Label18->parentWidget()->grab(label).toImage();
        // The fill's right edge in label coordinates: negative when the fill ends before the
        // label, at least the label width when it covers the whole label; e.g. bar right edge 150
        // and label left 100 give 50, so columns 0 to 50 may lie over the fill.
        const int fillEnd = window->ui.Bar2->geometry().right() - label.left(); // in the label
        bool redOverTrack = false, lightOverFill = false, redOverFill = false;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A column counts as over the fill only if it is left of fillEnd and its top pixel
                // is blue, so the text's own pixels do not decide it.
                const bool overFill = x <= fillEnd && isBlue(picture.pixelColor(x, 0));
                redOverTrack = redOverTrack || (!overFill && isRed(c));
                lightOverFill = lightOverFill || (overFill && isLight(c));
                redOverFill = redOverFill || (overFill && isRed(c));
            }
        // Red text may never sit on the fill; white text is required only when the fill covers the
        // whole label, and red text only when the fill has not reached the label.
        EXPECT_FALSE(redOverFill) << "red text on the blue fill";
        if (fillEnd >= label.width()) {
            EXPECT_TRUE(lightOverFill) << "no white text on the fill under the whole label";
        }
        if (fillEnd < 0) {
            EXPECT_TRUE(redOverTrack) << "no red text on the track";
        }
    }
}

// Leaving the builder: the save question, and No ends the program at once.
bool g_ended = false;

// Swaps frmmain::EndAtOnce for a lambda that sets g_ended and puts the saved function back in
// TearDown, so tests outside this fixture get the original.
class LeavingTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_ended = false;
        // Saved before it is replaced; the captureless lambda converts to the same function
        // pointer type.
        saved_ = frmmain::EndAtOnce;
        frmmain::EndAtOnce = [] { g_ended = true; };
    }
    void TearDown() override {
        frmmain::EndAtOnce = saved_;
        WindowTest::TearDown();
    }
    void (*saved_)() = nullptr;
};

TEST_F(LeavingTest, ExitAsksToSaveAndNoEndsAtOnce) {
    // No to the save question ends the program through EndAtOnce straight away, with one YesNo
    // question and no file dialog shown.
    desktop.msgAnswers.push_back(MsgResult::No);
    window->ui.cmdExit->click();
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].text, "You want to save your project ?");
    EXPECT_EQ(desktop.msgBoxes[0].title, "Save Project");
    EXPECT_EQ(desktop.msgBoxes[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(g_ended);
    EXPECT_TRUE(desktop.dialogs.empty());
}

TEST_F(LeavingTest, YesWithACancelledOrFailedSaveKeepsTheBuilderOpen) {
    // Two ways a save fails to happen: a cancelled dialog (nullopt) and a path in a folder that
    // does not exist; each keeps the window open, not ended, with its title intact.
    window->setTitle("Unsaved Work");
    const std::string missing = temp.filePath(QStringLiteral("no such folder/p.pgw")).toStdString();
    const std::optional<std::string> answers[] = {std::nullopt, missing};
    for (const auto& answer : answers) {
        desktop.dialogs.clear();
        desktop.msgAnswers.push_back(MsgResult::Yes);
        desktop.fileAnswers.push_back(answer);
        window->close();
        EXPECT_FALSE(g_ended);
        ASSERT_EQ(desktop.dialogs.size(), 1u);
        EXPECT_TRUE(desktop.dialogs[0].save);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->title(), "Unsaved Work");
    }

    // Saved: the window closes.
    const std::string path = temp.filePath(QStringLiteral("kept.pgw")).toStdString();
    // With a writable path the project is written and the window closes itself, yet EndAtOnce is
    // not called.
    desktop.msgAnswers.push_back(MsgResult::Yes);
    desktop.fileAnswers.push_back(path);
    window->close();
    EXPECT_FALSE(g_ended);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(ModMain::FileHasData(path));
}

// The real question box: Escape and the close box answer nothing; only a button does.
TEST_F(LeavingTest, EscapeAndTheCloseBoxDoNotAnswerTheSaveQuestion) {
    // A timer checks the active modal widget every 10 ms: at the first message box it presses
    // Escape and then closes the box, recording after each whether it still shows, then clicks
    // Yes; at the file dialog it rejects and stops.
    window->setTitle("Unsaved Work");
    platform::setDesktop(nullptr);
    struct Seen {
        bool asked = false, openAfterEscape = false, openAfterClose = false, saveDialog = false;
    } seen;
    QTimer answer;
    answer.setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Between boxes there may be no modal widget; both casts then fail and the tick does
        // nothing.
        QWidget* modal = QApplication::activeModalWidget();
        // After 60 s any open dialog is ended so close() can return and the checks can report the
        // failure.
        if (waited.elapsed() > 60000) {
            // Something else is open: end it rather than wait for ever (the checks below then fail).
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(0);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && !seen.asked) {
            seen.asked = true;
            QTest::keyClick(box, Qt::Key_Escape);
            QApplication::processEvents();
            seen.openAfterEscape = box->isVisible();
            box->close();
            QApplication::processEvents();
            seen.openAfterClose = box->isVisible();
            box->button(QMessageBox::Yes)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen.saveDialog = true;
            dialog->reject();
            answer.stop();
        }
    });
    answer.start();
    // close() runs the question and the save dialog in their own modal loops while the timer
    // answers them, and returns once the rejected save dialog has closed.
    window->close();
    answer.stop();
    platform::setDesktop(&desktop);

    EXPECT_TRUE(seen.asked) << "the save question was never shown";
    EXPECT_TRUE(seen.openAfterEscape);
    EXPECT_TRUE(seen.openAfterClose);
    EXPECT_TRUE(seen.saveDialog) << "Yes did not open the save dialog";
    EXPECT_FALSE(g_ended);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), "Unsaved Work");
}

TEST_F(LeavingTest, ExitMenuYesEndsOnceSavedAndStaysWhenNotSaved) {
    // Assigning the answer queues each round, rather than appending, leaves no answer over from an
    // earlier round.
    window->setTitle("Unsaved Work");
    const std::string missing = temp.filePath(QStringLiteral("no such folder/p.pgw")).toStdString();
    const std::optional<std::string> notSaved[] = {std::nullopt, missing}; // cancelled, failed
    for (const auto& answer : notSaved) {
        desktop.msgAnswers = {MsgResult::Yes};
        desktop.fileAnswers = {answer};
        window->ui.mnExit->trigger();
        EXPECT_FALSE(g_ended);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->title(), "Unsaved Work");
    }

    const std::string path = temp.filePath(QStringLiteral("kept.pgw")).toStdString();
    // A saved exit shows two message boxes: the save question and the "Project saved!" notice; a
    // third would mean closing asked again.
    desktop.msgBoxes.clear();
    desktop.msgAnswers = {MsgResult::Yes};
    desktop.fileAnswers = {path};
    window->ui.mnExit->trigger();
    EXPECT_TRUE(ModMain::FileHasData(path));
    EXPECT_FALSE(window->isVisible()) << "the builder stayed open after the save";
    EXPECT_FALSE(g_ended) << "the window closes as it does after a save on closing";
    ASSERT_EQ(desktop.msgBoxes.size(), 2u) << "closing asked again";
    EXPECT_EQ(desktop.msgBoxes[1].text, "Project saved!");
}

TEST_F(MainWindowTest, ProjectMenuItemsSaveOpenAndClear) {
    // Saves a project, clears it with New Project, then opens the saved file to show which values
    // come back.
    ChooseContentFolder(MakeFolder("book", {{"a.htm", "a"}, {"b.png", "b"}}));
    window->setTitle("Saved Title");
    window->setTxthomepage("a.htm");
    window->ui.printing->click();
    ASSERT_TRUE(window->File1Select("plain.tpl"));
    // A typed name with a dot in it still gets the project extension.
    const std::string path = temp.filePath(QStringLiteral("Vol.2")).toStdString();
    desktop.fileAnswers.push_back(path);
    window->ui.mnSave->trigger();
    ASSERT_TRUE(ModMain::FileHasData(path + ".pgw"));

    // New Project clears the folder, the title and the list but keeps the print option and the
    // chosen template.
    window->ui.mnStandard->trigger();
    EXPECT_EQ(window->txtpath(), "");
    EXPECT_EQ(window->title(), "");
    EXPECT_EQ(window->lstFilesCount(), 0);
    EXPECT_EQ(window->printing(), 1) << "New Project keeps the print option";
    EXPECT_EQ(window->File1Selected(), "plain.tpl") << "and the template";

    // The print option and the template are changed before opening, so the values seen afterwards
    // can only have come from the file.
    window->ui.printing->click();
    ASSERT_TRUE(window->File1Select("default.tpl"));
    desktop.fileAnswers.push_back(path + ".pgw");
    window->ui.mnOpen->trigger();
    EXPECT_EQ(window->title(), "Saved Title");
    EXPECT_EQ(window->txthomepage(), "a.htm");
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"a.htm", "b.png"}));
    EXPECT_TRUE(window->ui.printing->isChecked());
    EXPECT_EQ(window->ui.File1->currentItem()->text().toStdString(), "plain.tpl");
    EXPECT_EQ(window->File1Selected(), "plain.tpl");
}

TEST_F(MainWindowTest, ProjectsThatCannotBeOpenedOrSavedSayWhyAndChangeNothing) {
    // A file with no project settings is refused with a notice naming it, and the window keeps its
    // title and list.
    ChooseContentFolder(MakeFolder("book", {{"a.htm", "a"}}));
    window->setTitle("Work In The Window");
    const std::string damaged = temp.filePath(QStringLiteral("damaged.pgw")).toStdString();
    WriteFile(damaged, "====\r\nnot a project at all\r\n");
    desktop.fileAnswers.push_back(damaged);
    window->ui.mnOpen->trigger();
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].title, "Open Project");
    EXPECT_EQ(desktop.msgBoxes[0].text, "The file " + damaged +
                                            " is not a project: it holds no project settings." +
                                            "\r\nThe project in the window is unchanged.");
    EXPECT_EQ(window->title(), "Work In The Window");
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"a.htm"}));

    // Saving into a missing folder reports the system's error text and says any earlier file at
    // that path is unchanged.
    const std::string missing = temp.filePath(QStringLiteral("no such folder/p.pgw")).toStdString();
    desktop.fileAnswers.push_back(missing);
    window->ui.mnSave->trigger();
    ASSERT_EQ(desktop.msgBoxes.size(), 2u);
    EXPECT_EQ(desktop.msgBoxes[1].text,
              "The project could not be saved to " + missing +
                  ": No such file or directory.\r\nAny file that was there before is unchanged.");
}

TEST_F(MainWindowTest, ACommandLineProjectIsLoadedAtStartUp) {
    // Writes a project from the fixture window, clears ProjectFolder, then a second frmmain loads
    // that path through Form_Load and must get the author and the file list from it.
    ChooseContentFolder(MakeFolder("book", {{"index.htm", "i"}}));
    window->setAuthor("From The Command Line");
    const std::string path = temp.filePath(QStringLiteral("start.pgw")).toStdString();
    // Write returns a WriteResult; any value other than Failed counts as written.
    ASSERT_NE(ProjectFile::Write(*window, path, platform::ProgramVersion()),
              ProjectFile::WriteResult::Failed);

    ModMain::ProjectFolder.clear();
    frmmain started;
    started.Form_Load(path);
    EXPECT_EQ(started.author(), "From The Command Line");
    EXPECT_EQ(Entries(started), (std::vector<std::string>{"index.htm"}));
    EXPECT_EQ(started.ui.SSTab1->currentIndex(), 0);
    EXPECT_EQ(started.Caption(), frmmain::RunTimeCaption()); // the later steps ran too
    EXPECT_TRUE(desktop.msgBoxes.empty());                   // same version: no question
}

TEST_F(MainWindowTest, AMissingCommandLineProjectSaysSoAndTheWindowStartsAsNew) {
    // fresh is a window loaded with an empty path, giving the values a new window starts with.
    frmmain fresh;
    fresh.Form_Load("");
    const std::string missing = temp.filePath(QStringLiteral("nonexistent.pgw")).toStdString();
    desktop.msgAnswers = {MsgResult::Yes}; // what a version question would have been answered
    frmmain started;
    started.Form_Load(missing);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].title, "Open Project");
    EXPECT_EQ(desktop.msgBoxes[0].text, "The project " + missing +
                                            " could not be read: No such file or directory.\r\n"
                                            "The project in the window is unchanged.");
    // Each tuple holds a field's name, the value loaded from the missing path and the fresh
    // window's value; the name labels any failure.
    for (const auto& [field, got, wanted] : {std::tuple{"title", started.title(), fresh.title()},
                                             {"author", started.author(), fresh.author()},
                                             {"txtpath", started.txtpath(), fresh.txtpath()},
                                             {"password", started.password(), fresh.password()}})
        EXPECT_EQ(got, wanted) << field;
    EXPECT_EQ(started.Caption(), frmmain::RunTimeCaption()); // the later steps ran too
}

} // namespace
