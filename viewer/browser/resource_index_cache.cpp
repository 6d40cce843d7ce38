/*
 * Opens a named resource of an executable as a device, keeping one parsed resource index per
 * executable path. OpenResource opens the file, takes its identity (device, inode, size,
 * modification time) and asks IndexFor for an index of that identity, which IndexFor reuses or
 * loads anew under the mutex. The descriptor that stayed open is then handed to ResourceDevice
 * over the entry's bytes.
 */
#include "resource_index_cache.h"

#include "resource_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace browser {

// Anything but a regular file fails here, so directories and devices never reach the index.
bool ResourceIndexCache::IdentityOf(int fd, FileIdentity& identity) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<unsigned long long>(info.st_size);
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    return true;
}

std::shared_ptr<const ResourceIndexCache::Cached> ResourceIndexCache::IndexFor(const std::string& executable,
                                                                               const FileIdentity& identity) {
    std::lock_guard lock(mutex_);
    auto found = cache_.find(executable);
    // An entry whose file has changed since loading falls through and is replaced below.
    if (found != cache_.end() && found->second->identity == identity)
        return found->second;
    ++loads_;
    auto index = platform::ResourceIndex::Load(executable);
    // Load opens the path anew: make sure it read the same file that the caller holds open.
    FileIdentity loaded;
    const int check = ::open(executable.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool same = check >= 0 && IdentityOf(check, loaded) && loaded == identity;
    if (check >= 0)
        ::close(check);
    // A failed load or a mismatch returns null and leaves any older entry in cache_ as it was.
    if (!index || !same)
        return nullptr;
    auto cached = std::make_shared<const Cached>(Cached{identity, std::move(*index)});
    cache_[executable] = cached;
    return cached;
}

std::unique_ptr<QIODevice> ResourceIndexCache::OpenResource(const std::string& executable,
                                                            const platform::ResId& type,
                                                            const platform::ResId& name) {
    const int fd = ::open(executable.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FileIdentity identity;
    std::shared_ptr<const Cached> cached;
    if (IdentityOf(fd, identity))
        cached = IndexFor(executable, identity);
    // The index must describe the very file that is open; a file replaced while its index was read
    // is refused rather than read at offsets that belong to another file.
    FileIdentity after;
    if (!cached || !IdentityOf(fd, after) || !(after == identity)) {
        ::close(fd);
        return nullptr;
    }
    const auto entry = cached->index.find(type, name);
    const std::uint64_t sectionStart = cached->index.sectionOffset();
    const std::uint64_t sectionSize = cached->index.sectionSize();
    // The entry must lie wholly inside the resource section, with the subtractions ordered so none
    // wraps: for a section starting at 4096 and 2048 long, offset 5000 allows a size of at most
    // 1144.
    if (!entry || entry->offset < sectionStart || entry->offset - sectionStart > sectionSize ||
        entry->size > sectionSize - (entry->offset - sectionStart)) {
        ::close(fd);
        return nullptr;
    }
    // Adopt takes the descriptor over and closes it itself if the range does not fit the file.
    return ResourceDevice::Adopt(fd, entry->offset, entry->size);
}

} // namespace browser
