/*
 * Writes and reads resources kept in one section of an ELF program. A ResourceUpdate handle from
 * BeginUpdateResource first checks that the existing section reads cleanly. On the first update it
 * makes sure the section is last in the file, adding it or copying it there, so each resource's
 * bytes are simply appended past end_. Updates collect in pending_, keyed by type, name and
 * language. Commit appends one encoded block and trailer, rewrites the section entry and, if
 * needed, the ELF header, then reads the file back; saved bytes and truncation let discard restore
 * the file.
 */
#include "exe_resources.h"

#include "elf_image.h"
#include "resource_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace platform {

namespace {

// Folds only a–z to upper case, so "Icon" and "ICON" match, while any byte outside ASCII must be
// equal as it is; strings of different lengths never match.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Writes at an explicit offset with pwrite, so the descriptor's own file offset is never used. It
// loops over short writes and retries EINTR, moving the offset along with the source pointer; on
// failure errno holds the reason that callers turn into text.
bool WriteAll(int fd, const void* data, std::uint64_t size, std::uint64_t offset) {
    const auto* src = static_cast<const char*>(data);
    while (size > 0) {
        // Caps each call at 1 GiB so that a 64-bit size is never passed whole to one pwrite.
        const std::size_t chunk = size > (1u << 30) ? (1u << 30) : static_cast<std::size_t>(size);
        const ssize_t put = ::pwrite(fd, src, chunk, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put == 0) {
            errno = ENOSPC; // a regular file takes no bytes only when there is no room
        }
        if (put <= 0) {
            return false;
        }
        src += put;
        size -= static_cast<std::uint64_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes, std::uint64_t offset) {
    return WriteAll(fd, bytes.data(), bytes.size(), offset);
}

// Rounds up to a multiple of alignment: AlignUp(13, 8) = 20 / 8 * 8 = 16. The alignment must not
// be zero.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Opens a file and refuses anything but a regular file, returning -1. errno is 0 for a file of the
// wrong kind and holds the system's error otherwise, which BeginUpdateResource uses to pick its
// message. On success size gets the file's length and the caller owns the descriptor.
int OpenRegular(const std::string& path, int flags, std::uint64_t& size) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a peer before fstat can refuse it.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = 0; // no system error: the file is of the wrong kind
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

} // namespace

// A number never matches a text, even when the text spells that number.
bool ResId::matches(const ResId& other) const {
    if (isNumber != other.isNumber) {
        return false;
    }
    return isNumber ? number == other.number : EqualIgnoringAsciiCase(text, other.text);
}

// An update in progress on one open file. Begin returns it only after readExisting succeeds.
// Update calls then append data at end_, and EndUpdateResource calls commit, discard, or discard
// after a failed commit, and then deletes it. Once fail sets failed_, every later call returns
// false.
class ResourceUpdate {
public:
    // Takes ownership of fd, which the destructor closes. end_ starts at the original file size,
    // so the first append lands right after the existing bytes.
    ResourceUpdate(int fd, elf::Image image, bool deleteExisting)
        : fd_(fd), image_(std::move(image)), deleteExisting_(deleteExisting), originalSize_(image_.fileSize),
          end_(image_.fileSize) {}
    ~ResourceUpdate() { ::close(fd_); }
    ResourceUpdate(const ResourceUpdate&) = delete;
    ResourceUpdate& operator=(const ResourceUpdate&) = delete;

    // The whole section must read as the reader reads it: an update on top of blocks the reader refuses
    // would give a file that finds nothing.
    bool readExisting(std::string& error) {
        // A program without a resource section has nothing to check, and previous_ stays empty.
        if (!image_.resourceSection) {
            return true;
        }
        const GElf_Shdr& s = image_.sections[*image_.resourceSection];
        const elf::FileSource source(fd_, image_.fileSize);
        if (!resdir::ReadDirectory(source, s.sh_offset, s.sh_size, error)) {
            return false;
        }
        // The trailer gives the newest block, which commit hands to EncodeBlock together with the
        // new entries.
        const auto newest = resdir::ReadTrailer(source, s.sh_offset, s.sh_size, error);
        if (!newest) {
            return false;
        }
        previous_ = *newest;
        return true;
    }

    const std::string& error() const { return error_; }

    bool update(const ResId& type, const ResId& name, std::uint16_t language, const void* data,
                std::uint64_t size) {
        if (failed_) {
            return false;
        }
        // Null data with a nonzero size is neither a delete nor a set. It is refused without
        // setting failed_, so the handle stays usable.
        if (data == nullptr && size != 0) {
            error_ = "no data for a resource of that size";
            return false;
        }
        if (!prepare()) {
            return false;
        }
        // Null data with size 0 becomes a delete. Every other call becomes a set, whose dataOffset
        // is filled in once its bytes are written.
        resdir::JournalEntry entry{
            data == nullptr ? resdir::Op::Delete : resdir::Op::Set, type, name, language, 0, size};
        if (entry.op == resdir::Op::Set) {
            if (!fitsClass(end_, size) || !append(data, size)) {
                return false;
            }
            // After append, end_ is just past the data, so the data's offset inside the section is
            // end_ - size - sectionOffset_. For example, sectionOffset_ 4096 and end_ 5000 after
            // 100 bytes give 804.
            entry.dataOffset = end_ - size - sectionOffset_;
        }
        addPending(std::move(entry));
        return true;
    }

    bool updateStreamed(const ResId& type, const ResId& name, std::uint16_t language,
                        const std::function<bool(const ResourceSink&)>& produce) {
        if (failed_ || !prepare()) {
            return false;
        }
        const std::uint64_t start = end_;
        // Each piece is checked against the class limit and appended at once, so the resource
        // starts at start and its size is how far end_ moved.
        const ResourceSink sink = [&](const void* data, std::size_t size) {
            return fitsClass(end_, size) && append(data, size);
        };
        if (!produce(sink)) {
            // When the sink failed, fail has already recorded the real reason; only a producer
            // that gave up on its own gets this generic one. Bytes already appended stay past the
            // old end until discard truncates them.
            return failed_ ? false : fail("the resource's bytes could not be made");
        }
        return record(type, name, language, start, end_ - start);
    }

    bool updateFromFile(const ResId& type, const ResId& name, std::uint16_t language, int from,
                        std::uint64_t size) {
        // The limit is checked for the requested size, although the file may yield fewer bytes.
        if (failed_ || !prepare() || !fitsClass(end_, size)) {
            return false;
        }
        const std::uint64_t start = end_;
        std::uint64_t written = 0;
        if (!copyFrom(from, size, written)) {
            return fail(std::strerror(errno));
        }
        // copyFrom writes at end_ + written without moving end_, so end_ advances here by what was
        // actually copied.
        end_ += written;
        return record(type, name, language, start, written);
    }

    bool commit() {
        if (failed_) {
            return false;
        }
        // With no pending entries and no request to drop existing resources, the file stays
        // untouched. With deleteExisting_ but no section, there is nothing to drop either.
        if (pending_.empty() && !(deleteExisting_ && image_.resourceSection)) {
            return true; // nothing changes
        }
        if (!prepare()) {
            return false;
        }
        // The block's offset is relative to the section start and is taken before the block is
        // appended.
        const std::uint64_t blockOffset = end_ - sectionOffset_;
        // kBlockDropsOlder is set when Begin asked to drop existing resources. previous_ is the
        // newest block that readExisting found, or empty for a new section.
        const std::string block =
            resdir::EncodeBlock(deleteExisting_ ? resdir::kBlockDropsOlder : 0, previous_, pending_);
        // Block and trailer go out in one append, so the trailer directly follows the block it
        // names.
        std::string tail = block + resdir::EncodeTrailer({blockOffset, block.size()});
        tail.push_back('\0'); // filler: whatever is written over the last byte later damages nothing
        if (!fitsClass(end_, tail.size()) || !append(tail.data(), tail.size())) {
            return false;
        }

        // Only now are bytes before the original end touched: the section entry and the ELF header.
        section_.sh_size = end_ - sectionOffset_;
        // e_shoff comes from image_.header, which addSection may have pointed at the newly
        // appended table. The write then lies past originalSize, and nothing is saved for undo.
        const std::uint64_t entryAt = image_.header.e_shoff + sectionIndex_ * image_.sectionEntrySize();
        if (!overwrite(elf::EncodeSection(image_.is64, section_), entryAt)) {
            return false;
        }
        // The header is rewritten only when addSection changed it; a moved section changes only
        // its table entry.
        if (headerChanged_ && !overwrite(elf::EncodeHeader(image_.is64, image_.header), 0)) {
            return false;
        }
        return readsBack();
    }

    void discard() {
        // Restores saved bytes newest first, so where two saves overlap, the older original bytes
        // are written last. Write errors are ignored because discard cannot report them.
        for (auto undo = overwritten_.rbegin(); undo != overwritten_.rend(); ++undo) {
            (void)WriteAll(fd_, undo->second, undo->first);
        }
        // Truncating to originalSize removes everything appended; the call is skipped when the
        // size already matches.
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != originalSize_) {
            (void)::ftruncate(fd_, static_cast<off_t>(originalSize_));
        }
    }

private:
    // Makes the resource section the last thing in the file, so that each update only appends.
    bool prepare() {
        // prepared_ is set before the work so that a failing prepare is not retried; fail has set
        // failed_, which stops later calls.
        if (prepared_) {
            return true;
        }
        prepared_ = true;
        if (!image_.resourceSection) {
            return addSection() || fail("the program's sections cannot take a resource section");
        }
        sectionIndex_ = *image_.resourceSection;
        section_ = image_.sections[sectionIndex_];
        // A section at or past the end of all other structures is already last. Commit sets its
        // size to end_ - sectionOffset_, so it grows to cover any trailing bytes and the new data.
        if (section_.sh_offset >= image_.endOfOtherStructures()) {
            // Bytes after the section (a settings package) become unused space inside it.
            sectionOffset_ = section_.sh_offset;
            return true;
        }
        return moveSectionToEnd() || fail("the resource section cannot be moved to the end of the file");
    }

    // Appends a new name table, a new section table holding our entry, and the resource head after
    // the original end, then points the ELF header at them. The old table and names stay in place,
    // no longer referenced.
    bool addSection() {
        const bool hadTable = !image_.sections.empty();
        // A table whose string table index is 0 has no names section to extend.
        if (hadTable && image_.stringTableIndex == 0) {
            return false; // no section names to add ours to
        }
        std::vector<GElf_Shdr> sections = image_.sections;
        std::string names = image_.sectionNames;
        std::uint64_t namesIndex = image_.stringTableIndex;
        // Without a table, it makes a null entry 0 and a string table entry 1, whose name offset 1
        // points just past the leading zero of the names.
        if (!hadTable) {
            sections.assign(2, GElf_Shdr{});
            names.assign("\0.shstrtab\0", 11);
            sections[1].sh_name = 1;
            sections[1].sh_type = SHT_STRTAB;
            sections[1].sh_addralign = 1;
            namesIndex = 1;
        }
        GElf_Shdr ours{};
        // Our name starts at the current end of the names, for example at 11 in a fresh table, and
        // is followed by its terminating zero.
        ours.sh_name = static_cast<Elf64_Word>(names.size());
        ours.sh_type = SHT_PROGBITS;
        ours.sh_addralign = 1;
        names.append(elf::kResourceSectionName);
        names.push_back('\0');

        const std::uint64_t alignment = image_.is64 ? 8 : 4;
        // The names go first, aligned, then the table, aligned, then the section data right after
        // the table. For example, in a 64-bit file with end_ 1000 and 18 bytes of fresh names:
        // namesAt is 1000, tableAt is 1024, and with three entries the data starts at 1024 plus
        // three entry sizes.
        const std::uint64_t namesAt = AlignUp(end_, alignment);
        const std::uint64_t tableAt = AlignUp(namesAt + names.size(), alignment);
        sections.push_back(ours);
        const std::uint64_t count = sections.size();
        const std::uint64_t sectionAt = tableAt + count * image_.sectionEntrySize();
        sections[namesIndex].sh_offset = namesAt;
        sections[namesIndex].sh_size = names.size();
        sections.back().sh_offset = sectionAt;

        GElf_Ehdr& h = image_.header;
        // Under ELF extended numbering, when the count is at least SHN_LORESERVE or the file
        // already used extended numbering, e_shnum is 0 and entry 0's sh_size holds the count.
        if (count >= SHN_LORESERVE || (hadTable && h.e_shnum == 0)) {
            h.e_shnum = 0;
            sections[0].sh_size = count;
        } else {
            h.e_shnum = static_cast<Elf64_Half>(count);
        }
        // An existing table keeps its e_shstrndx, since namesIndex is unchanged.
        if (!hadTable) {
            h.e_shstrndx = static_cast<Elf64_Half>(namesIndex);
        }
        h.e_shoff = tableAt;
        h.e_shentsize = static_cast<Elf64_Half>(image_.sectionEntrySize());
        headerChanged_ = true;

        // Zero bytes fill the alignment gaps after end_ and after the names.
        std::string bytes(namesAt - end_, '\0');
        bytes += names;
        bytes.resize(tableAt - end_, '\0');
        for (const GElf_Shdr& s : sections) {
            const std::string entry = elf::EncodeSection(image_.is64, s);
            // An empty encoding fails the whole new section, and nothing is appended.
            if (entry.empty()) {
                return false;
            }
            bytes += entry;
        }
        bytes += resdir::EncodeHead();
        if (!fitsClass(end_, bytes.size()) || !append(bytes.data(), bytes.size())) {
            return false;
        }
        // previous_ is cleared because a new section has no earlier block.
        sectionIndex_ = count - 1;
        section_ = sections.back();
        sectionOffset_ = sectionAt;
        previous_ = {};
        return true;
    }

    // Something else lies after the section: copy it to the end, where it can grow.
    bool moveSectionToEnd() {
        // Copies the section's bytes to the 8-aligned end in 1 MiB pieces. The old copy stays
        // where it was, and only section_ in memory gets the new offset until commit writes the
        // entry.
        const std::uint64_t from = section_.sh_offset;
        const std::uint64_t size = section_.sh_size;
        const std::uint64_t to = AlignUp(end_, 8);
        if (!fitsClass(to, size)) {
            return false;
        }
        const std::string padding(to - end_, '\0');
        if (!append(padding.data(), padding.size())) {
            return false;
        }
        std::string chunk;
        // Reads are bounded by the original file size, inside which the old section lies.
        const elf::FileSource source(fd_, image_.fileSize);
        for (std::uint64_t done = 0; done < size;) {
            const std::uint64_t n = std::min<std::uint64_t>(size - done, 1u << 20);
            if (!source.readString(from + done, n, chunk)) {
                return fail("the resource section cannot be read");
            }
            if (!append(chunk.data(), chunk.size())) {
                return false;
            }
            done += n;
        }
        sectionOffset_ = to;
        section_.sh_offset = to;
        return true;
    }

    // A later update of the same resource replaces the earlier one in place.
    void addPending(resdir::JournalEntry entry) {
        // A repeated key keeps its first position in pending_, so set A, set B, then set A again
        // gives [A', B]. A later delete likewise replaces an earlier set.
        const std::string key = resdir::EntryKey(entry.type, entry.name, entry.language);
        const auto [slot, added] = pendingIndex_.try_emplace(key, pending_.size());
        if (added) {
            pending_.push_back(std::move(entry));
        } else {
            pending_[slot->second] = std::move(entry);
        }
    }

    bool record(const ResId& type, const ResId& name, std::uint16_t language, std::uint64_t start,
                std::uint64_t size) {
        // start is a file offset, and the journal stores it relative to the section.
        resdir::JournalEntry entry{resdir::Op::Set, type, name, language, start - sectionOffset_, size};
        addPending(std::move(entry));
        return true;
    }

    // Copies up to `size` bytes from the start of `from` to the end of the file, inside the kernel when
    // it can; otherwise through one buffer kept for the whole update.
    bool copyFrom(int from, std::uint64_t size, std::uint64_t& written) {
        // Explicit offsets leave the source's file offset as it was. Reading starts at byte 0 of
        // the source, and writing starts at end_ + written.
        off_t in = 0;
        off_t out = static_cast<off_t>(end_);
        while (kernelCopy_ && written < size) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - written, 1u << 30));
            const ssize_t copied = ::copy_file_range(from, &in, fd_, &out, chunk, 0);
            if (copied > 0) {
                written += static_cast<std::uint64_t>(copied);
                continue;
            }
            if (copied == 0) {
                return true; // the file is shorter now than it was
            }
            if (errno == EINTR) {
                continue;
            }
            // Only these errors mean the kernel cannot copy between these files. Any other error
            // ends the copy, with errno set for the caller.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                return false;
            }
            kernelCopy_ = false; // this call copied nothing; go on with plain reads from where it stood
        }
        // The 1 MiB buffer is allocated on first need and reused by later copies.
        if (written < size && copyBuffer_.empty()) {
            copyBuffer_.resize(1u << 20);
        }
        while (written < size) {
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(size - written, copyBuffer_.size()));
            // Reading at written means that, after a partial kernel copy, this loop resumes where
            // the kernel stopped.
            const ssize_t got = ::pread(from, copyBuffer_.data(), chunk, static_cast<off_t>(written));
            // The source ended before size bytes; the shorter copy is kept, and its length goes
            // back in written.
            if (got == 0) {
                return true;
            }
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if (!WriteAll(fd_, copyBuffer_.data(), static_cast<std::uint64_t>(got), end_ + written)) {
                return false;
            }
            written += static_cast<std::uint64_t>(got);
        }
        return true;
    }

    // A 32-bit ELF file holds offsets and sizes of 32 bits only.
    bool fitsClass(std::uint64_t offset, std::uint64_t size) {
        // For a 32-bit file, offset 0xFFFFFFF0 with size 0x20 fails, because 0x20 exceeds
        // UINT32_MAX - offset = 0xF. The test never forms the overflowing sum.
        const std::uint64_t limit = image_.is64 ? UINT64_MAX : UINT32_MAX;
        return (offset <= limit && size <= limit - offset) ||
               fail("the file would grow past what a 32-bit program can hold");
    }

    // Writes at the end of the file and moves the end past the bytes.
    bool append(const void* data, std::uint64_t size) {
        // end_ moves only after the whole write succeeds; a partial write leaves a failed handle,
        // whose bytes discard truncates.
        if (!WriteAll(fd_, data, size, end_)) {
            return fail(std::strerror(errno));
        }
        end_ += size;
        return true;
    }

    // Writes over bytes that were there before Begin, keeping them so that a failed commit can put
    // them back.
    bool overwrite(const std::string& bytes, std::uint64_t at) {
        // An empty string is how the encoders report a structure they cannot write.
        if (bytes.empty()) {
            return fail("an ELF structure cannot be encoded");
        }
        // Only bytes below originalSize are saved, and for a write that straddles the old end,
        // only the part below it. Bytes past the old end go away with discard's truncation.
        if (at < originalSize_) {
            std::string before;
            const std::uint64_t kept = std::min<std::uint64_t>(bytes.size(), originalSize_ - at);
            if (!elf::FileSource(fd_, originalSize_).readString(at, kept, before)) {
                return fail("the file cannot be read");
            }
            overwritten_.emplace_back(at, std::move(before));
        }
        return WriteAll(fd_, bytes, at) || fail(std::strerror(errno));
    }

    // The committed file as the reader sees it: readable, with every stored resource at its place and
    // no deleted one.
    bool readsBack() {
        std::string why;
        // Reads only up to end_ and uses the same ReadImage and ReadDirectory as the reader.
        const elf::FileSource source(fd_, end_);
        const std::optional<elf::Image> image = elf::ReadImage(source, why);
        if (!image || !image->resourceSection) {
            return fail("the updated file would not read back: " + (image ? "no resource section" : why));
        }
        const GElf_Shdr& s = image->sections[*image->resourceSection];
        const auto entries = resdir::ReadDirectory(source, s.sh_offset, s.sh_size, why);
        if (!entries) {
            return fail("the updated file would not read back: " + why);
        }
        std::unordered_map<std::string, const ResourceEntry*> found;
        for (const ResourceEntry& e : *entries) {
            found.emplace(resdir::EntryKey(e.type, e.name, e.language), &e);
        }
        // Each pending set must be found at sectionOffset_ + dataOffset with its size, and each
        // pending delete must be absent.
        for (const resdir::JournalEntry& p : pending_) {
            const auto at = found.find(resdir::EntryKey(p.type, p.name, p.language));
            const bool right = p.op == resdir::Op::Delete
                                   ? at == found.end()
                                   : at != found.end() && at->second->offset == sectionOffset_ + p.dataOffset &&
                                         at->second->size == p.dataSize;
            if (!right) {
                return fail("the updated file would not give back what was stored");
            }
        }
        return true;
    }

    // The first reason given is the one that counts.
    bool fail(const std::string& why) {
        // Returning false lets callers chain it, as in ok || fail(...).
        failed_ = true;
        if (error_.empty()) {
            error_ = why;
        }
        return false;
    }

    int fd_;
    elf::Image image_;
    std::string error_;
    std::vector<std::pair<std::uint64_t, std::string>> overwritten_; // offset, bytes before the commit
    bool deleteExisting_;
    // The size at Begin: discard truncates back to it, and overwrite saves only bytes below it.
    std::uint64_t originalSize_;
    std::uint64_t end_; // where the next bytes go
    bool prepared_ = false;
    bool failed_ = false;
    bool headerChanged_ = false;
    // Index of the resource section's entry, which commit rewrites.
    std::size_t sectionIndex_ = 0;
    GElf_Shdr section_{};
    // File offset where the section's data starts; journal offsets are relative to it.
    std::uint64_t sectionOffset_ = 0;
    resdir::BlockRef previous_;
    std::vector<resdir::JournalEntry> pending_;
    // Maps EntryKey to the entry's position in pending_.
    std::unordered_map<std::string, std::size_t> pendingIndex_;
    // Cleared once the kernel refuses a copy and stays cleared for the rest of the update.
    bool kernelCopy_ = true;
    std::vector<char> copyBuffer_;
};

// Returns a heap handle that must be ended with EndUpdateResource, or null with the reason in
// error. The handle owns fd from construction, so deleting it closes fd; when ReadImage fails, the
// else branch closes fd instead.
ResourceUpdate* BeginUpdateResource(const std::string& path, bool deleteExistingResources, std::string* error) {
    std::string why;
    std::uint64_t size = 0;
    const int fd = OpenRegular(path, O_RDWR, size);
    if (fd < 0) {
        // errno 0 is OpenRegular's sign of a file that is not regular.
        why = errno == 0 ? "not an ordinary file" : std::strerror(errno);
    } else if (std::optional<elf::Image> image = elf::ReadImage(elf::FileSource(fd, size), why)) {
        auto* handle = new ResourceUpdate(fd, std::move(*image), deleteExistingResources);
        if (handle->readExisting(why)) {
            return handle;
        }
        delete handle;
    } else {
        ::close(fd);
    }
    if (error != nullptr) {
        *error = why;
    }
    return nullptr;
}

// A null handle fails without a message. A refused call with null data leaves the handle usable,
// while other failures mark it failed.
bool UpdateResource(ResourceUpdate* handle, const ResId& type, const ResId& name, std::uint16_t language,
                    const void* data, std::uint64_t size, std::string* error) {
    if (handle == nullptr) {
        return false;
    }
    if (handle->update(type, name, language, data, size)) {
        return true;
    }
    if (error != nullptr) {
        *error = handle->error();
    }
    return false;
}

namespace {

// Copies the handle's error out only on failure, when the caller asked for it.
bool Said(ResourceUpdate* handle, bool ok, std::string* error);

} // namespace

bool UpdateResourceStreamed(ResourceUpdate* handle, const ResId& type, const ResId& name, std::uint16_t language,
                            const std::function<bool(const ResourceSink& sink)>& produce, std::string* error) {
    return handle != nullptr && Said(handle, handle->updateStreamed(type, name, language, produce), error);
}

bool UpdateResourceFromFile(ResourceUpdate* handle, const ResId& type, const ResId& name, std::uint16_t language,
                            int fd, std::uint64_t size, std::string* error) {
    return handle != nullptr && Said(handle, handle->updateFromFile(type, name, language, fd, size), error);
}

namespace {

bool Said(ResourceUpdate* handle, bool ok, std::string* error) {
    if (!ok && error != nullptr) {
        *error = handle->error();
    }
    return ok;
}

} // namespace

// Frees the handle in every case. A failed commit is followed by discard, and the error reported
// is the first reason the handle recorded.
bool EndUpdateResource(ResourceUpdate* handle, bool discard, std::string* error) {
    if (handle == nullptr) {
        return false;
    }
    bool ok = true;
    if (discard) {
        handle->discard();
    } else if (!handle->commit()) {
        handle->discard();
        ok = false;
        if (error != nullptr) {
            *error = handle->error();
        }
    }
    delete handle;
    return ok;
}

namespace {

// Fills the outputs only on success. A valid program without a resource section returns true with
// them untouched, which gives an empty index; a damaged image or directory returns false with the
// reason.
bool IndexOf(const elf::ByteSource& source, std::string* error, std::vector<ResourceEntry>& entries,
             resdir::EntrySlots& slots, std::uint64_t& offset, std::uint64_t& size) {
    std::string why;
    const std::optional<elf::Image> image = elf::ReadImage(source, why);
    if (image && !image->resourceSection) {
        return true; // a program without resources
    }
    if (image) {
        const GElf_Shdr& s = image->sections[*image->resourceSection];
        // ReadDirectory also fills slots, the table that find uses later.
        if (auto read = resdir::ReadDirectory(source, s.sh_offset, s.sh_size, why, &slots)) {
            entries = std::move(*read);
            offset = s.sh_offset;
            size = s.sh_size;
            return true;
        }
    }
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

} // namespace

// An open failure or a file that is not regular counts as having no section.
bool HasResourceSection(const std::string& path) {
    std::uint64_t size = 0;
    const int fd = OpenRegular(path, O_RDONLY, size);
    if (fd < 0) {
        return false;
    }
    const bool found = HasResourceSection(fd, size);
    ::close(fd);
    return found;
}

// FileSource reads with pread, so the descriptor's offset does not move.
bool HasResourceSection(int fd, std::uint64_t size) {
    std::string why;
    const std::optional<elf::Image> image = elf::ReadImage(elf::FileSource(fd, size), why);
    return image && image->resourceSection;
}

// Every open failure, including a file that is not regular, gets the same message.
std::optional<ResourceIndex> ResourceIndex::Load(const std::string& path, std::string* error) {
    std::uint64_t size = 0;
    const int fd = OpenRegular(path, O_RDONLY, size);
    if (fd < 0) {
        if (error != nullptr) {
            *error = "file cannot be opened";
        }
        return std::nullopt;
    }
    ResourceIndex index;
    const bool ok = IndexOf(elf::FileSource(fd, size), error, index.entries_, index.slots_,
                            index.sectionOffset_, index.sectionSize_);
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return index;
}

std::optional<ResourceIndex> ResourceIndex::FromBytes(std::string_view fileBytes, std::string* error) {
    ResourceIndex index;
    if (!IndexOf(elf::MemorySource(fileBytes), error, index.entries_, index.slots_, index.sectionOffset_,
                 index.sectionSize_)) {
        return std::nullopt;
    }
    return index;
}

// The result points into entries_ and stays valid as long as this index.
const ResourceEntry* ResourceIndex::find(const ResId& type, const ResId& name) const {
    return resdir::FindFirst(entries_, slots_, type, name);
}

// Opens the file anew, so the entry must come from an index of this same file; the read fails when
// offset and size fall outside the file as it is now.
bool ReadResource(const std::string& path, const ResourceEntry& entry, std::string& out) {
    std::uint64_t size = 0;
    const int fd = OpenRegular(path, O_RDONLY, size);
    if (fd < 0) {
        return false;
    }
    const bool ok = elf::FileSource(fd, size).readString(entry.offset, entry.size, out);
    ::close(fd);
    return ok;
}

} // namespace platform
