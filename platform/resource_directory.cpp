#include "resource_directory.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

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

std::uint64_t Get(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    }
    return value;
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

// Parses one block's entries into out (in block order); bounds every field by the block and the data
// by the bytes before the block.
bool ParseBlock(const std::string& block, std::uint64_t blockOffset, std::uint32_t& flags, BlockRef& previous,
                std::vector<JournalEntry>& out, std::string& error) {
    if (std::memcmp(block.data(), kBlockMagic, sizeof kBlockMagic) != 0) {
        return Fail(error, "resource block damaged");
    }
    flags = static_cast<std::uint32_t>(Get(block, 4, 4));
    const std::uint64_t count = Get(block, 8, 4);
    previous.offset = Get(block, 16, 8);
    previous.size = Get(block, 24, 8);
    if (count > (block.size() - kBlockHeaderSize) / kEntryFixedSize) {
        return Fail(error, "resource block entry count too large");
    }
    std::size_t at = kBlockHeaderSize;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (block.size() - at < kEntryFixedSize) {
            return Fail(error, "resource entry outside its block");
        }
        JournalEntry e;
        const auto op = static_cast<unsigned>(Get(block, at, 1));
        const auto typeIsText = static_cast<unsigned>(Get(block, at + 1, 1));
        const auto nameIsText = static_cast<unsigned>(Get(block, at + 2, 1));
        if ((op != 1 && op != 2) || typeIsText > 1 || nameIsText > 1) {
            return Fail(error, "resource entry damaged");
        }
        e.op = static_cast<Op>(op);
        e.language = static_cast<std::uint16_t>(Get(block, at + 4, 2));
        const auto typeValue = static_cast<std::uint32_t>(Get(block, at + 8, 4));
        const auto nameValue = static_cast<std::uint32_t>(Get(block, at + 12, 4));
        e.dataOffset = Get(block, at + 16, 8);
        e.dataSize = Get(block, at + 24, 8);
        at += kEntryFixedSize;
        const std::uint64_t textBytes =
            std::uint64_t{typeIsText ? typeValue : 0} + (nameIsText ? nameValue : 0);
        if (textBytes > block.size() - at) {
            return Fail(error, "resource name outside its block");
        }
        if (typeIsText) {
            e.type = ResId::Text(block.substr(at, typeValue));
            at += typeValue;
        } else {
            e.type = ResId::Number(typeValue);
        }
        if (nameIsText) {
            e.name = ResId::Text(block.substr(at, nameValue));
            at += nameValue;
        } else {
            e.name = ResId::Number(nameValue);
        }
        if (e.op == Op::Set &&
            (e.dataOffset < kHeadSize || !elf::InBounds(e.dataOffset, e.dataSize, blockOffset))) {
            return Fail(error, "resource data outside the resource section");
        }
        out.push_back(std::move(e));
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

std::string IdsKey(const ResId& type, const ResId& name) {
    std::string key;
    key.reserve(18 + type.text.size() + name.text.size());
    AppendKey(key, type);
    AppendKey(key, name);
    return key;
}

std::string EntryKey(const ResId& type, const ResId& name, std::uint16_t language) {
    std::string key = IdsKey(type, name);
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
                                                        std::uint64_t sectionSize, std::string& error) {
    const std::optional<BlockRef> newest = ReadTrailer(file, sectionOffset, sectionSize, error);
    if (!newest) {
        return std::nullopt;
    }
    std::vector<ResourceEntry> result; // newest first, reversed at the end
    std::unordered_set<std::string> decided;
    std::vector<JournalEntry> entries;
    std::string block;
    BlockRef current = *newest;
    // Each older block must end at or before the start of the newer one, so the walk ends.
    for (;;) {
        if (!file.readString(sectionOffset + current.offset, current.size, block)) {
            return Fail(error, "resource block cannot be read"), std::nullopt;
        }
        std::uint32_t flags = 0;
        BlockRef previous;
        if (!ParseBlock(block, current.offset, flags, previous, entries, error)) {
            return std::nullopt;
        }
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            if (!decided.insert(EntryKey(e->type, e->name, e->language)).second || e->op == Op::Delete) {
                continue;
            }
            result.push_back(
                ResourceEntry{e->type, e->name, e->language, sectionOffset + e->dataOffset, e->dataSize});
        }
        if ((flags & kBlockDropsOlder) != 0 || previous.offset == 0) {
            break;
        }
        if (previous.offset < kHeadSize || previous.size < kBlockHeaderSize ||
            !elf::InBounds(previous.offset, previous.size, current.offset)) {
            return Fail(error, "resource block chain damaged"), std::nullopt;
        }
        current = previous;
    }
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace platform::resdir
