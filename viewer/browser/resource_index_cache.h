#pragma once
// The resource index of each executable that addresses name, loaded once (section table and index
// only, never the content) and loaded again when the file on disk changes.
#include "exe_resources.h"

#include <QIODevice>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace browser {

class ResourceIndexCache final {
public:
    // The device over the named resource's bytes, or null when the executable or the resource is
    // missing or damaged. Reads the index on first use of a file, never the resource's content.
    std::unique_ptr<QIODevice> OpenResource(const std::string& executable, const platform::ResId& type,
                                            const platform::ResId& name);

    // How many times an index was read from disk (for tests of the caching).
    int loads() const { return loads_; }

private:
    struct FileIdentity {
        unsigned long long device = 0, inode = 0, size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    struct Cached {
        FileIdentity identity;
        platform::ResourceIndex index;
    };
    static bool IdentityOf(int fd, FileIdentity& identity);
    std::shared_ptr<const Cached> IndexFor(const std::string& executable, const FileIdentity& identity);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Cached>> cache_;
    int loads_ = 0;
};

} // namespace browser
