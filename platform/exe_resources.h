#pragma once
// Resources stored inside an ELF executable, in one extra non-loaded section, with the update calls
// of the old resource interface and a bounded reader. Types and names are numbers or texts; names and
// text types compare without regard to letter case (ASCII).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ResId {
    bool isNumber = true;
    std::uint32_t number = 0;
    std::string text;

    static ResId Number(std::uint32_t n) { return ResId{true, n, {}}; }
    static ResId Text(std::string t) { return ResId{false, 0, std::move(t)}; }
    bool matches(const ResId& other) const; // numbers equal, or texts equal ignoring ASCII case
};

class ResourceUpdate; // an update in progress on one file

// Null when the file cannot be opened for writing, is not an ELF program or holds resources that the
// reader refuses. Each call that fails says why in `error` when one is given.
ResourceUpdate* BeginUpdateResource(const std::string& path, bool deleteExistingResources,
                                    std::string* error = nullptr);
// Adds or replaces (same type, name and language) a resource; the data goes into the file at once.
// Null data with size 0 deletes the resource; other data of size 0 stores an empty resource.
// False on failure; a failed handle commits nothing.
bool UpdateResource(ResourceUpdate* handle, const ResId& type, const ResId& name, std::uint16_t language,
                    const void* data, std::uint64_t size, std::string* error = nullptr);
// Adds or replaces a resource whose bytes `produce` hands to the sink piece by piece, in order, so that
// a large resource never has to be whole in memory. False when `produce` or a write fails.
using ResourceSink = std::function<bool(const void* data, std::size_t size)>;
bool UpdateResourceStreamed(ResourceUpdate* handle, const ResId& type, const ResId& name, std::uint16_t language,
                            const std::function<bool(const ResourceSink& sink)>& produce,
                            std::string* error = nullptr);
// Adds or replaces a resource with the first `size` bytes of an open file (fewer when the file ends
// sooner), copied by the kernel where the file systems allow it. The file's own offset is not used.
bool UpdateResourceFromFile(ResourceUpdate* handle, const ResId& type, const ResId& name, std::uint16_t language,
                            int fd, std::uint64_t size, std::string* error = nullptr);
// Commits (discard false) or drops every update of the handle; the handle is freed in both cases.
// A commit reads the file back as the reader does: a file the reader would refuse, or one that does not
// give what was stored, fails the commit. With discard, or when the commit fails, the file is left
// exactly as it was before Begin.
bool EndUpdateResource(ResourceUpdate* handle, bool discard, std::string* error = nullptr);

struct ResourceEntry {
    ResId type;
    ResId name;
    std::uint16_t language = 0;
    std::uint64_t offset = 0; // of the data, from the start of the file; lies inside the resource section
    std::uint64_t size = 0;
};

// The resources of one executable, read from its section table and the resource section's index only.
class ResourceIndex {
public:
    // Empty optional when the file is not an ELF program or its structure or index is damaged;
    // a valid ELF program without a resource section gives an empty index.
    static std::optional<ResourceIndex> Load(const std::string& path, std::string* error = nullptr);
    static std::optional<ResourceIndex> FromBytes(std::string_view fileBytes, std::string* error = nullptr);

    const std::vector<ResourceEntry>& entries() const { return entries_; }
    // First match by type and name, any language, or null; the table the reader built answers it
    // without allocating. The entry lives as long as the index.
    const ResourceEntry* find(const ResId& type, const ResId& name) const;

    std::uint64_t sectionOffset() const { return sectionOffset_; }
    std::uint64_t sectionSize() const { return sectionSize_; }

private:
    std::vector<ResourceEntry> entries_;
    std::vector<std::uint64_t> slots_; // the reader's table over entries_ by type and name
    std::uint64_t sectionOffset_ = 0;
    std::uint64_t sectionSize_ = 0;
};

// True when the file is an ELF program whose section table names the resource section: an e-book,
// also one whose resources are damaged. Reads the headers only.
bool HasResourceSection(const std::string& path);
// The same for a file already open, of the given size; the file offset is left as it was.
bool HasResourceSection(int fd, std::uint64_t size);

// Reads one resource's bytes from the file (only those bytes). False on failure.
bool ReadResource(const std::string& path, const ResourceEntry& entry, std::string& out);

} // namespace platform
