#pragma once
// The byte layout inside the resource section: a head, then data and journal blocks appended one update
// at a time, a trailer that names the newest block, and one filler byte that belongs to nothing.
// All numbers are little endian; offsets count from the start of the section.
#include "elf_image.h"
#include "exe_resources.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::resdir {

inline constexpr std::size_t kHeadSize = 16;
inline constexpr std::size_t kBlockHeaderSize = 32;
inline constexpr std::size_t kEntryFixedSize = 32;
inline constexpr std::size_t kTrailerSize = 24;
inline constexpr std::size_t kFillerSize = 1;
inline constexpr std::uint32_t kBlockDropsOlder = 1; // the update began by dropping every resource

enum class Op : std::uint8_t { Set = 1, Delete = 2 };

struct BlockRef {
    std::uint64_t offset = 0; // 0: none
    std::uint64_t size = 0;
};

struct JournalEntry {
    Op op = Op::Set;
    ResId type;
    ResId name;
    std::uint16_t language = 0;
    std::uint64_t dataOffset = 0; // in the section
    std::uint64_t dataSize = 0;
};

std::string EncodeHead();
std::string EncodeBlock(std::uint32_t flags, BlockRef previous, const std::vector<JournalEntry>& entries);
std::string EncodeTrailer(BlockRef newest);

// Checks the head and the trailer of a section and gives its newest block.
std::optional<BlockRef> ReadTrailer(const elf::ByteSource& file, std::uint64_t sectionOffset,
                                    std::uint64_t sectionSize, std::string& error);

// An open-addressing table over entries by type and name, any language: a power-of-two number of
// slots, each 0 when empty, else the entry's hash in the high half and its index + 1 in the low half,
// probed one slot after the other from the hash.
using EntrySlots = std::vector<std::uint64_t>;

// Walks the blocks from the newest back; a later entry wins over an earlier one for the same type, name
// and language. Entries come out with file offsets, oldest first; slots, when given, get the table over
// them that FindFirst reads.
std::optional<std::vector<ResourceEntry>> ReadDirectory(const elf::ByteSource& file,
                                                        std::uint64_t sectionOffset,
                                                        std::uint64_t sectionSize, std::string& error,
                                                        EntrySlots* slots = nullptr);

// The entry of that type and name that comes first in entries, through the table ReadDirectory made.
const ResourceEntry* FindFirst(const std::vector<ResourceEntry>& entries, const EntrySlots& slots,
                               const ResId& type, const ResId& name);

// One text per type, name and language that is equal for ids that match.
std::string EntryKey(const ResId& type, const ResId& name, std::uint16_t language);

} // namespace platform::resdir
