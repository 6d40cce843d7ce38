/*
 * Exercises the e-book builder from end to end. Each test prepares a project folder, a template
 * and an output folder through the BuildTest fixture, runs BuildEbook against a FakeBuildWindow
 * and a ScriptedDesktop, and then inspects what was produced. readEbook sorts the output's
 * resources into the information text, the stored content by name and anything else, and opens the
 * settings bag, so tests can compare them with what the page transforms and settings writers give
 * for the same input. Message boxes, started programs, progress labels and tab selections recorded
 * by the fakes are compared with exact texts, and failing builds must leave the output folder as
 * it was. Several tests run the built program and readelf through a shell, so they need a POSIX
 * system.
 */
#include "bag_package.h"
#include "build_engine.h"
#include "decoder.h"
#include "dir_listing.h"
#include "elf_image.h"
#include "exe_resources.h"
#include "fake_build_window.h"
#include "modmain.h"
#include "page_transforms.h"
#include "scripted_desktop.h"
#include "settings_bag.h"
#include "settings_digest.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace ModMain;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Shown for both an empty folder box and an empty file list, so those two cases differ only in the
// tab they select.
const std::string kNoFiles = "No project files were found please select your project folder.";
// First part of every "Compile Error" message; the tests expect the detail after a blank line (CR
// LF CR LF).
const std::string kCompileError = "There was an error while building your ebook";

// Reads the whole file in binary mode; a missing file leaves the stream failed, so the range is
// empty and the result is an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Binary and truncating, so embedded NUL and non-ASCII bytes are written exactly and any earlier
// content is replaced.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Folds only the ASCII letters a to z; every other byte, including each byte of a UTF-8 sequence,
// is kept, which matches how the tests expect stored names to look.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Output of a shell command and its exit status.
std::pair<std::string, int> run(const std::string& command) {
    // popen runs the command through the shell; the output is read until end of file before the
    // exit status is taken.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {"", -1};
    std::string output;
    char buffer[4096];
    // fread returns 0 at end of file or on error, which ends the loop.
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    // An exit code is reported only for a normal exit; a process ended by a signal gives -1, the
    // same as a failed popen.
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Single quotes keep blanks in the temporary paths from splitting the command into several words.
std::string shellQuoted(const std::string& path) {
    return "'" + path + "'";
}

// What readEbook found in a built file; valid stays false when the resource index cannot be
// loaded, and every other field is then empty.
struct Ebook {
    bool valid = false;
    std::vector<std::string> info;              // every "CUSTOM" resource
    std::map<std::string, std::string> content; // type 2110, by stored name
    // Entries that are neither the information text nor content; a correct build is expected to
    // leave this empty.
    std::vector<platform::ResourceEntry> others;
    // Set only when BagPackage::Open finds a settings bag; bag is meaningful only then.
    bool hasBag = false;
    SettingsBag bag;
};

// Every entry must be readable and use language 1033. Two content entries with the same stored
// name fail the emplace check and name the duplicate.
Ebook readEbook(const std::string& path) {
    Ebook book;
    const auto index = platform::ResourceIndex::Load(path);
    if (!index)
        return book;
    book.valid = true;
    for (const auto& entry : index->entries()) {
        std::string bytes;
        EXPECT_TRUE(platform::ReadResource(path, entry, bytes));
        EXPECT_EQ(entry.language, 1033);
        // The information text is a text-typed "CUSTOM" resource, compared in upper case, whose
        // name is the number 101.
        if (!entry.type.isNumber && upper(entry.type.text) == "CUSTOM" && entry.name.isNumber &&
            entry.name.number == 101)
            book.info.push_back(bytes);
        else if (entry.type.isNumber && entry.type.number == ContentResourceType && !entry.name.isNumber)
            EXPECT_TRUE(book.content.emplace(entry.name.text, bytes).second) << entry.name.text;
        else
            book.others.push_back(entry);
    }
    // The settings bag is opened from the file separately from the resource index walked above.
    book.hasBag = BagPackage::Open(path, book.bag);
    return book;
}

// The error_code overload makes a missing folder give an empty list instead of throwing. Sorting
// lets the result be compared with a literal vector.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& item : fs::directory_iterator(folder, ignored))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a text property and passes it through BlowFish::DecodeText with the arguments shown, for
// properties the build stores encoded.
std::string decoded(const SettingsBag& bag, const char* name) {
    return BlowFish::DecodeText(bag.ReadProperty(name).asText(), "", false);
}

// Fixture that owns a temporary root. Tests call SetUp again to get a fresh set of folders, so the
// state of one case cannot leak into the next.
class BuildTest : public ::testing::Test {
public: // the cases below set the fixture up themselves
    // Each call uses a new numbered subfolder under the root (1, 2, ...), because the root itself
    // persists for the whole test. The template is a copy of a runnable program so that built
    // e-books can be executed, and the fixture site is copied in as the content.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        base = root_.path().toStdString() + "/" + std::to_string(++runs_); // each set-up starts afresh
        builder = base + "/builder";
        templates = builder + "/template/";
        content = base + "/content/";
        out = base + "/out/";
        fs::create_directories(templates);
        fs::create_directories(out);
        // Made executable right after copying, because the tests expect the e-book to take the
        // template's permission bits.
        fs::copy_file(WD_TINY_PROGRAM, templates + "default.tpl");
        fs::copy(WD_FIXTURES_DIR "/build/site", content);
        ::chmod((templates + "default.tpl").c_str(), 0755);

        // ProjectFolder is the folder whose files are listed. The build compares the folder box
        // against it, so the two must name the same place for a build to pass.
        ProjectFolder = content;
        window.path = content;
        window.homepage = "index.htm";
        window.outfolder = out;
        window.outfile = "book";
        window.title_ = "The Title";
        window.author_ = "An Author";
        window.ebookid_ = "ID-42";
        // Fills the file list from the content just copied; it must run after any file is added to
        // the content folder.
        relist();
    }

    // Replaces the list with every name platform::ListFiles reports, all checked, in the order it
    // returns them.
    void relist() {
        window.files.clear();
        for (const auto& name : platform::ListFiles(content))
            window.files.push_back({name, true});
    }

    // Always passes the fixed date, so dates in the information text and settings are predictable.
    BuildResult build() { return BuildEbook(window, builder, today); }

    // The colon-separated information text the build writes, with the same date formatting applied
    // to the fixed date.
    std::string expectedInfo(const std::string& title, const std::string& author) const {
        return title + ":" + author + ":" + window.ebookid_ + ":" + window.homepage + ":" +
               ShortDateText(today) + ":Build with Quillamore Pagewright Pro";
    }

    // The QTemporaryDir removes everything under it when the fixture is destroyed.
    QTemporaryDir root_;
    int runs_ = 0;
    std::string base, builder, templates, content, out;
    FakeBuildWindow window;
    testsupport::ScriptedDesktop desktop;
    QDate today{2026, 3, 7};
};

// The fixture's pages by their last three characters, letter case ignored; the rest are stored as
// read in every mode.
const std::vector<std::string> kFixturePages = {"PAGE.HTM",  "a.html",    "b.shtml",
                                                "empty.htm", "index.htm", "notes.Html"};
// Files other than pages; they are stored unchanged in every mode.
const std::vector<std::string> kFixtureOthers = {"pic.gif"};

// Runs all four combinations of the two options from the bits of mode: bit 0 sets norightclick_
// and bit 1 sets encrypt_, so mode 3 turns both on.
TEST_F(BuildTest, BuildsARunningEbookWithEveryCheckedFileInEachMode) {
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        window.norightclick_ = mode & 1;
        window.encrypt_ = (mode & 2) ? 1 : 0;
        // Each mode writes its own file, so all four e-books remain for the checks after the loop.
        window.outfile = "book" + std::to_string(mode);
        desktop.msgBoxes.clear();
        const BuildResult result = build();
        const std::string path = out + "book" + std::to_string(mode) + ".exe";
        ASSERT_TRUE(result.built);
        EXPECT_EQ(result.outputPath, path);
        // The build appends ".exe" to the output name box when it is missing.
        EXPECT_EQ(window.outfile, "book" + std::to_string(mode) + ".exe");

        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_EQ(desktop.msgBoxes[0].text,
                  "Your ebook has now been compiled to\r\n\r\n" + path + "\r\n\r\nYou want to test it?");
        EXPECT_EQ(desktop.msgBoxes[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(desktop.msgBoxes[0].icon, platform::MsgIcon::None);
        EXPECT_EQ(desktop.msgBoxes[0].title, "Compile Finished.");
        // No Yes answer is scripted, so answering the test question must not start anything.
        EXPECT_TRUE(desktop.started.empty());

        // The e-book must still run as the template program did.
        const auto [output, status] = run(shellQuoted(path));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(output, "tiny program ran\n");
        // readelf's section list must contain the resource section name, so the resources live in
        // a real ELF section.
        EXPECT_NE(run("readelf -S -W " + shellQuoted(path))
                      .first.find(std::string(platform::elf::kResourceSectionName)),
                  std::string::npos);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // 0755 comes from the chmod in SetUp: the output keeps the template's permission bits.
        EXPECT_EQ(info.st_mode & 0777, 0755u);

        const Ebook book = readEbook(path);
        ASSERT_TRUE(book.valid);
        EXPECT_TRUE(book.others.empty());
        ASSERT_EQ(book.info.size(), 1u);
        EXPECT_EQ(book.info[0], expectedInfo("The Title", "An Author"));
        EXPECT_TRUE(book.hasBag);

        // Keys are the upper-cased file names, as the build stores them.
        std::map<std::string, std::string> expected;
        for (const auto& name : kFixtureOthers)
            expected[upper(name)] = readFile(content + name);
        for (const auto& name : kFixturePages) {
            const std::string page = readFile(content + name);
            // Indexed by mode: raw page, right-click blocked, hidden, and hidden after blocking.
            // The last applies BlockRightClick first, and the order of the two transforms matters.
            const std::string byMode[] = {page, BlockRightClick(page), HiddenPage(page),
                                          HiddenPage(BlockRightClick(page))};
            expected[upper(name)] = byMode[mode];
        }
        EXPECT_EQ(book.content, expected);
    }
    // Mode 0 stores pages as read; an empty file becomes an empty resource rather than being
    // dropped.
    EXPECT_EQ(readEbook(out + "book0.exe").content.at("B.SHTML"), "AB");
    EXPECT_EQ(readEbook(out + "book0.exe").content.at("EMPTY.HTM"), "");
    // Only the e-books remain in the output folder: no temporary files.
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"book0.exe", "book1.exe", "book2.exe", "book3.exe"}));
}

// The e-book is the template, the information text, then each checked file's stored text in list order,
// then the settings: byte for byte what writing each text whole gives. Files larger than any buffer the
// build uses are among them; the settings hold randomly started encodings, so the bytes before them count.
TEST_F(BuildTest, EbookBytesAreThoseOfEachTextWrittenWholeInListOrder) {
    // The s suffix keeps the embedded NUL; without it the string would end at the byte before it.
    // The pattern is 16 bytes long.
    const std::string pattern = "<head>x<HEAD>\xE9\0<"s;
    // 5 << 20 makes the file 5 MiB, larger than any buffer the build uses.
    std::string large(5u << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = pattern[(i * 31) % pattern.size()];
    writeFile(content + "large.htm", large);
    // The same bytes under a page name and a non-page name, so one is transformed by mode and the
    // other is stored as read.
    writeFile(content + "large.bin", large);
    relist();
    // The second listed entry is left out, so both the build and the hand-made expected file must
    // skip it.
    window.files[1].checked = false;
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        window.norightclick_ = mode & 1;
        window.encrypt_ = (mode & 2) ? 1 : 0;
        // The name already ends in ".exe", so the build must not add a second one.
        window.outfile = "book" + std::to_string(mode) + ".exe";
        ASSERT_TRUE(build().built);
        const std::string expected = base + "/expected" + std::to_string(mode);
        // Builds the expected e-book by hand: copy the template, write the information text, then
        // add one resource per checked file, in list order, holding ContentText for this mode.
        fs::copy_file(templates + "default.tpl", expected);
        ASSERT_GT(WriteCustomResource(expected, BookInfoText(window.ebookid_)), 0);
        platform::ResourceUpdate* handle = platform::BeginUpdateResource(expected, false);
        ASSERT_NE(handle, nullptr);
        for (const auto& file : window.files) {
            if (!file.checked)
                continue;
            // The mode goes to ContentText as a 16-bit value, the same number the loop uses for
            // the window options.
            const std::string text = ContentText(content + file.name, static_cast<std::int16_t>(mode));
            ASSERT_TRUE(platform::UpdateResource(handle, platform::ResId::Number(ContentResourceType),
                                                 platform::ResId::Text(upper(file.name)), 1033, text.data(),
                                                 text.size()));
        }
        ASSERT_TRUE(platform::EndUpdateResource(handle, false));
        const std::string want = readFile(expected);
        const std::string got = readFile(out + window.outfile);
        // The built file is larger because it also holds the settings, which the hand-made file
        // lacks.
        ASSERT_GT(got.size(), want.size());
        // The resource section's last byte is a filler that the settings may be written over.
        const auto differ = std::mismatch(want.begin(), want.end() - 1, got.begin()).first - want.begin();
        EXPECT_EQ(differ, static_cast<long>(want.size()) - 1)
            << "the e-book's bytes differ from offset " << differ;
        EXPECT_TRUE(readEbook(out + window.outfile).hasBag);
    }
}

// Two builds in a row must each report the same four progress steps, with the bar widths and
// labels recorded in order for both.
TEST_F(BuildTest, ProgressAndWindowChanges) {
    ASSERT_TRUE(build().built);
    ASSERT_TRUE(build().built); // the second build leaves the fill where the first left it until 25%
    EXPECT_TRUE(window.bar2Shown);
    // Four widths per build, repeated exactly; the second build's first width must match the first
    // build's.
    EXPECT_EQ(window.bar2Widths, (std::vector<int>{1200, 1600, 2400, 4800, 1200, 1600, 2400, 4800}));
    const std::vector<std::string> labels = {"Build Progress 25%", "Build Progress 35%", "Build Progress 50%",
                                             "Build Progress 100%"};
    std::vector<std::string> twice = labels;
    twice.insert(twice.end(), labels.begin(), labels.end());
    EXPECT_EQ(window.labels, twice);
    // The count covers both builds together. A successful build selects no tab and gives the home
    // page box no focus.
    EXPECT_EQ(window.redraws, 4);
    EXPECT_TRUE(window.tabsSelected.empty());
    EXPECT_EQ(window.homepageFocus, 0);
}

// Fills every box with a value that is blank, non-ASCII or optional, then checks each row of the
// settings bag and the information text.
TEST_F(BuildTest, SettingsBagHoldsTheKeyTable) {
    window.title_ = "";
    window.author_ = "";
    window.ebookid_ = "book \xE9 id";
    window.comment_ = "a comment \x01\xFF";
    window.passprotect_ = true;
    window.password_ = "secret";
    window.printing_ = 1;
    window.loadMsg = true;
    window.loadMsgText = "Welcome";
    window.exitUrl = true;
    window.exitUrlText = "https://example.org/bye";
    ASSERT_TRUE(build().built);
    Ebook book = readEbook(out + "book.exe");
    ASSERT_TRUE(book.hasBag);
    const SettingsBag& bag = book.bag;
    // 13 text rows, plus Printing, plus the digest, makes 15.
    EXPECT_EQ(bag.size(), 15u); // the settings and their digest
    // The digest row must match the other rows as stored.
    EXPECT_TRUE(SettingsDigestMatches(bag));
    using Kind = PropertyValue::Kind;
    for (const char* name : {"Protected", "Password", "HomePage", "Title", "EbookId", "Author", "Comment",
                             "Date", "Version", "Load", "LoadValue", "Exit", "ExitValue"})
        EXPECT_EQ(bag.ReadProperty(name).kind(), Kind::Text) << name;
    // Printing is the only 16-bit integer row; it holds the printing option as set.
    EXPECT_EQ(bag.ReadProperty("Printing").kind(), Kind::Int16);
    EXPECT_EQ(bag.ReadProperty("Printing").asInt(), 1);
    EXPECT_EQ(bag.ReadProperty("Protected").asText(), "TRUE");
    // The password is not stored as typed; the bag holds the value shown.
    EXPECT_EQ(bag.ReadProperty("Password").asText(), "5EF50BDFAEBA5BE9DABDC9804099A663");
    EXPECT_EQ(bag.ReadProperty("HomePage").asText(), "index.htm");
    // The bag takes the boxes as they stand; the information text takes the defaults.
    EXPECT_EQ(decoded(bag, "Title"), "");
    EXPECT_EQ(decoded(bag, "Author"), "");
    EXPECT_EQ(decoded(bag, "EbookId"), "book \xE9 id");
    // Comment is compared in its stored form rather than through decoded; its control and high
    // bytes must come through as shown.
    EXPECT_EQ(bag.ReadProperty("Comment").asText(), "\x16\x02\x36\xF6\xD6\xD6\x56\xE6\x47\x02\x10\xFF");
    EXPECT_EQ(bag.ReadProperty("Date").asText(), BuildDateText(today));
    // The date text starts with the two-digit day of the month of the fixed date.
    EXPECT_EQ(bag.ReadProperty("Date").asText().substr(0, 2), "07");
    EXPECT_EQ(decoded(bag, "Version"), "2.5.0");
    // "LOAD" and "exit" are looked up in other letter cases than they were written, so property
    // lookup ignores case.
    EXPECT_EQ(bag.ReadProperty("LOAD").asText(), "MSG");
    EXPECT_EQ(decoded(bag, "LoadValue"), "Welcome");
    EXPECT_EQ(bag.ReadProperty("exit").asText(), "URL");
    EXPECT_EQ(decoded(bag, "ExitValue"), "https://example.org/bye");
    ASSERT_EQ(book.info.size(), 1u);
    EXPECT_EQ(book.info[0], expectedInfo("My eBook", "Jorn"));
    // After a build, WorkingCopies holds the values the build actually used: the defaults for the
    // blank boxes and the name with ".exe".
    EXPECT_EQ(WorkingCopies.title, "My eBook");
    EXPECT_EQ(WorkingCopies.author, "Jorn");
    EXPECT_EQ(WorkingCopies.outputFileName, "book.exe");
    EXPECT_EQ(WorkingCopies.buildDate, today);

    // The other option of each frame; an option whose text is empty writes no row; blanks stay.
    window = FakeBuildWindow{};
    SetUp();
    // A title of blanks is not treated as empty: the information text keeps the blanks.
    window.title_ = "  ";
    window.loadUrl = true;
    window.loadUrlText = "https://example.org/hi";
    window.exitMsg = true;
    window.exitMsgText = "Bye";
    ASSERT_TRUE(build().built);
    book = readEbook(out + "book.exe");
    // Choosing the other option of each frame still gives 15 rows.
    EXPECT_EQ(book.bag.size(), 15u);
    EXPECT_EQ(book.bag.ReadProperty("Load").asText(), "URL");
    EXPECT_EQ(decoded(book.bag, "LoadValue"), "https://example.org/hi");
    EXPECT_EQ(book.bag.ReadProperty("Exit").asText(), "MSG");
    EXPECT_EQ(decoded(book.bag, "ExitValue"), "Bye");
    EXPECT_EQ(book.bag.ReadProperty("Protected").asText(), "FALSE");
    EXPECT_EQ(book.bag.ReadProperty("Password").kind(), PropertyValue::Kind::Text);
    EXPECT_EQ(book.bag.ReadProperty("Password").asText(), "");
    EXPECT_EQ(book.bag.ReadProperty("Printing").kind(), PropertyValue::Kind::Int16);
    EXPECT_EQ(book.bag.ReadProperty("Printing").asInt(), 0);
    EXPECT_EQ(book.info.at(0), expectedInfo("  ", "An Author"));

    // With both option texts empty, the Load, LoadValue, Exit and ExitValue rows are all left out:
    // 15 - 4 = 11.
    window.loadUrlText = "";
    window.exitMsgText = "";
    ASSERT_TRUE(build().built);
    book = readEbook(out + "book.exe");
    EXPECT_EQ(book.bag.size(), 11u);
    EXPECT_TRUE(SettingsDigestMatches(book.bag));
    EXPECT_FALSE(book.bag.Contains("Load"));
    EXPECT_FALSE(book.bag.Contains("LoadValue"));
    EXPECT_FALSE(book.bag.Contains("Exit"));
    EXPECT_FALSE(book.bag.Contains("ExitValue"));
}

// Each case breaks one precondition and expects the build to stop with one OK message. The case
// also sets the icon, the tabs selected, the number of focus moves to the home page box, and the
// progress labels shown before stopping.
TEST_F(BuildTest, FailedChecksStopBeforeAnythingIsWritten) {
    const struct Case {
        const char* what;
        std::function<void(BuildTest&)> setup;
        std::string message;
        platform::MsgIcon icon;
        std::vector<int> tabs;
        int focus;
        std::vector<std::string> labels;
    } cases[] = {
        {"empty folder box",
         [](BuildTest& t) { t.window.path = ""; },
         kNoFiles,
         platform::MsgIcon::Information,
         {0},
         0,
         {}},
        {"empty file list",
         [](BuildTest& t) { t.window.files.clear(); },
         kNoFiles,
         platform::MsgIcon::Information,
         {},
         0,
         {}},
        {"blank index page",
         [](BuildTest& t) { t.window.homepage = "   "; },
         "You need to include the name of your default index page.",
         platform::MsgIcon::Information,
         {1},
         1,
         {}},
        {"unknown index page",
         [](BuildTest& t) { t.window.homepage = "missing.htm"; },
         "The index page name you entered was not found.\r\n\r\n.../content/missing.htm",
         platform::MsgIcon::Critical,
         {},
         0,
         {}},
        {"index page with a wildcard",
         [](BuildTest& t) { t.window.homepage = "*.htm"; },
         "The index page names one file of your project folder; *.htm holds a wildcard (* or ?).\r\n\r\n"
         "Enter the file name of your default index page, then build again.",
         platform::MsgIcon::Information,
         {1},
         1,
         {}},
        {"index page with a question mark",
         [](BuildTest& t) { t.window.homepage = "index.ht?"; },
         "The index page names one file of your project folder; index.ht? holds a wildcard (* or ?).\r\n\r\n"
         "Enter the file name of your default index page, then build again.",
         platform::MsgIcon::Information,
         {1},
         1,
         {}},
        {"folder typed in is not the one listed",
         [](BuildTest& t) {
             // It has an index page of its own, so only the folder check tells the two apart.
             fs::create_directory(t.base + "/other");
             writeFile(t.base + "/other/index.htm", "<p>other</p>");
             t.window.path = t.base + "/other/";
         },
         "The project folder shown, .../other/, is not the folder whose files are listed, "
         ".../content/.\r\n\r\n"
         "Press Browse on the Project tab to list the folder you want, then build again.",
         platform::MsgIcon::Information,
         {0},
         0,
         {}},
        {"no folder listed",
         [](BuildTest&) { ProjectFolder.clear(); },
         "The project folder shown, .../content/, is not the folder whose files are listed.\r\n\r\n"
         "Press Browse on the Project tab to list the folder you want, then build again.",
         platform::MsgIcon::Information,
         {0},
         0,
         {}},
        {"empty output folder",
         [](BuildTest& t) { t.window.outfolder = ""; },
         "You have not chosen an output folder for your ebook.\r\n\r\n"
         "Press Browse beside Output Folder on the Build tab to choose one, then build again.",
         platform::MsgIcon::Information,
         {4},
         0,
         {}},
        {"content over 2 GiB",
         [](BuildTest& t) {
             // Sparse: as large as it says, without the disk space.
             writeFile(t.content + "film.mp4", "");
             fs::resize_file(t.content + "film.mp4", (std::uint64_t{2} << 30) - 1000);
             t.relist();
         },
         "",
         platform::MsgIcon::Critical,
         {1},
         0,
         {"Build Progress 25%"}},
        {"index page is a folder",
         [](BuildTest& t) {
             fs::create_directory(t.content + "sub.htm");
             t.window.homepage = "sub.htm";
         },
         "The index page name you entered was not found.\r\n\r\n" + std::string(".../content/sub.htm"),
         platform::MsgIcon::Critical,
         {},
         0,
         {}},
        {"index page not checked",
         [](BuildTest& t) {
             for (auto& entry : t.window.files)
                 entry.checked = entry.name != "index.htm";
         },
         "The index page index.htm is not among the files checked to include, so the ebook would have no "
         "home page.\r\n\r\nCheck it in the file list (Select All checks every file), then build again.",
         platform::MsgIcon::Information,
         {1},
         0,
         {}},
        {"default template missing",
         [](BuildTest& t) { fs::remove(t.templates + "default.tpl"); },
         "There was an error finding the file:\r\n\r\nPlease check that all files are installed correctly.",
         platform::MsgIcon::Critical,
         {},
         0,
         {"Build Progress 25%"}},
        {"selected template missing",
         [](BuildTest& t) { t.window.template_ = "standard.tpl"; },
         "There was an error finding the file:\r\n\r\nPlease check that all files are installed correctly.",
         platform::MsgIcon::Critical,
         {},
         0,
         {"Build Progress 25%"}},
    };
    // A fresh SetUp per case restores the folders and ProjectFolder. The recorders on the window
    // and desktop are cleared by hand, since SetUp does not reset them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        window.tabsSelected.clear();
        window.homepageFocus = 0;
        window.labels.clear();
        window.bar2Shown = false;
        desktop.msgBoxes.clear();
        c.setup(*this);
        std::string message = c.message;
        // Every ".../" in the expected text becomes the fixture's base folder followed by a slash.
        for (std::size_t at; (at = message.find(".../")) != std::string::npos;)
            message.replace(at, 4, base + "/");
        // An empty message marks the size case, whose text depends on the sizes on disk. The film
        // alone is 2147482648 bytes, so the total passes 2147483647 once the template and the
        // other files add more than 999 bytes.
        if (message.empty()) { // the size over the limit
            const std::uint64_t size =
                fs::file_size(templates + "default.tpl") + (std::uint64_t{2} << 30) - 1000 + [&] {
                    std::uint64_t sum = 0;
                    for (const auto& name : platform::ListFiles(content))
                        sum += name == "film.mp4" ? 0 : fs::file_size(content + name);
                    return sum;
                }();
            // size >> 20 gives whole megabytes, rounded down.
            message = "The template and the files checked to include come to " + std::to_string(size >> 20) +
                      " MB, more than an ebook can hold: at most 2 GiB (2147483647 bytes).\r\n\r\n"
                      "Leave out some of the larger files, then build again.";
        }
        // The progress bar is shown even when a check fails before any progress is made. Nothing
        // may reach the output folder.
        EXPECT_FALSE(build().built);
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_EQ(desktop.msgBoxes[0].text, message);
        EXPECT_EQ(desktop.msgBoxes[0].icon, c.icon);
        EXPECT_EQ(desktop.msgBoxes[0].buttons, platform::MsgButtons::Ok);
        EXPECT_EQ(desktop.msgBoxes[0].title, window.caption);
        EXPECT_EQ(window.tabsSelected, c.tabs);
        EXPECT_EQ(window.homepageFocus, c.focus);
        EXPECT_EQ(window.labels, c.labels);
        EXPECT_TRUE(window.bar2Shown);
        EXPECT_TRUE(namesIn(out).empty());
    }
}

// ".exe" is added unless the name already ends in it, in any letter case. An empty or blank box
// gives "ebook.exe" with a notice first, and the box is left as it was.
TEST_F(BuildTest, OutputNames) {
    const struct {
        std::string box, boxAfter, file;
        bool notice;
    } cases[] = {
        {"book", "book.exe", "book.exe", false},
        {"BOOK.EXE", "BOOK.EXE", "BOOK.EXE", false},
        {"Book.Exe", "Book.Exe", "Book.Exe", false},
        {"exe", "exe.exe", "exe.exe", false},
        {".exe", ".exe", ".exe", false},
        {"my book", "my book.exe", "my book.exe", false},
        {"", "", "ebook.exe", true},
        {"   ", "   ", "ebook.exe", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // Each case writes to its own folder, so namesIn sees only that case's e-book.
        window.outfolder = out + std::to_string(++n) + "/";
        fs::create_directory(window.outfolder);
        window.outfile = c.box;
        desktop.msgBoxes.clear();
        ASSERT_TRUE(build().built);
        EXPECT_EQ(window.outfile, c.boxAfter);
        EXPECT_EQ(namesIn(window.outfolder), std::vector<std::string>{c.file});
        // The notice, when shown, comes before the finish message, making two boxes instead of
        // one.
        ASSERT_EQ(desktop.msgBoxes.size(), c.notice ? 2u : 1u);
        if (c.notice) {
            EXPECT_EQ(
                desktop.msgBoxes[0].text,
                "You have not entered in a name for your ebook. A default name will be provided for you.");
            EXPECT_EQ(desktop.msgBoxes[0].icon, platform::MsgIcon::Information);
            EXPECT_EQ(desktop.msgBoxes[0].title, window.caption);
        }
        // The finish message names the whole path followed by CR LF.
        EXPECT_NE(desktop.msgBoxes.back().text.find(window.outfolder + c.file + "\r\n"), std::string::npos);
    }
}

// An output folder read from a project may be relative: the e-book lands there, and the message and
// the start name it whole.
TEST_F(BuildTest, ARelativeOutputFolderIsNamedWholeAndYesStartsIt) {
    // Runs the build from a changed working directory with a relative output folder.
    const std::string cwd = base + "/cwd";
    fs::create_directories(cwd + "/books");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(cwd)));
    window.outfolder = "books/";
    window.outfile = "rel";
    // A scripted Yes answer makes the build start the e-book after the finish message.
    desktop.msgAnswers = {platform::MsgResult::Yes};
    const BuildResult result = build();
    // The working directory is restored right after the build and before any assertion, so a
    // failing check cannot leave it changed for later tests.
    QDir::setCurrent(before);
    ASSERT_TRUE(result.built);
    EXPECT_EQ(namesIn(cwd + "/books"), std::vector<std::string>{"rel.exe"});
    // canonical resolves any link in the temporary path; the message and the started path must
    // both use this absolute form.
    const std::string whole = fs::canonical(cwd).string() + "/books/rel.exe";
    EXPECT_EQ(desktop.msgBoxes.back().text,
              "Your ebook has now been compiled to\r\n\r\n" + whole + "\r\n\r\nYou want to test it?");
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0].path, whole);
    EXPECT_TRUE(desktop.started[0].arguments.empty());
    // The e-book is started minimised with no arguments, and what was started must actually run.
    EXPECT_EQ(desktop.started[0].style, platform::WindowStyle::Minimised);
    EXPECT_EQ(run(shellQuoted(desktop.started[0].path)).first, "tiny program ran\n");

    desktop.msgBoxes.clear();
    desktop.msgAnswers = {platform::MsgResult::Yes};
    // When the start fails, a second, critical message names the path that could not be started.
    desktop.startSucceeds = false;
    window.outfolder = out;
    ASSERT_TRUE(build().built);
    ASSERT_EQ(desktop.msgBoxes.size(), 2u);
    EXPECT_EQ(desktop.msgBoxes[1].text, "The ebook could not be started:\r\n\r\n" + out + "rel.exe");
    EXPECT_EQ(desktop.msgBoxes[1].icon, platform::MsgIcon::Critical);
}

// Folders directly in the project folder are not stored; the finish message lists them under a
// heading before the question.
TEST_F(BuildTest, FoldersInTheContentFolderAreNamedAsLeftOut) {
    const std::string kept = "Your ebook has now been compiled to\r\n\r\n" + out + "book.exe\r\n\r\n";
    const std::string heading =
        "Left out, as only the files directly in the project folder are stored: the folders\r\n";
    ASSERT_TRUE(build().built);
    // With no folders, neither the heading nor a list appears.
    EXPECT_EQ(desktop.msgBoxes.back().text, kept + "You want to test it?"); // none to name

    fs::create_directories(content + "images/small");
    fs::create_directory(content + "css");
    // Hidden folders are not named. Only top-level folders are named, so images/small adds
    // nothing. A link to a folder counts as a folder, and the order ignores letter case ("Linked"
    // comes after "images").
    fs::create_directory(content + ".git"); // hidden, as hidden files are
    fs::create_directory(base + "/shared");
    fs::create_directory_symlink(base + "/shared", content + "Linked");
    desktop.msgBoxes.clear();
    ASSERT_TRUE(build().built);
    EXPECT_EQ(desktop.msgBoxes.back().text,
              kept + heading + "css\r\nimages\r\nLinked\r\n\r\nYou want to test it?");

    // Twelve folders in all; the message names ten and sums up the last two as "and 2 more".
    for (int i = 0; i < 9; ++i)
        fs::create_directory(content + "part" + std::to_string(i));
    desktop.msgBoxes.clear();
    ASSERT_TRUE(build().built);
    EXPECT_EQ(desktop.msgBoxes.back().text,
              kept + heading +
                  "css\r\nimages\r\nLinked\r\npart0\r\npart1\r\npart2\r\npart3\r\npart4\r\npart5\r\n"
                  "part6\r\nand 2 more\r\n\r\nYou want to test it?");
}

// The folder shown may be spelled otherwise than the chooser left it, as long as it is the listed one.
TEST_F(BuildTest, TheListedFolderShownWithoutItsSlashOrThroughALinkBuilds) {
    // The shown folder may lack the trailing slash or go through a link, with or without a slash,
    // and must still count as the listed folder.
    fs::create_directory_symlink(content, base + "/link");
    for (const std::string& shown :
         {content.substr(0, content.size() - 1), base + "/link/", base + "/link"}) {
        SCOPED_TRACE(shown);
        window.path = shown;
        desktop.msgBoxes.clear();
        // The first message is printed when a build fails, to show which check refused it.
        ASSERT_TRUE(build().built) << desktop.msgBoxes.front().text;
        EXPECT_EQ(readEbook(out + "book.exe").content.count("INDEX.HTM"), 1u);
    }
}

// The home page must be among the checked files. Names are compared without regard to letter case,
// and an empty selection is refused too.
TEST_F(BuildTest, IndexPageMustBeAmongTheCheckedFiles) {
    const struct {
        const char* homepage;
        std::vector<std::string> unchecked; // every other entry is checked; "*" unchecks all
        bool builds;
    } cases[] = {
        {"INDEX.HTM", {}, true},     // letter case ignored, as the e-book's names are
        {"index.htm", {"*"}, false}, // nothing checked: no longer a blank e-book
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.homepage);
        SetUp();
        desktop.msgBoxes.clear();
        window.homepage = c.homepage;
        for (auto& entry : window.files)
            entry.checked = std::find_if(c.unchecked.begin(), c.unchecked.end(), [&](const std::string& u) {
                                return u == "*" || u == entry.name;
                            }) == c.unchecked.end();
        EXPECT_EQ(build().built, c.builds);
        ASSERT_FALSE(desktop.msgBoxes.empty());
        if (c.builds) {
            const Ebook book = readEbook(out + "book.exe");
            EXPECT_EQ(book.content.count("INDEX.HTM"), c.unchecked.empty() ? 1u : 0u);
            continue;
        }
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_EQ(desktop.msgBoxes[0].text,
                  "The index page index.htm is not among the files checked to include, so the ebook would "
                  "have no home page.\r\n\r\nCheck it in the file list (Select All checks every file), then "
                  "build again.");
        EXPECT_EQ(desktop.msgBoxes[0].title, window.caption);
        EXPECT_EQ(window.tabsSelected, std::vector<int>{1});
        EXPECT_TRUE(namesIn(out).empty());
    }
}

// After the first build the output folder, which is also the content folder, holds e-books. The
// second build must store neither of them, but must still store a program that is not an e-book.
TEST_F(BuildTest, EbooksInTheContentFolderAreLeftOutAndNamed) {
    // The content folder is the output folder, as choosing a content folder makes it.
    window.outfolder = content;
    ASSERT_TRUE(build().built);
    const auto firstSize = fs::file_size(content + "book.exe");
    fs::copy_file(content + "book.exe", content + "older.exe");
    fs::copy_file(WD_TINY_PROGRAM, content + "tool.bin"); // a program, but no e-book
    relist();
    desktop.msgBoxes.clear();
    ASSERT_TRUE(build().built);

    const Ebook book = readEbook(content + "book.exe");
    ASSERT_TRUE(book.valid);
    EXPECT_EQ(book.content.count("BOOK.EXE"), 0u);
    EXPECT_EQ(book.content.count("OLDER.EXE"), 0u);
    EXPECT_EQ(book.content.at("TOOL.BIN"), readFile(WD_TINY_PROGRAM));
    // Keeps the second e-book below the first plus the tool plus 4 KiB, so neither earlier e-book
    // was stored in it.
    EXPECT_LT(fs::file_size(content + "book.exe"), firstSize + fs::file_size(WD_TINY_PROGRAM) + 4096);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].text, "Your ebook has now been compiled to\r\n\r\n" + content +
                                            "book.exe\r\n\r\nLeft out, as they are ebooks themselves:\r\n"
                                            "book.exe\r\nolder.exe\r\n\r\nYou want to test it?");
    EXPECT_EQ(desktop.msgBoxes[0].title, "Compile Finished.");
}

TEST_F(BuildTest, OddFileNamesAndEmptyFiles) {
    // A 200-character name: 196 letters plus ".gif".
    const std::string longName = std::string(196, 'n') + ".gif";
    const std::map<std::string, std::string> files = {
        {"with blanks .htm", "<p>blank</p>"},
        {"caf\xC3\xA9 \xC3\xBC.gif", "utf-8 name"},
        {"caf\xE9.htm", "latin-1 name"},
        {longName, std::string(300000, '\x7F')},
        {"nothing.gif", ""},
    };
    for (const auto& [name, bytes] : files)
        writeFile(content + name, bytes);
    relist();
    ASSERT_TRUE(build().built);
    const Ebook book = readEbook(out + "book.exe");
    // Each odd name is stored upper-cased, with its bytes intact. An empty file is stored as well.
    for (const auto& [name, bytes] : files) {
        ASSERT_EQ(book.content.count(upper(name)), 1u) << name;
        EXPECT_EQ(book.content.at(upper(name)), bytes) << name;
    }
    // Only ASCII letters are upper-cased: the other bytes of a name stay as they are on disk.
    EXPECT_EQ(book.content.count("CAF\xC3\xA9 \xC3\xBC.GIF"), 1u);
    const auto index = platform::ResourceIndex::Load(out + "book.exe");
    ASSERT_TRUE(index);
    // Found by its lower-case name although it is stored upper-cased, so the lookup matches names
    // without regard to ASCII case.
    const auto empty =
        index->find(platform::ResId::Number(ContentResourceType), platform::ResId::Text("nothing.gif"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 0u);
    // The e-book with these resources must still run.
    EXPECT_EQ(run(shellQuoted(out + "book.exe")).first, "tiny program ran\n");
}

// Plain text, an empty file, the first 200 bytes of the program and half of it must each be
// refused as a template. Only the start of the message and its final full stop are checked, since
// the reason differs between the four.
TEST_F(BuildTest, TemplateThatIsNoProgramGivesCompileError) {
    const std::string program = readFile(WD_TINY_PROGRAM);
    for (const std::string& bytes :
         {"this is not a program\n"s, ""s, program.substr(0, 200), program.substr(0, program.size() / 2)}) {
        SCOPED_TRACE(bytes.size());
        writeFile(templates + "default.tpl", bytes);
        desktop.msgBoxes.clear();
        EXPECT_FALSE(build().built);
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        const std::string named =
            kCompileError + "\r\n\r\nThe template " + templates + "default.tpl cannot be used: ";
        EXPECT_EQ(desktop.msgBoxes[0].text.substr(0, named.size()), named);
        EXPECT_EQ(desktop.msgBoxes[0].text.back(), '.');
        EXPECT_EQ(desktop.msgBoxes[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(desktop.msgBoxes[0].title, "Compile Error");
        EXPECT_TRUE(namesIn(out).empty());
    }
}

TEST_F(BuildTest, TemplateWithResourcesTheReaderRefusesGivesCompileErrorNamingIt) {
    const std::string tpl = templates + "default.tpl";
    // Gives the template a resource block of its own before it is damaged.
    ASSERT_EQ(WriteCustomResource(tpl, "template info"), 1);
    // The newest block's link to the one before it now points at itself.
    std::string bytes = readFile(tpl);
    const auto index = platform::ResourceIndex::Load(tpl);
    ASSERT_TRUE(index.has_value());
    // The trailer is taken to start 24 bytes before the section's last byte; the newest block's
    // offset is read from its 8 bytes at trailer + 8.
    const std::size_t trailer = index->sectionOffset() + index->sectionSize() - 1 - 24;
    const std::string newest = bytes.substr(trailer + 8, 8);
    std::uint64_t at = 0;
    std::memcpy(&at, newest.data(), 8);
    // Writes that offset into the newest block at 16 bytes in, so the block's link to the one
    // before it names the block itself. The reader must then refuse the template.
    bytes.replace(index->sectionOffset() + at + 16, 8, newest);
    writeFile(tpl, bytes);
    ASSERT_FALSE(platform::ResourceIndex::Load(tpl).has_value());

    EXPECT_FALSE(build().built);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].text, kCompileError + "\r\n\r\nThe template " + tpl +
                                            " cannot be used: resource block chain damaged.");
    EXPECT_EQ(desktop.msgBoxes[0].title, "Compile Error");
    EXPECT_TRUE(namesIn(out).empty());
}

// A file size limit makes writes fail part-way, once while storing content and once while writing
// the settings. Each failure must name the file and the reason, and must leave the earlier e-book
// byte for byte.
TEST_F(BuildTest, FullDiskNamesTheFileAndTheReasonAndKeepsTheEarlierEbook) {
    const std::string earlier = "an earlier e-book";
    writeFile(out + "book.exe", earlier);
    writeFile(content + "big.bin", std::string(512 << 10, 'b'));
    const std::uint64_t templateSize = fs::file_size(templates + "default.tpl");
    // The settings are written last: a comment of a megabyte makes them the part that no longer fits.
    const std::string longComment(1 << 20, 'c');
    window.comment_ = longComment;
    relist();
    // A first, unlimited build measures the whole e-book; the earlier file is then put back for
    // the failing cases.
    ASSERT_TRUE(build().built);
    const std::uint64_t whole = fs::file_size(out + "book.exe");
    writeFile(out + "book.exe", earlier);

    const struct {
        const char* what;
        std::uint64_t limit;
        std::string detail;
    } cases[] = {
        {"storing content", templateSize + (64 << 10),
         "The file " + content + "big.bin could not be stored in the ebook " + out +
             "book.exe: File too large."},
        {"writing the settings", whole - longComment.size() / 2,
         "The ebook's settings could not be written to " + out + "book.exe: File too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.msgBoxes.clear();
        // The file size limit makes writes fail part-way, as a full disk would.
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // SIGXFSZ is ignored so that a write past the limit fails with EFBIG ("File too large")
        // instead of ending the test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = c.limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit and the handler are restored right after the build, before any assertion, so a
        // failing check cannot leave them in place.
        const bool built = build().built;
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(built);
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_EQ(desktop.msgBoxes[0].text, kCompileError + "\r\n\r\n" + c.detail);
        EXPECT_EQ(desktop.msgBoxes[0].title, "Compile Error");
        EXPECT_EQ(readFile(out + "book.exe"), earlier);
        EXPECT_EQ(namesIn(out), std::vector<std::string>{"book.exe"});
    }
}

// Read failures, a missing or wrong output folder, and an output path that is a folder must each
// stop the build with a message naming the cause, and must keep the earlier e-book.
TEST_F(BuildTest, FailuresNameTheCauseAndKeepTheEarlierEbook) {
    const std::string earlier = "an earlier e-book";
    writeFile(out + "book.exe", earlier);
    fs::create_directory(content + "folder.htm");
    fs::create_directory(out + "taken.exe");
    const struct {
        const char* what;
        std::function<void(BuildTest&)> setup;
        std::string detail;
    } cases[] = {
        {"content file gone",
         [](BuildTest& t) {
             // Listed but never created, so reading it fails with ENOENT.
             t.window.files.push_back({"gone.htm", true});
         },
         "The file .../content/gone.htm could not be read: No such file or directory"},
        {"content entry is a folder",
         [](BuildTest& t) {
             t.window.files.push_back({"folder.htm", true});
         },
         "The file .../content/folder.htm could not be read: Is a directory"},
        {"output folder missing", [](BuildTest& t) { t.window.outfolder = t.base + "/nowhere/"; },
         "The output folder .../nowhere does not exist."},
        {"output folder is a file", [](BuildTest& t) { t.window.outfolder = t.out + "book.exe/"; },
         "The output folder .../out/book.exe does not exist."},
        {"output path is a folder", [](BuildTest& t) { t.window.outfile = "taken.exe"; },
         "The ebook could not be saved as .../out/taken.exe: Is a directory."},
    };
    // The output name and folder are restored and the list rebuilt each time, so only the case's
    // own change applies.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.outfolder = out;
        window.outfile = "book";
        relist();
        desktop.msgBoxes.clear();
        c.setup(*this);
        std::string detail = c.detail;
        // Only the first "..." is replaced; each detail holds exactly one.
        detail.replace(detail.find("..."), 3, base);
        EXPECT_FALSE(build().built);
        ASSERT_EQ(desktop.msgBoxes.size(), 1u);
        EXPECT_EQ(desktop.msgBoxes[0].text, kCompileError + "\r\n\r\n" + detail);
        EXPECT_EQ(desktop.msgBoxes[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(desktop.msgBoxes[0].title, "Compile Error");
        EXPECT_EQ(readFile(out + "book.exe"), earlier);
        EXPECT_EQ(namesIn(out), (std::vector<std::string>{"book.exe", "taken.exe"}));
        // A missing output folder must be reported, not created.
        EXPECT_FALSE(fs::exists(base + "/nowhere"));
    }
    // The same build with the folder as it was replaces the earlier e-book.
    window.outfolder = out;
    window.outfile = "book";
    relist();
    ASSERT_TRUE(build().built);
    // With everything restored, the build succeeds and stores one resource per listed file.
    EXPECT_EQ(readEbook(out + "book.exe").content.size(), window.files.size());
}

// Two names that differ only in ASCII letter case cannot both be stored, so the build stops naming
// both. Names that differ only in non-ASCII letters are separate resources.
TEST_F(BuildTest, NamesDifferingOnlyInCaseStopTheBuildNamingBoth) {
    const std::string earlier = "an earlier e-book";
    writeFile(out + "book.exe", earlier);
    writeFile(content + "Dup.htm", "one");
    writeFile(content + "dup.htm", "two");
    // Letters outside ASCII are not folded: these two are different resources.
    writeFile(content + "\xC3\x84.htm", "upper umlaut");
    writeFile(content + "\xC3\xA4.htm", "lower umlaut");
    relist();
    EXPECT_FALSE(build().built);
    ASSERT_EQ(desktop.msgBoxes.size(), 1u);
    EXPECT_EQ(desktop.msgBoxes[0].text,
              kCompileError + "\r\n\r\nThe files Dup.htm and dup.htm differ only in letter case and "
                              "cannot both be stored in the ebook. Rename one of them or leave "
                              "it unticked.");
    EXPECT_EQ(desktop.msgBoxes[0].title, "Compile Error");
    EXPECT_EQ(readFile(out + "book.exe"), earlier);
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"book.exe"});

    // Leaving one of the pair unchecked lets the build go through and store the other.
    for (auto& entry : window.files)
        entry.checked = entry.name != "dup.htm";
    ASSERT_TRUE(build().built);
    const Ebook book = readEbook(out + "book.exe");
    EXPECT_EQ(book.content.at("DUP.HTM"), "one");
    EXPECT_EQ(book.content.at("\xC3\x84.HTM"), "upper umlaut");
    EXPECT_EQ(book.content.at("\xC3\xA4.HTM"), "lower umlaut");
}

// The output takes the template's permission bits, here 0750 instead of the 0755 set in SetUp.
TEST_F(BuildTest, OutputKeepsTheTemplatesPermissions) {
    ::chmod((templates + "default.tpl").c_str(), 0750);
    ASSERT_TRUE(build().built);
    struct stat info {};
    ASSERT_EQ(::stat((out + "book.exe").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

} // namespace
