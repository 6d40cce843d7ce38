/*
 * Tests ProjectFile's save, open, new-project and save-question paths against FakeProjectWindow
 * and a ScriptedDesktop. The desktop records each message box and file dialog and replays queued
 * answers from msgAnswers and fileAnswers. The usual pattern fills a window with a known project,
 * saves it through the scripted save dialog, opens it into a window holding other values, and
 * compares every field. Other tests write project files by hand (banner, then a BagPackage) to
 * reach version questions, stale texts and damaged files. Failing and killed saves run in child
 * processes. ModMain::ProjectFolder is global, so SetUp resets it and tests check that only a
 * successful load changes it.
 */
#include "bag_package.h"
#include "fake_project_window.h"
#include "modmain.h"
#include "named_pipe.h"
#include "own_temp_files.h"
#include "project_file.h"
#include "project_test_support.h"
#include "scripted_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using projecttest::ReadFile;
using projecttest::TempFolder;
using projecttest::WriteFile;

// Being in the same namespace as ProjectFields, this overload is found by lookup and used by gtest
// to print a field set in failure messages instead of raw bytes.
void PrintTo(const ProjectFields& f, std::ostream* os) {
    *os << "{path=" << f.txtpath << " title=" << f.title << " author=" << f.author << " id=" << f.ebookid
        << " comment=" << f.comment << " home=" << f.txthomepage << " out=" << f.txtoutfolder << "|"
        << f.txtoutfile << " pass=" << f.passprotect << "/" << f.password << "/" << f.passwordEnabled
        << " nrc=" << f.norightclick << " enc=" << f.EncryptContent << " options=";
    // Prints each frame's option as state[text,enabled], indexed as in ProjectFields.
    for (int i = 0; i < 4; ++i)
        *os << f.option[i] << "[" << f.text[i] << "," << f.textEnabled[i] << "] ";
    *os << "list=";
    for (const auto& [name, checked] : f.lstFiles)
        *os << name << (checked ? "(x) " : " ");
    *os << "bar2=" << f.Bar2Visible << "}";
}

namespace {

// The running version. A project saved with it carries ProjectVer "2.5.3", and the banner and
// version question show it as "2.5.3" and "2.5 Build 3".
const platform::Version kOwn{2, 5, 3};
const std::string kCrLf = "\r\n";

// Which option of a frame is clicked; Address is always the option one past the Message option.
enum class Choice { None, Message, Address };

class ProjectFileTest : public ::testing::Test {
protected:
    TempFolder tmp;
    testsupport::ScriptedDesktop desk;
    // The trailing slash matters: a PATH without it is kept but lists no files (see
    // PathWithoutFinalSlashListsNothing).
    std::string content = tmp / "content files/";

    // The folder holds a hidden file and a subfolder besides three pages. Loading lists only
    // A.css, b.TXT and index.htm in that order, which is what Filled and the version test expect.
    // ProjectFolder gets a marker value so a test can see whether a load set it.
    void SetUp() override {
        std::filesystem::create_directories(content + "sub");
        for (const char* name : {"index.htm", "b.TXT", "A.css", ".hidden", "sub/inner.htm"})
            WriteFile(content + name, "x");
        ModMain::ProjectFolder = "untouched/";
    }

    // A project as the author leaves it: the options set by their clicks, then their texts typed.
    FakeProjectWindow Filled(Choice load = Choice::Address, Choice exit = Choice::Message) {
        FakeProjectWindow w;
        w.f.txtpath = content;
        // The title, comment and exit text hold single bytes above 0x7F that are not valid UTF-8,
        // so a round trip proves text is kept byte for byte.
        w.f.title = "\x93"
                    "Caf\xE9 \x80"
                    "uro\x94";
        w.f.author = "A. Writer";
        w.f.ebookid = "Book-77";
        w.f.comment = "first line\r\nsecond \xA9 line";
        w.f.txthomepage = "index.htm";
        w.setPassprotect(1);
        w.f.password = "s3cret-Pa55";
        w.f.norightclick = 1;
        w.f.EncryptContent = 1;
        w.f.txtoutfolder = tmp / "out/";
        w.f.txtoutfile = "book.exe";
        w.f.printing = 1;
        w.f.chosenTemplate = "quorrel.tpl";
        Choose(w, ActionOption::onLoad_msg, load, "Welcome!", "http://example.org/start");
        Choose(w, ActionOption::OnExit_msg, exit, "Goodbye \xA9", "http://example.org/bye");
        // Exactly the listing a load makes of the content folder, so the reopened window can
        // compare equal to this one.
        w.f.lstFiles = {{"A.css", false}, {"b.TXT", false}, {"index.htm", false}};
        return w;
    }

    static void Choose(FakeProjectWindow& w, ActionOption message, Choice choice, const std::string& text,
                       const std::string& address) {
        if (choice == Choice::None)
            return;
        // Relies on the enum order, so onLoad_msg + 1 is onLoad_Url and OnExit_msg + 1 is
        // onExit_url.
        const auto option =
            choice == Choice::Message ? message : static_cast<ActionOption>(static_cast<int>(message) + 1);
        // Goes through putOption, the click action, rather than f.option, so the frame's text
        // boxes are enabled and emptied as a click would. Only the chosen option's text is then
        // typed.
        w.putOption(option, true);
        w.setActionText(ProjectWindow::OwnText(option), choice == Choice::Message ? text : address);
    }

    // A window holding another project, so that nothing read back can come from before.
    static FakeProjectWindow Other() {
        FakeProjectWindow w;
        // Every field differs from Filled's, and the list holds a checked old.htm and a checked
        // A.css, so a field a load forgets to set, or a list it fails to clear, shows up as a
        // mismatch.
        w.f = {"/elsewhere/",
               "t",
               "a",
               "i",
               "c",
               "h.htm",
               "/o/",
               "o.exe",
               1,
               "pw",
               true,
               1,
               1,
               {true, false, false, true},
               {"m", "u", "e", "x"},
               {false, false, false, false},
               {{"old.htm", true}, {"A.css", true}},
               false,
               0,
               "wendril.tpl"};
        return w;
    }

    void Save(FakeProjectWindow& w, const std::string& path) {
        // Queues the path as the next file dialog's answer; SaveProject takes it from there
        // instead of asking anyone.
        desk.fileAnswers.push_back(path);
        ProjectFile::SaveProject(w, kOwn);
    }

    void Open(FakeProjectWindow& w, const std::string& path) {
        desk.fileAnswers.push_back(path);
        ProjectFile::OpenProject(w, kOwn);
    }

    // The exact text of the version question. The test compares it byte for byte, CRLFs included.
    static std::string VersionQuestion(const std::string& saved) {
        return "Your Project File was Build with Quillamore Pagewright Ver." + saved + kCrLf +
               "But your software version is 2.5 Build 3 It may not compatible with this software version" +
               kCrLf + "Try to open the project?";
    }

    static std::string Banner() {
        // The banner is 133 bytes here: 35 '=' characters, CRLF, the title line, the version line,
        // the rule again, then three CRLFs.
        const std::string rule(35, '=');
        return rule + kCrLf + "    PAGEWRIGHT PRO PROJECT      " + kCrLf + "  Version : 2.5.3" + kCrLf +
               rule + kCrLf + kCrLf + kCrLf;
    }

    // A project file of the same make with a bag of our choosing.
    static void WriteProject(const std::string& path, const SettingsBag& bag) {
        // The package is appended after the banner, as a real save lays the file out.
        WriteFile(path, Banner());
        ASSERT_TRUE(BagPackage::Append(bag, path));
    }
};

// Nine combinations of load and exit choices, each saved to its own file, so every pairing of
// options and texts is read back.
TEST_F(ProjectFileTest, SavedProjectReopensAsSavedForEveryOptionChoice) {
    for (Choice load : {Choice::None, Choice::Message, Choice::Address}) {
        for (Choice exit : {Choice::None, Choice::Message, Choice::Address}) {
            const std::string path =
                tmp / ("my project " + std::to_string(int(load)) + std::to_string(int(exit)) + ".pgw");
            SCOPED_TRACE(::testing::Message() << "load " << int(load) << " exit " << int(exit));
            desk.msgBoxes.clear();
            FakeProjectWindow saved = Filled(load, exit);
            Save(saved, path);
            ASSERT_EQ(desk.msgBoxes.size(), 1u);
            EXPECT_EQ(desk.msgBoxes[0].text, "Project saved!");
            EXPECT_EQ(desk.msgBoxes[0].title, "Saving Project");
            EXPECT_EQ(desk.msgBoxes[0].icon, MsgIcon::Information);
            EXPECT_EQ(desk.msgBoxes[0].buttons, MsgButtons::Ok);

            FakeProjectWindow opened = Other();
            for (int round = 0; round < 2; ++round) { // a second open must not double the list
                Open(opened, path);
                EXPECT_EQ(opened.f, saved.f);
            }
            EXPECT_EQ(desk.msgBoxes.size(), 1u) << "no version question for our own version";
            // A successful open makes the project's content path the program's current folder.
            EXPECT_EQ(ModMain::ProjectFolder, content);
        }
    }
}

TEST_F(ProjectFileTest, OpenWebsiteOptionReopensSelectedWithMessageBoxEmptyAndDisabled) {
    FakeProjectWindow saved = Filled(Choice::Address, Choice::None);
    Save(saved, tmp / "p.pgw");
    FakeProjectWindow opened = Other();
    // Enabled states unlike what the load should leave, so the test sees the load's click actions
    // set them.
    opened.f.textEnabled = {true, false, true, true};
    Open(opened, tmp / "p.pgw");
    EXPECT_TRUE(opened.f.option[1]);
    EXPECT_FALSE(opened.f.option[0]);
    EXPECT_EQ(opened.f.text[1], "http://example.org/start");
    EXPECT_TRUE(opened.f.textEnabled[1]);
    EXPECT_EQ(opened.f.text[0], "");
    EXPECT_FALSE(opened.f.textEnabled[0]);
}

TEST_F(ProjectFileTest, ChosenAddressEmptiesAMessageThatTheFileStillHolds) {
    // Each option goes in before its text, so the click of a later option empties an earlier text.
    SettingsBag bag;
    bag.WriteProperty("LOADMSGSTATUS", false);
    bag.WriteProperty("LOADMSGTEXT", "stale message");
    bag.WriteProperty("LOADURLSTATUS", true);
    bag.WriteProperty("LOADURLTEXT", "http://example.org/");
    bag.WriteProperty("EXITMSGSTATUS", false);
    bag.WriteProperty("EXITMSGTEXT", "stale goodbye");
    bag.WriteProperty("EXITURLSTATUS", true);
    bag.WriteProperty("EXITURLTEXT", "");
    bag.WriteProperty("ProjectVer", "2.5.3");
    WriteProject(tmp / "stale.pgw", bag);
    FakeProjectWindow w;
    // loadProject takes the path directly, so no dialog answer is queued.
    ProjectFile::loadProject(w, tmp / "stale.pgw", kOwn);
    // Traced: LOADMSGTEXT gets "stale message", then LOADURLSTATUS true clicks the address option,
    // which empties and disables the message box. The exit frame goes the same way, and its
    // address text is empty as saved.
    EXPECT_EQ(w.f.text, (std::array<std::string, 4>{"", "http://example.org/", "", ""}));
    EXPECT_EQ(w.f.textEnabled, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(w.f.option, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(w.focus, ActionText::txtExit_Url) << "the last click moves the focus";
}

TEST_F(ProjectFileTest, DialogsAreSetUpAndOpenLeavesTheContentFolderForTheNextOne) {
    FakeProjectWindow w = Filled();
    // Leftovers of an earlier use of the shared dialog. The save dialog must not propose the page
    // as a name, and it must start in its folder, "/left", with no trailing slash.
    w.dialog.FileName = "/left/over.htm";
    w.dialog.FilterIndex = 2;
    Save(w, tmp / "p.pgw");
    ASSERT_EQ(desk.dialogs.size(), 1u);
    EXPECT_TRUE(desk.dialogs[0].save);
    EXPECT_EQ(desk.dialogs[0].before.DialogTitle, "Save your project to:");
    EXPECT_EQ(desk.dialogs[0].before.Filter, "Pagewright Pro Project (*.pgw)|*.pgw");
    // The shared dialog offers no page left in it as the name to save over, only its folder.
    EXPECT_EQ(desk.dialogs[0].before.FileName, "");
    EXPECT_EQ(desk.dialogs[0].before.InitDir, "/left");

    FakeProjectWindow opened;
    Open(opened, tmp / "p.pgw");
    ASSERT_EQ(desk.dialogs.size(), 2u);
    EXPECT_FALSE(desk.dialogs[1].save);
    EXPECT_EQ(desk.dialogs[1].before.DialogTitle, "Open Your Ebook Project");
    EXPECT_EQ(desk.dialogs[1].before.Filter, "Pagewright Pro Project (*.pgw)|*.pgw");
    // After an open the dialog holds no file name and starts in the project's content folder.
    EXPECT_EQ(opened.dialog.FileName, "");
    EXPECT_EQ(opened.dialog.InitDir, content);
    // The content folder lists three names.
    EXPECT_EQ(opened.yields, 1 + 3) << "once while the file is open, once after each listed name";
}

TEST_F(ProjectFileTest, FileHoldsTheBannerThenThePackageWithEveryKeyOfItsKind) {
    FakeProjectWindow w = Filled(Choice::Address, Choice::Message);
    const std::string path = tmp / "p.pgw";
    Save(w, path);
    const std::string bytes = ReadFile(path);
    const std::string banner = Banner();
    ASSERT_GT(bytes.size(), banner.size() + 15);
    // Every banner byte but the last is kept as written.
    EXPECT_EQ(bytes.substr(0, banner.size() - 1), banner.substr(0, banner.size() - 1));
    // The package's first record byte, 0x11, overwrites the banner's final LF, so the package
    // starts at banner.size() - 1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[banner.size() - 1]), 0x11)
        << "the record replaces the last byte";
    const std::string trailer = bytes.substr(bytes.size() - 4);
    // The last four bytes hold banner.size() as a little-endian 32-bit value: 133 gives 85 00 00
    // 00.
    EXPECT_EQ(trailer, std::string({static_cast<char>(banner.size()), 0, 0, 0}));

    SettingsBag bag;
    ASSERT_TRUE(BagPackage::Open(path, bag));
    using K = PropertyValue::Kind;
    // Flags are stored as 16-bit integers and option states as bools, so a value of another kind
    // fails the comparison even when the number matches.
    const std::pair<const char*, PropertyValue> expected[] = {
        {"PATH", content},
        {"EBOOKTITLE", w.f.title},
        {"EBOOKAUTHOR", "A. Writer"},
        {"EBOOKID", "Book-77"},
        {"EBOOKCOMMENT", w.f.comment},
        {"TEXTHOMEPAGE", "index.htm"},
        {"PASSPROTECT", std::int16_t{1}},
        {"NORIGHTCLICK", std::int16_t{1}},
        {"ENCRYPTCONTENT", std::int16_t{1}},
        {"LOADMSGSTATUS", false},
        {"LOADMSGTEXT", ""},
        {"LOADURLSTATUS", true},
        {"LOADURLTEXT", "http://example.org/start"},
        {"EXITMSGSTATUS", true},
        {"EXITMSGTEXT", "Goodbye \xA9"},
        {"EXITURLSTATUS", false},
        {"EXITURLTEXT", ""},
        {"ProjectVer", "2.5.3"},
        {"OUTFOLDER", w.f.txtoutfolder},
        {"OUTFILE", "book.exe"},
        {"DISABLEPRINT", std::int16_t{1}},
        {"TEMPLATE", "quorrel.tpl"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(bag.ReadProperty(key), value) << key;
        EXPECT_NE(bag.ReadProperty(key).kind(), K::Empty) << key;
    }
    EXPECT_FALSE(bag.Contains("PASSWORD")) << "never the clear key for a real password";
    // Twenty-two named keys plus one more entry that holds the password sealed, under a key this
    // test does not name.
    EXPECT_EQ(bag.size(), std::size(expected) + 1) << "the keys and the sealed password";
}

TEST_F(ProjectFileTest, OnlyAProjectOfAnotherVersionAsksWithItsVersion) {
    SettingsBag withoutVersion;
    withoutVersion.WriteProperty("PATH", content);
    withoutVersion.WriteProperty("EBOOKTITLE", "Kept Title");
    SettingsBag olderVersion = withoutVersion;
    // The trailing space makes it another version than "2.5.3", and the question quotes it with
    // the space.
    olderVersion.WriteProperty("ProjectVer", "2.5.3 ");
    SettingsBag versionOnly;
    versionOnly.WriteProperty("ProjectVer", "2.4.1");
    WriteProject(tmp / "no-version.pgw", withoutVersion);
    WriteProject(tmp / "other-version.pgw", olderVersion);
    WriteProject(tmp / "version-only.pgw", versionOnly);

    const struct {
        const char* name;
        std::string saved; // the version the question names
        std::string title; // the title after Yes
        bool listsContent; // whether PATH was there
    } cases[] = {
        {"no-version.pgw", "2.4", "Kept Title", true},
        {"other-version.pgw", "2.5.3 ", "Kept Title", true},
        {"version-only.pgw", "2.4.1", "UNTITLED EBOOK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
            desk.msgBoxes.clear();
            desk.msgAnswers = {answer};
            ModMain::ProjectFolder = "untouched/";
            FakeProjectWindow w = Other();
            // Set so the test sees a Yes reset the print option to 0.
            w.f.printing = 1;
            const ProjectFields before = w.f;
            ProjectFile::loadProject(w, tmp / c.name, kOwn);
            ASSERT_EQ(desk.msgBoxes.size(), 1u);
            EXPECT_EQ(desk.msgBoxes[0].text, VersionQuestion(c.saved));
            EXPECT_EQ(desk.msgBoxes[0].title, "Wrong Version!");
            EXPECT_EQ(desk.msgBoxes[0].buttons, MsgButtons::YesNo);
            EXPECT_EQ(desk.msgBoxes[0].icon, MsgIcon::None);
            // Answering No must leave every field and the global folder as they were.
            if (answer == MsgResult::No) {
                EXPECT_EQ(w.f, before);
                EXPECT_EQ(ModMain::ProjectFolder, "untouched/");
                continue;
            }
            // Keys that older projects lack take the values of a fresh window.
            ProjectFields expected = before;
            expected.txtpath = c.listsContent ? content : "";
            expected.title = c.title;
            expected.author = "UNKNOWN AUTHOR";
            expected.ebookid = "UNKNOWN EBOOK";
            expected.comment = expected.txthomepage = expected.txtoutfolder = expected.txtoutfile = "";
            expected.passprotect = 0;
            expected.passwordEnabled = false;
            // The text a load writes for a project with no password; its case differs from
            // ProjectFields' default, and the comparison is byte exact.
            expected.password = "Type In Your Password";
            expected.norightclick = expected.EncryptContent = 0;
            expected.option = {false, false, false, false};
            expected.text = {"", "", "", ""};
            expected.lstFiles.clear();
            if (c.listsContent)
                expected.lstFiles = {{"A.css", false}, {"b.TXT", false}, {"index.htm", false}};
            expected.printing = 0;
            expected.chosenTemplate.reset();
            EXPECT_EQ(w.f, expected);
            EXPECT_EQ(ModMain::ProjectFolder, expected.txtpath);
            EXPECT_EQ(desk.msgBoxes.size(), 1u) << "no other message";
        }
    }
}

TEST_F(ProjectFileTest, FilesThatAreNoProjectSayWhyAndLeaveTheWindowAsItWas) {
    // Deterministic bytes to cut and damage: no password to seal.
    FakeProjectWindow plain = Filled();
    // Without a password the sealed entry is absent.
    plain.f.password = "";
    Save(plain, tmp / "good.pgw");
    const std::string goodBytes = ReadFile(tmp / "good.pgw");
    // The index of the package's first record byte, where the banner's last byte was.
    const std::size_t recordAt = Banner().size() - 1;

    WriteFile(tmp / "no-project.pgw", "just some text, no package here\r\n");
    WriteFile(tmp / "truncated.pgw", goodBytes.substr(0, goodBytes.size() / 2));
    std::string wrongKind = goodBytes;
    // Any record byte other than 0x11 means no package was found.
    wrongKind[recordAt] = '\x12';
    WriteFile(tmp / "wrong-kind.pgw", wrongKind);
    std::string longer = goodBytes; // the record claims more bytes than the file holds
    // Raises one byte of the record's length by 5.
    longer[recordAt + 4] = static_cast<char>(longer[recordAt + 4] + 5);
    WriteFile(tmp / "damaged.pgw", longer);
    WriteFile(tmp / "empty.pgw", "");
    std::filesystem::create_directory(tmp / "folder.pgw");
    const testsupport::NamedPipe pipe(tmp / "pipe.pgw");
    // A valid package with e-book keys, so the file is readable but not a project.
    SettingsBag ebook; // the settings at the end of an e-book
    ebook.WriteProperty("HomePage", "index.htm");
    ebook.WriteProperty("Password", "");
    ebook.WriteProperty("Printing", std::int16_t{1});
    WriteFile(tmp / "book.exe", std::string(64, '\x7f'));
    ASSERT_TRUE(BagPackage::Append(ebook, tmp / "book.exe"));

    const std::string notProject = " is not a project: ";
    const std::pair<const char*, std::string> cases[] = {
        {"missing.pgw", " could not be read: No such file or directory."},
        {"folder.pgw", " could not be read: Is a directory."},
        {"pipe.pgw", " could not be read: not an ordinary file."}, // nothing ever writes to it
        {"empty.pgw", notProject + "it holds no project settings."},
        {"no-project.pgw", notProject + "it holds no project settings."},
        {"wrong-kind.pgw", notProject + "it holds no project settings."},
        {"damaged.pgw", notProject + "its project settings are damaged."},
        {"book.exe", notProject + "its settings are not a project's."},
        {"truncated.pgw", notProject}, // which reason depends on where the cut fell
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        desk.msgBoxes.clear();
        // If a load wrongly asked a version question, Yes would let it go on and change the
        // window; the single-message check then catches it.
        desk.msgAnswers = {MsgResult::Yes}; // what a version question would have been answered
        ModMain::ProjectFolder = "untouched/";
        FakeProjectWindow w = Other();
        const ProjectFields before = w.f;
        // The load runs under a watch on the pipe, so a load that opened the FIFO and waited for a
        // writer would fail rather than hang.
        testsupport::ExpectNoWaitOnPipe(
            pipe.path(), [&] { ProjectFile::loadProject(w, tmp / name, kOwn); }, "loadProject");
        ASSERT_EQ(desk.msgBoxes.size(), 1u);
        const std::string& text = desk.msgBoxes[0].text;
        // Read failures open with "The project ", and files that are no project with "The file ".
        // Truncated's reason is exactly the shared prefix, so it counts as the second kind.
        const std::string opening = reason.rfind(notProject, 0) == 0 ? "The file " : "The project ";
        // Only the prefix is compared, so truncated.pgw passes whichever reason its cut produces.
        EXPECT_EQ(text.substr(0, opening.size() + (tmp / name).size() + reason.size()),
                  opening + (tmp / name) + reason);
        const std::string unchanged = kCrLf + "The project in the window is unchanged.";
        EXPECT_TRUE(text.size() > unchanged.size() &&
                    text.substr(text.size() - unchanged.size()) == unchanged)
            << text;
        EXPECT_EQ(desk.msgBoxes[0].title, "Open Project");
        EXPECT_EQ(desk.msgBoxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(desk.msgBoxes[0].icon, MsgIcon::Critical);
        EXPECT_EQ(w.f, before);
        EXPECT_EQ(ModMain::ProjectFolder, "untouched/");
    }
}

TEST_F(ProjectFileTest, AProjectWhoseTemplateIsGoneSaysSoAndChoosesNone) {
    FakeProjectWindow saved = Filled();
    // The template exists where the project is saved but not in the opening window's list, so
    // File1Select fails on open.
    saved.templates.push_back("own.tpl");
    saved.f.chosenTemplate = "own.tpl";
    Save(saved, tmp / "p.pgw");
    desk.msgBoxes.clear();
    FakeProjectWindow opened = Other();
    Open(opened, tmp / "p.pgw");
    ASSERT_EQ(desk.msgBoxes.size(), 1u);
    EXPECT_EQ(desk.msgBoxes[0].text, "The template own.tpl that the project " + (tmp / "p.pgw") +
                                         " was made with is not in the builder's template folder." + kCrLf +
                                         "Choose a template on the Build tab before building.");
    EXPECT_EQ(opened.f.chosenTemplate, std::nullopt);
    EXPECT_EQ(opened.f.title, saved.f.title) << "the rest of the project is read";
}

TEST_F(ProjectFileTest, EmptyPathDoesNothingAndAsksNothing) {
    FakeProjectWindow w = Other();
    const ProjectFields before = w.f;
    // An empty path must return before any message or read.
    ProjectFile::loadProject(w, "", kOwn);
    EXPECT_EQ(w.f, before);
    EXPECT_TRUE(desk.msgBoxes.empty());
    EXPECT_EQ(ModMain::ProjectFolder, "untouched/");
}

TEST_F(ProjectFileTest, PathWithoutFinalSlashListsNothing) {
    FakeProjectWindow w = Filled();
    // Drops the trailing slash of the content path.
    w.f.txtpath.pop_back();
    Save(w, tmp / "p.pgw");
    FakeProjectWindow opened = Other();
    Open(opened, tmp / "p.pgw");
    EXPECT_EQ(opened.f.txtpath, w.f.txtpath);
    EXPECT_TRUE(opened.f.lstFiles.empty());
}

TEST_F(ProjectFileTest, OverwriteAsksOnlyForAFileWithData) {
    FakeProjectWindow w = Filled();
    const std::string full = tmp / "full.pgw";
    // The length is given because the bytes include a NUL. The 18 bytes are the 14 letters, CRLF,
    // the NUL and 0xFF.
    const std::string precious("precious bytes\r\n\0\xff", 18);
    WriteFile(full, precious);

    desk.msgAnswers = {MsgResult::No};
    Save(w, full);
    ASSERT_EQ(desk.msgBoxes.size(), 1u);
    EXPECT_EQ(desk.msgBoxes[0].text, "File " + full + " already exist! do you want to overwrite ?");
    EXPECT_EQ(desk.msgBoxes[0].title, "Overwrite Confirmation");
    EXPECT_EQ(desk.msgBoxes[0].buttons, MsgButtons::YesNoDefaultNo); // Enter alone keeps the file
    EXPECT_EQ(desk.msgBoxes[0].icon, MsgIcon::None);
    EXPECT_EQ(ReadFile(full), precious);

    desk.msgAnswers = {MsgResult::Yes};
    Save(w, full);
    // The two new boxes are the question answered Yes and "Project saved!".
    ASSERT_EQ(desk.msgBoxes.size(), 3u);
    EXPECT_EQ(desk.msgBoxes[2].text, "Project saved!");
    SettingsBag bag;
    EXPECT_TRUE(BagPackage::Open(full, bag));

    const std::string empty = tmp / "empty.pgw";
    // A file of zero bytes counts as no data, so it is overwritten without asking.
    WriteFile(empty, "");
    Save(w, empty);
    ASSERT_EQ(desk.msgBoxes.size(), 4u) << "no question for an empty file";
    EXPECT_EQ(desk.msgBoxes[3].text, "Project saved!");
    EXPECT_TRUE(BagPackage::Open(empty, bag));
}

TEST_F(ProjectFileTest, CancelledOrEmptyDialogWritesNothing) {
    FakeProjectWindow w = Filled();
    // A cancelled dialog (nullopt) and an empty answer must both end the call quietly.
    desk.fileAnswers = {std::nullopt, std::string()};
    ProjectFile::SaveProject(w, kOwn);
    ProjectFile::SaveProject(w, kOwn);
    desk.fileAnswers = {std::nullopt, std::string()};
    const ProjectFields before = w.f;
    ProjectFile::OpenProject(w, kOwn);
    ProjectFile::OpenProject(w, kOwn);
    EXPECT_TRUE(desk.msgBoxes.empty());
    EXPECT_EQ(w.f, before);
    // The temp folder must still hold only the content folder, so no project file or leftover was
    // made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1)
        << "only the content folder";
}

// Sorted, so folder contents compare the same whatever order the directory yields them in.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each way a save fails, made real in a child process: the message names the system's reason, and
// the project saved there before is kept byte for byte with nothing beside it.
TEST_F(ProjectFileTest, FailedSaveSaysWhyAndLeavesTheOldProjectAsItWas) {
    const std::string folder = tmp / "saves";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/p.pgw";
    struct Case {
        const char* what;
        projecttest::ChildSetup setup;
        std::string reason;
    };
    const Case cases[] = {
        {"size limit", {.fileSizeLimit = static_cast<long>(Banner().size() + 20)}, "File too large"},
        {"full disk", {.tmpfsAt = folder, .tmpfsBytes = 64 * 1024}, "No space left on device"},
        {"read-only mount",
         {.tmpfsAt = folder, .tmpfsBytes = 64 * 1024, .tmpfsReadOnly = true},
         "Read-only file system"},
        {"folder of mode 0555", {.withoutFileRights = true}, "Permission denied"},
    };
    std::vector<std::string> skipped;
    // Each case runs twice: first with unnamed temporary files allowed, then as on a file system
    // without them.
    for (const bool unnamedRefused : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (unnamedRefused ? ", named temporary file" : ""));
            // A case can leave the folder at mode 0555 and a p.pgw behind, so both are undone
            // before the next case.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            std::filesystem::remove(path);
            std::string before;
            const auto prepare = [&] {
                FakeProjectWindow first = Filled();
                first.f.password = "";
                desk.msgAnswers = {};
                Save(first, path);
                before = ReadFile(path);
                // Only an unmounted-read-only tmpfs is filled. The write loop stops at the first
                // failed write, when the disk is full.
                if (c.setup.tmpfsBytes > 0 && !c.setup.tmpfsReadOnly) {
                    // Fill the disk: what a write still finds room for is taken by a filler.
                    std::ofstream filler(folder + "/filler", std::ios::binary);
                    const std::string block(4096, 'f');
                    while (filler.write(block.data(), block.size()))
                        ;
                }
                if (c.setup.withoutFileRights)
                    std::filesystem::permissions(folder, std::filesystem::perms(0555));
            };
            const auto run = projecttest::ChildRun(c.setup, prepare, [&] {
                OwnTempFiles::RefuseUnnamedFiles(
                    unnamedRefused); // as where the file system has no such files
                FakeProjectWindow w = Filled();
                w.f.password = "";
                w.f.title = "A much longer title that the new file would hold";
                desk.msgBoxes.clear();
                desk.msgAnswers = {MsgResult::Yes};
                Save(w, path);
                std::string report;
                for (const auto& box : desk.msgBoxes)
                    report += box.title + "|" + box.text + "|" + std::to_string(int(box.icon)) + "\n";
                // The report holds every message box, whether the old file kept its bytes, and
                // every name in the folder. One string lets the child report everything at once.
                report += ReadFile(path) == before ? "unchanged\n" : "changed\n";
                for (const std::string& name : Names(folder))
                    report += name + "\n";
                return report;
            });
            // Cases the machine cannot set up, such as a mount, are collected and reported as a
            // skip at the end instead of failing.
            if (!run.skipped.empty()) {
                skipped.push_back(std::string(c.what) + ": " + run.skipped);
                continue;
            }
            // Expected: the overwrite question (icon 0, None), the critical failure message with
            // the system's reason, and the old file unchanged.
            std::string expected = "Overwrite Confirmation|File " + path +
                                   " already exist! do you want to overwrite ?|0\n" +
                                   "Saving Project|The project could not be saved to " + path + ": " +
                                   c.reason + "." + kCrLf + "Any file that was there before is unchanged.|" +
                                   std::to_string(int(MsgIcon::Critical)) + "\nunchanged\n";
            // Only the filler, when there is one, may stand beside p.pgw; any temporary file of
            // the failed save must be gone.
            expected += c.setup.tmpfsBytes > 0 && !c.setup.tmpfsReadOnly ? "filler\np.pgw\n" : "p.pgw\n";
            EXPECT_EQ(run.out, expected);
        }
    // Restored so the temp folder can be removed after the test.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    if (!skipped.empty()) {
        std::string all;
        for (const std::string& line : skipped)
            all += "\n  " + line;
        GTEST_SKIP() << "not tried on this machine:" << all;
    }
}

// Saves killed at random moments by a real SIGKILL, with unnamed temporary files and with named ones:
// the project there is always whole, and what a killed save named for itself goes with the next save.
TEST_F(ProjectFileTest, AKilledSaveLeavesAWholeProjectAndNothingOnceTheNextSaveRan) {
    FakeProjectWindow w = Filled();
    w.f.password = "";
    std::mt19937 random(std::random_device{}());
    for (const bool unnamedRefused : {false, true}) {
        SCOPED_TRACE(unnamedRefused ? "named temporary files" : "unnamed temporary files");
        const std::string folder = tmp / (unnamedRefused ? "named" : "unnamed");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/p.pgw";
        // A first whole save, so the file being checked exists before any kill.
        ASSERT_EQ(ProjectFile::Write(w, path, kOwn), ProjectFile::WriteResult::Saved);
        int roundsWithLeftovers = 0;
        for (int round = 0; round < 30; ++round) {
            int ready[2];
            // Used only as a signal. The parent's read returns once the child has closed the write
            // end, so the kill timer starts when saving starts.
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                OwnTempFiles::RefuseUnnamedFiles(unnamedRefused);
                ::close(ready[0]);
                ::close(ready[1]); // saving starts now
                // The child saves over and over until it is killed, so the kill lands somewhere in
                // a save.
                for (;;)
                    ProjectFile::Write(w, path, kOwn);
            }
            ::close(ready[1]);
            char none;
            (void)::read(ready[0], &none, 1);
            ::close(ready[0]);
            // A delay of 0 to 4999 microseconds spreads the kill over different moments of a save.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000)); // where the kill lands
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);

            SettingsBag bag;
            // Whatever moment the kill hit, the project file must open whole with the saved title.
            ASSERT_TRUE(BagPackage::Open(path, bag)) << "round " << round;
            EXPECT_EQ(bag.ReadProperty("EBOOKTITLE").asText(), w.f.title);
            // Counts rounds where a named temporary file of the killed save is left beside the
            // project.
            if (Names(folder).size() > 1)
                ++roundsWithLeftovers;
            ASSERT_EQ(ProjectFile::Write(w, path, kOwn), ProjectFile::WriteResult::Saved);
            // The next complete save must remove any such leftover.
            EXPECT_EQ(Names(folder), std::vector<std::string>{"p.pgw"}) << "round " << round;
        }
        // Only named temporary files can be left behind, and over 30 rounds at least one kill is
        // expected to land inside a save.
        if (unnamedRefused) {
            EXPECT_GT(roundsWithLeftovers, 0) << "no kill landed inside a save, so nothing was cleaned";
        }
    }
}

TEST_F(ProjectFileTest, SavingThroughASymbolicLinkWritesItsFileAndKeepsTheLink) {
    namespace fs = std::filesystem;
    fs::create_directories(tmp / "real/deeper");
    WriteFile(tmp / "real/old.pgw", "an older project");
    const struct {
        const char* link;
        std::string to;     // as the link holds it
        std::string target; // the file it comes to
    } cases[] = {
        {"absolute.pgw", tmp / "real/old.pgw", tmp / "real/old.pgw"},
        {"relative.pgw", "real/deeper/r.pgw", tmp / "real/deeper/r.pgw"},
        {"chain.pgw", "absolute.pgw", tmp / "real/old.pgw"},
        {"nowhere.pgw", "real/new.pgw", tmp / "real/new.pgw"}, // the save makes the file
    };
    WriteFile(tmp / "real/deeper/r.pgw", "x");
    for (const auto& c : cases)
        fs::create_symlink(c.to, tmp / c.link);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        FakeProjectWindow w = Filled();
        w.f.title = c.link;
        desk.msgAnswers = {MsgResult::Yes};
        Save(w, tmp / c.link);
        EXPECT_EQ(desk.msgBoxes.back().text, "Project saved!");
        // The save must write the file the link leads to, not replace the link with a file.
        ASSERT_TRUE(fs::is_symlink(tmp / c.link));
        EXPECT_EQ(fs::read_symlink(tmp / c.link), c.to);
        EXPECT_FALSE(fs::is_symlink(c.target));
        SettingsBag bag;
        ASSERT_TRUE(BagPackage::Open(c.target, bag));
        EXPECT_EQ(bag.ReadProperty("EBOOKTITLE").asText(), c.link);
    }
    // Besides the new file the dangling link led to, the real folder gains nothing.
    EXPECT_EQ(Names(tmp / "real"), (std::vector<std::string>{"deeper", "new.pgw", "old.pgw"}));
}

TEST_F(ProjectFileTest, SaveIntoAMissingFolderSaysItFailed) {
    FakeProjectWindow w = Filled();
    Save(w, tmp / "no such folder/p.pgw");
    ASSERT_EQ(desk.msgBoxes.size(), 1u);
    EXPECT_EQ(desk.msgBoxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(desk.msgBoxes[0].text, "The project could not be saved to " + (tmp / "no such folder/p.pgw") +
                                         ": No such file or directory." + kCrLf +
                                         "Any file that was there before is unchanged.");
    // A failed save must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(tmp / "no such folder"));
}

TEST_F(ProjectFileTest, NewProjectEmptiesTheProjectTwiceAlike) {
    FakeProjectWindow w = Filled(Choice::Address, Choice::Message);
    w.f.Bar2Visible = true;
    w.f.lstFiles[1].second = true;
    const auto enabledBefore = w.f.textEnabled;
    ProjectFile::NewProject(w);
    const ProjectFields first = w.f;
    // A default-built field set, except where the comments below say what NewProject leaves alone.
    ProjectFields expected;
    expected.password = "Type In your Password";
    expected.passwordEnabled = false;
    expected.textEnabled = enabledBefore; // no click action runs
    expected.printing = 1;                // nor are the print option and the template the project's
    expected.chosenTemplate = "quorrel.tpl";
    EXPECT_EQ(first, expected);
    // A second call on an already empty project must give the same fields.
    ProjectFile::NewProject(w);
    EXPECT_EQ(w.f, first);
    EXPECT_EQ(ModMain::ProjectFolder, "untouched/");
    EXPECT_TRUE(desk.msgBoxes.empty());
    EXPECT_TRUE(desk.dialogs.empty());
}

TEST_F(ProjectFileTest, SaveQuestionEndsOnlyOnNoAndStaysWhenNothingWasSaved) {
    FakeProjectWindow w = Filled();
    const std::string path = tmp / "answer.pgw";
    using ProjectFile::SaveAnswer;

    desk.msgAnswers = {MsgResult::Yes};
    // The question is answered Yes but the save dialog is cancelled, so nothing is saved.
    desk.fileAnswers = {std::nullopt};
    EXPECT_EQ(ProjectFile::SaveQuestion(w, kOwn), SaveAnswer::NotSaved);
    ASSERT_EQ(desk.msgBoxes.size(), 1u);
    EXPECT_EQ(desk.msgBoxes[0].text, "You want to save your project ?");
    EXPECT_EQ(desk.msgBoxes[0].title, "Save Project");
    EXPECT_EQ(desk.msgBoxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(desk.msgBoxes[0].icon, MsgIcon::None);
    EXPECT_EQ(desk.dialogs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A save that fails is no save either.
    desk.msgAnswers = {MsgResult::Yes};
    desk.fileAnswers = {std::string(tmp / "no such folder/p.pgw")};
    EXPECT_EQ(ProjectFile::SaveQuestion(w, kOwn), SaveAnswer::NotSaved);

    desk.msgAnswers = {MsgResult::Yes};
    desk.fileAnswers = {path};
    EXPECT_EQ(ProjectFile::SaveQuestion(w, kOwn), SaveAnswer::Saved);
    EXPECT_TRUE(ModMain::FileHasData(path));

    desk.msgAnswers = {MsgResult::No};
    desk.msgBoxes.clear();
    desk.dialogs.clear();
    // Only No ends at once, without a save dialog.
    EXPECT_EQ(ProjectFile::SaveQuestion(w, kOwn), SaveAnswer::EndAtOnce);
    EXPECT_EQ(desk.msgBoxes.size(), 1u);
    EXPECT_TRUE(desk.dialogs.empty());
}

TEST_F(ProjectFileTest, SaveOffersNoOtherFileAndGivesATypedNameTheProjectExtension) {
    const std::string folder = tmp.path();
    const struct {
        std::string left;     // what the shared dialog held before
        std::string proposed; // the name the save dialog shows
        std::string initDir;  // where it starts when it shows no name
        std::string typed;    // the author's answer
        std::string written;
    } cases[] = {
        {folder + "/index.htm", "", folder, folder + "/book", folder + "/book.pgw"},
        {"index.htm", "", "", folder + "/Book.PGW", folder + "/Book.PGW"},
        {folder + "/old.PGW", folder + "/old.PGW", "", folder + "/old.PGW", folder + "/old.PGW"},
        {"", "", "", folder + "/v1.2/book", folder + "/v1.2/book.pgw"},
        {"", "", "", folder + "/Vol.2", folder + "/Vol.2.pgw"},
        {"", "", "", folder + "/book.pgw.bak", folder + "/book.pgw.bak.pgw"},
        {"", "", "", folder + "/book.pgW", folder + "/book.pgW"},
    };
    // The folder for the "v1.2/book" case, whose dot is in the folder name.
    std::filesystem::create_directory(folder + "/v1.2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        FakeProjectWindow w = Filled();
        w.dialog.FileName = c.left;
        desk.dialogs.clear();
        desk.msgAnswers = {MsgResult::Yes};
        desk.fileAnswers = {c.typed};
        EXPECT_TRUE(ProjectFile::SaveProject(w, kOwn));
        ASSERT_EQ(desk.dialogs.size(), 1u);
        EXPECT_EQ(desk.dialogs[0].before.FileName, c.proposed);
        if (c.proposed.empty() && !c.initDir.empty()) {
            EXPECT_EQ(desk.dialogs[0].before.InitDir, c.initDir);
        }
        EXPECT_TRUE(ModMain::FileHasData(c.written));
        // The dialog keeps the written path, so the next save proposes it.
        EXPECT_EQ(w.dialog.FileName, c.written); // shown again next time
    }
}

TEST_F(ProjectFileTest, FileHasDataOnlyForAnExistingFileWithBytes) {
    WriteFile(tmp / "empty", "");
    WriteFile(tmp / "one", "1");
    const std::pair<std::string, bool> cases[] = {
        {tmp / "one", true},          {tmp / "empty", false}, {tmp / "missing", false},
        {tmp / "missing/one", false}, {content, false},       {"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ModMain::FileHasData(path), expected) << path;
}

} // namespace
