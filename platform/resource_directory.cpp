#include "resource_directory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform::resdir {

namespace {

constexpr char kHeadMagic[8] = {'W', 'D', 'R', 'E', 'S', 'R', 'C', '1'};
constexpr char kBlockMagic[4] = {'W', 'D', 'R', 'B'};
constexpr char kTrailerMagic[4] = {'W', 'D', 'R', 'T'};
constexpr std::uint32_t kVersion = 1;

void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

inline std::uint64_t Get(const char* in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, in + at, static_cast<std::size_t>(bytes));
        return value;
    }
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::uint64_t Get(const std::string& in, std::size_t at, int bytes) {
    return Get(in.data(), at, bytes);
}

void PutId(std::string& out, const ResId& id) {
    Put(out, id.isNumber ? id.number : id.text.size(), 4);
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void AppendKey(std::string& key, const ResId& id) {
    if (id.isNumber) {
        key.push_back('N');
        Put(key, id.number, 4);
        return;
    }
    key.push_back('T');
    Put(key, id.text.size(), 4);
    for (char c : id.text) {
        key.push_back(UpperAscii(c));
    }
}

bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}

// A type or name as a block holds it: the text stays in the block's bytes.
struct IdView {
    bool isNumber = true;
    std::uint32_t number = 0;
    std::string_view text;
};

IdView ViewOf(const ResId& id) {
    return {id.isNumber, id.number, id.text};
}

void Assign(ResId& id, const IdView& view) {
    id.isNumber = view.isNumber;
    id.number = view.number;
    id.text.assign(view.text);
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Eight bytes with a-z turned into A-Z and every other byte, also those of 0x80 and above, kept.
inline std::uint64_t UpperAsciiWord(std::uint64_t x) {
    const std::uint64_t low7 = x & (kEveryByte * 0x7F);
    const std::uint64_t fromA = low7 + kEveryByte * (0x80 - 'a');
    const std::uint64_t pastZ = low7 + kEveryByte * (0x80 - 'z' - 1);
    const std::uint64_t lower = fromA & ~pastZ & ~x & (kEveryByte * 0x80);
    return x ^ (lower >> 2);
}

std::uint64_t Load(const char* at, std::size_t bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, bytes);
    return word;
}

// Up to eight bytes, the missing ones zero, read with fixed-size loads (overlapping where fewer than
// eight are there) rather than a copy of variable length.
std::uint64_t LoadWord(const char* at, std::size_t count) {
    if (count >= 8) {
        return Load(at, 8);
    }
    if (count >= 4) {
        return Load(at, 4) | (Load(at + count - 4, 4) << (8 * (count - 4)));
    }
    if (count == 0) {
        return 0;
    }
    const auto byte = [&](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    };
    return byte(0) | byte(count / 2) | byte(count - 1);
}

inline bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t at = 0; at < a.size(); at += 8) {
        const std::size_t count = a.size() - at;
        if (UpperAsciiWord(LoadWord(a.data() + at, count)) !=
            UpperAsciiWord(LoadWord(b.data() + at, count))) {
            return false;
        }
    }
    return true;
}

inline bool SameId(const IdView& a, const IdView& b) {
    return a.isNumber == b.isNumber &&
           (a.isNumber ? a.number == b.number : SameTextIgnoringAsciiCase(a.text, b.text));
}

inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15;
    return hash ^ (hash >> 29);
}

inline std::uint64_t MixId(std::uint64_t hash, const IdView& id) {
    if (id.isNumber) {
        return Mix(hash, std::uint64_t{id.number} << 1);
    }
    hash = Mix(hash, (std::uint64_t{id.text.size()} << 1) | 1);
    for (std::size_t at = 0; at < id.text.size(); at += 8) {
        hash = Mix(hash, UpperAsciiWord(LoadWord(id.text.data() + at, id.text.size() - at)));
    }
    return hash;
}

// Equal for ids that match, whatever the letter case of their texts; the language is left out so that
// one probe finds every language of a type and name.
inline std::uint32_t HashIds(const IdView& type, const IdView& name) {
    std::uint64_t hash = MixId(MixId(0x243F6A8885A308D3, type), name);
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCD;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
}

std::uint32_t HashOf(const ResourceEntry& e) {
    return HashIds(ViewOf(e.type), ViewOf(e.name));
}

// At most half the slots are taken, so a probe meets an empty slot soon.
std::size_t SlotsFor(std::uint64_t entries) {
    std::size_t slots = 16;
    while (slots / 2 < entries) {
        slots *= 2;
    }
    return slots;
}

constexpr std::uint64_t Slot(std::uint32_t hash, std::uint32_t index) {
    return (std::uint64_t{hash} << 32) | (std::uint64_t{index} + 1);
}

std::uint32_t SlotHash(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot >> 32);
}

std::uint32_t SlotIndex(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot) - 1;
}

// The first empty slot on the probe from hash.
std::size_t FreeSlot(const EntrySlots& slots, std::uint32_t hash) {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hash & mask;
    while (slots[at] != 0) {
        at = (at + 1) & mask;
    }
    return at;
}

// Puts every entry back at a new size; the hash kept in each slot saves hashing the names again.
void Resize(EntrySlots& slots, std::size_t size) {
    EntrySlots old(size, 0);
    old.swap(slots);
    for (const std::uint64_t slot : old) {
        if (slot != 0) {
            slots[FreeSlot(slots, SlotHash(slot))] = slot;
        }
    }
}

// What a slot stands for during the walk: below the first mark an entry given out, then a delete
// (it hides older entries but gives no resource), then an entry of the block being read.
constexpr std::uint32_t kDeleteMark = std::uint32_t{1} << 30;
constexpr std::uint32_t kInBlockMark = std::uint32_t{1} << 31;
constexpr std::uint64_t kMostEntries = kDeleteMark - 2;
// How many entries ahead the walk asks for their slots.
constexpr std::size_t kLookAhead = 16;

struct BlockHeader {
    std::uint32_t flags = 0;
    std::uint64_t count = 0;
    BlockRef previous;
};

BlockHeader DecodeBlockHeader(const char* block) {
    return {static_cast<std::uint32_t>(Get(block, 4, 4)),
            Get(block, 8, 4),
            {Get(block, 16, 8), Get(block, 24, 8)}};
}

bool PreviousInChain(const BlockRef& previous, const BlockRef& current) {
    return previous.offset >= kHeadSize && previous.size >= kBlockHeaderSize &&
           elf::InBounds(previous.offset, previous.size, current.offset);
}

// One entry's fields; its texts are views into the block.
struct EntryView {
    Op op = Op::Set;
    IdView type;
    IdView name;
    std::uint16_t language = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
};

// Decodes the entry at `at`, which ParseBlock has checked.
inline EntryView DecodeEntry(const char* block, std::size_t at) {
    EntryView e;
    e.op = static_cast<Op>(Get(block, at, 1));
    e.language = static_cast<std::uint16_t>(Get(block, at + 4, 2));
    const auto typeValue = static_cast<std::uint32_t>(Get(block, at + 8, 4));
    const auto nameValue = static_cast<std::uint32_t>(Get(block, at + 12, 4));
    e.dataOffset = Get(block, at + 16, 8);
    e.dataSize = Get(block, at + 24, 8);
    const char* text = block + at + kEntryFixedSize;
    if (Get(block, at + 1, 1) != 0) {
        e.type = {false, 0, std::string_view(text, typeValue)};
        text += typeValue;
    } else {
        e.type = {true, typeValue, {}};
    }
    if (Get(block, at + 2, 1) != 0) {
        e.name = {false, 0, std::string_view(text, nameValue)};
    } else {
        e.name = {true, nameValue, {}};
    }
    return e;
}

// Checks one block's header and entries and gives where each entry starts (in block order); bounds every
// field by the block and the data by the bytes before the block.
bool ParseBlock(const char* block, std::size_t size, std::uint64_t blockOffset, BlockHeader& header,
                std::vector<std::size_t>& starts, std::string& error) {
    if (std::memcmp(block, kBlockMagic, sizeof kBlockMagic) != 0) {
        return Fail(error, "resource block damaged");
    }
    header = DecodeBlockHeader(block);
    if (header.count > (size - kBlockHeaderSize) / kEntryFixedSize) {
        return Fail(error, "resource block entry count too large");
    }
    std::size_t at = kBlockHeaderSize;
    starts.clear();
    starts.reserve(static_cast<std::size_t>(header.count));
    for (std::uint64_t i = 0; i < header.count; ++i) {
        if (size - at < kEntryFixedSize) {
            return Fail(error, "resource entry outside its block");
        }
        const auto op = static_cast<unsigned>(Get(block, at, 1));
        const auto typeIsText = static_cast<unsigned>(Get(block, at + 1, 1));
        const auto nameIsText = static_cast<unsigned>(Get(block, at + 2, 1));
        if ((op != 1 && op != 2) || typeIsText > 1 || nameIsText > 1) {
            return Fail(error, "resource entry damaged");
        }
        const std::uint64_t typeValue = Get(block, at + 8, 4);
        const std::uint64_t nameValue = Get(block, at + 12, 4);
        const std::uint64_t dataOffset = Get(block, at + 16, 8);
        const std::uint64_t dataSize = Get(block, at + 24, 8);
        const std::size_t start = at;
        at += kEntryFixedSize;
        const std::uint64_t textBytes = (typeIsText ? typeValue : 0) + (nameIsText ? nameValue : 0);
        if (textBytes > size - at) {
            return Fail(error, "resource name outside its block");
        }
        at += static_cast<std::size_t>(textBytes);
        if (op == static_cast<unsigned>(Op::Set) &&
            (dataOffset < kHeadSize || !elf::InBounds(dataOffset, dataSize, blockOffset))) {
            return Fail(error, "resource data outside the resource section");
        }
        starts.push_back(start);
    }
    return true;
}

} // namespace

std::string EncodeHead() {
    std::string out(kHeadMagic, sizeof kHeadMagic);
    Put(out, kVersion, 4);
    Put(out, 0, 4);
    return out;
}

std::string EncodeBlock(std::uint32_t flags, BlockRef previous, const std::vector<JournalEntry>& entries) {
    std::string out(kBlockMagic, sizeof kBlockMagic);
    Put(out, flags, 4);
    Put(out, entries.size(), 4);
    Put(out, 0, 4);
    Put(out, previous.offset, 8);
    Put(out, previous.size, 8);
    for (const JournalEntry& e : entries) {
        Put(out, static_cast<std::uint8_t>(e.op), 1);
        Put(out, e.type.isNumber ? 0 : 1, 1);
        Put(out, e.name.isNumber ? 0 : 1, 1);
        Put(out, 0, 1);
        Put(out, e.language, 2);
        Put(out, 0, 2);
        PutId(out, e.type);
        PutId(out, e.name);
        Put(out, e.dataOffset, 8);
        Put(out, e.dataSize, 8);
        if (!e.type.isNumber) {
            out += e.type.text;
        }
        if (!e.name.isNumber) {
            out += e.name.text;
        }
    }
    return out;
}

std::string EncodeTrailer(BlockRef newest) {
    std::string out(kTrailerMagic, sizeof kTrailerMagic);
    Put(out, 0, 4);
    Put(out, newest.offset, 8);
    Put(out, newest.size, 8);
    return out;
}

std::string EntryKey(const ResId& type, const ResId& name, std::uint16_t language) {
    std::string key;
    key.reserve(20 + type.text.size() + name.text.size());
    AppendKey(key, type);
    AppendKey(key, name);
    Put(key, language, 2);
    return key;
}

std::optional<BlockRef> ReadTrailer(const elf::ByteSource& file, std::uint64_t sectionOffset,
                                    std::uint64_t sectionSize, std::string& error) {
    if (!elf::InBounds(sectionOffset, sectionSize, file.size())) {
        return Fail(error, "resource section outside the file"), std::nullopt;
    }
    if (sectionSize < kHeadSize + kTrailerSize + kFillerSize) {
        return Fail(error, "resource section too small"), std::nullopt;
    }
    std::string head;
    std::string trailer;
    const std::uint64_t trailerAt = sectionSize - kFillerSize - kTrailerSize;
    if (!file.readString(sectionOffset, kHeadSize, head) ||
        !file.readString(sectionOffset + trailerAt, kTrailerSize, trailer)) {
        return Fail(error, "resource section cannot be read"), std::nullopt;
    }
    if (std::memcmp(head.data(), kHeadMagic, sizeof kHeadMagic) != 0 || Get(head, 8, 4) != kVersion) {
        return Fail(error, "resource section head damaged"), std::nullopt;
    }
    if (std::memcmp(trailer.data(), kTrailerMagic, sizeof kTrailerMagic) != 0) {
        return Fail(error, "resource section trailer damaged"), std::nullopt;
    }
    BlockRef newest{Get(trailer, 8, 8), Get(trailer, 16, 8)};
    if (newest.offset < kHeadSize || newest.size < kBlockHeaderSize ||
        !elf::InBounds(newest.offset, newest.size, trailerAt)) {
        return Fail(error, "resource block outside the resource section"), std::nullopt;
    }
    return newest;
}

std::optional<std::vector<ResourceEntry>> ReadDirectory(const elf::ByteSource& file,
                                                        std::uint64_t sectionOffset,
                                                        std::uint64_t sectionSize, std::string& error,
                                                        EntrySlots* slotsOut) {
    const std::optional<BlockRef> newest = ReadTrailer(file, sectionOffset, sectionSize, error);
    if (!newest) {
        return std::nullopt;
    }
    std::vector<ResourceEntry> result;  // each block's entries in block order, the newest block first
    std::vector<std::size_t> blockEnds; // where each block's entries end in result
    std::vector<ResourceEntry> deletes; // decided by a delete: only the ids count
    EntrySlots ownSlots;
    EntrySlots& slots = slotsOut != nullptr ? *slotsOut : ownSlots;
    slots.clear();
    std::size_t taken = 0; // slots in use

    std::vector<std::size_t> starts;
    std::vector<std::uint32_t> hashes;
    std::vector<std::uint32_t> placed; // per entry of the block: its slot + 1, or 0 when an entry decided it
    std::unique_ptr<char[]> block;
    std::size_t blockRoom = 0;
    BlockRef current = *newest;
    // Each older block must end at or before the start of the newer one, so the walk ends.
    for (;;) {
        const std::uint64_t at = sectionOffset + current.offset;
        if (!elf::InBounds(at, current.size, file.size())) {
            return Fail(error, "resource block cannot be read"), std::nullopt;
        }
        const auto size = static_cast<std::size_t>(current.size);
        if (size > blockRoom) {
            block = std::make_unique_for_overwrite<char[]>(size);
            blockRoom = size;
        }
        if (!file.read(at, block.get(), size)) {
            return Fail(error, "resource block cannot be read"), std::nullopt;
        }
        BlockHeader header;
        if (!ParseBlock(block.get(), size, current.offset, header, starts, error)) {
            return std::nullopt;
        }
        // Room for every entry of the block at once, sized by entries already checked to be there.
        const std::size_t incoming = starts.size();
        if (incoming > kMostEntries - taken) {
            return Fail(error, "resource section holds too many entries"), std::nullopt;
        }
        if (taken + incoming > slots.size() / 2) {
            Resize(slots, SlotsFor(taken + incoming));
        }
        // Many small blocks grow the entries step by step; each step to a large size is fresh memory that
        // faults a page at a time, so the steps are few and large.
        if (result.capacity() - result.size() < incoming) {
            result.reserve(std::max(result.size() + incoming, 4 * result.capacity()));
        }
        hashes.resize(incoming);
        for (std::size_t i = 0; i < incoming; ++i) {
            const EntryView e = DecodeEntry(block.get(), starts[i]);
            hashes[i] = HashIds(e.type, e.name);
        }

        // Decide the block's entries, later ones first; the winners still point into the block.
        const std::size_t mask = slots.size() - 1;
        placed.assign(incoming, 0);
        for (std::size_t i = incoming; i-- > 0;) {
            // The slots lie all over a table that may not fit the cache: ask for them ahead.
            if (i >= kLookAhead) {
                __builtin_prefetch(&slots[hashes[i - kLookAhead] & mask]);
            }
            const EntryView e = DecodeEntry(block.get(), starts[i]);
            const std::uint32_t hash = hashes[i];
            std::size_t probe = hash & mask;
            bool decided = false;
            for (; slots[probe] != 0 && !decided; probe = (probe + 1) & mask) {
                if (SlotHash(slots[probe]) != hash) {
                    continue;
                }
                const std::uint32_t index = SlotIndex(slots[probe]);
                if (index >= kInBlockMark) {
                    const EntryView later = DecodeEntry(block.get(), starts[index - kInBlockMark]);
                    decided = later.language == e.language && SameId(later.type, e.type) &&
                              SameId(later.name, e.name);
                } else {
                    const ResourceEntry& seen =
                        index >= kDeleteMark ? deletes[index - kDeleteMark] : result[index];
                    decided = seen.language == e.language && SameId(ViewOf(seen.type), e.type) &&
                              SameId(ViewOf(seen.name), e.name);
                }
            }
            if (!decided) {
                ++taken;
                slots[probe] = Slot(hash, kInBlockMark + static_cast<std::uint32_t>(i));
                placed[i] = static_cast<std::uint32_t>(probe) + 1;
            }
        }
        // Then give the winners out in block order, each made once in its place.
        for (std::size_t i = 0; i < incoming; ++i) {
            if (placed[i] == 0) {
                continue;
            }
            const EntryView e = DecodeEntry(block.get(), starts[i]);
            std::vector<ResourceEntry>& into = e.op == Op::Set ? result : deletes;
            const auto index = static_cast<std::uint32_t>(into.size()) + (e.op == Op::Set ? 0 : kDeleteMark);
            ResourceEntry& entry = into.emplace_back();
            Assign(entry.type, e.type);
            Assign(entry.name, e.name);
            entry.language = e.language;
            if (e.op == Op::Set) {
                entry.offset = sectionOffset + e.dataOffset;
                entry.size = e.dataSize;
            }
            slots[placed[i] - 1] = Slot(hashes[i], index);
        }
        blockEnds.push_back(result.size());

        if ((header.flags & kBlockDropsOlder) != 0 || header.previous.offset == 0) {
            break;
        }
        if (!PreviousInChain(header.previous, current)) {
            return Fail(error, "resource block chain damaged"), std::nullopt;
        }
        current = header.previous;
    }

    const std::size_t n = result.size();
    // A table kept from the walk must follow the entries when the blocks are put oldest first; with
    // deletes in it, or much too large, it is made anew over the entries instead.
    const bool keepSlots = slotsOut != nullptr && deletes.empty() && slots.size() <= 4 * SlotsFor(n);
    if (blockEnds.size() > 1) {
        // Oldest block first, each in block order: turn the whole over, then each block back, in place.
        std::reverse(result.begin(), result.end());
        for (std::size_t b = blockEnds.size(), at = 0; b-- > 0;) {
            const std::size_t count = blockEnds[b] - (b == 0 ? 0 : blockEnds[b - 1]);
            std::reverse(result.begin() + static_cast<std::ptrdiff_t>(at),
                         result.begin() + static_cast<std::ptrdiff_t>(at + count));
            at += count;
        }
        if (keepSlots) {
            // An entry at p of a block that took [start, end) stands at n - end - start + p now.
            for (std::uint64_t& slot : slots) {
                if (slot == 0) {
                    continue;
                }
                const std::size_t p = SlotIndex(slot);
                const auto end = std::upper_bound(blockEnds.begin(), blockEnds.end(), p);
                const std::size_t start = end == blockEnds.begin() ? 0 : *(end - 1);
                slot = Slot(SlotHash(slot), static_cast<std::uint32_t>(n - *end - start + p));
            }
        }
    }
    if (slotsOut != nullptr && !keepSlots) {
        slots.assign(SlotsFor(n), 0);
        const std::size_t mask = slots.size() - 1;
        hashes.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            hashes[i] = HashOf(result[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kLookAhead < n) {
                __builtin_prefetch(&slots[hashes[i + kLookAhead] & mask]);
            }
            slots[FreeSlot(slots, hashes[i])] = Slot(hashes[i], static_cast<std::uint32_t>(i));
        }
    }
    return result;
}

const ResourceEntry* FindFirst(const std::vector<ResourceEntry>& entries, const EntrySlots& slots,
                               const ResId& type, const ResId& name) {
    if (slots.empty()) {
        return nullptr;
    }
    const IdView typeView = ViewOf(type);
    const IdView nameView = ViewOf(name);
    const std::uint32_t hash = HashIds(typeView, nameView);
    const std::size_t mask = slots.size() - 1;
    // Other languages of the same ids lie further on the probe, in no particular order.
    const ResourceEntry* first = nullptr;
    for (std::size_t at = hash & mask; slots[at] != 0; at = (at + 1) & mask) {
        if (SlotHash(slots[at]) != hash) {
            continue;
        }
        const ResourceEntry* e = &entries[SlotIndex(slots[at])];
        if ((first == nullptr || e < first) && SameId(ViewOf(e->type), typeView) &&
            SameId(ViewOf(e->name), nameView)) {
            first = e;
        }
    }
    return first;
}

} // namespace platform::resdir
