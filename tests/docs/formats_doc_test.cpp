// Every marked example of docs/formats.md against what the code writes for the example's inputs, so
// that the document cannot drift from the files the programs make.
#include "bag_package.h"
#include "blowfish.h"
#include "build_engine.h"
#include "decoder.h"
#include "dir_listing.h"
#include "doc_examples.h"
#include "exe_resources.h"
#include "fake_build_window.h"
#include "fake_project_window.h"
#include "modmain.h"
#include "page_transforms.h"
#include "project_file.h"
#include "scripted_desktop.h"
#include "settings_bag.h"
#include "text_codec.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using docexamples::Document;

namespace {

// The e-book example's dates are those of this locale; Qt reads it when the system locale is first
// asked for, which is after this.
const bool kLocaleSet = ::setenv("LC_ALL", "en_US.UTF-8", 1) == 0;

// Reads the document on the first call and keeps it in a function-local static, so every test
// shares one parse; if Read throws, the exception leaves the calling test and the next call tries
// the read again.
const Document& Doc() {
    static const Document document = Document::Read(WD_FORMATS_DOC);
    return document;
}

// Binary mode keeps CR LF pairs as they are in the file; a file that cannot be opened yields an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next line reads or lists the folder.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The random start-block numbers of every encoding while it lives.
class FixedStartNumbers {
public:
    // Installs a source that gives back the same two numbers on each call and keeps the source it
    // replaces; the numbers are captured by value, so the source stays valid after the arguments
    // are gone.
    FixedStartNumbers(std::int32_t first, std::int32_t second)
        : previous_(BlowFish::SetStartNumberSource([=] {
              return std::pair{first, second};
          })) {}
    // Restores the replaced source, so the fixed numbers hold only while this object lives.
    ~FixedStartNumbers() { BlowFish::SetStartNumberSource(previous_); }

private:
    BlowFish::StartNumberSource previous_;
};

// Writes one property of each kind (a text, a 16-bit integer, a boolean and an empty value) so
// that the "bag" example covers every kind the bag writes.
std::string BagExample() {
    SettingsBag bag;
    // The length 2 keeps the zero byte; built from the literal alone, the string would stop at it
    // and hold only "x".
    bag.WriteProperty("Ab", std::string("x\0", 2));
    bag.WriteProperty("N", std::int16_t{-2});
    bag.WriteProperty("F", true);
    bag.WriteProperty("E", PropertyValue());
    return bag.Contents();
}

// The file already holds the two bytes AB when Append runs with an empty bag, and the whole file
// is returned, so the documented bytes show what Append does with what was there before.
std::string PackageExample(const std::string& folder) {
    const std::string path = folder + "/package";
    WriteAll(path, "AB");
    if (!BagPackage::Append(SettingsBag(), path))
        return "(the package was not written)";
    return ReadAll(path);
}

// The encoding runs while `words` is alive, so its start numbers are the fixed pair and the output
// is the same on every run.
std::string EncodedAbc() {
    const FixedStartNumbers words(0x01020304, 0x05060708);
    return BlowFish::EncodeText("abc", "", false);
}

// The frame before chaining, as the viewer's block step takes the chain apart again.
std::string FrameOf(std::string chained) {
    // The words of the block before; both start at zero, so the first block is XORed with nothing.
    std::uint32_t previousLeft = 0, previousRight = 0;
    // Works through the text 8 bytes at a time, as two big-endian 32-bit words per block,
    // rewriting each block in place.
    for (std::int32_t at = 0; static_cast<std::size_t>(at) < chained.size(); at += 8) {
        std::uint32_t left = 0, right = 0;
        BlowFish::ReadWordBE(left, chained, at);
        BlowFish::ReadWordBE(right, chained, at + 4);
        // Keeps the block as it was stored, because DecodeBlock overwrites left and right, and the
        // next block must be XORed with the stored words, not the decoded ones.
        const std::uint32_t storedLeft = left, storedRight = right;
        BlowFish::DecodeBlock(left, right);
        BlowFish::WriteWordBE(left ^ previousLeft, chained, at);
        BlowFish::WriteWordBE(right ^ previousRight, chained, at + 4);
        previousLeft = storedLeft;
        previousRight = storedRight;
    }
    return chained;
}

// A second fixed pair and a non-ASCII text, for the "encoded-long" and "frame-long" examples.
std::string EncodedLong() {
    const FixedStartNumbers words(0x12345678, 0x0BADCAFE);
    return BlowFish::EncodeText("Приют", "", false);
}

// The example e-book: two content files, every kind of setting, built by the real build from the tiny
// program standing in for a template.
struct ExampleEbook {
    // section is the output file's resource section, cut out by the resource index; settings is
    // the Contents of the bag read back from the package.
    std::string section, settings;
};

ExampleEbook BuildExampleEbook(const std::string& folder) {
    // content and out end in a slash because file names are appended to them directly, as in
    // content + "café.htm".
    const std::string builder = folder + "/builder", content = folder + "/content/", out = folder + "/out/";
    fs::create_directories(builder + "/template");
    fs::create_directories(content);
    fs::create_directories(out);
    // The template is looked up under the builder folder as template/default.tpl.
    fs::copy_file(WD_TINY_PROGRAM, builder + "/template/default.tpl");
    WriteAll(content + "café.htm", "<p>Ahoy</p>");
    WriteAll(content + "a.css", "p{}");

    FakeBuildWindow window;
    window.path = content;
    ModMain::ProjectFolder = content;
    // The files come in the listing's order, the order the "list-order" test checks.
    for (const std::string& name : platform::ListFiles(content))
        window.files.push_back({name, true});
    window.homepage = "café.htm";
    window.outfolder = out;
    window.outfile = "tide";
    window.title_ = "Tide Tables";
    window.author_ = "Ann";
    window.ebookid_ = "TT-1";
    window.comment_ = "Hi";
    window.passprotect_ = true;
    window.password_ = "пароль";
    window.printing_ = 1;
    window.loadMsg = true;
    window.loadMsgText = "Привет";
    window.exitUrl = true;
    window.exitUrlText = "https://example.org";

    testsupport::ScriptedDesktop desktop; // "You want to test it?" gets No
    // Fixed start numbers during the build make the encoded settings repeat byte for byte.
    const FixedStartNumbers words(0x01020304, 0x05060708);
    // A fixed build date, so the date stored in the settings matches the document.
    const ModMain::BuildResult built = ModMain::BuildEbook(window, builder, QDate(2024, 3, 5));
    // Neither failure text is empty, so the lazy check in the first test does not rebuild, and the
    // text shows in the mismatch message.
    if (!built.built)
        return {"(not built)", "(not built)"};
    const auto index = platform::ResourceIndex::Load(built.outputPath);
    SettingsBag bag;
    // Both the resource index and the package must read back, or the documented bytes cannot be
    // compared.
    if (!index || !BagPackage::Open(built.outputPath, bag))
        return {"(not readable)", "(not readable)"};
    const std::string file = ReadAll(built.outputPath);
    return {file.substr(index->sectionOffset(), index->sectionSize()), bag.Contents()};
}

std::string ProjectExample(const std::string& folder) {
    FakeProjectWindow window;
    window.f.txtpath = "/home/ann/tide/";
    window.f.title = "Tide Tables";
    window.f.author = "Ann";
    window.f.ebookid = "TT-1";
    window.f.comment = "Hi";
    window.f.txthomepage = "café.htm";
    window.f.password = "";
    window.f.norightclick = 1;
    // At turns the enum value into the index of the option and text arrays.
    window.f.option[FakeProjectWindow::At(ActionOption::onLoad_msg)] = true;
    window.f.text[FakeProjectWindow::At(ActionText::txtLoad_msg)] = "Привет";
    window.f.txtoutfolder = "/home/ann/out/";
    window.f.txtoutfile = "tide.exe";
    window.f.printing = 1;
    window.f.chosenTemplate = "quorrel.tpl";
    const std::string path = folder + "/tide.pgw";
    // Only WriteResult::Saved counts as written; the version passed is the one the file records.
    if (ProjectFile::Write(window, path, platform::Version{2, 5, 0}) != ProjectFile::WriteResult::Saved)
        return "(not saved)";
    return ReadAll(path);
}

// The text that the browser's unescape() gives for an escaped text.
std::string Unescaped(const std::string& text) {
    // Decodes each %XX as the byte of hexadecimal XX and copies every other character, so "a%20b"
    // becomes "a b"; a % with fewer than two characters after it is copied as it stands.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Returns the text between eval(unescape(" and the next double quote; without a closing quote,
// find gives npos and substr runs to the end of the text.
std::string EscapedDecoderOf(const std::string& hidden) {
    const std::string before = "eval(unescape(\"";
    // Any page text will do, as only the decoder script around it is looked for.
    const auto start = hidden.find(before);
    if (start == std::string::npos)
        return "(no decoder)";
    const auto from = start + before.size();
    return hidden.substr(from, hidden.find('"', from) - from);
}

// A folder of its own, removed by its bytes: a name that is not UTF-8 would stay behind a QString.
class FormatsDocument : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed setenv fails every test, as the dates in the e-book example would not be those
        // of the document.
        ASSERT_TRUE(kLocaleSet);
        folder_ = (fs::temp_directory_path() / "wd-formats-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside folder_'s own buffer, so folder_ then names the
        // folder it made.
        ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    }
    void TearDown() override { fs::remove_all(folder_); }
    const std::string& folder() const { return folder_; }

    std::string folder_;
};

} // namespace

TEST_F(FormatsDocument, EveryByteExampleIsWhatTheCodeWrites) {
    ExampleEbook ebook;
    // Builds the e-book only on first use, so the two e-book examples share one build; an empty
    // section means it has not been built yet.
    auto built = [&]() -> const ExampleEbook& {
        if (ebook.section.empty())
            ebook = BuildExampleEbook(folder());
        return ebook;
    };
    const std::map<std::string, std::function<std::string()>> checks = {
        {"bag", BagExample},
        {"package", [&] { return PackageExample(folder()); }},
        {"encoded-abc", EncodedAbc},
        {"frame-abc", [] { return FrameOf(EncodedAbc()); }},
        {"encoded-long", EncodedLong},
        {"frame-long", [] { return FrameOf(EncodedLong()); }},
        {"swapped", [] { return SwapNibbles("Hi é"); }},
        {"ebook-section", [&] { return built().section; }},
        {"ebook-settings", [&] { return built().settings; }},
        {"head-block", ModMain::NoRightClickBlock},
        {"mode-1", [] { return ModMain::BlockRightClick("<p><HEAD>x<head >y<head x>"); }},
        {"hidden-page", [] { return ModMain::HiddenPage("AB"); }},
        {"decoder", [] { return Unescaped(EscapedDecoderOf(ModMain::HiddenPage(""))); }},
        {"mode-3", [] { return ModMain::HiddenPage(ModMain::BlockRightClick("<head>")); }},
        {"project-file", [&] { return ProjectExample(folder()); }},
    };
    // Every byte example except the list-order one, which the next test checks; whatever no entry
    // of `checks` erases is an example that nothing compares.
    std::set<std::string> unchecked;
    for (const auto& [name, example] : Doc().examples())
        if (!example.table && name != "list-order")
            unchecked.insert(name);
    for (const auto& [name, produce] : checks) {
        SCOPED_TRACE("example " + name);
        unchecked.erase(name);
        std::string documented;
        // bytes throws for an unknown name or bad notation; the ASSERT ends the test at that
        // example.
        ASSERT_NO_THROW(documented = Doc().bytes(name));
        const std::string written = produce();
        // A plain truth test rather than EXPECT_EQ, so the failure message shows both sides in the
        // notation instead of raw bytes.
        EXPECT_TRUE(documented == written) << "the code writes:\n"
                                           << docexamples::Notation(written) << "\nthe document says:\n"
                                           << docexamples::Notation(documented);
    }
    // The message is built only when the expectation fails, so begin() is read only on a set that
    // is not empty.
    EXPECT_TRUE(unchecked.empty()) << "an example that nothing checks: " << *unchecked.begin();
}

// The list order, and so the order of the e-book's content resources: names compared with the ASCII
// letters folded to lower case, byte by byte, ties broken by the unfolded bytes.
TEST_F(FormatsDocument, ListOrderExampleIsTheListingsOrder) {
    std::vector<std::string> documented;
    // Each line of the example is one file name, given in the notation.
    for (const std::string& line : Doc().example("list-order").lines)
        documented.push_back(Doc().lineBytes(line));
    // Fewer than two names would leave no order to check.
    ASSERT_GE(documented.size(), 2u);
    // The files are made in the reverse of the documented order, so a listing that gave back the
    // order of creation could not pass.
    for (auto name = documented.rbegin(); name != documented.rend(); ++name)
        WriteAll(folder() + "/" + *name, "");
    EXPECT_EQ(platform::ListFiles(folder() + "/"), documented);
}

TEST_F(FormatsDocument, PageNamesAreThoseTheBuildTransforms) {
    const auto rows = Doc().rows("page-names");
    ASSERT_GE(rows.size(), 2u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        // A second cell is a page when it begins with "yes", extra words allowed; anything else
        // must be exactly "no".
        const bool page = row[1].rfind("yes", 0) == 0;
        ASSERT_TRUE(page || row[1] == "no") << row[1];
        EXPECT_EQ(ModMain::IsPage(folder() + "/" + row[0]), page) << row[0];
        // A page is never stored as read, and every other file is, with the same second argument
        // of 1.
        EXPECT_EQ(ModMain::StoredAsRead(folder() + "/" + row[0], 1), !page) << row[0];
    }
}

TEST_F(FormatsDocument, DateExamplesAreWhatTheBuildWrites) {
    const auto rows = Doc().rows("dates");
    // Each row holds a locale name, its date separator, the build date text, and the short date
    // read back from that text.
    ASSERT_GE(rows.size(), 3u);
    const QDate day(2024, 3, 5);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        SCOPED_TRACE(row[0]);
        const QLocale locale(QString::fromStdString(row[0]));
        // Qt gives a locale with another name when it does not know the one asked for, and that
        // row would then check the wrong locale.
        ASSERT_EQ(locale.name().toStdString(), row[0]) << "Qt does not know the locale";
        EXPECT_EQ(ModMain::DateSeparator(locale), row[1]);
        const std::string date = ModMain::BuildDateText(day, locale);
        EXPECT_EQ(date, row[2]);
        EXPECT_EQ(ModMain::ShortDateText(ModMain::ReadBuildDateText(date, day, locale), locale), row[3]);
    }
}
