#include "file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ModMain {

namespace {

// Below this a plain read is cheaper than setting up and tearing down a mapping.
constexpr off_t kMapFrom = 64 * 1024;

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

FileReadError::FileReadError(const std::string& path, const std::string& reason)
    : std::runtime_error("The file " + path + " could not be read: " + reason), path_(path), reason_(reason) {
}

FileBytes::FileBytes(const std::string& path) : FileBytes(path, true) {}

std::string FileBytes::Read(const std::string& path) {
    return std::move(FileBytes(path, false).text_);
}

FileBytes::FileBytes(const std::string& path, bool mayMap) {
    // Non-blocking open, so that a pipe put in a file's place is refused instead of waited on.
    const Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        throw FileReadError(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        throw FileReadError(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        throw FileReadError(path, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        throw FileReadError(path, "not an ordinary file");
    if (mayMap && info.st_size >= kMapFrom) {
        void* mapping = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                               MAP_SHARED | MAP_POPULATE, file.fd, 0);
        if (mapping != MAP_FAILED) {
            mapping_ = mapping;
            mappedSize_ = static_cast<std::size_t>(info.st_size);
            ::madvise(mapping_, mappedSize_, MADV_SEQUENTIAL);
            return;
        }
    }
    // The file as it was when it was opened: a file growing meanwhile is read up to that size.
    text_.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text_.size()) {
        const ssize_t got = ::read(file.fd, text_.data() + done, text_.size() - done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileReadError(path, std::strerror(errno));
        }
        done += static_cast<std::size_t>(got);
    }
    text_.resize(done);
}

FileBytes::~FileBytes() {
    if (mapping_)
        ::munmap(mapping_, mappedSize_);
}

} // namespace ModMain
