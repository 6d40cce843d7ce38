/*
 * Tests clsFileBinder, which holds named properties in a bag reachable through PropBag and moves
 * them between properties and files. Property names match without regard to letter case.
 * FileToProperty and PropertyToFile copy raw bytes in either direction, while SavePackage writes
 * the bag into a file and OpenPackage replaces the bag with the one read back. Failed reads and
 * opens return false and leave the bag as it was.
 */
#include "file_binder.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own folder, removed afterwards, and a fresh binder.
class FileBinderTest : public ::testing::Test {
protected:
    TempDir dir;
    clsFileBinder binder;
};

TEST_F(FileBinderTest, ReadAndWriteProperty) {
    EXPECT_TRUE(binder.ReadProperty("Missing").isEmpty());
    binder.WriteProperty("Path", "/content/");
    EXPECT_EQ(binder.ReadProperty("PATH").asText(), "/content/");
    // PropBag exposes the same entries that WriteProperty fills.
    EXPECT_EQ(binder.PropBag().ReadProperty("path").asText(), "/content/");
}

TEST_F(FileBinderTest, FileToPropertyAndBack) {
    const std::string source = dir.File("source.bin");
    std::string bytes = AllByteValues() + AllByteValues();
    bytes += std::string(70000, '\0'); // more than one read
    WriteBytes(source, bytes);
    ASSERT_TRUE(binder.FileToProperty(source, "Blob"));
    EXPECT_EQ(binder.ReadProperty("blob").asText(), bytes);

    const std::string target = dir.File("target.bin");
    ASSERT_TRUE(binder.PropertyToFile("BLOB", target));
    EXPECT_EQ(ReadBytes(target), bytes);

    // A missing source file returns false and creates no property.
    EXPECT_FALSE(binder.FileToProperty(dir.File("missing.bin"), "Other"));
    EXPECT_FALSE(binder.PropBag().Contains("Other"));
}

TEST_F(FileBinderTest, PropertyToFileKeepsTheRestOfALongerFile) {
    const std::string target = dir.File("ten.bin");
    WriteBytes(target, "0123456789");
    binder.WriteProperty("Short", "abc");
    // The file is overwritten from its start but not truncated: 3 bytes written over 10 keep bytes
    // 3 to 9.
    ASSERT_TRUE(binder.PropertyToFile("Short", target));
    EXPECT_EQ(ReadBytes(target), "abc3456789");
    // A target in a missing folder, or the folder itself (File("") ends in a separator), cannot be
    // written.
    EXPECT_FALSE(binder.PropertyToFile("Short", dir.File("missing/ten.bin")));
    EXPECT_FALSE(binder.PropertyToFile("Short", dir.File("")));
}

TEST_F(FileBinderTest, SaveAndOpenPackage) {
    const std::string path = dir.File("project.bin");
    // The file already holds a banner line; the reader must still get exactly the saved entries,
    // zero and 0xFF bytes included.
    WriteBytes(path, "banner line\r\n");
    binder.WriteProperty("Title", std::string("T\0\xFF", 3));
    binder.WriteProperty("Path", "/content/");
    ASSERT_TRUE(binder.SavePackage(path));

    // OpenPackage replaces the whole bag, so entries written before it are gone.
    clsFileBinder reader;
    reader.WriteProperty("Stale", "gone after open");
    ASSERT_TRUE(reader.OpenPackage(path));
    EXPECT_EQ(reader.PropBag().Contents(), binder.PropBag().Contents());
    EXPECT_FALSE(reader.PropBag().Contains("Stale"));
}

TEST_F(FileBinderTest, SavePackageOnEmptyFileCannotBeOpened) {
    const std::string path = dir.File("empty.bin");
    WriteBytes(path, "");
    binder.WriteProperty("A", "b");
    ASSERT_TRUE(binder.SavePackage(path));
    const std::string file = ReadBytes(path);
    // On an empty file the saved file is the bag contents plus 16 bytes, starting with 0x11 and
    // ending in four zero bytes; such a file is rejected and the reader keeps its entries.
    ASSERT_EQ(file.size(), 16 + binder.PropBag().Contents().size());
    EXPECT_EQ(file[0], '\x11');
    EXPECT_EQ(file.substr(file.size() - 4), std::string(4, '\0'));

    clsFileBinder reader;
    reader.WriteProperty("Kept", "yes");
    const std::string before = reader.PropBag().Contents();
    EXPECT_FALSE(reader.OpenPackage(path));
    EXPECT_EQ(reader.PropBag().Contents(), before);
}

TEST_F(FileBinderTest, FailuresReportFalse) {
    EXPECT_FALSE(binder.SavePackage(dir.File("missing/out.bin")));
    const std::string plain = dir.File("plain.bin");
    // Forty plain bytes are not a package.
    WriteBytes(plain, std::string(40, 'x'));
    binder.WriteProperty("Kept", "yes");
    EXPECT_FALSE(binder.OpenPackage(plain));
    EXPECT_FALSE(binder.OpenPackage(dir.File("missing.bin")));
    EXPECT_EQ(binder.ReadProperty("Kept").asText(), "yes");
}

} // namespace
