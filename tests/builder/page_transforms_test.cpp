/*
 * Checks the transforms applied to pages before they are stored. One replaces each bare <head> tag
 * with a block that writes a percent-escaped script. Another wraps a page as hexadecimal text
 * inside a hidden-content page that carries a decoding script. A protection mode chooses between
 * these. Expected texts are rebuilt here from the same fixed parts and lengths are pinned, so a
 * change to any part shows up as an exact mismatch. The file-reading routines are compared with
 * the in-memory ones on files written to a temporary folder.
 */
#include "app_info.h"
#include "page_transforms.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ModMain;
using namespace std::string_literals;

namespace {

// This is the percent-escaped script that the no-right-click block hands to unescape. It is split
// into concatenated pieces only for line length, and its length of 554 is pinned in
// FixedTextsAreExact.
const std::string kEscapedScript =
    std::string("%3Cscript%3E%0D%0Afunction%20nrcIE%28%29{%0D%0Aif%20%28document.all%29") +
    "{return%20false%3B}}%0D%0Afunction%20nrcNS%28e%29{%0D%0Aif%28document.layers||%28document."
    "getElementById%26%26!" +
    "document.all%29%29{%20%0D%0Aif%20%28e.which==2||e.which==3%29{%0D%0Areturn%20false%3B}}}%20%0D%0Aif%20%"
    "28document.layers%29" +
    "{%0D%0Adocument.captureEvents%28Event.MOUSEDOWN%29%3B%0D%0Adocument.onmousedown=nrcNS%3B%0D%0A}else{" +
    "document.onmouseup=nrcNS%3Bdocument.oncontextmenu=nrcIE%3B}%0D%0Adocument.oncontextmenu=new%20Function%"
    "28%22return%20false%22%29%3B%0D%0A%3C/script%3E";

// The decoder reads the bytes as UTF-8 and falls back to one character per byte.
const std::string kEscapedDecoder =
    "function%20dc%28e%29%7Bvar%20n%3De.length/2%2Cb%3Dnew%20Uint8Array%28n%29%2Ci%3Bfor%28i%3D0%3Bi%"
    "3Cn%3Bi++%29b%5Bi%5D%3DparseInt%28e.substring%282*i%2C2*i+2%29%2C16%29%3Btry%7Breturn%20new%20Te"
    "xtDecoder%28%22utf-8%22%2C%7Bfatal%3Atrue%7D%29.decode%28b%29%3B%7Dcatch%28x%29%7Bvar%20s%3D%22%"
    "22%3Bfor%28i%3D0%3Bi%3Cn%3Bi++%29s+%3DString.fromCharCode%28b%5Bi%5D%29%3Breturn%20s%3B%7D%7Ddoc"
    "ument.write%28dc%28ep%29%29%3B";

// The block opens with <head> itself, then a script with a comment guard and CRLF line ends. The
// lengths add up as 47 characters before the escaped script, 554 for the script and 24 after it,
// giving 625.
std::string expectedBlock() {
    return "<head><script>\r\n<!--\r\ndocument.write(unescape(\"" + kEscapedScript +
           "\"));\r\n//-->\r\n</script>\r\n";
}

// The expected hidden page is a fixed comment header, 108 CRLF pairs, 1000 spaces, then a script
// that puts the hex text in ep and evaluates the escaped decoder.
std::string expectedHidden(const std::string& hex) {
    std::string blank;
    for (int i = 0; i < 108; ++i)
        blank += "\r\n";
    return "<!--Hidden Content\r\nCreated With Quillamore Pagewright\r\n" + platform::MakerAddress() +
           " -->\r\n" + blank + std::string(1000, ' ') + "<script>var ep=\"" + hex + "\";eval(unescape(\"" +
           kEscapedDecoder + "\"));</script>";
}

// The hexadecimal text between the first pair of double quotes of a hidden page, read back.
std::string unhide(const std::string& hidden) {
    // The 8 skips the eight characters of var ep=" to land on the first hex digit.
    const auto start = hidden.find("var ep=\"") + 8;
    const auto end = hidden.find('"', start);
    std::string text;
    // The loop takes two hex digits per character, so "4142" reads back as "AB". The i + 1 < end
    // bound drops a lone trailing digit.
    for (auto i = start; i + 1 < end; i += 2)
        text += static_cast<char>(std::stoi(hidden.substr(i, 2), nullptr, 16));
    return text;
}

} // namespace

TEST(PageTransforms, FixedTextsAreExact) {
    EXPECT_EQ(kEscapedScript.size(), 554u);
    EXPECT_EQ(kEscapedDecoder.size(), 414u);
    EXPECT_EQ(NoRightClickBlock().size(), 625u);
    EXPECT_EQ(NoRightClickBlock(), expectedBlock());
    std::string lines;
    for (int i = 0; i < 108; ++i)
        lines += "\r\n";
    EXPECT_EQ(BlankLines(), lines);
    // The 108 CRLF pairs of two bytes each make 216 bytes.
    EXPECT_EQ(BlankLines().size(), 216u);
}

TEST(PageTransforms, EveryHeadTagInAnyCaseBecomesTheBlock) {
    const std::string b = expectedBlock();
    const struct {
        std::string page, expected;
    } cases[] = {
        {"<HEAD>x<head>y", b + "x" + b + "y"},
        {"<HeAd></head>", b + "</head>"},
        {"<head><head>", b + b}, // the inserted block, which starts with <head>, is not searched again
        {"<<head>>", "<" + b + ">"},
        {"<head class=\"x\"><head >", "<head class=\"x\"><head >"},
        {"no tag at all", "no tag at all"},
        {"<hea", "<hea"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockRightClick(c.page), c.expected) << c.page;
}

TEST(PageTransforms, HiddenPageCarriesThePageAsHexText) {
    // Each byte, including tab, CR, LF, high bytes and NUL, becomes two uppercase hex digits: tab
    // becomes 09 and NUL becomes 00. An empty page gives an empty ep.
    EXPECT_EQ(HiddenPage("AB"), expectedHidden("4142"));
    EXPECT_EQ(HiddenPage(""), expectedHidden(""));
    EXPECT_EQ(HiddenPage("\t\r\n\xE9\xFF\0"s), expectedHidden("090D0AE9FF00"));
}

TEST(PageTransforms, PageTestIgnoresAsciiCase) {
    // Only the last three characters count, in any ASCII case.
    for (const char* page : {"/x/index.htm", "a.html", "news.shtml", "htm", "index.Html", "INDEX.HTM",
                             "Page.HTM", "index.HTML", "/Site.HTM/x.hTm"})
        EXPECT_TRUE(IsPage(page)) << page;
    // The cases fail for different reasons: a trailing space or "~" changes the last characters,
    // "tm" is too short, and a path whose directory ends in ".htm" still ends in "gif".
    for (const char* other : {"pic.gif", "index.htm ", "index.htm~", "tm", "", "/x.htm/pic.gif"})
        EXPECT_FALSE(IsPage(other)) << other;
    // The mode works out as norightclick plus twice encrypt: both set gives 1 + 2 = 3.
    const struct { int norightclick, encrypt, mode; } modes[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
    for (const auto& m : modes)
        EXPECT_EQ(ProtectionMode(m.norightclick, m.encrypt), m.mode);
}

TEST(PageTransforms, RoutinesReadTheFileAndPickByMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    // The page has an uppercase HEAD, a high byte and an embedded NUL, so the test shows the file
    // is read as raw bytes in full and transformed in any letter case.
    const std::string pageBytes = "<HEAD><title>\xE9</title></HEAD>\r\n<body>\0x</body>"s;
    // This binary contains a lowercase <head>, but as a .gif it is never transformed in any mode,
    // as the loop below checks.
    const std::string binary = "GIF89a\0\x01<head>\xFF"s;
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"index.htm", pageBytes},
                                      {"INDEX2.HTM", pageBytes},
                                      {"pic.gif", binary},
                                      {"empty.html", ""}})
        std::ofstream(folder + name, std::ios::binary) << bytes;

    EXPECT_EQ(ReadFileText(folder + "pic.gif"), binary);
    EXPECT_EQ(ProtectPage(folder + "index.htm"), BlockRightClick(pageBytes));
    EXPECT_EQ(HidePage(folder + "index.htm"), HiddenPage(pageBytes));
    // Protection runs first and hiding second, so the hex text carries the already protected page.
    // unhide recovers exactly that page on the next line.
    EXPECT_EQ(ProtectAndHidePage(folder + "index.htm"), HiddenPage(BlockRightClick(pageBytes)));
    EXPECT_EQ(unhide(ProtectAndHidePage(folder + "index.htm")), BlockRightClick(pageBytes));
    EXPECT_EQ(HidePage(folder + "empty.html"), expectedHidden(""));

    // The array is indexed by ProtectionMode: 0 leaves the page raw, 1 protects it, 2 hides it and
    // 3 does both.
    const std::string byMode[] = {pageBytes, BlockRightClick(pageBytes), HiddenPage(pageBytes),
                                  HiddenPage(BlockRightClick(pageBytes))};
    for (std::int16_t mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(ContentText(folder + "index.htm", mode), byMode[mode]) << mode;
        EXPECT_EQ(ContentText(folder + "INDEX2.HTM", mode), byMode[mode]) << mode; // any letter case
        EXPECT_EQ(ContentText(folder + "pic.gif", mode), binary) << mode;
    }
}

TEST(PageTransforms, UnreadableFileThrowsNamingIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    // A named pipe joins a missing file and a directory as paths that HidePage must reject with
    // FileReadError.
    ASSERT_EQ(::mkfifo((folder + "/pipe.htm").c_str(), 0600), 0);
    for (const std::string& path : {folder + "/missing.htm", folder, folder + "/pipe.htm"}) {
        try {
            (void)HidePage(path);
            ADD_FAILURE() << path;
        } catch (const FileReadError& error) {
            // The error keeps the path exactly as given, repeats it in what(), and gives a
            // non-empty reason.
            EXPECT_EQ(error.path(), path);
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
            EXPECT_FALSE(error.reason().empty());
        }
    }
}
