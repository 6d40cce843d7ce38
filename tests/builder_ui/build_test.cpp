// Building from the window: the e-book's settings and content are the window's values, and each
// check of the build answers in the window.
#include "bag_package.h"
#include "build_engine.h"
#include "controls.h"
#include "decoder.h"
#include "exe_resources.h"
#include "md5.h"
#include "modmain.h"
#include "page_transforms.h"
#include "qt_text.h"
#include "settings_bag.h"
#include "text_codec.h"
#include "ui_fixture.h"
#include "wizard.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <regex>

using namespace uitest;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// Reads a stored property and passes its text through BlowFish::DecodeText, so a check can compare
// the decoded value with what the window held.
std::string Decoded(const SettingsBag& bag, const char* name) {
    return BlowFish::DecodeText(bag.ReadProperty(name).asText(), "", false);
}

// Returns nullopt when the file has no resource index, when no entry of that type and text name
// exists, or when its bytes cannot be read. has_value() therefore tells whether a content file was
// stored.
std::optional<std::string> Resource(const std::string& path, const platform::ResId& type,
                                    const std::string& name) {
    const auto index = platform::ResourceIndex::Load(path);
    if (!index)
        return std::nullopt;
    const auto entry = index->find(type, platform::ResId::Text(name));
    std::string bytes;
    if (!entry || !platform::ReadResource(path, *entry, bytes))
        return std::nullopt;
    return bytes;
}

class BuildTest : public WindowTest {
public:
    // The length 17 is given explicitly because the literal holds NUL bytes: 8 signature bytes, 2
    // zeros and 7 letters. A literal alone would end at the first zero, and the full length lets
    // the tests show that binary bytes survive.
    std::string pictureBytes = std::string("\x89PNG\r\n\x1a\n\0\0picture", 17);
    std::string content;

    void SetUp() override {
        WindowTest::SetUp();
        // The dot-file must never appear in the list, as the sorted four-entry list in
        // FillTheProject shows.
        content =
            MakeFolder("book", {{"index.htm", "<html><body><a href=\"page2.htm\">next</a></body></html>"},
                                {"page2.htm", "<html><body><a href=\"index.htm\">back</a></body></html>"},
                                {"style.css", "body{color:navy}"},
                                {"picture.png", pictureBytes},
                                {".private", "never listed"}});
    }

    // What an author does on the six tabs before pressing Build.
    void FillTheProject() {
        ChooseContentFolder(content);
        window->ui.SSTab1->setCurrentIndex(1);
        window->ui.txthomepage->clear();
        QTest::keyClicks(window->ui.txthomepage, QStringLiteral("index.htm"));
        // Select All ticks every file. Row 1 of the sorted list is then page2.htm, which is
        // unticked so the built e-book must lack it.
        window->ui.cmdselall->click();
        ASSERT_EQ(Entries(*window),
                  (std::vector<std::string>{"index.htm", "page2.htm", "picture.png", "style.css"}));
        window->lstFilesSetChecked(1, false); // page2.htm stays out
        window->ui.title->setText(QStringLiteral("The Harbour"));
        window->ui.author->setText(QStringLiteral("Ann \u00c9crivain"));
        window->ui.ebookid->setText(QStringLiteral("HB-7"));
        window->ui.comment->setPlainText(QStringLiteral("A short book."));
        // Each click ticks a box that starts unticked, as the Protected, Printing, Load and Exit
        // values read back from the built e-book show.
        QTest::mouseClick(window->ui.passprotect, Qt::LeftButton);
        window->ui.password->setText(QStringLiteral("open sesame"));
        window->ui.txtLoad_msg->clear();
        QTest::mouseClick(window->ui.norightclick, Qt::LeftButton);
        QTest::mouseClick(window->ui.printing, Qt::LeftButton);
        QTest::mouseClick(window->ui.onLoad_msg, Qt::LeftButton);
        QTest::keyClicks(window->ui.txtLoad_msg, QStringLiteral("Welcome aboard"));
        QTest::mouseClick(window->ui.onExit_url, Qt::LeftButton);
        QTest::keyClicks(window->ui.txtExit_Url, QStringLiteral("https://harbour.example/bye"));
        const std::string out = MakeFolder("out", {});
        // A harbour.exe left by an earlier pass is removed so the result checked comes from this
        // build.
        std::filesystem::remove(out + "/harbour.exe");
        // The queued folder is what the stubbed folder dialog returns when cmdoutput is clicked.
        desktop.folderAnswers.push_back(out);
        window->ui.cmdoutput->click();
        window->ui.File1->setCurrentRow(1); // plain.tpl
        window->ui.txtoutfile->clear();
        // The name is typed without ".exe", and the window later shows "harbour.exe".
        QTest::keyClicks(window->ui.txtoutfile, QStringLiteral("harbour"));
    }
};

TEST_F(BuildTest, BothBuildCommandsMakeAnEbookOfTheWindowsValues) {
    // Both the button and the menu action are tried, each on a fresh window, so the state of one
    // build does not leak into the other.
    const std::pair<const char*, std::function<void(frmmain&)>> commands[] = {
        {"cmdcompile", [](frmmain& w) { w.ui.cmdcompile->click(); }},
        {"mnBuild", [](frmmain& w) { w.ui.mnBuild->trigger(); }}};
    for (const auto& [name, press] : commands) {
        SCOPED_TRACE(name);
        desktop.msgBoxes.clear();
        window = std::make_unique<frmmain>();
        window->Form_Load("");
        window->show();
        FillTheProject();
        press(*window);

        // "out" sits beside the content folder, under the same parent.
        const std::string output = content.substr(0, content.rfind('/')) + "/out/harbour.exe";
        ASSERT_FALSE(desktop.msgBoxes.empty());
        const auto& finished = desktop.msgBoxes.back();
        EXPECT_EQ(finished.title, "Compile Finished.");
        EXPECT_EQ(finished.text,
                  "Your ebook has now been compiled to\r\n\r\n" + output + "\r\n\r\nYou want to test it?");
        EXPECT_EQ(finished.buttons, MsgButtons::YesNo);
        // No answer was queued, so the test question gets No and nothing is started.
        EXPECT_TRUE(desktop.started.empty()); // answered No
        EXPECT_EQ(window->txtoutfile(), "harbour.exe");
        EXPECT_EQ(window->ui.Label18->text().toStdString(), "Build Progress 100%");
        EXPECT_FALSE(window->ui.Bar2->isHidden());
        EXPECT_EQ(window->ui.Bar2->width(), window->ui.bar1->width());

        SettingsBag bag;
        ASSERT_TRUE(BagPackage::Open(output, bag));
        md5 digest;
        EXPECT_EQ(bag.ReadProperty("Protected").asText(), "TRUE");
        // The password is stored as the MD5 hex digest of its text, not as the text.
        EXPECT_EQ(bag.ReadProperty("Password").asText(), digest.DigestStrToHexStr("open sesame"));
        EXPECT_EQ(bag.ReadProperty("HomePage").asText(), "index.htm");
        EXPECT_EQ(Decoded(bag, "Title"), "The Harbour");
        // The literal is split because a 'c' directly after \x89 would be read as more hex digits
        // of that escape. The same holds for the split at the info-text check.
        EXPECT_EQ(Decoded(bag, "Author"), "Ann \xC3\x89"
                                          "crivain");
        EXPECT_EQ(Decoded(bag, "EbookId"), "HB-7");
        // The comment is stored with its nibbles swapped rather than passed through the decoder.
        EXPECT_EQ(bag.ReadProperty("Comment").asText(), SwapNibbles("A short book."));
        EXPECT_EQ(bag.ReadProperty("Printing").asInt(), 1);
        EXPECT_EQ(bag.ReadProperty("Load").asText(), "MSG");
        EXPECT_EQ(Decoded(bag, "LoadValue"), "Welcome aboard");
        EXPECT_EQ(bag.ReadProperty("Exit").asText(), "URL");
        EXPECT_EQ(Decoded(bag, "ExitValue"), "https://harbour.example/bye");
        EXPECT_EQ(Decoded(bag, "Version"), "2.5.0");

        const auto type = platform::ResId::Number(ModMain::ContentResourceType);
        // Content resources are named by the file name in upper case: picture.png is stored as
        // PICTURE.PNG.
        EXPECT_EQ(Resource(output, type, "PICTURE.PNG"), pictureBytes);
        EXPECT_EQ(Resource(output, type, "STYLE.CSS"), "body{color:navy}");
        EXPECT_TRUE(Resource(output, type, "INDEX.HTM").has_value());
        EXPECT_FALSE(Resource(output, type, "PAGE2.HTM").has_value()); // not checked
        const auto index = platform::ResourceIndex::Load(output);
        ASSERT_TRUE(index.has_value());
        const auto custom = index->find(platform::ResId::Text("CUSTOM"), platform::ResId::Number(101));
        ASSERT_NE(custom, nullptr);
        std::string infoText;
        ASSERT_TRUE(platform::ReadResource(output, *custom, infoText));
        // The info text starts with title:author:id:home page:, the same layout as the info text
        // in the ModMain resource test.
        EXPECT_EQ(infoText.rfind("The Harbour:Ann \xC3\x89"
                                 "crivain:HB-7:index.htm:",
                                 0),
                  0u)
            << infoText;

        // Still a program that runs.
        QProcess ebook;
        // The built e-book must still start as a program and exit with code 0 within ten seconds.
        ebook.start(QString::fromStdString(output), {});
        ASSERT_TRUE(ebook.waitForFinished(10000));
        EXPECT_EQ(ebook.exitCode(), 0);
    }
}

// Names and texts as people write them: a folder "Bücher", a file whose name is not UTF-8, a
// Cyrillic password and title.
TEST_F(BuildTest, NamesAndTextsOutsideAsciiAreListedBuiltAndNamedAsWritten) {
    const std::string gif = "GIF89a latin-1 name";
    // "B\xC3\xBC" is split from "cher" because a 'c' would continue the hex escape. The same
    // applies to the output folder name further down.
    const std::string books = MakeFolder(
        "B\xC3\xBC"
        "cher",
        {{"index.htm", "<html></html>"}, {"caf\xE9.gif", gif}, {"caf\xC3\xA9.htm", "<p>caf\xC3\xA9</p>"}});
    ChooseContentFolder(books);
    // Entries sort by bytes, so the UTF-8 name ("caf" then C3) comes before the Latin-1 one ("caf"
    // then E9).
    ASSERT_EQ(Entries(*window), (std::vector<std::string>{"caf\xC3\xA9.htm", "caf\xE9.gif", "index.htm"}));
    // Shown with a replacement character; the entry still names the file.
    EXPECT_EQ(window->ui.lstFiles->item(1)->text(), QString::fromUtf8("caf\uFFFD.gif"));
    window->ui.cmdselall->click();

    window->setTxthomepage("nowhere.htm");
    window->ui.cmdcompile->click();
    ASSERT_FALSE(desktop.msgBoxes.empty());
    // A missing index page stops the build, and the message names the content folder joined with
    // the typed name.
    EXPECT_EQ(desktop.msgBoxes.back().text,
              "The index page name you entered was not found.\r\n\r\n" + books + "/nowhere.htm");

    window->ui.txthomepage->clear();
    QTest::keyClicks(window->ui.txthomepage, QStringLiteral("index.htm"));
    const QString password = QString::fromUtf8("\u0441\u0435\u043a\u0440\u0435\u0442"); // секрет
    window->ui.title->setText(QString::fromUtf8("\u041a\u043d\u0438\u0433\u0430 \u65e5\u672c"));
    QTest::mouseClick(window->ui.passprotect, Qt::LeftButton);
    window->ui.password->clear();
    for (const QChar c : password) // QTest::keyClicks knows Latin-1 keys only
        QTest::sendKeyEvent(QTest::Click, window->ui.password, Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_EQ(window->ui.password->text(), password);
    const std::string out = MakeFolder("T\xC3\xA9l\xC3\xA9"
                                       "chargements",
                                       {});
    desktop.folderAnswers.push_back(out);
    window->ui.cmdoutput->click();
    window->ui.txtoutfile->setText(QStringLiteral("guide"));
    desktop.msgBoxes.clear();
    window->ui.cmdcompile->click();
    ASSERT_FALSE(desktop.msgBoxes.empty());
    EXPECT_EQ(desktop.msgBoxes.back().text,
              "Your ebook has now been compiled to\r\n\r\n" + out + "/guide.exe\r\n\r\nYou want to test it?");

    const std::string output = out + "/guide.exe";
    const auto type = platform::ResId::Number(ModMain::ContentResourceType);
    // Only ASCII letters are upper-cased in stored names: byte E9 and the UTF-8 bytes of é stay
    // unchanged.
    EXPECT_EQ(Resource(output, type, "CAF\xE9.GIF"), gif);
    EXPECT_EQ(Resource(output, type, "CAF\xC3\xA9.HTM"), "<p>caf\xC3\xA9</p>");
    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(output, bag));
    md5 digest;
    const std::string stored = bag.ReadProperty("Password").asText();
    // The digest is of the password's UTF-8 bytes. The loop rules out a lossy conversion to
    // question marks and a different word of the same length.
    EXPECT_EQ(stored, digest.DigestStrToHexStr("\xD1\x81\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82"));
    for (const char* other : {"??????", "\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6"}) { // жжжжжж
        EXPECT_NE(stored, digest.DigestStrToHexStr(other)) << other;
    }
    EXPECT_EQ(Decoded(bag, "Title"), "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC");
    std::filesystem::remove_all(books); // the temporary folder cannot spell the Latin-1 name
}

TEST_F(BuildTest, YesToTheTestQuestionStartsTheEbookMinimised) {
    FillTheProject();
    // The queued Yes answers the test question, so exactly one program is started, minimised.
    desktop.msgAnswers.push_back(MsgResult::Yes);
    window->ui.cmdcompile->click();
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0].style, platform::WindowStyle::Minimised);
    // 12 is the length of "/harbour.exe".
    EXPECT_EQ(desktop.started[0].path.substr(desktop.started[0].path.size() - 12), "/harbour.exe");
}

TEST_F(BuildTest, WithNoTemplateSelectedTheDefaultTemplateIsUsed) {
    FillTheProject();
    window->ui.File1->clearSelection();
    // The template list has no selection, yet the build still finishes.
    ASSERT_EQ(window->File1Selected(), std::nullopt);
    window->ui.cmdcompile->click();
    EXPECT_EQ(desktop.msgBoxes.back().title, "Compile Finished.");
}

TEST_F(BuildTest, EachCheckAnswersInTheWindow) {
    const std::string noFiles = "No project files were found please select your project folder.";
    // The content folder listed, its index page named and every file ticked: only the case's change stops it.
    const auto ready = [](BuildTest& t) {
        t.ChooseContentFolder(t.content);
        t.window->setTxthomepage("index.htm");
        t.window->ui.cmdselall->click();
        t.window->setTxtoutfile("harbour.exe");
    };
    struct Case {
        const char* what;
        std::function<void(BuildTest&)> prepare;
        std::function<std::string(BuildTest&)> text;
        MsgIcon icon;
        int tab;                     // the tab selected afterwards
        QWidget* (*focus)(frmmain&); // the control with the focus afterwards, when one is named
        int start = 4;               // the tab selected before
    };
    // Turns a constant message into the Case's text function.
    const auto fixed = [](std::string text) { return [text](BuildTest&) { return text; }; };
    // Each case changes one thing from a fresh window and presses Build. The build must stop with
    // exactly one message box, titled with the window caption and carrying the given icon, and
    // leave the given tab selected.
    const Case cases[] = {
        {"empty folder box", [](BuildTest&) {}, fixed(noFiles), MsgIcon::Information, 0, nullptr},
        {"empty list", [](BuildTest& t) { t.window->setTxtpath(t.MakeFolder("nothing", {})); },
         fixed(noFiles), MsgIcon::Information, 4, nullptr},
        {"blank index page",
         [](BuildTest& t) {
             t.ChooseContentFolder(t.content);
             t.window->setTxthomepage("   ");
         },
         fixed("You need to include the name of your default index page."), MsgIcon::Information, 1,
         [](frmmain& w) -> QWidget* { return w.ui.txthomepage; }},
        {"missing index page",
         [](BuildTest& t) {
             t.ChooseContentFolder(t.content);
             t.window->setTxthomepage("nowhere.htm");
         },
         [](BuildTest& t) {
             // The expected text is built from the content folder itself, since that is where the
             // index page is looked for.
             return "The index page name you entered was not found.\r\n\r\n" + t.content + "/nowhere.htm";
         },
         MsgIcon::Critical, 4, nullptr},
        {"index page with a wildcard",
         [&](BuildTest& t) {
             ready(t);
             t.window->ui.txthomepage->clear();
             QTest::keyClicks(t.window->ui.txthomepage, QStringLiteral("*.htm"));
         },
         fixed(
             "The index page names one file of your project folder; *.htm holds a wildcard (* or ?).\r\n\r\n"
             "Enter the file name of your default index page, then build again."),
         MsgIcon::Information, 1, [](frmmain& w) -> QWidget* { return w.ui.txthomepage; }},
        {"another folder typed in",
         [&](BuildTest& t) {
             ready(t);
             const std::string other = t.MakeFolder("other", {{"index.htm", "<p>other</p>"}});
             t.window->ui.txtpath->clear();
             // The typed path ends in "/" and names a different folder than the one listed. The
             // message quotes both, with the listed folder also ending in "/".
             QTest::keyClicks(t.window->ui.txtpath, QString::fromStdString(other + "/"));
         },
         [](BuildTest& t) {
             return "The project folder shown, " + t.window->txtpath() +
                    ", is not the folder whose files are listed, " + t.content +
                    "/.\r\n\r\nPress Browse on the Project tab to list the folder you want, then build "
                    "again.";
         },
         MsgIcon::Information, 0, nullptr},
        {"index page not checked",
         [](BuildTest& t) {
             t.ChooseContentFolder(t.content);
             t.window->setTxthomepage("index.htm");
         },
         fixed(
             "The index page index.htm is not among the files checked to include, so the ebook would have no "
             "home page.\r\n\r\nCheck it in the file list (Select All checks every file), then build again."),
         MsgIcon::Information, 1, nullptr},
        {"no output folder",
         [&](BuildTest& t) {
             ready(t);
             // With the output folder cleared the build stops on tab 4. This case starts from tab
             // 2 (its last field) so the move is visible.
             t.window->setTxtoutfolder("");
         },
         fixed("You have not chosen an output folder for your ebook.\r\n\r\nPress Browse beside Output "
               "Folder on "
               "the Build tab to choose one, then build again."),
         MsgIcon::Information, 4, nullptr, 2},
        {"content over 2 GiB",
         [&](BuildTest& t) {
             // Sparse: as large as it says, without the disk space.
             const std::string film = t.content + "/film.mp4";
             WriteFile(film, "");
             // 2 << 30 is 2147483648 bytes, one more than the 2147483647 limit, so this file alone
             // is too much. The sparse file costs no disk space.
             std::filesystem::resize_file(film, std::uint64_t{2} << 30);
             ready(t);
         },
         [](BuildTest& t) {
             // The expected size adds the default template to every ordinary non-dot file in the
             // folder. The shift by 20 turns bytes into whole megabytes, rounded down.
             std::uint64_t size = std::filesystem::file_size(TemplateFolder() + "/default.tpl");
             for (const auto& entry : std::filesystem::directory_iterator(t.content))
                 if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                     size += entry.file_size();
             // The film is removed here, after the build has run, so the content folder holds only
             // its usual files again.
             std::filesystem::remove(t.content + "/film.mp4");
             return "The template and the files checked to include come to " + std::to_string(size >> 20) +
                    " MB, more than an ebook can hold: at most 2 GiB (2147483647 bytes).\r\n\r\nLeave out "
                    "some "
                    "of the larger files, then build again.";
         },
         MsgIcon::Critical, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.msgBoxes.clear();
        window = std::make_unique<frmmain>();
        window->Form_Load("");
        window->show();
        // ModMain::ProjectFolder is shared global state. Clearing it keeps a folder chosen in an
        // earlier case from carrying over.
        ModMain::ProjectFolder.clear();
        c.prepare(*this);
        // The start tab is set just before pressing Build so the test can see which tab the check
        // moves to.
        window->ui.SSTab1->setCurrentIndex(c.start);
        window->ui.cmdcompile->click();
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_EQ(desktop.msgBoxes[0].text, c.text(*this));
        EXPECT_EQ(desktop.msgBoxes[0].icon, c.icon);
        EXPECT_EQ(desktop.msgBoxes[0].title, window->Caption());
        EXPECT_EQ(window->ui.SSTab1->currentIndex(), c.tab);
        if (c.focus) {
            EXPECT_EQ(window->focusWidget(), c.focus(*window));
        }
        // The progress bar stays visible even when a check stops the build.
        EXPECT_FALSE(window->ui.Bar2->isHidden());
    }
}

TEST_F(BuildTest, CompileFinishedNamesTheFoldersLeftOut) {
    // Subfolders are added, one of them a dot-folder. Only the visible ones, css and images in
    // sorted order, are named as left out.
    MakeFolder("book", {{"images/harbour.png", pictureBytes}, {"css/site.css", "p{}"}, {".cache/x", "x"}});
    FillTheProject();
    window->ui.cmdcompile->click();
    ASSERT_FALSE(desktop.msgBoxes.empty());
    EXPECT_EQ(desktop.msgBoxes.back().title, "Compile Finished.");
    EXPECT_EQ(
        desktop.msgBoxes.back().text,
        "Your ebook has now been compiled to\r\n\r\n" + content.substr(0, content.rfind('/')) +
            "/out/harbour.exe\r\n\r\nLeft out, as only the files directly in the project folder are stored: "
            "the folders\r\ncss\r\nimages\r\n\r\nYou want to test it?");
}

// The wizard's steps taken without choosing an output folder in step 3 leave the main window's empty.
TEST_F(BuildTest, AfterTheWizardWithoutAnOutputFolderTheBuildAsksForOne) {
    const std::string cwd = MakeFolder("cwd", {});
    const QString before = QDir::currentPath();
    // The working directory is made an empty folder, so the final check can show that a build with
    // no output folder writes nothing there.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(cwd)));
    {
        wizard steps(*window);
        steps.show();
        desktop.folderAnswers.push_back(content);
        steps.ui.browse1->click();
        steps.ui.cmdNext1->click();
        steps.ui.cmdNext2->click();
        steps.ui.cmdNext3->click();
        QTest::keyClicks(steps.ui.txtoutfile, QStringLiteral("guide"));
        steps.ui.Command2->click();
    }
    window->setTxthomepage("index.htm");
    window->ui.cmdselall->click();
    window->ui.cmdcompile->click();
    // The working directory is restored before the asserts, so a failing ASSERT does not leave it
    // changed.
    QDir::setCurrent(before);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].text.rfind("You have not chosen an output folder for your ebook.", 0), 0u)
        << desktop.msgBoxes[0].text;
    EXPECT_EQ(window->ui.SSTab1->currentIndex(), 4);
    EXPECT_TRUE(std::filesystem::is_empty(cwd));
}

// The About tab's warning against what a built e-book holds: with a password and every protection
// ticked, the files stand in the e-book's file for anyone to read.
TEST_F(BuildTest, TheAboutWarningIsTrueOfABuiltEbook) {
    FillTheProject();
    QTest::mouseClick(window->ui.EncryptContent, Qt::LeftButton);
    // The password box, No Right Click and Encrypt Content are all ticked.
    ASSERT_TRUE(window->passprotect() && window->norightclick() && window->EncryptContent());
    window->ui.cmdcompile->click();
    ASSERT_EQ(desktop.msgBoxes.back().title, "Compile Finished.");
    const std::string bytes = ReadFile(content.substr(0, content.rfind('/')) + "/out/harbour.exe");
    // Even with everything ticked, the picture and the stylesheet appear byte for byte in the
    // file. The index page appears as the hex text of its protected form, as HiddenPage writes it.
    EXPECT_NE(bytes.find(pictureBytes), std::string::npos);
    EXPECT_NE(bytes.find("body{color:navy}"), std::string::npos);
    EXPECT_NE(bytes.find(StringToHex(ModMain::BlockRightClick(ReadFile(content + "/index.htm")))),
              std::string::npos);

    const QLabel* warning = window->ui.Label17;
    const std::string text = warning->text().toStdString();
    EXPECT_EQ(text.find("cannot be taken apart"), std::string::npos) << text;
    EXPECT_NE(text.find("encrypts nothing"), std::string::npos) << text;
    EXPECT_NE(text.find("can read what it stores with other tools"), std::string::npos) << text;
    // The wrapped text's height at the label's width fits within its height, so no part of the
    // warning is cut off.
    EXPECT_LE(warning->heightForWidth(warning->width()), warning->height()); // shown whole
}

TEST_F(BuildTest, RebuildingIntoTheContentFolderStoresNoEarlierEbook) {
    // Choosing the content folder makes it the output folder too: the e-book lands among the pages.
    ChooseContentFolder(content);
    window->setTxthomepage("index.htm");
    window->ui.txtoutfile->setText(QStringLiteral("harbour"));
    window->ui.cmdselall->click();
    window->ui.cmdcompile->click();
    const std::string output = content + "/harbour.exe";
    ASSERT_TRUE(std::filesystem::exists(output));
    // Each later build must give exactly this size, which shows that the earlier harbour.exe
    // sitting in the folder is never stored.
    const auto firstSize = std::filesystem::file_size(output);

    for (int build = 0; build < 2; ++build) {
        ChooseContentFolder(content);
        window->ui.cmdselall->click();
        // harbour.exe is listed and ticked by Select All, yet the message names it as left out and
        // no HARBOUR.EXE resource is stored.
        ASSERT_EQ(Entries(*window), (std::vector<std::string>{"harbour.exe", "index.htm", "page2.htm",
                                                              "picture.png", "style.css"}));
        desktop.msgBoxes.clear();
        window->ui.cmdcompile->click();
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_NE(
            desktop.msgBoxes[0].text.find("Left out, as they are ebooks themselves:\r\nharbour.exe\r\n"),
            std::string::npos)
            << desktop.msgBoxes[0].text;
        const auto type = platform::ResId::Number(ModMain::ContentResourceType);
        EXPECT_FALSE(Resource(output, type, "HARBOUR.EXE").has_value());
        EXPECT_TRUE(Resource(output, type, "PAGE2.HTM").has_value());
        EXPECT_EQ(std::filesystem::file_size(output), firstSize) << "build " << build;
    }
}

} // namespace

namespace {

// The sample folder is reached from the fixtures folder through "..".
const std::string kSample = std::string(WD_FIXTURES_DIR) + "/../../examples/sample";

TEST_F(BuildTest, TheSampleFolderBuildsAfterBrowseAndSelectAll) {
    // canonical gives an absolute path with no ".." parts before the folder is chosen.
    ChooseContentFolder(std::filesystem::canonical(kSample).string());
    EXPECT_EQ(Entries(*window), (std::vector<std::string>{"chapter1.htm", "chapter2.htm", "index.htm",
                                                          "lighthouse.png", "style.css"}));
    window->setTxthomepage("index.htm");
    window->ui.cmdselall->click();
    const std::string out = MakeFolder("sample-out", {});
    desktop.folderAnswers.push_back(out);
    window->ui.cmdoutput->click();
    window->ui.cmdcompile->click();
    ASSERT_FALSE(desktop.msgBoxes.empty());
    // With no e-book name given, the first box says a default name will be used. The e-book is
    // then written as ebook.exe in the chosen folder.
    EXPECT_EQ(desktop.msgBoxes.front().text,
              "You have not entered in a name for your ebook. A default name will be provided for you.");
    EXPECT_EQ(desktop.msgBoxes.back().title, "Compile Finished.");
    const auto type = platform::ResId::Number(ModMain::ContentResourceType);
    for (const char* name : {"INDEX.HTM", "CHAPTER1.HTM", "CHAPTER2.HTM", "LIGHTHOUSE.PNG", "STYLE.CSS"})
        EXPECT_TRUE(Resource(out + "/ebook.exe", type, name).has_value()) << name;
}

TEST(SampleFolder, EveryLinkNamesAFileOfTheFolder) {
    // The regex captures double-quoted href and src values that contain neither '#' nor ':'.
    // Anchors and URLs with a scheme are therefore skipped, and each remaining value must name a
    // file in the sample folder.
    const std::regex link(R"re((?:href|src)="([^"#:]+)")re");
    int links = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSample)) {
        if (entry.path().extension() != ".htm")
            continue;
        const std::string page = ReadFile(entry.path().string());
        for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it, ++links)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(kSample) / (*it)[1].str()))
                << entry.path().filename() << " links to " << (*it)[1];
    }
    // Requiring at least 8 links keeps the test from passing by matching no links at all.
    EXPECT_GE(links, 8);
}

} // namespace
