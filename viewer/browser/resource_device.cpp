/*
 * Wraps one byte range of a regular file as a read-only, seekable QIODevice. Open opens the path
 * and hands the descriptor to Adopt, which checks the range against the file and from then on owns
 * the descriptor, closing it on refusal or in the destructor. readData answers each read with
 * pread at offset_ + pos(), so no file offset is ever moved or shared between reads.
 */
#include "resource_device.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace browser {

std::unique_ptr<ResourceDevice> ResourceDevice::Open(const std::string& path, std::uint64_t offset,
                                                     std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return Adopt(fd, offset, size);
}

std::unique_ptr<ResourceDevice> ResourceDevice::Adopt(int fd, std::uint64_t offset, std::uint64_t size) {
    struct stat info {};
    // Each check relies on the one before it so no sum wraps: in a 1000-byte file, offset 900
    // allows a size of at most 100. The qint64 bound keeps offset + size representable as the
    // off_t handed to pread.
    const bool fits = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      offset <= static_cast<std::uint64_t>(info.st_size) &&
                      size <= static_cast<std::uint64_t>(info.st_size) - offset &&
                      offset + size <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    if (!fits) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ResourceDevice> device(new ResourceDevice(fd, offset, size));
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
}

ResourceDevice::ResourceDevice(int fd, std::uint64_t offset, std::uint64_t size)
    : fd_(fd), offset_(offset), size_(size) {}

ResourceDevice::~ResourceDevice() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool ResourceDevice::seek(qint64 pos) {
    // The position may equal size_, the end, but never pass it.
    if (pos < 0 || static_cast<std::uint64_t>(pos) > size_)
        return false;
    return QIODevice::seek(pos);
}

qint64 ResourceDevice::readData(char* data, qint64 maxSize) {
    const qint64 position = pos();
    if (maxSize <= 0 || position < 0 || static_cast<std::uint64_t>(position) >= size_)
        return 0;
    // Clamps to what is left of the range: size_ 100, position 90 and maxSize 64 give want 10.
    const std::uint64_t want = std::min<std::uint64_t>(static_cast<std::uint64_t>(maxSize), size_ - position);
    std::uint64_t done = 0;
    while (done < want) {
        const ssize_t got =
            ::pread(fd_, data + done, want - done,
                    static_cast<off_t>(offset_ + static_cast<std::uint64_t>(position) + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // an error, or the file shrank under us: the reply ends as failed
            return done > 0 ? static_cast<qint64>(done) : -1;
        done += static_cast<std::uint64_t>(got);
    }
    return static_cast<qint64>(done);
}

} // namespace browser
