#pragma once
// The ELF structure of a program as far as the resource layer needs it: header, section table with
// names, program headers. Every offset and size is checked against the bytes before it is used.
#include <gelf.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::elf {

// Bytes to read from: a file (read on demand) or memory. read() fails outside the bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    virtual bool read(std::uint64_t offset, void* out, std::size_t count) const = 0;
    bool readString(std::uint64_t offset, std::uint64_t count, std::string& out) const;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, void* out, std::size_t count) const override;

private:
    std::string_view bytes_;
};

// Reads with pread from a descriptor that the caller keeps open.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* out, std::size_t count) const override;

private:
    int fd_;
    std::uint64_t size_;
};

// True when [offset, offset + size) lies inside total, written so that no sum can overflow.
inline bool InBounds(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

inline constexpr std::string_view kResourceSectionName = ".wdres";

struct Image {
    bool is64 = true;
    std::uint64_t fileSize = 0;
    GElf_Ehdr header{};
    std::vector<GElf_Shdr> sections;    // empty when the file has no section table
    std::uint64_t stringTableIndex = 0; // resolved from extended numbering
    std::string sectionNames;           // the section-name string table's bytes
    std::vector<GElf_Phdr> segments;
    std::optional<std::size_t> resourceSection;

    std::size_t headerSize() const;
    std::size_t sectionEntrySize() const;
    // End of every structure in the file except the resource section's data.
    std::uint64_t endOfOtherStructures() const;
};

// Empty optional with a reason when the bytes are not a little-endian ELF program or are damaged.
std::optional<Image> ReadImage(const ByteSource& source, std::string& error);

std::string EncodeHeader(bool is64, const GElf_Ehdr& header);
std::string EncodeSection(bool is64, const GElf_Shdr& section);

} // namespace platform::elf
