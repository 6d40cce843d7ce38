/*
 * Checks platform::ListFiles and platform::WildcardMatch. The fixture fills a fresh temporary
 * folder with names in several cases, a hidden file, a name with a blank, a non-ASCII byte and a
 * long name, plus a subfolder, a good and a broken symbolic link and a FIFO. Each case turns a
 * pattern into a sorted list of names and compares it with what is expected. Absolute and relative
 * patterns are both covered.
 */
#include "dir_listing.h"
#include "elf_test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using restest::MakeTempFolder;
using restest::RemoveTree;
using restest::WriteFile;
using Names = std::vector<std::string>;

// A 200-byte name (196 x's plus ".htm"), so long names must be listed and matched in full.
const std::string kLong = std::string(196, 'x') + ".htm";

class ListFilesTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeTempFolder();
        for (const std::string& name :
             {std::string("index.htm"), std::string("A.HTML"), std::string("b.htm"), std::string("page.HTM"),
              std::string("noext"), std::string(".hidden.htm"), std::string("with blank.htm"),
              std::string("caf\xe9.htm"), kLong}) {
            // Each file holds one byte, because only the names matter here.
            WriteFile(folder_ + "/" + name, "x");
        }
        ::mkdir((folder_ + "/sub.htm").c_str(), 0755);
        WriteFile(folder_ + "/sub.htm/inner.htm", "x");
        // link.htm points at a real file and is expected in listings, while broken.htm points
        // nowhere and is expected to be left out.
        ASSERT_EQ(::symlink("index.htm", (folder_ + "/link.htm").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere.htm", (folder_ + "/broken.htm").c_str()), 0);
        // A FIFO whose name matches "*.htm" is expected to be left out, like the folder sub.htm.
        ASSERT_EQ(::mkfifo((folder_ + "/pipe.htm").c_str(), 0644), 0);
    }
    void TearDown() override { RemoveTree(folder_); }
    std::string folder_;
};

TEST_F(ListFilesTest, PatternsListOrdinaryFilesSortedWithoutRegardToCase) {
    // The sort ignores case, so "A.HTML" comes before "b.htm". The hidden file, the folder, the
    // broken link and the pipe never appear.
    const Names all = {"A.HTML", "b.htm",    "caf\xe9.htm",    "index.htm", "link.htm",
                       "noext",  "page.HTM", "with blank.htm", kLong};
    const std::vector<std::pair<std::string, Names>> cases = {
        {"/", all},
        {"/*", all},
        {"/*.*", all},
        {"/*.htm", {"b.htm", "caf\xe9.htm", "index.htm", "link.htm", "page.HTM", "with blank.htm", kLong}},
        {"/*.HTML", {"A.HTML"}},
        {"/INDEX.HTM", {"index.htm"}},
        {"/?.htm", {"b.htm"}},
        {"/*.h?m", {"b.htm", "caf\xe9.htm", "index.htm", "link.htm", "page.HTM", "with blank.htm", kLong}},
        {"/with blank.htm", {"with blank.htm"}},
        {"/CAF\xe9.HTM", {"caf\xe9.htm"}},
        {"/" + kLong, {kLong}},
        {"/noext.*", {"noext"}},
        {"/i*x*", {"index.htm"}},
        {"/sub.htm", {}},     // a folder
        {"/.hidden.htm", {}}, // hidden
        {"/broken.htm", {}},  // a link to nothing
        {"/pipe.htm", {}},    // not a regular file
        {"/missing.htm", {}},
        {"/sub.htm/", {"inner.htm"}},
        {"/nofolder/", {}},
        {"/nofolder/*.*", {}},
        {"", {}}, // the folder itself
    };
    // A suffix of "/" alone lists the whole folder. An empty suffix names the folder itself and
    // lists nothing, as does an empty pattern.
    for (const auto& [suffix, expected] : cases) {
        EXPECT_EQ(platform::ListFiles(folder_ + suffix), expected) << suffix;
    }
    EXPECT_EQ(platform::ListFiles(""), Names{});
}

TEST_F(ListFilesTest, RelativePatternsUseTheCurrentFolder) {
    // getcwd with nullptr allocates its buffer, which is freed after chdir goes back. The listings
    // are taken first and checked only after the old folder is restored, so later tests do not run
    // inside a folder that TearDown removes.
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    const Names pages = platform::ListFiles("*.HTML");
    const Names inner = platform::ListFiles("sub.htm/*");
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
    EXPECT_EQ(pages, Names{"A.HTML"});
    EXPECT_EQ(inner, Names{"inner.htm"});
}

TEST(WildcardMatch, MatchesAsAnOldListingDid) {
    // A trailing ".*" may match nothing at all ("*.*" matches "noext", "ABC.*" matches "abc"). "?"
    // takes exactly one byte, even a non-ASCII one, and only ASCII letters fold case. The last
    // case puts many stars against 60 x's with no y, and it must simply fail.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.htm", "a.html", false},
        {"*.htm", "A.HTM", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"*a*b", "xxaYYb", true},
        {"*a*b", "xxaYYbc", false},
        {"**", "", true},
        {"*", "", true},
        {"", "a", false},
        {"ABC.*", "abc", true},
        {"abc.*", "abcd", false},
        {"?", "\xe9", true},
        {"\xc9", "\xe9", false}, // only ASCII letters fold
        {"*x*x*x*x*x*x*y", std::string(60, 'x'), false},
    };
    for (const auto& [pattern, name, expected] : cases) {
        EXPECT_EQ(platform::WildcardMatch(pattern, name), expected) << pattern << " vs " << name;
    }
}

} // namespace
