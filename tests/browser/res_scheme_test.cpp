// The "res" scheme's parts that need no browser: addresses, content types, the resource device and
// the index cache.
#include "content_types.h"
#include "own_book.h"
#include "res_address.h"
#include "resource_device.h"
#include "resource_index_cache.h"
#include "test_book.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace browser;
using browsertest::Content;
using browsertest::MakeBook;

namespace {

// Writes `bytes` as the whole file. The trunc flag drops any old tail, and binary mode translates
// no byte. QFile::encodeName turns the path into the file system's bytes.
void WriteFile(const QString& path, const std::string& bytes) {
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives the same bytes on every run, and they vary enough that a read from a wrong offset shows as
// a mismatch, which a constant fill would hide.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (auto& b : bytes) {
        // Unsigned arithmetic wraps modulo 2^32; each byte is the state's top eight bits.
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Extensions match in any letter case. Only the last path segment's extension counts, so
// "dir.htm/file" has none. A trailing dot, a missing extension and an unknown one all get the
// generic type.
TEST(ContentTypes, ByExtensionIgnoringCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"INDEX.HTM", "text/html"},
        {"a.html", "text/html"},
        {"s.CSS", "text/css"},
        {"x.js", "text/javascript"},
        {"p.gif", "image/gif"},
        {"p.JPG", "image/jpeg"},
        {"p.jpeg", "image/jpeg"},
        {"p.png", "image/png"},
        {"p.svg", "image/svg+xml"},
        {"p.bmp", "image/bmp"},
        {"p.ico", "image/x-icon"},
        {"p.webp", "image/webp"},
        {"v.webm", "video/webm"},
        {"v.ogv", "video/ogg"},
        {"a.ogg", "audio/ogg"},
        {"a.oga", "audio/ogg"},
        {"a.opus", "audio/ogg"},
        {"a.mp3", "audio/mpeg"},
        {"v.mp4", "video/mp4"},
        {"a.wav", "audio/wav"},
        {"a.flac", "audio/flac"},
        {"t.txt", "text/plain"},
        {"d.xml", "text/xml"},
        {"d.json", "application/json"},
        {"f.swf", "application/x-shockwave-flash"},
        {"noext", "application/octet-stream"},
        {"dir.htm/file", "application/octet-stream"},
        {"odd.xyz", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(ContentTypeForName(name), QByteArray(type)) << name;
}

TEST(ResourceDevice, SeeksAndReadsOnlyItsRangeOfALargeFile) {
    QTemporaryDir dir;
    // 20 << 20 = 20971520 bytes of range, with other bytes on both sides of it, so a read past
    // either edge would return bytes that are not in `range`.
    const std::size_t before = 4096, size = 20u << 20, after = 777;
    const std::string bytes = Pattern(before + size + after);
    const QString path = dir.filePath("big.bin");
    WriteFile(path, bytes);
    const std::string range = bytes.substr(before, size);

    // The device covers file offsets 4096 up to 4096 + 20971520, and its own positions start at 0
    // there.
    auto device = ResourceDevice::Open(path.toStdString(), before, size);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isOpen());
    EXPECT_FALSE(device->isSequential());
    EXPECT_EQ(device->size(), static_cast<qint64>(size));
    EXPECT_EQ(device->bytesAvailable(), static_cast<qint64>(size));

    EXPECT_EQ(device->read(100).toStdString(), range.substr(0, 100));
    EXPECT_EQ(device->pos(), 100);

    // 20971520 / 2 - 12345 = 10473415, which lies on no power-of-two boundary. A 1 MiB read from
    // there still ends inside the range.
    const qint64 middle = static_cast<qint64>(size / 2) - 12345;
    ASSERT_TRUE(device->seek(middle));
    EXPECT_EQ(device->read(1 << 20).toStdString(), range.substr(middle, 1 << 20));

    // From ten bytes before the end, a request for 100 bytes returns those ten.
    ASSERT_TRUE(device->seek(static_cast<qint64>(size) - 10));
    EXPECT_EQ(device->read(100).toStdString(), range.substr(size - 10)); // stops at the range's end
    EXPECT_TRUE(device->atEnd());
    EXPECT_TRUE(device->read(100).isEmpty());

    // Positions run from 0 to size inclusive. Size itself is the end and can be sought; one past
    // it and negative positions cannot.
    EXPECT_FALSE(device->seek(static_cast<qint64>(size) + 1));
    EXPECT_FALSE(device->seek(-1));
    EXPECT_TRUE(device->seek(static_cast<qint64>(size)));

    // Pulled in chunks as the browser does, the whole range comes out exactly.
    ASSERT_TRUE(device->seek(0));
    std::string all;
    char chunk[65536];
    // The loop ends when read returns 0 at the end or -1 on an error. With 65536-byte chunks, the
    // 20 MiB take 320 reads.
    for (qint64 got; (got = device->read(chunk, sizeof chunk)) > 0;)
        all.append(chunk, static_cast<std::size_t>(got));
    EXPECT_EQ(all.size(), size);
    // Compared with == inside EXPECT_TRUE, so a failure does not print two 20 MiB strings.
    EXPECT_TRUE(all == range);
}

TEST(ResourceDevice, RefusesRangesOutsideTheFileAndMissingFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("small.bin");
    WriteFile(path, "0123456789");
    // A range ending exactly at the file's end (0 + 10) is accepted, and so is an empty range at
    // the end (10 + 0).
    EXPECT_NE(ResourceDevice::Open(path.toStdString(), 0, 10), nullptr);
    EXPECT_NE(ResourceDevice::Open(path.toStdString(), 10, 0), nullptr);
    // 5 + 6 ends one byte past the 10-byte file, and 11 + 0 starts past it.
    EXPECT_EQ(ResourceDevice::Open(path.toStdString(), 5, 6), nullptr);
    EXPECT_EQ(ResourceDevice::Open(path.toStdString(), 11, 0), nullptr);
    // Offset 4 plus the largest 64-bit size wraps around. The test expects the open to fail rather
    // than accept the wrapped sum.
    EXPECT_EQ(ResourceDevice::Open(path.toStdString(), 4, ~std::uint64_t{0}), nullptr);
    // A missing path gives null, and so does a directory on the next line.
    EXPECT_EQ(ResourceDevice::Open(dir.filePath("none").toStdString(), 0, 0), nullptr);
    EXPECT_EQ(ResourceDevice::Open(dir.path().toStdString(), 0, 0), nullptr);

    // A file that shrinks under an open device ends the read as failed, not as a short success.
    auto device = ResourceDevice::Open(path.toStdString(), 2, 8);
    ASSERT_NE(device, nullptr);
    WriteFile(path, "01234");
    char buffer[8];
    // The device covers offsets 2 to 10. Once the file is cut to 5 bytes, only offsets 2, 3 and 4
    // remain, so the first read gives 3 bytes and the next gives -1 rather than 0.
    EXPECT_EQ(device->read(buffer, 8), 3);
    EXPECT_EQ(device->read(buffer, 8), -1);
}

TEST(ResAddress, SplitsTheExecutableFromTypeAndName) {
    QTemporaryDir dir;
    // A directory whose name ends in .exe, which the split must not take for a program.
    ASSERT_TRUE(QDir(dir.path()).mkpath("a b/dir.exe"));
    // The program's folder holds a name that is not UTF-8.
    const std::string folderBytes = QFile::encodeName(dir.filePath("a b")).toStdString() + "/caf\xE9";
    // The folder is made with mkdir from raw bytes because its last byte is not UTF-8.
    ASSERT_EQ(::mkdir(folderBytes.c_str(), 0700), 0);
    const std::string exe = folderBytes + "/b\xC3\xB6k.exe";
    // The executable only has to exist as a regular file; its single byte is no program.
    ASSERT_TRUE(std::ofstream(exe).write("x", 1).good());
    const std::string exeBytes = exe;
    struct Case {
        std::string path;
        bool found;
        platform::ResId type;
        std::string name;
    };
    const auto number = platform::ResId::Number;
    const auto text = platform::ResId::Text;
    // With only a name, the type is number 2110. A type that fits in 32 bits is a number, while
    // 4294967296, which is 2^32, does not fit and stays text. An empty name, the bare executable,
    // a directory named .exe, a missing file and an empty path all give nothing.
    const Case cases[] = {
        {exe + "/index.htm", true, number(2110), "index.htm"},
        {exe + "/HTML/page.htm", true, text("HTML"), "page.htm"},
        {exe + "/23/x", true, number(23), "x"},
        {exe + "/4294967296/x", true, text("4294967296"), "x"},
        {exe + "/my page.htm", true, number(2110), "my page.htm"},
        {exe + "/\xC3\xA9t\xC3\xA9.htm", true, number(2110), "\xC3\xA9t\xC3\xA9.htm"},
        {exe + "/caf\xE9.gif", true, number(2110), "caf\xE9.gif"},
        {exe + "/", false, {}, ""},
        {exe + "/HTML/", false, {}, ""},
        {exe, false, {}, ""},
        {dir.filePath("a b/dir.exe/index.htm").toStdString(), false, {}, ""},
        {folderBytes + "/missing.exe/index.htm", false, {}, ""},
        {"", false, {}, ""},
    };
    for (const auto& c : cases) {
        const auto address = SplitResPath(c.path);
        // ASSERT, so an empty optional is never dereferenced below.
        ASSERT_EQ(address.has_value(), c.found) << c.path;
        if (!c.found)
            continue;
        // The executable comes back as its exact bytes, including the byte that is not UTF-8.
        EXPECT_EQ(address->executable, exeBytes);
        EXPECT_EQ(address->type.isNumber, c.type.isNumber) << c.path;
        EXPECT_EQ(address->type.number, c.type.number);
        EXPECT_EQ(address->type.text, c.type.text);
        EXPECT_FALSE(address->name.isNumber);
        EXPECT_EQ(address->name.text, c.name);
    }
}

// The scheme matches in any letter case. "%25", "#" and "?" stay literal parts of the path rather
// than becoming an escape, a fragment or a query, and bytes that are not UTF-8 survive unchanged.
TEST(ResAddress, NavigationAddressesSurviveAsUrls) {
    // The address's bytes in, the same bytes out of the URL's path.
    const std::pair<std::string, std::string> cases[] = {
        {"RES:///home/u/books/guide.exe/index.htm", "/home/u/books/guide.exe/index.htm"},
        {"res:///home/u/my books/guide.exe/index.htm", "/home/u/my books/guide.exe/index.htm"},
        {"Res:///tmp/100%25 sure#1?.exe/a.htm", "/tmp/100%25 sure#1?.exe/a.htm"},
        {"RES:///tmp/T\xC3\xA9l\xC3\xA9/\xE2\x82\xAC.exe/\xC3\x9C"
         "ber uns.htm",
         "/tmp/T\xC3\xA9l\xC3\xA9/\xE2\x82\xAC.exe/\xC3\x9C"
         "ber uns.htm"},
        {"RES:///tmp/caf\xE9/b.exe/caf\xE9.gif", "/tmp/caf\xE9/b.exe/caf\xE9.gif"},
    };
    for (const auto& [address, path] : cases) {
        ASSERT_TRUE(IsResAddress(address));
        const QUrl url = ResUrlFromAddress(address);
        ASSERT_TRUE(url.isValid()) << address;
        EXPECT_EQ(url.scheme(), "res");
        EXPECT_EQ(ResPathOf(url), path) << address;
        EXPECT_TRUE(url.query().isEmpty() && url.fragment().isEmpty()) << address;
        // The encoded form, as the engine hands it back, decodes to the same bytes.
        EXPECT_EQ(ResPathOf(QUrl(url.toString(QUrl::FullyEncoded))), path) << address;
    }
    // A link the engine made from a page: its own escapes and UTF-8 characters give the name's bytes.
    EXPECT_EQ(ResPathOf(QUrl(QString::fromUtf8("res:/b.exe/caf%E9.gif"))), "/b.exe/caf\xE9.gif");
    // A character in the URL gives its UTF-8 bytes, and %20 gives a blank.
    EXPECT_EQ(ResPathOf(QUrl(QString::fromUtf8("res:/b.exe/\u00dcber%20uns.htm"))), "/b.exe/\xC3\x9C"
                                                                                    "ber uns.htm");
    // Only the res scheme is accepted, and a string too short to hold it is refused.
    EXPECT_FALSE(IsResAddress("https://quillamore.example"));
    EXPECT_FALSE(IsResAddress("re"));
}

TEST(ResourceIndexCache, ServesResourcesAndReadsEachIndexOnce) {
    QTemporaryDir dir;
    const std::string book = dir.filePath("guide.exe").toStdString();
    MakeBook(book, {Content("index.htm", "<p>home</p>"),
                    Content("empty.txt", ""),
                    {platform::ResId::Text("HTML"), "TYPED.HTM", "typed"}});
    // Names are matched in any case against the stored upper-case names, and so is a text type. A
    // resource under another type is not found by its name alone. An empty resource opens and
    // gives no bytes.
    ResourceIndexCache cache;
    const auto number = platform::ResId::Number(2110);
    const struct {
        platform::ResId type;
        std::string name;
        bool found;
        std::string bytes;
    } cases[] = {
        {number, "index.htm", true, "<p>home</p>"},
        {number, "INDEX.HTM", true, "<p>home</p>"},
        {number, "empty.txt", true, ""},
        {platform::ResId::Text("html"), "typed.htm", true, "typed"},
        {number, "typed.htm", false, ""},
        {platform::ResId::Number(23), "index.htm", false, ""},
        {number, "nothere.htm", false, ""},
    };
    for (const auto& c : cases) {
        auto device = cache.OpenResource(book, c.type, platform::ResId::Text(c.name));
        ASSERT_EQ(device != nullptr, c.found) << c.name;
        if (device) {
            EXPECT_EQ(device->readAll().toStdString(), c.bytes) << c.name;
        }
    }
    // Seven lookups in one unchanged file read its index only once.
    EXPECT_EQ(cache.loads(), 1);

    // A rebuilt file is read anew; the old offsets are never used on it.
    MakeBook(book, {Content("index.htm", "<p>a longer home page</p>")});
    auto device = cache.OpenResource(book, number, platform::ResId::Text("index.htm"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->readAll().toStdString(), "<p>a longer home page</p>");
    // The rebuilt file differs, so its index is read again, which makes the second load.
    EXPECT_EQ(cache.loads(), 2);
}

TEST(ResourceIndexCache, MissingOrDamagedExecutablesGiveNothing) {
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.exe");
    WriteFile(text, "not a program at all");
    ResourceIndexCache cache;
    const auto name = platform::ResId::Text("index.htm");
    const auto type = platform::ResId::Number(2110);
    // Plain text, a missing path, a directory and a program without resources each give null
    // rather than an error.
    EXPECT_EQ(cache.OpenResource(text.toStdString(), type, name), nullptr);
    EXPECT_EQ(cache.OpenResource(dir.filePath("none.exe").toStdString(), type, name), nullptr);
    EXPECT_EQ(cache.OpenResource(dir.path().toStdString(), type, name), nullptr);
    // The tiny program itself has no resources at all.
    EXPECT_EQ(cache.OpenResource(WD_TINY_PROGRAM, type, name), nullptr);
}

// A book rebuilt at its path, or moved away, while it runs: its addresses still name it, and what is
// served comes from the file it started from. The new file at the path is another book.
TEST(OwnBook, KeepsTheFileItStartedFromWhateverItsPathHoldsLater) {
    QTemporaryDir dir;
    const std::string book = dir.filePath("guide.exe").toStdString();
    const std::string linked = dir.filePath("guide-link.exe").toStdString();
    const std::string rebuilt = dir.filePath("rebuilt.exe").toStdString();
    MakeBook(book, {Content("index.htm", "<p>first</p>")});
    // A second name for the book's first file, which keeps that file on disk after the rename
    // below replaces the path.
    ASSERT_EQ(::link(book.c_str(), linked.c_str()), 0);
    SetOwnBook(book);
    MakeBook(rebuilt, {Content("index.htm", "<p>second, with a password</p>")});
    // rename puts the rebuilt file under the book's path, while the first file remains reachable
    // through `linked`.
    ASSERT_EQ(::rename(rebuilt.c_str(), book.c_str()), 0);

    EXPECT_EQ(OwnBookPath(), book);
    EXPECT_TRUE(IsOwnBook(book));
    EXPECT_TRUE(IsOwnBook(linked)); // another name of the file it started from
    const std::string other = dir.filePath("other-name.exe").toStdString();
    ASSERT_EQ(::link(book.c_str(), other.c_str()), 0);
    EXPECT_FALSE(IsOwnBook(other)); // another name of the new file
    ResourceIndexCache cache;
    const auto readIndex = [&] {
        // Reads through OwnBookFile() rather than through the path, so the bytes come from the
        // file SetOwnBook recorded.
        auto device = cache.OpenResource(OwnBookFile(), platform::ResId::Number(2110),
                                         platform::ResId::Text("index.htm"));
        return device ? device->readAll().toStdString() : std::string("(nothing)");
    };
    // The path now holds the rebuilt file, yet the first file's page is served.
    EXPECT_EQ(readIndex(), "<p>first</p>");

    // Moved away altogether: its addresses still split at its path, and it still reads.
    ASSERT_EQ(::unlink(book.c_str()), 0);
    // With both names gone, only what SetOwnBook recorded still reaches the first file.
    ASSERT_EQ(::unlink(linked.c_str()), 0);
    // Passing OwnBookPath() lets the split stop at the book's path even though no file exists
    // there now. Without it, as in the last check, the split finds nothing.
    const auto address = SplitResPath(book + "/index.htm", OwnBookPath());
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->executable, book);
    EXPECT_TRUE(IsOwnBook(address->executable));
    EXPECT_EQ(readIndex(), "<p>first</p>");
    EXPECT_FALSE(SplitResPath(book + "/index.htm").has_value());
}

} // namespace
