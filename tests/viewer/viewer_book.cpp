/*
 * Helpers that build e-book files for the viewer tests. BuiltSettings fills a settings bag with a
 * usual set of properties, some stored plain and some passed through Encoded first. WriteBook
 * first writes the book's pages with browsertest::MakeBook, then appends a copy of the bag, sealed
 * with a settings digest, to the same file. Folder gives each test a directory whose path the
 * tests join with file names.
 */
#include "viewer_book.h"

#include "bag_package.h"
#include "blowfish.h"
#include "settings_digest.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace viewertest {

// Wraps BlowFish::EncodeText with fixed arguments, so the tests encode values the viewer reads
// back as text, such as Title, LoadValue and ExitValue, the same way throughout.
std::string Encoded(const std::string& text) {
    return BlowFish::EncodeText(text, "", false);
}

// Title, EbookId, Author and Version are stored encoded, while the other properties are stored as
// they are. Printing is written as a 16-bit 0, the value the print test shows leaves Print
// enabled.
SettingsBag BuiltSettings(const std::string& title, const std::string& homePage) {
    SettingsBag bag;
    bag.WriteProperty("Protected", "FALSE");
    bag.WriteProperty("Password", "");
    bag.WriteProperty("HomePage", homePage);
    bag.WriteProperty("Title", Encoded(title));
    bag.WriteProperty("EbookId", Encoded("EBN-4711"));
    bag.WriteProperty("Author", Encoded("Ada Quill"));
    bag.WriteProperty("Comment", "");
    bag.WriteProperty("Date", "05/Mar/26");
    bag.WriteProperty("Version", Encoded("2.5.0"));
    bag.WriteProperty("Printing", std::int16_t{0});
    return bag;
}

void WriteBook(const std::string& path, const SettingsBag& bag,
               const std::vector<browsertest::BookResource>& resources) {
    browsertest::MakeBook(path, resources);
    // The digest is written into a copy, so the caller's bag stays unsealed and can be reused or
    // changed by the next test.
    SettingsBag sealed = bag;
    WriteSettingsDigest(sealed);
    ASSERT_TRUE(BagPackage::Append(sealed, path));
}

std::string ReadBytes(const std::string& path) {
    return browsertest::ReadFile(path);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The file is truncated, so the new bytes replace any earlier content instead of being added
    // to it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

Folder::Folder() {
    EXPECT_TRUE(dir_.isValid());
}

std::string Folder::path() const {
    return dir_.path().toStdString();
}

} // namespace viewertest
