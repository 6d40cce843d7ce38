/*
 * Exercises the resource writer and reader on copies of a small real program. BeginUpdateResource
 * opens a cycle, and UpdateResource with its streamed and file variants adds, replaces or deletes
 * entries. EndUpdateResource then commits or discards, while ResourceIndex::Load, find and
 * ReadResource read the result back. SetUp copies the program into a fresh folder for each test.
 * Many tests run the changed program and list its sections with readelf, so writing must leave it
 * runnable and well formed. Other tests build sections by hand through the resdir encoders, or
 * damage files and check they are refused unchanged.
 */
#include "elf_test_files.h"
#include "named_pipe.h"
#include "resource_directory.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::ResId;
using namespace restest;

// What the unchanged tiny program prints. ExpectRuns compares against this by default.
const std::string kRan = "tiny program ran\n";

class ResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeTempFolder();
        // The name holds a blank, so every command built from it quotes the path.
        book_ = folder_ + "/my book";
        std::filesystem::copy_file(WD_TINY_PROGRAM, book_);
    }
    void TearDown() override { RemoveTree(folder_); }

    void ExpectRuns(const std::string& path, const std::string& output = kRan) {
        const RunResult run = RunCommand("'" + path + "'");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, output);
    }
    // Strict: readelf finds nothing to complain about (a file stripped of its table lacks .dynamic).
    void ExpectReadelfListsSection(const std::string& path, bool strict = true) {
        // -W keeps each section line unwrapped, so the .wdres name is found whole.
        const RunResult listing = RunCommand("readelf -S -W '" + path + "'");
        EXPECT_EQ(listing.status, 0);
        EXPECT_NE(listing.output.find(".wdres"), std::string::npos) << listing.output;
        EXPECT_EQ(listing.output.find("Warning"), std::string::npos) << listing.output;
        if (strict) {
            EXPECT_EQ(listing.output.find("Error"), std::string::npos) << listing.output;
        }
    }
    // A failed load records a failure and counts as 0 entries.
    std::size_t Count(const std::string& path) {
        const auto index = platform::ResourceIndex::Load(path);
        EXPECT_TRUE(index.has_value());
        return index ? index->entries().size() : 0;
    }

    std::string folder_;
    std::string book_;
};

// One row of a round-trip table. The write ids and lookup ids differ only in ASCII letter case.
struct Stored {
    ResId type;
    ResId name;
    ResId lookupType; // the same ids written in another case
    ResId lookupName;
    std::string data;
};

TEST_F(ResourcesTest, NumbersAndTextsRoundTripAndNamesIgnoreCase) {
    // The rows mix number and text ids, binary data with a NUL and high bytes, a number 0 name,
    // and a non-ASCII name whose ASCII letters alone change case.
    const std::vector<Stored> table = {
        {ResId::Text("CUSTOM"), ResId::Number(101), ResId::Text("custom"), ResId::Number(101), "info text"},
        {ResId::Number(2110), ResId::Text("INDEX.HTM"), ResId::Number(2110), ResId::Text("index.htm"),
         "<html>page</html>"},
        {ResId::Number(2110), ResId::Text("PIC.GIF"), ResId::Number(2110), ResId::Text("Pic.Gif"),
         std::string("GIF\0\x80\xff bytes", 13)},
        {ResId::Number(7), ResId::Number(0), ResId::Number(7), ResId::Number(0), "zero name"},
        {ResId::Text("Mixed Type"), ResId::Text("caf\xe9 page.htm"), ResId::Text("MIXED type"),
         ResId::Text("CAF\xe9 PAGE.HTM"), "non-ASCII name, only ASCII letters fold"},
    };
    // The first two go in one cycle, the rest one cycle each, as the build writes them.
    platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, false);
    ASSERT_NE(h, nullptr);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(platform::UpdateResource(h, table[i].type, table[i].name, 1033, table[i].data.data(),
                                             table[i].data.size()));
    }
    ASSERT_TRUE(platform::EndUpdateResource(h, false));
    for (std::size_t i = 2; i < table.size(); ++i) {
        ASSERT_TRUE(WriteOne(book_, table[i].type, table[i].name, 1033, table[i].data));
    }

    const auto index = platform::ResourceIndex::Load(book_);
    ASSERT_TRUE(index.has_value());
    // Five distinct resources were written, so five entries must result, whichever cycle wrote
    // them.
    ASSERT_EQ(index->entries().size(), table.size());
    for (const Stored& s : table) {
        EXPECT_EQ(ReadOne(book_, s.lookupType, s.lookupName), s.data);
        const auto* entry = index->find(s.type, s.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->language, 1033);
        // The kind of each id is kept: a number stays a number and a text stays a text.
        EXPECT_TRUE(entry->type.isNumber == s.type.isNumber && entry->name.isNumber == s.name.isNumber);
    }
    // A number never matches a text of its digits, and a type never stands in for another.
    EXPECT_EQ(index->find(ResId::Text("2110"), ResId::Text("INDEX.HTM")), nullptr);
    EXPECT_EQ(index->find(ResId::Text("CUSTOM"), ResId::Text("101")), nullptr);
    EXPECT_EQ(index->find(ResId::Number(2111), ResId::Text("INDEX.HTM")), nullptr);
    EXPECT_EQ(index->find(ResId::Text("Caf\xc9 page.htm"), ResId::Text("x")), nullptr);
    ExpectRuns(book_);
    ExpectReadelfListsSection(book_);
}

TEST_F(ResourcesTest, ReplaceKeepsOthersAndKeepsLanguagesApart) {
    ASSERT_TRUE(WriteOne(book_, ResId::Text("CUSTOM"), ResId::Number(101), 1033, "first"));
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("A.HTM"), 1033, "page a"));
    // "custom" differs from "CUSTOM" only in case, so it replaces the first write and the count
    // stays 2.
    ASSERT_TRUE(WriteOne(book_, ResId::Text("custom"), ResId::Number(101), 1033, "second, longer"));
    EXPECT_EQ(Count(book_), 2u);
    EXPECT_EQ(ReadOne(book_, ResId::Text("CUSTOM"), ResId::Number(101)), "second, longer");
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("a.htm")), "page a");

    // The same type and name in another language is a separate entry, making 3.
    ASSERT_TRUE(WriteOne(book_, ResId::Text("CUSTOM"), ResId::Number(101), 1031, "other language"));
    EXPECT_EQ(Count(book_), 3u);

    // Twice in one cycle: the later one is kept.
    platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, false);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("a.htm"), 1033, "x", 1));
    ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("A.htm"), 1033, "yy", 2));
    ASSERT_TRUE(platform::EndUpdateResource(h, false));
    // Both writes replaced "A.HTM" in language 1033, so the count is unchanged.
    EXPECT_EQ(Count(book_), 3u);
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("A.HTM")), "yy");
    ExpectRuns(book_);
}

TEST_F(ResourcesTest, NullDataDeletesAndEmptyDataStoresAnEmptyResource) {
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("GONE.HTM"), 1033, "old"));
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("EMPTY.TXT"), 1033, ""));
    platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, false);
    ASSERT_NE(h, nullptr);
    // A null pointer with size 0 deletes. Deleting a name that was never written also succeeds.
    ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("gone.htm"), 1033, nullptr, 0));
    ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("NEVER.HTM"), 1033, nullptr, 0));
    // A null pointer with a non-zero size is refused, and the cycle stays usable.
    EXPECT_FALSE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("BAD"), 1033, nullptr, 5));
    ASSERT_TRUE(platform::EndUpdateResource(h, false));

    const auto index = platform::ResourceIndex::Load(book_);
    ASSERT_TRUE(index.has_value());
    // GONE.HTM is deleted and NEVER.HTM never existed, so only EMPTY.TXT is left.
    ASSERT_EQ(index->entries().size(), 1u);
    const auto* empty = index->find(ResId::Number(2110), ResId::Text("empty.txt"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    // Starting from "stale" shows that ReadResource replaces the string rather than appending.
    std::string bytes = "stale";
    EXPECT_TRUE(platform::ReadResource(book_, *empty, bytes));
    EXPECT_EQ(bytes, "");
}

TEST_F(ResourcesTest, DeleteExistingDropsEveryOldResource) {
    ASSERT_TRUE(WriteOne(book_, ResId::Number(1), ResId::Number(1), 0, "a"));
    ASSERT_TRUE(WriteOne(book_, ResId::Number(1), ResId::Number(2), 0, "b"));
    // true drops every resource from earlier cycles, so only c is left after the commit.
    platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, true);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(1), ResId::Number(3), 0, "c", 1));
    ASSERT_TRUE(platform::EndUpdateResource(h, false));
    EXPECT_EQ(Count(book_), 1u);
    EXPECT_EQ(ReadOne(book_, ResId::Number(1), ResId::Number(3)), "c");
    // Later cycles build on the reset, not on what it dropped.
    ASSERT_TRUE(WriteOne(book_, ResId::Number(1), ResId::Number(4), 0, "d"));
    EXPECT_EQ(Count(book_), 2u);
    EXPECT_EQ(ReadOne(book_, ResId::Number(1), ResId::Number(1)), "<missing>");

    // A dropping cycle with no updates still commits, and it leaves an empty index.
    h = platform::BeginUpdateResource(book_, true);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(platform::EndUpdateResource(h, false));
    EXPECT_EQ(Count(book_), 0u);
    ExpectRuns(book_);
}

// One block may name a resource twice (the writer never does, a file may): the later entry decides it,
// and the winners come out in block order.
TEST(ResourceDirectory, EntriesOfOneBlockDecideLaterFirst) {
    using platform::resdir::JournalEntry;
    using platform::resdir::Op;
    const ResId type = ResId::Number(2110);
    // set makes a one-byte Set entry whose data lies at offset at. drop deletes the name in
    // language 1033 only.
    const auto set = [&](const char* name, std::uint16_t language, std::uint64_t at) {
        return JournalEntry{Op::Set, type, ResId::Text(name), language, at, 1};
    };
    const auto drop = [&](const char* name) {
        return JournalEntry{Op::Delete, type, ResId::Text(name), 1033, 0, 0};
    };
    struct Case {
        const char* what;
        std::vector<JournalEntry> block;
        std::vector<std::pair<std::string, std::uint64_t>> expected; // name and data offset, in order
        std::vector<std::pair<std::string, std::uint64_t>> found;    // what find gives for a name
    };
    // In the first case, A.HTM at 16, B.HTM at 17 and a.htm at 18 leave B.HTM at 17 and then a.htm
    // at 18. The later entry wins at its own position, and find("A.HTM") gives offset 18. In the
    // last case the two 1031 entries fold together, leaving A.HTM/1033 at 17 and a.htm/1031 at 18,
    // and find returns the first of these.
    const Case cases[] = {
        {"later set wins, in its place",
         {set("A.HTM", 1033, 16), set("B.HTM", 1033, 17), set("a.htm", 1033, 18)},
         {{"B.HTM", 17}, {"a.htm", 18}},
         {{"A.HTM", 18}, {"B.HTM", 17}}},
        {"later delete hides", {set("A.HTM", 1033, 16), drop("a.htm")}, {}, {{"A.HTM", 0}}},
        {"earlier delete is overruled",
         {drop("A.HTM"), set("a.htm", 1033, 19)},
         {{"a.htm", 19}},
         {{"A.HTM", 19}}},
        {"languages stay apart, find gives the first",
         {set("A.HTM", 1031, 16), set("A.HTM", 1033, 17), set("a.htm", 1031, 18)},
         {{"A.HTM", 17}, {"a.htm", 18}},
         {{"A.HTM", 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The section starts with the encoded head, followed by 16 data bytes that the entries'
        // offsets point into.
        std::string section = platform::resdir::EncodeHead() + std::string(16, 'd');
        const std::string block = platform::resdir::EncodeBlock(0, {}, c.block);
        // The block follows head and data directly. The trailer records its offset and size within
        // the section.
        const platform::resdir::BlockRef newest{section.size(), block.size()};
        // One byte after the trailer gives the section the filler byte that ends sections written
        // by the writer.
        section += block + platform::resdir::EncodeTrailer(newest) + '\0';
        std::string error;
        platform::resdir::EntrySlots slots;
        // The slots filled here are what FindFirst uses to find the first entry for a type and
        // name.
        const auto entries = platform::resdir::ReadDirectory(platform::elf::MemorySource(section), 0,
                                                             section.size(), error, &slots);
        ASSERT_TRUE(entries.has_value()) << error;
        std::vector<std::pair<std::string, std::uint64_t>> got;
        for (const platform::ResourceEntry& e : *entries) {
            got.emplace_back(e.name.text, e.offset);
        }
        EXPECT_EQ(got, c.expected);
        for (const auto& [name, offset] : c.found) {
            const platform::ResourceEntry* e =
                platform::resdir::FindFirst(*entries, slots, type, ResId::Text(name));
            // A missing entry counts as offset 0, so an expected 0 means find must give nothing.
            EXPECT_EQ(e == nullptr ? 0 : e->offset, offset) << name;
        }
    }
}

// Many updates replayed in plain containers: the index must hold what their history leaves, in the order
// the updates first touched each resource, and a lookup must give the first entry of its type and name.
TEST_F(ResourcesTest, IndexOfManyUpdatesFollowsTheirHistory) {
    // Ids that differ only where letter case does not fold, in length alone, or past the eighth byte.
    const std::vector<ResId> special = {
        ResId::Text("A"),          ResId::Text(std::string("A\0", 2)),
        ResId::Text("@x"),         ResId::Text("`x"),
        ResId::Text("[x"),         ResId::Text("{x"),
        ResId::Text("Z^"),         ResId::Text("z~"),
        ResId::Text("caf\xc9"),    ResId::Text("caf\xe9"),
        ResId::Text("101"),        ResId::Number(101),
        ResId::Text("ABCDEFGHij"), ResId::Text("ABCDEFGHik"),
        ResId::Text(""),           ResId::Number(0),
    };
    // "custom." differs from "Custom" only by its last byte, so types must be compared in full.
    const std::vector<ResId> types = {ResId::Number(2110), ResId::Text("Custom"), ResId::Text("custom.")};
    // Builds a model key that folds only ASCII lowercase letters and prefixes the kind and the
    // text length. For example Text("ab") gives "T2:AB/" and Number(101) gives "N101/", so
    // Text("101") and Text("A\0") stay distinct from Number(101) and Text("A").
    const auto fold = [](const ResId& id) {
        std::string text =
            id.isNumber ? "N" + std::to_string(id.number) : "T" + std::to_string(id.text.size()) + ":";
        for (char c : id.text) {
            text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
        }
        return text + "/";
    };
    // A fixed seed makes every run replay the same history.
    std::mt19937 random(11);
    // Flips the case of ASCII letters at random, so writes and lookups of one resource seldom use
    // the same spelling.
    const auto anyCase = [&](ResId id) {
        for (char& c : id.text) {
            if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && random() % 2 == 0) {
                c = static_cast<char>(c ^ 0x20);
            }
        }
        return id;
    };
    // Values below names give "pageN.htm"; the rest pick one of the special ids. With 2000 pages,
    // about one pick in 126 is special.
    const auto pick = [&](std::uint32_t names) {
        const auto n = static_cast<std::uint32_t>(random() % (names + special.size()));
        return n < names ? ResId::Text("page" + std::to_string(n) + ".htm") : special[n - names];
    };

    struct Live {
        ResId type, name;
        std::uint16_t language;
        std::string data;
        // The sort key of the expected order: the cycle of the last write, then the rank of that
        // cycle's first touch of the resource.
        int cycle, first; // the update and its first touch of this resource
    };
    std::map<std::string, Live> live;
    struct Cycle {
        bool dropOlder;
        int changes;
        int deletePercent;
    };
    // Small updates after big ones make the walk meet more entries than the newest block promised; the
    // last ones, after a drop, delete nothing, so the walk's own table is kept over several blocks.
    const Cycle cycles[] = {{false, 2500, 0}, {false, 300, 30},  {true, 1200, 10},
                            {false, 40, 50},  {false, 1500, 20}, {false, 20, 0},
                            {true, 900, 0},   {false, 700, 0},   {false, 30, 0}};
    for (int c = 0; c < static_cast<int>(std::size(cycles)); ++c) {
        SCOPED_TRACE("update " + std::to_string(c));
        platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, cycles[c].dropOlder);
        ASSERT_NE(h, nullptr);
        // A dropping cycle empties the model as well, matching what BeginUpdateResource(…, true)
        // does to the file.
        if (cycles[c].dropOlder) {
            live.clear();
        }
        // Ranks each key by the first change that touched it in this cycle. try_emplace keeps the
        // first rank on repeats, so keys K1, K2, K1 get ranks 0, 1, 0.
        std::map<std::string, int> touched;
        for (int i = 0; i < cycles[c].changes; ++i) {
            const ResId type = anyCase(types[random() % types.size()]);
            const ResId name = anyCase(pick(2000));
            const auto language = static_cast<std::uint16_t>(random() % 3 == 0 ? 1031 : 1033);
            const std::string key = fold(type) + fold(name) + std::to_string(language);
            const int first = touched.try_emplace(key, static_cast<int>(touched.size())).first->second;
            // The model erases even keys it never held, since deleting an unknown resource
            // succeeds.
            if (static_cast<int>(random() % 100) < cycles[c].deletePercent) {
                ASSERT_TRUE(platform::UpdateResource(h, type, name, language, nullptr, 0));
                live.erase(key);
            } else {
                const std::string data = std::to_string(c) + "-" + std::to_string(i);
                ASSERT_TRUE(platform::UpdateResource(h, type, name, language, data.data(), data.size()));
                // Each write records this cycle and this cycle's first-touch rank. A resource
                // rewritten later moves to that cycle's place in the order, even if it was deleted
                // and rewritten within the cycle.
                live.insert_or_assign(key, Live{type, name, language, data, c, first});
            }
        }
        ASSERT_TRUE(platform::EndUpdateResource(h, false));

        std::vector<const Live*> expected;
        for (const auto& [key, l] : live) {
            expected.push_back(&l);
        }
        // Sorting by (cycle, first touch) gives the order the index must list entries in.
        std::sort(expected.begin(), expected.end(), [](const Live* a, const Live* b) {
            return std::pair(a->cycle, a->first) < std::pair(b->cycle, b->first);
        });
        const auto index = platform::ResourceIndex::Load(book_);
        ASSERT_TRUE(index.has_value());
        const auto& entries = index->entries();
        // The count must match before entries are compared one by one, so a shorter index fails
        // here instead of reading past expected.
        ASSERT_EQ(entries.size(), expected.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Live& want = *expected[i];
            ASSERT_TRUE(entries[i].type.matches(want.type) && entries[i].name.matches(want.name) &&
                        entries[i].language == want.language)
                << "entry " << i << " is not " << fold(want.type) << fold(want.name) << want.language;
            std::string bytes;
            ASSERT_TRUE(platform::ReadResource(book_, entries[i], bytes));
            EXPECT_EQ(bytes, want.data) << "entry " << i;
        }
        // Keeps, for each folded type and name, the first entry in index order across languages.
        // This is what find must return.
        std::map<std::string, const platform::ResourceEntry*> firstOf;
        for (const platform::ResourceEntry& e : entries) {
            firstOf.try_emplace(fold(e.type) + fold(e.name), &e);
        }
        for (const ResId& type : types) {
            // Every page name and special id under every type is looked up in a random case. Each
            // lookup must return exactly the pointer held in firstOf, or nullptr.
            for (std::uint32_t n = 0; n < 2000 + special.size(); ++n) {
                const ResId name =
                    n < 2000 ? ResId::Text("PAGE" + std::to_string(n) + ".HTM") : special[n - 2000];
                const auto first = firstOf.find(fold(type) + fold(name));
                const platform::ResourceEntry* want = first == firstOf.end() ? nullptr : first->second;
                ASSERT_EQ(index->find(anyCase(type), anyCase(name)), want) << fold(type) << fold(name);
            }
        }
    }
}

TEST_F(ResourcesTest, DiscardLeavesTheFileByteForByte) {
    // 3 MiB of data, so the discarded cycle has written a large amount before being thrown away.
    const std::string big(3 << 20, 'z');
    // Once before the file has a resource section, once after, and once dropping existing ones.
    for (int round = 0; round < 3; ++round) {
        const std::string before = ReadFile(book_);
        // Round 2 also drops existing resources. Discarding must undo that drop too.
        platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, round == 2);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("BIG"), 1033, big.data(),
                                             big.size()));
        ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("KEEP"), 1033, nullptr, 0));
        // true discards. The file must then equal the bytes read before the cycle began.
        ASSERT_TRUE(platform::EndUpdateResource(h, true));
        EXPECT_EQ(ReadFile(book_), before) << "round " << round;
        // The write after each round means round 0 starts with no resource section and rounds 1
        // and 2 start with one. The delete of KEEP in each discarded cycle must never take effect.
        ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("KEEP"), 1033, "kept"));
    }
    // KEEP is rewritten each round under the same id, so exactly one entry remains.
    EXPECT_EQ(Count(book_), 1u);
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("keep")), "kept");
}

TEST_F(ResourcesTest, SectionIsUnloadedAndLastAndTheProgramStillRuns) {
    const auto originalSize = std::filesystem::file_size(book_);
    // Twenty cycles with data growing from 0 to 1900 bytes, so the section is rewritten and grows
    // many times.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("F" + std::to_string(i)), 1033,
                             std::string(static_cast<std::size_t>(i) * 100, static_cast<char>('a' + i))));
    }
    const std::string image = ReadFile(book_);
    const SectionView section = FindSection(image, ".wdres");
    EXPECT_EQ(section.type, static_cast<std::uint32_t>(SHT_PROGBITS));
    EXPECT_EQ(section.flags & SHF_ALLOC, 0u);
    EXPECT_GE(section.offset, originalSize); // beyond every segment the loader maps
    // The section ends the file exactly.
    EXPECT_EQ(section.offset + section.size, image.size());
    EXPECT_EQ(Count(book_), 20u);
    // F19 holds 19 * 100 = 1900 bytes of 'a' + 19, which is 't'. The lookup in lowercase must
    // still find it.
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("f19")), std::string(1900, 't'));
    ExpectRuns(book_);
    ExpectReadelfListsSection(book_);
}

TEST_F(ResourcesTest, LastByteIsFillerAndBytesAfterTheSectionAreIgnored) {
    ASSERT_TRUE(WriteOne(book_, ResId::Text("CUSTOM"), ResId::Number(101), 1033, "info"));
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("INDEX.HTM"), 1033, "<p>"));
    std::string image = ReadFile(book_);
    const auto index = platform::ResourceIndex::Load(book_);
    ASSERT_TRUE(index.has_value());
    for (const auto& e : index->entries()) {
        // Every entry's data ends before the last byte of the file, which the writer leaves as
        // filler.
        EXPECT_LE(e.offset + e.size, image.size() - 1);
    }
    // The index reports the section's extent, and that extent reaches the end of the file.
    EXPECT_EQ(index->sectionOffset() + index->sectionSize(), image.size());

    // A settings package: its record starts over the last byte, then its body and trailer follow.
    image.back() = '\x11';
    image += std::string("\x20\x01\x00\x00\x05\x00\x00\x00", 8) + std::string(4, '\0') + "bag!!" +
             std::string(4, '\x7f');
    WriteFile(book_, image);
    EXPECT_EQ(ReadOne(book_, ResId::Text("CUSTOM"), ResId::Number(101)), "info");
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("index.htm")), "<p>");
    ExpectRuns(book_);

    // Updating such a file again keeps everything and leaves a new filler byte last.
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("MORE.HTM"), 1033, "more"));
    EXPECT_EQ(Count(book_), 3u);
    EXPECT_EQ(ReadOne(book_, ResId::Text("CUSTOM"), ResId::Number(101)), "info");
    std::string again = ReadFile(book_);
    // Changing the new last byte must not disturb the newest resource either.
    again.back() = '\x55';
    WriteFile(book_, again);
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("MORE.HTM")), "more");
    ExpectRuns(book_);
    ExpectReadelfListsSection(book_);
}

TEST_F(ResourcesTest, LargeResourceIsWrittenAtOnceAndReadByOffsetAndSize) {
    std::string big(20u << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The data follows (i * 131) >> 7, so a slice taken at the wrong place would differ.
        big[i] = static_cast<char>((i * 131) >> 7);
    }
    const auto before = std::filesystem::file_size(book_);
    platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, false);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("MOVIE.BIN"), 1033, big.data(),
                                         big.size()));
    // The file has already grown by the data's size before EndUpdateResource, so the data went to
    // disk during UpdateResource.
    EXPECT_GE(std::filesystem::file_size(book_), before + big.size()); // on disk already, not held back
    ASSERT_TRUE(platform::EndUpdateResource(h, false));

    const auto index = platform::ResourceIndex::Load(book_);
    ASSERT_TRUE(index.has_value());
    const auto* entry = index->find(ResId::Number(2110), ResId::Text("movie.bin"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->size, big.size());
    std::ifstream in(book_, std::ios::binary);
    // Reading straight from the file at entry->offset + 12345678 shows that offset is a file
    // offset to the data.
    in.seekg(static_cast<std::streamoff>(entry->offset + 12345678));
    std::string slice(4096, '\0');
    in.read(slice.data(), static_cast<std::streamsize>(slice.size()));
    EXPECT_EQ(slice, big.substr(12345678, 4096));
    std::string all;
    ASSERT_TRUE(platform::ReadResource(book_, *entry, all));
    // EXPECT_TRUE keeps a failure from printing both 20 MiB strings.
    EXPECT_TRUE(all == big);
    ExpectRuns(book_);
}

// Data handed over whole, in pieces or as an open file makes the same file byte for byte; a file is
// copied up to the size given or to its end, whichever comes first, also where the kernel cannot copy it.
TEST_F(ResourcesTest, DataWholeStreamedOrFromAFileGiveTheSameBytes) {
    std::string data(3u << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        // 3 MiB following (i * 7919) >> 5, written to source.bin for the file-based cases.
        data[i] = static_cast<char>((i * 7919) >> 5);
    }
    const std::string source = folder_ + "/source.bin";
    WriteFile(source, data);
    // 5 MiB of zeros, the same bytes that reading /dev/zero gives.
    const std::string zeros(5u << 20, '\0');

    using Add = std::function<bool(platform::ResourceUpdate*, const ResId&, const std::string&)>;
    // Returns an adder that opens path, hands its descriptor and size to UpdateResourceFromFile,
    // and closes it. The bytes argument is ignored.
    const auto fromFile = [](const std::string& path, std::uint64_t size) {
        return [path, size](platform::ResourceUpdate* h, const ResId& name, const std::string&) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && platform::UpdateResourceFromFile(h, ResId::Number(2110), name, 1033, fd, size);
            ::close(fd);
            return ok;
        };
    };
    const struct {
        const char* how;
        Add add;
    } ways[] = {
        {"whole",
         [](platform::ResourceUpdate* h, const ResId& name, const std::string& bytes) {
             return platform::UpdateResource(h, ResId::Number(2110), name, 1033, bytes.data(), bytes.size());
         }},
        {"in pieces of 1, 1000 and 1 MB",
         [](platform::ResourceUpdate* h, const ResId& name, const std::string& bytes) {
             return platform::UpdateResourceStreamed(
                 h, ResId::Number(2110), name, 1033, [&](const platform::ResourceSink& sink) {
                     // Pieces cycle through 1 byte, 1000 bytes and 1 MiB, and the last piece is
                     // clipped to what remains. A sink that returns false ends the stream with
                     // false.
                     const std::size_t pieces[] = {1, 1000, 1u << 20};
                     std::size_t at = 0;
                     for (std::size_t turn = 0; at < bytes.size(); ++turn) {
                         const std::size_t n = std::min(pieces[turn % 3], bytes.size() - at);
                         if (!sink(bytes.data() + at, n)) {
                             return false;
                         }
                         at += n;
                     }
                     return true;
                 });
         }},
    };
    // The reference file gets all three resources whole in one cycle. Every other way must produce
    // a byte-identical file.
    const std::string expected = folder_ + "/expected";
    std::filesystem::copy_file(WD_TINY_PROGRAM, expected);
    {
        platform::ResourceUpdate* h = platform::BeginUpdateResource(expected, false);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(ways[0].add(h, ResId::Text("A"), data));
        ASSERT_TRUE(ways[0].add(h, ResId::Text("B"), data.substr(0, 12345)));
        ASSERT_TRUE(ways[0].add(h, ResId::Text("Z"), zeros));
        ASSERT_TRUE(platform::EndUpdateResource(h, false));
    }
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way writes into a file named after it, with the same ids in the same order.
        const std::string book = folder_ + "/" + way.how;
        std::filesystem::copy_file(WD_TINY_PROGRAM, book);
        platform::ResourceUpdate* h = platform::BeginUpdateResource(book, false);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(way.add(h, ResId::Text("A"), data));
        ASSERT_TRUE(way.add(h, ResId::Text("B"), data.substr(0, 12345)));
        ASSERT_TRUE(way.add(h, ResId::Text("Z"), zeros));
        ASSERT_TRUE(platform::EndUpdateResource(h, false));
        EXPECT_TRUE(ReadFile(book) == ReadFile(expected));
    }
    // From files: the whole file, a size cut to 12345 bytes, a size beyond the file's end, and a device
    // that the kernel will not copy from (read through the buffer instead).
    const std::string book = folder_ + "/from files";
    std::filesystem::copy_file(WD_TINY_PROGRAM, book);
    platform::ResourceUpdate* h = platform::BeginUpdateResource(book, false);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(fromFile(source, data.size())(h, ResId::Text("A"), {}));
    // A size of 12345 cuts the copy there, matching the first 12345 bytes written whole.
    ASSERT_TRUE(fromFile(source, 12345)(h, ResId::Text("B"), {}));
    ASSERT_TRUE(fromFile("/dev/zero", zeros.size())(h, ResId::Text("Z"), {}));
    ASSERT_TRUE(platform::EndUpdateResource(h, false));
    EXPECT_TRUE(ReadFile(book) == ReadFile(expected));

    h = platform::BeginUpdateResource(book, false);
    ASSERT_NE(h, nullptr);
    // 999 bytes more than the file holds: the copy stops at the file's end, so the resource equals
    // data.
    ASSERT_TRUE(fromFile(source, data.size() + 999)(h, ResId::Text("LONGER"), {}));
    ASSERT_TRUE(platform::EndUpdateResource(h, false));
    EXPECT_TRUE(ReadOne(book, ResId::Number(2110), ResId::Text("longer")) == data);
    ExpectRuns(book);
}

TEST_F(ResourcesTest, InputsThatAreNotProgramsFailCleanly) {
    const std::string program = ReadFile(book_);
    auto patched = [&](std::size_t at, char value) {
        std::string bytes = program;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Covers inputs that are not programs at all, and ELF files that are truncated, big-endian, of
    // unknown class or a relocatable object.
    const std::vector<Case> cases = {
        {"text file", "<html>this is not a program</html>\n"},
        {"empty file", ""},
        {"header only", program.substr(0, 40)},
        {"truncated program", program.substr(0, program.size() / 2)},
        {"big-endian", patched(EI_DATA, ELFDATA2MSB)},
        {"unknown class", patched(EI_CLASS, 3)},
        {"object file", patched(offsetof(Elf64_Ehdr, e_type), ET_REL)},
    };
    for (const Case& c : cases) {
        const std::string path = folder_ + "/input";
        WriteFile(path, c.bytes);
        // Both with and without dropping old resources, the writer must refuse.
        EXPECT_EQ(platform::BeginUpdateResource(path, false), nullptr) << c.what;
        EXPECT_EQ(platform::BeginUpdateResource(path, true), nullptr) << c.what;
        std::string error;
        EXPECT_FALSE(platform::ResourceIndex::Load(path, &error).has_value()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // Neither refusal may change the file.
        EXPECT_EQ(ReadFile(path), c.bytes) << c.what;
    }
    EXPECT_EQ(platform::BeginUpdateResource(folder_ + "/missing", false), nullptr);
    // A folder and a missing path are refused too.
    EXPECT_EQ(platform::BeginUpdateResource(folder_, false), nullptr);
    EXPECT_FALSE(platform::ResourceIndex::Load(folder_).has_value());
    // A valid program without resources has an empty index.
    const auto plain = platform::ResourceIndex::Load(book_);
    ASSERT_TRUE(plain.has_value());
    // A runnable program with no resource section loads as an empty index, not as an error.
    EXPECT_TRUE(plain->entries().empty());
}

TEST_F(ResourcesTest, NamedPipeIsRefusedWithoutWaitingForAWriter) {
    // Opening a FIFO for reading blocks until a writer appears. The reader, the writer and
    // ReadResource must each return without waiting.
    const testsupport::NamedPipe pipe(folder_ + "/pipe.exe");
    testsupport::ExpectNoWaitOnPipe(
        pipe.path(),
        [&] {
            EXPECT_FALSE(platform::ResourceIndex::Load(pipe.path()).has_value());
            EXPECT_EQ(platform::BeginUpdateResource(pipe.path(), false), nullptr);
            std::string bytes;
            EXPECT_FALSE(platform::ReadResource(pipe.path(), {ResId::Number(1), ResId::Number(1), 0, 0, 1}, bytes));
        },
        "resource reader");
}

TEST_F(ResourcesTest, BeginRefusesResourcesTheReaderRefuses) {
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("OLD.HTM"), 1033, "older"));
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("NEW.HTM"), 1033, "newer"));
    const std::string good = ReadFile(book_);
    const auto index = platform::ResourceIndex::Load(book_);
    ASSERT_TRUE(index.has_value());
    // The trailer before the filler byte names the newest block; the block names the one before it.
    const std::size_t trailer = index->sectionOffset() + index->sectionSize() - 1 - 24;
    // The newest block's offset within the section sits at trailer + 8.
    const auto newest = Get<std::uint64_t>(good, trailer + 8);
    const std::size_t newestAt = index->sectionOffset() + newest;
    // The newest block names its predecessor at +16, also as an offset within the section.
    const auto older = Get<std::uint64_t>(good, newestAt + 16);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"newest block links to itself", [&](std::string& b) { Set<std::uint64_t>(b, newestAt + 16, newest); }},
        {"older block damaged", [&](std::string& b) { b[index->sectionOffset() + older] ^= 0x20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        WriteFile(book_, bytes);
        // The reader must refuse the damaged file first; the writer is then held to the same rule.
        ASSERT_FALSE(platform::ResourceIndex::Load(book_).has_value()) << "the reader takes it";
        for (bool dropOld : {false, true}) {
            std::string error;
            EXPECT_EQ(platform::BeginUpdateResource(book_, dropOld, &error), nullptr);
            // The error names the resource block as the cause, for both dropOld values.
            EXPECT_NE(error.find("resource block"), std::string::npos) << error;
        }
        // A refused begin leaves the file unchanged.
        EXPECT_TRUE(ReadFile(book_) == bytes) << "the file changed";
    }
}

TEST_F(ResourcesTest, CommitThatTheReaderWouldRefuseLeavesTheFileAsItWas) {
    // Program headers that lie over the ELF header's section-table fields: once the header names the
    // new table, the only segment reaches past the end of the file.
    std::string bytes = ReadFile(book_) + std::string(64 << 10, '\0');
    const auto tableAt = Get<std::uint64_t>(bytes, offsetof(Elf64_Ehdr, e_shoff));
    // With the program header table at 0x20, the one entry's p_offset lies on e_shoff at 0x28. The
    // segment therefore starts wherever the section table is.
    Set<std::uint64_t>(bytes, offsetof(Elf64_Ehdr, e_phoff), 0x20);
    Set<std::uint16_t>(bytes, offsetof(Elf64_Ehdr, e_phnum), 1);
    // The size is set to reach exactly to the end. For example, a table at 14000 in an 80000-byte
    // file gives 66000. Once the table moves past 80000, the segment runs beyond the file.
    Set<std::uint64_t>(bytes, 0x20 + offsetof(Elf64_Phdr, p_filesz), bytes.size() - tableAt);
    WriteFile(book_, bytes);
    // Before the update the segment ends at the file's end, so the reader still accepts the file.
    ASSERT_TRUE(platform::ResourceIndex::Load(book_).has_value()) << "the reader refuses it before";

    platform::ResourceUpdate* h = platform::BeginUpdateResource(book_, false);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(platform::UpdateResource(h, ResId::Number(2110), ResId::Text("A.HTM"), 1033, "page", 4));
    std::string error;
    // The commit reads the result back, refuses it with a "read back" error, and keeps the file's
    // old bytes.
    EXPECT_FALSE(platform::EndUpdateResource(h, false, &error));
    EXPECT_NE(error.find("read back"), std::string::npos) << error;
    EXPECT_TRUE(ReadFile(book_) == bytes) << "the file changed";
}

TEST_F(ResourcesTest, ProgramWithoutSectionTableGetsOne) {
    std::string image = ReadFile(book_);
    auto header = Get<Elf64_Ehdr>(image, 0);
    // Clearing all three fields leaves a program with no section table, which must still run.
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    Set(image, 0, header);
    WriteFile(book_, image);
    ExpectRuns(book_);
    ASSERT_TRUE(platform::ResourceIndex::Load(book_).has_value());
    ASSERT_TRUE(WriteOne(book_, ResId::Text("CUSTOM"), ResId::Number(101), 1033, "info"));
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("A"), 1033, "a"));
    EXPECT_EQ(ReadOne(book_, ResId::Text("CUSTOM"), ResId::Number(101)), "info");
    EXPECT_EQ(Count(book_), 2u);
    ExpectRuns(book_);
    // The file has no .dynamic entry in its new table, so readelf's errors are not checked here.
    ExpectReadelfListsSection(book_, false);
}

TEST_F(ResourcesTest, ExtendedSectionNumberingIsReadAndKept) {
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("OLD"), 1033, "old"));
    std::string image = ReadFile(book_);
    auto header = Get<Elf64_Ehdr>(image, 0);
    auto first = Get<Elf64_Shdr>(image, header.e_shoff);
    // Moves the section count into sh_size of section 0 and the name table index into sh_link,
    // then marks both in the header with 0 and SHN_XINDEX.
    first.sh_size = header.e_shnum;
    first.sh_link = header.e_shstrndx;
    header.e_shnum = 0;
    header.e_shstrndx = SHN_XINDEX;
    Set(image, 0, header);
    Set(image, header.e_shoff, first);
    WriteFile(book_, image);
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("OLD")), "old");

    // A write must read the extended fields, and the file it leaves must still be readable.
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("NEW"), 1033, "new"));
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("new")), "new");
    // The same for a file whose first resource comes after the switch to extended numbering.
    std::filesystem::copy_file(WD_TINY_PROGRAM, folder_ + "/fresh");
    image = ReadFile(folder_ + "/fresh");
    header = Get<Elf64_Ehdr>(image, 0);
    first = Get<Elf64_Shdr>(image, header.e_shoff);
    first.sh_size = header.e_shnum;
    first.sh_link = header.e_shstrndx;
    header.e_shnum = 0;
    header.e_shstrndx = SHN_XINDEX;
    Set(image, 0, header);
    Set(image, header.e_shoff, first);
    WriteFile(folder_ + "/fresh", image);
    // This copy gets its first resource only after the switch to extended numbering.
    ASSERT_TRUE(WriteOne(folder_ + "/fresh", ResId::Number(2110), ResId::Text("A"), 1033, "a"));
    EXPECT_EQ(ReadOne(folder_ + "/fresh", ResId::Number(2110), ResId::Text("A")), "a");
    for (const std::string& path : {book_, folder_ + "/fresh"}) {
        ::chmod(path.c_str(), 0755);
        ExpectRuns(path);
        ExpectReadelfListsSection(path);
    }
}

TEST_F(ResourcesTest, SectionFollowedByOtherStructuresMovesToTheEnd) {
    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("OLD"), 1033, "old data"));
    // Put the section table after the resource section, as a rewriting tool might.
    std::string image = ReadFile(book_);
    auto header = Get<Elf64_Ehdr>(image, 0);
    // Copies the section table so it can be appended after the resource section.
    const std::string table = image.substr(header.e_shoff, std::size_t{header.e_shnum} * sizeof(Elf64_Shdr));
    // Pads to a multiple of 8 before appending the table. For example, 12345 bytes become 12352.
    image.resize((image.size() + 7) / 8 * 8, '\0');
    header.e_shoff = image.size();
    image += table;
    Set(image, 0, header);
    WriteFile(book_, image);
    ASSERT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("OLD")), "old data");

    ASSERT_TRUE(WriteOne(book_, ResId::Number(2110), ResId::Text("NEW"), 1033, "new data"));
    const std::string after = ReadFile(book_);
    const SectionView section = FindSection(after, ".wdres");
    // The new section lies after the moved table and again ends the file, with old and new
    // resources both readable.
    EXPECT_GT(section.offset, header.e_shoff);
    EXPECT_EQ(section.offset + section.size, after.size());
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("OLD")), "old data");
    EXPECT_EQ(ReadOne(book_, ResId::Number(2110), ResId::Text("NEW")), "new data");
    ExpectRuns(book_);
    ExpectReadelfListsSection(book_);
}

#ifdef WD_TINY32_PROGRAM
TEST_F(ResourcesTest, ThirtyTwoBitProgramKeepsRunning) {
    const std::string path = folder_ + "/book32";
    std::filesystem::copy_file(WD_TINY32_PROGRAM, path);
    // Many 64-bit kernels run no 32-bit programs at all; only the unchanged copy can tell.
    const RunResult unchanged = RunCommand("'" + path + "'");
    if (unchanged.status != 0 || unchanged.output != "tiny32 ran\n")
        GTEST_SKIP() << "this machine cannot run the unchanged 32-bit program (exit status " << unchanged.status
                     << "): " << unchanged.output;
    ASSERT_TRUE(WriteOne(path, ResId::Text("CUSTOM"), ResId::Number(101), 1033, "info"));
    ASSERT_TRUE(WriteOne(path, ResId::Number(2110), ResId::Text("INDEX.HTM"), 1033, "<p>page</p>"));
    // The same id in another case replaces the first write in the 32-bit program too, leaving two
    // entries.
    ASSERT_TRUE(WriteOne(path, ResId::Text("custom"), ResId::Number(101), 1033, "info 2"));
    EXPECT_EQ(Count(path), 2u);
    EXPECT_EQ(ReadOne(path, ResId::Text("CUSTOM"), ResId::Number(101)), "info 2");
    EXPECT_EQ(ReadOne(path, ResId::Number(2110), ResId::Text("index.htm")), "<p>page</p>");
    ExpectRuns(path, "tiny32 ran\n");
    ExpectReadelfListsSection(path);
}
#endif

} // namespace
