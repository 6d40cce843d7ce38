// The start-up over a stand-in window: the order of its steps, every setting's default, and files
// whose package is missing or damaged: an e-book then ends, a program without content runs on defaults.
#include "about_fields.h"
#include "bag_package.h"
#include "desktop.h"
#include "exe_resources.h"
#include "md5.h"
#include "named_pipe.h"
#include "settings_digest.h"
#include "startup.h"
#include "startup_doubles.h"
#include "viewer_book.h"

#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using viewertest::Encoded;

namespace {

using viewertest::FakeWindow;
using viewertest::Log;
using viewertest::LoggingDesktop;

// Members are built in order, so the log exists before the desktop and the end hook that take it.
// Both undo their global registration when the test ends.
class StartupTest : public ::testing::Test {
protected:
    viewertest::Folder folder;
    Log log;
    LoggingDesktop desktop{log};
    viewertest::LoggedEnd end{log};

    std::string BookPath() const { return folder.File("guide.exe"); }
    std::string Home(const std::string& page) const {
        return "RES://" + folder.path() + "/guide.exe/" + page;
    }

    // Runs the start-up for guide.exe in the test folder.
    std::vector<std::string> Start(bool loginAnswer = true) {
        // The window lives only for this run. Its yield count is copied out, and the returned
        // lines are the whole log, including earlier runs unless a test cleared it.
        FakeWindow window(log, folder.path(), "guide.exe");
        window.loginAnswer = loginAnswer;
        viewer::RunStartup(window, folder.path(), "guide.exe");
        yields = window.yields;
        return log.lines;
    }
    std::vector<std::string> StartWith(const SettingsBag& bag) {
        viewertest::WriteBook(BookPath(), bag);
        return Start();
    }
    // What a start with no package gives.
    std::vector<std::string> Defaults() const {
        return {"caption:My Ebook", "before-home", "home:" + Home("index.htm"),
                "navigate:" + Home("index.htm")};
    }
    int yields = 0;
};

// AddBackslash adds "/" only when the path does not already end with one, so "" gives "/".
// BuildHomeUrl keeps the name's case and spaces, and an empty page leaves the trailing slash.
TEST(AddBackslash, AppendsTheSeparatorOnce) {
    EXPECT_EQ(viewer::AddBackslash(""), "/");
    EXPECT_EQ(viewer::AddBackslash("/"), "/");
    EXPECT_EQ(viewer::AddBackslash("/books"), "/books/");
    EXPECT_EQ(viewer::AddBackslash("/books/"), "/books/");
    EXPECT_EQ(viewer::BuildHomeUrl("/", "guide.exe", "index.htm"), "RES:///guide.exe/index.htm");
    EXPECT_EQ(viewer::BuildHomeUrl("/b c", "GUIDE.EXE", ""), "RES:///b c/GUIDE.EXE/");
    EXPECT_EQ(viewer::BuildHomeUrl("/b", "harbour-lights", "a.htm"), "RES:///b/harbour-lights/a.htm");
}

TEST_F(StartupTest, TemplateStartedByItselfRunsOnDefaults) {
    // A template holds no package; a book of the same name beside it is not looked at.
    browsertest::MakeBook(folder.File("stylist.tpl"), {});
    viewertest::WriteBook(folder.File("stylist.exe"), [] {
        SettingsBag bag = viewertest::BuiltSettings("Not Me");
        bag.WriteProperty("Printing", std::int16_t{1});
        return bag;
    }());
    FakeWindow window(log, folder.path(), "stylist.tpl");
    viewer::RunStartup(window, folder.path(), "stylist.tpl");
    const std::string home = "RES://" + folder.path() + "/stylist.tpl/index.htm";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"caption:My Ebook", "before-home", "home:" + home,
                                                   "navigate:" + home}));
}

// A name without an extension, with another extension and in capitals: each run reads the settings
// from the file it was given.
TEST_F(StartupTest, RenamedEbookReadsItsOwnFileWhateverItsName) {
    for (const char* name : {"harbour-lights", "guide.run", "GUIDE.EXE"}) {
        SCOPED_TRACE(name);
        log.lines.clear();
        SettingsBag bag = viewertest::BuiltSettings("Harbour Lights", "start.htm");
        bag.WriteProperty("Printing", std::int16_t{1});
        viewertest::WriteBook(folder.File(name), bag);
        FakeWindow window(log, folder.path(), name);
        viewer::RunStartup(window, folder.path(), name);
        const std::string home = "RES://" + folder.path() + "/" + name + "/start.htm";
        EXPECT_TRUE(log.has("print-disabled"));
        EXPECT_TRUE(log.has("caption:Harbour Lights"));
        EXPECT_TRUE(log.has("navigate:" + home));
    }
}

// The full order: printing is disabled before the login, and the caption comes after it. The
// opening message is a box titled Pagewright with the Information icon. The closing address is
// only stored as "URL:" text, and the start-up yields once.
TEST_F(StartupTest, BuiltEbookRunsEveryStepInOrder) {
    SettingsBag bag = viewertest::BuiltSettings("Garden Notes", "start.htm");
    bag.WriteProperty("Protected", "TRUE");
    bag.WriteProperty("Password", md5().DigestStrToHexStr("tulip"));
    bag.WriteProperty("Printing", std::int16_t{1});
    bag.WriteProperty("Load", "MSG");
    bag.WriteProperty("LoadValue", Encoded("Welcome, reader"));
    bag.WriteProperty("Exit", "URL");
    bag.WriteProperty("ExitValue", Encoded("https://x.example/bye"));
    EXPECT_EQ(StartWith(bag),
              (std::vector<std::string>{"print-disabled", "login:" + md5().DigestStrToHexStr("tulip"),
                                        "caption:Garden Notes", "msgbox:Pagewright:Welcome, reader:info",
                                        "txtTemp:URL:https://x.example/bye", "before-home",
                                        "home:" + Home("start.htm"), "navigate:" + Home("start.htm")}));
    EXPECT_EQ(yields, 1);
}

// Refusal stops the start-up right after the login line: no caption, no message, no home page and
// no end line.
TEST_F(StartupTest, RefusedLoginStopsTheStartUp) {
    SettingsBag bag = viewertest::BuiltSettings("Locked");
    bag.WriteProperty("Protected", "TRUE");
    bag.WriteProperty("Load", "URL");
    bag.WriteProperty("LoadValue", Encoded("https://x.example/hello"));
    bag.WriteProperty("Exit", "MSG");
    bag.WriteProperty("ExitValue", Encoded("Bye"));
    viewertest::WriteBook(BookPath(), bag);
    // No Password setting: the prompt gets the empty digest.
    EXPECT_EQ(Start(false), (std::vector<std::string>{"login:"}));
}

// Each case writes a bag with only a Title and the case's settings. Only the exact upper-case
// kinds act, and an unknown kind or a missing value does nothing. Printing disables print only at
// 1, "true" does not protect, and the home page is used as written.
TEST_F(StartupTest, ActionsAndSettingsAsRead) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, PropertyValue>> settings;
        std::vector<std::string> expectedExtra; // lines besides caption, before-home, home, navigate
        std::string homePage = "index.htm";
    };
    const std::vector<Case> cases = {
        {"opening address",
         {{"Load", "URL"}, {"LoadValue", Encoded("https://x.example/a")}},
         {"open:https://x.example/a"}},
        {"kind in other letter case", {{"Load", "msg"}, {"LoadValue", Encoded("hi")}}, {}},
        {"unknown kind", {{"Load", "TXT"}, {"LoadValue", Encoded("hi")}}, {}},
        {"kind without value", {{"Load", "MSG"}}, {}},
        {"closing message", {{"Exit", "MSG"}, {"ExitValue", Encoded("See you")}}, {"txtTemp:MSG:See you"}},
        {"closing kind in other letter case",
         {{"Exit", "Url"}, {"ExitValue", Encoded("https://x.example")}},
         {}},
        {"protected in other letter case", {{"Protected", "true"}}, {}},
        {"printing 0", {{"Printing", std::int16_t{0}}}, {}},
        {"printing 2", {{"Printing", std::int16_t{2}}}, {}},
        {"printing 1", {{"Printing", std::int16_t{1}}}, {"print-disabled"}},
        {"empty home page", {{"HomePage", ""}}, {}, ""},
        {"upper-case home page", {{"HomePage", "START.HTM"}}, {}, "START.HTM"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        SettingsBag bag;
        bag.WriteProperty("Title", Encoded("T"));
        for (const auto& [name, value] : c.settings)
            bag.WriteProperty(name, value);
        // Builds the expected order: print-disabled first, then the caption, then the case's other
        // lines, then the home steps.
        std::vector<std::string> expected;
        for (const auto& line : c.expectedExtra)
            if (line == "print-disabled")
                expected.push_back(line);
        expected.push_back("caption:T");
        for (const auto& line : c.expectedExtra)
            if (line != "print-disabled")
                expected.push_back(line);
        expected.insert(expected.end(),
                        {"before-home", "home:" + Home(c.homePage), "navigate:" + Home(c.homePage)});
        EXPECT_EQ(StartWith(bag), expected) << c.what;
    }
}

TEST_F(StartupTest, OpeningAndClosingMessageTogether) {
    SettingsBag bag = viewertest::BuiltSettings("Both");
    bag.WriteProperty("Load", "MSG");
    bag.WriteProperty("LoadValue", Encoded("Hello"));
    bag.WriteProperty("Exit", "MSG");
    bag.WriteProperty("ExitValue", Encoded("Goodbye"));
    const auto lines = StartWith(bag);
    // The closing message is stored, never shown at start-up.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "msgbox:Pagewright:Hello:info"), 1);
    EXPECT_FALSE(log.has("msgbox:Pagewright:Goodbye"));
    EXPECT_TRUE(log.has("txtTemp:MSG:Goodbye"));
}

// A book whose package makes the start-up visibly do something, so a package read by mistake shows.
SettingsBag LoudSettings() {
    SettingsBag bag = viewertest::BuiltSettings("Loud", "loud.htm");
    bag.WriteProperty("Printing", std::int16_t{1});
    bag.WriteProperty("Protected", "TRUE");
    return bag;
}

// Reads the last four bytes as a uint32 in host byte order; the string must hold at least four
// bytes.
std::uint32_t LastWord(const std::string& bytes) {
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + bytes.size() - 4, 4);
    return n;
}

// Overwrites four bytes at `at` in host byte order; `at` + 4 must not pass the end.
void PutWord(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// What a file with stored content and unreadable settings gives: the message, then the end.
std::vector<std::string> Damaged() {
    return {std::string("msgbox:Pagewright:") + viewer::kDamagedMessage + ":other", "end"};
}

// The two kinds of file a damaged package can sit on: an e-book, whose stored content must not open
// without its settings, and a program without content, which runs on the defaults.
struct OwnFileKind {
    const char* what;
    std::vector<browsertest::BookResource> resources;
    bool ebook;
};
const OwnFileKind kKinds[] = {
    {"e-book", {browsertest::Content("loud.htm", "<p>stored</p>")}, true},
    {"program without content", {}, false},
};

// Each length keeps only the file's first bytes. An e-book always ends as damaged. A program
// without content ends as damaged when fewer than n bytes remain, n being the whole file's last
// word, and runs on defaults otherwise. Lengths 0, 3 and 4 leave no full last word to read.
TEST_F(StartupTest, TruncatedEbooksEndAndOnlyWholeProgramsRunOnDefaults) {
    for (const OwnFileKind& kind : kKinds) {
        viewertest::WriteBook(BookPath(), LoudSettings(), kind.resources);
        const std::string whole = viewertest::ReadBytes(BookPath());
        const std::size_t n = LastWord(whole);
        // A program cut short is damaged too; one that only lost its package runs on the defaults.
        for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{4}, n - 1, n + 5,
                                   whole.size() / 2, whole.size() - 1, whole.size() - 5}) {
            log.lines.clear();
            viewertest::WriteBytes(BookPath(), whole.substr(0, length));
            EXPECT_EQ(Start(), kind.ebook || length < n ? Damaged() : Defaults())
                << kind.what << ", length " << length;
        }
    }
}

TEST_F(StartupTest, NamedPipeAsTheOwnFileEndsWithoutWaiting) {
    // A FIFO sits at the book's path. The start-up must not block on opening or reading it and
    // must report the file as damaged.
    const testsupport::NamedPipe pipe(BookPath());
    std::vector<std::string> lines;
    testsupport::ExpectNoWaitOnPipe(
        pipe.path(), [&] { lines = Start(); }, "start-up");
    EXPECT_EQ(lines, Damaged());
}

TEST_F(StartupTest, PackageStartPointingAnywhereEndsAnEbookAndGivesAProgramDefaults) {
    for (const OwnFileKind& kind : kKinds) {
        viewertest::WriteBook(BookPath(), LoudSettings(), kind.resources);
        const std::string whole = viewertest::ReadBytes(BookPath());
        const std::uint32_t trueN = LastWord(whole);
        // Start values around the edges: zero, the largest 32-bit values, the file size and one
        // past it.
        std::vector<std::uint32_t> starts = {0,
                                             0xFFFFFFFFu,
                                             0x80000000u,
                                             0x7FFFFFFFu,
                                             static_cast<std::uint32_t>(whole.size()),
                                             static_cast<std::uint32_t>(whole.size() + 1)};
        // Every 97th offset across the file, then the 41 values from 20 below the true start to 20
        // above it. The true value itself is skipped.
        for (std::uint32_t n = 1; n < whole.size(); n += 97)
            starts.push_back(n);
        for (std::uint32_t n = trueN - 20; n <= trueN + 20; ++n)
            starts.push_back(n);
        for (std::uint32_t n : starts) {
            if (n == trueN)
                continue;
            log.lines.clear();
            std::string bytes = whole;
            PutWord(bytes, bytes.size() - 4, n);
            viewertest::WriteBytes(BookPath(), bytes);
            // ASSERT stops at the first failing start value so one fault does not flood the
            // output.
            ASSERT_EQ(Start(), kind.ebook ? Damaged() : Defaults()) << kind.what << ", N = " << n;
        }
    }
}

TEST_F(StartupTest, RecordLengthPointingAnywhereEndsAnEbookAndGivesAProgramDefaults) {
    for (const OwnFileKind& kind : kKinds) {
        viewertest::WriteBook(BookPath(), LoudSettings(), kind.resources);
        const std::string whole = viewertest::ReadBytes(BookPath());
        // The last word is the record's position counted from 1, so one less gives its offset. The
        // length field C sits four bytes into the record.
        const std::size_t record = LastWord(whole) - 1;
        std::uint32_t trueC = 0;
        std::memcpy(&trueC, whole.data() + record + 4, 4);
        // Every other length is damage, from zero and one less than the truth to values that
        // overflow when added to an offset.
        for (std::uint32_t c :
             {0u, 1u, trueC - 1, trueC / 2, trueC + 5, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            log.lines.clear();
            std::string bytes = whole;
            PutWord(bytes, record + 4, c);
            viewertest::WriteBytes(BookPath(), bytes);
            ASSERT_EQ(Start(), kind.ebook ? Damaged() : Defaults()) << kind.what << ", C = " << c;
        }
    }
}

TEST_F(StartupTest, GarbageInThePackageEndsAnEbookAndGarbageInTheResourcesDoesNot) {
    for (const OwnFileKind& kind : kKinds) {
        viewertest::WriteBook(BookPath(), LoudSettings(), kind.resources);
        std::string bytes = viewertest::ReadBytes(BookPath());
        const std::size_t record = LastWord(bytes) - 1;
        // The bag's bytes overwritten: no bag.
        for (std::size_t i = record + 12; i < bytes.size() - 4; ++i)
            bytes[i] = static_cast<char>(i * 131 + 7);
        viewertest::WriteBytes(BookPath(), bytes);
        log.lines.clear();
        EXPECT_EQ(Start(), kind.ebook ? Damaged() : Defaults()) << kind.what;
    }

    // The resource section overwritten: the package at the end still reads.
    viewertest::WriteBook(BookPath(), LoudSettings(), {browsertest::Content("loud.htm", "<p>x</p>")});
    std::string bytes = viewertest::ReadBytes(BookPath());
    // The resource index gives the section's offset and size in the file, so only those bytes are
    // overwritten.
    auto index = platform::ResourceIndex::Load(BookPath());
    ASSERT_TRUE(index.has_value());
    ASSERT_GT(index->sectionSize(), 0u);
    // The section's last byte is filler that the package's record has taken over.
    for (std::uint64_t i = 0; i + 1 < index->sectionSize(); ++i)
        bytes[index->sectionOffset() + i] = static_cast<char>(0xA5 ^ i);
    viewertest::WriteBytes(BookPath(), bytes);
    log.lines.clear();
    // The "print-disabled" and "login:" lines show LoudSettings was still read after the section
    // was overwritten. A refused login stops the run there.
    const auto lines = Start(false);
    EXPECT_EQ(lines, (std::vector<std::string>{"print-disabled", "login:"}));
}

// Settings that read as a bag but are not what the build wrote: a value changed, a name changed, or
// the digest left out. A protected e-book must not open on them; a program without content ignores
// them and runs on the defaults.
TEST_F(StartupTest, SettingsThatDoNotMatchTheirDigestAreNotUsed) {
    const struct {
        const char* what;
        std::function<void(SettingsBag&)> change; // applied after the digest
    } cases[] = {
        {"protection off", [](SettingsBag& bag) { bag.WriteProperty("Protected", "FALSE"); }},
        {"printing allowed", [](SettingsBag& bag) { bag.WriteProperty("Printing", std::int16_t{0}); }},
        {"name changed",
         [](SettingsBag& bag) {
             bag.Remove("Protected");
             bag.WriteProperty("Protectad", "TRUE");
         }},
        {"digest left out", [](SettingsBag& bag) { bag.Remove(kSettingsDigestName); }},
        {"digest of other settings",
         [](SettingsBag& bag) { bag.WriteProperty(kSettingsDigestName, SettingsDigestOf(SettingsBag())); }},
    };
    for (const OwnFileKind& kind : kKinds) {
        for (const auto& c : cases) {
            SettingsBag bag = LoudSettings();
            // The digest is written first and the change applied after it, so each case leaves
            // settings that do not match their digest.
            WriteSettingsDigest(bag);
            c.change(bag);
            // Makes the book's program part, then appends the altered bag as its package.
            browsertest::MakeBook(BookPath(), kind.resources);
            ASSERT_TRUE(BagPackage::Append(bag, BookPath()));
            log.lines.clear();
            EXPECT_EQ(Start(), kind.ebook ? Damaged() : Defaults()) << kind.what << ", " << c.what;
        }
    }
}

} // namespace
