/*
 * Reads and checks the headers of a little-endian ELF program from a ByteSource, which is either a
 * byte buffer or a file read with pread, and encodes headers back into file bytes. ReadImage
 * checks the identity bytes and decodes the ELF header into the 64-bit GElf structures for either
 * class. It then reads the section table and the section-name table, finds the single section
 * named kResourceSectionName, and reads the program headers. It checks that each table, section
 * and segment lies inside the file and that no loaded segment covers the resource section.
 * endOfOtherStructures then gives the furthest file byte used by anything but that section. Every
 * conversion goes through libelf's xlate functions, which need elf_version to have been called
 * first.
 */
#include "elf_image.h"

#include <libelf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::elf {

namespace {

// Real programs have a few dozen sections and headers; far more means a damaged or hostile file.
constexpr std::uint64_t kMaxEntries = 1u << 20;
// Caps the section-name table so that a huge claimed size cannot make readString allocate it.
constexpr std::uint64_t kMaxStringTable = 16u << 20;

// Calls elf_version only once, through a function-local static, before the first conversion;
// libelf's translation functions need the version set.
void InitLibelf() {
    static const unsigned version = elf_version(EV_CURRENT);
    (void)version;
}

// File bytes (little endian) to the host's form of one structure, through libelf's converters.
bool ToMemory(bool is64, Elf_Type type, const void* src, void* dst, std::size_t size) {
    InitLibelf();
    Elf_Data from{};
    from.d_buf = const_cast<void*>(src);
    from.d_type = type;
    from.d_size = size;
    from.d_version = EV_CURRENT;
    Elf_Data to = from;
    to.d_buf = dst;
    return (is64 ? elf64_xlatetom(&to, &from, ELFDATA2LSB) : elf32_xlatetom(&to, &from, ELFDATA2LSB)) !=
           nullptr;
}

// Returns an empty string when libelf cannot convert; otherwise the result is exactly `size` bytes
// in file order.
std::string ToFile(bool is64, Elf_Type type, const void* src, std::size_t size) {
    InitLibelf();
    std::string out(size, '\0');
    Elf_Data from{};
    from.d_buf = const_cast<void*>(src);
    from.d_type = type;
    from.d_size = size;
    from.d_version = EV_CURRENT;
    Elf_Data to = from;
    to.d_buf = out.data();
    if ((is64 ? elf64_xlatetof(&to, &from, ELFDATA2LSB) : elf32_xlatetof(&to, &from, ELFDATA2LSB)) ==
        nullptr) {
        return {};
    }
    return out;
}

// A 64-bit header decodes straight into GElf_Ehdr, which has the Elf64_Ehdr layout; a 32-bit one
// decodes into Elf32_Ehdr first and each field is widened.
bool DecodeHeader(bool is64, const unsigned char* bytes, GElf_Ehdr& out) {
    if (is64) {
        return ToMemory(true, ELF_T_EHDR, bytes, &out, sizeof(Elf64_Ehdr));
    }
    Elf32_Ehdr h;
    if (!ToMemory(false, ELF_T_EHDR, bytes, &h, sizeof h)) {
        return false;
    }
    std::memcpy(out.e_ident, h.e_ident, EI_NIDENT);
    out.e_type = h.e_type;
    out.e_machine = h.e_machine;
    out.e_version = h.e_version;
    out.e_entry = h.e_entry;
    out.e_phoff = h.e_phoff;
    out.e_shoff = h.e_shoff;
    out.e_flags = h.e_flags;
    out.e_ehsize = h.e_ehsize;
    out.e_phentsize = h.e_phentsize;
    out.e_phnum = h.e_phnum;
    out.e_shentsize = h.e_shentsize;
    out.e_shnum = h.e_shnum;
    out.e_shstrndx = h.e_shstrndx;
    return true;
}

// For 32-bit files the aggregate initialiser widens Elf32_Shdr fields in their declared order,
// which GElf_Shdr shares.
bool DecodeSections(bool is64, const unsigned char* bytes, std::size_t count, std::vector<GElf_Shdr>& out) {
    out.resize(count);
    if (is64) {
        return ToMemory(true, ELF_T_SHDR, bytes, out.data(), count * sizeof(Elf64_Shdr));
    }
    std::vector<Elf32_Shdr> narrow(count);
    if (!ToMemory(false, ELF_T_SHDR, bytes, narrow.data(), count * sizeof(Elf32_Shdr))) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Elf32_Shdr& s = narrow[i];
        out[i] = GElf_Shdr{s.sh_name, s.sh_type, s.sh_flags, s.sh_addr,      s.sh_offset,
                           s.sh_size, s.sh_link, s.sh_info,  s.sh_addralign, s.sh_entsize};
    }
    return true;
}

// Copies field by field because Elf32_Phdr places p_flags after p_memsz while the 64-bit layout
// puts it second.
bool DecodeSegments(bool is64, const unsigned char* bytes, std::size_t count, std::vector<GElf_Phdr>& out) {
    out.resize(count);
    if (is64) {
        return ToMemory(true, ELF_T_PHDR, bytes, out.data(), count * sizeof(Elf64_Phdr));
    }
    std::vector<Elf32_Phdr> narrow(count);
    if (!ToMemory(false, ELF_T_PHDR, bytes, narrow.data(), count * sizeof(Elf32_Phdr))) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Elf32_Phdr& p = narrow[i];
        out[i].p_type = p.p_type;
        out[i].p_flags = p.p_flags;
        out[i].p_offset = p.p_offset;
        out[i].p_vaddr = p.p_vaddr;
        out[i].p_paddr = p.p_paddr;
        out[i].p_filesz = p.p_filesz;
        out[i].p_memsz = p.p_memsz;
        out[i].p_align = p.p_align;
    }
    return true;
}

// Reads count entries of entrySize bytes at offset, after checking by subtraction that they fit.
bool ReadTable(const ByteSource& source, std::uint64_t offset, std::uint64_t count, std::size_t entrySize,
               std::string& out) {
    // Divides the remaining bytes by the entry size instead of multiplying count by it, so a huge
    // count cannot overflow. Example: 1000 bytes, offset 936, 64-byte entries: 64 / 64 = 1, so a
    // count of 1 passes and 2 fails.
    const std::uint64_t total = source.size();
    if (offset > total || (total - offset) / entrySize < count) {
        return false;
    }
    return source.readString(offset, count * entrySize, out);
}

// Returns false so that callers can write `return Fail(...), std::nullopt;`: the comma expression
// sets the message and yields nullopt.
bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}

} // namespace

// Checks the range before resizing, so a bogus count never allocates; a count of 0 succeeds
// without calling read.
bool ByteSource::readString(std::uint64_t offset, std::uint64_t count, std::string& out) const {
    if (!InBounds(offset, count, size())) {
        return false;
    }
    out.resize(static_cast<std::size_t>(count));
    return count == 0 || read(offset, out.data(), out.size());
}

bool MemorySource::read(std::uint64_t offset, void* out, std::size_t count) const {
    if (!InBounds(offset, count, bytes_.size())) {
        return false;
    }
    if (count != 0) {
        std::memcpy(out, bytes_.data() + offset, count);
    }
    return true;
}

// pread leaves the descriptor's file position alone. The loop goes on after short reads and
// retries on EINTR; a return of 0, which means the file ended early, or any other error fails the
// read.
bool FileSource::read(std::uint64_t offset, void* out, std::size_t count) const {
    if (!InBounds(offset, count, size_)) {
        return false;
    }
    auto* dst = static_cast<char*>(out);
    while (count > 0) {
        const ssize_t got = ::pread(fd_, dst, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        dst += got;
        count -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::size_t Image::headerSize() const {
    return is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
}
std::size_t Image::sectionEntrySize() const {
    return is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
}

// Takes the largest end over the ELF header, both header tables, every section with file bytes
// except entry 0 and the resource section, and every segment's file bytes. Example: sections
// ending at 0x5000 and a resource section at 0x5000..0x6000 give 0x5000. ReadImage has already
// checked that each of these ranges lies in the file.
std::uint64_t Image::endOfOtherStructures() const {
    std::uint64_t end = headerSize();
    if (!segments.empty()) {
        end = std::max<std::uint64_t>(end, header.e_phoff + segments.size() * header.e_phentsize);
    }
    if (!sections.empty()) {
        end = std::max<std::uint64_t>(end, header.e_shoff + sections.size() * sectionEntrySize());
    }
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const GElf_Shdr& s = sections[i];
        if (i != resourceSection && s.sh_type != SHT_NOBITS && s.sh_type != SHT_NULL) {
            end = std::max<std::uint64_t>(end, s.sh_offset + s.sh_size);
        }
    }
    for (const GElf_Phdr& p : segments) {
        end = std::max<std::uint64_t>(end, p.p_offset + p.p_filesz);
    }
    return end;
}

std::optional<Image> ReadImage(const ByteSource& source, std::string& error) {
    Image image;
    image.fileSize = source.size();
    // Reads only the identity bytes first, since the class decides whether the header is 52 or 64
    // bytes long.
    unsigned char ident[EI_NIDENT];
    if (!source.read(0, ident, sizeof ident)) {
        return Fail(error, "file too short for an ELF header"), std::nullopt;
    }
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        return Fail(error, "not an ELF file"), std::nullopt;
    }
    if (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) {
        return Fail(error, "unknown ELF class"), std::nullopt;
    }
    if (ident[EI_DATA] != ELFDATA2LSB) {
        return Fail(error, "not a little-endian ELF file"), std::nullopt;
    }
    if (ident[EI_VERSION] != EV_CURRENT) {
        return Fail(error, "unknown ELF version"), std::nullopt;
    }
    image.is64 = ident[EI_CLASS] == ELFCLASS64;

    std::string raw;
    if (!source.readString(0, image.headerSize(), raw)) {
        return Fail(error, "file too short for an ELF header"), std::nullopt;
    }
    GElf_Ehdr& h = image.header;
    if (!DecodeHeader(image.is64, reinterpret_cast<const unsigned char*>(raw.data()), h)) {
        return Fail(error, "ELF header cannot be read"), std::nullopt;
    }
    // Accepts only executables and shared objects (ET_DYN also covers position-independent
    // programs); relocatable objects and core files are rejected.
    if (h.e_type != ET_EXEC && h.e_type != ET_DYN) {
        return Fail(error, "not an ELF program"), std::nullopt;
    }

    const std::size_t entrySize = image.sectionEntrySize();
    // An e_shoff of 0 means there is no section table, and then the section count must also be 0.
    if (h.e_shoff != 0) {
        if (h.e_shentsize != entrySize) {
            return Fail(error, "unexpected section header size"), std::nullopt;
        }
        std::uint64_t count = h.e_shnum;
        if (count == 0) {
            // Extended numbering: the real count is the size of section 0.
            std::vector<GElf_Shdr> first;
            if (!ReadTable(source, h.e_shoff, 1, entrySize, raw) ||
                !DecodeSections(image.is64, reinterpret_cast<const unsigned char*>(raw.data()), 1, first)) {
                return Fail(error, "section table outside the file"), std::nullopt;
            }
            count = first[0].sh_size;
        }
        // The limit is checked after the extended count is known and before the table read
        // allocates count times the entry size.
        if (count > kMaxEntries) {
            return Fail(error, "too many sections"), std::nullopt;
        }
        if (!ReadTable(source, h.e_shoff, count, entrySize, raw) ||
            !DecodeSections(image.is64, reinterpret_cast<const unsigned char*>(raw.data()), count,
                            image.sections)) {
            return Fail(error, "section table outside the file"), std::nullopt;
        }
    } else if (h.e_shnum != 0) {
        return Fail(error, "section count without a section table"), std::nullopt;
    }

    if (!image.sections.empty()) {
        // SHN_XINDEX puts the real index in section 0's sh_link. An index of 0 means there is no
        // section-name table, so no names are read and no resource section can be found.
        image.stringTableIndex = h.e_shstrndx == SHN_XINDEX ? image.sections[0].sh_link : h.e_shstrndx;
        if (image.stringTableIndex >= image.sections.size()) {
            return Fail(error, "section-name table index out of range"), std::nullopt;
        }
        if (image.stringTableIndex != 0 && image.sections[image.stringTableIndex].sh_type != SHT_STRTAB) {
            return Fail(error, "section-name table is not a string table"), std::nullopt;
        }
    }
    // Starts at 1: entry 0 is the reserved null section, whose size and link fields carry counts
    // under extended numbering rather than a file range.
    for (std::size_t i = 1; i < image.sections.size(); ++i) {
        const GElf_Shdr& s = image.sections[i];
        if (s.sh_type != SHT_NOBITS && s.sh_type != SHT_NULL &&
            !InBounds(s.sh_offset, s.sh_size, image.fileSize)) {
            return Fail(error, "section outside the file"), std::nullopt;
        }
    }
    if (image.stringTableIndex != 0) {
        const GElf_Shdr& names = image.sections[image.stringTableIndex];
        if (names.sh_size > kMaxStringTable ||
            !source.readString(names.sh_offset, names.sh_size, image.sectionNames)) {
            return Fail(error, "section-name table cannot be read"), std::nullopt;
        }
        const std::string& table = image.sectionNames;
        for (std::size_t i = 0; i < image.sections.size(); ++i) {
            const GElf_Shdr& s = image.sections[i];
            // The name's offset must lie inside the table and a NUL must follow it there, so each
            // name read with c_str ends within the table.
            if (s.sh_name >= table.size() || table.find('\0', s.sh_name) == std::string::npos) {
                return Fail(error, "section name outside the section-name table"), std::nullopt;
            }
            if (i == 0 || std::string_view(table.c_str() + s.sh_name) != kResourceSectionName) {
                continue;
            }
            // The resource section must be unique and of kind PROGBITS without SHF_ALLOC: it holds
            // file bytes that are never mapped into the running program.
            if (image.resourceSection) {
                return Fail(error, "more than one resource section"), std::nullopt;
            }
            if (s.sh_type != SHT_PROGBITS || (s.sh_flags & SHF_ALLOC) != 0) {
                return Fail(error, "resource section of the wrong kind"), std::nullopt;
            }
            image.resourceSection = i;
        }
    }

    // Program headers are read only when both the offset and the count are non-zero.
    if (h.e_phoff != 0 && h.e_phnum != 0) {
        const std::size_t segmentSize = image.is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
        if (h.e_phentsize != segmentSize) {
            return Fail(error, "unexpected program header size"), std::nullopt;
        }
        std::uint64_t count = h.e_phnum;
        // PN_XNUM means the real count is in section 0's sh_info, so extended numbering needs a
        // section table.
        if (count == PN_XNUM) {
            if (image.sections.empty()) {
                return Fail(error, "extended program header count without a section table"), std::nullopt;
            }
            count = image.sections[0].sh_info;
        }
        if (count > kMaxEntries || !ReadTable(source, h.e_phoff, count, segmentSize, raw) ||
            !DecodeSegments(image.is64, reinterpret_cast<const unsigned char*>(raw.data()), count,
                            image.segments)) {
            return Fail(error, "program headers outside the file"), std::nullopt;
        }
        for (const GElf_Phdr& p : image.segments) {
            if (!InBounds(p.p_offset, p.p_filesz, image.fileSize)) {
                return Fail(error, "segment outside the file"), std::nullopt;
            }
        }
    }
    if (image.resourceSection) {
        const GElf_Shdr& r = image.sections[*image.resourceSection];
        for (const GElf_Phdr& p : image.segments) {
            // Tests half-open ranges, and empty ranges never overlap. Example: a segment at
            // [0x1000, 0x3000) and a resource section at 0x2800 of size 0x100 overlap. Only
            // PT_LOAD segments are refused; others, such as notes, may cover the resource section.
            const bool overlaps = p.p_filesz != 0 && r.sh_size != 0 && p.p_offset < r.sh_offset + r.sh_size &&
                                  r.sh_offset < p.p_offset + p.p_filesz;
            if (p.p_type == PT_LOAD && overlaps) {
                return Fail(error, "resource section inside a loaded segment"), std::nullopt;
            }
        }
    }
    return image;
}

// The inverse of DecodeHeader. For a 32-bit image the casts keep only the low 32 bits, so the
// caller must keep every value within that range; an empty result means the conversion failed.
std::string EncodeHeader(bool is64, const GElf_Ehdr& header) {
    if (is64) {
        return ToFile(true, ELF_T_EHDR, &header, sizeof(Elf64_Ehdr));
    }
    Elf32_Ehdr h{};
    std::memcpy(h.e_ident, header.e_ident, EI_NIDENT);
    h.e_type = header.e_type;
    h.e_machine = header.e_machine;
    h.e_version = header.e_version;
    h.e_entry = static_cast<Elf32_Addr>(header.e_entry);
    h.e_phoff = static_cast<Elf32_Off>(header.e_phoff);
    h.e_shoff = static_cast<Elf32_Off>(header.e_shoff);
    h.e_flags = header.e_flags;
    h.e_ehsize = header.e_ehsize;
    h.e_phentsize = header.e_phentsize;
    h.e_phnum = header.e_phnum;
    h.e_shentsize = header.e_shentsize;
    h.e_shnum = header.e_shnum;
    h.e_shstrndx = header.e_shstrndx;
    return ToFile(false, ELF_T_EHDR, &h, sizeof h);
}

// The 32-bit form narrows each wide field with a cast in Elf32_Shdr's field order; as with
// EncodeHeader, an empty result means failure.
std::string EncodeSection(bool is64, const GElf_Shdr& s) {
    if (is64) {
        return ToFile(true, ELF_T_SHDR, &s, sizeof(Elf64_Shdr));
    }
    Elf32_Shdr n{s.sh_name,
                 s.sh_type,
                 static_cast<Elf32_Word>(s.sh_flags),
                 static_cast<Elf32_Addr>(s.sh_addr),
                 static_cast<Elf32_Off>(s.sh_offset),
                 static_cast<Elf32_Word>(s.sh_size),
                 s.sh_link,
                 s.sh_info,
                 static_cast<Elf32_Word>(s.sh_addralign),
                 static_cast<Elf32_Word>(s.sh_entsize)};
    return ToFile(false, ELF_T_SHDR, &n, sizeof n);
}

} // namespace platform::elf
