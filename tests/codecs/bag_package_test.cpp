/*
 * Tests for BagPackage, which writes a SettingsBag's Contents into a file as a record and reads it
 * back from a path or from bytes. The record is a 12-byte head (2-byte kind, 2-byte dimension
 * count, 4-byte count C, 4 zero bytes), then C bytes of contents, then a 4-byte little-endian
 * trailer N. The record starts at N - 1, over the file's last byte. The tests fix that layout, the
 * failure kinds a reader gets for each broken field, and that a failed open leaves the bag
 * unchanged.
 */
#include "bag_package.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Writes the low `bytes` bytes of value, lowest first; for example, LE(10, 4) gives 0A 00 00 00.
std::string LE(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xffu);
    }
    return out;
}

SettingsBag Sample() {
    SettingsBag bag;
    bag.WriteProperty("Load", "1");
    // The length is given because the value holds a zero byte, which would otherwise end the
    // string.
    bag.WriteProperty("LOADVALUE", std::string("\x00\x80\xFF", 3));
    bag.WriteProperty("Print", true);
    bag.WriteProperty("Version", std::int16_t{-5});
    return bag;
}

// A whole file holding `before` and then a package record with the given fields.
std::string PackageBytes(const std::string& before, std::uint32_t kind, std::uint32_t dims,
                         std::uint32_t count, const std::string& contents, std::uint32_t trailer) {
    // The last byte of `before` is dropped to match Append, and the caller picks every field, so
    // each can be made wrong on its own.
    return before.substr(0, before.size() - 1) + LE(kind, 2) + LE(dims, 2) + LE(count, 4) + LE(0, 4) +
           contents + LE(trailer, 4);
}

class BagPackageTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string original = std::string("0123456789");
};

TEST_F(BagPackageTest, AppendWritesTheRecordOverTheLastByte) {
    const std::string path = dir.File("book.bin");
    WriteBytes(path, original);
    const SettingsBag bag = Sample();
    const std::string contents = bag.Contents();
    ASSERT_TRUE(BagPackage::Append(bag, path));

    const std::string file = ReadBytes(path);
    const std::size_t n = original.size();
    // 10 + 15 + C: the 12-byte head, C bytes of contents and the 4-byte trailer, less the one byte
    // written over.
    ASSERT_EQ(file.size(), n + 15 + contents.size());
    EXPECT_EQ(file.substr(0, n - 1), original.substr(0, n - 1));
    // The first four bytes equal LE(0x2011, 2) + LE(1, 2), followed by the count C and four zero
    // bytes.
    EXPECT_EQ(file.substr(n - 1, 12), "\x11\x20\x01" + std::string(1, '\0') +
                                          LE(static_cast<std::uint32_t>(contents.size()), 4) + LE(0, 4));
    EXPECT_EQ(file.substr(n + 11, contents.size()), contents);
    // The trailer holds the original size, 10, so the record begins at byte 9.
    EXPECT_EQ(file.substr(file.size() - 4), LE(static_cast<std::uint32_t>(n), 4));

    SettingsBag back;
    int yields = 0;
    ASSERT_TRUE(BagPackage::Open(path, back, [&] { ++yields; }));
    // The yield callback runs once while a good file is opened.
    EXPECT_EQ(yields, 1);
    EXPECT_EQ(back.Contents(), contents);
    // Names are read back in another case than they were written, so property lookup ignores case.
    EXPECT_EQ(back.ReadProperty("loadvalue").asText(), std::string("\x00\x80\xFF", 3));
    EXPECT_EQ(back.ReadProperty("VERSION").kind(), PropertyValue::Kind::Int16);
    SettingsBag fromMemory;
    ASSERT_TRUE(BagPackage::OpenBytes(file, fromMemory));
    EXPECT_EQ(fromMemory.Contents(), contents);
}

TEST_F(BagPackageTest, AppendToEmptyFileStartsAtZero) {
    const std::string path = dir.File("empty.bin");
    WriteBytes(path, "");
    const SettingsBag bag = Sample();
    ASSERT_TRUE(BagPackage::Append(bag, path));
    const std::string file = ReadBytes(path);
    // An empty file has no byte to write over, so the file is the full 16 + C bytes and the
    // trailer is 0.
    ASSERT_EQ(file.size(), 16 + bag.Contents().size());
    EXPECT_EQ(file.substr(0, 4), "\x11\x20\x01" + std::string(1, '\0'));
    EXPECT_EQ(file.substr(file.size() - 4), LE(0, 4));
    SettingsBag back;
    // A trailer of 0 is refused as no package, so a record appended to an empty file cannot be
    // read back.
    EXPECT_FALSE(BagPackage::Open(path, back));
    EXPECT_EQ(back.size(), 0u);
}

TEST_F(BagPackageTest, AppendFailsOnAFolderOrAMissingFolder) {
    // dir.File("") names the temporary folder itself.
    EXPECT_FALSE(BagPackage::Append(Sample(), dir.File("")));
    EXPECT_FALSE(BagPackage::Append(Sample(), dir.File("missing/book.bin")));
}

TEST_F(BagPackageTest, OpenFailsCleanlyAndLeavesTheBagAsItWas) {
    const std::string contents = Sample().Contents();
    const auto c = static_cast<std::uint32_t>(contents.size());
    const auto n = static_cast<std::uint32_t>(original.size());
    const std::string hundred(100, 'z');
    using E = BagPackage::OpenError;
    const struct {
        const char* what;
        std::string bytes;
        E kind; // what a reader is told
    } cases[] = {
        {"no bytes", "", E::NoPackage},
        {"three bytes", "abc", E::NoPackage},
        {"no package", hundred, E::NoPackage},
        {"N = 0", PackageBytes(original, 0x2011, 1, c, contents, 0), E::NoPackage},
        {"N negative", PackageBytes(original, 0x2011, 1, c, contents, 0xFFFFFFF0u), E::NoPackage},
        {"N - 1 past the end", PackageBytes(original, 0x2011, 1, c, contents, n + c + 16), E::NoPackage},
        {"head runs past the end", PackageBytes(original, 0x2011, 1, c, contents, n + c + 8), E::NoPackage},
        {"wrong kind", PackageBytes(original, 0x2008, 1, c, contents, n), E::NoPackage},
        {"two dimensions", PackageBytes(original, 0x2011, 2, c, contents, n), E::NoPackage},
        {"C negative", PackageBytes(original, 0x2011, 1, 0xFFFFFFFFu, contents, n), E::Damaged},
        {"C past the end", PackageBytes(original, 0x2011, 1, c + 5, contents, n), E::Damaged},
        {"C of 2 GB in 100 bytes", PackageBytes(hundred, 0x2011, 1, 0x7FFFFFF0u, "", 100), E::Damaged},
        {"not a bag", PackageBytes(original, 0x2011, 1, 6, "WDSB\x01\x09", n), E::Damaged},
        {"bag cut short", PackageBytes(original, 0x2011, 1, c - 1, contents.substr(0, c - 1), n), E::Damaged},
    };
    SettingsBag bag;
    bag.WriteProperty("Keep", "me");
    const std::string before = bag.Contents();
    // Each case goes through both Open and OpenBytes, which must report the same kind and keep the
    // bag's one property.
    for (const auto& [what, bytes, kind] : cases) {
        const std::string path = dir.File("case.bin");
        WriteBytes(path, bytes);
        BagPackage::OpenFailure failure;
        EXPECT_FALSE(BagPackage::Open(path, bag, {}, &failure)) << what;
        EXPECT_EQ(failure.kind, kind) << what;
        EXPECT_EQ(bag.Contents(), before) << what;
        failure = {};
        EXPECT_FALSE(BagPackage::OpenBytes(bytes, bag, &failure)) << what;
        EXPECT_EQ(failure.kind, kind) << what;
        EXPECT_EQ(bag.Contents(), before) << what;
    }
    // Files that cannot be read say why in the system's words.
    const std::pair<std::string, std::string> unreadable[] = {
        {dir.File("missing.bin"), "No such file or directory"},
        {dir.File(""), "Is a directory"},
    };
    for (const auto& [path, reason] : unreadable) {
        // The failure starts as NoPackage with no reason, so the checks show that Open writes both
        // fields.
        BagPackage::OpenFailure failure{E::NoPackage, ""};
        EXPECT_FALSE(BagPackage::Open(path, bag, {}, &failure)) << path;
        EXPECT_EQ(failure.kind, E::Unreadable) << path;
        EXPECT_EQ(failure.reason, reason) << path;
    }
    EXPECT_EQ(bag.Contents(), before);
}

TEST_F(BagPackageTest, ReaderTakesTheRecordWhereTheTrailerPoints) {
    // Bytes after the contents and before the trailer are not the reader's concern.
    const std::string contents = Sample().Contents();
    // 9 bytes, the record, "extra", then a trailer of 10: the reader finds the record at byte 9
    // and ignores the bytes between the contents and the trailer.
    const std::string file = original.substr(0, 9) + LE(0x2011, 2) + LE(1, 2) +
                             LE(static_cast<std::uint32_t>(contents.size()), 4) + LE(0, 4) + contents +
                             "extra" + LE(10, 4);
    SettingsBag bag;
    EXPECT_TRUE(BagPackage::OpenBytes(file, bag));
    EXPECT_EQ(bag.Contents(), contents);
}

TEST_F(BagPackageTest, YieldRunsOnlyOnceNIsRead) {
    const std::string path = dir.File("short.bin");
    WriteBytes(path, "abc");
    SettingsBag bag;
    int yields = 0;
    // Three bytes cannot hold a 4-byte trailer, so the open fails before yield could run.
    EXPECT_FALSE(BagPackage::Open(path, bag, [&] { ++yields; }));
    EXPECT_EQ(yields, 0);
    WriteBytes(path, std::string(50, 'q'));
    // 50 bytes do hold a trailer, so yield runs once before the open fails.
    EXPECT_FALSE(BagPackage::Open(path, bag, [&] { ++yields; }));
    EXPECT_EQ(yields, 1);
}

} // namespace
