// The information box's six values: each from its setting through its decoding, or its default.
#include "about_fields.h"
#include "decoder.h"
#include "text_codec.h"
#include "viewer_book.h"

#include <gtest/gtest.h>

namespace {

using viewertest::Encoded;

// Passes no yield callback, version parts 2 and 4, and a site address. ExpectDefaults shows how
// these come back: the version default "2.4" and the default comment built around the address.
viewer::AboutFields Read(const std::string& path) {
    return viewer::ReadAboutFields(path, {}, 2, 4, "https://quillamore.example");
}

// Every default at once; the date has no default text and stays empty.
void ExpectDefaults(const viewer::AboutFields& fields) {
    EXPECT_EQ(fields.title, "My Ebook");
    EXPECT_EQ(fields.ebookId, "EBN-0000001");
    EXPECT_EQ(fields.author, "Ebook Author");
    EXPECT_EQ(fields.date, "");
    EXPECT_EQ(fields.comment, "Visit https://quillamore.example for more info");
    EXPECT_EQ(fields.version, "2.4");
}

// Three files with nothing to read: one that does not exist, a book made with an empty settings
// list, and a file of only two bytes. Each must give every default.
TEST(AboutFields, NoFileOrNoPackageGivesEveryDefault) {
    viewertest::Folder folder;
    ExpectDefaults(Read(folder.File("missing.exe")));
    browsertest::MakeBook(folder.File("bare.exe"), {});
    ExpectDefaults(Read(folder.File("bare.exe")));
    viewertest::WriteBytes(folder.File("tiny.exe"), "ab");
    ExpectDefaults(Read(folder.File("tiny.exe")));
}

// Title carries byte 0xE9, which must survive its decoding unchanged. Date is stored raw and
// Comment stored with SwapNibbles, so each field goes through its own decoding. Mixed-case names
// show that the lookup ignores letter case.
TEST(AboutFields, StoredValuesPassThroughTheirDecodings) {
    viewertest::Folder folder;
    SettingsBag bag;
    bag.WriteProperty("title", Encoded("Garden \xE9tudes")); // names in any letter case
    bag.WriteProperty("EBOOKID", Encoded("EBN-42"));
    bag.WriteProperty("Author", Encoded("Ada Quill"));
    bag.WriteProperty("Date", "05/Mar/26");
    bag.WriteProperty("Comment", SwapNibbles("line one\r\nline two"));
    bag.WriteProperty("Version", Encoded("2.5.0"));
    viewertest::WriteBook(folder.File("b.exe"), bag);
    const viewer::AboutFields fields = Read(folder.File("b.exe"));
    EXPECT_EQ(fields.title, "Garden \xE9tudes");
    EXPECT_EQ(fields.ebookId, "EBN-42");
    EXPECT_EQ(fields.author, "Ada Quill");
    EXPECT_EQ(fields.date, "05/Mar/26");
    EXPECT_EQ(fields.comment, "line one\r\nline two");
    EXPECT_EQ(fields.version, "2.5.0");
}

// A field that is stored but empty stays empty, while a missing one takes its default; Title and
// Comment cover both storage forms.
TEST(AboutFields, PresentButEmptyStaysEmptyMissingTakesTheDefault) {
    viewertest::Folder folder;
    SettingsBag bag;
    bag.WriteProperty("Title", Encoded(""));
    bag.WriteProperty("Comment", "");
    bag.WriteProperty("Author", "not an encoded text"); // shown as the decoder gives it, never a crash
    viewertest::WriteBook(folder.File("e.exe"), bag);
    const viewer::AboutFields fields = Read(folder.File("e.exe"));
    EXPECT_EQ(fields.title, "");
    EXPECT_EQ(fields.comment, "");
    EXPECT_EQ(fields.ebookId, "EBN-0000001");
    EXPECT_EQ(fields.version, "2.4");
    // What the decoder makes of it, which is neither the default nor the stored characters.
    const std::string decoded = BlowFish::DecodeText("not an encoded text", "", false);
    // These two checks keep the last expectation meaningful: were the decoder to return the
    // default or the raw text, the result could not tell decoding apart from a fallback or a
    // pass-through.
    ASSERT_NE(decoded, "Ebook Author");
    ASSERT_NE(decoded, "not an encoded text");
    EXPECT_EQ(fields.author, decoded);
}

// The callback counts calls; one read must call it exactly once.
TEST(AboutFields, YieldsOnceWhileReading) {
    viewertest::Folder folder;
    viewertest::WriteBook(folder.File("y.exe"), viewertest::BuiltSettings("Y"));
    int yields = 0;
    const auto fields = viewer::ReadAboutFields(
        folder.File("y.exe"), [&] { ++yields; }, 2, 4, "m");
    EXPECT_EQ(yields, 1);
    EXPECT_EQ(fields.title, "Y");
}

} // namespace
