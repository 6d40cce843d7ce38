// Programs with resources, damaged one field at a time: every reader check must turn them down cleanly.
#include "elf_test_files.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using platform::ResId;
using namespace restest;

// A program holding two resources written in two cycles, with the places the cases poke at.
struct Damageable {
    // The whole program file. Each damage case works on its own copy.
    std::string image;
    // This is the header as read from the intact image. editHeader starts from this copy, not from
    // the current bytes.
    Elf64_Ehdr header{};
    SectionView resources;
    SectionView names;
    // Trailer start, found 24 bytes plus the filler byte before the section's end. At +8 it holds
    // the newest block's offset within the section, and +16 holds a size.
    std::uint64_t trailerAt = 0;   // in the file
    // The file offset of the block written by the second cycle.
    std::uint64_t newestBlock = 0; // in the file
    std::size_t resourceIndex = 0;
    std::size_t textIndex = 0;

    // Reads section header i from the table that e_shoff names, stepping by sizeof(Elf64_Shdr). It
    // ignores e_shentsize, so it stays usable after that field is damaged.
    Elf64_Shdr section(std::size_t i) const {
        return Get<Elf64_Shdr>(image, header.e_shoff + i * sizeof(Elf64_Shdr));
    }
    void setSection(std::size_t i, const Elf64_Shdr& s) {
        Set(image, header.e_shoff + i * sizeof(Elf64_Shdr), s);
    }
    // Read, change, write back, so one lambda can alter a single field and keep the rest of the
    // entry.
    template <class F> void editSection(std::size_t i, F edit) {
        Elf64_Shdr s = section(i);
        edit(s);
        setSection(i, s);
    }
    // Writes the edited copy over the first bytes of the image. Header bytes poked directly in the
    // image are overwritten by this.
    template <class F> void editHeader(F edit) {
        Elf64_Ehdr h = header;
        edit(h);
        Set(image, 0, h);
    }
};

// Copies the tiny program into a temporary folder and writes two resources in two WriteOne cycles,
// so the section holds an older and a newer block. It then keeps only the bytes in memory and
// removes the folder. For example, a section at offset 4000 of size 300 puts the trailer at 4000 +
// 300 - 1 - 24 = 4275, and the newest block at 4000 plus the 64-bit value at 4283.
Damageable MakeDamageable() {
    const std::string folder = MakeTempFolder();
    const std::string path = folder + "/book";
    std::filesystem::copy_file(WD_TINY_PROGRAM, path);
    EXPECT_TRUE(WriteOne(path, ResId::Text("CUSTOM"), ResId::Number(101), 1033, "info"));
    EXPECT_TRUE(WriteOne(path, ResId::Number(2110), ResId::Text("INDEX.HTM"), 1033, "<p>"));
    Damageable d;
    d.image = ReadFile(path);
    RemoveTree(folder);
    d.header = Get<Elf64_Ehdr>(d.image, 0);
    d.resources = FindSection(d.image, ".wdres");
    d.names = FindSection(d.image, ".shstrtab");
    // The final byte of the section is filler, so the trailer ends one byte before the section
    // does.
    d.trailerAt = d.resources.offset + d.resources.size - 1 - 24;
    d.newestBlock = d.resources.offset + Get<std::uint64_t>(d.image, d.trailerAt + 8);
    const auto sections = Sections64(d.image);
    // Both indexes stay 0 if a name is not found. IntactProgramReads checks they are not 0, so the
    // cases below edit real sections.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].name == ".wdres") {
            d.resourceIndex = i;
        }
        if (sections[i].name == ".text") {
            d.textIndex = i;
        }
    }
    return d;
}

TEST(ResourceReaderDamage, IntactProgramReads) {
    const Damageable d = MakeDamageable();
    // The intact image must read, with one entry per resource written. This shows that every
    // refusal below comes from the single poke.
    const auto index = platform::ResourceIndex::FromBytes(d.image);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->entries().size(), 2u);
    EXPECT_NE(d.textIndex, 0u);
    EXPECT_NE(d.resourceIndex, 0u);
}

// Each case damages one field of a fresh copy of the intact image. It asserts the bytes really
// changed, so a poke that writes the old value cannot pass unnoticed. Then FromBytes must refuse
// the image and leave a non-empty error.
TEST(ResourceReaderDamage, EachDamagedFieldIsRefused) {
    using Poke = std::function<void(Damageable&)>;
    // The section table offset is set so near UINT64_MAX that adding the table's length wraps
    // around 64 bits.
    const std::uint64_t maxOffset = UINT64_MAX - 4;
    const std::vector<std::pair<const char*, Poke>> cases = {
        {"magic", [](Damageable& d) { d.image[1] = 'X'; }},
        {"class", [](Damageable& d) { d.image[EI_CLASS] = 7; }},
        {"byte order", [](Damageable& d) { d.image[EI_DATA] = ELFDATA2MSB; }},
        {"ident version", [](Damageable& d) { d.image[EI_VERSION] = 9; }},
        {"section entry size",
         [](Damageable& d) { d.editHeader([](Elf64_Ehdr& h) { h.e_shentsize = 40; }); }},
        {"table past the end",
         [](Damageable& d) { d.editHeader([&](Elf64_Ehdr& h) { h.e_shoff = d.image.size() - 8; }); }},
        {"table offset overflows",
         [&](Damageable& d) { d.editHeader([&](Elf64_Ehdr& h) { h.e_shoff = maxOffset; }); }},
        {"too many sections", [](Damageable& d) { d.editHeader([](Elf64_Ehdr& h) { h.e_shnum = 0xfe00; }); }},
        {"extended count too large",
         [](Damageable& d) {
             // With e_shnum 0 the count is taken from sh_size of section 0. There, 2^40 entries
             // cannot fit in the file.
             d.editHeader([](Elf64_Ehdr& h) { h.e_shnum = 0; });
             d.editSection(0, [](Elf64_Shdr& s) { s.sh_size = std::uint64_t{1} << 40; });
         }},
        {"name table index out of range",
         [](Damageable& d) { d.editHeader([&](Elf64_Ehdr& h) { h.e_shstrndx = h.e_shnum; }); }},
        {"extended name table index out of range",
         [](Damageable& d) {
             // SHN_XINDEX moves the name table index into sh_link of section 0. There, 5000 lies
             // past the section count.
             d.editHeader([](Elf64_Ehdr& h) { h.e_shstrndx = SHN_XINDEX; });
             d.editSection(0, [](Elf64_Shdr& s) { s.sh_link = 5000; });
         }},
        {"name table not a string table",
         [](Damageable& d) {
             // Points the name table index at .text, which is not a string table.
             d.editHeader([&](Elf64_Ehdr& h) { h.e_shstrndx = static_cast<Elf64_Half>(d.textIndex); });
         }},
        {"name outside the name table",
         [](Damageable& d) {
             // Points .text's name 3 bytes past the end of the name table.
             d.editSection(d.textIndex,
                           [&](Elf64_Shdr& s) { s.sh_name = static_cast<Elf64_Word>(d.names.size + 3); });
         }},
        {"last name not terminated",
         [](Damageable& d) { d.editSection(d.header.e_shstrndx, [](Elf64_Shdr& s) { s.sh_size -= 1; }); }},
        {"section past the end",
         [](Damageable& d) {
             d.editSection(d.textIndex, [&](Elf64_Shdr& s) { s.sh_offset = d.image.size() + 1; });
         }},
        {"section too long",
         [](Damageable& d) {
             d.editSection(d.textIndex, [&](Elf64_Shdr& s) { s.sh_size = d.image.size(); });
         }},
        {"section size overflows",
         [](Damageable& d) { d.editSection(d.textIndex, [](Elf64_Shdr& s) { s.sh_size = UINT64_MAX; }); }},
        {"resource section loaded",
         [](Damageable& d) {
             // The reader refuses a resource section that is marked as loaded (SHF_ALLOC).
             d.editSection(d.resourceIndex, [](Elf64_Shdr& s) { s.sh_flags |= SHF_ALLOC; });
         }},
        {"resource section without bytes",
         [](Damageable& d) {
             d.editSection(d.resourceIndex, [](Elf64_Shdr& s) { s.sh_type = SHT_NOBITS; });
         }},
        {"two resource sections",
         [](Damageable& d) {
             // .text gets the resource section's name offset, so two sections carry the same name.
             const Elf64_Word name = d.section(d.resourceIndex).sh_name;
             d.editSection(d.textIndex, [&](Elf64_Shdr& s) {
                 s.sh_name = name;
                 s.sh_flags = 0;
             });
         }},
        {"resource section too small",
         [](Damageable& d) { d.editSection(d.resourceIndex, [](Elf64_Shdr& s) { s.sh_size = 20; }); }},
        {"resource section past the end",
         [](Damageable& d) { d.editSection(d.resourceIndex, [](Elf64_Shdr& s) { s.sh_size += 1; }); }},
        {"resource section head", [](Damageable& d) { d.image[d.resources.offset] = 'w'; }},
        {"trailer", [](Damageable& d) { d.image[d.trailerAt + 3] = 'x'; }},
        {"trailer block offset",
         [](Damageable& d) { Set<std::uint64_t>(d.image, d.trailerAt + 8, d.resources.size); }},
        {"trailer block size",
         [](Damageable& d) { Set<std::uint64_t>(d.image, d.trailerAt + 16, UINT64_MAX); }},
        {"trailer block overlaps trailer",
         [](Damageable& d) {
             // One byte more than the stored size makes the newest block run into the trailer.
             Set<std::uint64_t>(d.image, d.trailerAt + 16, Get<std::uint64_t>(d.image, d.trailerAt + 16) + 1);
         }},
        {"block magic", [](Damageable& d) { d.image[d.newestBlock] = 'Q'; }},
        {"block entry count",
         [](Damageable& d) { Set<std::uint32_t>(d.image, d.newestBlock + 8, 0x10000000); }},
        {"older block not before newer",
         [](Damageable& d) {
             // The newest block's link at +16 is set to the newest block's own offset, so the
             // older block is not strictly before it.
             Set<std::uint64_t>(d.image, d.newestBlock + 16, d.newestBlock - d.resources.offset);
         }},
        {"older block runs into newer",
         [](Damageable& d) {
             // The field at +24 grows by 200, so the older block would reach into the newer one.
             Set<std::uint64_t>(d.image, d.newestBlock + 24,
                                Get<std::uint64_t>(d.image, d.newestBlock + 24) + 200);
         }},
        {"entry kind", [](Damageable& d) { d.image[d.newestBlock + 32] = 9; }},
        {"entry id kind", [](Damageable& d) { d.image[d.newestBlock + 33] = 2; }},
        {"entry name length",
         [](Damageable& d) { Set<std::uint32_t>(d.image, d.newestBlock + 32 + 12, 4000); }},
        {"entry data past its block",
         [](Damageable& d) { Set<std::uint64_t>(d.image, d.newestBlock + 32 + 24, 1000); }},
        {"entry data inside the head",
         [](Damageable& d) { Set<std::uint64_t>(d.image, d.newestBlock + 32 + 16, 4); }},
        {"program header size",
         [](Damageable& d) { d.editHeader([](Elf64_Ehdr& h) { h.e_phentsize = 12; }); }},
        {"program headers past the end",
         [](Damageable& d) { d.editHeader([&](Elf64_Ehdr& h) { h.e_phoff = d.image.size() - 4; }); }},
        {"segment covers resources",
         [](Damageable& d) {
             // Finds the first loadable segment and stretches its file size to the end of the
             // image, so it covers the resource section that must stay unloaded.
             for (std::size_t i = 0; i < d.header.e_phnum; ++i) {
                 const std::size_t at = d.header.e_phoff + i * sizeof(Elf64_Phdr);
                 auto p = Get<Elf64_Phdr>(d.image, at);
                 if (p.p_type == PT_LOAD) {
                     p.p_filesz = d.image.size() - p.p_offset;
                     Set(d.image, at, p);
                     return;
                 }
             }
         }},
    };
    // Built once. Each case copies it, so the file and its two write cycles are made only once.
    const Damageable intact = MakeDamageable();
    for (const auto& [what, poke] : cases) {
        Damageable d = intact;
        poke(d);
        ASSERT_NE(d.image, intact.image) << what;
        std::string error;
        EXPECT_FALSE(platform::ResourceIndex::FromBytes(d.image, &error).has_value()) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(ResourceReaderDamage, EveryShorterFileIsRefused) {
    const Damageable d = MakeDamageable();
    // The resource section ends the file, so any cut loses part of it.
    for (std::size_t size = 0; size < d.image.size(); size += (size + 600 < d.image.size() ? 7 : 1)) {
        EXPECT_FALSE(
            platform::ResourceIndex::FromBytes(std::string_view(d.image).substr(0, size)).has_value())
            << size;
    }
}

} // namespace
